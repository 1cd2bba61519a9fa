/*
 * Creates the window, starts the platform and the engine, and then runs everything from one
 * message loop. WndProc turns window messages into input calls and flags in Loop, and MessageLoop
 * reads those flags to decide when a tick may run. Timer messages only count up; the tick itself
 * runs in the loop once the message queue is empty. Sound and save requests are serviced on the
 * loop's passes, outside the tick.
 */
#include "platform/Shell.h"

#include "host/stop.h"
#include "host/winmain.h"
#include "platform/DDraw.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/Memory.h"
#include "platform/Palettes.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/Sprites.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Cursor.h"
#include "runtime/DisplayObjects.h"
#include "runtime/LanguageTexts.h"
#include "runtime/SavedScenes.h"
#include "runtime/Scene.h"
#include "runtime/Scheduler.h"
#include "runtime/Timers.h"
#include "runtime/Walking.h"
#include "runtime/UserEvents.h"

HWND MainWindow;
HINSTANCE MainInstance;
MainLoopState Loop;

namespace {
constexpr const char* kClassName = "Marrowick";
constexpr const char* kTitle = "Marrowick 2";
}  // namespace

uint32_t CurrentTick() { return Loop.tickCounter; }

// A WM_QUIT taken from the queue here would be lost to MessageLoop, so it is turned into
// quitRequest, which ends that loop too. The 100 ms sleep keeps the caller's retry loop from
// spinning.
bool KeepWindowAlive() {
  MSG msg;
  while (!Loop.quitRequest && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      Loop.quitRequest = 1;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (!Loop.quitRequest) Sleep(100);
  return !Loop.quitRequest;
}

void InitEngineTables() {
  ResetPalettes();
  InitObjectPool();
  InitScheduler();
  // The index is of use only with DirectSound running, so InitSound has to come before this call.
  if (SoundIsOn()) ReadSampleIndex();
}

// The order matters: InitSound allocates its scratch block from the memory set up by InitMemory,
// and InitEngineTables asks whether sound came up.
void StartPlatform() {
  SetupDrives();
  ReadSettings();
  InitMemory();
  InitDrawBuffers();
  InitSound();
  InitEngineTables();
}

int StartEngine() {
  ChangeLanguage(0);
  ReadIndexFile();
  ReadMasterChunks();
  StartSystemProcesses();
  CheckLargestFileFits();
  return MessageLoop();
}

void EngineTick() {
  CheckSceneChange(0);
  ServiceRouteRequest();
  ResetEventCount();
  Scheduler();
  RedrawFrame();
  UpdateTimers();
}

// Messages come first: a tick is considered only when PeekMessageA finds none waiting. The result
// is the code carried by WM_QUIT, or 0 when quitRequest ended the loop.
int MessageLoop() {
  MSG msg{};
  int code = 0;
  while (!Loop.quitRequest) {
    // While minimised the loop blocks in GetMessageA and no tick, sound or save work is done.
    // Timer messages still raise the counters, but one tick at most follows the return.
    if (Loop.minimised) {
      if (!GetMessageA(&msg, nullptr, 0, 0)) {
        code = static_cast<int>(msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        code = static_cast<int>(msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    // Messages can be handled before the engine may tick, so the loop sleeps until the posted
    // WM_ENGINE_READY has been dispatched.
    if (!Loop.engineReady) {
      WaitMessage();
      continue;
    }
    PollMousePosition();
    CheckFatalError();
    bool ticked = Loop.pendingTicks != 0;
    if (ticked) {
      // However many ticks came meanwhile, one runs: the game slows rather than races.
      Loop.pendingTicks = 0;
      EngineTick();
    }
    CheckFatalError();
    if (Loop.restartRequest == 1) {
      RestartGame();
      Loop.restartRequest = 0;
    }
    ServiceSound();
    ServiceSaveRestore();
    // Nothing more to do before the next timer message or input.
    if (!ticked && !Loop.quitRequest) WaitMessage();
  }
  WriteSettings();
  return code;
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The message is posted, not sent, so it is handled only when the queue is next pumped,
      // after window creation has finished.
      PostMessageA(window, WM_ENGINE_READY, 0, 0);
      return 0;
    case WM_ENGINE_READY:
      Loop.engineReady = 1;
      return 0;
    case WM_DESTROY:
      WriteSettings();
      // The desktop's mode is put back while DirectDraw still exists; releasing it first would
      // leave nothing to switch the display with.
      SetupDisplay(window, DesktopMode.width, DesktopMode.height, 8);
      ReleaseDirectDraw(1);
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        Loop.minimised = 1;
      } else if (wParam == SIZE_RESTORED) {
        // A restore counts only at the full 640 by 480 client size, and the whole picture is
        // marked for redrawing before ticks resume.
        if (Loop.minimised && LOWORD(lParam) == 640 && HIWORD(lParam) == 480) {
          ForceFullRedraw();
          Loop.minimised = 0;
        }
      } else {
        Loop.minimised = 0;
      }
      return 0;
    case WM_PAINT: {
      // The picture is drawn by the tick; painting only validates.
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      KeyInput(message, wParam);
      break;
    case WM_CHAR:
      CharInput(wParam);
      break;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // Alt+F4 asks the quit question instead of closing the window.
      if (wParam == VK_F4) {
        int x = 0, y = 0;
        GetCursorPosition(&x, &y, 1);
        PlayerEvent(6, POINT{x, y});
      }
      return 0;
    case WM_SYSCHAR:
      AltKey(wParam);
      // Returning here keeps Alt+key from DefWindowProcA, which would look for a menu shortcut and
      // beep when it finds none.
      return 0;
    case WM_SYSCOMMAND:
      if (wParam == kAboutCommand) {
        DialogBoxA(MainInstance, MAKEINTRESOURCE(kAboutDialog), window, AboutBox);
        return 0;
      }
      break;
    case WM_TIMER:
      ++Loop.pendingTicks;
      ++Loop.tickCounter;
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      MouseButton(message);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Rounds the left edge to the nearest multiple of 8. With centre 320 and width 301 the edge is 320
// - 150 = 170, plus 4 is 174, and clearing the low three bits gives 168.
int CentredLeft(int centreX, int width) { return (centreX - width / 2 + 4) & ~7; }

void CentreWindow(HWND window, HWND over) {
  RECT w, o;
  if (!GetWindowRect(window, &w) || !GetWindowRect(over, &o)) return;
  int width = w.right - w.left, height = w.bottom - w.top;
  POINT at{CentredLeft((o.left + o.right) / 2, width), (o.top + o.bottom) / 2 - height / 2};
  // MoveWindow takes parent client coordinates for a child window and screen coordinates
  // otherwise.
  if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(window), &at);
  MoveWindow(window, at.x, at.y, width, height, FALSE);
}

INT_PTR CALLBACK AboutBox(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CentreWindow(dialog, GetDesktopWindow());
      return 1;
    // Any command closes the box, whether it comes from a button or from Escape.
    case WM_COMMAND:
      EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int cmdShow) {
  MainInstance = instance;
  WNDCLASSA wc{};
  // Without CS_DBLCLKS the window would never receive the double-click messages that WndProc
  // passes to MouseButton.
  wc.style = CS_BYTEALIGNCLIENT | CS_DBLCLKS;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCE(kIconResource));
  wc.hCursor = LoadCursorA(instance, MAKEINTRESOURCE(kIconResource));
  // A null brush stops Windows from erasing the client area, which would flicker between the
  // engine's own drawings.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) return WarningBox(nullptr, 1);
  // The window exists before StartPlatform because InitSound hands MainWindow to DirectSound and
  // to its message box.
  MainWindow = CreateWindowExA(WS_EX_TOPMOST, kClassName, kTitle, WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 0, 640,
                               480, nullptr, nullptr, instance, nullptr);
  if (!MainWindow) return WarningBox(nullptr, 2);
  // Asked to stop from outside (SIGTERM), the engine ends as its window's closing does:
  // settings written, the desktop's display back, DirectDraw released.
  host::SetStopHandler([] { DestroyWindow(MainWindow); });
  HMENU systemMenu = GetSystemMenu(MainWindow, FALSE);
  AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(systemMenu, MF_STRING, kAboutCommand, LoadResString(26, 0));

  StartPlatform();
  InitDirectDraw();
  SetupDisplay(MainWindow, 640, 480, 8);
  ClearSurfaces();
  ShowWindow(MainWindow, cmdShow);
  UpdateWindow(MainWindow);
  // The timer starts last, when the platform and the display are ready, and its messages wait in
  // the queue until the loop takes them.
  SetTimer(MainWindow, kTickTimer, kTickMs, nullptr);
  return StartEngine();
}
