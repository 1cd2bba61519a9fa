// The "Configure Keyboard" dialog (317): binds keys to the 40 control functions,
// switches between the two standard key configuration files, and can make the file in
// use the one loaded at start-up.
#pragma once

#include "host/windows.h"
#include "shell/KeyConfig.h"

enum ControlsDialogIds {
  kControlFunctions = 1008,
  kControlKeys = 1009,
  kControlSaveAs = 1011,
  kControlLoad = 1012,
  kControlCtrl = 1014,
  kControlShift = 1015,
  kControlJoystickFile = 1020,
  kControlKeyboardFile = 1021,
  kControlUseAsDefault = 1050,
  kControlCustomFile = 1052,
};

constexpr int kKeyListCount = 59;
struct KeyListEntry {
  const char* name;
  int16_t key;
};
extern const KeyListEntry KeyList[kKeyListCount];

INT_PTR CALLBACK ControlsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int SaveConfigAs(HWND window, KeyBinding* bindings);
int LoadConfigAs(HWND window, KeyBinding* bindings);
