// The key configuration files: "Prefs.txt" names the one the game loads; that file
// holds the 40 key bindings, the physics settings, the Impactview option and four
// tuning vectors of the plans.
#pragma once

#include <cstdint>

#include "host/windows.h"
#include "shell/RefString.h"

struct KeyBinding {
  int16_t flags;  // 1 bound, +8 with Ctrl, +4 with Shift; 0 before a file was read
  int16_t key;    // virtual-key code, 0 for none
  int16_t listIndex;  // the key's place in the Controls dialog's key list
};

constexpr int kKeyBindingCount = 40;
constexpr const char* kKeyboardConfigFile = "Data\\DftKeybd.cfg";
constexpr const char* kJoystickConfigFile = "Data\\DftStick.cfg";

extern KeyBinding KeyBindings[kKeyBindingCount];
extern const KeyBinding DefaultKeyBindings[kKeyBindingCount];
extern const char* const KeyFunctionNames[kKeyBindingCount];
extern CRefString keyConfigName;
extern BYTE impactviewOn;

bool LoadPreferences(HWND window, const char* name);
int LoadKeyConfig(HWND window, const char* path, const char* defaultPath, KeyBinding* bindings);
bool SavePreferences(HWND window, const char* name);
