// The program run whole on the sample set and on a damaged copy of it: level 1
// plays until Esc, a walk through it with six shots and the map, a fight with the
// hall's monster after the start room's pickups, a session on the shipped sample
// that fights the monster, runs through the door, the courtyard and up the lift to
// the exit and back from level 2, a tour that goes on from level 2 through the keep
// of level 3 and its tower back to level 1, the README's walkthrough from the first
// picture to level 3 played as written from two start moments, and a level whose
// lines are cut short ends the run with code 55 and the loader's message in the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/testing.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The health the bar shows: "N%" in the game font's yellow, centred on x 98 from row
// 405; -1 when no number from 0 to 200 matches it pixel for pixel.
int ShownHealth(const host::test::Bmp8& b) {
  auto yellow = [&](int x, int y) {
    uint32_t c = b.Colour(x, y);
    return (c >> 16) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 120;
  };
  for (int n = 0; n <= 200; ++n) {
    std::string text = std::to_string(n) + "%";
    const int width = 7, left = 98 - width * static_cast<int>(text.size()) / 2;
    auto lit = [&](int x, int y) {
      int k = (x - left) / width, gx = (x - left) % width, gy = y - 405;
      if (x < left || k >= static_cast<int>(text.size()) || gx >= 5 || gy < 0 || gy >= 7) return false;
      const std::vector<std::string>* rows = sample::SmallGlyph(text[static_cast<size_t>(k)]);
      return rows && (*rows)[static_cast<size_t>(gy)][static_cast<size_t>(gx)] == '#';
    };
    bool same = true;
    for (int y = 400; y < 420 && same; ++y)
      for (int x = 40; x < 160 && same; ++x) same = lit(x, y) == yellow(x, y);
    if (same) return n;
  }
  return -1;
}

// Pixels of the view in one of the game palette's sixteen ramps.
int RampPixels(const host::test::Bmp8& b, int ramp) {
  int n = 0;
  for (int y = 24; y < 400; ++y)
    for (int x = 32; x < 608; ++x) n += b.Index(x, y) >> 4 == ramp;
  return n;
}

