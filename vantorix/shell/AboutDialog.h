// The start-up dialog 314 (Play or Setup, with the version texts) and the Debug
// Parameters dialog 321.
#pragma once

#include "host/windows.h"

// Controls of dialog 314.
enum StartupDialogControl {
  kStartupPlay = 1031,
  kStartupSetup = 1032,
  kStartupFirstVersionText = 1000,  // 1000-1004: the version keys, replaced by their values
  kStartupLastVersionText = 1004,
};

INT_PTR CALLBACK StartupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL AboutDlgInit(HWND dialog);
BOOL AboutDlgCommand(HWND dialog, int control);
INT_PTR CALLBACK DebugParamsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
