// The settings file "Quel.Cfg", the key bindings, the per-frame input mask and the
// hot keys served while playing.
//
// "Quel.Cfg": 41 little-endian u32 values: version 257, difficulty, effects volume,
// music volume, a reserved word, view size, control device, then the 34 key codes.
#pragma once

#include <cstdint>

constexpr uint32_t kSettingsVersion = 257;
constexpr uint32_t kSettingsValueCount = 41;
constexpr uint32_t kSettingsFileSize = 4 * kSettingsValueCount;  // 164
constexpr const char* kSettingsFileName = "8:Quel.Cfg";
constexpr int kKeyBindingCount = 34;
constexpr int kBindableActions = 17;  // the ones the options menu shows
constexpr uint32_t kViewSizeCount = 12;
constexpr uint32_t kControlDeviceCount = 4;
constexpr uint32_t kPauseKeyCode = 110;

// Actions, by their index in KeyBindings.
enum Action : int {
  kActionForward, kActionBackward, kActionTurnLeft, kActionTurnRight, kActionSidestepLeft,
  kActionSidestepRight, kActionStrafe, kActionRun, kActionFire, kActionUse, kActionJump,
  kActionCrouch, kActionLookUp, kActionLookDown, kActionCentreView, kActionSpare, kActionMap,
};

// InputMask bits.
constexpr uint32_t kInputAttack = 0x1;
constexpr uint32_t kInputUse = 0x2;
constexpr uint32_t kInputRun = 0x4;
constexpr uint32_t kInputMap = 0x8;
constexpr uint32_t kInputPause = 0x20;
constexpr uint32_t kInputTurnLeft = 0x40;
constexpr uint32_t kInputTurnRight = 0x80;
constexpr uint32_t kInputForward = 0x100;
constexpr uint32_t kInputBackward = 0x200;
constexpr uint32_t kInputStrafeLeft = 0x400;
constexpr uint32_t kInputStrafeRight = 0x800;
constexpr uint32_t kInputLookUp = 0x1000;
constexpr uint32_t kInputLookDown = 0x2000;
constexpr uint32_t kInputJump = 0x10000;

extern const uint32_t kDefaultKeyBindings[kKeyBindingCount];

extern uint32_t NewGameDifficulty;  // 0-3, taken by each new game
extern uint32_t ViewSize;           // 0 (largest) to 11
extern uint32_t ControlDevice;      // "Keyboard", "Mouse", "Joystick", "JoyPad"
extern uint32_t KeyBindings[kKeyBindingCount];  // key codes, each below 128
extern uint32_t ScreenshotNumber;   // the next "Scr%05d.BMP"
extern bool CrouchHeld;             // action 11 held this frame
extern uint32_t WeaponRequest;      // a digit 1-7 pressed, 0 none

// The values of one settings file.
struct Settings {
  uint32_t difficulty = 1;
  uint32_t effectsVolume = 255;
  uint32_t musicVolume = 200;
  uint32_t viewSize = 3;
  uint32_t controlDevice = 0;
  uint32_t bindings[kKeyBindingCount] = {};
};

Settings DefaultSettings();
// The file's values when it is whole and every value is in range, else false.
bool ParseSettings(const uint8_t* data, uint32_t length, Settings* out);
void EncodeSettings(const Settings& settings, uint8_t out[kSettingsFileSize]);
Settings CurrentSettings();

void ResetKeyBindings();
void LoadSettingsFile();
void SaveSettingsFile();

// The held controls of keyStates by the bindings. The jump key counts once per press:
// its state byte is cleared when it gives the jump bit.
uint32_t InputMaskFromKeys(uint8_t* keyStates, bool* crouch);
// Serves the hot keys from the key queue, then gives the held controls.
uint32_t ReadInput();
// Esc while playing: the quit screen, then the process exit with code 0.
[[noreturn]] void QuitToSystem();
int SaveScreenshot();
