// Keyboard and mouse input: key states, key and mouse messages with Windows' lParam
// bits, double clicks, capture, the cursor, and the scripted input kinds.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "host/host.h"
#include "host/winbase.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"
#include "kernel/WindowInput.h"

namespace host {
namespace {

// Virtual key, set-1 scan code, extended bit, script name (without "VK_"), display name.
struct KeyRow {
  KeyInfo info;
  const char* display;
};

#define K(vk, scan, ext, name, display) {{vk, scan, ext, name}, display}
// Searches take the first row that fits, so order matters: SHIFT, CONTROL and MENU stand before
// LSHIFT, LCONTROL and LMENU, which share their scan codes. Other keys with one scan code are told
// apart by the extended bit: 0x48 is Num 8 without it and Up with it.
const KeyRow kKeys[] = {
    K(VK_ESCAPE, 0x01, false, "ESCAPE", "Esc"), K('1', 0x02, false, "1", "1"), K('2', 0x03, false, "2", "2"),
    K('3', 0x04, false, "3", "3"), K('4', 0x05, false, "4", "4"), K('5', 0x06, false, "5", "5"),
    K('6', 0x07, false, "6", "6"), K('7', 0x08, false, "7", "7"), K('8', 0x09, false, "8", "8"),
    K('9', 0x0A, false, "9", "9"), K('0', 0x0B, false, "0", "0"), K(VK_OEM_MINUS, 0x0C, false, "OEM_MINUS", "-"),
    K(VK_OEM_PLUS, 0x0D, false, "OEM_PLUS", "="), K(VK_BACK, 0x0E, false, "BACK", "Backspace"),
    K(VK_TAB, 0x0F, false, "TAB", "Tab"), K('Q', 0x10, false, "Q", "Q"), K('W', 0x11, false, "W", "W"),
    K('E', 0x12, false, "E", "E"), K('R', 0x13, false, "R", "R"), K('T', 0x14, false, "T", "T"),
    K('Y', 0x15, false, "Y", "Y"), K('U', 0x16, false, "U", "U"), K('I', 0x17, false, "I", "I"),
    K('O', 0x18, false, "O", "O"), K('P', 0x19, false, "P", "P"), K(VK_OEM_4, 0x1A, false, "OEM_4", "["),
    K(VK_OEM_6, 0x1B, false, "OEM_6", "]"), K(VK_RETURN, 0x1C, false, "RETURN", "Enter"),
    K(VK_CONTROL, 0x1D, false, "CONTROL", "Ctrl"), K('A', 0x1E, false, "A", "A"), K('S', 0x1F, false, "S", "S"),
    K('D', 0x20, false, "D", "D"), K('F', 0x21, false, "F", "F"), K('G', 0x22, false, "G", "G"),
    K('H', 0x23, false, "H", "H"), K('J', 0x24, false, "J", "J"), K('K', 0x25, false, "K", "K"),
    K('L', 0x26, false, "L", "L"), K(VK_OEM_1, 0x27, false, "OEM_1", ";"), K(VK_OEM_7, 0x28, false, "OEM_7", "'"),
    K(VK_OEM_3, 0x29, false, "OEM_3", "`"), K(VK_SHIFT, 0x2A, false, "SHIFT", "Shift"),
    K(VK_OEM_5, 0x2B, false, "OEM_5", "\\"), K('Z', 0x2C, false, "Z", "Z"), K('X', 0x2D, false, "X", "X"),
    K('C', 0x2E, false, "C", "C"), K('V', 0x2F, false, "V", "V"), K('B', 0x30, false, "B", "B"),
    K('N', 0x31, false, "N", "N"), K('M', 0x32, false, "M", "M"), K(VK_OEM_COMMA, 0x33, false, "OEM_COMMA", ","),
    K(VK_OEM_PERIOD, 0x34, false, "OEM_PERIOD", "."), K(VK_OEM_2, 0x35, false, "OEM_2", "/"),
    K(VK_RSHIFT, 0x36, false, "RSHIFT", "Right Shift"), K(VK_MULTIPLY, 0x37, false, "MULTIPLY", "Num *"),
    K(VK_MENU, 0x38, false, "MENU", "Alt"), K(VK_SPACE, 0x39, false, "SPACE", "Space"),
    K(VK_CAPITAL, 0x3A, false, "CAPITAL", "Caps Lock"), K(VK_F1, 0x3B, false, "F1", "F1"),
    K(VK_F2, 0x3C, false, "F2", "F2"), K(VK_F3, 0x3D, false, "F3", "F3"), K(VK_F4, 0x3E, false, "F4", "F4"),
    K(VK_F5, 0x3F, false, "F5", "F5"), K(VK_F6, 0x40, false, "F6", "F6"), K(VK_F7, 0x41, false, "F7", "F7"),
    K(VK_F8, 0x42, false, "F8", "F8"), K(VK_F9, 0x43, false, "F9", "F9"), K(VK_F10, 0x44, false, "F10", "F10"),
    K(VK_PAUSE, 0x45, false, "PAUSE", "Pause"), K(VK_NUMLOCK, 0x45, true, "NUMLOCK", "Num Lock"),
    K(VK_SCROLL, 0x46, false, "SCROLL", "Scroll Lock"), K(VK_NUMPAD7, 0x47, false, "NUMPAD7", "Num 7"),
    K(VK_NUMPAD8, 0x48, false, "NUMPAD8", "Num 8"), K(VK_NUMPAD9, 0x49, false, "NUMPAD9", "Num 9"),
    K(VK_SUBTRACT, 0x4A, false, "SUBTRACT", "Num -"), K(VK_NUMPAD4, 0x4B, false, "NUMPAD4", "Num 4"),
    K(VK_NUMPAD5, 0x4C, false, "NUMPAD5", "Num 5"), K(VK_NUMPAD6, 0x4D, false, "NUMPAD6", "Num 6"),
    K(VK_ADD, 0x4E, false, "ADD", "Num +"), K(VK_NUMPAD1, 0x4F, false, "NUMPAD1", "Num 1"),
    K(VK_NUMPAD2, 0x50, false, "NUMPAD2", "Num 2"), K(VK_NUMPAD3, 0x51, false, "NUMPAD3", "Num 3"),
    K(VK_NUMPAD0, 0x52, false, "NUMPAD0", "Num 0"), K(VK_DECIMAL, 0x53, false, "DECIMAL", "Num Del"),
    K(VK_F11, 0x57, false, "F11", "F11"), K(VK_F12, 0x58, false, "F12", "F12"),
    K(VK_RCONTROL, 0x1D, true, "RCONTROL", "Right Ctrl"), K(VK_RMENU, 0x38, true, "RMENU", "Right Alt"),
    K(VK_DIVIDE, 0x35, true, "DIVIDE", "Num /"), K(VK_SNAPSHOT, 0x37, true, "SNAPSHOT", "Prnt Scrn"),
    K(VK_HOME, 0x47, true, "HOME", "Home"), K(VK_UP, 0x48, true, "UP", "Up"), K(VK_PRIOR, 0x49, true, "PRIOR", "Page Up"),
    K(VK_LEFT, 0x4B, true, "LEFT", "Left"), K(VK_RIGHT, 0x4D, true, "RIGHT", "Right"),
    K(VK_END, 0x4F, true, "END", "End"), K(VK_DOWN, 0x50, true, "DOWN", "Down"),
    K(VK_NEXT, 0x51, true, "NEXT", "Page Down"), K(VK_INSERT, 0x52, true, "INSERT", "Insert"),
    K(VK_DELETE, 0x53, true, "DELETE", "Delete"), K(VK_LWIN, 0x5B, true, "LWIN", "Left Windows"),
    K(VK_RWIN, 0x5C, true, "RWIN", "Right Windows"), K(VK_APPS, 0x5D, true, "APPS", "Application"),
    K(VK_CANCEL, 0x46, true, "CANCEL", "Break"), K(VK_LSHIFT, 0x2A, false, "LSHIFT", "Shift"),
    K(VK_LCONTROL, 0x1D, false, "LCONTROL", "Ctrl"), K(VK_LMENU, 0x38, false, "LMENU", "Alt"),
};
#undef K

// KeyByName tries these after the main table and compares them with an upper-cased name, so an
// alias must be written in capitals.
const struct {
  const char* alias;
  int vk;
} kAliases[] = {{"ESC", VK_ESCAPE},  {"ENTER", VK_RETURN}, {"CTRL", VK_CONTROL}, {"ALT", VK_MENU},
                {"PGUP", VK_PRIOR},  {"PAGEUP", VK_PRIOR}, {"PGDN", VK_NEXT},    {"PAGEDOWN", VK_NEXT},
                {"BACKSPACE", VK_BACK}, {"DEL", VK_DELETE}, {"INS", VK_INSERT}, {"BREAK", VK_CANCEL}};

// Shifted characters of the US layout, by their unshifted key.
const char kShiftedDigits[] = ")!@#$%^&*(";
// Read both ways: CharForKey turns a key into its character, and InjectText finds the key for a
// character and whether it needs Shift.
const struct {
  int vk;
  char plain, shifted;
} kOem[] = {{VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
            {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
            {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'}};

// Guards g_async and g_pressedSince. It is not recursive, so it must be released before a call
// that reaches MouseKeys, which takes it too.
std::mutex g_stateLock;  // the async key state is read from any thread
BYTE g_async[256];       // 0x80 down, 0x01 toggled
// Set by each press, auto-repeats included, and cleared by GetAsyncKeyState, which reports it in
// its low bit.
bool g_pressedSince[256];
// Same bits as g_async, but moved on by NoteInputMessageRead, so it lags behind while input still
// waits in the queue.
BYTE g_sync[256];  // as of the messages read

// In screen coordinates, already held inside the clip rectangle when one is set.
POINT g_cursor{0, 0};
// The cursor may show while this is 0 or more, so one ShowCursor(FALSE) from the start hides it at
// -1 and one ShowCursor(TRUE) brings it back.
int g_cursorCount = 0;
HCURSOR g_currentCursor = nullptr;
bool g_clipped = false;
// Has a meaning only while g_clipped is set; right and bottom are excluded.
RECT g_clip{};
HWND g_capture = nullptr;
// The press that the next one is measured against for a double click; a null hwnd matches no
// window.
struct LastClick {
  HWND hwnd = nullptr;
  int button = -1;
  DWORD time = 0;
  POINT pt{};
} g_lastClick;

// Stands for an icon as well as a cursor. The name is the cache key, and its prefix tells a system
// cursor from a program's.
struct CursorObject : KernelObject {
  uintptr_t id;
  std::string name;
};
std::map<std::string, HANDLE> g_cursorHandles;

bool IsToggleKey(int vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

// Key messages carry the generic shift keys in wParam, while the state arrays hold both the
// generic and the sided key.
int GenericVk(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// The left or right key a generic shift key stands for.
int SidedVk(int vk, bool extended, int scan) {
  switch (vk) {
    // Right Shift has its own scan code and no extended bit, whereas right Ctrl and right Alt
    // repeat the left key's code and differ by that bit.
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return vk;
  }
}

bool SyncDown(int vk) { return (g_sync[vk & 0xFF] & 0x80) != 0; }

// Without a focus window keys go to the active one, and InjectKey then sends them as system keys.
HWND KeyTarget() {
  HWND f = GetFocus();
  return f ? f : GetActiveWindow();
}

DWORD Ticks() { return static_cast<DWORD>(TheBackend().Now() / 1000); }

// Read when a mouse message is posted, so the message carries the buttons and shift keys of that
// moment and not of the time it is read.
WPARAM MouseKeys() {
  std::lock_guard<std::mutex> lock(g_stateLock);
  WPARAM k = 0;
  if (g_async[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (g_async[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (g_async[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (g_async[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (g_async[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// A captured mouse can leave the client area, which makes a coordinate negative. The cast keeps
// its low 16 bits: (-1, 5) becomes 0x0005FFFF.
LPARAM PointParam(POINT p) { return MAKELONG(static_cast<SHORT>(p.x), static_cast<SHORT>(p.y)); }

void ClampToClip(POINT& p) {
  if (!g_clipped) return;
  // The last column inside is right - 1. The max keeps the upper bound from falling below the
  // lower one, which std::clamp does not allow: an empty clip with left and right both 10 gives
  // 10, not 9.
  p.x = std::clamp(p.x, g_clip.left, std::max(g_clip.left, g_clip.right - 1));
  p.y = std::clamp(p.y, g_clip.top, std::max(g_clip.top, g_clip.bottom - 1));
}

}  // namespace

// A modal dialog disables its owner.
bool TakesMouse(HWND h) {
  for (HWND x = h; x; x = GetParent(x)) {
    if (!IsWindowEnabled(x)) return false;
    // For an owned popup GetParent gives the owner, so the walk ends at the first window that is
    // not a child. Otherwise a modal dialog would count as disabled because its owner is.
    if (!(GetWindowLongA(x, GWL_STYLE) & WS_CHILD)) break;
  }
  return true;
}

namespace {

// The window a mouse message at this screen point goes to, and the point in its client.
HWND MouseTarget(POINT screen, POINT& client) {
  // Capture overrides the window under the pointer. The client point is set just when a window is
  // returned, so callers must test the result before using it.
  HWND h = g_capture;
  if (!h) {
    h = WindowFromPoint(screen);
    if (h == GetDesktopWindow()) h = nullptr;
  }
  if (!h) return nullptr;
  if (!TakesMouse(h)) return nullptr;
  client = screen;
  ScreenToClient(h, &client);
  return h;
}

void PostMouse(HWND h, UINT msg, POINT client) {
  PostInputMessage(h, msg, MouseKeys(), PointParam(client));
}

// Over a window that takes no mouse input (the owner of a modal dialog) the pointer is
// the arrow, as DefWindowProc gives for HTERROR.
bool ArrowOverDisabled(POINT screen) {
  // A true result means the arrow is already set, and RefreshCursorUnderPointer then sends no
  // WM_SETCURSOR.
  if (g_capture) return false;
  HWND h = WindowFromPoint(screen);
  if (!h || h == GetDesktopWindow() || TakesMouse(h)) return false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return true;
}

void MoveTo(POINT screen) {
  ClampToClip(screen);
  // Compared after clamping, so pushing against the edge of the clip posts no further
  // WM_MOUSEMOVE.
  bool moved = screen.x != g_cursor.x || screen.y != g_cursor.y;
  g_cursor = screen;
  if (!moved) return;
  POINT client;
  if (HWND h = MouseTarget(screen, client))
    PostMouse(h, WM_MOUSEMOVE, client);
  else
    ArrowOverDisabled(screen);
}

POINT ScreenOf(HWND top, int x, int y) {
  POINT p{x, y};
  // With no main window either, the point is taken as screen coordinates.
  if (!top) top = MainWindow();
  if (top) ClientToScreen(top, &p);
  return p;
}

// A program's own cursor has no picture here (a program's resources hold no cursor
// table), so over its window none shows: the program draws its own pointer.
void UpdateCursorShown() {
  std::shared_ptr<CursorObject> c = g_currentCursor ? Lookup<CursorObject>(g_currentCursor) : nullptr;
  // System cursors have keys like "cursor:#32512", while a program's begin with "cursor:program:"
  // and icons with "icon:". A null or unknown handle leaves c empty and hides the pointer.
  const bool system = c && c->name.rfind("cursor:#", 0) == 0;
  if (system) TheBackend().SetCursorShape(static_cast<int>(c->id));
  TheBackend().SetCursorVisible(g_cursorCount >= 0 && system);
}

HANDLE CursorHandle(const std::string& key, uintptr_t id) {
  // The handle table keeps the object alive, so the cache need hold just the handle; loading one
  // name twice gives the same handle.
  auto it = g_cursorHandles.find(key);
  if (it != g_cursorHandles.end()) return it->second;
  auto c = std::make_shared<CursorObject>();
  c->id = id;
  c->name = key;
  HANDLE h = AddObject(c);
  g_cursorHandles[key] = h;
  return h;
}

// "#<number>" for MAKEINTRESOURCE names, else the name in lower case.
std::string ResourceKey(LPCSTR name) {
  // A MAKEINTRESOURCE value is a small number, not the address of a string, so it must be caught
  // before ToLower reads it.
  if (!IS_INTRESOURCE(name)) return ToLower(name);
  std::string key(1, '#');
  key += std::to_string(reinterpret_cast<uintptr_t>(name));
  return key;
}

long ParseInt(const std::string& s, long deflt) {
  char* end = nullptr;
  // Base 0 reads 0x20 as hexadecimal and a leading 0 as octal, so 010 is 8. The whole string must
  // be a number: 12a gives the default, and so does an empty string, which would pass the end test
  // alone.
  long v = std::strtol(s.c_str(), &end, 0);
  return end && *end == 0 && !s.empty() ? v : deflt;
}

// The results index the vks and downMsg arrays in InjectMouseButton; -1 stands for an unknown
// name.
int ButtonByName(const std::string& s) {
  std::string n = ToLower(s);
  if (n == "left" || n == "l" || n == "1") return 0;
  if (n == "right" || n == "r" || n == "2") return 1;
  if (n == "middle" || n == "m" || n == "3") return 2;
  return -1;
}

void ScriptWarn(const char* kind, const char* what) { std::fprintf(stderr, "host: script: %s: %s\n", kind, what); }

const KeyInfo* ScriptKey(const char* kind, const std::string& name) {
  const KeyInfo* k = KeyByName(name);
  if (!k) std::fprintf(stderr, "host: script: %s: unknown key '%s'\n", kind, name.c_str());
  return k;
}

}  // namespace

const KeyInfo* KeyByVk(int vk) {
  for (const KeyRow& r : kKeys)
    if (r.info.vk == vk) return &r.info;
  return nullptr;
}

const KeyInfo* KeyByName(const std::string& name) {
  std::string n = name;
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n.rfind("VK_", 0) == 0) n = n.substr(3);
  for (const KeyRow& r : kKeys)
    if (n == r.info.name) return &r.info;
  for (auto& a : kAliases)
    if (n == a.alias) return KeyByVk(a.vk);
  // Longer names that start with a digit are virtual key numbers: 0x41 finds A and 13 finds
  // RETURN. A single digit is found in the table above as the key of that name.
  if (n.size() > 1 && std::isdigit(static_cast<unsigned char>(n[0]))) {
    long v = ParseInt(name, -1);
    if (v > 0 && v < 256) {
      if (const KeyInfo* k = KeyByVk(static_cast<int>(v))) return k;
      // Keys outside the table get an entry here with scan code 0. It is static because callers
      // receive a pointer to it.
      static KeyInfo other[256];
      other[v] = KeyInfo{static_cast<int>(v), 0, false, "?"};
      return &other[v];
    }
  }
  return nullptr;
}

POINT CursorScreenPos() { return g_cursor; }

// Has the window under the pointer choose its cursor again, as a move would, without posting a
// move. A captured mouse leaves the cursor as it is.
void RefreshCursorUnderPointer() {
  if (g_capture || ArrowOverDisabled(g_cursor)) return;
  HWND h = WindowFromPoint(g_cursor);
  if (h && h != GetDesktopWindow())
    SendMessageA(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELONG(1 /* HTCLIENT */, WM_MOUSEMOVE));
}

// Works from g_sync, so the character fits the shift keys as of the messages read so far, not the
// keys held now. Returns 0 when the key gives no character.
int CharForKey(int vk) {
  bool shift = SyncDown(VK_SHIFT), ctrl = SyncDown(VK_CONTROL);
  bool caps = (g_sync[VK_CAPITAL] & 1) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives the control codes 1 to 26, so Ctrl+C is 3.
    if (ctrl) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other, so both together give a lower-case letter.
    return (shift != caps) ? vk : vk - 'A' + 'a';
  }
  if (vk >= '0' && vk <= '9') {
    if (ctrl) return 0;
    // The string starts with the character over 0, so the digit is its index: 2 gives @.
    return shift ? kShiftedDigits[vk - '0'] : vk;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return ctrl ? 10 : 13;
    case VK_ESCAPE: return 27;
    case VK_BACK: return ctrl ? 127 : 8;
    case VK_TAB: return ctrl ? 0 : 9;
    case VK_CANCEL: return 3;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
  }
  if (ctrl) return 0;
  for (auto& o : kOem)
    if (o.vk == vk) return shift ? o.shifted : o.plain;
  return 0;
}

// Must be given the input messages as the program reads them, because this moves g_sync on, and
// with it GetKeyState and CharForKey.
void NoteInputMessageRead(const MSG& m) {
  if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST && m.message != WM_CHAR && m.message != WM_SYSCHAR &&
      m.message != WM_DEADCHAR) {
    int vk = static_cast<int>(m.wParam & 0xFF);
    bool up = (m.lParam >> 31) & 1;
    // Bit 30 says the key was down before. A release sets it too, so that case is ruled out.
    bool repeat = ((m.lParam >> 30) & 1) && !up;
    int scan = static_cast<int>((m.lParam >> 16) & 0xFF);
    bool ext = (m.lParam >> 24) & 1;
    for (int k : {vk, SidedVk(vk, ext, scan)}) {
      if (up) {
        g_sync[k] &= static_cast<BYTE>(~0x80);
      } else {
        // For most keys vk and its sided key are the same, and the loop visits one entry twice.
        // The test for 0x80 makes the second visit leave the toggle bit alone; without it a press
        // of Caps Lock would flip the bit twice and change nothing.
        if (!repeat && !(g_sync[k] & 0x80)) g_sync[k] ^= 1;
        g_sync[k] |= 0x80;
      }
    }
  } else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
    auto set = [](int vk, bool down) {
      if (down)
        g_sync[vk] |= 0x80;
      else
        g_sync[vk] &= static_cast<BYTE>(~0x80);
    };
    set(VK_LBUTTON, m.wParam & MK_LBUTTON);
    set(VK_RBUTTON, m.wParam & MK_RBUTTON);
    set(VK_MBUTTON, m.wParam & MK_MBUTTON);
    if (m.hwnd && !g_capture)
      SendMessageA(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELONG(1 /* HTCLIENT */, m.message));
  }
}

void InjectKey(int vk, bool down, int scan, bool extended) {
  vk &= 0xFF;
  if (!vk) return;
  const KeyInfo* info = KeyByVk(vk);
  // A caller that gives no scan code, as the script does, gets the table's. VK_RCONTROL then takes
  // its extended bit from the table too, which lets SidedVk return it as the right-hand key after
  // GenericVk has dropped the side.
  if (!scan && info) {
    scan = info->scan;
    extended = extended || info->extended;
  }
  int generic = GenericVk(vk);
  int sided = SidedVk(generic, extended, scan);
  bool wasDown, altDown, ctrlDown;
  {
    std::lock_guard<std::mutex> lock(g_stateLock);
    // Read before the update, as it tells an auto-repeat from a first press in bit 30 of lParam.
    wasDown = (g_async[generic] & 0x80) != 0;
    for (int k : {generic, sided}) {
      if (down) {
        // Lock keys toggle when they go from up to down: Caps Lock goes from 0x00 to 0x81, and the
        // second pass over the same entry finds it down. An auto-repeat leaves the toggle alone
        // for the same reason.
        if (!(g_async[k] & 0x80) && IsToggleKey(k)) g_async[k] ^= 1;
        g_async[k] |= 0x80;
        g_pressedSince[k] = true;
      } else {
        g_async[k] &= static_cast<BYTE>(~0x80);
      }
    }
    // Read after the update, so the press of Alt itself counts as Alt held and its release does
    // not, which is why sys tests for VK_MENU going up separately.
    altDown = (g_async[VK_MENU] & 0x80) != 0;
    ctrlDown = (g_async[VK_CONTROL] & 0x80) != 0;
  }
  HWND target = KeyTarget();
  if (!target) return;
  // Alt makes a system key unless Ctrl is held too; F10 and the lack of a focus window do so on
  // their own.
  bool sys = generic == VK_F10 || (altDown && !ctrlDown) || (generic == VK_MENU && !down) || !GetFocus();
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1, the scan code from bit 16, then the extended, Alt, previous-state and release
  // bits. A first press of A (scan code 0x1E) gives 0x001E0001 and its release 0xC01E0001.
  LPARAM lp = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16) | (extended ? (1L << 24) : 0) |
              ((altDown && !ctrlDown) ? (1L << 29) : 0) | ((wasDown || !down) ? (1L << 30) : 0) |
              (down ? 0 : (1L << 31));
  lp = static_cast<LPARAM>(static_cast<DWORD>(lp));  // lParam holds the 32 bits Windows gives
  PostInputMessage(target, msg, static_cast<WPARAM>(generic), lp);
}

void InjectText(const std::string& text) {
  for (unsigned char c : text) {
    int vk = 0;
    bool shift = false;
    if (std::isalpha(c)) {
      vk = std::toupper(c);
      shift = std::isupper(c) != 0;
    } else if (std::isdigit(c)) {
      vk = c;
    } else if (c == ' ') {
      vk = VK_SPACE;
    } else if (c == '\n' || c == '\r') {
      vk = VK_RETURN;
    } else if (c == '\t') {
      vk = VK_TAB;
    } else if (const char* d = std::strchr(kShiftedDigits, c); d && c) {
      // strchr also finds the closing null, so c is tested as well; without that a null character
      // would count as index 10. For @ the index is 2, which gives the 2 key with Shift.
      vk = '0' + static_cast<int>(d - kShiftedDigits);
      shift = true;
    } else {
      for (auto& o : kOem) {
        if (o.plain == c) vk = o.vk;
        if (o.shifted == c) {
          vk = o.vk;
          shift = true;
        }
      }
    }
    if (!vk) {
      // No key in the tables makes this character, so it goes straight in as WM_CHAR and the key
      // states stay as they are.
      if (HWND t = KeyTarget()) PostInputMessage(t, WM_CHAR, c, 1);
      continue;
    }
    // Shift goes down before the key and up after it, so the messages, read in that order, have
    // Shift down in g_sync when the key is turned into a character.
    if (shift) InjectKey(VK_SHIFT, true);
    InjectKey(vk, true);
    InjectKey(vk, false);
    if (shift) InjectKey(VK_SHIFT, false);
  }
}

void InjectMouseMove(HWND top, int x, int y) { MoveTo(ScreenOf(top, x, y)); }

void InjectMouseButton(HWND top, int button, bool down, int x, int y) {
  if (button < 0 || button > 2) return;
  // The move comes first, so a WM_MOUSEMOVE posted here still carries the old button state and
  // stands ahead of the button message.
  MoveTo(ScreenOf(top, x, y));
  static const int vks[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
  {
    std::lock_guard<std::mutex> lock(g_stateLock);
    if (down) {
      g_async[vks[button]] |= 0x80;
      g_pressedSince[vks[button]] = true;
    } else {
      g_async[vks[button]] &= static_cast<BYTE>(~0x80);
    }
  }
  POINT client;
  // Uses g_cursor rather than x and y, as MoveTo may have clamped the point. Without a target the
  // button state above has still changed, but no message is posted.
  HWND h = MouseTarget(g_cursor, client);
  if (!h) return;
  static const UINT downMsg[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  if (!down) {
    // Windows numbers each button's messages in a row, down, up and double click, so + 1 is the
    // release and + 2 below is the double click.
    PostMouse(h, downMsg[button] + 1, client);
    return;
  }
  HWND root = RootWindowOf(h);
  // A press, not a release, activates the root window, and does so before its own message is
  // posted.
  if (GetActiveWindow() != root && IsWindowEnabled(root)) ActivateWindow(root, WA_CLICKACTIVE);
  UINT msg = downMsg[button];
  DWORD now = InputTime();
  int half = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
  // The unsigned difference stays right when the time wraps past 32 bits. Half the width bounds
  // both axes, so a width of 4 would allow 2 pixels each way; window and button must match too.
  bool dbl = g_lastClick.hwnd == h && g_lastClick.button == button && now - g_lastClick.time <= GetDoubleClickTime() &&
             std::abs(g_cursor.x - g_lastClick.pt.x) <= half && std::abs(g_cursor.y - g_lastClick.pt.y) <= half;
  auto w = FindWindowObject(h);
  if (dbl && w && w->cls && (w->cls->style & CS_DBLCLKS)) {
    msg = downMsg[button] + 2;
    g_lastClick = LastClick{};  // a third click starts again
  } else {
    g_lastClick = LastClick{h, button, now, g_cursor};
  }
  PostMouse(h, msg, client);
}

void ResetInput() {
  {
    std::lock_guard<std::mutex> lock(g_stateLock);
    std::memset(g_async, 0, sizeof g_async);
    std::memset(g_pressedSince, 0, sizeof g_pressedSince);
  }
  std::memset(g_sync, 0, sizeof g_sync);
  g_cursor = POINT{0, 0};
  g_cursorCount = 0;
  g_currentCursor = nullptr;
  g_clipped = false;
  g_capture = nullptr;
  g_lastClick = LastClick{};
  // The old handles must go before LoadCursorA runs, which would otherwise return the cached arrow
  // instead of adding a new object.
  g_cursorHandles.clear();
  g_currentCursor = LoadCursorA(nullptr, IDC_ARROW);
}

// ---- scripted input: every event runs from the message loop, as real input would

void RegisterLoopScriptKind(const std::string& kind, ScriptHandler handler) {
  // The handler and the arguments are captured by value, as the queued action can run after this
  // callback has returned.
  RegisterScriptKind(kind, [handler](const std::vector<std::string>& args) {
    QueueHostAction([handler, args] { handler(args); });
  });
}

void RegisterScriptKindsOfWindows() {
  // The input comes at its time; the program reads it when it next reads its queue.
  auto each = [](const char* kind, auto fn) {
    // The stored handlers keep kind as a bare pointer, so it must be a string literal or live as
    // long as they do.
    RegisterScriptKind(kind, [kind, fn](const std::vector<std::string>& args) {
      // Taken when the script event fires, not when the queued action runs, so a wait in the queue
      // does not shift the time handed to ScopedInputTime.
      const DWORD came = Ticks();
      QueueHostAction([kind, fn, args, came] {
        ScopedInputTime at(came);
        fn(kind, args);
      });
    });
  };
  // key <vk>...: each key goes down and up.
  each("key", [](const char* kind, const std::vector<std::string>& args) {
    for (const std::string& a : args)
      if (const KeyInfo* k = ScriptKey(kind, a)) {
        InjectKey(k->vk, true);
        InjectKey(k->vk, false);
      }
  });
  // keydown <vk>: held until keyup; a second keydown is an auto-repeat.
  each("keydown", [](const char* kind, const std::vector<std::string>& args) {
    for (const std::string& a : args)
      if (const KeyInfo* k = ScriptKey(kind, a)) InjectKey(k->vk, true);
  });
  each("keyup", [](const char* kind, const std::vector<std::string>& args) {
    for (const std::string& a : args)
      if (const KeyInfo* k = ScriptKey(kind, a)) InjectKey(k->vk, false);
  });
  each("text", [](const char*, const std::vector<std::string>& args) {
    // Puts one space back between arguments, so hello and world as two arguments type "hello
    // world".
    for (size_t i = 0; i < args.size(); ++i) InjectText((i ? " " : "") + args[i]);
  });
  // The pair starts at index at: 0 for a move or a click, 1 after a button name. A part that is
  // not a number counts as 0.
  auto xy = [](const char* kind, const std::vector<std::string>& args, size_t at, int& x, int& y) {
    if (args.size() < at + 2) {
      ScriptWarn(kind, "expected <x> <y>");
      return false;
    }
    x = static_cast<int>(ParseInt(args[at], 0));
    y = static_cast<int>(ParseInt(args[at + 1], 0));
    return true;
  };
  each("mousemove", [xy](const char* kind, const std::vector<std::string>& args) {
    int x, y;
    if (xy(kind, args, 0, x, y)) InjectMouseMove(nullptr, x, y);
  });
  for (const char* k : {"mousedown", "mouseup"}) {
    bool down = std::strcmp(k, "mousedown") == 0;
    each(k, [xy, down](const char* kind, const std::vector<std::string>& args) {
      int b = args.empty() ? -1 : ButtonByName(args[0]);
      int x, y;
      if (b < 0) return ScriptWarn(kind, "expected left, right or middle");
      if (args.size() == 1) {
        // With no position given the button acts where the pointer is. InjectMouseButton takes
        // client coordinates of the main window, so the screen point is converted here and back
        // again there.
        POINT p = g_cursor;
        if (HWND m = MainWindow()) ScreenToClient(m, &p);
        return InjectMouseButton(nullptr, b, down, p.x, p.y);
      }
      if (xy(kind, args, 1, x, y)) InjectMouseButton(nullptr, b, down, x, y);
    });
  }
  // click <x> <y> [button], dblclick <x> <y> [button]
  for (const char* k : {"click", "dblclick"}) {
    int times = std::strcmp(k, "click") == 0 ? 1 : 2;
    each(k, [xy, times](const char* kind, const std::vector<std::string>& args) {
      int x, y;
      if (!xy(kind, args, 0, x, y)) return;
      int b = args.size() > 2 ? ButtonByName(args[2]) : 0;
      if (b < 0) return ScriptWarn(kind, "expected left, right or middle");
      // Both rounds of a dblclick hit the same point, so the second press can pass the
      // double-click test in InjectMouseButton.
      for (int i = 0; i < times; ++i) {
        InjectMouseButton(nullptr, b, true, x, y);
        InjectMouseButton(nullptr, b, false, x, y);
      }
    });
  }
  // windowshot <file.bmp>: what the main window shows on the sdl backend.
  each("windowshot", [](const char* kind, const std::vector<std::string>& args) {
    if (args.empty()) return ScriptWarn(kind, "expected a file name");
    // The active window comes first, so a dialog that is active is pictured rather than the main
    // window.
    HWND m = GetActiveWindow() ? GetActiveWindow() : MainWindow();
    if (m && TheBackend().SaveWindowPicture(m, args[0]))
      Log("windowshot %s", args[0].c_str());
    else
      Log("windowshot %s: nothing shown", args[0].c_str());
  });
  each("activate", [](const char*, const std::vector<std::string>&) { SetAppActive(true); });
  each("deactivate", [](const char*, const std::vector<std::string>&) { SetAppActive(false); });
  each("minimize", [](const char*, const std::vector<std::string>&) {
    if (HWND m = MainWindow()) SendMessageA(m, WM_SYSCOMMAND, 0xF020, 0);
  });
  each("restore", [](const char*, const std::vector<std::string>&) {
    if (HWND m = MainWindow()) SendMessageA(m, WM_SYSCOMMAND, 0xF120, 0);
  });
  each("close", [](const char*, const std::vector<std::string>&) {
    // Posted, not sent like the two above, so the window deals with it when it reads its queue and
    // not inside this action.
    if (HWND m = MainWindow()) PostMessageA(m, WM_SYSCOMMAND, 0xF060, 0);
  });
}

}  // namespace host

// ---- keyboard

SHORT GetAsyncKeyState(int vk) {
  std::lock_guard<std::mutex> lock(host::g_stateLock);
  vk &= 0xFF;
  SHORT r = (host::g_async[vk] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
  // Reading uses up the low bit: a key newly pressed and still held gives 0x8001, then 0x8000
  // until another press comes.
  if (host::g_pressedSince[vk]) r |= 1;
  host::g_pressedSince[vk] = false;
  return r;
}

SHORT GetKeyState(int vk) {
  vk &= 0xFF;
  // The high byte is filled with ones, as in a sign-extended 0x80, so a held key is negative. Caps
  // Lock held with its toggle on gives 0xFF81.
  SHORT r = (host::g_sync[vk] & 0x80) ? static_cast<SHORT>(0xFF80) : 0;
  if (host::g_sync[vk] & 1) r |= 1;
  return r;
}

BOOL GetKeyboardState(PBYTE state) {
  if (!state) return FALSE;
  std::memcpy(state, host::g_sync, 256);
  return TRUE;
}

void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR) {
  host::InjectKey(vk, !(flags & KEYEVENTF_KEYUP), scan, (flags & KEYEVENTF_EXTENDEDKEY) != 0);
}

UINT MapVirtualKeyA(UINT code, UINT type) {
  switch (type) {
    case MAPVK_VK_TO_VSC: {
      const host::KeyInfo* k = host::KeyByVk(static_cast<int>(code));
      return k ? static_cast<UINT>(k->scan) : 0;
    }
    case MAPVK_VSC_TO_VK:
      // Extended rows are skipped, so a code shared with the number pad gives the pad's key: 0x48
      // is VK_NUMPAD8, not VK_UP. Code 0x36 finds VK_RSHIFT, which is returned as VK_SHIFT.
      for (const host::KeyRow& r : host::kKeys)
        if (r.info.scan == static_cast<int>(code) && !r.info.extended) return static_cast<UINT>(host::GenericVk(r.info.vk));
      return 0;
    case MAPVK_VK_TO_CHAR:
      // Letters stay upper case and the shift state plays no part; a key not covered here gives 0.
      if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
      if (code == VK_SPACE || code == VK_RETURN || code == VK_ESCAPE || code == VK_BACK || code == VK_TAB) {
        static const struct {
          UINT vk, ch;
        } m[] = {{VK_SPACE, ' '}, {VK_RETURN, 13}, {VK_ESCAPE, 27}, {VK_BACK, 8}, {VK_TAB, 9}};
        for (auto& e : m)
          if (e.vk == code) return e.ch;
      }
      for (auto& o : host::kOem)
        if (static_cast<UINT>(o.vk) == code) return static_cast<UINT>(o.plain);
      return 0;
    default: return 0;
  }
}

int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int scan = (lParam >> 16) & 0xFF;
  bool ext = (lParam >> 24) & 1;
  buffer[0] = 0;
  for (const host::KeyRow& r : host::kKeys) {
    if (r.info.scan != scan || r.info.extended != ext) continue;
    // snprintf cuts the name to fit, and strlen then counts what was kept: "Page Up" in a buffer
    // of 5 becomes "Page" and returns 4.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", r.display);
    return static_cast<int>(std::strlen(buffer));
  }
  return 0;
}

// ---- mouse and cursor

HWND SetCapture(HWND h) {
  HWND old = host::g_capture;
  // A handle with no window behind it counts as none, so it ends the capture.
  host::g_capture = host::FindWindowObject(h) ? h : nullptr;
  // Sent after g_capture has changed, so a handler that calls GetCapture sees the new owner.
  if (old && old != host::g_capture) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(host::g_capture));
  host::TheBackend().SetMouseGrab(host::g_capture != nullptr || host::g_clipped);
  return old;
}

BOOL ReleaseCapture() {
  HWND old = host::g_capture;
  // Cleared before the message is sent, so a handler that releases again finds no old owner and
  // sends nothing more.
  host::g_capture = nullptr;
  if (old) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  // A clip rectangle keeps the grab on after the capture ends.
  host::TheBackend().SetMouseGrab(host::g_clipped);
  return TRUE;
}

HWND GetCapture() { return host::g_capture; }

BOOL GetCursorPos(LPPOINT p) {
  if (!p) return FALSE;
  *p = host::g_cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  POINT p{x, y};
  // MoveTo clamps its own copy, so the point is clamped here as well for the warp below.
  host::ClampToClip(p);
  host::MoveTo(p);
  if (HWND m = host::MainWindow()) {
    POINT c = p;
    ScreenToClient(m, &c);
    host::TheBackend().WarpCursor(m, c.x, c.y);
  }
  return TRUE;
}

int ShowCursor(BOOL show) {
  host::g_cursorCount += show ? 1 : -1;
  host::UpdateCursorShown();
  return host::g_cursorCount;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = host::g_currentCursor;
  host::g_currentCursor = cursor;
  // A null cursor is allowed and hides the pointer, whatever the show count.
  host::UpdateCursorShown();
  return old;
}

HCURSOR GetCursor() { return host::g_currentCursor; }

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  std::string key = host::ResourceKey(name);
  uintptr_t id = IS_INTRESOURCE(name) ? reinterpret_cast<uintptr_t>(name) : 0;
  if (!instance) {
    // Without an instance the name must be a system id, from 32512 (IDC_ARROW) to 32650; a string
    // name has id 0 and fails here.
    if (!id || id < 32512 || id > 32650) {
      SetLastError(ERROR_NOT_FOUND);
      return nullptr;
    }
    return reinterpret_cast<HCURSOR>(host::CursorHandle("cursor:" + key, id));
  }
  // The name is not checked against the program's resources, and the instance is not part of the
  // key, so two instances share one handle for the same name.
  return reinterpret_cast<HCURSOR>(host::CursorHandle("cursor:program:" + key, id));
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!name) return nullptr;
  std::string key = host::ResourceKey(name);
  // Icons use the cursor cache under their own prefix, which UpdateCursorShown does not take for a
  // system cursor.
  return reinterpret_cast<HICON>(host::CursorHandle((instance ? "icon:program:" : "icon:") + key, 0));
}

BOOL ClipCursor(const RECT* r) {
  if (r) {
    host::g_clip = *r;
    host::g_clipped = true;
    POINT p = host::g_cursor;
    host::ClampToClip(p);
    // Puts the pointer inside the new clip at once, without posting a WM_MOUSEMOVE.
    host::g_cursor = p;
  } else {
    host::g_clipped = false;
  }
  host::TheBackend().SetMouseGrab(host::g_capture != nullptr || host::g_clipped);
  return TRUE;
}

BOOL GetClipCursor(LPRECT r) {
  if (!r) return FALSE;
  SIZE d = host::DesktopSize();
  *r = host::g_clipped ? host::g_clip : RECT{0, 0, d.cx, d.cy};
  return TRUE;
}

UINT GetDoubleClickTime() { return 500; }
