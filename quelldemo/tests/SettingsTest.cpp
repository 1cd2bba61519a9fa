// "Quel.Cfg": defaults in place of a bad file, the input mask from the bindings, and
// the hot keys.
#include <filesystem>
#include <string>

#include "GameFixture.h"
#include "host/filesizelimit.h"
#include "host/testing.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

// Checks how the settings file, the key bindings and the typed keys drive the game's global state.
// Tests build a 164-byte file image by encoding a Settings value and overwriting single words,
// write it out, load it, then compare both the globals and the file left on disk. The later tests
// skip the file and feed key states or queued characters to the input code, where one ReadInput
// call works through the keys queued before it. Order matters throughout: globals are given odd
// values before a load, so that a correct result can come only from the load itself.
std::string Bytes(const Settings& s) {
  uint8_t b[kSettingsFileSize];
  EncodeSettings(s, b);
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

// Stores v low byte first, as the file does: 256 at offset 0 becomes the bytes 0, 1, 0, 0. There
// is no bounds check, so at + 3 must lie inside the string.
void Set32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

class SettingsTest : public GameTest {};

TEST_F(SettingsTest, TheDefaultFileHoldsTheDefaultValues) {
  LoadSettingsFile();
  std::string file = ReadFile("Quel.Cfg");
  ASSERT_EQ(file.size(), 164u);
  // The 41 words are seven settings and then 34 key bindings, so binding n sits at byte 28 + 4 *
  // n. Binding 0 is 97 at byte 28, and binding 33, the last, is at byte 160.
  const uint32_t expected[] = {257, 1, 255, 200, 0, 3, 0, 97, 102, 99, 100, 16, 17, 56, 42, 29, 57, 30, 44, 98,
                               103, 96, 105, 15, 127, 127, 127, 127, 127, 127, 111, 54, 107, 127, 127, 127,
                               127, 127, 127, 127, 127};
  for (size_t i = 0; i < 41; ++i) {
    SCOPED_TRACE(i);
    // Each char goes through uint8_t first, because a signed char would turn the 255 of the
    // effects volume into a negative number and spoil the other bytes.
    uint32_t v = static_cast<uint8_t>(file[4 * i]) | static_cast<uint8_t>(file[4 * i + 1]) << 8 |
                 static_cast<uint8_t>(file[4 * i + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(file[4 * i + 3])) << 24;
    EXPECT_EQ(v, expected[i]);
  }
  EXPECT_EQ(NewGameDifficulty, 1u);
  EXPECT_EQ(EffectsVolume, 255u);
  EXPECT_EQ(MusicVolume, 200u);
  EXPECT_EQ(ViewSize, 3u);
}

TEST_F(SettingsTest, AGoodFileIsTakenWhole) {
  Settings s = DefaultSettings();
  s.difficulty = 3;
  s.effectsVolume = 10;
  s.musicVolume = 0;
  s.viewSize = 11;
  s.controlDevice = 2;
  // 0 is a legal binding, and 33 is the last index, so a load that stops short of the end of the
  // table is noticed.
  s.bindings[4] = 0;
  s.bindings[33] = 5;
  std::string good = Bytes(s);
  Set32(good, 16, 0xDEADBEEF);  // the reserved word is ignored
  WriteFile("Quel.Cfg", good);
  LoadSettingsFile();
  // Loading must not rewrite a file it accepts: the odd reserved word is still on disk here, and
  // goes only with the save below.
  EXPECT_EQ(ReadFile("Quel.Cfg"), good);
  EXPECT_EQ(NewGameDifficulty, 3u);
  EXPECT_EQ(EffectsVolume, 10u);
  EXPECT_EQ(MusicVolume, 0u);
  EXPECT_EQ(ViewSize, 11u);
  EXPECT_EQ(ControlDevice, 2u);
  EXPECT_EQ(KeyBindings[4], 0u);
  EXPECT_EQ(KeyBindings[33], 5u);
  SaveSettingsFile();  // written back, the reserved word as 0
  Set32(good, 16, 0);
  EXPECT_EQ(ReadFile("Quel.Cfg"), good);
}

TEST_F(SettingsTest, ABadFileIsReplacedByDefaults) {
  std::string good = Bytes(DefaultSettings());
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"version", 0, 256},         {"difficulty 4", 4, 4},         {"negative difficulty", 4, 0xFFFFFFFF},
      {"effects volume", 8, 256},  {"music volume", 12, 0x80000000}, {"view size", 20, 12},
      {"control device", 24, 4},   {"binding 0", 28, 128},        {"binding 16", 28 + 64, 0xFFFFFFFF},
      {"secondary binding", 160, 200},
  };
  // One bad word condemns the whole file. The effects volume is also set to a legal 7, except in
  // the case that spoils that very word, so keeping the good words of a bad file would show up as
  // 7 instead of 255.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    Set32(bad, c.at, c.value);
    // Something a good file would change, to see the defaults come back.
    Set32(bad, 8, c.at == 8 ? c.value : 7);
    WriteFile("Quel.Cfg", bad);
    // Neither the 7 in the file nor the default 255, so a load that leaves the global alone fails
    // too.
    EffectsVolume = 99;
    LoadSettingsFile();
    EXPECT_EQ(ReadFile("Quel.Cfg"), good);
    EXPECT_EQ(EffectsVolume, 255u);
    EXPECT_EQ(KeyBindings[0], 97u);
  }
  // The length must match exactly: 163 bytes, 165 bytes and an empty file are all replaced.
  for (const std::string& bad : {good.substr(0, 163), good + "x", std::string()}) {
    SCOPED_TRACE(bad.size());
    WriteFile("Quel.Cfg", bad);
    LoadSettingsFile();
    EXPECT_EQ(ReadFile("Quel.Cfg"), good);
  }
}

