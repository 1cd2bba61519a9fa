// Pointed tags and control tokens. The watcher process of every scene decides which
// tagged actor or tag polygon is pointed and shows its tag text; the four control tokens
// are exclusive claims whose taking ends the holder or the taker.
#pragma once

#include <cstdint>

struct ProcessRecord;
struct DisplayObject;

constexpr int kControlTokens = 4;
constexpr int32_t PID_TAG_WATCHER = 0x80A0;
constexpr int32_t kTagTextDepth = 995;

// Body of the watcher, process 0x80A0.
void PointedTagProcess();
void TagDisplayOn();
void TagDisplayOff();
// Whether the display was on; it is off afterwards.
int TagDisplayTakeOff();
int TagDisplayIsOn();
// The shown tag text, or none; for tests.
DisplayObject* ShownTagText();

void GetControlToken(int token, int keep);
void FreeControlToken(int token);
// 1 when the number is 0-3 and the token is free.
int TestControlToken(int token);
void FreeAllTokens();
// Frees every token the process holds, then ends it.
void KillTokenProcess(ProcessRecord* process);
