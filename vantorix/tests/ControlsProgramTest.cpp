// The program run whole, headless: the Controls dialog makes the joystick file the
// default, and the next starts capture the joysticks attached to the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/testing.h"
#include "ProgramCopy.h"
#include "TestSupport.h"

namespace {

TEST(ControlsProgram, TheJoystickFileMadeTheDefaultCapturesTheSticksAtTheNextStart) {
  namespace fs = std::filesystem;
  // A copy of the program folder, so the sample set's "Prefs.txt" stays as it is.
  const fs::path folder = ProgramCopy("controls-program");
  const fs::path exe = ProgramIn(folder);
  const std::string atoms = (folder / "atoms").string();
  // Into the match; Q (with -k) pauses it and brings the menu bar back; then the
  // Options menu's "Configure Keyboard Controls...".
  std::string lines;
  for (int i = 0; i < 6; ++i) lines += std::to_string(9000 + 600 * i) + " click 300 300\n";
  lines += "14000 key Q\n14500 menu 106\n15000 dlgcheck 1020\n15200 dlgcheck 1050\n15400 dlgpress 1\n16000 close\n";
  std::string script = WriteScript("controls-program-script", lines);
  auto r = host::test::RunProgram(exe.string(), {"-w", "-k"},
                                  {{"HOST_SCRIPT", script}, {"HOST_EXIT_AFTER_MS", "60000"}, {"HOST_ATOM_DIR", atoms}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0) << r.stderrText;
  std::ifstream in(folder / "Data" / "Prefs.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "Data\\DftStick.cfg");
  struct Case {
    const char* joysticks;
    int captures;
  } cases[] = {{"2", 2}, {"0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joysticks);
    auto next = host::test::RunProgram(
        exe.string(), {"-w"},
        {{"HOST_JOYSTICKS", c.joysticks}, {"HOST_EXIT_AFTER_MS", "12000"}, {"HOST_ATOM_DIR", atoms}});
    EXPECT_EQ(next.exitCode, 0) << next.stderrText;
    EXPECT_EQ(Count(next.log, "joySetCapture"), c.captures);
    EXPECT_EQ(Count(next.log, "joySetCapture joystick 0 window \"Vantorix\""), c.captures / 2);
    EXPECT_EQ(Count(next.log, "joySetCapture joystick 1 window \"Vantorix\""), c.captures / 2);
  }
}

}  // namespace
