/*
 * Keeps the player's choices in globals and carries them to and from a fixed-size file. Loading
 * runs LoadFile, ParseSettings and ApplySettings; saving runs CurrentSettings, EncodeSettings and
 * SaveFile, so what is written is whatever the globals hold at that moment. During play, ReadInput
 * first empties the key queue into ServeHotKey and then turns KeyStates into one mask through
 * KeyBindings. The display, sound and file libraries have to be running before settings are loaded
 * or applied.
 */
#include "game/Settings.h"

#include <cstdio>
#include <cstring>

#include "game/GameFlow.h"
#include "game/Shell.h"
#include "game/Renderer.h"
#include "game/Player.h"
#include "game/StatusBar.h"
#include "host/winbase.h"
#include "lib/Display.h"
#include "lib/Files.h"
#include "lib/Input.h"
#include "lib/Memory.h"
#include "lib/Palette.h"
#include "lib/ResourceFile.h"
#include "lib/Sound.h"

// Up, Down, Left, Right, Q, W, L. Alt, L. Shift, L. Cntrl, Space, A, Z, Page Up,
// Page Down, Home, Delete, Tab; then the secondary codes.
const uint32_t kDefaultKeyBindings[kKeyBindingCount] = {
    97,  102, 99,  100, 16,  17,  56,  42,  29,  57,  30,  44,  98,  103, 96,  105, 15,
    127, 127, 127, 127, 127, 127, 111, 54,  107, 127, 127, 127, 127, 127, 127, 127, 127};

uint32_t NewGameDifficulty = 1;
uint32_t ViewSize = 3;
uint32_t ControlDevice = 0;
uint32_t KeyBindings[kKeyBindingCount] = {};
uint32_t ScreenshotNumber = 1;
bool CrouchHeld = false;
uint32_t WeaponRequest = 0;

namespace {

constexpr uint32_t kQuitPicture = 31;
constexpr uint32_t kQuitPalette = 32;
constexpr uint32_t kQuitMusicTrack = 2;

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Expects values that ParseSettings has accepted or DefaultSettings has made, as it checks no
// ranges itself. ViewSize is stored before SetViewSize, which takes no argument and works from
// that global.
void ApplySettings(const Settings& s) {
  NewGameDifficulty = s.difficulty;
  ControlDevice = s.controlDevice;
  std::memcpy(KeyBindings, s.bindings, sizeof KeyBindings);
  SetEffectsLevel(s.effectsVolume);
  SetMusicLevel(s.musicVolume);
  ViewSize = s.viewSize;
  SetViewSize();
}

bool MapScreenShown() { return (Player.flags & kPlayerFlagMap) != 0; }

// The caller checks the limits first: stepping down from 0 would wrap the unsigned value. Each
// step is written to the file at once.
void ChangeViewSize(int by) {
  ViewSize = static_cast<uint32_t>(static_cast<int>(ViewSize) + by);
  SetViewSize();
  SaveSettingsFile();
}

void ServeHotKey(int key) {
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  switch (key) {
    case 27:
      // No break is needed here, because QuitToSystem does not return.
      QuitToSystem();
    case '+':
    case '=':
      // Size 0 is the largest view, so '+' lowers the number and '-' raises it. Both do nothing
      // while the map is shown.
      if (!MapScreenShown() && ViewSize > 0) ChangeViewSize(-1);
      break;
    case '-':
    case '_':
      if (!MapScreenShown() && ViewSize < kViewSizeCount - 1) ChangeViewSize(1);
      break;
    case kKeyF1:
      OpenOptions();
      break;
    default:
      if (key >= '1' && key <= '7') WeaponRequest = static_cast<uint32_t>(key - '0');
      break;
  }
}

}  // namespace

// Only the bindings need copying; the other values come from the member initialisers of Settings.
Settings DefaultSettings() {
  Settings s;
  std::memcpy(s.bindings, kDefaultKeyBindings, sizeof s.bindings);
  return s;
}

