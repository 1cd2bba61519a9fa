// Pointed tags and control tokens. The watcher process of every scene decides which
// tagged actor or tag polygon is pointed and shows its tag text; the four control tokens
// are exclusive claims whose taking ends the holder or the taker.
#pragma once

#include <cstdint>

struct ProcessRecord;

constexpr int kControlTokens = 4;

// Depth of a shown tag text, over the scene and under the windows.
constexpr int32_t kTagTextDepth = 995;

// Body of the pointed-tag watcher of every scene: each tick the pointed tagged actor or
// tag polygon becomes the target of clicks and shows its tag text.
void PointedTagProcess();

void TagDisplayOn();
void TagDisplayOff();
// Whether the display was on; it is off afterwards.
int TagDisplayTakeOff();
int TagDisplayIsOn();

void GetControlToken(int token, int keep);
void FreeControlToken(int token);
// 1 when the number is 0-3 and the token is free.
int TestControlToken(int token);
void FreeAllTokens();
// Frees every token the process holds, then ends it.
void KillTokenProcess(ProcessRecord* process);
