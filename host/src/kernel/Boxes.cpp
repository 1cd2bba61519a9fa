// Message boxes, the set-up library and the session end.
#include <cctype>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "host/dsetup.h"
#include "host/handles.h"
#include "host/host.h"
#include "host/winuser.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"

namespace host {
namespace {
// Guards g_answers; each function that touches the queue takes it itself, so a caller must not
// hold it.
std::mutex g_boxLock;
std::deque<int> g_answers;

// Read both ways, from value to name for the log and from name to value for settings. Names stay
// lower case because the lookup lowers its input first.
const struct {
  const char* name;
  int value;
} kAnswers[] = {{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};

// The low four bits pick the button set: type 0x124 gives 4, MB_YESNO.
int Buttons(UINT type) { return static_cast<int>(type & 0xF); }
// Bits 8 to 11 hold the default button's index, counted from 0: type 0x124 gives 1, the second
// button.
int DefaultIndex(UINT type) { return static_cast<int>((type >> 8) & 0xF); }

const char* AnswerName(int answer) {
  for (auto& a : kAnswers)
    if (a.value == answer) return a.name;
  return "?";
}

}  // namespace

// The order within each list matters, since the default index counts along it. An unknown button
// set gets a lone OK, so count is set on every path and is at least 1.
static const int* ButtonList(UINT type, int& count) {
  static const int ok[] = {IDOK}, okCancel[] = {IDOK, IDCANCEL}, ari[] = {IDABORT, IDRETRY, IDIGNORE},
                   ync[] = {IDYES, IDNO, IDCANCEL}, yn[] = {IDYES, IDNO}, rc[] = {IDRETRY, IDCANCEL};
  switch (Buttons(type)) {
    case MB_OKCANCEL: count = 2; return okCancel;
    case MB_ABORTRETRYIGNORE: count = 3; return ari;
    case MB_YESNOCANCEL: count = 3; return ync;
    case MB_YESNO: count = 2; return yn;
    case MB_RETRYCANCEL: count = 2; return rc;
    default: count = 1; return ok;
  }
}

// Type 0x124 has the list IDYES, IDNO and index 1, so the answer is IDNO. An index past the end,
// as in 0x324, falls back to the first button, IDYES.
int DefaultMessageBoxAnswer(UINT type) {
  int count;
  const int* list = ButtonList(type, count);
  int i = DefaultIndex(type);
  return list[i < count ? i : 0];
}

bool MessageBoxHasButton(UINT type, int answer) {
  int count;
  const int* list = ButtonList(type, count);
  for (int i = 0; i < count; ++i)
    if (list[i] == answer) return true;
  return false;
}

// Answers leave in the order they were queued. 0 means the queue is empty, which no button in
// kAnswers uses as its value.
int TakeQueuedMessageBoxAnswer() {
  std::lock_guard<std::mutex> lock(g_boxLock);
  if (g_answers.empty()) return 0;
  int a = g_answers.front();
  g_answers.pop_front();
  return a;
}

void QueueMessageBoxAnswerValue(int answer) {
  std::lock_guard<std::mutex> lock(g_boxLock);
  g_answers.push_back(answer);
}

void ResetMessageBoxQueue() {
  std::lock_guard<std::mutex> lock(g_boxLock);
  g_answers.clear();
}

// Case and a leading "id" are ignored: "IDYES" becomes "yes" and gives IDYES. An unknown name
// gives 0.
int MessageBoxAnswerByName(const std::string& name) {
  std::string n = ToLower(name);
  if (n.rfind("id", 0) == 0) n = n.substr(2);
  for (auto& a : kAnswers)
    if (n == a.name) return a.value;
  return 0;
}

}  // namespace host

// One log line per box: line breaks in the text are written as \n.
static std::string OneLine(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // A null text becomes empty and a null caption becomes "Error", because a std::string must not
  // be built from null.
  host::MessageBoxRequest req{owner, text ? text : "", caption ? caption : "Error", type,
                              host::DefaultMessageBoxAnswer(type)};
  host::MessageBoxAnswer a = host::TheBackend().ShowMessageBox(req);
  // A run's log must not pass off the default button as someone's choice. The box's
  // own line comes last, as readers of the log expect.
  if (!a.why.empty()) host::Log("message box \"%s\" answered %s by default, not by the player: %s", req.caption.c_str(),
                                host::AnswerName(a.answer), a.why.c_str());
  host::Log("MessageBox caption=\"%s\" type=0x%X answer=%s text=\"%s\"", req.caption.c_str(), type,
            host::AnswerName(a.answer), OneLine(req.text).c_str());
  return a.answer;
}

BOOL MessageBeep(UINT) { return TRUE; }

// Only logs the request and reports success; the session is not ended here.
BOOL ExitWindowsEx(UINT flags, DWORD reserved) {
  host::Log("ExitWindowsEx flags=%u reserved=%u", flags, reserved);
  return TRUE;
}

INT WINAPI DirectXSetupA(HWND owner, LPSTR rootPath, DWORD flags) {
  std::string setting = host::ToLower(host::Setting("DXSETUP_RESULT", "0"));
  // The words are matched in any letter case; any other setting goes to SettingInt, with success
  // as the default. Nothing is installed: the result is only logged and returned.
  long result;
  if (setting == "success" || setting == "ok")
    result = DSETUPERR_SUCCESS;
  else if (setting == "restart")
    result = DSETUPERR_SUCCESS_RESTART;
  else
    result = host::SettingInt("DXSETUP_RESULT", DSETUPERR_SUCCESS);
  host::Log("DirectXSetup owner=%u path=%s flags=0x%X result=%ld", host::HandleId(owner),
            rootPath ? rootPath : "(default)", flags, result);
  return static_cast<INT>(result);
}
