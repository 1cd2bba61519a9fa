// The front end run whole, headless, with scripted clicks: the intro slides, the match
// start, the score slides and the end; the Lounge's menu levels, the arena room and
// the escape menu's quit question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/testing.h"
#include "TestSupport.h"

namespace {

// An 8-bit bitmap file's pixels as RGB, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Picture ReadPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  if (d.size() < 54 + 1024) return p;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8 |
                                 static_cast<uint8_t>(d[at + 2]) << 16 | static_cast<uint8_t>(d[at + 3]) << 24);
  };
  uint32_t offset = u32(10), header = u32(14);
  int32_t width = static_cast<int32_t>(u32(18)), height = static_cast<int32_t>(u32(22));
  bool bottomUp = height > 0;
  if (height < 0) height = -height;
  size_t row = (static_cast<size_t>(width) + 3) / 4 * 4;
  if (d.size() < offset + row * height) return p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      size_t stored = bottomUp ? height - 1 - y : y;
      uint8_t index = static_cast<uint8_t>(d[offset + stored * row + x]);
      size_t c = 14 + header + 4 * index;
      p.rgb[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(d[c + 2]) << 16 |
                                                  static_cast<uint8_t>(d[c + 1]) << 8 | static_cast<uint8_t>(d[c]);
    }
  return p;
}

Picture SampleBitmap(const std::string& name) {
  return ReadPicture(std::string(DX_PROGRAM_DIR) + "/Data/assets8/" + name + ".bmp");
}

// Pixels of the shot that differ from the bitmap drawn with its top-left corner at x, y.
int Mismatches(const Picture& shot, const Picture& bitmap, int x, int y) {
  if (shot.width == 0 || bitmap.width == 0) return -1;
  // Only the part inside the window's client area can show.
  int wrong = 0;
  for (int by = 0; by < bitmap.height && y + by < shot.height; ++by)
    for (int bx = 0; bx < bitmap.width && x + bx < shot.width; ++bx)
      if (shot.At(x + bx, y + by) != bitmap.At(bx, by)) ++wrong;
  return wrong;
}

bool AllBlack(const Picture& shot) {
  return shot.width > 0 && std::all_of(shot.rgb.begin(), shot.rgb.end(), [](uint32_t c) { return c == 0; });
}

// Scripted clicks at a point, 600 ms apart so that none makes a double click.
std::string Clicks(int from, int count, int x = 300, int y = 300) {
  std::string lines;
  for (int i = 0; i < count; ++i)
    lines += std::to_string(from + 600 * i) + " click " + std::to_string(x) + " " + std::to_string(y) + "\n";
  return lines;
}

std::string Shot(int at, const std::string& dir, const std::string& name) {
  return std::to_string(at) + " screenshot " + dir + "/" + name + ".bmp\n";
}

host::test::RunResult RunScripted(const std::string& name, const std::string& script) {
  return host::test::RunProgram(DX_PROGRAM_EXE, {"-w"},
                                {{"HOST_SCRIPT", WriteScript(name, script)}, {"HOST_EXIT_AFTER_MS", "60000"}});
}

TEST(FrontEndProgram, IntroSlidesStartTheMatchAndTheScoreSlidesEndTheProgram) {
  std::string dir = host::test::TempDir("frontend-intro");
  std::string script;
  for (int i = 0; i < 6; ++i) {
    script += Shot(8900 + 600 * i, dir, "slide" + std::to_string(i + 1));
    script += Clicks(9000 + 600 * i, 1);
  }
  script += Shot(12400, dir, "match");
  script += "13000 screen 18 10\n" + Shot(13100, dir, "jumbo1");
  script += Clicks(13700, 1) + Shot(13800, dir, "jumbo2");
  script += Clicks(14400, 1);
  auto r = RunScripted("frontend-intro-script", script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0);  // the last click ended it
  EXPECT_EQ(Count(r.log, "MessageBox"), 0) << r.stderrText;
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    Picture shot = ReadPicture(dir + "/slide" + std::to_string(i) + ".bmp");
    EXPECT_EQ(Mismatches(shot, SampleBitmap("DemoInt" + std::to_string(i)), 0, 0), 0);
  }
  EXPECT_TRUE(AllBlack(ReadPicture(dir + "/match.bmp")));  // the sixth click faded to black
  for (const char* slide : {"jumbo1", "jumbo2"}) {
    SCOPED_TRACE(slide);
    Picture shot = ReadPicture(dir + "/" + slide + ".bmp");
    Picture background = SampleBitmap(slide[5] == '1' ? "Jumbo1" : "Jumbo2");
    // The background shows but for the two score labels.
    int wrong = Mismatches(shot, background, 0, 0);
    EXPECT_GT(wrong, 0);
    EXPECT_LT(wrong, 2000);
    auto differsNear = [&](int x, int y) {
      for (int dy = 0; dy < 30; ++dy)
        for (int dx = 0; dx < 30; ++dx)
          if (shot.At(x + dx, y + dy) != background.At(x + dx, y + dy)) return true;
      return false;
    };
    EXPECT_TRUE(differsNear(225, 155));  // blue's score
    EXPECT_TRUE(differsNear(225, 385));  // red's score
  }
}

