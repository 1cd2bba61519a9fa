#include "runtime/Tags.h"

#include "runtime/Scheduler.h"

namespace {

struct ControlToken {
  ProcessRecord* holder;
  int32_t state;  // 0 free, 2 held, 3 held with the keep flag
};
ControlToken g_tokens[kControlTokens];
int g_tagDisplay;

constexpr int32_t kTokenFree = 0;
constexpr int32_t kTokenHeld = 2;
constexpr int32_t kTokenKept = 3;

bool ValidToken(int token) { return token >= 0 && token < kControlTokens; }

// Ends the calling process; the window procedure, outside any process, is never ended.
void EndCaller() {
  if (ProcessRecord* self = CurrentProcess()) KillTokenProcess(self);
}

}  // namespace

void TagDisplayOn() { g_tagDisplay = 1; }
void TagDisplayOff() { g_tagDisplay = 0; }
int TagDisplayTakeOff() {
  const int was = g_tagDisplay;
  g_tagDisplay = 0;
  return was;
}
int TagDisplayIsOn() { return g_tagDisplay; }

void GetControlToken(int token, int keep) {
  if (!ValidToken(token)) {
    EndCaller();
    return;
  }
  ControlToken& t = g_tokens[token];
  if (t.state == kTokenKept) {
    EndCaller();
    return;
  }
  if (t.state == kTokenHeld) {
    ProcessRecord* holder = t.holder;
    t = ControlToken{};
    // A holder that ended otherwise has left its record: nothing to end.
    if (holder && holder != CurrentProcess() && holder->state != PROCESS_FREE) KillTokenProcess(holder);
  }
  t.state = keep ? kTokenKept : kTokenHeld;
  t.holder = CurrentProcess();
}

void FreeControlToken(int token) {
  if (!ValidToken(token) || g_tokens[token].holder != CurrentProcess()) {
    EndCaller();
    return;
  }
  g_tokens[token] = ControlToken{};
}

int TestControlToken(int token) { return ValidToken(token) && g_tokens[token].state == kTokenFree ? 1 : 0; }

void FreeAllTokens() {
  for (ControlToken& t : g_tokens) t = ControlToken{};
}

void KillTokenProcess(ProcessRecord* process) {
  if (!process) return;
  for (ControlToken& t : g_tokens)
    if (t.holder == process) t = ControlToken{};
  AbortProcess(process);
}
