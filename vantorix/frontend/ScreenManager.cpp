/*
 * Carries out screen requests between idle frames. Code anywhere stores an id with RequestScreen;
 * UpdateScreens compares it with LastScreenId, and when they differ it fades, deletes the old
 * screen and builds the new one, or starts a match or asks about quitting. It then records
 * whatever id is requested by that time, since StartMatch and AskQuit change the request
 * themselves. CurrentScreen owns the one live screen and is null during a match.
 */
#include "frontend/ScreenManager.h"

#include <cstdlib>
#include <new>
#include <string>

#include "frontend/HolographicViewer.h"
#include "frontend/MenuScreens.h"
#include "frontend/Rooms.h"
#include "frontend/Screen.h"
#include "frontend/SetupScreens.h"
#include "graphics/Presentation.h"
#include "host/host.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"
#include "shell/SoundManager.h"
#include "shell/Startup.h"
#include "world/Sceneman.h"
#include "world/TeamCatalog.h"

int32_t LastScreenId = 0;
CScreen* CurrentScreen = nullptr;
int32_t ReturnScreen = kScreenIdLobby;
int32_t SelectedHomeTeam = 0;
int32_t SelectedAwayTeam = 0;
int32_t SelectedArena = 0;

namespace {
constexpr int kSlotMatchStart = 24;
constexpr int kSlotGod = 23;
constexpr int kMessageMatchStart = 85;
constexpr int kMessageRestartPeriod = 91;

// The fade of a switch; with no screen up there is nothing to fade.
void Fade() {
  if (CurrentScreen) FadeScreenToBlack();
}

void DeleteCurrentScreen() {
  delete CurrentScreen;
  CurrentScreen = nullptr;
}

// Hands the chosen teams to the world and starts a new game before the screen goes, then switches
// the request to kScreenIdMatch, so the next UpdateScreens finds nothing to build. Without a world
// its steps are skipped, but the switch still happens.
void StartMatch() {
  Sceneman* world = theSceneman;
  if (world && (world->defaultHomeIndex != SelectedHomeTeam || world->defaultAwayIndex != SelectedAwayTeam))
    world->SelectTeams(SelectedHomeTeam, SelectedAwayTeam);
  { CTeamCatalog check; }  // a bad team file ends the program here, with the catalogue's message
  if (world) world->NewGame();
  Fade();
  DeleteCurrentScreen();
  ShowSystemCursor(savedCursorState != 0);
  PresentFrame();
  if (world && world->ObjectAt(kSlotMatchStart)) world->ObjectAt(kSlotMatchStart)->PostMessage1(kMessageMatchStart, 0);
  if (world) world->runState = 1;
  RequestPaletteRealize();
  RequestScreen(kScreenIdMatch);
  if (world) {
    world->ResetForNewGame();
    world->Broadcast(kMessageRestartPeriod, 0, kSlotGod);
  }
}

// The request is moved off kScreenIdQuit before the question appears. On "yes" it stays at the
// Lobby, which UpdateScreens records as the last screen, so no new screen is built. On "no" the
// earlier id is put back and the same screen object goes on.
void AskQuit() {
  RequestScreen(kScreenIdLobby);
  if (AskYesNo("Do You Really Want to Quit?", "Quit?") == IDYES) {
    Fade();
    RepaintMainWindow();
    DeleteCurrentScreen();
    theApp.Shutdown();
    return;
  }
  // Asks for a full repaint, as the message box has covered part of the background and a normal
  // paint draws only the controls.
  if (CurrentScreen) CurrentScreen->SetRepaintBackground(1);
  RepaintMainWindow();
  RequestScreen(LastScreenId);
}

// "screen <id> [<slide>]" in a host script: requests the id; with a slide, as the
// world's period end does, the intermission comes up on that slide.
const bool kScriptKindRegistered = [] {
  host::RegisterLoopScriptKind("screen", [](const std::vector<std::string>& args) {
    if (args.empty()) return;
    int id = std::atoi(args[0].c_str());
    if (args.size() > 1) {
      IntermissionSlide = std::atoi(args[1].c_str());
      RequestScreen(id);
      // Makes the request differ from the last id even when an intermission is already up. For
      // "screen 18 10" UpdateScreens thus builds a new one, on slide 10 and without a fade.
      LastScreenId = kScreenIdMatch;
      return;
    }
    RequestScreen(id);
  });
  return true;
}();
}  // namespace

