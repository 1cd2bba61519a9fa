// quelldemo run whole, headless, from a folder holding only the sample resource file:
// the intro, the title on a key, play, and Esc to the quit screen and exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <csignal>

#include "host/stoptest.h"
#include "host/testing.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

// Starts the built program as a separate process in a folder of its own, steers it with a timed
// script of keys and screenshots, and judges it from outside by exit code, log and files. Run
// writes the script and passes its path in the environment; the screenshots it asks for are then
// read back as palette indices and colours and compared with the sample art the resource file is
// expected to show. Reading a missing file gives an empty string, so absent output turns up as a
// failed check and not as a crash.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Screenshot {
  bool ok = false;
  std::string pixels;   // 640 x 480 palette indices, top row first
  std::string palette;  // 256 x red, green, blue
};

// Undoes the BMP layout. Palette entries start at byte 54 as blue, green, red and a spare byte, so
// entry 1 has its red at byte 60. Rows are stored bottom first, so reading starts at row 479 to
// put the top row first. Rows of 640 bytes need no padding, being a multiple of 4.
Screenshot LoadScreenshot(const std::string& path) {
  Screenshot s;
  std::string d = ReadAll(path);
  // The size is tested first, which keeps the indexing and substr below within the data; a missing
  // or short file returns with ok still false.
  if (d.size() < 1078 + 640 * 480 || d[0] != 'B' || d[1] != 'M') return s;
  for (int i = 0; i < 256; ++i) {
    s.palette += d[54 + 4 * i + 2];
    s.palette += d[54 + 4 * i + 1];
    s.palette += d[54 + 4 * i];
  }
  for (int y = 479; y >= 0; --y) s.pixels += d.substr(1078 + static_cast<size_t>(y) * 640, 640);
  s.ok = true;
  return s;
}

std::string Pixels(const rez::Bytes& shape) { return std::string(shape.begin() + 4, shape.end()); }
// Entries 1-254: the display keeps 0 and 255.
std::string Changeable(const std::string& palette) { return palette.substr(3, 3 * 254); }
// Takes bytes 3 to 764 of the 768, the same span as the overload for strings, so that the two
// results can be compared directly.
std::string Changeable(const rez::Bytes& palette) { return std::string(palette.begin() + 3, palette.begin() + 3 + 3 * 254); }

class QuelldemoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named after the test, so tests do not see each other's settings, logs or
    // screenshots.
    dir_ = host::test::TempDir(std::string("program-") + info->name());
    std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir_ + "/QuelDemo.Rez");
  }

  host::test::RunResult Run(const std::string& script) {
    std::string path = dir_ + "/script.txt";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before the program starts.
    std::ofstream(path) << script;
    return host::test::RunProgram(DX_PROGRAM_EXE, {},
                                  {{"HOST_SCRIPT", path}, {"HOST_PROGRAM_DIR", dir_}, {"HOST_EXIT_AFTER_MS", "120000"}});
  }

  std::string dir_;
};

TEST_F(QuelldemoProgram, TheIntroLeadsToTheTitleAndEscQuitsWithCodeZero) {
  // Each line begins with its time in milliseconds. The gaps leave room for fades and loading:
  // Return at 31000 starts play, which is captured at 36000, and the Esc at 37000 is captured as
  // the quit screen at 40000.
  auto r = Run("2500 screenshot " + dir_ + "/intro.bmp\n" +
               "30000 screenshot " + dir_ + "/title.bmp\n" +
               "31000 key RETURN\n" +
               "36000 screenshot " + dir_ + "/play.bmp\n" +
               "37000 key ESC\n" +
               "40000 screenshot " + dir_ + "/quit.bmp\n" +
               "41000 key RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // The 120000 ms limit set in Run also ends the program; a log without this text shows that it
  // ended by itself.
  EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(), [](const std::string& l) { return l.find("exit after") != std::string::npos; }), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt")) << ReadAll(dir_ + "/LogFile.Txt");

  Screenshot intro = LoadScreenshot(dir_ + "/intro.bmp");
  ASSERT_TRUE(intro.ok);
  EXPECT_EQ(intro.pixels, Pixels(sample::IntroPicture()));

  Screenshot title = LoadScreenshot(dir_ + "/title.bmp");
  ASSERT_TRUE(title.ok);
  EXPECT_EQ(title.pixels, Pixels(sample::TitlePicture()));
  EXPECT_EQ(Changeable(title.palette), Changeable(sample::TitlePalette10()));

  Screenshot play = LoadScreenshot(dir_ + "/play.bmp");
  ASSERT_TRUE(play.ok);
  // Level 1's start view: walls, floor, ceiling and things above the status bar with
  // the health and the ammunition.
  std::set<char> viewColours(play.pixels.begin() + 640 * 40, play.pixels.begin() + 640 * 400);
  // The exact view is not compared; more than 40 different colours in rows 40 to 399 tell a drawn
  // scene from a blank or flat one.
  EXPECT_GT(viewColours.size(), 40u);
  EXPECT_EQ(static_cast<uint8_t>(play.pixels[640 * 401 + 1]), 0xCF);  // the bar's frame
  // Counts the columns from "from" up to but not including "to" that hold text in rows 405 to 419.
  // The break makes a column count once, however many of its pixels are lit.
  auto textColumns = [&](int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = 405; y < 420; ++y) {
        uint8_t p = static_cast<uint8_t>(play.pixels[static_cast<size_t>(y) * 640 + x]);
        if (p != 0xC4 && p != 0xC6 && p != 0x02 && p != 0xCF) {  // not the bar's own colours
          ++n;
          break;
        }
      }
    return n;
  };
  EXPECT_GT(textColumns(70, 126), 8);   // "100%"
  EXPECT_GT(textColumns(530, 554), 2);  // 6
  // The stretch between the two numbers must be empty, so text that is misplaced or too long fails
  // here.
  EXPECT_EQ(textColumns(130, 530), 0);
  EXPECT_EQ(Changeable(play.palette), Changeable(sample::GamePalette()));

  Screenshot quit = LoadScreenshot(dir_ + "/quit.bmp");
  ASSERT_TRUE(quit.ok);
  EXPECT_EQ(quit.pixels, Pixels(sample::QuitPicture()));
  EXPECT_EQ(Changeable(quit.palette), Changeable(sample::QuitPalette()));

  // A first start writes the settings file with its defaults.
  std::string cfg = ReadAll(dir_ + "/Quel.Cfg");
  ASSERT_EQ(cfg.size(), 164u);
  // The two low bytes 1 and 1 make 1 + 256 = 257, the version word of the settings file.
  EXPECT_EQ(static_cast<uint8_t>(cfg[0]), 1);
  EXPECT_EQ(static_cast<uint8_t>(cfg[1]), 1);
}