// Reads into a local copy and writes *out only after every check has passed, so a false result
// leaves the caller's record as it was. The null and length tests come first and guard all the
// reads that follow. The reserved word at offset 16 is skipped unchecked.
bool ParseSettings(const uint8_t* data, uint32_t length, Settings* out) {
  if (!data || length != kSettingsFileSize || Get32(data) != kSettingsVersion) return false;
  Settings s;
  s.difficulty = Get32(data + 4);
  s.effectsVolume = Get32(data + 8);
  s.musicVolume = Get32(data + 12);
  s.viewSize = Get32(data + 20);
  s.controlDevice = Get32(data + 24);
  // Unsigned tests: a negative difficulty is out of range too.
  if (s.difficulty > 3 || s.effectsVolume > 255 || s.musicVolume > 255 || s.viewSize >= kViewSizeCount ||
      s.controlDevice >= kControlDeviceCount)
    return false;
  for (int i = 0; i < kKeyBindingCount; ++i) {
    // The codes start after seven words, at offset 28; the last, i = 33, is at 160 and ends
    // exactly at byte 164.
    s.bindings[i] = Get32(data + 28 + 4 * i);
    if (s.bindings[i] >= static_cast<uint32_t>(kKeyCodes)) return false;  // they index the key tables
  }
  *out = s;
  return true;
}

void EncodeSettings(const Settings& s, uint8_t out[kSettingsFileSize]) {
  // Clearing first gives the reserved word at offset 16 a fixed value, since no Put32 below writes
  // it.
  std::memset(out, 0, kSettingsFileSize);
  Put32(out, kSettingsVersion);
  Put32(out + 4, s.difficulty);
  Put32(out + 8, s.effectsVolume);
  Put32(out + 12, s.musicVolume);
  Put32(out + 20, s.viewSize);
  Put32(out + 24, s.controlDevice);
  for (int i = 0; i < kKeyBindingCount; ++i) Put32(out + 28 + 4 * i, s.bindings[i]);
}

Settings CurrentSettings() {
  Settings s;
  s.difficulty = NewGameDifficulty;
  s.effectsVolume = EffectsVolume;
  s.musicVolume = MusicVolume;
  s.viewSize = ViewSize;
  s.controlDevice = ControlDevice;
  std::memcpy(s.bindings, KeyBindings, sizeof s.bindings);
  return s;
}

void ResetKeyBindings() { std::memcpy(KeyBindings, kDefaultKeyBindings, sizeof KeyBindings); }

void LoadSettingsFile() {
  // A missing file must not end the program, so errors are made non-fatal for the read and the
  // earlier mode is put back afterwards. With no data, ParseSettings gives false and the defaults
  // are used.
  bool fatal = SetErrorsFatal(false);
  uint32_t length = 0;
  void* data = LoadFile(kSettingsFileName, &length);
  SetErrorsFatal(fatal);
  Settings s;
  bool valid = ParseSettings(static_cast<const uint8_t*>(data), length, &s);
  if (data) FreePointer(data);
  if (valid) {
    ApplySettings(s);
    return;
  }
  s = DefaultSettings();
  // SaveSettingsFile collects its values from the globals, so these, the two volumes included,
  // have to hold the defaults before it is called. ApplySettings afterwards passes them on to the
  // sound and the view.
  NewGameDifficulty = s.difficulty;
  ControlDevice = s.controlDevice;
  ViewSize = s.viewSize;
  std::memcpy(KeyBindings, s.bindings, sizeof KeyBindings);
  EffectsVolume = s.effectsVolume;
  MusicVolume = s.musicVolume;
  SaveSettingsFile();
  ApplySettings(s);
}

void SaveSettingsFile() {
  uint8_t bytes[kSettingsFileSize];
  EncodeSettings(CurrentSettings(), bytes);
  bool fatal = SetErrorsFatal(false);
  SaveFile(kSettingsFileName, bytes, kSettingsFileSize);  // a failed write keeps the game going
  SetErrorsFatal(fatal);
}

