// Which front-end screen exists: requests are taken once per idle frame, the screen
// is faded, destroyed and the requested one built; 16 starts a match, 17 is a match
// running and 22 asks whether to quit.
#pragma once

#include <cstdint>

class CScreen;

enum ScreenId : int32_t {
  kScreenIdLobby = 3,
  kScreenIdLounge = 4,
  kScreenIdTeamArena = 5,
  kScreenIdHomeVisitorCount = 6,
  kScreenIdHomeVisitor = 7,
  kScreenIdTeamArenaB = 8,
  kScreenIdMatchMenu = 10,
  kScreenIdViewer = 11,
  kScreenIdReplay = 12,
  kScreenIdPostMatch = 13,
  kScreenIdOkayCancelB = 14,
  kScreenIdOkayCancelA = 15,
  kScreenIdStartMatch = 16,
  kScreenIdMatch = 17,
  kScreenIdIntermission = 18,
  kScreenIdArenaRoom = 19,
  kScreenIdEscapeMenu = 20,
  kScreenIdQuit = 22,
};

extern int32_t LastScreenId;
extern CScreen* CurrentScreen;
extern int32_t ReturnScreen;
extern int32_t SelectedHomeTeam;
extern int32_t SelectedAwayTeam;
extern int32_t SelectedArena;

// Stores the request; answers the previous one.
int RequestScreen(int id);
int UpdateScreens();
void CreateScreen();
