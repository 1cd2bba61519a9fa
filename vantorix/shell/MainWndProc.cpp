/*
 * Routes the main window's messages to whichever part of the program is in charge at the moment. A
 * running match offers a key press to the keyboard controller first and to the hotkeys second; a
 * requested match that is paused or has no world yet lets through just Q and Escape; otherwise the
 * current screen gets the key press or mouse event. Menu commands, painting, palette changes and
 * joystick messages leave from the same switch. Pausing and application activation both work on
 * the scene manager's run state, and both remember how the cursor stood so that it can be put
 * back.
 */
#include "net/NetSetup.h"
#include "shell/MainWndProc.h"

#include "frontend/Screen.h"
#include "frontend/ScreenManager.h"
#include "graphics/D3DTexture.h"
#include "graphics/FrameStats.h"
#include "graphics/GPalette.h"
#include "graphics/Presentation.h"
#include "host/mmsystem.h"
#include "shell/AboutDialog.h"
#include "shell/Application.h"
#include "shell/ControlsDialog.h"
#include "shell/GdiHelpers.h"
#include "shell/JoystickManager.h"
#include "shell/KeyboardController.h"
#include "shell/SoundManager.h"
#include "plans/PlanCompiler.h"
#include "plans/PlanDebugDialog.h"
#include "shell/Startup.h"
#include "world/DeveloperDialogs.h"
#include "world/Sceneman.h"

// Nonzero while F9's key table is loaded; OnInputDown flips it and picks the table from the new
// value.
int alternateKeys = 0;
BYTE scanningModes = 0;
// What ShowSystemCursor returned when TogglePause paused the match, handed back to it on resuming.
int pauseCursorState = 0;

namespace {

// The goalie slots must stay adjacent with the even one first: OnGameKey adds a slot's parity to
// kSlotGoalieHome to pick one.
constexpr int kSlotGoalieHome = 4;
constexpr int kSlotGoalieAway = 5;
constexpr int kSlotCamera = 9;
constexpr int kSlotGod = 23;

// Messages and arguments the developer keys and the view menu send.
constexpr int kMessageCameraView = 30;
constexpr int kMessageCameraMode = 24;
constexpr int kMessageCameraOption = 32;

// True as soon as the running screen is requested, even with no world yet or while paused;
// MatchRuns is the stricter test.
bool MatchRequested() { return theApp.RequestedScreen == kScreenRunning; }
bool MatchRuns() { return MatchRequested() && theSceneman && theSceneman->runState == 1; }

// A missing world or an empty slot drops the message silently, so the menu commands and hotkeys
// need no check of their own.
void PostToSlot(int slot, int message, int value) {
  if (theSceneman && theSceneman->objectTable[slot]) theSceneman->objectTable[slot]->PostMessage1(message, value);
}

UINT CheckState(bool checked) { return MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED); }

// A mouse button stands for its virtual key.
int InputKey(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return VK_RBUTTON;
    default: return static_cast<int>(wParam);
  }
}

LRESULT OnInputDown(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  int key = InputKey(message, wParam);
  if (MatchRuns()) {
    // -1 means the key is not in the current key table, and only then do F9 and the hotkeys see
    // it. A key used by the table therefore hides the hotkey of the same key while the match runs.
    if (theKeyboardController && theKeyboardController->KeyDown(key) != -1) return 0;
    if (key == VK_F9) {
      if (theKeyboardController) {
        alternateKeys = !alternateKeys;
        theKeyboardController->LoadKeyMap(alternateKeys ? GetAlternateKeyMap() : GetDefaultKeyMap());
        ModalMessageBox(window,
                        alternateKeys ? "Using alternate key configuration." : "Using default key configuration.",
                        "Vantorix", MB_OK);
      }
    } else {
      OnGameKey(window, key);
    }
  } else if (MatchRequested()) {
    // Paused, or no world yet: Q can resume the match when developer keys are on, and Escape asks
    // whether to quit.
    if (key == 'Q' || key == VK_ESCAPE) OnGameKey(window, key);
  } else if (CurrentScreen) {
    if (message == WM_KEYDOWN)
      CurrentScreen->OnKey(message, wParam, lParam);
    else
      CurrentScreen->OnMouse(message, wParam, lParam);
  } else if (key == 'Q' || key == VK_ESCAPE) {
    OnGameKey(window, key);
  }
  return 0;
}

