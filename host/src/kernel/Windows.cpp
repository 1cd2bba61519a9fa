// Window classes, windows, their geometry and data, showing and activation.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <map>
#include <mutex>

#include "host/host.h"
#include "host/winbase.h"
#include "kernel/Backend.h"
#include "kernel/Display.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"

namespace host {
namespace {

// Windows 95 metrics with small fonts.
constexpr int kCaption = 19;
constexpr int kMenuBar = 19;
constexpr int kThickFrame = 4;
constexpr int kFixedFrame = 3;
constexpr int kEdge = 2;

std::map<std::string, std::shared_ptr<WindowClass>> g_classes;  // by lower-case name
// ResetWindows leaves this running, so an atom handed out before a reset does not name a class
// registered soon after it.
ATOM g_nextAtom = 0xC000;
// The desktop is not in it. Searches for the window under a point or the next to activate run from
// the back: the latest created counts as the front one.
std::vector<HWND> g_windows;  // every live window, in creation order
HWND g_desktop = nullptr;
HWND g_active = nullptr;      // the active top-level window (also kept while the app is inactive)
// It gets its new value before WM_KILLFOCUS goes out, so a handler that asks for the focus sees
// the new state.
HWND g_focus = nullptr;
bool g_appActive = false;

// A class is named by a string, in any case, or by its atom carried in the pointer's value. Atoms
// are searched one by one, since the map is keyed by name.
std::shared_ptr<WindowClass> FindClass(LPCSTR name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (auto& [n, c] : g_classes)
      if (c->atom == atom) return c;
    return nullptr;
  }
  auto it = g_classes.find(ToLower(name));
  return it == g_classes.end() ? nullptr : it->second;
}

// Copies all it needs out of the caller's struct, strings included. The instance is no part of the
// key: a name can be registered once for the whole process, and a second try fails with 0.
ATOM AddClass(const WNDCLASSEXA& wc) {
  if (!wc.lpszClassName || !wc.lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = ToLower(wc.lpszClassName);
  if (g_classes.count(key)) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc.lpszClassName;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->clsExtra = wc.cbClsExtra;
  // A negative count would become a huge size when CreateWindowExA sizes the window's extra data.
  c->wndExtra = std::max(0, wc.cbWndExtra);
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  if (wc.lpszMenuName) {
    // A menu given by number is kept as text: 101 becomes "#101".
    if (IS_INTRESOURCE(wc.lpszMenuName))
      c->menuName = std::string(1, '#') += std::to_string(reinterpret_cast<uintptr_t>(wc.lpszMenuName));
    else
      c->menuName = wc.lpszMenuName;
  }
  c->atom = g_nextAtom++;
  g_classes[key] = c;
  return c->atom;
}

// Climbs the parent links for as long as the window is a child. A handle that is no live window
// comes back unchanged, so callers look the result up again.
HWND RootOf(HWND h) {
  for (;;) {
    auto w = FindWindowObject(h);
    if (!w || !(w->style & WS_CHILD) || !w->parent) return h;
    h = w->parent;
  }
}

// Tells the backend of a changed window; child windows and the desktop are filtered out here.
void Notify(HWND h) {
  auto w = FindWindowObject(h);
  if (w && IsTopLevel(*w)) TheBackend().WindowChanged(h);
}

// Sends the first WM_SIZE and WM_MOVE after creation. The caller must hold the window's
// shared_ptr, since a handler may destroy the window while `w` is still in use here.
void SendSizeMove(Window& w) {
  HWND h = w.hwnd;
  RECT c;
  GetClientRect(h, &c);
  SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELONG(c.right, c.bottom));
  POINT o{0, 0};
  ClientToScreen(h, &o);
  // WM_MOVE gives a child's client origin relative to its parent's client area, and a top-level
  // window's in screen coordinates.
  if (!IsTopLevel(w)) ScreenToClient(w.parent, &o);
  SendMessageA(h, WM_MOVE, 0, MAKELONG(o.x, o.y));
}

// Only the window's own bit; IsWindowVisible looks at the parents as well.
bool Visible(HWND h) {
  auto w = FindWindowObject(h);
  return w && (w->style & WS_VISIBLE);
}

// The window to activate when `leaving` stops being active: its owner, else another
// visible top-level window that is not minimised.
HWND NextToActivate(HWND leaving) {
  auto w = FindWindowObject(leaving);
  // An owner that is still disabled is passed over, so a modal dialog's owner must be enabled
  // before the dialog goes if it is to be activated next.
  if (w && w->owner && Visible(w->owner) && IsWindowEnabled(w->owner)) return w->owner;
  // With a null `leaving`, as SetAppActive passes it, no owner is tried and no window is left out.
  for (auto it = g_windows.rbegin(); it != g_windows.rend(); ++it) {
    auto o = FindWindowObject(*it);
    if (o && *it != leaving && IsTopLevel(*o) && (o->style & WS_VISIBLE) && !o->iconic && !(o->style & WS_DISABLED))
      return *it;
  }
  return nullptr;
}

void SendActivateApp(bool active) {
  // The list is a copy of the handles, so a handler may create or destroy windows during the
  // round.
  for (HWND h : TopLevelWindows()) SendMessageA(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 1);
}

// Sends the messages only: g_active, g_appActive and the focus are the caller's to change. `next`
// is null when no window takes over.
void Deactivate(HWND h, HWND next) {
  auto w = FindWindowObject(h);
  if (!w) return;
  SendMessageA(h, WM_NCACTIVATE, FALSE, 0);
  SendMessageA(h, WM_ACTIVATE, MAKELONG(WA_INACTIVE, w->iconic ? 1 : 0), reinterpret_cast<LPARAM>(next));
}

// Takes the focus away only when it lies in `top` or one of its descendants; a focus elsewhere
// stays.
void KillFocusIn(HWND top, HWND next) {
  if (!g_focus || RootOf(g_focus) != top) return;
  HWND old = g_focus;
  g_focus = nullptr;
  SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
}

}  // namespace

