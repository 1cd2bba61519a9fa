// Least bodies that let the program run until the units they stand for are built.
#include "platform/StandIns.h"

#include <algorithm>
#include <cstring>

#include "platform/Input.h"

bool StandInRecording;
std::vector<std::string> StandInCalls;

namespace {
void Called(const char* name) {
  if (StandInRecording) StandInCalls.push_back(name);
}
}  // namespace


// ---- language texts
void ChangeLanguage(int language) {
  if (StandInRecording) StandInCalls.push_back("ChangeLanguage " + std::to_string(language));
}
std::string StandInText;
int LoadText(int32_t, char* destination, int size) {
  if (size <= 0) return 0;
  const size_t n = std::min(StandInText.size(), static_cast<size_t>(size - 1));
  std::memcpy(destination, StandInText.data(), n);
  destination[n] = 0;
  return static_cast<int>(n + 1);
}

// ---- saved scenes
void ServiceSaveRestore() {}

// ---- cursor: the mouse position stands for the cursor, and the player has control.
int StandInControlOn = 1;
void GetCursorPosition(int* x, int* y, int) {
  POINT p{};
  GetMousePos(&p);
  *x = p.x;
  *y = p.y;
}
int ControlIsOn() { return StandInControlOn; }

// ---- control tokens
void GetControlToken(int token, int keep) {
  if (StandInRecording) StandInCalls.push_back("GetControlToken " + std::to_string(token) + " " + std::to_string(keep));
}
void FreeControlToken(int token) {
  if (StandInRecording) StandInCalls.push_back("FreeControlToken " + std::to_string(token));
}
int TestControlToken(int) { return 0; }
