/*
 * Edits the global key bindings in place while the dialog is open. On opening, the current
 * bindings are copied into a state block kept in the window's user data, and both lists are
 * filled; after that each choice of key or modifier changes the global table at once. OK therefore
 * has nothing to copy and just closes, saving the configuration name as the default if asked,
 * while Cancel writes the copy back. The dialog's ends all pass through FreeState, which releases
 * the block.
 */
#include "shell/ControlsDialog.h"

#include <cstring>
#include <new>

#include "host/crt.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"

// The row number is both the index in the key list box and the listIndex stored in a binding, so
// moving a row changes what stored bindings show. The numbers are Windows virtual-key codes:
// "Enter Key" is row 4 with code 13. The last row, 58, has code 0 and unbinds a function.
const KeyListEntry KeyList[kKeyListCount] = {
    {"Up Arrow", 38}, {"Down Arrow", 40}, {"Left Arrow", 37}, {"Right Arrow", 39}, {"Enter Key", 13},
    {"Esc Key", 27},  {"Tab Key", 9},     {"Space Bar", 32},  {"Left Mouse Button", 1}, {"Right Mouse Button", 2},
    {"F1", 112},      {"F2", 113},        {"F3", 114},        {"F4", 115},        {"F5", 116},
    {"F6", 117},      {"F7", 118},        {"F8", 119},        {"F9", 120},        {"F10", 121},
    {"F11", 122},     {"F12", 123},       {"a", 65},          {"b", 66},          {"c", 67},
    {"d", 68},        {"e", 69},          {"f", 70},          {"g", 71},          {"h", 72},
    {"i", 73},        {"j", 74},          {"m", 77},          {"n", 78},          {"o", 79},
    {"p", 80},        {"q", 81},          {"r", 82},          {"s", 83},          {"t", 84},
    {"x", 88},        {"y", 89},          {"z", 90},          {"NUMPAD 0", 96},   {"NUMPAD 1", 97},
    {"NUMPAD 2", 98}, {"NUMPAD 3", 99},   {"NUMPAD 4", 100},  {"NUMPAD 5", 101},  {"NUMPAD 6", 102},
    {"NUMPAD 7", 103}, {"NUMPAD 8", 104}, {"NUMPAD 9", 105},  {"Decimal Point", 110}, {"Plus", 107},
    {"Minus", 109},   {"*", 106},         {"/", 111},         {"UnMapped", 0},
};

