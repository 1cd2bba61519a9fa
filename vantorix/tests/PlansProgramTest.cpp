// The program run whole on the sample set: every object's plans compile and
// instantiate at the match start, and a missing animation list ends the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/testing.h"
#include "ProgramCopy.h"

namespace {

int Count(const std::vector<std::string>& log, const std::string& part) {
  return static_cast<int>(std::count_if(log.begin(), log.end(),
                                        [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

TEST(PlansProgram, TheSampleMatchStartsWithEveryPlanAndEndsWithoutAnAnimationList) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    bool removeList;
    int exitCode;
    int listBoxes;
  } cases[] = {
      {"the sample set", false, 0, 0},
      {"without ThrAnims.lst", true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = ProgramCopy(std::string("plans-program-") + (c.removeList ? "missing" : "whole"));
    const fs::path exe = ProgramIn(folder);
    if (c.removeList) fs::remove(folder / "Data" / "ThrAnims.lst");
    // Past the splash pictures, into the match.
    auto r = host::test::RunProgram(exe.string(), {"-w"},
                                    {{"HOST_EXIT_AFTER_MS", "20000"}, {"HOST_ATOM_DIR", (folder / "atoms").string()}});
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(Count(r.log, "Failed to compile"), 0);
    EXPECT_EQ(Count(r.log, "Plan instantiation failed"), 0);
    EXPECT_EQ(Count(r.log, "text=\"Error opening Animation List files.\\n\""), c.listBoxes);
    if (!c.removeList) EXPECT_EQ(Count(r.log, "MessageBox"), 0);
  }
}

}  // namespace