std::shared_ptr<Window> FindWindowObject(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto w = Lookup<Window>(hwnd);
  // DestroyWindow sets `destroyed` after WM_NCDESTROY and before it removes the object, so a
  // window is still found while it handles its last messages, and no longer after them.
  return w && !w->destroyed ? w : nullptr;
}

HWND RootWindowOf(HWND hwnd) { return RootOf(hwnd); }

// The desktop has no WS_CHILD either, but is kept out so that it is never activated, listed or
// sent broadcasts.
bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD) && w.hwnd != g_desktop; }

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND h : g_windows) {
    auto w = FindWindowObject(h);
    if (w && IsTopLevel(*w)) out.push_back(h);
  }
  return out;
}

HWND MainWindow() {
  // The fallback is the earliest created window, hidden or a dialog; null when there is none at
  // all.
  HWND any = nullptr;
  for (HWND h : TopLevelWindows()) {
    auto w = FindWindowObject(h);
    if (w->dialog) {
      if (!any) any = h;
      continue;
    }
    if (w->style & WS_VISIBLE) return h;
    if (!any) any = h;
  }
  return any;
}

// The widest frame the style asks for wins. A thick-framed window with caption and menu has 4 at
// the left, right and bottom and 4 + 19 + 19 = 42 at the top.
RECT FrameInsets(DWORD style, DWORD exStyle, bool hasMenu) {
  RECT r{0, 0, 0, 0};
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = kThickFrame;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = kFixedFrame;
  else if (style & WS_BORDER)
    frame = 1;
  if (exStyle & WS_EX_CLIENTEDGE) frame += kEdge;
  r.left = r.right = r.bottom = frame;
  r.top = frame;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set: a plain border
  // alone has no caption.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaption;
  if (hasMenu && !(style & WS_CHILD)) r.top += kMenuBar;
  return r;
}

// Computed afresh from rectangle, style and menu at each call, so a changed style shows at once. A
// child's rectangle is relative to its parent's client area, hence the climb through the parents.
RECT ClientScreenRect(const Window& w) {
  if (w.hwnd == g_desktop) {
    SIZE d = DesktopSize();
    return RECT{0, 0, d.cx, d.cy};
  }
  RECT in = FrameInsets(w.style, w.exStyle, IsTopLevel(w) && w.menu);
  RECT r{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
  // A window smaller than its frame has an empty client area, not a negative one: a width of 6
  // with a frame of 4 gives left + 4 and left + 2, so right is pulled up to left.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  if (!IsTopLevel(w) && w.parent) {
    if (auto p = FindWindowObject(w.parent)) {
      RECT pc = ClientScreenRect(*p);
      OffsetRect(&r, pc.left, pc.top);
    }
  }
  return r;
}

// The screen is the display's current mode: it changes when a program sets one.
SIZE DesktopSize() {
  display::Mode m = display::CurrentMode();
  return SIZE{m.width, m.height};
}

// The arguments are not read: DesktopSize asks the display for its current mode.
void SetDesktopSize(int, int) {
  for (HWND h : TopLevelWindows())
    if (IsWindowVisible(h)) TheBackend().WindowChanged(h);
}

bool AppActive() { return g_appActive; }

