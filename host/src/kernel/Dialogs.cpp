// Dialogs from the program's templates, and their controls.
#include "kernel/Window.h"

namespace host {
bool IsDialogWindow(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  return w && w->dialog;
}
HWND ActiveDialog() { return nullptr; }
void RegisterControlClasses() {}
void ResetDialogs() {}
}  // namespace host
