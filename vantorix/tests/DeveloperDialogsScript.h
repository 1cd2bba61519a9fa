// The scripted session of the developer dialogs, shared by the in-process test that
// reads the reopened dialogs' edits and the run on a real window that takes pictures
// of them: Stamina of "RUZ (Dr 1)" set to 8 and Maximum Speed to 2.5, each dialog then
// reopened with the same choices made again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/mmsystem.h"
#include "host/resources.h"
#include "host/testing.h"
#include "host/windows.h"

// Runs dialog `dialogId` modally with the script lines 20 ms apart from 50 ms on; its
// result.
inline INT_PTR RunScriptedDialog(int dialogId, DLGPROC procedure, const std::vector<std::string>& lines,
                                 LPARAM param = 0) {
  std::string script;
  DWORD at = timeGetTime() + 50;
  for (const std::string& line : lines) {
    script += std::to_string(at) + " " + line + "\n";
    at += 20;
  }
  host::test::LoadScript(script);
  return DialogBoxParam(host::ProgramInstance(), MAKEINTRESOURCE(dialogId), nullptr, procedure, param);
}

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