TEST_F(SettingsTest, AFileThatCannotBeReadOrWrittenLeavesTheDefaults) {
  // A directory under the file's name makes both the read and the write of the defaults fail, yet
  // the defaults must still reach the globals.
  std::filesystem::create_directory(root_ + "/Quel.Cfg");
  ViewSize = 9;
  EXPECT_EQ(ExitCodeOf([] { LoadSettingsFile(); }), -1);
  EXPECT_EQ(ViewSize, 3u);
  EXPECT_EQ(KeyBindings[16], 15u);
  EXPECT_TRUE(SetErrorsFatal(true));  // the error setting is back
}

// The minus key raises the view size and saves at once. With room for only 82 of the 164 bytes the
// save fails: the size in memory still goes from 7 to 8, the old file stays byte for byte, and no
// temporary file remains. The next press, with the limit gone, saves 9 along with the untouched
// music volume of 40.
TEST_F(SettingsTest, ASettingsWriteThatFailsHalfwayKeepsTheOldFile) {
  Settings s = DefaultSettings();
  s.viewSize = 7;
  s.musicVolume = 40;
  const std::string before = Bytes(s);
  WriteFile("Quel.Cfg", before);
  LoadSettingsFile();
  ASSERT_EQ(ViewSize, 7u);
  {
    FileSizeLimit full(kSettingsFileSize / 2);  // the disk fills halfway through the file
    QueueKeys("-");
    ReadInput();
  }
  EXPECT_EQ(ViewSize, 8u);
  EXPECT_EQ(ReadFile("Quel.Cfg"), before);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Quel.Cfg.tmp"));
  QueueKeys("-");  // room again: the new size is saved
  ReadInput();
  s.viewSize = 9;
  EXPECT_EQ(ReadFile("Quel.Cfg"), Bytes(s));
}

TEST_F(SettingsTest, TheInputMaskFollowsTheBindings) {
  struct Case {
    std::vector<int> held;
    uint32_t mask;
  } cases[] = {
      {{97}, 0x100},       {{102}, 0x200},      {{99}, 0x40},          {{100}, 0x80},
      {{16}, 0x400},       {{17}, 0x800},       {{56}, 0},             {{42}, 0x4},
      {{29}, 0x1},         {{57}, 0x2},         {{98}, 0x1000},        {{103}, 0x2000},
      {{96}, 0x3000},      {{105}, 0},          {{15}, 0x8},           {{110}, 0x20},
      {{56, 99}, 0x400},   {{56, 100}, 0x800},  {{97, 42, 29}, 0x105}, {{44}, 0},
      {{1, 2, 59}, 0},
  };
  // Key 56 changes what the turn keys mean: alone it gives 0, but with 99 the bit 0x40 becomes
  // 0x400, the same as key 16. Other keys simply add up, as 97, 42 and 29 give 0x100 + 0x4 + 0x1 =
  // 0x105.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.held));
    uint8_t keys[128] = {};
    for (int k : c.held) keys[k] = kKeyHeld;
    // Starts as true so that the function has to clear it; crouching is reported here and not in
    // the mask.
    bool crouch = true;
    EXPECT_EQ(InputMaskFromKeys(keys, &crouch), c.mask);
    EXPECT_EQ(crouch, c.held == std::vector<int>{44});
  }
}

TEST_F(SettingsTest, HoldingTheJumpKeyJumpsOnce) {
  OpenGameWindow();
  // Runs script events through the window's message path, so that key repeats are told from new
  // presses as in the real program.
  auto script = [](const char* text) {
    host::test::LoadScript(text);
    host::test::AdvanceMs(1);
    PumpMessages();
  };
  script("0 keydown A\n");
  EXPECT_EQ(ReadInput(), kInputJump);
  for (int repeat = 0; repeat < 3; ++repeat) {
    script("0 keydown A\n");  // the keyboard's auto-repeat while A stays down
    EXPECT_EQ(ReadInput(), 0u) << repeat;
  }
  script("0 keyup A\n0 keydown A\n");
  EXPECT_EQ(ReadInput(), kInputJump);  // pressed again
  // A is still down from the step before, so this keydown is one more repeat and the release adds
  // nothing.
  script("0 keydown A\n0 keyup A\n");
  EXPECT_EQ(ReadInput(), 0u);
}

