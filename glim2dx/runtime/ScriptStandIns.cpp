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
int StandInTalkEscape;
int StandInConversationHidden;
int StandInTagged = 1;
int StandInScrolling;

namespace {

void Logged(const char* name, std::initializer_list<int64_t> args = {}) {
  if (!StandInRecording) return;
  std::string line = name;
  for (int64_t a : args) line += " " + std::to_string(a);
  StandInCalls.push_back(line);
}
// The implicit arguments a block gives: event, polygon, actor, object, escape value.
void LoggedInBlock(const char* name, std::initializer_list<int64_t> args, const InterpretContext* c) {
  if (!StandInRecording) return;
  Logged(name, args);
  StandInCalls.back() += " | " + std::to_string(c->event) + " " + std::to_string(c->polygon) + " " +
                         std::to_string(c->actor) + " " + std::to_string(c->object) + " " + std::to_string(c->escape);
}
void LoggedFilms(const char* name, std::initializer_list<int64_t> args, const int32_t* films, int count) {
  if (!StandInRecording) return;
  Logged(name, args);
  for (int i = 0; i < count; ++i) StandInCalls.back() += " " + std::to_string(films[i]);
}
void Answer2(int32_t* x, int32_t* y) {
  *x = StandInAnswer;
  *y = StandInAnswer + 1;
}

}  // namespace

// ---- speech, printing, walking and scene functions
void SetTalkEscape() { StandInTalkEscape = 1; }
int32_t SendToBlock(int target, int32_t number, int32_t event, int wait, const InterpretContext* context) {
  LoggedInBlock("SendToBlock", {target, number, event, wait}, context);
  return wait ? StandInAnswer : 0;
}
void Talk(int mode, int32_t speaker, int32_t x, int32_t y, int32_t text, int32_t sustain,
          const InterpretContext* context) {
  LoggedInBlock("Talk", {mode, speaker, x, y, text, sustain}, context);
}
void Print(int32_t x, int32_t y, int32_t text, int32_t time, int32_t sustain, const InterpretContext* context) {
  LoggedInBlock("Print", {x, y, text, time, sustain}, context);
}
void PrintObj(int32_t text, const InterpretContext* context) { LoggedInBlock("PrintObj", {text}, context); }
void Walk(int32_t actor, int32_t x, int32_t y, int32_t film, int32_t noWait, const InterpretContext*) {
  MoverRecord* m = GetMover(actor);
  if (!m) {
    FatalError(27, "Can't walk a non-moving actor");
    return;
  }
  if (MoverHidden(m)) return;
  ProcessRecord* self = CurrentProcess();
  while (self && !MoverIsLive(m) && !PendingFatalCode()) ProcessSleep(self, 1);
  if (!MoverIsLive(m)) return;
  if (InPolygonOfType(m->x, m->y, POLY_PATH) < 0) {
    FatalError(27, "walk() moving actor not in path");
    return;
  }
  const int32_t count = WorkOutDestination(m, x, y, 0, film);
  if (noWait || !self) return;
  while (MoverIsWalking(m) && !PendingFatalCode()) {
    if (MoverWalkCount(m) != count) {
      AbortProcess(self);
      return;
    }
    ProcessSleep(self, 1);
  }
}
int32_t Walked(int32_t actor, int32_t x, int32_t y, int32_t film, const InterpretContext* context) {
  LoggedInBlock("Walked", {actor, x, y, film}, context);
  return StandInAnswer;
}
void Swalk(int32_t actor, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t film,
           const InterpretContext* context) {
  LoggedInBlock("Swalk", {actor, x1, y1, x2, y2, film}, context);
}
void WalkPoly(int32_t actor, int32_t film, const InterpretContext* context) {
  LoggedInBlock("WalkPoly", {actor, film}, context);
}
void WalkTag(int32_t actor, int32_t film, const InterpretContext* context) {
  LoggedInBlock("WalkTag", {actor, film}, context);
}
void Stand(int32_t actor, int32_t x, int32_t y, int32_t film) {
  MoverRecord* m = GetMover(actor);
  if (!m) {
    FatalError(27, "Stand() only applies to moving actors!");
    return;
  }
  // Film codes 1-4 face a direction; any other code but 0 is a film.
  static const int32_t kFacing[] = {DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};
  const int32_t facing = film >= 1 && film <= 4 ? kFacing[film - 1] : -1;
  if (MoverIsLive(m)) {
    if (film == 0) {
      if (y != -1) PositionMover(m, x, y);
    } else if (facing >= 0) {
      SetMoverDirection(m, facing);
      if (x != -1 && y != -1) PositionMover(m, x, y);
      StandMover(m);
    } else {
      if (x != -1 && y != -1) PositionMover(m, x, y);
      SetMoverFilm(m, film, 0);
    }
    return;
  }
  if (!m->starting) {
    const MoverParameters p{x, y, static_cast<int32_t>(m - MoverSlot(0))};
    if (!ProcessCreate(PID_MOVER, MoverProcess, &p, sizeof p)) return;
    m->starting = 1;
  }
  if (film == 0) {
    StandMover(m);
    return;
  }
  if (ProcessRecord* self = CurrentProcess()) ProcessGiveWay(self);
  if (facing >= 0) {
    SetMoverDirection(m, facing);
    StandMover(m);
    return;
  }
  ProcessRecord* self = CurrentProcess();
  while (self && !MoverIsLive(m) && !PendingFatalCode()) ProcessSleep(self, 1);
  if (MoverIsLive(m)) SetMoverFilm(m, film, 0);
}
void StandTag(int32_t actor, const InterpretContext* context) { LoggedInBlock("StandTag", {actor}, context); }
void FaceTag(int32_t actor, const InterpretContext* context) { LoggedInBlock("FaceTag", {actor}, context); }
void Play(int32_t film, int32_t x, int32_t y, int32_t wait, int layer, const InterpretContext* context) {
  if (wait)
    PlayFilmc(static_cast<DataHandle>(film), x, y, context->escape, layer);
  else
    PlayFilm(static_cast<DataHandle>(film), x, y, context->escape, layer);
}
void PlayEffectSample(int32_t sample, int32_t x, int32_t y, int32_t wait, const InterpretContext* context) {
  LoggedInBlock("PlayEffectSample", {sample, x, y, wait}, context);
}
void Conversation(int32_t mode, const InterpretContext* context) { LoggedInBlock("Conversation", {mode}, context); }
void Scroll(int32_t corner, int32_t x, int32_t y, int32_t xSpeed, int32_t ySpeed, int32_t wait,
            const InterpretContext* context) {
  LoggedInBlock("Scroll", {corner, x, y, xSpeed, ySpeed, wait}, context);
}
void SetViewPosition(int32_t corner, int32_t x, int32_t y) { Logged("SetViewPosition", {corner, x, y}); }
int32_t OtherObj(const InterpretContext* context) {
  LoggedInBlock("OtherObj", {}, context);
  return StandInAnswer;
}
int32_t ThisTag(const InterpretContext* context) {
  LoggedInBlock("ThisTag", {}, context);
  return StandInAnswer;
}
void GoToScene(DataHandle scene, int32_t entrance, int32_t transition, InterpretContext* context) {
  SetNewScene(scene, entrance, transition);
  if (context->kind != CONTEXT_MASTER) context->halt = 1;
}
void PushScene() { Logged("PushScene"); }
void PopScene(int32_t transition) { Logged("PopScene", {transition}); }

