/*
 * Starts the program, owns its window, and puts finished frames on the screen. WinMain builds the
 * window, display, memory, resources and sound in a fixed order, loads the settings and hands over
 * to the main sequence. Drawing goes to RenderBuffer; ShowFrame copies it to the back surface,
 * presents it, points drawing back at RenderBuffer and measures the time taken. The options menu
 * runs its own loop on top of this, changing the global bindings and control device directly and
 * saving them when it closes.
 */
#include "game/Shell.h"

#include <cctype>
#include <cstring>

#include "game/GameFlow.h"
#include "game/Settings.h"
#include "game/Renderer.h"
#include "game/StatusBar.h"
#include "host/winbase.h"
#include "lib/Display.h"
#include "lib/ExitHooks.h"
#include "lib/Input.h"
#include "lib/Lzss.h"
#include "lib/Memory.h"
#include "lib/Palette.h"
#include "lib/Paths.h"
#include "lib/ResourceFile.h"
#include "lib/Sound.h"
#include "lib/Text.h"
#include "lib/Timer.h"

HINSTANCE GameInstance = nullptr;
bool AppActive = false;
// Timer ticks between the last two calls of ShowFrame. It is at least 1, because ShowFrame waits
// for the tick to change.
uint32_t FrameTicks = 1;
uint32_t LastShownTick = 0;
// Set only while the pointer resource is locked, during the title or the options menu, and null
// again once it is released.
const uint8_t* PointerImages = nullptr;
uint8_t* RenderBuffer = nullptr;
uint8_t* LightTables = nullptr;
const char* const kControlDeviceNames[4] = {"Keyboard", "Mouse", "Joystick", "JoyPad"};

namespace {

constexpr const char* kClassName = "WinGameClass";
constexpr uint32_t kPointerImages = 6;
constexpr uint32_t kGamePalette = 4;
constexpr uint32_t kTitlePalette = 5;
constexpr uint32_t kOptionsPalette = 7;
constexpr uint32_t kOptionsShapes = 21;
constexpr uint32_t kOptionsFont = 22;
constexpr uint32_t kHandleRecords = 2000;
constexpr uint32_t kSuperChunkBytes = 12 * 1024 * 1024;

// Indexed by key code. Null entries, including those past F12 that the list leaves out, make
// KeyName fall back to hexadecimal.
const char* const kKeyNames[96] = {
    "0x00", "ESCAPE", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "BACKSPACE", "TAB",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "RETURN", "L. CNTRL", "A", "S",
    "D", "F", "G", "H", "J", "K", "L", ":", "'", "~", "L. SHIFT", "0x2B", "Z", "X", "C", "V",
    "B", "N", "M", ",", ".", "/", "R. SHIFT", "PAD *", "L. ALT", "SPACE", "CAPSLOCK", "F1", "F2", "F3",
    "F4", "F5", "F6", "F7", "F8", "F9", "F10", "CLEAR", "SCROLLLOCK", "PAD 7", "PAD 8", "PAD 9", "PAD -", "PAD 4", "PAD 5", "PAD 6",
    "PAD +", "PAD 1", "PAD 2", "PAD 3", "PAD 0", "PAD .", nullptr, nullptr, nullptr, "F11", "F12",
};
// Codes without a name of their own are shown in hexadecimal.
const char* const kHighKeyNames[16] = {"HOME", "UP", "PAGE UP", "LEFT", "RIGHT", "END", "DOWN", "PAGE DOWN",
                                       "INSERT", "DELETE", "PAD ENTER", "R. CNTRL", "PAD /", "PRINT", "PAUSE", "R. ALT"};

struct HitRect {
  int left, top, right, bottom;
};
// Entry i is reported as hit i + 1: the first resets the bindings, the second leaves the menu and
// the last four choose control devices 0 to 3. The right and bottom edges lie outside the
// rectangle.
constexpr HitRect kFixedHits[6] = {
    {92, 238, 145, 261}, {273, 439, 368, 472}, {367, 188, 492, 239},
    {367, 247, 492, 298}, {367, 308, 492, 359}, {367, 368, 492, 419},
};

void ExitWithMessage(const char* message) { FatalLibraryError(message); }

// Goes through a local copy, so SetScreenPalette is not handed CurrentPalette itself as its
// source.
void ResetWholePalette() {
  uint8_t copy[768];
  std::memcpy(copy, CurrentPalette, sizeof copy);
  SetScreenPalette(copy);
}

// Keys the menu never takes as bindings: Esc, the digit row, '-', '=', F1 and Pause.
bool RefusedBinding(uint32_t k) { return (k >= 1 && k <= 13) || k == 59 || k == kPauseKeyCode; }

}  // namespace

