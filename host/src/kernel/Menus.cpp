// Menus: built from the program's resource tables or by calls, the menu bar, the
// system menu, check and enable states, and choosing an item (a person or a script).
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "host/resources.h"
#include "host/winbase.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"

namespace host {
namespace {

struct MenuItem {
  std::string text;
  UINT id = 0;
  UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, MF_HELP
  HMENU sub = nullptr;
};

// A menu reached through a handle. Popups hang from their parent's items by handle too, not by
// pointer, so each walk down the tree looks them up again with Find.
struct Menu : KernelObject {
  std::vector<MenuItem> items;
  bool popup = false;
};

// The flags an item keeps besides its kind. Masking with these drops bits that only steer a call,
// such as MF_BYPOSITION.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP;

std::shared_ptr<Menu> Find(HMENU h) { return h ? Lookup<Menu>(h) : nullptr; }

HMENU NewMenu(bool popup) {
  auto m = std::make_shared<Menu>();
  m->popup = popup;
  return static_cast<HMENU>(AddObject(m));
}

// Turns a resource table into live menus, calling itself for each popup. The items are copied, so
// later changes to the menu leave the table as it was.
HMENU Build(const MenuItemResource* items, size_t count, bool popup) {
  HMENU h = NewMenu(popup);
  auto m = Find(h);
  for (size_t i = 0; i < count; ++i) {
    const MenuItemResource& r = items[i];
    MenuItem it;
    it.text = r.text ? r.text : "";
    it.id = r.id;
    it.flags = r.flags & (kStateFlags | MF_SEPARATOR | MF_POPUP);
    // An entry with neither text nor a popup is a separator, even if the table does not flag it
    // so.
    if (!r.text && !(r.flags & MF_POPUP)) it.flags |= MF_SEPARATOR;
    if (r.flags & MF_POPUP) it.sub = Build(r.items, r.itemCount, true);
    m->items.push_back(it);
  }
  return h;
}

// The item an id or position names, searching popups for an id; and the menu holding it.
MenuItem* Locate(HMENU h, UINT item, UINT flags, std::shared_ptr<Menu>* holder = nullptr, int* index = nullptr) {
  // By position, only this menu is searched. By command, the search goes depth first through the
  // popups and skips separators and popup items themselves. The pointer goes into the menu's item
  // list, so adding or removing items there makes it invalid.
  auto m = Find(h);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (holder) *holder = m;
    if (index) *index = static_cast<int>(item);
    return &m->items[item];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      // The holder may be a nested popup and not the menu passed in; `index` counts within the
      // holder.
      if (holder) *holder = m;
      if (index) *index = static_cast<int>(i);
      return &it;
    }
    if (it.sub)
      if (MenuItem* found = Locate(it.sub, item, flags, holder, index)) return found;
  }
  return nullptr;
}

// Popups go before the menu that holds them, and `m` keeps the item list alive during the walk. A
// handle that finds no menu is ignored.
void Destroy(HMENU h) {
  auto m = Find(h);
  if (!m) return;
  for (MenuItem& it : m->items)
    if (it.sub) Destroy(it.sub);
  RemoveObject(h);
}

HMENU StandardSystemMenu() {
  static const MenuItemResource items[] = {
      {"&Restore", SC_RESTORE, MF_GRAYED}, {"&Move", SC_MOVE},           {"&Size", SC_SIZE},
      {"Mi&nimize", SC_MINIMIZE},          {"Ma&ximize", SC_MAXIMIZE},   {nullptr, 0, MF_SEPARATOR},
      {"&Close\tAlt+F4", SC_CLOSE}};
  return Build(items, std::size(items), true);
}

// The popup of `menu` (recursively) that holds the command `id`, and its position.
bool PopupHolding(HMENU menu, UINT id, HMENU& popup, int& pos) {
  auto m = Find(menu);
  if (!m) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (!it.sub) continue;
    auto sub = Find(it.sub);
    if (!sub) continue;
    // A popup's own commands are checked before its nested popups.
    for (const MenuItem& s : sub->items)
      if (!s.sub && !(s.flags & MF_SEPARATOR) && s.id == id) {
        popup = it.sub;
        // The popup's place in its parent, which WM_INITMENUPOPUP carries. A command lying
        // directly on the top menu is in no popup, so the search answers false for it.
        pos = static_cast<int>(i);
        return true;
      }
    if (PopupHolding(it.sub, id, popup, pos)) return true;
  }
  return false;
}

// Overwrites the whole item. `idOrPopup` is a menu handle when MF_POPUP is set and a command id
// otherwise. The text is copied, so the caller's buffer need not outlive the call.
void SetItem(MenuItem& it, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  it.flags = flags & (kStateFlags | MF_SEPARATOR | MF_POPUP);
  it.sub = nullptr;
  it.id = 0;
  if (flags & MF_POPUP)
    it.sub = reinterpret_cast<HMENU>(idOrPopup);
  else
    it.id = static_cast<UINT>(idOrPopup);
  it.text = (flags & MF_SEPARATOR) || !text ? "" : text;
}

}  // namespace

