// Least bodies of the shell, front-end, display and network calls of the world (see
// ShellFrontEndStandIn.h).
#include "world/ShellFrontEndStandIn.h"

#include "plans/PlanCompiler.h"

std::string AppDataFolder() { return PlanProgramFolder() + "\\Data\\"; }

void AppShowLastError() {
  char text[256] = {};
  DWORD error = GetLastError();
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, text, sizeof text, nullptr))
    wsprintfA(text, "Error %lu", static_cast<unsigned long>(error));
  AppPrintf(&theApp, "%s", text);
}

void AppShutdownProgram() {}

int32_t RequestedScreen = 3;
int RequestScreen(int screen) {
  int previous = RequestedScreen;
  RequestedScreen = screen;
  return previous;
}
int lastHandledScreen = 0;
int intermissionSlide = 0;

BOOL screenSaverActive = TRUE;
void SetScreenSaverActive(BOOL active) { screenSaverActive = active; }

void ChangeHudTeamLogo(int, const char*) {}

int CDirectPlay::Update() { return 1; }
NetSetup NetSetupState;
int32_t NetSessionState = -1;
void EndNetSession(int) {
  NetSetupState.active = 0;
  NetSetupState.playerIds = 0;
  delete NetSetupState.directPlay;
  NetSetupState.directPlay = nullptr;
  NetSessionState = -1;
}
