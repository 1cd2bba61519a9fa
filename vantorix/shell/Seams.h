// What the shell calls in the subsystems that are not built yet: the display and
// renderer, the world, input, the front end and network play.
// Each section is replaced by its subsystem's own header when that work lands; the
// bodies in Seams.cpp are the least that lets the program start, run and end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/ModelLibrary.h"
#include "host/windows.h"
#include "world/ControllerStandIn.h"
#include "world/Sceneman.h"

// When a test points this at a list, every seam call appends one line naming itself.
extern std::vector<std::string>* seamTrace;
// When set, each traced line ends with " @<ms>", the clock at the call.
extern bool seamTraceClock;
void SeamTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- graphics: texture menu, animation

void OnTextureMenu(HMENU menu, int id);

class CAnimList {
 public:
  ~CAnimList();
  bool Load(const char* assemblyFile);
  void FreeAll();
  // The index of the assembly of that name; -1 when there is none.
  int16_t FindAssembly(const char* name);
  int16_t assemblyCount = 0;
};
extern CAnimList* theAnimList;

// ---- input: joysticks, keyboard controller, key configuration

class CJoystickManager {
 public:
  CJoystickManager(HWND window, bool capture);
  void ReleaseAll();
  void OnMove(int joystick, WPARAM wParam, LPARAM lParam, int z);
  void OnButtonDown(int joystick, WPARAM wParam);
  void OnButtonUp(int joystick, WPARAM wParam);
  int count = 0;
};
extern CJoystickManager* theJoystickManager;
// The joystick capture's messages, until the joystick calls are in the host.
constexpr UINT MM_JOY1MOVE = 0x3A0;
constexpr UINT MM_JOY2MOVE = 0x3A1;
constexpr UINT MM_JOY1BUTTONDOWN = 0x3B5;
constexpr UINT MM_JOY2BUTTONDOWN = 0x3B6;
constexpr UINT MM_JOY1BUTTONUP = 0x3B7;
constexpr UINT MM_JOY2BUTTONUP = 0x3B8;
extern int joystick1Device;
extern int joystick2Device;

// The keyboard controller is an object of the world: world/ControllerStandIn.h.

bool LoadPreferences(HWND window, const char* name);
INT_PTR CALLBACK ControlsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- front end: the heads-up display and the info bar

void DrawFrameRate(BYTE visible);
// Heads-up display surfaces made into the display state; answers their bytes.
int CreateHUDSurfaces();
void LayoutHudSurfaces();
extern const char* HudFontFile;
void DrawHud();
void DrawClock();

class CInfoBar {
 public:
  bool Load(const char* file);
  void Destroy();
};
extern CInfoBar* theInfoBar;

// ---- network play

class CDirectPlay;
struct NetSetup {
  BYTE active = 0;
  int playerIds = 0;
  CDirectPlay* directPlay = nullptr;
};
extern NetSetup NetSetupState;
void CheckGodsInventory();
void EndNetSession(int unused);
// The set-up dialog (602) answers 1 when a game started; the period dialog (603) 0
// when the player quits.
INT_PTR CALLBACK NetSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK NetPeriodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- developer dialogs of the world and the plans

INT_PTR CALLBACK PhysicsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RatingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PlanDebugDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