HMENU LoadMenuByName(HINSTANCE instance, const std::string& name) {
  // "#12" names the menu with number 12; a lone "#" is taken as an ordinary name.
  if (name.size() > 1 && name[0] == '#') return LoadMenuA(instance, MAKEINTRESOURCE(std::atoi(name.c_str() + 1)));
  return LoadMenuA(instance, name.c_str());
}

void DestroyMenusOf(Window& w) {
  // Only a top-level window's menu is destroyed, the same test by which GetMenu and SetMenu treat
  // the field as a menu.
  if (w.menu && IsTopLevel(w)) Destroy(w.menu);
  if (w.sysMenu) Destroy(w.sysMenu);
  w.menu = nullptr;
  w.sysMenu = nullptr;
}

void OpenMenuBar(HWND top, bool system, int key) { TheBackend().OpenMenu(RootWindowOf(top), system, key); }

void ResetMenus() {}

// Before a menu shows: WM_INITMENU, then WM_INITMENUPOPUP for the popup.
void InitMenuPopup(HWND top, HMENU popup, int pos, bool system) {
  // The low word is the popup's position and the high word is 1 for the system menu.
  SendMessageA(top, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELONG(pos, system ? 1 : 0));
}

// The standard system menu items follow the window's state, as Windows keeps them.
void UpdateSystemMenu(HWND top) {
  auto w = FindWindowObject(top);
  // Builds the system menu if the window has none yet, so the states below have items to act on.
  HMENU sys = GetSystemMenu(top, FALSE);
  if (!w || !sys) return;
  auto set = [&](UINT id, bool on) { EnableMenuItem(sys, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  set(SC_RESTORE, w->iconic);
  set(SC_MOVE, !w->iconic);
  set(SC_SIZE, !w->iconic && (w->style & WS_THICKFRAME));
  set(SC_MINIMIZE, !w->iconic && (w->style & WS_MINIMIZEBOX));
  set(SC_MAXIMIZE, (w->style & WS_MAXIMIZEBOX) != 0);
}

// The system items are brought up to date before WM_INITMENU, so a program's handler can still
// change them and has the last word.
void EnterMenu(HWND top, bool system) {
  auto w = FindWindowObject(top);
  if (!w) return;
  if (system) UpdateSystemMenu(top);
  SendMessageA(top, WM_INITMENU, reinterpret_cast<WPARAM>(system ? GetSystemMenu(top, FALSE) : w->menu), 0);
}

// A person or a script chooses the command `id`: the program's own commands come as
// WM_COMMAND, the system menu's as WM_SYSCOMMAND, both posted as Windows does.
bool ChooseMenuItem(HWND top, UINT id, bool system, bool announce) {
  // Looks the command up, sends the opening messages if `announce` is set, then posts the command.
  // False means there was no window, no menu, no such item or a disabled one, and nothing was
  // posted.
  auto w = FindWindowObject(top);
  if (!w) return false;
  HMENU bar = system ? GetSystemMenu(top, FALSE) : w->menu;
  if (!bar) return false;
  if (announce) {
    EnterMenu(top, system);
    HMENU popup = nullptr;
    int pos = 0;
    if (system)
      InitMenuPopup(top, bar, 0, true);
    else if (PopupHolding(bar, id, popup, pos))
      InitMenuPopup(top, popup, pos, false);
  }
  // Read only after the messages above, since programs often enable or grey items while handling
  // them. Read earlier, it would judge by stale states.
  UINT state = GetMenuState(bar, id, MF_BYCOMMAND);
  if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) return false;
  if (system)
    PostMessageA(top, WM_SYSCOMMAND, id, 0);
  else
    PostMessageA(top, WM_COMMAND, MAKELONG(id, 0), 0);
  return true;
}

void RegisterMenuScriptKinds() {
  // menu <id>: the command of the main window's menu bar, as if chosen.
  RegisterScriptKind("menu", [](const std::vector<std::string>& args) {
    // The queued action needs its own copy, as `args` is only a reference to the caller's list.
    std::vector<std::string> a = args;
    QueueHostAction([a] {
      HWND top = MainWindow();
      for (const std::string& s : a) {
        // Base 0 accepts both decimal and 0x hex; text that is no number becomes 0.
        UINT id = static_cast<UINT>(std::strtoul(s.c_str(), nullptr, 0));
        if (!top || !ChooseMenuItem(top, id, false, true))
          std::fprintf(stderr, "host: script: menu: no enabled item %s\n", s.c_str());
      }
    });
  });
  // command <id>: WM_COMMAND posted to the main window, for commands no menu item carries.
  RegisterScriptKind("command", [](const std::vector<std::string>& args) {
    std::vector<std::string> a = args;
    QueueHostAction([a] {
      HWND top = MainWindow();
      for (const std::string& s : a) {
        UINT id = static_cast<UINT>(std::strtoul(s.c_str(), nullptr, 0));
        // No menu is consulted, so the command is posted even where an item with this id is
        // greyed.
        if (top) PostMessageA(top, WM_COMMAND, MAKELONG(id, 0), 0);
        else std::fprintf(stderr, "host: script: command: no main window for %s\n", s.c_str());
      }
    });
  });
  // sysmenu <id|close|minimize|restore|move|size|maximize>
  RegisterScriptKind("sysmenu", [](const std::vector<std::string>& args) {
    std::vector<std::string> a = args;
    QueueHostAction([a] {
      static const struct {
        const char* name;
        UINT id;
      } names[] = {{"close", SC_CLOSE},   {"minimize", SC_MINIMIZE}, {"restore", SC_RESTORE},
                   {"move", SC_MOVE},     {"size", SC_SIZE},         {"maximize", SC_MAXIMIZE}};
      // The active window comes first, so a dialog in front gets the command before the main
      // window does.
      HWND top = GetActiveWindow() ? GetActiveWindow() : MainWindow();
      for (const std::string& s : a) {
        // The number is tried first and a known name then replaces it: "Close" parses as 0 and
        // becomes SC_CLOSE.
        UINT id = static_cast<UINT>(std::strtoul(s.c_str(), nullptr, 0));
        for (auto& n : names)
          if (EqualsNoCase(s, n.name)) id = n.id;
        if (!top || !ChooseMenuItem(top, id, true, true))
          std::fprintf(stderr, "host: script: sysmenu: no enabled item %s\n", s.c_str());
      }
    });
  });
}

}  // namespace host

