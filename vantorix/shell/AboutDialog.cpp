/*
 * Runs the start-up dialog and a plain OK or Cancel dialog, which end with 1 or 0 as the answer
 * for their caller. While the start-up dialog opens, the text of each version control serves as a
 * key, is looked up in the version resource of the dialog's module and gives way to the value
 * found. The font for these texts sits in one file-wide handle from WM_INITDIALOG to WM_DESTROY,
 * so the code expects one start-up dialog at a time.
 */
#include "shell/AboutDialog.h"

#include <cstring>

#include "shell/Application.h"
#include "shell/GdiHelpers.h"

namespace {
// The font made for the version texts; the dialog's own font is never ours to delete.
HFONT versionFont = nullptr;
}  // namespace

BOOL AboutDlgInit(HWND dialog) {
  CenterWindow(dialog, GetParent(dialog));
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLong(dialog, GWL_HINSTANCE));
  char file[MAX_PATH];
  GetModuleFileName(instance, file, MAX_PATH);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSize(file, &handle);
  HGLOBAL memory = nullptr;
  void* version = nullptr;
  if (size) {
    memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory) {
      version = GlobalLock(memory);
      // On failure version becomes null, which skips the lookups below, while memory stays set so
      // that the block is still unlocked and freed.
      if (version && !GetFileVersionInfo(file, handle, size, version)) version = nullptr;
    }
  }
  // Each path is the prefix and one key, built afresh.
  CRefString prefix(theApp.strings.Load(theApp.instance, kStringVersionPath));
  for (int id = kStartupFirstVersionText; version && id <= kStartupLastVersionText; ++id) {
    char key[MAX_PATH];
    GetDlgItemText(dialog, id, key, MAX_PATH);
    CRefString path = prefix + key;
    void* value = nullptr;
    UINT length = 0;
    // The value points into the locked block, so the block is released only after the loop. A
    // missing or empty value leaves the key standing in the control.
    if (VerQueryValue(version, path, &value, &length) && length > 0 && value && *static_cast<char*>(value))
      SetDlgItemText(dialog, id, static_cast<const char*>(value));
  }
  if (memory) {
    GlobalUnlock(memory);
    GlobalFree(memory);
  }
  versionFont = CreateFont(14, 0, 0, 0, FW_DONTCARE, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS,
                           theApp.strings.Load(theApp.instance, kStringFontFace));
  if (versionFont)
    for (int id = kStartupFirstVersionText; id <= kStartupLastVersionText; ++id)
      SendDlgItemMessage(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(versionFont), TRUE);
  return TRUE;
}

BOOL AboutDlgCommand(HWND dialog, int control) {
  if (control != IDCANCEL && control != kStartupPlay && control != kStartupSetup) return FALSE;
  // Cancel counts as Play: both end with 1, and only Setup ends with 0.
  EndDialog(dialog, control == kStartupSetup ? 0 : 1);
  return TRUE;
}

INT_PTR CALLBACK StartupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return AboutDlgInit(dialog);
    case WM_COMMAND: AboutDlgCommand(dialog, LOWORD(wParam)); return 0;
    case WM_DESTROY:
      DeleteGdiObject(versionFont);
      versionFont = nullptr;
      return 0;
    default: return 0;
  }
}

INT_PTR CALLBACK DebugParamsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: CenterWindow(dialog, GetParent(dialog)); return 1;
    case WM_COMMAND: {
      int control = LOWORD(wParam);
      if (control != IDOK && control != IDCANCEL) return 0;
      if (HIWORD(wParam) == 0) EndDialog(dialog, control == IDOK ? 1 : 0);
      return 1;
    }
    default: return 0;
  }
}
