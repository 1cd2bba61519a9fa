// Start-up: the class, the palette, the window and its menu, the display, the
// preferences, the three splash bitmaps and the world.
#include <new>

#include "frontend/Rooms.h"
#include "graphics/FrameStats.h"
#include "graphics/GPalette.h"
#include "graphics/Presentation.h"
#include "host/stop.h"
#include "host/mmsystem.h"
#include "net/NetSetup.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"
#include "shell/MainWndProc.h"
#include "shell/JoystickManager.h"
#include "shell/KeyConfig.h"
#include "shell/SoundManager.h"
#include "shell/Startup.h"

HPALETTE splashPalette = nullptr;

namespace {
// The splash stays up until the clock has moved on this far from its start.
void WaitSince(DWORD start, DWORD ms) {
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
  // No messages are dispatched during the wait.
  while (timeGetTime() - start < ms) {
  }
}
}  // namespace

HWND AppStartup(HINSTANCE instance, HINSTANCE previous, int cmdShow, LPSTR cmdLine) {
  std::set_new_handler(OutOfMemoryHandler);
  SetDataFolders(instance);
  ParseCommandLine(cmdLine);
  if (!previous && !RegisterMainWindowClass(instance, theApp.title)) return nullptr;
  thePalette = new CGPalette;
  HWND window = CreateMainWindow(instance, theApp.title, nullptr);

  theApp.menu = GetMenu(window);
  CheckMenuItem(theApp.menu, kMenu640x480, MF_BYCOMMAND | MF_CHECKED);
  if (!theJoystickManager) EnableMenuItem(theApp.menu, kMenuTwoPlayer, MF_BYCOMMAND | MF_GRAYED);
  EnableMenuItem(theApp.menu, kMenuMidiOff, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);

  theApp.SetMainWindow(window, InitApp, AppExit);
  // Asked to stop from outside (SIGTERM), the game ends as a confirmed quit does.
  host::SetStopHandler([] { theApp.Shutdown(); });
  theApp.activationCursorState = InitDisplay(window, theApp.windowDC, theApp.paletteHandle);
  ShowWindow(window, cmdShow);
  ShowSystemCursor(true);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));

  DWORD start = timeGetTime();
  CheckGodsInventory();
  LoadPreferences(window, "Prefs.txt");
  splashPalette = ShowSplashBitmap(window, kSplashFirst);
  // Time spent on the preferences counts towards the first splash, since start was taken before
  // them. Without a palette there is no wait.
  if (splashPalette) WaitSince(start, kSplashMs);
  DWORD secondStart = timeGetTime();
  splashPalette = ShowSplashBitmap(window, kSplashSecond);
  if (splashPalette) WaitSince(secondStart, kSplashMs);
  splashPalette = ShowSplashBitmap(window, kSplashLoading);
  IntermissionSlide = 0;

  InitWorld(window, instance, theApp.paletteHandle, debugTextDC);
  InitCameraViews();
  ResizeRenderEngine(textureMapping == 0);
  theFrameStats.Calibrate(window, debugTextDC);
  // The loading splash has no set time; it stays until the world and the renderer are set up, then
  // fades through its own palette, which must exist until then.
  if (splashPalette) {
    FadePaletteToBlack(splashPalette);
    DeleteObject(splashPalette);
    splashPalette = nullptr;
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  ShowSystemCursor(false);
  // This only turns down later sounds by number or group. A sound system already opened by
  // CSoundManager::Init stays open, and PlayCDTrack does not look at the switch.
  if (noSound && theSoundManager) theSoundManager->soundOff = 1;
  return window;
}

bool RegisterMainWindowClass(HINSTANCE instance, const char* className) {
  WNDCLASS wc{};
  // A class registered earlier counts as success, where a second RegisterClass would fail.
  if (GetClassInfo(instance, className, &wc)) return true;
  wc.style = CS_BYTEALIGNWINDOW | CS_BYTEALIGNCLIENT | CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = MainWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, "APPICON");
  // With no class cursor the system does not put one back on each mouse move, so the shapes
  // AppStartup sets with SetCursor can stay.
  wc.hCursor = nullptr;
  wc.hbrBackground = nullptr;
  // CreateMainWindow passes no menu, so the window takes this one, and AppStartup fetches it with
  // GetMenu.
  wc.lpszMenuName = "AppMenu";
  wc.lpszClassName = className;
  return RegisterClass(&wc) != 0;
}

HWND CreateMainWindow(HINSTANCE instance, const char* className, LPVOID param) {
  RECT rect;
  GetWindowRect(GetDesktopWindow(), &rect);
  // In a window, 640 by 480 is the outer size, border included; full screen keeps the desktop's
  // rectangle.
  if (!fullScreen) {
    rect.right = 640;
    rect.bottom = 480;
  }
  return CreateWindowEx(0, className, className, WS_BORDER, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, nullptr, nullptr, instance, param);
}

HPALETTE ShowSplashBitmap(HWND window, const char* name) {
  HPALETTE palette = nullptr;
  HBITMAP bitmap = LoadBitmapWithPalette(name, &palette);
  if (!bitmap) return palette;
  BITMAP info{};
  GetBitmapInfo(bitmap, &info);
  HDC dc = GetDC(window);
  if (palette) {
    // On a palette display the colours must be realized before the BitBlt, or the bitmap is
    // matched to the wrong ones.
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  HDC memory = CreateCompatibleDC(dc);
  if (palette) {
    SelectPalette(memory, palette, FALSE);
    RealizePalette(memory);
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while a DC holds it, so the old one goes back first.
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  DeleteObject(bitmap);
  return palette;
}
