// The picture screens of the front end: the Lobby, the Lounge with the game-mode menu,
// the intermission, the arena room and the escape menu, with the helpers that load
// screen bitmaps and fade a palette to black.
#pragma once

#include <cstdint>

#include "frontend/Screen.h"

extern int32_t LoungeMenuLevel;    // 0 top, 1 single player, 2 multi-player
extern int32_t LoungeLastLevel;    // the submenu last entered
extern int32_t GameMode;           // 0 none, 4 exhibition, 5 tournament, 6 season
extern int32_t MultiPlayerChoice;  // 0 none, 7 network, 8 split screen
extern uint32_t IntermissionClickTime;
// What the escape menu's "RETURN" requests: nothing sets it.
extern int32_t EscapeReturnScreen;

HBITMAP LoadScreenBitmap(const char* name);
HBITMAP LoadScreenBitmapAndPalette(const char* name, HPALETTE* palette);
void FadePaletteToBlack(HPALETTE palette);
// Normal, highlighted and pressed pictures of a button: name, name "r", name "d"
// (three empty frames for none).
void AddItemFrames(CControl* c, const char* name);

class CLobby : public CScreen {
 public:
  CLobby();
  void OnControl(UINT message, int index) override;
};

class CLounge : public CScreen {
 public:
  CLounge();
  void OnControl(UINT message, int index) override;
  void SetMenu();

 private:
  void OpenLevel(int level);
  void HideItems();
};

class CArenaRoom : public CScreen {
 public:
  CArenaRoom();
  void OnControl(UINT message, int index) override;
};

class CIntermission : public CScreen {
 public:
  CIntermission();
  void OnControl(UINT message, int index) override;
};

class CEscapeMenu : public CScreen {
 public:
  CEscapeMenu();
  void OnControl(UINT message, int index) override;
};
