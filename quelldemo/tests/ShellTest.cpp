// The shell's pieces: key names, the options menu's hits and rebinding, boxed text,
// the title's music fade and the palette around the options menu.
#include <string>

#include "GameFixture.h"

class ShellTest : public GameTest {};

TEST_F(ShellTest, KeyNamesComeFromTheTableOrInHexadecimal) {
  struct Case {
    uint32_t code;
    const char* name;
  } cases[] = {
      {0, "0x00"},     {1, "ESCAPE"},     {14, "BACKSPACE"}, {29, "L. CNTRL"},  {39, ":"},         {41, "~"},
      {43, "0x2B"},    {56, "L. ALT"},    {59, "F1"},        {68, "F10"},       {69, "CLEAR"},     {83, "PAD ."},
      {84, "0x54"},    {86, "0x56"},      {87, "F11"},       {88, "F12"},       {89, "0x59"},      {95, "0x5F"},
      {96, "HOME"},    {103, "PAGE DOWN"}, {106, "PAD ENTER"}, {108, "PAD /"}, {109, "PRINT"},    {110, "PAUSE"},
      {111, "R. ALT"}, {112, "0x70"},     {127, "0x7F"},
  };
  for (const Case& c : cases) {
    char buffer[8];
    EXPECT_STREQ(KeyName(c.code, buffer), c.name) << c.code;
  }
}