// Makes the root of `h` the active window: the old one is told first and loses the focus, then the
// application if it was inactive, then the new one. No focus is set here; a WM_ACTIVATE handler
// may do so.
void ActivateWindow(HWND h, WORD how) {
  auto w = FindWindowObject(h);
  if (!w) return;
  h = RootOf(h);
  w = FindWindowObject(h);
  // Also ends nested calls: g_active is set before the new window's messages go out, so a handler
  // that activates the same window again returns here.
  if (g_appActive && g_active == h) return;
  // While the application is inactive there is no window to deactivate: SetAppActive sent those
  // messages when the focus was lost.
  HWND old = g_appActive ? g_active : nullptr;
  if (old && FindWindowObject(old)) {
    Deactivate(old, h);
    KillFocusIn(old, h);
  }
  // The new window is the active and foreground one while the messages go out.
  g_active = h;
  if (!g_appActive) {
    g_appActive = true;
    SendActivateApp(true);
  }
  // The handlers above may have destroyed the window. `w` keeps the object readable, but its
  // messages must stop.
  if (!FindWindowObject(h)) return;
  SendMessageA(h, WM_NCACTIVATE, TRUE, 0);
  SendMessageA(h, WM_ACTIVATE, MAKELONG(how, w->iconic ? 1 : 0), reinterpret_cast<LPARAM>(old));
  // On a palette display the window that comes to the front may realise its palette.
  if (display::CurrentMode().bpp <= 8 && FindWindowObject(h) && !w->iconic) SendMessageA(h, WM_QUERYNEWPALETTE, 0, 0);
  TheBackend().RedrawWindow(h);
}

void BroadcastPaletteChanged(HWND realizer) {
  for (HWND t : TopLevelWindows()) SendMessageA(t, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(realizer), 0);
}

// Losing the focus leaves g_active set, so that gaining it again returns to the same window if
// that is still visible.
void SetAppActive(bool active) {
  // ActivateWindow sets g_appActive itself, so a report that comes after it changes nothing.
  if (active == g_appActive) return;
  if (active) {
    HWND h = g_active && Visible(g_active) ? g_active : nullptr;
    if (!h) h = NextToActivate(nullptr);
    if (h) {
      ActivateWindow(h, WA_ACTIVE);
    } else {
      // With no window to activate, the application still counts as active and hidden windows get
      // WM_ACTIVATEAPP.
      g_appActive = true;
      SendActivateApp(true);
    }
    return;
  }
  HWND old = g_active;
  if (old && FindWindowObject(old)) Deactivate(old, nullptr);
  g_appActive = false;
  SendActivateApp(false);
  if (g_focus) {
    HWND f = g_focus;
    g_focus = nullptr;
    SendMessageA(f, WM_KILLFOCUS, 0, 0);
  }
}

// Drops everything without WM_DESTROY or any other message. The class table is emptied before
// RegisterControlClasses, because AddClass refuses a name that is already there.
void ResetWindows() {
  for (HWND h : g_windows) RemoveObject(h);
  g_windows.clear();
  if (g_desktop) RemoveObject(g_desktop);
  g_classes.clear();
  g_active = g_focus = nullptr;
  g_appActive = false;
  // The desktop has no class, and its rectangle stays empty: ClientScreenRect takes its size from
  // the display mode instead.
  auto d = std::make_shared<Window>();
  d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  d->text = "";
  g_desktop = static_cast<HWND>(AddObject(d));
  d->hwnd = g_desktop;
  RegisterControlClasses();
}

}  // namespace host

using host::FindWindowObject;

// ---- classes

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  // The values stand in the order of WNDCLASSEXA's fields; the last, the small icon, is one that
  // WNDCLASSA lacks.
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return host::AddClass(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) { return wc ? host::AddClass(*wc) : 0; }

// Refuses while a live window uses the class.
BOOL UnregisterClassA(LPCSTR name, HINSTANCE) {
  auto c = host::FindClass(name);
  if (!c) return FALSE;
  for (HWND h : host::g_windows) {
    auto w = FindWindowObject(h);
    if (w && w->cls == c) return FALSE;
  }
  // Erased by the stored name, since `name` may be an atom.
  host::g_classes.erase(host::ToLower(c->name));
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR name, LPWNDCLASSA wc) {
  auto c = host::FindClass(name);
  if (!c) {
    SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
    return FALSE;
  }
  // A null `wc` only asks whether the class exists.
  if (wc) {
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = nullptr;
    // Points into the class itself, so it is good only until the class is unregistered.
    wc->lpszClassName = c->name.c_str();
  }
  return TRUE;
}