// The README's "Try it" steps for quelldemo as a script, timed from the Esc that
// starts it, with a picture at each level's entry and one in the fight.
std::string ReadmeWalkthrough(int start, const std::string& dir) {
  std::vector<std::pair<int, std::string>> steps;
  auto at = [&](int ms, const std::string& what) { steps.emplace_back(start + ms, what); };
  auto hold = [&](int ms, const std::string& key, int length) {
    at(ms, "keydown " + key);
    at(ms + length, "keyup " + key);
  };
  auto shot = [&](int ms, const std::string& name) { at(ms, "screenshot " + dir + "/" + name + ".bmp"); };
  at(0, "key ESC");  // 1. Esc while the first picture shows: level 1
  shot(2400, "level1");
  hold(2500, "UP", 300);          // 2. one step takes the spread gun and the shells
  hold(3500, "CONTROL", 5000);    // 3. fire while the monsters come through the archway
  shot(5000, "fight");
  at(9000, "keydown UP");         // 4. Up held: the archway, the hall, the door
  hold(12500, "SPACE", 100);      //    Space when the door stops the player,
  hold(15000, "SPACE", 100);      //    Space when the lift's step does; onto the lift and up
  at(20500, "keyup UP");          // 5. at the switch Up let go, Space: level 2
  hold(20800, "SPACE", 100);
  shot(21600, "level2");
  hold(23000, "LEFT", 575);       // 6. left to face the north door, up to it,
  hold(23800, "UP", 800);
  hold(24800, "SPACE", 100);      //    Space, and north along the passage: level 3
  hold(25400, "UP", 1000);
  shot(26900, "level3");
  at(27500, "key ESC");
  at(28500, "key RETURN");
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string script;
  for (const auto& [ms, what] : steps) script += std::to_string(ms) + " " + what + "\n";
  return script;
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

  void WriteFile(const std::map<uint32_t, std::map<uint32_t, rez::Resource>>& all) {
    std::vector<rez::Group> groups;
    for (const auto& [type, byId] : all) {
      auto g = rez::GroupByIds(type, byId);
      groups.insert(groups.end(), g.begin(), g.end());
    }
    rez::Bytes file = rez::BuildFile(groups);
    std::ofstream(dir_ + "/QuelDemo.Rez", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }

  // The sample file with level 1 made from the given text.
  void WriteSampleFile(const std::string& level1) {
    auto all = sample::SampleResources();
    auto& pictures = all[sample::kTypePicture];
    sample::AddSampleLevels(pictures, std::string(DX_SOURCE_DIR) + "/tools/quelldemo/sample");
    sample::AddLevel(pictures, 1, sample::BuildSampleLevel(level1));
    WriteFile(all);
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
  WriteFile(all);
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
  // Without the monsters, which would shoot back and drop ammunition, and without the
  // spread gun and shells in front of the start, so the pistol is the weapon in hand.
  std::string text = sample::ReadText(std::string(DX_SOURCE_DIR) + "/tools/quelldemo/sample/level1.txt");
  for (const char* monster : {"thing 10 ", "thing 67 ", "thing 2001 ", "thing 2049 "}) {
    size_t at = text.find(monster);
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "# ");
  }
  WriteSampleFile(text);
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

TEST_F(LevelProgram, TheHallMonsterComesAndFiresThePlayerTakesThePickupsAndKillsIt) {
  // The hall without its glow, so that a corpse lying still looks the same in two
  // frames, and the courtyard without its flicker, which would draw on the random
  // numbers the fight's course is made of. One monster, and the spread gun behind
  // the start without the box of shells, so that its four shells run out.
  std::string text = sample::ReadText(std::string(DX_SOURCE_DIR) + "/tools/quelldemo/sample/level1.txt");
  for (std::string light : {"200 special 8", "224 special 1"}) {
    size_t at = text.find(light);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, light.size(), light.substr(0, 3));
  }
  for (const char* left : {"thing 67 ", "thing 2049 "}) {
    size_t at = text.find(left);
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "# ");
  }
  const std::string gun = "thing 2001 104 128";
  ASSERT_NE(text.find(gun), std::string::npos);
  text.replace(text.find(gun), gun.size(), "thing 2001 6 128");
  WriteSampleFile(text);
  const char* const names[] = {"start", "armed", "killed", "still", "stocked"};
  // A step back onto the second weapon, fire while the monster comes through the
  // archway, then sidestep south and north over the ammunition and an item.
  auto script = [](const std::string& dir) {
    auto shot = [&](const char* name) { return " screenshot " + dir + "/" + name + ".bmp\n"; };
    return "2000 key ESC\n4000" + shot("start") + "9000 key RETURN\n9500 keydown DOWN\n9700 keyup DOWN\n10400" + shot("armed") +
           "10600 keydown CONTROL\n12900" + shot("killed") + "14000 keyup CONTROL\n14900" + shot("still") +
           "15000 keydown W\n15800 keyup W\n16300 keydown Q\n17400 keyup Q\n18500" + shot("stocked") +
           "19000 key ESC\n21000 key RETURN\n";
  };
  auto r = Run(script(dir_));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt")) << ReadAll(dir_ + "/LogFile.Txt");
  std::map<std::string, host::test::Bmp8> b;
  for (const char* name : names) ASSERT_TRUE(host::test::LoadBmp8(dir_ + "/" + name + ".bmp", b[name])) << name;
  auto count = [](const host::test::Bmp8& m, int left, int top, int right, int bottom, auto match) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += match(m.Colour(x, y));
    return n;
  };
  auto region = [](const host::test::Bmp8& m, int left, int top, int right, int bottom) {
    std::string out;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) out += static_cast<char>(m.Index(x, y));
    return out;
  };
  // The bar's yellow digits: more of them for a longer number.
  auto yellow = [](uint32_t c) { return (c >> 16) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 120; };
  auto health = [&](const host::test::Bmp8& m) { return count(m, 50, 400, 150, 420, yellow); };
  auto ammo = [&](const host::test::Bmp8& m) { return count(m, 500, 400, 590, 420, yellow); };
  // The hall monster's red, and how many rows of the view it spans.
  auto red = [](uint32_t c) {
    uint32_t rr = c >> 16, g = (c >> 8) & 0xFF, bl = c & 0xFF;
    return rr > 50 && rr > 3 * g && rr > 3 * bl;
  };
  auto redRows = [&](const host::test::Bmp8& m) {
    int rows = 0;
    for (int y = 24; y < 400; ++y) rows += count(m, 32, y, 608, y + 1, red) > 0;
    return rows;
  };
  // At the start the monster is on its way, standing tall.
  EXPECT_GT(count(b["start"], 32, 24, 608, 400, red), 200);
  EXPECT_GT(redRows(b["armed"]), 40);
  // The second weapon has come up with its own count.
  EXPECT_TRUE(region(b["armed"], 260, 300, 380, 400) != region(b["start"], 260, 300, 380, 400));
  EXPECT_TRUE(region(b["armed"], 500, 400, 590, 420) != region(b["start"], 500, 400, 590, 420));
  // Hit by the monster's shots: below 100 percent.
  EXPECT_LT(health(b["killed"]), health(b["start"]));
  // Dead, it lies where it fell, low and unchanged.
  EXPECT_GT(count(b["killed"], 32, 24, 608, 400, red), 200);
  EXPECT_LT(redRows(b["killed"]), redRows(b["armed"]) / 2);
  EXPECT_EQ(count(b["still"], 32, 24, 608, 400, red), count(b["killed"], 32, 24, 608, 400, red));
  // The shells spent, the first weapon is back; the start room's ammunition raises
  // its count, and the corpse still lies in the archway.
  EXPECT_TRUE(region(b["still"], 500, 400, 590, 420) == region(b["start"], 500, 400, 590, 420));
  EXPECT_GT(ammo(b["stocked"]), ammo(b["still"]));
  EXPECT_GT(count(b["stocked"], 32, 24, 608, 400, red), 200);
  // The same script gives the same pictures.
  std::string first = dir_;
  dir_ = host::test::TempDir("level-program-fight-again");
  std::filesystem::copy_file(first + "/QuelDemo.Rez", dir_ + "/QuelDemo.Rez");
  auto r2 = Run(script(dir_));
  EXPECT_EQ(r2.exitCode, 0) << r2.stderrText;
  for (const char* name : names) EXPECT_TRUE(ReadAll(first + "/" + name + ".bmp") == ReadAll(dir_ + "/" + name + ".bmp")) << name;
}