TEST_F(SettingsTest, RebindingMovesTheMask) {
  // 44 is also the default crouch key. The mask shows the attack bit alone, and the null crouch
  // pointer is accepted.
  KeyBindings[kActionFire] = 44;
  uint8_t keys[128] = {};
  keys[44] = kKeyHeld;
  EXPECT_EQ(InputMaskFromKeys(keys, nullptr), kInputAttack);
}

TEST_F(SettingsTest, ViewSizeKeysStopAtTheEndsAndWhileTheMapIsUp) {
  LoadSettingsFile();
  struct Case {
    uint32_t size;
    bool map;
    const char* keys;
    uint32_t after;
  } cases[] = {
      {3, false, "+", 2}, {3, false, "=", 2}, {3, false, "-", 4}, {3, false, "_", 4}, {0, false, "+", 0},
      {11, false, "-", 11}, {1, false, "++", 0}, {10, false, "---", 11}, {3, true, "+-=_", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " from " + std::to_string(c.size));
    ViewSize = c.size;
    Player.flags = c.map ? kPlayerFlagMap : 0;
    QueueKeys(c.keys);
    ReadInput();
    EXPECT_EQ(ViewSize, c.after);
    // Byte 20 is the low byte of the view size word, enough for sizes up to 11. Where the size
    // stays put, nothing is claimed about a save.
    if (c.after != c.size) {
      EXPECT_EQ(static_cast<uint8_t>(ReadFile("Quel.Cfg")[20]), c.after);  // saved
    }
  }
}

TEST_F(SettingsTest, DigitsRequestWeapons) {
  QueueKeys("3");
  ReadInput();
  EXPECT_EQ(WeaponRequest, 3u);
  QueueKeys("80");  // no weapon 8 or 0
  ReadInput();
  EXPECT_EQ(WeaponRequest, 3u);
  // Both digits are handled in one call, and the later one wins.
  QueueKeys("71");
  ReadInput();
  EXPECT_EQ(WeaponRequest, 1u);
}

TEST_F(SettingsTest, EscShowsTheQuitScreenAndEndsWithCodeZero) {
  UseSampleResourceFile();
  QueueKeys("\x1b");
  QueueKeys("x");  // the key that leaves the quit screen
  EXPECT_EQ(ExitCodeOf([] { ReadInput(); }), 0);
  rez::Bytes picture = sample::QuitPicture(), palette = sample::QuitPalette();
  // The picture's pixels start after a 4-byte header.
  EXPECT_EQ(std::memcmp(screen_.data(), picture.data() + 4, 640 * 480), 0);
  EXPECT_EQ(std::memcmp(CurrentPalette + 3, palette.data() + 3, 3 * 254), 0);  // 0 and 255 stay
  EXPECT_EQ(KeyQueue.read, KeyQueue.write);  // the key was taken
}

TEST_F(SettingsTest, ScreenshotsAreNumberedFromOneAndTheKeyIsSwallowed) {
  KeyFilter = ScreenshotKeyFilter;
  screen_[0] = 7;
  QueueKeys("pP3");
  ReadInput();
  EXPECT_EQ(WeaponRequest, 3u);  // the key after them still arrives
  std::string first = ReadFile("Scr00001.BMP"), second = ReadFile("Scr00002.BMP");
  // 1078 bytes come before the pixels: 14 of file header, 40 of bitmap header and 256 palette
  // entries of 4 bytes.
  EXPECT_EQ(first.size(), 1078u + 640 * 480);
  EXPECT_EQ(first, second);
  EXPECT_EQ(ScreenshotNumber, 3u);
  EXPECT_EQ(ScreenshotKeyFilter('q'), 'q');
}

// The limit lets the headers through but not a single pixel, so each attempt fails halfway and its
// partial file must be gone. Numbers 1 and 2 are used up all the same, and the next good
// screenshot is number 3.
TEST_F(SettingsTest, AScreenshotThatCannotBeWrittenLeavesNoFileAndTheNumberGoesOn) {
  KeyFilter = ScreenshotKeyFilter;
  {
    // Files that cannot grow past their headers, as on a full disk.
    host::test::FileSizeLimit full(1078);
    QueueKeys("pP3");  // a swallowed last key would wait for another
    ReadInput();
  }
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Scr00001.BMP"));
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Scr00002.BMP"));
  EXPECT_EQ(ScreenshotNumber, 3u);
  QueueKeys("p3");
  ReadInput();
  EXPECT_EQ(ReadFile("Scr00003.BMP").size(), 1078u + 640 * 480);
}
