// The developer dialogs in the program run whole from its menu: the plan debugger's
// Compile All and Load Plan headless, and the Ratings and Configure Physics dialogs on
// a real window under a virtual display, where the reopened dialogs are pictured.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/testing.h"
#include "DeveloperDialogsScript.h"
#include "PictureSupport.h"
#include "ProgramCopy.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Clicks `gap` ms apart page through the six intro slides and start the match (on the
// real clock a slide still loading lets a click pass, so there are spare ones; in the
// match a click does nothing); Q (a developer key) then pauses it, which brings the
// menu bar back.
std::string IntoAPausedMatch(int gap, int clicks) {
  std::string lines;
  for (int i = 0; i < clicks; ++i) lines += std::to_string(9000 + gap * i) + " click 300 300\n";
  return lines + std::to_string(9000 + gap * clicks + 200) + " key Q\n";
}

TEST(DeveloperDialogsProgram, PlansDialogCompilesEveryPlanAndLoadsOne) {
  const fs::path folder = ProgramCopy("plans-dialog-program");
  const fs::path plans = folder / "Data" / "Plans";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& entry : fs::directory_iterator(plans))
    if (entry.path().extension() == ".pbn") fs::last_write_time(entry.path(), old);
  std::string script = IntoAPausedMatch(600, 6) +
                       "13000 menu 134\n"
                       "13200 dlgpress 1058\n"
                       "13400 dlgpress 1032\n"
                       "13600 dlgpress 1\n"
                       "14000 close\n";
  auto r = host::test::RunProgram((folder / fs::path(DX_PROGRAM_EXE).filename()).string(), {"-w", "-k"},
                                  {{"HOST_SCRIPT", WriteScript("plans-dialog-script", script)},
                                   {"HOST_EXIT_AFTER_MS", "30000"}, {"HOST_ATOM_DIR", (folder / "atoms").string()}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "text=\"Compilation successful!\""), 1) << r.stderrText;
  EXPECT_EQ(Count(r.log, "text=\"New plan successfully loaded\""), 1);
  EXPECT_EQ(Count(r.log, "MessageBox"), 2);
  for (const char* plan : {"Default", "Defense", "Human"}) {
    SCOPED_TRACE(plan);
    EXPECT_GT(fs::last_write_time(plans / (std::string(plan) + ".pbn")), old);
  }
}

TEST(DeveloperDialogsProgram, ReopenedRatingsAndPhysicsDialogsArePicturedOnARealWindow) {
  const char* xvfb = "/usr/bin/xvfb-run";
  if (!fs::exists(xvfb)) GTEST_SKIP() << "xvfb-run is not installed";
  const fs::path folder = ProgramCopy("developer-dialogs-sdl");
  const std::string shots[] = {(folder / "ratings.bmp").string(), (folder / "physics.bmp").string()};
  int shot = 0;
  // Steps of the real clock, long enough for a loaded machine to draw each.
  // Clicks past the intro cost nothing in the match, so there are many to spare.
  std::string script = IntoAPausedMatch(1000, 30) +
                       DeveloperDialogsScript(40000, 500, [&](int) { return "windowshot " + shots[shot++]; }) +
                       "50000 close\n";
  auto r = host::test::RunProgram(xvfb,
                                  {"-a", "-s", "-screen 0 1024x768x24",
                                   (folder / fs::path(DX_PROGRAM_EXE).filename()).string(), "-w", "-k"},
                                  {{"HOST_BACKEND", "sdl"}, {"HOST_SCRIPT", WriteScript("developer-dialogs-sdl-script", script)},
                                   {"HOST_EXIT_AFTER_MS", "90000"}, {"SDL_AUDIODRIVER", "dummy"},
                                   {"HOST_ATOM_DIR", (folder / "atoms").string()}},
                                  180);
  if (r.stderrText.find("xvfb-run: error") != std::string::npos ||
      r.stderrText.find("could not start") != std::string::npos)
    GTEST_SKIP() << "Xvfb cannot start here: " << r.stderrText;
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "nothing shown"), 0);
  for (const std::string& path : shots) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Count(r.log, "windowshot " + path), 1) << r.stderrText;
    Shot s = ReadShot(path);
    ASSERT_GT(s.width, 0);
    // The dialog's face and its white edits over the paused match.
    EXPECT_GT(std::count(s.pixels.begin(), s.pixels.end(), 0xC0C0C0u), 20000);
    EXPECT_GT(std::count(s.pixels.begin(), s.pixels.end(), 0xFFFFFFu), 1000);
  }
}

}  // namespace