// Releases reach the controller just while the match runs. One that comes during a pause goes to
// DefWindowProc instead, which is why resuming with Q clears the held keys.
LRESULT OnInputUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (MatchRequested()) {
    if (MatchRuns()) {
      if (theKeyboardController) theKeyboardController->KeyUp(InputKey(message, wParam));
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  }
  if (message != WM_KEYUP && CurrentScreen) CurrentScreen->OnMouse(message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

// Moves the background colour to the nearest one the device can show, then looks up the palette
// index of that adjusted colour. Returns the low byte of Realize's result, or 0 with no palette.
LRESULT OnQueryNewPalette() {
  backgroundColor = GetNearestColor(theApp.windowDC, backgroundColor);
  backgroundIndex = static_cast<BYTE>(GetNearestPaletteIndex(theApp.paletteHandle, backgroundColor));
  return thePalette ? (thePalette->Realize() & 0xFF) : 0;
}

// MoveWindow takes the outer size, so each entry adds 8 to the width and 46 to the height in its
// menu name: 640x480 becomes 648 by 526. The top left corner stays put, and a failed move returns
// before the check marks change.
void OnResolution(HWND window, int id) {
  static const struct {
    int id, width, height;
  } kSizes[] = {{kMenu640x480, 648, 526}, {kMenu480x360, 488, 406}, {kMenu320x240, 328, 286}};
  RECT frame;
  GetWindowRect(window, &frame);
  for (const auto& size : kSizes) {
    if (size.id != id) continue;
    if (!MoveWindow(window, frame.left, frame.top, size.width, size.height, TRUE)) return;
  }
  // Checks the chosen size and unchecks the other two, so the three items act as one radio group.
  for (const auto& size : kSizes) CheckMenuItem(theApp.menu, size.id, CheckState(size.id == id));
}

INT_PTR RunDialog(int id, DLGPROC procedure, LPARAM param = 0) {
  return ModalDialogBox(theApp.instance, MAKEINTRESOURCE(id), theApp.mainWindow, procedure, param);
}

}  // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // A result of -1 for WM_CREATE makes the window's creation fail.
    case WM_CREATE: return OnCreate(window, reinterpret_cast<LPCREATESTRUCT>(lParam)) ? 0 : -1;
    case WM_DESTROY:
      AppShutdown(window);
      // From here on OnActivateApp ignores activation messages.
      windowDestroyed = 1;
      return 0;
    case WM_SIZE:
      OnSize(window, static_cast<int>(wParam), static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case WM_PAINT: OnPaint(window); return 0;
    // Claims the background is already erased, so Windows does not fill it before a screen or
    // frame is painted.
    case WM_ERASEBKGND: return 1;
    case WM_ACTIVATEAPP: OnActivateApp(window, static_cast<BOOL>(wParam), static_cast<DWORD>(lParam)); return 0;
    case WM_COMMAND:
      return OnCommand(window, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    case kNetSetupMessage: HandleSetupMessage(wParam, lParam); return 0;  // no dialog was open for it
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: return OnInputDown(window, message, wParam, lParam);
    case WM_KEYUP:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: return OnInputUp(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (CurrentScreen && !MatchRequested()) CurrentScreen->OnMouse(message, wParam, lParam);
      return 0;
    case WM_QUERYNEWPALETTE: return OnQueryNewPalette();
    case WM_PALETTECHANGED: {
      HWND changer = reinterpret_cast<HWND>(wParam);
      // Realizing a palette can itself cause WM_PALETTECHANGED. A change made by this window or a
      // direct child is therefore not answered with another Realize, which could set off an
      // endless round of messages.
      if (changer == window || GetParent(changer) == window) return DefWindowProc(window, message, wParam, lParam);
      return OnQueryNewPalette();
    }
    case MM_JOY1MOVE:
    case MM_JOY2MOVE:
      if (theJoystickManager)
        theJoystickManager->OnMove(message == MM_JOY1MOVE ? joystick1Device : joystick2Device, wParam, lParam,
                                   HIWORD(lParam));
      return 0;
    case MM_JOY1BUTTONDOWN:
    case MM_JOY2BUTTONDOWN:
      if (theJoystickManager)
        theJoystickManager->OnButtonDown(message == MM_JOY1BUTTONDOWN ? joystick1Device : joystick2Device, wParam,
                                         lParam, HIWORD(lParam));
      return 0;
    case MM_JOY1BUTTONUP:
    case MM_JOY2BUTTONUP:
      if (theJoystickManager)
        theJoystickManager->OnButtonUp(message == MM_JOY1BUTTONUP ? joystick1Device : joystick2Device, wParam, lParam,
                                       HIWORD(lParam));
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

BOOL OnCreate(HWND window, LPCREATESTRUCT) {
  theApp.windowDC = GetDC(window);
  if (thePalette) {
    thePalette->dc = theApp.windowDC;
    theApp.paletteHandle = thePalette->Install(3);
  }
  theJoystickManager = new CJoystickManager(window, true);
  // With no devices the manager is deleted at once and the pointer set back to null, which the
  // joystick cases of MainWndProc test before each call.
  if (theJoystickManager->deviceCount == 0) {
    theJoystickManager->ReleaseAll();
    delete theJoystickManager;
    theJoystickManager = nullptr;
  }
  return TRUE;
}

// Records the drawing area in screen coordinates: the whole display in full screen, else the
// client area. The sizes carried by the message go unused.
void OnSize(HWND window, int, int, int) {
  if (fullScreen) {
    SetScreenRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return;
  }
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  // GetClientRect sets left and top to 0, so right and bottom are the width and height: a 640 by
  // 480 client at (104, 142) gives (104, 142, 744, 622).
  SetScreenRect(origin.x, origin.y, origin.x + client.right, origin.y + client.bottom);
}

void OnPaint(HWND window) {
  if (CurrentScreen && !MatchRequested()) {
    CurrentScreen->PaintScreen();
    return;
  }
  // Without this the window would stay invalid and Windows would keep sending WM_PAINT, even when
  // no frame is drawn below.
  ValidateRgn(window, nullptr);
  if (windowCreated && MatchRequested() && gameOwnsScreen) GameFrame();
}

LRESULT OnCommand(HWND window, int id, HWND control, UINT notification) {
  HMENU menu = theApp.menu;
  switch (id) {
    case kMenuAbout: ShowAboutDialog(theApp.instance, window); return 0;
    case kMenuExit:
      if (theSoundManager) theSoundManager->StopCD();
      PostMessage(window, WM_CLOSE, 0, 0);
      return 0;
    case kMenuFrameRate: {
      CFrameStats& stats = theFrameStats;
      stats.enabled = !stats.enabled;
      CheckMenuItem(menu, kMenuFrameRate, CheckState(stats.enabled));
      stats.Reset();
      return 0;
    }
    case kMenu640x480:
    case kMenu480x360:
    case kMenu320x240: OnResolution(window, id); return 0;
    case kMenuBirdsEye:
      // CheckMenuItem returns the former state, so the camera gets its message only if the item
      // was not checked yet; choosing it again changes nothing.
      if (CheckMenuItem(menu, kMenuBirdsEye, CheckState(true)) == MF_UNCHECKED) {
        PostToSlot(kSlotCamera, kMessageCameraView, 0);
        CheckMenuItem(menu, kMenuFormerView, CheckState(false));
        CheckMenuItem(menu, kMenuOverShoulder, CheckState(false));
      }
      return 0;
    case kMenuOverShoulder:
      // The order of the two calls matters: Birds Eye is unchecked only when this item was newly
      // checked, and the camera is told only if Birds Eye had been on.
      if (CheckMenuItem(menu, kMenuOverShoulder, CheckState(true)) == MF_UNCHECKED &&
          CheckMenuItem(menu, kMenuBirdsEye, CheckState(false)) == MF_CHECKED)
        PostToSlot(kSlotCamera, kMessageCameraView, 2);
      return 0;
    case kMenuControls: RunDialog(kDialogControls, ControlsDlgProc); return 0;
    case kMenuSoundOff:
      if (theSoundManager) {
        theSoundManager->soundOff = !theSoundManager->soundOff;
        CheckMenuItem(menu, kMenuSoundOff, CheckState(theSoundManager->soundOff));
      }
      return 0;
    case kMenuPhysics: RunDialog(kDialogPhysics, ConfigurePhysicsDlgProc); return 0;
    case kMenuNewGame:
      if (theSceneman) theSceneman->NewGame();
      return 0;
    case kMenuShowGoalies:
      if (!theSceneman) return 0;
      // The check mark itself is the stored state. If the item turns out to have been checked
      // already, the command means switching off, so the mark is removed again and both goalies
      // are deactivated.
      if (CheckMenuItem(menu, kMenuShowGoalies, CheckState(true)) == MF_UNCHECKED) {
        theSceneman->Activate(kSlotGoalieHome);
        theSceneman->Activate(kSlotGoalieAway);
      } else {
        CheckMenuItem(menu, kMenuShowGoalies, CheckState(false));
        theSceneman->Deactivate(kSlotGoalieHome);
        theSceneman->Deactivate(kSlotGoalieAway);
      }
      return 0;
    case kMenuDebug: RunDialog(kDialogDebugParams, DebugParamsDlgProc); return 0;
    case kMenuPlans: ShowPlansDialog(theApp.instance, window); return 0;
    case kMenuDragOff:
      dragOffToggle = !dragOffToggle;
      CheckMenuItem(menu, kMenuDragOff, CheckState(dragOffToggle));
      return 0;
    case kMenuRatings: RunDialog(kDialogRatings, RatingsDlgProc); return 0;
    case kMenuTextureMapping:
    case kMenuBilinear:
    case kMenuPerspective: OnTextureMenu(menu, id); return 0;
    case kMenuHud:
      hudVisible = !hudVisible;
      CheckMenuItem(menu, kMenuHud, CheckState(hudVisible));
      return 0;
    case kMenuFormerView:
    case kMenuFormerItem:
    case kMenuMidiOff: return 0;
    default:
      // Packs the two halves of wParam again: notification 1 with id 104 gives 0x10068.
      return DefWindowProc(window, WM_COMMAND, static_cast<WPARAM>((notification << 16) | (id & 0xFFFF)), reinterpret_cast<LPARAM>(control));
  }
}

void OnActivateApp(HWND window, BOOL active, DWORD) {
  // Both sides are reduced to true or false before comparing, so a repeated message for the same
  // state is ignored. A second deactivation would otherwise overwrite savedRunState with the
  // stopped state.
  if (windowDestroyed || (active != 0) == (theApp.active != 0)) return;
  theApp.active = active ? 1 : 0;
  if (active) {
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    if (fullScreen) ActivateDisplay(0);
    if (theSceneman) {
      // Resumes only a match that ran when the application was deactivated; one that was paused
      // stays paused.
      if (theApp.savedRunState == 1) theSceneman->SetRunning(1);
      if (theSceneman->runState == 1) {
        theApp.activationCursorState = ShowSystemCursor(theApp.activationCursorState != 0);
        return;
      }
    }
    // Paused, or no world yet: show one frame as it stands.
    TogglePause(window, true);
    // The first toggle starts the match and changes the window style, this message paints at once
    // because it is sent and not posted, and the second toggle pauses again. The run state ends as
    // it began; with no world both toggles do nothing.
    SendMessage(window, WM_PAINT, 0, 0);
    TogglePause(window, true);
  } else {
    SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
    if (theSceneman) {
      // Saved before SetRunning(0); the other way round, activation would read the stopped state
      // and not resume.
      theApp.savedRunState = theSceneman->runState;
      if (theSceneman->runState == 1) theSceneman->SetRunning(0);
    }
    theApp.activationCursorState = ShowSystemCursor(true);
    if (fullScreen) ActivateDisplay(1);
  }
}

// Escape works in any state that reaches this point; the other keys need developerKeys and a
// world.
void OnGameKey(HWND window, int key) {
  if (key == VK_ESCAPE) {
    bool cursorWasShown = ShowSystemCursor(true);
    if (MessageBox(window, "Are You Sure You Want to Quit the Game?", theApp.title, MB_YESNO | MB_ICONEXCLAMATION) ==
        IDYES)
      theApp.Shutdown();
    else
      ShowSystemCursor(cursorWasShown);
    return;
  }
  if (!developerKeys || !theSceneman) return;
  // Picks the goalie with the parity of the controlled slot: slot 6 gives 4, slot 7 gives 5.
  int goalie = kSlotGoalieHome + theSceneman->controlledSlot % 2;
  switch (key) {
    case VK_TAB: PostToSlot(kSlotCamera, kMessageCameraView, 5); break;
    case 'A':
      if (!NetSetupState.session) theSceneman->Broadcast(11, 0, theSceneman->controlledSlot);
      break;
    case 'M': PostToSlot(goalie, 7, 0); break;
    case 'N': PostToSlot(goalie, 25, 0); break;
    case 'Q':
      TogglePause(window, true);
      // A run state of 1 means Q has just resumed the match. Keys let go during the pause did not
      // get to KeyUp and would still count as down, so the held keys are dropped.
      if (theSceneman->runState == 1 && theKeyboardController) theKeyboardController->ClearHeldKeys();
      break;
    case 'T':
      theSceneman->Broadcast(77, static_cast<int>(reinterpret_cast<uintptr_t>(theApp.mainWindow)), kSlotGod);
      break;
    case 'X': PostToSlot(kSlotCamera, kMessageCameraMode, 1); break;
    case 'Y': PostToSlot(kSlotCamera, kMessageCameraMode, 4); break;
    case 'Z': PostToSlot(kSlotCamera, kMessageCameraMode, 2); break;
    case VK_F5: scanningModes = !scanningModes; break;
    case VK_F6: PostToSlot(kSlotCamera, kMessageCameraOption, 5); break;
    default: break;
  }
}

// Returns the new run state, 1 for running; with no world it does nothing and also returns 1.
int TogglePause(HWND window, bool switchWindowStyle) {
  if (!theSceneman) return 1;
  if (theSceneman->runState == 1) {
    theSceneman->SetRunning(0);
    pauseCursorState = ShowSystemCursor(true);
    if (switchWindowStyle) {
      // One frame drawn paused (the pause text on it); the style switch shows it.
      GameFrame();
      SetWindowMode(window, true);
    }
  } else {
    theSceneman->SetRunning(1);
    ShowSystemCursor(pauseCursorState != 0);
    if (switchWindowStyle) SetWindowMode(window, false);
  }
  return theSceneman->runState;
}

void ShowAboutDialog(HINSTANCE instance, HWND window) {
  INT_PTR result =
      ModalDialogBox(instance, MAKEINTRESOURCE(kDialogStartup), window, StartupDlgProc, 0);
  // Result 0 requests the lobby and notes the running screen as the last one. Any other result
  // restarts the frame clock if statistics are on, so the time the dialog was open is left out of
  // the measurement.
  if (result == 0) {
    RequestScreen(kScreenLobby);
    LastScreenId = kScreenRunning;
  } else if (theFrameStats.enabled) {
    ++theFrameStats.clockReads;
    theFrameStats.startTime = timeGetTime();
  }
  TogglePause(window, true);
}

void ShowPlansDialog(HINSTANCE instance, HWND window) {
  // The dialog deletes the compiler when it is closed by its buttons; a dialog that
  // never ran, or ended in failure, leaves it to us.
  auto* compiler = new PlanCompiler;
  // The compiler travels to the dialog procedure as the init parameter; -1 is the failure result.
  if (ModalDialogBox(instance, MAKEINTRESOURCE(kDialogPlanDebug), window, PlanDebugDlgProc,
                     reinterpret_cast<LPARAM>(compiler)) == -1)
    delete compiler;
}
