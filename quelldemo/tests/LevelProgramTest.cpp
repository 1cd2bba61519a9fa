// The program run whole on the sample set and on a damaged copy of it: level 1
// plays until Esc, and a level whose lines are cut short ends the run with code 55
// and the loader's message in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/testing.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LevelProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = host::test::TempDir(std::string("level-program-") + info->name());
  }

  host::test::RunResult Run(const std::string& script) {
    std::string path = dir_ + "/script.txt";
    std::ofstream(path) << script;
    return host::test::RunProgram(DX_PROGRAM_EXE, {},
                                  {{"HOST_SCRIPT", path}, {"HOST_PROGRAM_DIR", dir_}, {"HOST_EXIT_AFTER_MS", "120000"}});
  }

  // Past the intro and the title into level 1, some seconds of play, then Esc and
  // Return on the quit screen.
  static std::string PlayThenQuit() { return "2000 key ESC\n9000 key RETURN\n20000 key ESC\n23000 key RETURN\n"; }

  std::string dir_;
};

TEST_F(LevelProgram, LevelOnePlaysUntilEscWithNothingLogged) {
  std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir_ + "/QuelDemo.Rez");
  auto r = Run(PlayThenQuit());
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt")) << ReadAll(dir_ + "/LogFile.Txt");
}

TEST_F(LevelProgram, LevelOneWithItsLinesCutShortEndsWithCode55AndTheLoadersMessage) {
  auto all = sample::SampleResources();
  auto& pictures = all[sample::kTypePicture];
  sample::AddSampleLevels(pictures, std::string(DX_SOURCE_DIR) + "/tools/quelldemo/sample");
  pictures[36].data.resize(pictures[36].data.size() - 28);  // the last line is gone, the count stays
  std::vector<rez::Group> groups;
  for (const auto& [type, byId] : all) {
    auto g = rez::GroupByIds(type, byId);
    groups.insert(groups.end(), g.begin(), g.end());
  }
  rez::Bytes file = rez::BuildFile(groups);
  std::ofstream(dir_ + "/QuelDemo.Rez", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  auto r = Run(PlayThenQuit());
  EXPECT_EQ(r.exitCode, 55) << r.stderrText;
  std::string log = ReadAll(dir_ + "/LogFile.Txt");
  EXPECT_NE(log.find("Level 1, resource 36 (lines)"), std::string::npos) << log;
}

}  // namespace
