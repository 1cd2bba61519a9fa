// Least bodies for the units the interpreter and the script library call, until they
// exist: each logs its call and answers StandInAnswer.
#include "runtime/ScriptStandIns.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "platform/Fatal.h"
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
int StandInConversationHidden;
// IsTaggedActor answers this for every number, whether or not StandInTaggedActors holds it; the
// walk and the pointed search below go by that list instead.
int StandInTagged = 1;

namespace {

// Adds nothing while StandInRecording is off. The 64-bit list takes signed coordinates and data
// handles alike, so MoveCursorBy(3, -2) is logged as "MoveCursorBy 3 -2".
void Logged(const char* name, std::initializer_list<int64_t> args = {}) {
  if (!StandInRecording) return;
  std::string line = name;
  for (int64_t a : args) line += " " + std::to_string(a);
  StandInCalls.push_back(line);
}
// The two values differ by one, so a caller that swaps x and y gives a visibly different result:
// an answer of 5 yields 5 and 6.
void Answer2(int32_t* x, int32_t* y) {
  *x = StandInAnswer;
  *y = StandInAnswer + 1;
}

}  // namespace

// ---- cursor
int TakeControlIfOn() {
  // A result of 1 tells the caller that this very call took control. Unlike ControlOff, this path
  // is not logged and leaves the options key as it was.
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
// A plain flag, not a count: one restore undoes any number of hides.
void HideCursorForTag() { StandInCursorHiddenForTag = 1; }
void RestoreCursorAfterTag() { StandInCursorHiddenForTag = 0; }

// ---- conversation and configuration windows
void HideConversation(int hide) { StandInConversationHidden = hide; }
void OpenConfigWindow(int32_t n) { Logged("OpenConfigWindow", {n}); }
void ConvAction(int32_t choice) { Logged("ConvAction", {choice}); }
void SetConversation(int32_t mode, int32_t polygon, int32_t actor) { Logged("SetConversation", {mode, polygon, actor}); }

// ---- tagged actors
int IsTaggedActor(int32_t) { return StandInTagged; }
void TaggedActorTagPoint(int32_t actor, int32_t* x, int32_t* y) {
  Logged("TaggedActorTagPoint", {actor});
  Answer2(x, y);
}
void SetActorTagText(int32_t actor, int on, int followsPointer, int32_t text) {
  Logged("SetActorTagText", {actor, on, followsPointer, text});
}
std::vector<int32_t> StandInTaggedActors;
std::set<int32_t> StandInPointedActors;
// Returns at once even with wait set, as no event code is run here; without wait the result is 0
// whatever StandInAnswer holds.
int ActorEvent(int32_t actor, int32_t event, int wait, int32_t escape) {
  Logged("ActorEvent", {actor, event, wait, escape});
  return wait ? StandInAnswer : 0;
}
// Walks the list from actor 0 until 0 comes back: with {3, 7}, 0 gives 3, 3 gives 7 and 7 gives 0.
// Each actor may be listed only once, since the search stops at the first match and a repeated one
// would be returned for ever.
int32_t NextTaggedActor(int32_t actor) {
  auto at = actor ? std::find(StandInTaggedActors.begin(), StandInTaggedActors.end(), actor) : StandInTaggedActors.begin();
  // An actor that is not listed leaves the iterator at the end, which must not be stepped past;
  // the answer is then 0.
  if (actor && at != StandInTaggedActors.end()) ++at;
  return at == StandInTaggedActors.end() ? 0 : *at;
}
void SetActorPointed(int32_t actor, int on) {
  if (on)
    StandInPointedActors.insert(actor);
  else
    StandInPointedActors.erase(actor);
}
int ActorIsPointed(int32_t actor) { return StandInPointedActors.count(actor) ? 1 : 0; }
int InTaggedActorArea(int32_t actor, int32_t x, int32_t y) {
  // All four edges count as inside: with left 10 and right 20, both x = 10 and x = 20 match.
  return x >= GetActorLeft(actor) && x <= GetActorRight(actor) && y >= GetActorTop(actor) && y <= GetActorBottom(actor);
}
int32_t PointedTaggedActor() {
  // List order decides, not the set's sorted order: with {7, 3} listed and both pointed, the
  // answer is 7. A pointed actor missing from the list is passed over.
  for (int32_t a : StandInTaggedActors)
    if (StandInPointedActors.count(a)) return a;
  return 0;
}
int32_t TaggedActorText(int32_t) { return StandInAnswer; }

// ---- cursor: the pointer moved with the scrolled view
void MoveCursorBy(int32_t dx, int32_t dy) { Logged("MoveCursorBy", {dx, dy}); }
