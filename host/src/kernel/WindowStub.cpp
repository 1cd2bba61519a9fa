// Stands in for the window system until it is built.
#include "kernel/Screen.h"

namespace host {
void NotifyPresented(HWND) {}
}  // namespace host