TEST_F(ShellTest, OptionsHitsTakeTheFirstRectangleThatHolds) {
  struct Case {
    int x, y, hit;
  } cases[] = {
      {92, 238, 1},   {144, 260, 1},  {145, 260, 0},  {300, 450, 2},  {367, 188, 3},  {491, 297, 4},
      {400, 330, 5},  {400, 400, 6},  {153, 176, 7},  {356, 189, 7},  {200, 190, 0},  {200, 191, 8},  {200, 414, 22}, {200, 415, 0},
      {200, 416, 23}, {200, 430, 0},  {357, 180, 0},  {0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OptionsHit(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(ShellTest, RebindingToABoundKeySwapsTheTwo) {
  BindKeyToRow(1, 16);  // forward takes Q, which sidestep left held
  EXPECT_EQ(KeyBindings[0], 16u);
  EXPECT_EQ(KeyBindings[4], 97u);
  BindKeyToRow(17, 50);  // a free key
  EXPECT_EQ(KeyBindings[16], 50u);
  BindKeyToRow(2, 111);  // a secondary code is not swapped
  EXPECT_EQ(KeyBindings[1], 111u);
  EXPECT_EQ(KeyBindings[23], 111u);
  BindKeyToRow(3, 128);  // outside the key tables: refused
  EXPECT_EQ(KeyBindings[2], 99u);
}

TEST_F(ShellTest, TheMenuNeverTakesDigitsMinusEqualsF1OrPause) {
  for (int k : {1, 2, 10, 12, 13, 59, 110}) KeyStates[k] = kKeyHeld | kKeyPressed;
  EXPECT_EQ(FindRebindKey(), 0u);
  for (int k : {1, 2, 10, 12, 13, 59, 110}) EXPECT_EQ(KeyStates[k], kKeyHeld) << k;
  KeyStates[50] = kKeyHeld;  // held from before: not newly pressed
  EXPECT_EQ(FindRebindKey(), 0u);
  KeyStates[57] = kKeyPressed;
  KeyStates[44] = kKeyPressed;
  EXPECT_EQ(FindRebindKey(), 44u);
}

TEST_F(ShellTest, TextTooWideForItsBoxLosesItsEnd) {
  UseSampleResourceFile();
  ShowPaletteResource(4);  // the font's colours are matched to it
  SelectFont(3);
  int32_t full = StringWidth("ABCDEF");
  int32_t five = StringWidth("ABCDE");
  auto drawnWidth = [&](int width, uint32_t flags, const char* text) {
    std::fill(screen_.begin(), screen_.end(), 0);
    DrawBoxedText(100, 100, width, flags, nullptr, text);
    int left = 640, right = -1;
    for (int y = 100; y < 110; ++y)
      for (int x = 0; x < 640; ++x)
        if (At(x, y)) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return std::make_pair(left, right);
  };
  auto whole = drawnWidth(full, 0, "ABCDEF");
  auto cut = drawnWidth(full - 1, 0, "ABCDEF");
  auto five_ = drawnWidth(five, 0, "ABCDE");
  EXPECT_EQ(cut, five_);
  EXPECT_GT(whole.second, cut.second);
  EXPECT_EQ(drawnWidth(1, 0, "ABCDEF").second, -1);  // nothing fits: nothing drawn
  EXPECT_EQ(drawnWidth(full, 0x80, "abcdef"), whole);  // upper-cased
  auto centred = drawnWidth(full + 40, 1, "ABCDEF");
  EXPECT_EQ(centred.first, whole.first + 20);
  auto right = drawnWidth(full + 40, 2, "ABCDEF");
  EXPECT_EQ(right.first, whole.first + 40);
}

TEST_F(ShellTest, TheTitleFadeTakesTheMusicDownWithThePicture) {
  SetMusicLevel(200);
  TitleFadeStep(1);
  EXPECT_EQ(MusicVolume, 240u);
  TitleFadeStep(15);
  EXPECT_EQ(MusicVolume, 16u);
  TitleFadeStep(16);
  EXPECT_EQ(MusicVolume, 255u);
}

TEST_F(ShellTest, TheTitleFadeOutEndsOnABlackScreenAtLevelOne) {
  UseSampleResourceFile();
  CurrentLevel = 9;
  screen_[5] = 3;
  TitleFadeOut();
  EXPECT_EQ(CurrentLevel, 1u);
  EXPECT_EQ(screen_[5], 0);
  for (int i = 3; i < 765; ++i) ASSERT_EQ(CurrentPalette[i], 0) << i;  // the changeable entries faded out
  EXPECT_EQ(FadeCallback, nullptr);
}

TEST_F(ShellTest, OptionsOpenOverThePaletteAndGiveItBack) {
  UseSampleResourceFile();
  ShowPaletteResource(4);
  uint8_t before[768];
  std::memcpy(before, CurrentPalette, sizeof before);
  IdleHook = [] { QueueKey(13); };  // leaves the menu
  OpenOptions();
  IdleHook = nullptr;
  EXPECT_EQ(std::memcmp(CurrentPalette, before, sizeof before), 0);
  EXPECT_EQ(ReadFile("Quel.Cfg").size(), 164u);  // the settings are saved on leaving
}

namespace {
int g_menuPolls = 0;
}  // namespace

TEST_F(ShellTest, TheOptionsMenuRebindsARowFromAClick) {
  UseSampleResourceFile();
  // A click on row 9 (fire) starts rebinding; on the next pass L is newly down;
  // the click and the key come after the menu's first flush, from the idle hook;
  // then Enter leaves. The idle hook runs once per pass, at the key poll.
  MouseX = 200;
  MouseY = 176 + 15 * 8 + 2;
  g_menuPolls = 0;
  IdleHook = [] {
    ++g_menuPolls;
    if (g_menuPolls == 1) MouseClicked = 1;  // after the menu's first flush
    if (g_menuPolls == 2) KeyStates[38] = kKeyHeld | kKeyPressed;
    if (g_menuPolls == 3) QueueKey(13);
  };
  OptionsMenu();
  IdleHook = nullptr;
  EXPECT_EQ(g_menuPolls, 3);
  EXPECT_EQ(KeyBindings[8], 38u);
  std::string file = ReadFile("Quel.Cfg");
  ASSERT_EQ(file.size(), 164u);
  EXPECT_EQ(static_cast<uint8_t>(file[28 + 4 * 8]), 38);
}

TEST_F(ShellTest, EscCancelsRebindingAndClicksChooseTheDevice) {
  UseSampleResourceFile();
  MouseX = 200;
  MouseY = 180;  // row 1
  g_menuPolls = 0;
  IdleHook = [] {
    ++g_menuPolls;
    if (g_menuPolls == 1) MouseClicked = 1;
    // The hit is taken before the poll: each move is seen on the next pass.
    if (g_menuPolls == 2) {
      QueueKey(27);  // cancels the rebinding, not the menu
      KeyStates[38] = kKeyHeld | kKeyPressed;
      MouseX = 400;
      MouseY = 320;  // "Joystick"
    }
    if (g_menuPolls == 3) {
      MouseClicked = 1;
      MouseX = 300;
      MouseY = 450;  // leave
    }
    if (g_menuPolls == 4) MouseClicked = 1;
  };
  OptionsMenu();
  IdleHook = nullptr;
  EXPECT_EQ(g_menuPolls, 4);
  EXPECT_EQ(KeyBindings[0], 97u);
  EXPECT_EQ(ControlDevice, 2u);
}