TEST_F(LevelProgram, OnTheShippedSampleTheHallMonsterFallsTheDoorOpensTheLiftRidesUpAndTheExitLeadsToLevelTwo) {
  std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir_ + "/QuelDemo.Rez");
  auto shot = [&](const char* name) { return " screenshot " + dir_ + "/" + name + ".bmp\n"; };
  // A step onto the second weapon in front of the start and fire while the hall's
  // monsters come through the archway. Then east through the archway and the hall
  // against the door, Space; through it and stand in the courtyard while its light
  // flickers; on east against the lift's step, Space, onto the lowered lift against
  // the ledge; it rises; on against the switch and Space; in level 2 east over the
  // line back.
  std::string courtyard;
  std::vector<std::string> views;
  for (int t = 21700; t < 23100; t += 50) {
    views.push_back("yard" + std::to_string(t));
    courtyard += std::to_string(t) + shot(views.back().c_str());
  }
  auto r = Run("2000 key ESC\n4000" + shot("start") + "9000 key RETURN\n9500 keydown UP\n9800 keyup UP\n10400" +
               shot("armed") + "10600 keydown CONTROL\n12900" + shot("killed") + "14000 keyup CONTROL\n" +
               "15000 keydown UP\n17600 keyup UP\n17900" + shot("closed") +
               "18000 keydown SPACE\n18100 keyup SPACE\n18500" + shot("open") +
               "18700 keydown UP\n19100 keyup UP\n" + courtyard +
               "23300 keydown UP\n24300 keyup UP\n24500 keydown SPACE\n24600 keyup SPACE\n"
               "24800 keydown UP\n25800 keyup UP\n26000" + shot("lowered") + "28400" + shot("raised") +
               "28600 keydown UP\n29600 keyup UP\n29800 keydown SPACE\n29900 keyup SPACE\n31000" + shot("level2") +
               "31200 keydown UP\n32400 keyup UP\n33000" + shot("back") +
               "33500 key ESC\n35500 key RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt")) << ReadAll(dir_ + "/LogFile.Txt");
  std::map<std::string, host::test::Bmp8> b;
  const std::vector<std::string> levelOne = {"start", "armed", "killed", "closed", "open", "lowered", "raised"};
  for (const std::string& name : levelOne) views.push_back(name);
  for (const char* name : {"level2", "back"}) views.push_back(name);
  for (const std::string& name : views) ASSERT_TRUE(host::test::LoadBmp8(dir_ + "/" + name + ".bmp", b[name])) << name;
  auto sky = [](uint32_t c) {
    uint32_t rr = c >> 16, g = (c >> 8) & 0xFF, bl = c & 0xFF;
    return bl > 100 && bl > rr + 40 && bl > g + 40;
  };
  auto red = [](uint32_t c) { return (c >> 16) > 150 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80; };
  auto monsterRed = [](uint32_t c) {
    uint32_t rr = c >> 16, g = (c >> 8) & 0xFF, bl = c & 0xFF;
    return rr > 50 && rr > 3 * g && rr > 3 * bl;
  };
  auto count = [](const host::test::Bmp8& m, auto match) {
    int n = 0;
    for (int y = 24; y < 400; ++y)
      for (int x = 32; x < 608; ++x) n += match(m.Colour(x, y));
    return n;
  };
  auto rows = [](const host::test::Bmp8& m, auto match) {
    int n = 0;
    for (int y = 24; y < 400; ++y) {
      bool any = false;
      for (int x = 32; x < 608 && !any; ++x) any = match(m.Colour(x, y));
      n += any;
    }
    return n;
  };
  auto meanRow = [](const host::test::Bmp8& m, auto match) {
    double sum = 0, n = 0;
    for (int y = 24; y < 400; ++y)
      for (int x = 32; x < 608; ++x)
        if (match(m.Colour(x, y))) sum += y, ++n;
    return n ? sum / n : -1;
  };
  auto brightness = [](const host::test::Bmp8& m) {
    double sum = 0;
    for (int y = 24; y < 400; ++y)
      for (int x = 32; x < 608; ++x) {
        uint32_t c = m.Colour(x, y);
        sum += (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF);
      }
    return sum / (376.0 * 576.0);
  };
  // The bar's yellow health digits: fewer of them below 100 percent.
  auto health = [](const host::test::Bmp8& m) {
    int n = 0;
    for (int y = 400; y < 420; ++y)
      for (int x = 50; x < 150; ++x) {
        uint32_t c = m.Colour(x, y);
        n += (c >> 16) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 120;
      }
    return n;
  };
  // The monster on its way, standing tall; shot down it lies low, having hit the player.
  EXPECT_GT(count(b["start"], monsterRed), 200);
  EXPECT_GT(rows(b["armed"], monsterRed), 40);
  EXPECT_GT(count(b["killed"], monsterRed), 200);
  EXPECT_LT(rows(b["killed"], monsterRed), rows(b["armed"], monsterRed) / 2);
  EXPECT_LT(health(b["killed"]), health(b["start"]));
  EXPECT_EQ(ShownHealth(b["start"]), 100);
  EXPECT_GT(ShownHealth(b["killed"]), 0);
  EXPECT_LT(ShownHealth(b["killed"]), 100);
  // The shut door hides the courtyard; open, its sky shows through.
  EXPECT_EQ(count(b["closed"], sky), 0);
  EXPECT_GT(count(b["open"], sky), 20000);
  // The same view of the courtyard, standing still, in its dark and its bright light.
  double darkest = 1e9, brightest = 0;
  for (int t = 21700; t < 23100; t += 50) {
    double v = brightness(b["yard" + std::to_string(t)]);
    darkest = std::min(darkest, v);
    brightest = std::max(brightest, v);
  }
  EXPECT_LT(darkest * 1.15, brightest);
  // The exit switch's red plate above the eyes on the lowered lift, below them once
  // it has risen to the ledge.
  ASSERT_GT(count(b["lowered"], red), 1000);
  ASSERT_GT(count(b["raised"], red), 1000);
  EXPECT_GT(meanRow(b["raised"], red), meanRow(b["lowered"], red) + 200);
  // Level 2's alcove straight ahead, in the purple tiles only it has; its line leads
  // back to the courtyard's sky.
  auto purple = [](const host::test::Bmp8& m) {
    int n = 0;
    for (int y = 24; y < 400; ++y)
      for (int x = 32; x < 608; ++x) n += m.Index(x, y) >> 4 == 10;
    return n;
  };
  EXPECT_GT(purple(b["level2"]), 5000);
  for (const std::string& name : levelOne) EXPECT_EQ(purple(b[name]), 0) << name;
  EXPECT_EQ(count(b["level2"], sky), 0);
  EXPECT_GT(count(b["back"], sky), 5000);
}