namespace {

constexpr int kOutOfMemoryString = 36;

// Belongs to one open dialog and owns its three arrays. savedBindings holds the table as it was on
// opening, for Cancel.
struct ControlsState {
  KeyBinding* savedBindings;
  int16_t configSource;  // 0 custom file, 1 standard keyboard file, 2 standard joystick file
  char* keyboardFile;
  char* joystickFile;
};

// Gives null when memory runs out; the caller releases the copy with delete[].
char* CopyText(const char* text) {
  char* copy = new (std::nothrow) char[std::strlen(text) + 1];
  if (copy) std::strcpy(copy, text);
  return copy;
}

ControlsState* StateOf(HWND dialog) { return reinterpret_cast<ControlsState*>(GetWindowLong(dialog, GWL_USERDATA)); }

// Also copes with a half-built state, since delete[] accepts null, and with no state at all.
void FreeState(HWND dialog, INT_PTR result) {
  if (ControlsState* state = StateOf(dialog)) {
    delete[] state->savedBindings;
    delete[] state->keyboardFile;
    delete[] state->joystickFile;
    delete state;
  }
  // The slot is cleared before the dialog ends, so a command that still arrives finds no state and
  // is ignored instead of using freed memory.
  SetWindowLong(dialog, GWL_USERDATA, 0);
  EndDialog(dialog, result);
}

// Answers -1 when nothing is selected or the index lies outside the table. Callers must test for
// it, because ShowKey and SetFlag index KeyBindings unchecked.
int SelectedFunction(HWND dialog) {
  int f = static_cast<int>(SendDlgItemMessage(dialog, kControlFunctions, CB_GETCURSEL, 0, 0));
  return f >= 0 && f < kKeyBindingCount ? f : -1;
}

// Shows the key of the function in the key list; a stored index outside the list shows none.
void ShowKey(HWND dialog, int function) {
  // Setting the selection by message sends no CBN_SELCHANGE, so showing a key does not bind it
  // again.
  SendDlgItemMessage(dialog, kControlKeys, CB_SETCURSEL, static_cast<WPARAM>(KeyBindings[function].listIndex), 0);
}

void SelectFirstFunction(HWND dialog) {
  SendDlgItemMessage(dialog, kControlFunctions, CB_SETCURSEL, 0, 0);
  ShowKey(dialog, 0);
}

// After a change by hand the bindings no longer match a standard file, so neither file may stay
// ticked.
void MarkCustom(HWND dialog, ControlsState* state) {
  state->configSource = 0;
  CheckDlgButton(dialog, kControlKeyboardFile, BST_UNCHECKED);
  CheckDlgButton(dialog, kControlJoystickFile, BST_UNCHECKED);
}

INT_PTR ControlsDlgInit(HWND dialog) {
  // The braces set the pointers to null, which lets FreeState run even if an allocation below
  // fails.
  auto* state = new (std::nothrow) ControlsState{};
  if (state) {
    state->savedBindings = new (std::nothrow) KeyBinding[kKeyBindingCount];
    state->keyboardFile = CopyText(kKeyboardConfigFile);
    state->joystickFile = CopyText(kJoystickConfigFile);
  }
  // Stored before the check, because FreeState finds the block through the window.
  SetWindowLong(dialog, GWL_USERDATA, reinterpret_cast<LONG_PTR>(state));
  if (!state || !state->savedBindings || !state->keyboardFile || !state->joystickFile) {
    AppPrintf(&theApp, "%s", theApp.strings.Load(theApp.instance, kOutOfMemoryString));
    FreeState(dialog, -1);
    return 1;
  }
  // Flags of 0 in the first binding are taken to mean that the table was never filled. The
  // defaults go in before the copy is made, so Cancel returns to them and not to an empty table.
  if (KeyBindings[0].flags == 0) std::memcpy(KeyBindings, DefaultKeyBindings, sizeof KeyBindings);
  std::memcpy(state->savedBindings, KeyBindings, sizeof KeyBindings);
  for (const char* name : KeyFunctionNames)
    SendDlgItemMessage(dialog, kControlFunctions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  for (const KeyListEntry& entry : KeyList)
    SendDlgItemMessage(dialog, kControlKeys, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name));
  SelectFirstFunction(dialog);
  if (KeyBindings[0].flags & 8)
    CheckDlgButton(dialog, kControlCtrl, BST_CHECKED);
  else if (KeyBindings[0].flags & 4)
    CheckDlgButton(dialog, kControlShift, BST_CHECKED);
  // With neither name matching, the source keeps its initial 0, a custom file, and the name is
  // shown in the dialog.
  if (std::strcmp(keyConfigName, state->keyboardFile) == 0) state->configSource = 1;
  if (std::strcmp(keyConfigName, state->joystickFile) == 0) state->configSource = 2;
  if (state->configSource == 1)
    CheckDlgButton(dialog, kControlKeyboardFile, BST_CHECKED);
  else if (state->configSource == 2)
    CheckDlgButton(dialog, kControlJoystickFile, BST_CHECKED);
  else
    SetDlgItemText(dialog, kControlCustomFile, keyConfigName);
  CenterWindow(dialog, GetParent(dialog));
  return 1;
}

// Changes one modifier bit and leaves the others: flags 5 with 8 switched on become 13, and 5 with
// 4 switched off become 1.
void SetFlag(int function, int16_t flag, bool on) {
  if (on)
    KeyBindings[function].flags = static_cast<int16_t>(KeyBindings[function].flags | flag);
  else
    KeyBindings[function].flags = static_cast<int16_t>(KeyBindings[function].flags & ~flag);
}

INT_PTR ControlsDlgCommand(HWND dialog, int id, HWND, int notification) {
  ControlsState* state = StateOf(dialog);
  // There is no state before WM_INITDIALOG has run or after FreeState, so such commands are left
  // unhandled.
  if (!state) return 0;
  switch (id) {
    case IDOK:
      if (notification != 0) return 1;
      if (IsDlgButtonChecked(dialog, kControlUseAsDefault) == BST_CHECKED) SavePreferences(dialog, keyConfigName);
      FreeState(dialog, 1);
      return 1;
    case IDCANCEL:
      if (notification != 0) return 1;
      // The copy has to be written back before FreeState deletes it.
      std::memcpy(KeyBindings, state->savedBindings, sizeof KeyBindings);
      FreeState(dialog, 0);
      return 1;
    case kControlFunctions: {
      int f = SelectedFunction(dialog);
      if (notification != CBN_SELCHANGE || f < 0) return 1;
      ShowKey(dialog, f);
      CheckDlgButton(dialog, kControlCtrl, (KeyBindings[f].flags & 8) ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kControlShift, (KeyBindings[f].flags & 4) ? BST_CHECKED : BST_UNCHECKED);
      return 1;
    }
    case kControlKeys: {
      int f = SelectedFunction(dialog);
      int k = static_cast<int>(SendDlgItemMessage(dialog, kControlKeys, CB_GETCURSEL, 0, 0));
      if (notification != CBN_SELCHANGE || f < 0 || k < 0 || k >= kKeyListCount) return 1;
      // Bit 1 goes into each binding made here, so its flags are never 0, the value that the
      // dialog's opening reads as an unfilled table. Choosing F1 with Ctrl ticked gives flags 9,
      // key 112 and listIndex 10.
      int16_t flags = 1;
      if (IsDlgButtonChecked(dialog, kControlCtrl) == BST_CHECKED) flags |= 8;
      if (IsDlgButtonChecked(dialog, kControlShift) == BST_CHECKED) flags |= 4;
      KeyBindings[f] = KeyBinding{flags, KeyList[k].key, static_cast<int16_t>(k)};
      MarkCustom(dialog, state);
      return 1;
    }
    case kControlCtrl:
    case kControlShift: {
      int f = SelectedFunction(dialog);
      if (notification != BN_CLICKED || f < 0) return 1;
      SetFlag(f, id == kControlCtrl ? 8 : 4, IsDlgButtonChecked(dialog, id) == BST_CHECKED);
      MarkCustom(dialog, state);
      return 1;
    }
    case kControlSaveAs:
      if (notification != BN_CLICKED) return 1;
      SaveConfigAs(dialog, KeyBindings);
      SetDlgItemText(dialog, kControlCustomFile, keyConfigName);
      return 1;
    case kControlLoad:
      if (notification != BN_CLICKED) return 1;
      LoadConfigAs(dialog, KeyBindings);
      MarkCustom(dialog, state);
      SetDlgItemText(dialog, kControlCustomFile, keyConfigName);
      SelectFirstFunction(dialog);
      return 1;
    case kControlKeyboardFile:
    case kControlJoystickFile: {
      // A click that leaves the button unticked loads nothing and keeps the present bindings.
      if (notification != BN_CLICKED || IsDlgButtonChecked(dialog, id) != BST_CHECKED) return 1;
      const char* file = id == kControlKeyboardFile ? state->keyboardFile : state->joystickFile;
      LoadKeyConfig(dialog, file, state->keyboardFile, KeyBindings);
      SelectFirstFunction(dialog);
      state->configSource = id == kControlKeyboardFile ? 1 : 2;
      // The name changes along with the bindings, so OK with "use as default" ticked saves this
      // file's name.
      keyConfigName = file;
      SetDlgItemText(dialog, kControlCustomFile, "");
      return 1;
    }
    default: return 0;
  }
}

}  // namespace

int SaveConfigAs(HWND, KeyBinding*) { return 0; }
int LoadConfigAs(HWND, KeyBinding*) { return 1; }

INT_PTR CALLBACK ControlsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return ControlsDlgInit(dialog);
    case WM_COMMAND:
      return ControlsDlgCommand(dialog, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    default: return 0;
  }
}