TEST(FrontEndProgram, LoungeShowsItsThreeMenuLevels) {
  std::string dir = host::test::TempDir("frontend-lounge");
  // Items at 96, 208 / 235 / 262 and the back item at 96, 315.
  std::string script = "9000 screen 4\n" + Shot(9900, dir, "top");
  script += Clicks(10000, 1, 120, 215) + Shot(10900, dir, "single");
  script += Clicks(11000, 1, 120, 320) + Shot(11900, dir, "back");
  script += Clicks(12000, 1, 120, 242) + Shot(12900, dir, "multi");
  script += "13000 menu 2\n";
  auto r = RunScripted("frontend-lounge-script", script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  struct Case {
    const char* shot;
    std::vector<std::pair<const char*, int>> items;  // picture and its top
  } cases[] = {
      {"top", {{"Singl", 208}, {"Multi", 235}, {"Loadgm", 262}, {"tolobb", 315}}},
      {"single", {{"Exhib", 208}, {"Tourn", 235}, {"Seas", 262}, {"Prvius", 315}}},
      {"back", {{"Singld", 208}, {"Multi", 235}, {"Loadgm", 262}, {"tolobb", 315}}},  // the submenu last entered
      {"multi", {{"Netwrk", 208}, {"Split", 262}, {"Prvius", 315}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    Picture shot = ReadPicture(dir + "/" + c.shot + ".bmp");
    for (const auto& item : c.items) {
      SCOPED_TRACE(item.first);
      EXPECT_EQ(Mismatches(shot, SampleBitmap(item.first), 96, item.second), 0);
    }
  }
}

TEST(FrontEndProgram, ArenaRoomClickStartsTheMatch) {
  std::string dir = host::test::TempDir("frontend-arena");
  std::string script = "9000 screen 19\n" + Shot(9500, dir, "room");
  script += "10000 click 20 20 right\n" + Shot(10500, dir, "match");
  script += "11000 screen 18 10\n" + Clicks(11600, 2);
  auto r = RunScripted("frontend-arena-script", script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "exit after"), 0);
  Picture room = ReadPicture(dir + "/room.bmp");
  EXPECT_EQ(Mismatches(room, SampleBitmap("loslogo"), 130, 20), 0);
  EXPECT_EQ(Mismatches(room, SampleBitmap("Sealogo"), 129, 244), 0);
  EXPECT_TRUE(AllBlack(ReadPicture(dir + "/match.bmp")));
}

TEST(FrontEndProgram, EscapeMenuExitAsksAndYesEnds) {
  // "EXIT GAME" is the seventh item, at 275, 400.
  std::string script = "9000 screen 20\n9500 msgbox no\n" + Clicks(10000, 1, 300, 410) +
                       "11000 msgbox yes\n" + Clicks(12000, 1, 300, 410);
  auto r = RunScripted("frontend-escape-script", script);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Count(r.log, "text=\"Do You Really Want to Quit?\""), 2);
  EXPECT_EQ(Count(r.log, "answer=no"), 1);
  EXPECT_EQ(Count(r.log, "answer=yes"), 1);
  EXPECT_EQ(Count(r.log, "exit after"), 0);
}

}  // namespace