uint32_t InputMaskFromKeys(uint8_t* keys, bool* crouch) {
  // The remainder keeps the index inside the key table whatever the binding holds.
  auto held = [&](int action) { return (keys[KeyBindings[action] % kKeyCodes] & kKeyHeld) != 0; };
  uint32_t mask = 0;
  bool strafe = held(kActionStrafe);
  if (held(kActionForward)) mask |= kInputForward;
  if (held(kActionBackward)) mask |= kInputBackward;
  // With the strafe key down, the turn keys give the sidestep bits instead. The dedicated sidestep
  // keys below set the same bits, so using both together changes nothing more.
  if (held(kActionTurnLeft)) mask |= strafe ? kInputStrafeLeft : kInputTurnLeft;
  if (held(kActionTurnRight)) mask |= strafe ? kInputStrafeRight : kInputTurnRight;
  if (held(kActionSidestepLeft)) mask |= kInputStrafeLeft;
  if (held(kActionSidestepRight)) mask |= kInputStrafeRight;
  if (held(kActionRun)) mask |= kInputRun;
  if (held(kActionFire)) mask |= kInputAttack;
  if (held(kActionUse)) mask |= kInputUse;
  if (held(kActionLookUp)) mask |= kInputLookUp;
  if (held(kActionLookDown)) mask |= kInputLookDown;
  // Centring has no bit of its own: it is sent as look up and look down together, which is also
  // what holding both look keys gives.
  if (held(kActionCentreView)) mask |= kInputLookUp | kInputLookDown;
  // The map toggles on a press: a tap let go before this frame read the keys counts.
  uint8_t& map = keys[KeyBindings[kActionMap] % kKeyCodes];
  if (map & (kKeyHeld | kKeyPressed)) mask |= kInputMap;
  // Uses up the press but leaves the held bit, so a short tap gives the map bit for one frame and
  // a held key gives it on every frame.
  map &= static_cast<uint8_t>(~kKeyPressed);
  if (keys[kPauseKeyCode] & kKeyHeld) mask |= kInputPause;
  uint8_t& jump = keys[KeyBindings[kActionJump] % kKeyCodes];
  // Tests the press, not the hold, and then clears the whole byte. Actions tested above have
  // already read their keys; crouch is read below and would see a shared key as released.
  if (jump & kKeyPressed) {
    mask |= kInputJump;
    jump = 0;
  }
  if (crouch) *crouch = held(kActionCrouch);
  return mask;
}

// The queue is emptied before the mask is built, so a hot key that opens the options menu has its
// new bindings used in this same frame.
uint32_t ReadInput() {
  while (int key = PollKey()) ServeHotKey(key);
  return InputMaskFromKeys(KeyStates, &CrouchHeld);
}

// Shows a cleared frame, then the picture if it can be locked and fits, and waits for input before
// ending the process. A missing picture only leaves the screen cleared.
void QuitToSystem() {
  ClearScreenTo(0);
  ShowFrame();
  StopAllSounds();
  StartMusicTrack(kQuitMusicTrack);
  uint32_t size = 0;
  if (const uint8_t* picture = LockShapeResource(kQuitPicture, &size)) {
    if (ShapeFits(picture, size, 0)) DrawShapeOpaque(0, 0, picture);
    ReleaseResource(kQuitPicture, kTypeGraphics);
  }
  ShowFrame();
  ShowPaletteResource(kQuitPalette);
  WaitForInput(0);
  ExitProcess(0);
}

int SaveScreenshot() {
  char name[16];
  // The remainder keeps the number to five digits, so the name takes at most 13 bytes with its
  // terminator; after 99999 the names start again at 00000.
  std::snprintf(name, sizeof name, "Scr%05u.BMP", static_cast<unsigned>(ScreenshotNumber % 100000));
  ++ScreenshotNumber;
  ImageRecord image{640, 480, 8, DrawingTarget, CurrentPalette};
  // The image record describes 640 x 480 pixels with no gap between rows, so any other layout is
  // refused with 1. The screenshot number has already moved on by then.
  if (!DrawingTarget || DrawingPitch != 640 || ScreenWidth != 640 || ScreenHeight != 480) return 1;
  bool fatal = SetErrorsFatal(false);
  int result = SaveBmp(&image, name);
  SetErrorsFatal(fatal);
  return result;
}