// ---- creation and destruction

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The window is built hidden and entered in the tables, then gets WM_NCCREATE, WM_CREATE,
  // WM_SIZE and WM_MOVE, and is shown last. Any of these handlers may destroy it, hence the
  // repeated lookups by handle.
  auto cls = host::FindClass(className);
  if (!cls) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  if ((style & WS_CHILD) && !FindWindowObject(parent)) {
    SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
    return nullptr;
  }
  auto w = std::make_shared<host::Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->exStyle = exStyle;
  w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
  w->instance = instance;
  // Rounded up to whole 4-byte units: 10 bytes give (10 + 3) / 4 = 3 slots, reached at indices 0,
  // 4 and 8.
  w->extra.assign(static_cast<size_t>((cls->wndExtra + 3) / 4), 0);
  bool child = (style & WS_CHILD) != 0;
  if (!child && !(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped windows always have one
  bool visible = (style & WS_VISIBLE) != 0;
  // WS_VISIBLE is held back so that ShowWindow at the end finds a hidden window and sends
  // WM_SHOWWINDOW.
  w->style = style & ~WS_VISIBLE;
  if (child) {
    w->parent = parent;
    // For a child the menu argument carries the control id.
    w->id = reinterpret_cast<UINT_PTR>(menu);
  } else {
    // An owner is always a top-level window: a child passed here is replaced by its root, and the
    // desktop means no owner.
    w->owner = parent && parent != host::g_desktop ? host::RootOf(parent) : nullptr;
    w->menu = menu;
    if (!w->menu && !cls->menuName.empty()) w->menu = host::LoadMenuByName(instance, cls->menuName);
  }
  SIZE desk = host::DesktopSize();
  // A default x decides for both coordinates, as a default width does for both sizes below: on a
  // 640 x 480 screen the window becomes 480 x 360.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = desk.cx * 3 / 4;
    height = desk.cy * 3 / 4;
  }
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  // The handle must exist before the first message, because handlers look the window up by it.
  HWND h = static_cast<HWND>(host::AddObject(w));
  w->hwnd = h;
  host::g_windows.push_back(h);
  if (child)
    if (auto p = FindWindowObject(parent)) p->children.push_back(h);

  // Carries the position and size with the defaults worked out, and the style with WS_VISIBLE
  // still in it. Changes a handler makes to it are not read back.
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  // FALSE here, or -1 from WM_CREATE, cancels the creation. DestroyWindow then takes the half-made
  // window out of the tables, and it gets WM_DESTROY and WM_NCDESTROY too.
  if (!SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  if (SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!FindWindowObject(h)) return nullptr;
  host::SendSizeMove(*w);
  if (!child) host::TheBackend().WindowChanged(h);
  if (visible && FindWindowObject(h)) ShowWindow(h, SW_SHOW);
  return FindWindowObject(h) ? h : nullptr;
}

// Hides the window, hands on activation, focus and capture, then sends WM_DESTROY and WM_NCDESTROY
// through the whole tree and removes each object. `w` keeps this window's object alive until the
// end.
BOOL DestroyWindow(HWND h) {
  auto w = FindWindowObject(h);
  if (!w || h == host::g_desktop) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A handler that destroys its window again, say from WM_DESTROY, gets TRUE and the outer call
  // goes on.
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned windows go first, as on Windows.
  if (host::IsTopLevel(*w)) {
    for (HWND o : host::TopLevelWindows()) {
      // Looked up again each time, as destroying one owned window may have taken others of the
      // list with it.
      auto ow = FindWindowObject(o);
      if (ow && ow->owner == h) DestroyWindow(o);
    }
  }
  // Hidden first, so that no search for a window to activate picks it while the messages below go
  // out.
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    if (host::IsTopLevel(*w)) host::TheBackend().WindowChanged(h);
  }
  if (host::g_active == h) {
    HWND next = host::NextToActivate(h);
    if (next) {
      // Sends the leaving window its deactivation messages while it is still alive.
      host::ActivateWindow(next, WA_ACTIVE);
    } else if (host::g_appActive) {
      host::Deactivate(h, nullptr);
      host::g_appActive = false;
      host::SendActivateApp(false);
    }
    // Still set when no other window took over; a dead handle must not stay active.
    if (host::g_active == h) host::g_active = nullptr;
  }
  if (host::g_focus && (host::g_focus == h || IsChild(h, host::g_focus))) {
    HWND f = host::g_focus;
    host::g_focus = nullptr;
    SendMessageA(f, WM_KILLFOCUS, 0, 0);
  }
  if (GetCapture() == h) ReleaseCapture();
  // WM_DESTROY to the window first, then to its children.
  std::vector<HWND> order;
  // The whole tree is gathered before any WM_DESTROY goes out, parents ahead of children, since
  // handlers may change the lists of children.
  std::function<void(HWND)> collect = [&](HWND x) {
    order.push_back(x);
    if (auto xw = FindWindowObject(x))
      for (HWND c : xw->children) collect(c);
  };
  collect(h);
  for (HWND x : order)
    if (FindWindowObject(x)) SendMessageA(x, WM_DESTROY, 0, 0);
  // Backwards, so children are removed before their parents. A window that a handler has already
  // destroyed is skipped.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    auto xw = FindWindowObject(*it);
    if (!xw) continue;
    SendMessageA(*it, WM_NCDESTROY, 0, 0);
    host::KillTimersOf(*it);
    host::DestroyMenusOf(*xw);
    // From here FindWindowObject no longer returns the window, though the object stays in the
    // table until RemoveObject.
    xw->destroyed = true;
    if (host::IsTopLevel(*xw)) {
      host::TheBackend().WindowDestroyed(*it);
      host::display::ForgetWindow(*it);
    }
    // Lookup also finds a parent already marked destroyed, which FindWindowObject would not.
    if (auto p = xw->parent ? host::Lookup<host::Window>(xw->parent) : nullptr)
      p->children.erase(std::remove(p->children.begin(), p->children.end(), *it), p->children.end());
    host::g_windows.erase(std::remove(host::g_windows.begin(), host::g_windows.end(), *it), host::g_windows.end());
    host::RemoveObject(*it);
  }
  return TRUE;
}