TEST_F(LevelProgram, ThroughLevelTwosNorthDoorTheKeepsGuardFallsItsCrusherWorksItsCourtyardLeadsToTheTowerAndTheTowerGateHome) {
  std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir_ + "/QuelDemo.Rez");
  auto shot = [&](const char* name) { return " screenshot " + dir_ + "/" + name + ".bmp\n"; };
  // Level 1 as the session above plays it, to its exit switch. In level 2 turn north
  // to the door, Space, and along the passage over its line out of the level. In the
  // keep east over the rapid gun and the line that opens the hall's door, into the
  // armoury until its guard comes, fire; on over the spread gun and the lines that
  // start the alcove's crusher and the pit's lift, turn north to watch the crusher
  // and back; east against the armoury's door, Space, into the courtyard over the
  // great health and the two items, firing, to the line that teleports to the tower;
  // there P for the game's own screenshot, and east through the tower's gate to
  // level 1's courtyard; there F1 for the options and Return back to play.
  std::string crusher;
  for (int t : {39600, 40300, 41000}) crusher += std::to_string(t) + shot(("crusher" + std::to_string(t)).c_str());
  auto r = Run("2000 key ESC\n9000 key RETURN\n9500 keydown UP\n9800 keyup UP\n10600 keydown CONTROL\n14000 keyup CONTROL\n"
               "15000 keydown UP\n17600 keyup UP\n18000 keydown SPACE\n18100 keyup SPACE\n18700 keydown UP\n19100 keyup UP\n"
               "21300 keydown UP\n22300 keyup UP\n22500 keydown SPACE\n22600 keyup SPACE\n"
               "22800 keydown UP\n23800 keyup UP\n26600 keydown UP\n27600 keyup UP\n27800 keydown SPACE\n27900 keyup SPACE\n"
               "29200 keydown LEFT\n29775 keyup LEFT\n30000 keydown UP\n30800 keyup UP\n30900" + shot("northdoor") +
               "31000 keydown SPACE\n31100 keyup SPACE\n31500" + shot("passage") + "31600 keydown UP\n32600 keyup UP\n"
               "33000" + shot("keep") + "33100 keydown UP\n35000 keyup UP\n35100" + shot("guard") +
               "35600 keydown CONTROL\n38000 keyup CONTROL\n38100" + shot("fallen") +
               "38200 keydown UP\n38800 keyup UP\n38900 keydown LEFT\n39475 keyup LEFT\n" + crusher +
               "41100 keydown RIGHT\n41675 keyup RIGHT\n41900 keydown UP\n43600 keyup UP\n43700" + shot("shut") +
               "43800 keydown SPACE\n43900 keyup SPACE\n44400" + shot("court") + "44500 keydown UP\n45300 keyup UP\n"
               "45500 keydown CONTROL\n49000 keyup CONTROL\n49100 keydown UP\n51000 keyup UP\n51100" + shot("tower") +
               "51150 key P\n51200 keydown UP\n52000 keyup UP\n52600" + shot("home") + "53000 key F1\n53500" + shot("options") +
               "53800 key RETURN\n54300" + shot("after") + "54800 key ESC\n56800 key RETURN\n");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt")) << ReadAll(dir_ + "/LogFile.Txt");
  std::map<std::string, host::test::Bmp8> b;
  for (const char* name : {"northdoor", "passage", "keep", "guard", "fallen", "crusher39600", "crusher40300", "crusher41000",
                           "shut", "court", "tower", "home", "options", "after"})
    ASSERT_TRUE(host::test::LoadBmp8(dir_ + "/" + name + ".bmp", b[name])) << name;
  auto count = [](const host::test::Bmp8& m, int left, int top, int right, int bottom, auto match) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += match(m, x, y);
    return n;
  };
  auto sky = [](const host::test::Bmp8& m, int x, int y) {
    uint32_t c = m.Colour(x, y), rr = c >> 16, g = (c >> 8) & 0xFF, bl = c & 0xFF;
    return bl > 100 && bl > rr + 40 && bl > g + 40;
  };
  // Pixels of one of the game palette's sixteen ramps: 1 wood, 6 the armoury guard's
  // orange, 8 the rapid gun's blue, 9 the tower gate's cyan bars, 12 grey stone and metal.
  auto ramp = [](int which) { return [which](const host::test::Bmp8& m, int x, int y) { return m.Index(x, y) >> 4 == which; }; };
  auto view = [&](const std::string& name, auto match) { return count(b[name], 32, 24, 608, 400, match); };
  auto region = [](const host::test::Bmp8& m, int left, int top, int right, int bottom) {
    std::string out;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) out += static_cast<char>(m.Index(x, y));
    return out;
  };
  // Level 2's north door, shut up close, then open on the passage.
  EXPECT_GT(view("northdoor", ramp(1)), 150000);
  EXPECT_LT(view("passage", ramp(1)), 20000);
  EXPECT_GT(view("passage", ramp(12)), 100000);
  // The keep's hall from its start: a roof, the far door shut, the pistol in hand.
  EXPECT_EQ(view("keep", sky), 0);
  EXPECT_EQ(view("keep", ramp(6)), 0);
  EXPECT_EQ(count(b["keep"], 260, 300, 380, 400, ramp(8)), 0);
  // Past the line the door has opened on the armoury and its guard, standing; the
  // rapid gun taken on the way is in hand.
  auto box = [&](const std::string& name, int which) {
    int left = 640, top = 480, right = -1, bottom = -1;
    for (int y = 24; y < 400; ++y)
      for (int x = 32; x < 608; ++x)
        if (b[name].Index(x, y) >> 4 == which) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    return std::pair{right - left + 1, bottom - top + 1};
  };
  ASSERT_GT(view("guard", ramp(6)), 300);
  EXPECT_GT(2 * box("guard", 6).second, 3 * box("guard", 6).first);
  EXPECT_GT(count(b["guard"], 260, 300, 380, 400, ramp(8)), 200);
  // Shot, it lies wider than it is high.
  ASSERT_GT(view("fallen", ramp(6)), 200);
  EXPECT_GT(box("fallen", 6).first, 2 * box("fallen", 6).second);
  // The alcove's crushing ceiling comes down and goes up again while the player watches.
  std::vector<int> metal;
  for (const char* name : {"crusher39600", "crusher40300", "crusher41000"}) metal.push_back(view(name, ramp(12)));
  EXPECT_GT(*std::max_element(metal.begin(), metal.end()) - *std::min_element(metal.begin(), metal.end()), 10000);
  // The armoury's door shut before Space, the courtyard's sky once it opens.
  EXPECT_GT(view("shut", ramp(1)), 150000);
  EXPECT_LT(view("shut", sky), 1000);
  EXPECT_GT(view("court", sky), 20000);
  // The teleport line has put the player in the tower, under a roof, before its cyan
  // gate; the items picked up in the courtyard show on the bar.
  EXPECT_LT(view("tower", sky), 1000);
  EXPECT_GT(view("tower", ramp(9)), 15000);
  EXPECT_TRUE(region(b["guard"], 330, 420, 500, 446) == region(b["keep"], 330, 420, 500, 446));
  EXPECT_TRUE(region(b["tower"], 330, 420, 500, 446) != region(b["keep"], 330, 420, 500, 446));
  // P wrote the game's own picture of the tower, on the screen's palette.
  host::test::Bmp8 own;
  ASSERT_TRUE(host::test::LoadBmp8(dir_ + "/Scr00001.BMP", own));
  EXPECT_LT(count(own, 32, 24, 608, 400, sky), 1000);
  EXPECT_GT(count(own, 32, 24, 608, 400, ramp(9)), 15000);
  for (int i : {1, 100, 154, 254}) EXPECT_EQ(own.Entry(i), b["tower"].Entry(i)) << i;
  // Through the gate, level 1's courtyard under its sky again, with none of the gate.
  EXPECT_GT(view("home", sky), 10000);
  EXPECT_EQ(view("home", ramp(9)), 0);
  // F1 shows the options on their own palette; Return goes back to the courtyard on
  // the game's.
  auto shows = [](const host::test::Bmp8& m, const rez::Bytes& palette) {
    for (int i = 1; i < 255; ++i)
      if (m.Entry(i) != std::vector<uint8_t>(palette.begin() + 3 * i, palette.begin() + 3 * i + 3)) return false;
    return true;
  };
  EXPECT_TRUE(shows(b["options"], sample::OptionsPalette()));
  EXPECT_TRUE(shows(b["after"], sample::GamePalette()));
  EXPECT_GT(view("after", sky), 10000);
}

