// The window system's shared state: classes, windows, the queue's hooks for input,
// and what the backends call when a person acts on a real window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/winuser.h"
#include "kernel/Handles.h"

namespace host {

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;  // "#<id>" for a numbered menu; empty when none
  ATOM atom = 0;
};

struct DialogState;   // Dialogs.cpp
struct ControlState;  // Controls.cpp

struct Window : KernelObject {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;
  HWND parent = nullptr;  // for a child window
  HWND owner = nullptr;   // for a top-level window
  HINSTANCE instance = nullptr;
  RECT rect{};            // window rectangle: screen for top-level, parent client for a child
  HMENU menu = nullptr;   // the menu bar of a top-level window
  UINT_PTR id = 0;        // the control id of a child window
  LONG_PTR userData = 0;
  std::vector<LONG_PTR> extra;  // the cbWndExtra bytes, one LONG_PTR per 4 bytes
  std::vector<HWND> children;   // in creation order
  bool destroyed = false;
  bool destroying = false;  // inside DestroyWindow: a second call does nothing
  bool shownOnce = false;
  bool iconic = false;
  bool hasUpdate = false;  // update region, kept as a rectangle
  bool eraseNeeded = false;
  RECT update{};
  HMENU sysMenu = nullptr;
  HFONT font = nullptr;
  std::shared_ptr<DialogState> dialog;
  std::shared_ptr<ControlState> control;
};

// ---- lookup
std::shared_ptr<Window> FindWindowObject(HWND hwnd);  // null when not a live window
std::vector<HWND> TopLevelWindows();                  // live ones, in creation order
HWND MainWindow();  // the first visible top-level window that is not a dialog, else any
bool IsTopLevel(const Window& w);
// The client rectangle in screen coordinates.
RECT ClientScreenRect(const Window& w);
// The non-client insets of a style: left, top (caption and menu included), right, bottom.
RECT FrameInsets(DWORD style, DWORD exStyle, bool hasMenu);

// ---- desktop
// The screen: the display's current mode. In a palette mode (8 bits) a window being
// activated gets WM_QUERYNEWPALETTE after WM_ACTIVATE.
SIZE DesktopSize();
// The display calls this when its mode changed: the windows shown are measured again.
void SetDesktopSize(int width, int height);
// The display calls this when a window realised a palette that changed the system's:
// WM_PALETTECHANGED goes to every top-level window.
void BroadcastPaletteChanged(HWND realizer);

// ---- queue, called by input and the backends
// False for a window that is disabled or lies in a disabled one: its mouse goes nowhere.
bool TakesMouse(HWND hwnd);
void PostInputMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Input stamps its messages (and measures double clicks) with the time it came. Scripted
// input that the program reads late, after a busy stretch, keeps the time it came, as
// Windows stamps input on arrival: ScopedInputTime holds that time while it is posted.
DWORD InputTime();
struct ScopedInputTime {
  explicit ScopedInputTime(DWORD ms);
  ~ScopedInputTime();
  ScopedInputTime(const ScopedInputTime&) = delete;
  ScopedInputTime& operator=(const ScopedInputTime&) = delete;
  bool wasSet;
  DWORD was;
};
// Runs `action` on the main thread from the message loop, before the next message.
void QueueHostAction(std::function<void()> action);
// Wakes a message loop that waits for input (another thread posted).
void WakeMessageLoop();
uint64_t NextWindowTimerDue();  // UINT64_MAX when none
bool AnyQueuedMessage();
void KillTimersOf(HWND hwnd);
void ResetMessageQueue();
// One round of a loop that waits for a message: true when one is there for the filter.
bool WaitForMessage(HWND filter, UINT lo, UINT hi);
void PumpInputOncePerMs(uint64_t now);  // a look at the queue that does not wait
HWND RootWindowOf(HWND hwnd);  // the top-level window a child belongs to

// ---- activation
void SetAppActive(bool active);  // the application gains or loses the focus
bool AppActive();
void ActivateWindow(HWND hwnd, WORD how);

// ---- input, from the backends and scripts
// A key with its Windows virtual-key code; scan 0 takes the key's own set-1 code.
void InjectKey(int vk, bool down, int scan = 0, bool extended = false);
// Characters typed: keys where the character has one, else WM_CHAR alone.
void InjectText(const std::string& text);
// A mouse position in client coordinates of `top` (the main window when null).
void InjectMouseMove(HWND top, int x, int y);
// button 0 left, 1 right, 2 middle
void InjectMouseButton(HWND top, int button, bool down, int x, int y);
struct KeyInfo {
  int vk;
  int scan;
  bool extended;
  const char* name;
};
const KeyInfo* KeyByName(const std::string& name);  // "VK_RETURN", "RETURN", "A", "F1"...
const KeyInfo* KeyByVk(int vk);
void ResetInput();

// ---- joysticks (Joystick.cpp): the backend reports what a stick did
void JoystickMoved(UINT id, DWORD x, DWORD y);  // positions 0 to 65535
void JoystickButton(UINT id, int button, bool down);  // buttons from 1
void ResetJoysticks();
void RegisterJoystickScriptKinds();

// ---- menus (Menus.cpp)
HMENU LoadMenuByName(HINSTANCE instance, const std::string& name);
void DestroyMenusOf(Window& w);
// Opens the menu bar (sdl backend) or does nothing (headless).
void OpenMenuBar(HWND top, bool system, int key);
void EnterMenu(HWND top, bool system);  // WM_INITMENU
void InitMenuPopup(HWND top, HMENU popup, int pos, bool system);
// Chooses a command as a person would: false when there is no such enabled item.
bool ChooseMenuItem(HWND top, UINT id, bool system, bool announce);
void RegisterMenuScriptKinds();

// ---- dialogs (Dialogs.cpp)
bool IsDialogWindow(HWND hwnd);
HWND ActiveDialog();  // the dialog a scripted action acts on
void RegisterControlClasses();
struct DialogResource;
INT_PTR RunModal(HINSTANCE instance, const DialogResource& t, HWND owner, DLGPROC proc, LPARAM param);
// A message box as a host dialog over the program's window, or in a window of its own
// when none is shown; 0 off the main thread.
int RunMessageBoxDialog(HWND owner, const std::string& text, const std::string& caption, UINT type,
                        int defaultAnswer);
void RegisterScriptKindsOfWindows();

// ---- start-up: an empty window system, the built-in classes and the script kinds
void ResetWindowSystem();
void ResetWindows();
void ResetMenus();
void ResetDialogs();

}  // namespace host
