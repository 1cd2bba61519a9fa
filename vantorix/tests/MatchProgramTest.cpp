// The program run whole on the sample set, twice side by side: each enters a match the
// front end's way (the arena room's Enter) and plays its first seconds with the match
// log on; the two logs tell the same match.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/testing.h"
#include "TestSupport.h"

namespace {

// The match log's lines, from "match " on.
std::vector<std::string> MatchLines(const std::vector<std::string>& log) {
  std::vector<std::string> lines;
  for (const std::string& l : log) {
    const size_t at = l.find("match ");
    if (at != std::string::npos) lines.push_back(l.substr(at));
  }
  return lines;
}

int Starting(const std::vector<std::string>& lines, const std::string& lead) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind(lead, 0) == 0;
  return n;
}

TEST(MatchProgram, ASecondRunWritesTheSameMatchLog) {
  const std::string script = WriteScript("match-program-script", "9000 screen 19\n10000 click 20 20 right\n");
  std::vector<std::unique_ptr<host::test::StartedProgram>> runs;
  for (int i = 0; i < 2; ++i) {
    const std::string atoms = host::test::TempDir("match-program-atoms" + std::to_string(i));
    runs.push_back(std::make_unique<host::test::StartedProgram>(
        DX_PROGRAM_EXE, std::vector<std::string>{"-w"},
        std::map<std::string, std::string>{{"HOST_SCRIPT", script},
                                           {"HOST_MATCH_LOG", "1"},
                                           {"HOST_EXIT_AFTER_MS", "12000"},
                                           {"HOST_ATOM_DIR", atoms}}));
  }
  std::vector<std::string> logs[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    host::test::RunResult r = runs[static_cast<size_t>(i)]->Wait(900);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
    logs[i] = MatchLines(r.log);
  }
  // The match ran: its log has the rok, the holder and the score, and says it the
  // same way both times.
  EXPECT_GE(Starting(logs[0], "match t="), 100);
  ASSERT_FALSE(logs[0].empty());
  EXPECT_NE(logs[0].front().find(" score=0:0"), std::string::npos) << logs[0].front();
  EXPECT_EQ(logs[0], logs[1]);
}

}  // namespace