TEST_F(LevelProgram, TheReadmeWalkthroughReachesLevelsTwoAndThreeAliveFromEitherStartMoment) {
  // Esc at 2.0 s and at 2.3 s: the same level start, with every step of the player
  // 0.3 s later against the monsters, so the fight goes another way.
  std::map<int, std::string> fights;
  for (int start : {2000, 2300}) {
    SCOPED_TRACE(start);
    dir_ = host::test::TempDir("level-program-walkthrough-" + std::to_string(start));
    std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir_ + "/QuelDemo.Rez");
    auto r = Run(ReadmeWalkthrough(start, dir_));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/LogFile.Txt")) << ReadAll(dir_ + "/LogFile.Txt");
    std::map<std::string, host::test::Bmp8> b;
    for (const char* name : {"level1", "fight", "level2", "level3"})
      ASSERT_TRUE(host::test::LoadBmp8(dir_ + "/" + name + ".bmp", b[name])) << name;
    fights[start] = ReadAll(dir_ + "/fight.bmp");
    // Level 1 at full health; level 2 facing its purple alcove, which only it has;
    // level 3's hall facing its far wooden door, with none of the alcove.
    EXPECT_EQ(ShownHealth(b["level1"]), 100);
    EXPECT_EQ(RampPixels(b["level1"], 10), 0);
    EXPECT_GT(RampPixels(b["level2"], 10), 5000);
    EXPECT_EQ(RampPixels(b["level3"], 10), 0);
    EXPECT_GT(RampPixels(b["level3"], 1), 8000);
    EXPECT_GT(RampPixels(b["level3"], 1), 4 * RampPixels(b["level2"], 1));
    for (const char* level : {"level2", "level3"}) {
      int health = ShownHealth(b[level]);
      EXPECT_GT(health, 0) << level;
      EXPECT_LE(health, 200) << level;
    }
  }
  EXPECT_NE(fights[2000], fights[2300]);
}

