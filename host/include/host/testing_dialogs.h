// In-process test controls for the host's dialogs (headless backend only).
#pragma once

#include <string>
#include <vector>

namespace host::test {

// Each static text of the program's dialog templates as the host lays the dialog out
// and draws it: the control's size and what its text takes, in pixels, word-wrapped
// a line a row in the host's dialog font.
struct DialogText {
  std::string dialog;  // the template's number, or its name
  int control = 0;
  std::string text;
  int width = 0, height = 0;
  int textWidth = 0, textHeight = 0;
};
std::vector<DialogText> DialogStaticTexts();
// The same for the host's message box with that text, caption and type (MB_ flags).
std::vector<DialogText> MessageBoxStaticTexts(const std::string& text, const std::string& caption, unsigned type);

}  // namespace host::test
