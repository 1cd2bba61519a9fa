// Least bodies for the units the interpreter and the script library call, until they
// exist: each logs its call and answers StandInAnswer.
#include "runtime/ScriptStandIns.h"

#include <initializer_list>
#include <string>

#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "platform/StandIns.h"
#include "runtime/Actors.h"
#include "runtime/Films.h"
#include "runtime/Interpret.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Scheduler.h"
#include "runtime/Walking.h"
#include "runtime/Scene.h"
#include "runtime/UserEvents.h"

int32_t StandInAnswer;

namespace {

void Logged(const char* name, std::initializer_list<int64_t> args = {}) {
  if (!StandInRecording) return;
  std::string line = name;
  for (int64_t a : args) line += " " + std::to_string(a);
  StandInCalls.push_back(line);
}

}  // namespace

// ---- cursor
int TakeControlIfOn() {
  if (!ControlIsOn()) return 0;
  StandInControlOn = 0;
  return 1;
}
void ControlOn() {
  Logged("ControlOn");
  StandInControlOn = 1;
  DisarmOptionsKey();
}
void ControlOff() {
  Logged("ControlOff");
  StandInControlOn = 0;
  DisarmOptionsKey();
}
void DeclareCursor(DataHandle film) { Logged("DeclareCursor", {film}); }
void HideCursor() { Logged("HideCursor"); }
void UnHideCursor() { Logged("UnHideCursor"); }
void FreezeCursor(int32_t flag) { Logged("FreezeCursor", {flag}); }
void SetCursorPlayfieldPosition(int32_t x, int32_t y) { Logged("SetCursorPlayfieldPosition", {x, y}); }
void SetSavedCursorPosition(int32_t x, int32_t y) { Logged("SetSavedCursorPosition", {x, y}); }
void ShowHeldImage(DataHandle film) { Logged("ShowHeldImage", {film}); }
void RemoveHeldImage() { Logged("RemoveHeldImage"); }
void RestartCursorAnimation() { Logged("RestartCursorAnimation"); }
void TrailsOff() { Logged("TrailsOff"); }
void TrailsOn() { Logged("TrailsOn"); }
int StandInCursorHiddenForTag;
void HideCursorForTag() { StandInCursorHiddenForTag = 1; }
void RestoreCursorAfterTag() { StandInCursorHiddenForTag = 0; }


// ---- cursor: the pointer moved with the scrolled view
void MoveCursorBy(int32_t dx, int32_t dy) { Logged("MoveCursorBy", {dx, dy}); }

// ---- cursor: the pointer put at a screen point
void SetCursorScreenPosition(int32_t x, int32_t y) {
  Logged("SetCursorScreenPosition", {x, y});
  SetMousePos(x, y);
}
