// The least bodies of the calls into the subsystems that are not built yet (see
// Seams.h). Each subsystem's own work replaces its section.
#include "shell/Seams.h"

#include <cstdarg>
#include <cstdio>

#include "host/mmsystem.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"

std::vector<std::string>* seamTrace = nullptr;
bool seamTraceClock = false;

void SeamTrace(const char* format, ...) {
  if (!seamTrace) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  seamTrace->emplace_back(line);
  if (seamTraceClock) seamTrace->back() += " @" + std::to_string(timeGetTime());
}

// ---- graphics


// ---- network play

NetSetup NetSetupState;
void CheckGodsInventory() { SeamTrace("CheckGodsInventory"); }

// ---- developer dialogs: each closes on OK or Cancel

namespace {
INT_PTR CloseOnButton(HWND dialog, UINT message, WPARAM wParam) {
  if (message == WM_INITDIALOG) return 1;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
    return 1;
  }
  return 0;
}
}  // namespace

// The network dialogs' procedures (their templates are not built yet, so neither opens).
INT_PTR CALLBACK NetSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return CloseOnButton(dialog, message, wParam);
}
INT_PTR CALLBACK NetPeriodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return CloseOnButton(dialog, message, wParam);
}
