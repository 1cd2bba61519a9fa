// A small window program for the window system's whole-program tests: a window with
// a menu, a cursor of its own, a timer, a modal dialog from the menu, and an end
// through WM_DESTROY. Keys take the screen as a game does and give it back: f takes
// DirectDraw's exclusive level and sets 640x480x8, r restores the display mode, n goes
// back to the normal level.
#include "host/ddraw.h"
#include "host/host.h"
#include "host/resources.h"
#include "host/windows.h"
#include "host/winmain.h"

namespace {

const host::DialogControlResource kAboutControls[] = {
    {"STATIC", "Smoke test", 1001, 40, 10, 100, 10, SS_LEFT},
    {"EDIT", "", 1002, 40, 25, 100, 12, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},
    {"BUTTON", "OK", IDOK, 50, 60, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const host::DialogResource kDialogs[] = {{nullptr, 100, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 10,
                                          10, 148, 87, "About Smoke", "MS Sans Serif", 8, kAboutControls,
                                          std::size(kAboutControls)}};
const host::MenuItemResource kFile[] = {{"&About...", 101}, {nullptr, 0, MF_SEPARATOR}, {"E&xit", 102}};
const host::MenuItemResource kBar[] = {{"&File", kFile}};
const host::MenuResource kMenus[] = {{"SmokeMenu", 0, kBar, std::size(kBar)}};
const host::ProgramResources kResources = [] {
  host::ProgramResources r{"smoke"};
  r.menus = kMenus;
  r.menuCount = std::size(kMenus);
  r.dialogs = kDialogs;
  r.dialogCount = std::size(kDialogs);
  return r;
}();
HOST_PROGRAM_RESOURCES(kResources);

int g_timers = 0;
LPDIRECTDRAW g_ddraw = nullptr;
LPDIRECTDRAWSURFACE g_primary = nullptr;

// The screen taken: the exclusive level, 640x480x8 and a primary filled with white.
void TakeScreen(HWND h) {
  if (!g_ddraw && DirectDrawCreate(nullptr, &g_ddraw, nullptr) != DD_OK) return;
  g_ddraw->SetCooperativeLevel(h, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  g_ddraw->SetDisplayMode(640, 480, 8);
  if (!g_primary) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (g_ddraw->CreateSurface(&d, &g_primary, nullptr) != DD_OK) return;
  }
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 255;
  g_primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  host::Log("smoke: screen taken");
}

INT_PTR CALLBACK AboutProc(HWND d, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND && LOWORD(wp) == IDOK) {
    char text[64];
    GetDlgItemText(d, 1002, text, sizeof text);
    host::Log("smoke: dialog text \"%s\" after %d timers", text, g_timers);
    EndDialog(d, 1);
    return TRUE;
  }
  return FALSE;
}

LRESULT CALLBACK SmokeProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CREATE: host::Log("smoke: created"); return 0;
    case WM_TIMER: ++g_timers; return 0;
    case WM_LBUTTONDOWN: {
      host::Log("smoke: click %d,%d", LOWORD(lp), HIWORD(lp));
      POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ClientToScreen(h, &at);
      host::Log("smoke: click on the screen %ld,%ld", static_cast<long>(at.x), static_cast<long>(at.y));
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == 101) {
        INT_PTR r = DialogBox(GetModuleHandleA(nullptr), MAKEINTRESOURCE(100), h, AboutProc);
        host::Log("smoke: dialog answered %d", static_cast<int>(r));
      }
      if (LOWORD(wp) == 102) DestroyWindow(h);
      return 0;
    case WM_CHAR:
      host::Log("smoke: char %c", static_cast<char>(wp));
      if (wp == 'q') DestroyWindow(h);
      if (wp == 'f') TakeScreen(h);
      if (wp == 'r' && g_ddraw) g_ddraw->RestoreDisplayMode();
      if (wp == 'n' && g_ddraw) g_ddraw->SetCooperativeLevel(h, DDSCL_NORMAL);
      return 0;
    case WM_DESTROY:
      if (g_primary) g_primary->Release();
      if (g_ddraw) g_ddraw->Release();
      host::Log("smoke: destroyed");
      PostQuitMessage(3);
      return 0;
    default: return DefWindowProc(h, m, wp, lp);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_OWNDC;
  wc.lpfnWndProc = SmokeProc;
  wc.hInstance = instance;
  wc.hbrBackground = CreateSolidBrush(RGB(0, 128, 0));  // the picture the window shows
  wc.hCursor = LoadCursorA(instance, MAKEINTRESOURCE(1));  // its own, as a game that draws its pointer
  wc.lpszMenuName = "SmokeMenu";
  wc.lpszClassName = "Smoke";
  if (!RegisterClassA(&wc)) return 1;
  HWND h = CreateWindowExA(0, "Smoke", "Smoke", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 326, 284, nullptr, nullptr,
                           instance, nullptr);
  if (!h) return 2;
  ShowWindow(h, show);
  UpdateWindow(h);
  SetTimer(h, 1, 20, nullptr);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}