TEST_F(LevelProgram, ALevelTeleportToALevelThatIsMissingOrNotLevelDataEndsWithTheLoadersError) {
  struct Case {
    uint32_t special;
    const char* message;
  } cases[] = {{9705, "Resource #79, type #1 not in map"}, {9700, ", type #1 not in map"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    dir_ = host::test::TempDir("level-program-teleport-" + std::to_string(c.special));
    // The archway's line out of the start room leads away; the monsters, which
    // would come to meet the player there, are left out.
    std::string text = sample::ReadText(std::string(DX_SOURCE_DIR) + "/tools/quelldemo/sample/level1.txt");
    for (const char* monster : {"thing 10 ", "thing 67 "}) text.insert(text.find(monster), "# ");
    const std::string arch = "line s3 s4 front start";
    text.replace(text.find(arch), arch.size(), "line s3 s4 special " + std::to_string(c.special) + " tag 2 front start");
    WriteSampleFile(text);
    auto r = Run("2000 key ESC\n9000 key RETURN\n10000 keydown UP\n12000 keyup UP\n14000 key ESC\n16000 key RETURN\n");
    EXPECT_EQ(r.exitCode, 55) << r.stderrText;
    std::string log = ReadAll(dir_ + "/LogFile.Txt");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

}  // namespace
