// Calls into engine units that are not built yet. Each group is one unit; its stand-in
// body is in StandIns.cpp, and goes when the unit itself arrives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/windows.h"

// Tests read what the stand-ins were asked while recording is on.
extern bool StandInRecording;
extern std::vector<std::string> StandInCalls;


// ---- language texts
void ChangeLanguage(int language);
// Text `id` into `destination` (size bytes, zero-terminated): StandInText; the bytes
// written with the terminator.
int LoadText(int32_t id, char* destination, int size);
extern std::string StandInText;

// ---- saved scenes
void ServiceSaveRestore();

// ---- cursor
void GetCursorPosition(int* x, int* y, int inPlayfield);
int ControlIsOn();
extern int StandInControlOn;

// ---- control tokens
void GetControlToken(int token, int keep);
void FreeControlToken(int token);
// 1 while another process holds the token: never, until tokens are built.
int TestControlToken(int token);