// Nothing is switched here; if several requests come before the next UpdateScreens, the last one
// wins.
int RequestScreen(int id) {
  int previous = theApp.RequestedScreen;
  theApp.RequestedScreen = id;
  return previous;
}

// Builds the screen for theApp.RequestedScreen, not for an argument, so the caller must have
// settled the request first. The old screen is deleted beforehand, and CurrentScreen is null while
// the new constructor runs. An id without a class, or a failed allocation of the screen, leaves it
// null.
void CreateScreen() {
  DeleteCurrentScreen();
  CScreen* screen = nullptr;
  switch (theApp.RequestedScreen) {
    case kScreenIdLobby: screen = new (std::nothrow) CLobby; break;
    case kScreenIdLounge: screen = new (std::nothrow) CLounge; break;
    case kScreenIdIntermission: screen = new (std::nothrow) CIntermission; break;
    case kScreenIdArenaRoom: screen = new (std::nothrow) CArenaRoom; break;
    case kScreenIdEscapeMenu: screen = new (std::nothrow) CEscapeMenu; break;
    case kScreenIdTeamArena: screen = new (std::nothrow) CTeamArenaScreen; break;
    case kScreenIdHomeVisitorCount: screen = new (std::nothrow) CHomeVisitorCountScreen; break;
    case kScreenIdHomeVisitor: screen = new (std::nothrow) CHomeVisitorScreen; break;
    case kScreenIdTeamArenaB: screen = new (std::nothrow) CTeamArenaScreenB; break;
    case kScreenIdMatchMenu: screen = new (std::nothrow) CMatchMenuScreen; break;
    case kScreenIdViewer: screen = new (std::nothrow) CHolographicViewer; break;
    case kScreenIdReplay: screen = new (std::nothrow) CReplayScreen; break;
    case kScreenIdPostMatch: screen = new (std::nothrow) CPostMatchScreen; break;
    case kScreenIdOkayCancelB: screen = new (std::nothrow) COkayCancelScreenB; break;
    case kScreenIdOkayCancelA: screen = new (std::nothrow) COkayCancelScreenA; break;
    default: break;  // ids without a class
  }
  CurrentScreen = screen;
  if (screen) RepaintMainWindow();
}

int UpdateScreens() {
  int request = theApp.RequestedScreen;
  if (request == LastScreenId) {
    if (CurrentScreen) CurrentScreen->Tick();
  } else if (request == kScreenIdLobby) {
    // The Lobby request is replaced before CreateScreen reads it, so an intermission is what gets
    // built, on the slide IntermissionSlide holds. The local copy still says Lobby, so the music
    // below is not started.
    RequestScreen(kScreenIdIntermission);
    if (theSceneman) {
      SelectedHomeTeam = theSceneman->defaultHomeIndex;
      SelectedAwayTeam = theSceneman->defaultAwayIndex;
    }
    SelectedArena = 0;  // the world keeps no arena index
    // No fade on the first screen of a run, when the last id is 0, nor on coming from a match.
    if (LastScreenId != 0 && LastScreenId != kScreenIdMatch) Fade();
    CreateScreen();
  } else if (request == kScreenIdLounge || request == kScreenIdIntermission) {
    if (LastScreenId != kScreenIdMatch) Fade();
    CreateScreen();
    if (request == kScreenIdIntermission && theSoundManager)
      theSoundManager->PlayCDTrack(theSceneman ? static_cast<int>(theSceneman->currentTime & 7) : 0);
  } else if (request == kScreenIdArenaRoom) {
    if (LastScreenId != 0 && LastScreenId != kScreenIdMatch) Fade();
    CreateScreen();
  } else if (request >= kScreenIdViewer && request <= kScreenIdPostMatch) {
    CreateScreen();
  } else if (request == kScreenIdStartMatch) {
    StartMatch();
  } else if (request == kScreenIdQuit) {
    AskQuit();
  } else if (request > 0 && request < kScreenIdQuit && request != kScreenIdMatch) {
    Fade();
    CreateScreen();
  }
  // Read again rather than taken from the local copy, because the branches above may have changed
  // the request.
  LastScreenId = theApp.RequestedScreen;
  return 1;
}