TEST_F(QuelldemoProgram, EscDuringTheFirstPictureSkipsTheRestOfTheIntro) {
  // The second Esc reaches the quit screen at about 6 seconds, long before the 30 seconds at which
  // the full run captures the title, so the intro must have been cut short.
  auto r = Run("500 key ESC\n"
               "6000 key ESC\n"
               "7000 screenshot " + dir_ + "/quit.bmp\n" +
               "8000 key RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  Screenshot quit = LoadScreenshot(dir_ + "/quit.bmp");
  ASSERT_TRUE(quit.ok);
  EXPECT_EQ(quit.pixels, Pixels(sample::QuitPicture()));
}

TEST_F(QuelldemoProgram, ClosingTheWindowEndsWithCodeZero) {
  auto r = Run("1000 close\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(), [](const std::string& l) { return l.find("exit after") != std::string::npos; }), 0);
}

// SIGTERM in play ends the demo as its own exit does: its exit hooks give the display
// back, and the code is 0.
TEST_F(QuelldemoProgram, SigtermInPlayEndsThroughTheExitWithCodeZero) {
  std::string path = dir_ + "/script.txt";
  std::ofstream(path) << "31000 key RETURN\n";
  // The signal is tied to a log line and not to a clock: the screenshot taken at 36000 ms, five
  // seconds after Return, is reported as written, and then SIGTERM is sent.
  auto r = host::test::RunAndSignal(DX_PROGRAM_EXE, {},
                                    {{"HOST_SCRIPT", path},
                                     {"HOST_PROGRAM_DIR", dir_},
                                     {"HOST_SCREENSHOT", dir_ + "/play.bmp,36000"},
                                     {"HOST_EXIT_AFTER_MS", "120000"}},
                                    "play-36000.bmp written", SIGTERM);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "SIGTERM: the program's shut-down"), 1);
  EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(), [](const std::string& l) { return l.find("exit after") != std::string::npos; }), 0);
  // Calling back() on an empty log would be undefined, so the test stops here in that case.
  ASSERT_FALSE(r.log.empty());
  EXPECT_EQ(r.log.back(), "ExitProcess 0");
}

TEST_F(QuelldemoProgram, AMissingResourceFileEndsWithCode55AndTheLog) {
  std::filesystem::remove(dir_ + "/QuelDemo.Rez");
  auto r = Run("");
  EXPECT_EQ(r.exitCode, 55) << r.stderrText;
  // An absent log reads as empty, so this asks both that the file exists and that something was
  // written to it.
  EXPECT_FALSE(ReadAll(dir_ + "/LogFile.Txt").empty());
}

// With a real window on a display that then goes away, or sent SIGTERM: the program
// ends soundly (no crash, no spinning).
TEST_F(QuelldemoProgram, ALostDisplayOrSigtermEndsTheProgram) {
  using host::test::EndFromOutside;
  for (EndFromOutside how : {EndFromOutside::kDisplayLost, EndFromOutside::kTerminate}) {
    bool skipped = false;
    host::test::RunResult r =
        host::test::RunOnVirtualDisplay(DX_PROGRAM_EXE, {}, {{"HOST_PROGRAM_DIR", dir_}, {"HOST_EXIT_AFTER_MS", "120000"}},
                                        how, &skipped);
    // Comes before the result is looked at, since a skipped run has nothing to judge; it leaves
    // the whole test, not just this pass of the loop.
    if (skipped) GTEST_SKIP() << "no virtual display can start here";
    // An empty string means that no fault was found; otherwise the text appears in the failure
    // message.
    EXPECT_EQ(host::test::FaultInEndingFromOutside(r, how), "");
  }
}

}  // namespace
