// A host dialog that asks for one line of text.
#pragma once

#include <string>

namespace host {

// The prompt, an edit field (control kTextDialogEdit) holding text, OK and Cancel.
// True on OK, with text what was typed; false on Cancel or off the main thread.
constexpr int kTextDialogEdit = 1000;
bool RunTextDialog(const std::string& caption, const std::string& prompt, std::string& text);

}  // namespace host
