// The program run whole on the sample set and on a damaged copy of it: level 1
// plays until Esc, a walk through it with six shots and the map, and a level whose
// lines are cut short ends the run with code 55 and the loader's message in the log.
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

TEST_F(LevelProgram, MinusAndPlusResizeTheViewAndClearTheBorder) {
  std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir_ + "/QuelDemo.Rez");
  auto r = Run("2000 key ESC\n9000 key RETURN\n"
               "11000 key OEM_MINUS\n11500 screenshot " + dir_ + "/smaller.bmp\n"
               "12000 key OEM_PLUS\n12200 key OEM_PLUS\n12400 key OEM_PLUS\n12600 key OEM_PLUS\n"
               "13000 screenshot " + dir_ + "/full.bmp\n"
               "14000 key ESC\n16000 key RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  std::string smaller = ReadAll(dir_ + "/smaller.bmp"), full = ReadAll(dir_ + "/full.bmp");
  ASSERT_EQ(smaller.size(), 1078u + 640 * 480);
  ASSERT_EQ(full.size(), 1078u + 640 * 480);
  // Bottom-up rows: row 479 - y of the screen. Size 4 is 544 x 408 at (48, 36).
  auto at = [](const std::string& bmp, int x, int y) { return static_cast<uint8_t>(bmp[1078 + static_cast<size_t>(479 - y) * 640 + x]); };
  for (auto [x, y] : {std::pair{0, 0}, {47, 200}, {592, 200}, {320, 35}}) EXPECT_EQ(at(smaller, x, y), 0) << x << " " << y;
  EXPECT_NE(at(smaller, 320, 40), 0);
  // Size 0: the whole screen is the view and no status bar is drawn.
  int black = 0;
  for (int x = 0; x < 640; ++x) black += at(full, x, 470) == 0 || at(full, x, 10) == 0;
  EXPECT_LT(black, 40);
  EXPECT_NE(at(full, 1, 401), 0xCF);
}

TEST_F(LevelProgram, AWalkThroughTheArchwaySixShotsTheFistAndTheMap) {
  std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir_ + "/QuelDemo.Rez");
  auto shot = [&](const char* name) { return dir_ + "/" + name + ".bmp"; };
  auto r = Run("2000 key ESC\n9000 key RETURN\n"
               "10000 keydown UP\n11200 keyup UP\n11300 keydown RIGHT\n11500 keyup RIGHT\n"
               "11800 screenshot " + shot("loaded") + "\n"
               "12000 keydown CONTROL\n18000 keyup CONTROL\n"
               "19000 screenshot " + shot("fired") + "\n"
               "19500 keydown TAB\n19600 keyup TAB\n20000 screenshot " + shot("map") + "\n"
               "20500 keydown TAB\n20600 keyup TAB\n21000 screenshot " + shot("back") + "\n"
               "21500 key ESC\n23000 key RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt")) << ReadAll(dir_ + "/LogFile.Txt");
  host::test::Bmp8 loaded, fired, map, back;
  ASSERT_TRUE(host::test::LoadBmp8(shot("loaded"), loaded) && host::test::LoadBmp8(shot("fired"), fired) &&
              host::test::LoadBmp8(shot("map"), map) && host::test::LoadBmp8(shot("back"), back));
  auto count = [](const host::test::Bmp8& b, int left, int top, int right, int bottom, auto match) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += match(static_cast<uint8_t>(b.Index(x, y)));
    return n;
  };
  // Entries 1-254 of a screenshot's palette against a palette resource.
  auto shows = [](const host::test::Bmp8& b, const rez::Bytes& palette) {
    for (int i = 1; i < 255; ++i)
      if (b.Entry(i) != std::vector<uint8_t>(palette.begin() + 3 * i, palette.begin() + 3 * i + 3)) return false;
    return true;
  };
  // The ammunition number on the bar: drawn while the gun has rounds, gone with the fist.
  auto digits = [&](const host::test::Bmp8& b) {
    return count(b, 500, 403, 590, 416, [](uint8_t p) { return p != 0xC4 && p != 0xC6 && p != 0x02 && p != 0xCF; });
  };
  EXPECT_GT(digits(loaded), 0);
  EXPECT_EQ(digits(fired), 0);
  auto fist = [](uint8_t p) { return p >= 0xB4 && p <= 0xBC; };
  EXPECT_EQ(count(loaded, 0, 0, 640, 400, fist), 0);
  EXPECT_GT(count(fired, 0, 0, 640, 400, fist), 200);
  // The map on its own palette: the seen lines and the arrow inside the window.
  EXPECT_TRUE(shows(map, sample::MapPalette()));
  auto is = [](uint8_t colour) { return [colour](uint8_t p) { return p == colour; }; };
  EXPECT_GT(count(map, 66, 89, 574, 422, is(sample::kMapLineColour)), 300);
  EXPECT_GT(count(map, 66, 89, 574, 422, is(sample::kMapArrowColour)), 60);
  EXPECT_EQ(count(map, 0, 0, 640, 89, is(sample::kMapLineColour)), 0);
  // And back to the view on the game palette.
  EXPECT_TRUE(shows(back, sample::GamePalette()));
  EXPECT_EQ(count(back, 66, 89, 574, 422, is(sample::kMapArrowColour)), 0);
}

}  // namespace
