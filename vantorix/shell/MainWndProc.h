// The main window's procedure: input routing, the menu commands of "AppMenu", the
// in-match hotkeys, palette messages and the activation rules.
#pragma once

#include "host/windows.h"

// Menu command ids of "AppMenu".
enum MenuCommand {
  kMenuAbout = 1,
  kMenuExit = 2,
  kMenuFrameRate = 3,
  kMenu640x480 = 4,
  kMenu320x240 = 5,
  kMenuBirdsEye = 101,
  kMenu480x360 = 102,
  kMenuOneOnOne = 104,
  kMenuTwoOnTwo = 105,
  kMenuControls = 106,
  kMenuSoundOff = 107,
  kMenuPhysics = 120,
  kMenuFormerView = 122,  // no longer in the menu: Birds Eye still unchecks it
  kMenuOverShoulder = 123,
  kMenuNewGame = 124,
  kMenuShowGoalies = 125,
  kMenuDebug = 132,
  kMenuPlans = 134,
  kMenuDragOff = 135,
  kMenuRatings = 136,
  kMenuConnection = 138,
  kMenuPlayers = 140,
  kMenuTextureMapping = 142,
  kMenuTwoPlayer = 155,
  kMenuBilinear = 156,
  kMenuPerspective = 157,
  kMenuHud = 158,
  kMenuFormerItem = 159,  // no longer in the menu: accepted and ignored
  kMenuMidiOff = 204,
};

// Dialog templates the menu opens.
enum DialogId {
  kDialogStartup = 314,
  kDialogControls = 317,
  kDialogPhysics = 318,
  kDialogPlanDebug = 319,
  kDialogRatings = 320,
  kDialogDebugParams = 321,
};

extern int alternateKeys;
extern BYTE scanningModes;
extern int pauseCursorState;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL OnCreate(HWND window, LPCREATESTRUCT create);
void OnSize(HWND window, int sizeType, int width, int height);
void OnPaint(HWND window);
LRESULT OnCommand(HWND window, int id, HWND control, UINT notification);
void OnActivateApp(HWND window, BOOL active, DWORD threadId);
void OnGameKey(HWND window, int key);
int TogglePause(HWND window, bool switchWindowStyle);
void ShowAboutDialog(HINSTANCE instance, HWND window);
void ShowPlansDialog(HINSTANCE instance, HWND window);