// The settings are loaded after the set-up because applying them sets the sound levels and the
// view size, and a missing file is written anew on the spot.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  GameInstance = instance;
  InitGameSystem();
  LoadSettingsFile();
  RunMainSequence();
}

void InitGameSystem() {
  KeyFilter = ScreenshotKeyFilter;
  WNDCLASS wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = GameWindowProc;
  wc.hInstance = GameInstance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  if (!RegisterClass(&wc)) ExitWithMessage("Can't register my game class");
  // Windows calls GameWindowProc during this call, before DisplayWindow is set, so the handlers
  // work on the window they are handed.
  HWND window = CreateWindowEx(WS_EX_APPWINDOW, kClassName, "Quellstone", WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 0,
                               640, 480, nullptr, nullptr, GameInstance, nullptr);
  if (!window) ExitWithMessage("Can't allocate my window");
  DisplayWindow = window;
  UpdateWindow(window);
  SetFocus(window);
  SetCursor(nullptr);
  // Registered before the display is opened, so that the hook is already in place if opening it
  // ends the program.
  RegisterExitHook(ReleaseDisplay);
  OpenDisplay(640, 480, 8, true);
  // Both requests have to stand before InitMemoryHandles, which takes no arguments.
  HandleRecordCount = kHandleRecords;
  SuperChunkRequest = kSuperChunkBytes;
  GetTicks();
  InitMemoryHandles();
  InitPrefixes();
  OpenDefaultResourceFile();
  // The decompressor is registered ahead of ShowPaletteResource below, the first resource read in
  // this function.
  RegisterDecompressor(1, DecompressLzss);
  // Sound is optional: errors are non-fatal while it starts, so a machine without it can still run
  // the game.
  SetErrorsFatal(false);
  StartSoundEffects();
  StartMusicSystem();
  SetErrorsFatal(true);
  RenderBuffer = static_cast<uint8_t*>(AllocPointer(640 * 480));
  SetDrawingTarget(RenderBuffer, 640);
  // BuildLightTables works from CurrentPalette, so the game palette must be shown before it runs.
  ShowPaletteResource(kGamePalette);
  InitJoysticks();
  BuildLightTables();
  BuildTranslucencyTable();
}

