// Stand-in for what the world calls in the shell, the front end, the display and
// network play until those are built: the application object's data folder, last
// error text and shut-down, the requested screen, the intermission slide, the screen
// saver switch, the heads-up display's team logos and the network session. Each
// declaration is replaced by its owner's own when that lands.
#pragma once

#include <cstdint>
#include <string>

#include "host/windows.h"
#include "shell/AppErrors.h"

// The application object's data folder, ending in a backslash.
std::string AppDataFolder();
// CApplication::ShowLastError: the system's text for the last error in a box.
void AppShowLastError();
// CApplication::Shutdown: ends the program once the main window is set (until then
// it returns, like AppErrorf).
void AppShutdownProgram();

// The front end's screen manager: RequestScreen stores the screen in RequestedScreen
// and answers the previous one.
extern int32_t RequestedScreen;
int RequestScreen(int screen);
extern int lastHandledScreen;
extern int intermissionSlide;

// SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, active): the host has no such call
// yet; this records the last setting.
void SetScreenSaverActive(BOOL active);
extern BOOL screenSaverActive;

// CDDBitMap::ChangeBitMap on the heads-up display's logo of team 0 (home) or 1
// (away), when that surface exists (none do yet).
void ChangeHudTeamLogo(int team, const char* logo);

// Network play: the session record and its upkeep.
class CDirectPlay {
 public:
  virtual ~CDirectPlay() = default;
  // 0 when no remote player is left.
  virtual int Update();
};
struct NetSetup {
  BYTE active = 0;
  int playerIds = 0;
  CDirectPlay* directPlay = nullptr;
};
extern NetSetup NetSetupState;
extern int32_t NetSessionState;  // -1 no session, 1 hosting, 0 joined
void EndNetSession(int unused);
