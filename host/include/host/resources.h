// A program's resource tables, written in C++ in the program's Resources.cpp and
// registered before WinMain runs (HOST_PROGRAM_RESOURCES).
#pragma once

#include <cstddef>

#include "host/wintypes.h"
#include "host/winuser.h"

namespace host {

struct StringResource {
  UINT id;
  const char* text;
};

struct VersionString {
  const char* key;  // "CompanyName", "FileDescription", "ProductVersion", ...
  const char* value;
};

struct VersionResource {
  WORD fileVersion[4];
  WORD productVersion[4];
  const char* translation;  // the StringFileInfo block name, e.g. "040904E4"
  const VersionString* strings;
  size_t stringCount;
};

// A drive letter the program expects besides C:, which is always the program's folder.
// The folder is relative to the program's folder; HOST_DRIVE_<letter> overrides it.
struct DriveResource {
  char letter;
  const char* folder;
  UINT type;          // DRIVE_CDROM, DRIVE_FIXED, ...
  const char* label;  // volume label
};

// A menu item: a command ({"&Open", 101}), a separator ({nullptr, 0, MF_SEPARATOR}) or a
// popup with its items ({"&File", kFileItems}). Flags: MF_GRAYED, MF_DISABLED, MF_CHECKED,
// MF_HELP (the item and those after it go to the right of the bar).
struct MenuItemResource {
  const char* text = nullptr;
  UINT id = 0;
  UINT flags = 0;
  const MenuItemResource* items = nullptr;
  size_t itemCount = 0;
  constexpr MenuItemResource(const char* t, UINT i, UINT f = 0) : text(t), id(i), flags(f) {}
  template <size_t N>
  constexpr MenuItemResource(const char* t, const MenuItemResource (&sub)[N], UINT f = 0)
      : text(t), flags(f | MF_POPUP), items(sub), itemCount(N) {}
};

// A menu bar, found by name ("AppMenu") or by number (MAKEINTRESOURCE(id)).
struct MenuResource {
  const char* name;  // null for a numbered menu
  UINT id;
  const MenuItemResource* items;
  size_t itemCount;
};

// A control of a dialog template: the class ("BUTTON", "EDIT", "STATIC", "LISTBOX",
// "COMBOBOX"), its text (a STATIC with SS_ICON names its icon), id, position and size
// in dialog units, and styles. WS_CHILD and WS_VISIBLE are always added.
struct DialogControlResource {
  const char* className;
  const char* text;
  int id;
  short x, y, cx, cy;
  DWORD style;
  DWORD exStyle = 0;
};

// A dialog template, found by name or number. Position and size are in dialog units of
// its font; the position is from the owner's client area unless DS_CENTER is given.
struct DialogResource {
  const char* name;  // null for a numbered dialog
  UINT id;
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  const char* caption;
  const char* fontName;
  WORD pointSize;
  const DialogControlResource* controls;
  size_t controlCount;
};

struct ProgramResources {
  const char* program;  // the program file's base name, e.g. "dxprep"
  const StringResource* strings = nullptr;
  size_t stringCount = 0;
  const VersionResource* version = nullptr;
  const DriveResource* drives = nullptr;
  size_t driveCount = 0;
  const MenuResource* menus = nullptr;
  size_t menuCount = 0;
  const DialogResource* dialogs = nullptr;
  size_t dialogCount = 0;
};

// Registers the program's tables; called once from a static initialiser.
void RegisterProgramResources(const ProgramResources* resources);
const ProgramResources* ProgramResourceTables();

struct ResourceRegistrar {
  explicit ResourceRegistrar(const ProgramResources* r) { RegisterProgramResources(r); }
};

}  // namespace host

#define HOST_PROGRAM_RESOURCES(table) static ::host::ResourceRegistrar host_resource_registrar_(&(table))