// The memory is allocated once and reused, so a later call refills the same tables for the palette
// then current.
void BuildLightTables() {
  if (!LightTables) LightTables = static_cast<uint8_t*>(AllocPointer(kLightTableCount * 256));
  for (int k = 0; k < kLightTableCount; ++k) {
    // Table 0 is 0 percent and table 31 is 100; the division rounds down, so k = 16 gives 1600 /
    // 31 = 51.
    int percent = 100 * k / 31;
    BuildBrightnessTable(LightTables + 256 * k, CurrentPalette, percent, percent, percent);
  }
}

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      ExitProcess(0);
    case WM_MOVE:
    case WM_SIZE:
      if (IsIconic(window)) AppActive = false;
      if (FullScreen) {
        RECT r;
        GetWindowRect(window, &r);
        // Moving the window sends WM_MOVE again, but by then it is at 0, 0 and the test above ends
        // the repetition.
        if (r.left != 0 || r.top != 0) MoveWindow(window, 0, 0, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
      // An activation message alone is not enough: the window must also be in front and not
      // minimised. ShowFrame presents nothing while AppActive is false.
      if (wParam && GetForegroundWindow() == window && !IsIconic(window)) {
        AppActive = true;
        SetCursor(nullptr);
      } else {
        AppActive = false;
      }
      FlushInput();
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint marks the window as painted; without it Windows would keep sending WM_PAINT.
      // The picture itself comes from ShowFrame.
      BeginPaint(window, &ps);
      ResetWholePalette();
      EndPaint(window, &ps);
      return 1;
    }
    case WM_QUIT:
      ExitProcess(0);
    case WM_SETCURSOR:
      // A non-zero result stops further cursor handling, so the hidden cursor stays hidden.
      return 1;
    case WM_SYSKEYDOWN:
      // Alt is kept from DefWindowProc because it serves as a game key, the default strafe
      // binding.
      if (wParam == VK_MENU) return 0;
      break;
    case WM_QUERYNEWPALETTE:
      ResetWholePalette();
      break;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Even when the program is inactive and nothing is presented, the drawing target is reset and the
// tick wait still runs, so callers keep their pace.
void ShowFrame() {
  if (AppActive && BackSurface) {
    LockBackBuffer();
    // While the lock holds, DrawingTarget and RowTable describe the back buffer. Rows are copied
    // one at a time because its pitch can differ from the screen width.
    if (BackBufferLocked && RenderBuffer)
      for (int y = 0; y < ScreenHeight; ++y)
        std::memcpy(DrawingTarget + RowTable[y], RenderBuffer + y * ScreenWidth, static_cast<size_t>(ScreenWidth));
    UnlockBackBuffer();
    if (FullScreen) {
      FrontSurface->Flip(nullptr, DDFLIP_WAIT);
    } else {
      RECT client;
      GetClientRect(DisplayWindow, &client);
      POINT at = {0, 0};
      // Blitting to the front surface uses screen coordinates, so the client area's origin has to
      // be converted first.
      ClientToScreen(DisplayWindow, &at);
      int w = client.right < 128 ? 64 : client.right, h = client.bottom < 64 ? 64 : client.bottom;
      RECT dest = {at.x, at.y, at.x + w, at.y + h};
      RECT source = {0, 0, ScreenWidth, ScreenHeight};
      FrontSurface->Blt(&dest, BackSurface, &source, DDBLT_WAIT, nullptr);
    }
  }
  SetDrawingTarget(RenderBuffer, ScreenWidth);
  // Waits for a new tick, which limits the game to one frame per tick. The unsigned subtraction
  // stays right when the counter wraps.
  uint32_t now;
  while ((now = GetTicks()) == LastShownTick) GetTickCount();  // the timer moves on; nothing is pumped
  FrameTicks = now - LastShownTick;
  LastShownTick = now;
}

void TitleFadeOut() {
  ReleaseFont();
  PointerImages = static_cast<const uint8_t*>(LoadResourceLocked(kPointerImages, kTypeGraphics));
  ShowPaletteResource(kTitlePalette);
  ClearScreenTo(0);
  ShowFrame();
  ResetFontColours();
  CurrentLevel = 1;
  ReleaseResource(kPointerImages, kTypeGraphics);
  PointerImages = nullptr;  // released: it may be purged or moved
  // The callback has to be in place before FadeToBlack starts, so that the music fades along with
  // the picture.
  FadeCallback = TitleFadeStep;
  FadeToBlack();
  ClearScreenTo(0);
  ShowFrame();
}

// Steps below 16 lower the volume by 16 each: step 1 sets 240 and step 15 sets 16. From step 16
// on, track 0 is started and the level goes back to 255 for whatever plays next.
void TitleFadeStep(int step) {
  if (step < 16) {
    SetMusicLevel(static_cast<uint32_t>((16 - step) * 16));
  } else {
    StartMusicTrack(0);
    SetMusicLevel(255);
  }
}

void OpenOptions() {
  uint8_t saved[768];
  std::memcpy(saved, CurrentPalette, sizeof saved);
  ShowPaletteResource(kOptionsPalette);
  OptionsMenu();
  // The menu's picture is cleared before the saved palette returns, so it is not seen in the wrong
  // colours.
  ClearScreenTo(0);
  ShowFrame();
  SetScreenPalette(saved);
}

// The result is either a fixed name or the caller's buffer, so a hexadecimal name lasts only until
// that buffer is used again. Code 127 gives "0x7F" and takes five bytes.
const char* KeyName(uint32_t code, char buffer[8]) {
  const char* name = nullptr;
  if (code < 96) name = kKeyNames[code];
  else if (code < 112) name = kHighKeyNames[code - 96];
  if (name) return name;
  static const char kHex[] = "0123456789ABCDEF";
  buffer[0] = '0';
  buffer[1] = 'x';
  buffer[2] = kHex[(code >> 4) & 0xF];
  buffer[3] = kHex[code & 0xF];
  buffer[4] = 0;
  return buffer;
}

// Gives 1 to 6 for the fixed rectangles, 7 to 23 for the 17 binding rows and 0 for none. Rows are
// 15 apart but 14 high: the first covers y 176 to 189, y 190 hits nothing and the next starts at
// 191.
int OptionsHit(int x, int y) {
  for (int i = 0; i < 6; ++i) {
    const HitRect& r = kFixedHits[i];
    if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return i + 1;
  }
  for (int h = 7; h <= 23; ++h)
    if (153 <= x && x < 357 && 176 + 15 * (h - 7) <= y && y < 190 + 15 * (h - 7)) return h;
  return 0;
}

// Rows count from 1. Another listed action that holds the key receives this row's old key, so the
// two swap: giving row 1 (97) the key 102 of row 2 leaves row 2 with 97. The secondary codes past
// the listed actions are not touched.
void BindKeyToRow(int row, uint32_t key) {
  if (row < 1 || row > kBindableActions || key >= static_cast<uint32_t>(kKeyCodes)) return;
  for (int i = 0; i < kBindableActions; ++i)
    if (i != row - 1 && KeyBindings[i] == key) KeyBindings[i] = KeyBindings[row - 1];
  KeyBindings[row - 1] = key;
}

uint32_t FindRebindKey() {
  for (uint32_t k = 1; k < static_cast<uint32_t>(kKeyCodes); ++k) {  // code 0 is no key
    if (!(KeyStates[k] & kKeyPressed)) continue;
    if (RefusedBinding(k)) {
      // Drops the refused press so that it is not met again on the next pass; the held bit stays.
      KeyStates[k] &= static_cast<uint8_t>(~kKeyPressed);
      continue;
    }
    return k;
  }
  return 0;
}

void OptionsMenu() {
  TextState saved;
  SaveTextState(&saved);
  uint32_t listSize = 0, pointerSize = 0;
  const uint8_t* shapes = LockShapeResource(kOptionsShapes, &listSize);
  SelectFont(kOptionsFont);
  FlushInput();
  const uint8_t* pointers = LockShapeResource(kPointerImages, &pointerSize);
  PointerImages = pointers;
  int rebinding = 0;
  bool done = false;
  char name[8];
  while (!done) {
    int mx = 0, my = 0;
    GetMousePosition(&mx, &my);
    int hit = OptionsHit(mx, my);
    int key = PollKey();
    if (rebinding) {
      // While a row waits for a key, Esc only cancels the wait. Return and Space do not close the
      // menu then, and can be bound like other keys.
      if (key == 27) {
        rebinding = 0;
      } else if (uint32_t k = FindRebindKey()) {
        BindKeyToRow(rebinding, k);
        rebinding = 0;
      }
    } else if (key == 13 || key == 27 || key == 32) {
      done = true;
    }
    GetMouseButtons();
    if (MouseClicked) {
      MouseClicked = 0;
      if (hit == 1) ResetKeyBindings();
      else if (hit == 2) done = true;
      else if (hit >= 3 && hit <= 6) ControlDevice = static_cast<uint32_t>(hit - 3);
      else if (hit >= 7) {
        // Hits 7 to 23 become rows 1 to 17. The flush discards earlier presses, so that one of
        // them is not taken as the new key.
        rebinding = hit - 6;
        FlushInput();
      }
    }
    if (const uint8_t* back = ShapeListEntryChecked(shapes, listSize, 0, 0)) DrawShapeOpaque(0, 0, back);
    for (int i = 0; i < kBindableActions; ++i)
      DrawBoxedText(275, 178 + 15 * i, 200, 0x80, nullptr, KeyName(KeyBindings[i], name));
    if (rebinding)
      if (const uint8_t* mark = ShapeListEntryChecked(shapes, listSize, 1, 4)) DrawPlacedShape(151, 15 * rebinding + 159, mark);
    // Entries 2 to 5 of the shape list belong to control devices 0 to 3.
    if (const uint8_t* device = ShapeListEntryChecked(shapes, listSize, ControlDevice + 2, 4)) DrawPlacedShape(0, 0, device);
    DrawBoxedText(220, 155, 200, 0x81, nullptr, kControlDeviceNames[ControlDevice % 4]);
    if (const uint8_t* pointer = ShapeListEntryChecked(pointers, pointerSize, hit ? 1 : 0, 0)) DrawShape(mx, my, pointer);
    ShowFrame();
  }
  ReleaseResource(kOptionsShapes, kTypeGraphics);
  ReleaseResource(kPointerImages, kTypeGraphics);
  PointerImages = nullptr;
  RestoreTextState(&saved);
  // Every way out of the menu saves; there is no leaving without keeping the changes.
  SaveSettingsFile();
}

void DrawBoxedText(int x, int y, int width, uint32_t flags, const uint8_t* colourSet, const char* text) {
  char copy[256];
  std::strncpy(copy, text ? text : "", sizeof copy - 1);
  copy[sizeof copy - 1] = 0;
  if (flags & 0x80) {
    // The capitals bit is removed so that what remains can be compared as the alignment: 1
    // centred, 2 right, anything else left.
    flags &= ~0x80u;
    for (char* c = copy; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  if (colourSet) SetFontColours(colourSet);
  size_t n = std::strlen(copy);
  int32_t w = StringWidth(copy);
  // Cuts characters off the end until the text fits, measuring again each time; if none fit,
  // nothing is drawn.
  while (n > 0 && w > width) {
    copy[--n] = 0;
    w = StringWidth(copy);
  }
  if (n == 0) return;
  // For a width of 200 and text 120 wide, centring moves the pen by 40 and right alignment by 80.
  int offset = flags == 1 ? (width - w) / 2 : flags == 2 ? width - w : 0;
  SetPen(x + offset, y);
  DrawString(copy);
}

// Installed as KeyFilter by InitGameSystem. P takes a screenshot and is replaced by 0; other keys
// pass unchanged.
int ScreenshotKeyFilter(int key) {
  if (key == 'P' || key == 'p') {
    SaveScreenshot();
    return 0;
  }
  return key;
}
