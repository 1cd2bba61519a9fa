// The scripted session of the developer dialogs, shared by the in-process test that
// reads the reopened dialogs' edits and the run on a real window that takes pictures
// of them: Stamina of "RUZ (Dr 1)" set to 8 and Maximum Speed to 2.5, each dialog then
// reopened with the same choices made again.
#pragma once

#include <functional>
#include <string>

// `look(id)` is the script line that looks at control id of the reopened dialog;
// steps are `step` ms apart from `from`.
inline std::string DeveloperDialogsScript(int from, int step, const std::function<std::string(int)>& look) {
  const std::string lines[] = {
      "menu 136", "dlgselect 1055 \"RUZ (Dr 1)\"", "dlgselect 1060 \"Stamina\"", "dlgtext 1059 \"8\"", "dlgpress 1",
      "menu 136", "dlgselect 1055 \"RUZ (Dr 1)\"", "dlgselect 1060 \"Stamina\"", look(1059), "dlgpress 2",
      "menu 120", "dlgtext 1019 \"2.5\"", "dlgpress 1",
      "menu 120", look(1019), "dlgpress 2",
  };
  std::string script;
  int at = from;
  for (const std::string& line : lines) {
    script += std::to_string(at) + " " + line + "\n";
    at += step;
  }
  return script;
}