using host::FindWindowObject;

// Builds a new menu on each call, so two loads of one resource can be changed apart. The instance
// plays no part; the program's resource tables are searched in order and the first match wins.
HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
  const host::ProgramResources* r = host::ProgramResourceTables();
  if (r && name) {
    for (size_t i = 0; i < r->menuCount; ++i) {
      const host::MenuResource& m = r->menus[i];
      // A number matches only entries without a name, and a string only named ones, ignoring case.
      bool match = IS_INTRESOURCE(name) ? (!m.name && m.id == static_cast<UINT>(reinterpret_cast<uintptr_t>(name)))
                                        : (m.name && host::EqualsNoCase(m.name, name));
      if (match) return host::Build(m.items, m.itemCount, false);
    }
  }
  SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
  return nullptr;
}

HMENU CreateMenu() { return host::NewMenu(false); }
HMENU CreatePopupMenu() { return host::NewMenu(true); }

BOOL DestroyMenu(HMENU h) {
  // Checked here because Destroy gives no sign of an unknown handle.
  if (!host::Find(h)) return FALSE;
  host::Destroy(h);
  return TRUE;
}

HMENU GetMenu(HWND h) {
  auto w = FindWindowObject(h);
  return w && host::IsTopLevel(*w) ? w->menu : nullptr;
}

// The earlier menu is only detached, not destroyed, so a program can switch between menus and
// still owns the one it took off.
BOOL SetMenu(HWND h, HMENU menu) {
  auto w = FindWindowObject(h);
  if (!w || !host::IsTopLevel(*w)) return FALSE;
  if (menu && !host::Find(menu)) return FALSE;
  // Measured before and after, because a menu bar can change the height of the client area.
  // WM_SIZE is sent only if it did.
  RECT before;
  GetClientRect(h, &before);
  w->menu = menu;
  RECT after;
  GetClientRect(h, &after);
  if (after.bottom != before.bottom) SendMessageA(h, WM_SIZE, SIZE_RESTORED, MAKELONG(after.right, after.bottom));
  host::TheBackend().WindowChanged(h);
  return TRUE;
}

BOOL DrawMenuBar(HWND h) {
  if (!FindWindowObject(h)) return FALSE;
  host::TheBackend().RedrawWindow(h);
  return TRUE;
}

// With `revert`, the window's copy is destroyed and null returned; the next plain call builds a
// standard one. Handles got before a revert are no longer good.
HMENU GetSystemMenu(HWND h, BOOL revert) {
  auto w = FindWindowObject(h);
  if (!w) return nullptr;
  if (revert) {
    if (w->sysMenu) host::Destroy(w->sysMenu);
    w->sysMenu = nullptr;
    return nullptr;
  }
  if (!w->sysMenu) w->sysMenu = host::StandardSystemMenu();
  return w->sysMenu;
}

HMENU GetSubMenu(HMENU h, int pos) {
  host::MenuItem* it = pos < 0 ? nullptr : host::Locate(h, static_cast<UINT>(pos), MF_BYPOSITION);
  return it ? it->sub : nullptr;
}