BOOL IsWindow(HWND h) { return FindWindowObject(h) != nullptr; }
// Each window up to the top-level one must have WS_VISIBLE: a shown child of a hidden parent is
// not visible.
BOOL IsWindowVisible(HWND h) {
  for (auto w = FindWindowObject(h); w; w = w->style & WS_CHILD ? FindWindowObject(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
  }
  return FALSE;
}
// Looks at the window's own bit only; a disabled parent does not count.
BOOL IsWindowEnabled(HWND h) {
  auto w = FindWindowObject(h);
  return w && !(w->style & WS_DISABLED);
}
BOOL IsIconic(HWND h) {
  auto w = FindWindowObject(h);
  return w && w->iconic;
}
// There is no maximised state: ShowWindow treats SW_SHOWMAXIMIZED as a plain show or restore.
BOOL IsZoomed(HWND) { return FALSE; }
// True at any depth below `parent`; a window is not its own child.
BOOL IsChild(HWND parent, HWND h) {
  for (auto w = FindWindowObject(h); w && (w->style & WS_CHILD); w = FindWindowObject(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}
HWND GetParent(HWND h) {
  auto w = FindWindowObject(h);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  // Only a popup reports its owner here. GetWindowLongA with GWL_HWNDPARENT gives the owner of any
  // top-level window.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}
HWND GetDesktopWindow() { return host::g_desktop; }

// A null argument matches anything. The class compares without case, the title exactly, and the
// earliest created match wins.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  for (HWND h : host::TopLevelWindows()) {
    auto w = FindWindowObject(h);
    if (className && !host::EqualsNoCase(w->cls->name, className)) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

// ---- showing and activation

BOOL ShowWindow(HWND h, int cmd) {
  // The result is whether the window was visible before the call, not whether the call succeeded.
  auto w = FindWindowObject(h);
  if (!w) return FALSE;
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool top = host::IsTopLevel(*w);
  if (cmd == SW_HIDE) {
    if (!wasVisible) return FALSE;
    SendMessageA(h, WM_SHOWWINDOW, FALSE, 0);
    w->style &= ~WS_VISIBLE;
    if (top) {
      host::TheBackend().WindowChanged(h);
      if (host::g_active == h && host::g_appActive) {
        HWND next = host::NextToActivate(h);
        if (next) {
          host::ActivateWindow(next, WA_ACTIVE);
        } else {
          // With no other window to take over, none is active, but the application stays so;
          // minimising the last window below makes it inactive instead.
          host::Deactivate(h, nullptr);
          host::KillFocusIn(h, nullptr);
          host::g_active = nullptr;
        }
      }
    } else if (host::g_focus == h) {
      SetFocus(w->parent);
    }
    return TRUE;
  }
  // The SW_SHOWNA, SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE and SW_MINIMIZE commands do not activate.
  // SW_SHOWMINIMIZED does not either when it minimises, as that branch returns early.
  bool minimize = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
  bool activate = top && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE && cmd != SW_MINIMIZE;
  if (!wasVisible) {
    SendMessageA(h, WM_SHOWWINDOW, TRUE, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window.
    if (!(w = FindWindowObject(h))) return FALSE;
    w->style |= WS_VISIBLE;
    w->shownOnce = true;
    InvalidateRect(h, nullptr, TRUE);
    if (top) host::TheBackend().WindowChanged(h);
  }
  // A minimised window keeps WS_VISIBLE; `iconic` is what bars it from NextToActivate and
  // WindowFromPoint.
  if (minimize && top && !w->iconic) {
    w->iconic = true;
    w->style |= WS_MINIMIZE;
    SendMessageA(h, WM_SIZE, SIZE_MINIMIZED, 0);
    host::TheBackend().WindowChanged(h);
    if (host::g_active == h && host::g_appActive) {
      HWND next = host::NextToActivate(h);
      if (next)
        host::ActivateWindow(next, WA_ACTIVE);
      else
        host::SetAppActive(false);
    }
    return wasVisible;
  }
  // SW_SHOWNA and SW_SHOWNOACTIVATE leave a minimised window minimised.
  if (!minimize && w->iconic && (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT ||
                                 cmd == SW_SHOWMAXIMIZED || cmd == SW_SHOW)) {
    w->iconic = false;
    w->style &= ~WS_MINIMIZE;
    RECT c;
    GetClientRect(h, &c);
    SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELONG(c.right, c.bottom));
    InvalidateRect(h, nullptr, TRUE);
    host::TheBackend().WindowChanged(h);
  }
  // A disabled window is shown but not activated.
  if (activate && FindWindowObject(h) && !(w->style & WS_DISABLED)) host::ActivateWindow(h, WA_ACTIVE);
  return wasVisible;
}

HWND SetActiveWindow(HWND h) {
  HWND old = GetActiveWindow();
  if (FindWindowObject(h)) host::ActivateWindow(h, WA_ACTIVE);
  return old;
}
HWND GetActiveWindow() { return host::g_appActive ? host::g_active : nullptr; }
HWND GetForegroundWindow() { return GetActiveWindow(); }
BOOL SetForegroundWindow(HWND h) {
  if (!FindWindowObject(h)) return FALSE;
  host::ActivateWindow(h, WA_ACTIVE);
  return TRUE;
}
// Only tells whether the window exists: the order of g_windows stays as created.
BOOL BringWindowToTop(HWND h) { return FindWindowObject(h) ? TRUE : FALSE; }

// Returns the window that had the focus. To give the focus to a window in an inactive tree, its
// root is activated first.
HWND SetFocus(HWND h) {
  HWND old = host::g_focus;
  if (!h) {
    if (old) {
      host::g_focus = nullptr;
      SendMessageA(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  auto w = FindWindowObject(h);
  // The focus stays where it was when the target is disabled or gone.
  if (!w || (w->style & WS_DISABLED)) return nullptr;
  if (old == h) return old;
  HWND root = host::RootOf(h);
  if (!host::g_appActive || host::g_active != root) {
    host::ActivateWindow(root, WA_ACTIVE);
    // A handler of the activation may already have put the focus on `h`; WM_SETFOCUS must not come
    // twice.
    if (host::g_focus == h) return old;
    // Read again, because the activation takes the focus from the old window and its handlers may
    // have set another.
    old = host::g_focus;
  }
  host::g_focus = h;
  if (old && FindWindowObject(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
  // The WM_KILLFOCUS handler may have moved the focus on, and then `h` is told nothing.
  if (host::g_focus == h) SendMessageA(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}
HWND GetFocus() { return host::g_appActive ? host::g_focus : nullptr; }

// Returns whether the window was disabled before. WM_ENABLE goes out only on a change, after the
// style bit is set, so a handler already sees the new state.
BOOL EnableWindow(HWND h, BOOL enable) {
  auto w = FindWindowObject(h);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessageA(h, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    if (host::g_focus == h) SetFocus(nullptr);
    SendMessageA(h, WM_ENABLE, FALSE, 0);
  }
  if (!host::IsTopLevel(*w)) InvalidateRect(h, nullptr, TRUE);
  host::TheBackend().RedrawWindow(host::RootOf(h));
  return wasDisabled;
}

// ---- geometry

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindWindowObject(h);
  if (!w || h == host::g_desktop) return FALSE;
  // Of `after`, only the two topmost values have an effect, on the extended style; the order of
  // windows does not change.
  if (!(flags & SWP_NOZORDER)) {
    if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  }
  // The client area as it was before the change: WM_MOVE and WM_SIZE below go out only when it
  // really moved or changed size, or on SWP_FRAMECHANGED.
  RECT oldClient;
  GetClientRect(h, &oldClient);
  POINT oldOrigin{0, 0};
  ClientToScreen(h, &oldOrigin);
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  // Stored before the window is shown or hidden, so handlers of those messages see the new place.
  w->rect = r;
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (!(w = FindWindowObject(h))) return TRUE;
  RECT c;
  GetClientRect(h, &c);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  // A style set since the last frame change moves the client area only now, while the
  // rectangles above already follow it: a frame change tells the window in any case.
  const bool frameChanged = (flags & SWP_FRAMECHANGED) != 0;
  if (frameChanged || origin.x != oldOrigin.x || origin.y != oldOrigin.y) {
    POINT o = origin;
    if (!host::IsTopLevel(*w)) ScreenToClient(w->parent, &o);
    SendMessageA(h, WM_MOVE, 0, MAKELONG(o.x, o.y));
  }
  // A minimised window gets no WM_SIZE here; ShowWindow sends one with the current size when it is
  // restored.
  if ((frameChanged || c.right != oldClient.right || c.bottom != oldClient.bottom) && !w->iconic) {
    SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELONG(c.right, c.bottom));
    if (!(flags & SWP_NOREDRAW)) InvalidateRect(h, nullptr, TRUE);
  }
  if (host::IsTopLevel(*w)) host::TheBackend().WindowChanged(h);
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL repaint) {
  if (!SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW)))
    return FALSE;
  // Repaints even when the size is the same, where SetWindowPos would not.
  if (repaint) InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// The reverse of ClientScreenRect: it grows a client rectangle by the same insets. With thick
// frame and caption, no menu, 0, 0, 640, 480 becomes -4, -23, 644, 484.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT in = host::FrameInsets(style, exStyle, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Left and top are always 0, so right and bottom are the width and height; callers rely on this
// when they pack WM_SIZE.
BOOL GetClientRect(HWND h, LPRECT rect) {
  auto w = FindWindowObject(h);
  if (!w || !rect) return FALSE;
  RECT c = host::ClientScreenRect(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL GetWindowRect(HWND h, LPRECT rect) {
  auto w = FindWindowObject(h);
  if (!w || !rect) return FALSE;
  // The desktop's own rectangle is empty, so its size comes from the display mode.
  RECT r = h == host::g_desktop ? host::ClientScreenRect(*w) : w->rect;
  if (!host::IsTopLevel(*w) && w->parent && h != host::g_desktop) {
    if (auto p = FindWindowObject(w->parent)) {
      RECT pc = host::ClientScreenRect(*p);
      OffsetRect(&r, pc.left, pc.top);
    }
  }
  *rect = r;
  return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
  auto w = FindWindowObject(h);
  if (!w || !p) return FALSE;
  RECT c = host::ClientScreenRect(*w);
  p->x += c.left;
  p->y += c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
  auto w = FindWindowObject(h);
  if (!w || !p) return FALSE;
  RECT c = host::ClientScreenRect(*w);
  p->x -= c.left;
  p->y -= c.top;
  return TRUE;
}

// Applies one offset to all points; a null window stands for the screen. From a client area at
// 100, 50 to one at 30, 20 the offset is 70, 30, returned with x in the low word and y in the high
// one.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT o{0, 0};
  if (from) ClientToScreen(from, &o);
  if (to) ScreenToClient(to, &o);
  for (UINT i = 0; i < count; ++i) {
    points[i].x += o.x;
    points[i].y += o.y;
  }
  return MAKELONG(o.x, o.y);
}

// `pt` is in the parent's client coordinates. Only direct children are tried, the newest first,
// hidden ones skipped. The parent itself is the answer when none is hit, and null when the point
// lies outside its client area.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  auto w = FindWindowObject(parent);
  if (!w) return nullptr;
  RECT c;
  GetClientRect(parent, &c);
  if (!PtInRect(&c, pt)) return nullptr;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    auto cw = FindWindowObject(*it);
    if (cw && (cw->style & WS_VISIBLE) && PtInRect(&cw->rect, pt)) return *it;
  }
  return parent;
}

HWND WindowFromPoint(POINT pt) {
  std::vector<HWND> tops = host::TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    auto w = FindWindowObject(*it);
    if (!(w->style & WS_VISIBLE) || w->iconic) continue;
    if (!PtInRect(&w->rect, pt)) continue;
    HWND h = *it;
    // Goes down one level per round, converting the screen point for each window. A null child
    // means the point is on the frame of `h`, which ends the search as well.
    for (;;) {
      POINT c = pt;
      ScreenToClient(h, &c);
      HWND child = ChildWindowFromPoint(h, c);
      if (!child || child == h) return h;
      h = child;
    }
  }
  return host::g_desktop;
}

// ---- window data

LONG_PTR GetWindowLongA(HWND h, int index) {
  auto w = FindWindowObject(h);
  if (!w) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return 0;
  }
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_ID: return static_cast<LONG_PTR>(w->id);
    // Through the signed LONG, so a style with its top bit set, such as WS_POPUP, comes out
    // negative.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWL_USERDATA: return w->userData;
    default: break;
  }
  // Extra data is addressed in steps of 4 bytes, but each slot holds a whole LONG_PTR: index 8 is
  // slot 2, and a pointer fits in one slot.
  if (index >= 0 && index % 4 == 0 && static_cast<size_t>(index / 4) < w->extra.size())
    return w->extra[static_cast<size_t>(index / 4)];
  SetLastError(1413);  // ERROR_INVALID_INDEX
  return 0;
}

// Returns the old value. As that may itself be 0, only the last error tells a failure apart.
LONG_PTR SetWindowLongA(HWND h, int index, LONG_PTR value) {
  auto w = FindWindowObject(h);
  if (!w) {
    SetLastError(1400);
    return 0;
  }
  LONG_PTR old = GetWindowLongA(h, index);
  switch (index) {
    case GWL_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWL_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWL_HWNDPARENT:
      // A child's parent cannot be changed this way; the call just returns it.
      if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWL_ID: w->id = static_cast<UINT_PTR>(value); return old;
    // The new style counts at once for geometry and visibility, but the window gets no message;
    // SetWindowPos with SWP_FRAMECHANGED sends it the move and size.
    case GWL_STYLE:
      w->style = static_cast<DWORD>(value);
      host::Notify(h);
      return old;
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      host::Notify(h);
      return old;
    case GWL_USERDATA: w->userData = value; return old;
    default: break;
  }
  if (index >= 0 && index % 4 == 0 && static_cast<size_t>(index / 4) < w->extra.size()) {
    w->extra[static_cast<size_t>(index / 4)] = value;
    return old;
  }
  SetLastError(1413);
  return 0;
}

BOOL SetWindowTextA(HWND h, LPCSTR text) { return SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE; }
int GetWindowTextA(HWND h, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so the caller reads an empty string if the window procedure writes nothing.
  buffer[0] = 0;
  return static_cast<int>(SendMessageA(h, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}
int GetWindowTextLengthA(HWND h) { return static_cast<int>(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0)); }

// ---- metrics

int GetSystemMetrics(int index) {
  SIZE d = host::DesktopSize();
  switch (index) {
    case SM_CXSCREEN: return d.cx;
    case SM_CYSCREEN: return d.cy;
    case SM_CXVSCROLL: return 16;
    case SM_CYHSCROLL: return 16;
    // Caption, menu and frame sizes are the constants FrameInsets uses, so a program that adds
    // them up itself gets the client area it expects.
    case SM_CYCAPTION: return host::kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return host::kFixedFrame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return host::kMenuBar;
    case SM_CXFULLSCREEN: return d.cx;
    case SM_CYFULLSCREEN: return d.cy - host::kCaption;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXFRAME:
    case SM_CYFRAME: return host::kThickFrame;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return host::kEdge;
    default: return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT param, PVOID data, UINT) {
  // Kept for the life of the process; ResetWindows does not set it back.
  static bool screenSaver = true;
  switch (action) {
    // The work area is the whole screen, with nothing taken off for a task bar.
    case SPI_GETWORKAREA: {
      if (!data) return FALSE;
      SIZE d = host::DesktopSize();
      *static_cast<RECT*>(data) = RECT{0, 0, d.cx, d.cy};
      return TRUE;
    }
    case SPI_GETSCREENSAVEACTIVE:
      if (!data) return FALSE;
      *static_cast<BOOL*>(data) = screenSaver ? TRUE : FALSE;
      return TRUE;
    case SPI_SETSCREENSAVEACTIVE:
      screenSaver = param != 0;
      host::TheBackend().SetScreenSaver(screenSaver);
      return TRUE;
    default: return FALSE;
  }
}

// ---- rectangles

BOOL SetRect(LPRECT r, int l, int t, int rt, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rt, b};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// A null rectangle counts as empty, as does one with its sides reversed.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Left and top belong to the rectangle, right and bottom do not: from 0 to 10, 9 is inside and 10
// is outside.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Each side moves by the amount, so the width grows by twice `dx`; negative values shrink it.
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Built apart from `d`, which may be one of the sources. Rectangles that only touch, 0 to 10 and
  // 10 to 20, give 10 to 10, which is empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // An empty rectangle is left out of the union; otherwise 0, 0, 0, 0 would stretch the result to
  // the origin.
  if (IsRectEmpty(a)) {
    *d = *b;
  } else if (IsRectEmpty(b)) {
    *d = *a;
  } else {
    *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(d);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
