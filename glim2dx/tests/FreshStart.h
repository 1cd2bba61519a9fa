// The engine state a fresh start of glim2dx has, for the tests and the fuzz targets
// that run the engine again and again in one process.
#pragma once

#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Cursor.h"
#include "runtime/Inventory.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Library.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "runtime/Scrolling.h"
#include "runtime/Speech.h"
#include "runtime/SystemVars.h"
#include "runtime/Tags.h"
#include "runtime/Text.h"
#include "runtime/Timers.h"
#include "runtime/UserEvents.h"
#include "runtime/Walking.h"

namespace glimtest {

// The engine as a fresh start of the program holds it: nothing of a test before, whose
// display objects went with its pool, and whose scene, windows, pointer, walkers, timers
// and pending fatal error are not this one's. Only records are forgotten: the objects
// they named are gone.
inline void ForgetEarlierRun() {
  if (PendingFatalCode()) {
    try {
      CheckFatalError();
    } catch (const host::test::ProcessExit&) {
    }
  }
  // Its sample index lay in the pool that the next start frees.
  ReleaseSound();
  Loop = MainLoopState{};
  InitScheduler();
  ForgetBackground();
  // Its background's palette named data of its own files, which reels of this one's
  // scenes would take for theirs before this one's background comes.
  SetBackgroundPalette(0);
  // A script's colour settings last for the process; a fresh start has none.
  SetTranslucentIndex(228);
  SetTalkPaletteIndex(233);
  SetTalkColour(0);
  SetTagColour(0);
  SetGhostColour(0, 0);
  // No file is the CD-play file before a script names one.
  SetCdPlayHandle(0xFFFFFFFFu);
  SetCdPlayFile(0, "");
  InitPlayfields();
  ResetInventories();
  ClearMovers();
  ClearScalingReels();
  SetMoverAvoidance(0);
  ClearPolygons();
  FreeAllTokens();
  ResetTimers();
  ResetCursor();
  ResetInput();
  StopPointerFollow();
  ResetSpeechFlags();
  InitSystemVars();
  InitUserEvents();
  SetSceneHandle(0);
  CheckSceneChange(1);
  ForgetPendingScene();
  SceneEndingEvent = 0;
  SceneSaving = 0;
  ResetLibraryState();
  // Its texts and fonts lay in its pool or named its files.
  UseLanguageBytes(nullptr, 0);
  SetTagFont(0);
  SetTalkFont(0);
}

}  // namespace glimtest
