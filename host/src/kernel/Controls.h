// The state of the built-in controls and dialogs, read by the sdl backend's drawing.
#pragma once

#include <string>
#include <vector>

#include "kernel/Window.h"

struct FT_FaceRec_;  // FreeType's face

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
  int baseX = 6, baseY = 13;  // the base units: pixels of 4 dialog units across, 8 down
  HFONT font = nullptr;       // made from the template's font, deleted with the dialog
};

// Pixel sizes the controls work with, shared with the drawing.
constexpr int kListRowHeight = 13;
constexpr int kComboClosedHeight = 20;

// The one font the host draws menus and dialogs in, whatever face a template names
// (HOST_FONT, DejaVu Sans by default, at UiFontPixels): text widths, the line height.
int UiFontPixels();
std::string UiFontPath();
FT_FaceRec_* UiFace();  // none when the font cannot be loaded
int UiTextWidth(const std::string& text);
int UiTextHeight();
// A static control's text as drawn, a line a row: word-wrapped at the width unless
// its style says not.
std::vector<std::string> StaticTextLines(const std::string& text, int width, DWORD style);
void UiDialogBaseUnits(int& baseX, int& baseY);

ControlKind KindOf(const Window& w);
ControlState& StateOf(Window& w);

}  // namespace host