int GetMenuItemCount(HMENU h) {
  auto m = host::Find(h);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU h, int pos) {
  host::MenuItem* it = pos < 0 ? nullptr : host::Locate(h, static_cast<UINT>(pos), MF_BYPOSITION);
  // A popup item has no command id, so it answers -1 just as a missing position does.
  if (!it || it->sub) return static_cast<UINT>(-1);
  return it->id;
}

UINT GetMenuState(HMENU h, UINT item, UINT flags) {
  host::MenuItem* it = host::Locate(h, item, flags);
  if (!it) return static_cast<UINT>(-1);
  UINT state = it->flags & (host::kStateFlags | MF_SEPARATOR | MF_POPUP);
  // A popup's item count goes in bits 8 to 15: MF_POPUP (0x10) with five items gives 0x510.
  if (it->sub) state |= static_cast<UINT>(GetMenuItemCount(it->sub) & 0xFF) << 8;
  return state;
}

int GetMenuStringA(HMENU h, UINT item, LPSTR buffer, int size, UINT flags) {
  host::MenuItem* it = host::Locate(h, item, flags);
  if (!it) return 0;
  // Without a buffer, the answer is the full length, not counting the closing zero.
  if (!buffer || size <= 0) return static_cast<int>(it->text.size());
  // Cuts the text to fit: "Edit" into a buffer of 3 stores "Ed" and returns 2.
  std::snprintf(buffer, static_cast<size_t>(size), "%s", it->text.c_str());
  return static_cast<int>(std::strlen(buffer));
}

DWORD CheckMenuItem(HMENU h, UINT item, UINT flags) {
  host::MenuItem* it = host::Locate(h, item, flags);
  if (!it) return static_cast<DWORD>(-1);
  DWORD old = it->flags & MF_CHECKED;
  // Only the check bit changes. MF_UNCHECKED is 0, so leaving out MF_CHECKED clears it.
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU h, UINT item, UINT flags) {
  host::MenuItem* it = host::Locate(h, item, flags);
  if (!it) return -1;
  // The old grey and disabled bits, 0 when the item was enabled, so a missing item needs the
  // separate answer -1.
  BOOL old = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

BOOL AppendMenuA(HMENU h, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  auto m = host::Find(h);
  if (!m) return FALSE;
  host::MenuItem it;
  host::SetItem(it, flags, idOrPopup, text);
  m->items.push_back(it);
  return TRUE;
}

BOOL InsertMenuA(HMENU h, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  std::shared_ptr<host::Menu> holder;
  int index = 0;
  // Position -1 is the Windows way to ask for the end of the menu.
  if (position == static_cast<UINT>(-1) && (flags & MF_BYPOSITION)) return AppendMenuA(h, flags & ~MF_BYPOSITION, idOrPopup, text);
  // With no such item, the new one goes at the end of `h` itself. If `h` is no menu at all,
  // AppendMenuA answers FALSE.
  if (!host::Locate(h, position, flags, &holder, &index)) return AppendMenuA(h, flags & ~MF_BYPOSITION, idOrPopup, text);
  host::MenuItem it;
  host::SetItem(it, flags & ~MF_BYPOSITION, idOrPopup, text);
  // The new item goes before the one found, in the menu that holds it: by command, that can be a
  // popup deep below `h`.
  holder->items.insert(holder->items.begin() + index, it);
  return TRUE;
}

BOOL ModifyMenuA(HMENU h, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  // The same flags serve twice: MF_BYPOSITION picks how the item is found, the rest become its new
  // state. The id is replaced too, so a caller who wants to keep it must pass it again.
  host::MenuItem* it = host::Locate(h, position, flags);
  if (!it) return FALSE;
  host::SetItem(*it, flags & ~MF_BYPOSITION, idOrPopup, text);
  return TRUE;
}

// Takes the item out but leaves its popup alive, so the program can attach it elsewhere or destroy
// it. DeleteMenu destroys the popup as well.
BOOL RemoveMenu(HMENU h, UINT position, UINT flags) {
  std::shared_ptr<host::Menu> holder;
  int index = 0;
  if (!host::Locate(h, position, flags, &holder, &index)) return FALSE;
  holder->items.erase(holder->items.begin() + index);
  return TRUE;
}

BOOL DeleteMenu(HMENU h, UINT position, UINT flags) {
  std::shared_ptr<host::Menu> holder;
  int index = 0;
  host::MenuItem* it = host::Locate(h, position, flags, &holder, &index);
  if (!it) return FALSE;
  // The popup goes first, as `it` points into the list and is no longer valid after the erase.
  if (it->sub) host::Destroy(it->sub);
  holder->items.erase(holder->items.begin() + index);
  return TRUE;
}
