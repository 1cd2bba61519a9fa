// The state of the built-in controls and dialogs, read by the sdl backend's drawing.
#pragma once

#include <string>
#include <vector>

#include "kernel/Window.h"

namespace host {

enum class ControlKind { Button, Edit, Static, ListBox, ComboBox, Other };

struct ControlItem {
  std::string text;
  LPARAM data = 0;
};

struct ControlState {
  ControlKind kind = ControlKind::Other;
  int check = 0;        // buttons: BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
  bool pushed = false;  // a button held down
  std::vector<ControlItem> items;  // list and combo boxes
  int current = -1;
  int top = 0;  // first visible row of a list
  bool dropped = false;
  int listHeight = 0;   // a combo box's list, in pixels
  size_t caret = 0;     // edits
  size_t limit = 30000;
  HICON icon = nullptr;  // static icons
};

struct DialogState {
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  int defId = 0;  // 0: the first default push button, else IDOK
  HWND savedFocus = nullptr;
  int baseX = 6, baseY = 13;  // dialog units of the dialog's font
  HFONT font = nullptr;       // made from the template's font, deleted with the dialog
};

// Pixel sizes the controls work with, shared with the drawing.
constexpr int kListRowHeight = 13;
constexpr int kComboClosedHeight = 20;

ControlKind KindOf(const Window& w);
ControlState& StateOf(Window& w);

}  // namespace host