// ---- saved scenes
void RunGlobalProcess(int32_t number, int32_t event, int wait, int32_t escape) {
  Logged("RunGlobalProcess", {number, event, wait, escape});
}
void RunSceneProcess(int32_t number, int32_t event, int wait, int32_t escape) {
  Logged("RunSceneProcess", {number, event, wait, escape});
}
void KillGlobalProcess(int32_t number) { Logged("KillGlobalProcess", {number}); }
void KillSceneProcess(int32_t number) { Logged("KillSceneProcess", {number}); }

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

// ---- conversation and configuration windows
void HideConversation(int hide) { StandInConversationHidden = hide; }
void OpenConfigWindow(int32_t n) { Logged("OpenConfigWindow", {n}); }
void ConvAction(int32_t choice) { Logged("ConvAction", {choice}); }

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
void ActorEvent(int32_t actor, int32_t event, int wait, int32_t escape) {
  Logged("ActorEvent", {actor, event, wait, escape});
}
int32_t NextTaggedActor(int32_t actor) {
  auto at = actor ? std::find(StandInTaggedActors.begin(), StandInTaggedActors.end(), actor) : StandInTaggedActors.begin();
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
  return x >= GetActorLeft(actor) && x <= GetActorRight(actor) && y >= GetActorTop(actor) && y <= GetActorBottom(actor);
}


// ---- scrolling
void SetScrollFocus(int32_t actor) { Logged("SetScrollFocus", {actor}); }
void AddNoScrollLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { Logged("AddNoScrollLine", {x1, y1, x2, y2}); }
void SetScrollParameters(const int32_t* seven) { LoggedFilms("SetScrollParameters", {}, seven, 7); }
int IsScrolling() { return StandInScrolling; }
void StopPointerFollow() { Logged("StopPointerFollow"); }
