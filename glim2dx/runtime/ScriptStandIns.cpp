// Least bodies for the units the interpreter calls, until they exist.
#include "runtime/ScriptStandIns.h"

#include <cstdio>

#include "platform/Fatal.h"
#include "platform/Sound.h"
#include "platform/StandIns.h"
#include "runtime/Interpret.h"
#include "runtime/Background.h"
#include "runtime/Library.h"
#include "runtime/Scene.h"
#include "runtime/Scheduler.h"
#include "runtime/SystemVars.h"
#include "runtime/Timers.h"

int StandInLastResume;
int32_t StandInEscapeCount = 1;
int StandInTalkEscape;
DataHandle StandInPolyCode;
int StandInConversationHidden;

namespace {

bool Escaped(int32_t escape) { return escape != 0 && escape != EscapeCount(); }

// Sleeps `ticks` ticks one at a time, stopping when the block is escaped.
void SleepEscapable(int64_t ticks, int32_t escape) {
  ProcessRecord* self = CurrentProcess();
  for (int64_t i = 0; i < ticks && !Escaped(escape); ++i) {
    ProcessSleep(self, 1);
    if (PendingFatalCode()) return;
  }
}

const char* CompilerOnlyText(int32_t number) {
  switch (number) {
    case 4: return "ActorRef isn't a real function!";
    case 20: return "CallScene isn't a real function!";
    case 26: return "CdPlay isn't a real function!";
    case 51: return "EscapeOff isn't a real function!";
    case 52: return "EscapeOn isn't a real function!";
    case 61: return "GlobalVar isn't a real function!";
    case 81: return "LocalVar isn't a real function!";
    case 78: return "KillActor() was not expected to be required!";
    case 94: return "playrtf only applies to cdi!";
  }
  return nullptr;
}

}  // namespace

int CallLibraryFunction(int32_t number, int32_t* top, InterpretContext* context, int* resume) {
  StandInLastResume = *resume;
  if (number < 0 || number >= kLibraryFunctions) {
    FatalError(28, "Unsupported library function");
    return 0;
  }
  if (const char* text = CompilerOnlyText(number)) {
    FatalError(28, text);
    return 0;
  }
  // The interpreter has checked that the arguments are there; the first is deepest.
  switch (number) {
    case 15:  // SetBackground (film)
      StartBackground(static_cast<DataHandle>(top[0]));
      break;
    case 23:  // DiscChangeScene (scene)
      SetDiscChangeScene(static_cast<DataHandle>(top[0]));
      break;
    case 24:  // SwapDisc
      SwapDisc();
      break;
    case 27:  // ClearHookedScene
      HookScene(0, 0, 0);
      break;
    case 72:  // HookScene (scene, entrance, transition)
      HookScene(static_cast<DataHandle>(top[-2]), top[-1], top[0]);
      break;
    case 85:  // GoToScene (scene, entrance, transition): the caller ends, unless it is the master script
      SetNewScene(static_cast<DataHandle>(top[-2]), top[-1], top[0]);
      if (context->kind != CONTEXT_MASTER) context->halt = 1;
      break;
    case 132:  // SetSystemVar (number, value)
      SetSystemVar(top[-1], top[0]);
      break;
    case 144:  // StartTimer (number, value, up, in ticks)
      StartTimer(top[-3], top[-2], top[-1], top[0]);
      break;
    case 148:  // SystemVar (number) -> value
      top[0] = SystemVar(top[0]);
      break;
    case 160:  // TimerValue (number) -> value
      top[0] = TimerValue(top[0]);
      break;
    case 93:  // PlayMusic (music)
      PlayMusic(top[0]);
      break;
    case 166:  // UnhookScene
      UnhookScene();
      break;
    case 53:  // Event -> event
      top[0] = context->event;
      break;
    case 62:  // -> 0
      top[0] = 0;
      break;
    case 91:  // WaitTick; Esc
      if (!Escaped(context->escape)) SleepEscapable(2, context->escape);
      break;
    case 108:  // RandomNumber (low, high, no-repeat) -> number
      top[-2] = GetRandom(top[-2], top[-1], top[0]);
      break;
    case 131:  // SetSystemString (slot, text)
      SetSystemString(top[-1], top[0]);
      break;
    case 170: {  // WaitTime (count, in ticks); Esc
      const int64_t count = top[-1];
      const int64_t ticks = top[0] ? count + 1 : count * 24 + 1;
      if (!Escaped(context->escape)) SleepEscapable(ticks, context->escape);
      break;
    }
    case 182:  // one argument, no effect
      break;
    default: {
      char text[64];
      std::snprintf(text, sizeof text, "Library function %d is not built yet", static_cast<int>(number));
      FatalError(28, text);
      return 0;
    }
  }
  return LibraryShapes[number].stackChange;
}

int32_t EscapeCount() { return StandInEscapeCount; }
void SetTalkEscape() { StandInTalkEscape = 1; }
DataHandle PolyCode(int32_t) { return StandInPolyCode; }

int TakeControlIfOn() {
  if (!ControlIsOn()) return 0;
  StandInControlOn = 0;
  return 1;
}
void ControlOn() { StandInControlOn = 1; }
void HideConversation(int hide) { StandInConversationHidden = hide; }
