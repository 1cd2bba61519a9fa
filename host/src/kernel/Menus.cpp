// Menus: loaded from the program's resource tables, the menu bar and the system menu.
#include "kernel/Window.h"

namespace host {
HMENU LoadMenuByName(HINSTANCE, const std::string&) { return nullptr; }
void DestroyMenusOf(Window&) {}
void OpenMenuBar(HWND, bool) {}
void ResetMenus() {}
}  // namespace host
