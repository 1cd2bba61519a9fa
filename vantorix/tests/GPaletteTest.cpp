// The game palette: its definition file and GIF, its bands and ramps, the ".vkp"
// patches, and the GDI palette it builds against the host's system palette.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/GPalette.h"
#include "graphics/RenderState.h"
#include "host/testing.h"
#include "host/windows.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "tools/vantorix/PaletteFormat.h"

namespace {

using vxdata::Rgb;

// The folders are made first because an ofstream does not create them. Binary mode keeps the
// "\r\n" of the definitions and the GIF's bytes as given.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Boxes are read back from the host's log. The tests that expect exactly one box per case rely on
// StartIn leaving no boxes of the case before in it.
std::vector<std::string> Boxes() {
  std::vector<std::string> boxes;
  for (const std::string& line : host::LogLines())
    if (line.rfind("MessageBox ", 0) == 0) boxes.push_back(line);
  return boxes;
}

// Both quotes are part of the search, so the whole text has to match. The log writes a line break
// as a backslash and an n, and expected texts spell it that way.
bool HasBox(const std::string& text) {
  for (const std::string& b : Boxes())
    if (b.find("text=\"" + text + "\"") != std::string::npos) return true;
  return false;
}

// A program folder with a palette definition and a GIF (either left out when empty).
std::string PaletteFolder(const std::string& name, const std::string& customPal, const std::string& gif) {
  std::string dir = host::test::TempDir("palette-" + name);
  std::filesystem::create_directories(dir + "/Data/Models/Mdlshd");
  // An empty string means no file at all, so a definition that exists but holds nothing has to be
  // given as white space, as the "empty definition" case does.
  if (!customPal.empty()) WriteFile(dir + "/Data/Custom.pal", customPal);
  if (!gif.empty()) WriteFile(dir + "/Data/Palette.gif", gif);
  return dir;
}

void StartIn(const std::string& dir) {
  host::test::Start(dir, "vantorix");
  theApp.mainWindow = nullptr;
  theApp.shutdownCallback = nullptr;
  theApp.fatalEnd = false;
  textureMapping = 0;
  SetDataFolders(host::ProgramInstance());
}

std::vector<Rgb> Colours(int n) {
  std::vector<Rgb> c(static_cast<size_t>(n));
  // Each channel follows its own rule, so a swapped channel or a shifted entry shows: entry 77 is
  // {77, 178, 38}.
  for (int i = 0; i < n; ++i) c[static_cast<size_t>(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  return c;
}

struct BadDefinition {
  const char* name;
  std::string customPal;
  std::string gif;
  std::string message;
};

std::vector<BadDefinition> BadDefinitions() {
  const std::string good = vxdata::EncodeCustomPal("Palette.gif");
  const std::string gif = vxdata::EncodeGif(Colours(256));
  auto bands = vxdata::kDefaultPaletteBands;
  std::string noTable = vxdata::EncodeGif({});
  // A GIF has 13 bytes before its global colour table and three per colour, so this keeps 200 of
  // the 256 colours.
  std::string cutTable = gif.substr(0, 13 + 3 * 200);
  std::string badBand = "Palette.gif\n770 256\n32 239\n128 x239\n";
  // ProgramWithABadDefinitionEndsWithCodeOne takes the first two by index, so they stay in front.
  // A GIF with too few colours or cut short is corrupt; an unreadable definition and a GIF with no
  // global table count as not found. Versions are printed in hexadecimal: 770 is 0x302.
  return {
      {"gif of 128 colours", good, vxdata::EncodeGif(Colours(128)), kPaletteCorrupt},
      {"version 0x300", vxdata::EncodeCustomPal("Palette.gif", 0x300), gif,
       "Palette definition file contains wrong version 300.\\nExpecting 302."},
      {"no definition", "", gif, kPaletteNotFound},
      {"no gif", good, "", kPaletteNotFound},
      {"gif without a global table", good, noTable, kPaletteNotFound},
      {"gif header cut short", good, gif.substr(0, 10), kPaletteCorrupt},
      {"colour table cut short", good, cutTable, kPaletteCorrupt},
      {"unreadable band", badBand, gif, kPaletteNotFound},
      {"band lines missing", "Palette.gif\n770 256\n32 239\n", gif, kPaletteNotFound},
      {"unreadable version", "Palette.gif\nseven 256\n", gif, kPaletteNotFound},
      {"empty definition", " \r\n", gif, kPaletteNotFound},
      {"gif name too long", vxdata::EncodeCustomPal(std::string(300, 'p') + ".gif"), gif, kPaletteNotFound},
      {"more entries than the palette holds", vxdata::EncodeCustomPal("Palette.gif", 770, 300), gif, kPaletteNotFound},
  };
}

TEST(GamePalette, BadDefinitionEndsTheProgramWithItsMessage) {
  for (const BadDefinition& c : BadDefinitions()) {
    SCOPED_TRACE(c.name);
    StartIn(PaletteFolder(c.name, c.customPal, c.gif));
    // The constructor does the loading and ends the program itself. In a test that end arrives as
    // a ProcessExit exception, so the line after the palette is reached only when the error went
    // unnoticed.
    try {
      CGPalette palette;
      ADD_FAILURE() << "the palette came up";
    } catch (const host::test::ProcessExit& e) {
      EXPECT_EQ(e.code, kFatalExitCode);
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(HasBox(c.message)) << Boxes()[0];
  }
}

// The program itself, before its window: the box, then exit code 1.
TEST(GamePalette, ProgramWithABadDefinitionEndsWithCodeOne) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  std::vector<BadDefinition> cases = BadDefinitions();
  for (const BadDefinition& c : {cases[0], cases[1]}) {
    SCOPED_TRACE(c.name);
    std::string dir = PaletteFolder(std::string("program-") + c.name, c.customPal, c.gif);
    auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"-w"}, {{"HOST_PROGRAM_DIR", dir}, {"HOST_EXIT_AFTER_MS", "60000"}});
    EXPECT_EQ(r.exitCode, 1) << r.stderrText;
    int boxes = 0;
    for (const std::string& line : r.log) {
      if (line.rfind("MessageBox ", 0) != 0) continue;
      ++boxes;
      EXPECT_NE(line.find("text=\"" + c.message + "\""), std::string::npos) << line;
    }
    EXPECT_EQ(boxes, 1);
  }
}

TEST(GamePalette, DefinitionGivesTheBandsTheNameAndTheColours) {
  StartIn(DX_PROGRAM_DIR);
  CGPalette palette;
  EXPECT_TRUE(Boxes().empty());
  EXPECT_STREQ(palette.name, vxdata::kSampleGifName);
  EXPECT_EQ(palette.logPalette.palVersion, 770);
  EXPECT_EQ(palette.logPalette.palNumEntries, 256);
  std::vector<Rgb> gif = vxdata::SamplePalette();
  for (int i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = palette.logPalette.palPalEntry[i];
    ASSERT_EQ(e.peRed, gif[i].red) << i;
    ASSERT_EQ(e.peGreen, gif[i].green) << i;
    ASSERT_EQ(e.peBlue, gif[i].blue) << i;
    ASSERT_EQ(e.peFlags, 0) << i;
  }
  // The pairs do not all mean the same: {32, 64} is a first entry and a count, entries 32 to 95;
  // {128, 159} is a first and a last entry; {7, 15} is two ramp lengths less one, 8 and 16.
  const CPaletteRange defaults[] = {{32, 239}, {128, 239}, {32, 127}, {7, 15}, {16, 16},  {32, 64},   {96, 32},
                                    {128, 32}, {160, 32},  {192, 8},  {200, 8}, {208, 16}, {128, 159}};
  for (int i = 0; i < CGPalette::kBands; ++i) EXPECT_EQ(palette.ranges[i], defaults[i]) << i;

  // The eleven lines replace their bands; General and the remap window keep theirs.
  std::vector<vxdata::PaletteBand> bands = vxdata::kDefaultPaletteBands;
  bands[9] = {224, 8};
  // Object ramps of 3 + 1 entries and arena ramps 31 + 1 apart: range 4, the second arena ramp,
  // moves from 48 to 64 but keeps its 16 entries, while range 9 still starts at 96 + 8 and shrinks
  // to 4.
  bands[3] = {3, 31};
  StartIn(PaletteFolder("moved bands", vxdata::EncodeCustomPal("Palette.gif", 770, 256, bands) + "; notes\n",
                        vxdata::EncodeGif(Colours(256))));
  CGPalette moved;
  EXPECT_EQ(moved.GetRange(kRangeTheRok), CPaletteRange(224, 8));
  EXPECT_EQ(moved.GetRange(4), CPaletteRange(32 + 32, 16));  // the arena ramps step by the 16-span + 1
  EXPECT_EQ(moved.GetRange(9), CPaletteRange(104, 4));       // object ramps count the 8-span + 1
  EXPECT_EQ(moved.ranges[CGPalette::General], CPaletteRange(208, 16));
  EXPECT_EQ(moved.ranges[CGPalette::TeamRemapWindow], CPaletteRange(128, 159));
  EXPECT_EQ(moved.logPalette.palPalEntry[77].peGreen, 255 - 77);
}

// Each test gets a fresh palette over the sample data, already installed, so that a GDI palette
// exists beside logPalette. Tests that need another folder or another system setting replace it.
class PaletteInstalled : public ::testing::Test {
 protected:
  void SetUp() override {
    StartIn(DX_PROGRAM_DIR);
    palette = std::make_unique<CGPalette>();
    ASSERT_NE(palette->Install(3), nullptr);
  }
  PALETTEENTRY Gdi(int i) {
    PALETTEENTRY e{};
    GetPaletteEntries(palette->hpalette, static_cast<UINT>(i), 1, &e);
    return e;
  }
  std::unique_ptr<CGPalette> palette;
};

TEST_F(PaletteInstalled, RangeTable) {
  // The numbers run through a band and then its ramps: 2 is followed by ramps of 16 (6 starts at
  // 32 + 3 * 16 = 80); 7, 12 and 17 are bands of 32 with four ramps of 8 each (21 starts at 160 +
  // 3 * 8 = 184). 25, 0 and -1 give an empty range.
  struct Case {
    int type;
    CPaletteRange range;
  } cases[] = {{1, {16, 16}},   {2, {32, 64}},   {3, {32, 16}},   {4, {48, 16}},   {6, {80, 16}},  {7, {96, 32}},
               {8, {96, 8}},    {9, {104, 8}},   {11, {120, 8}},  {12, {128, 32}}, {13, {128, 8}}, {16, {152, 8}},
               {17, {160, 32}}, {18, {160, 8}},  {21, {184, 8}},  {22, {192, 8}},  {23, {200, 8}}, {24, {208, 16}},
               {25, {0, 0}},    {0, {0, 0}},     {-1, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(palette->GetRange(c.type), c.range);
  }
}

TEST_F(PaletteInstalled, ShadingRamps) {
  // Shading counts ramps of 16 from 32 to 127 and of 8 from 128 to 239, so 96 tops out at 111
  // though GetRange splits that band into eights. An entry outside 32 to 239 is its own top and
  // its own start.
  struct Top {
    int index, entry;
  } tops[] = {{96, 111}, {128, 135}, {20, 20}, {32, 47}, {232, 239}, {240, 240}, {31, 31}};
  for (const Top& t : tops) {
    SCOPED_TRACE(t.index);
    PALETTEENTRY got = palette->GetRampTopEntry(t.index);
    EXPECT_EQ(std::memcmp(&got, &palette->logPalette.palPalEntry[t.entry], sizeof got), 0);
  }
  struct Start {
    int index;
    bool start;
  } starts[] = {{136, true}, {104, false}, {240, true}, {96, true}, {112, true}, {129, false},
                {48, true},  {40, false},  {0, true},   {31, true}, {232, true}};
  for (const Start& s : starts) EXPECT_EQ(palette->IsRampStart(s.index), s.start) << s.index;
  // Mode 1 gives the top, 48 + 15 = 63. Mode 2 climbs by the brightness: 48 + 0.5 * 15 = 55.5, cut
  // to 55. While baking, the results fit the brightness squared: 48 + 0.25 * 15 = 51.75, cut to
  // 51. The last case, 250 + 7 = 257, wraps to 1.
  struct Shade {
    int mode;
    float brightness;
    int index;
    bool baking;
    int result;
  } shades[] = {
      {0, 0.5f, 48, false, 48},  {1, 0.0f, 48, false, 63},  {1, 0.0f, 136, false, 143},
      {2, 0.5f, 48, false, 55},  {2, 0.5f, 136, false, 139}, {2, 1.0f, 48, false, 63},
      {2, 0.5f, 48, true, 51},   {2, 0.5f, 136, true, 137}, {2, 1.0f, 48, true, 63},
      {2, 0.0f, 48, true, 48},   {3, 0.5f, 48, false, 0},   {1, 0.0f, 250, false, 1},  // low byte
  };
  for (const Shade& s : shades) {
    SCOPED_TRACE(std::to_string(s.mode) + " " + std::to_string(s.brightness) + " " + std::to_string(s.index));
    RenderState.baking = s.baking;
    EXPECT_EQ(palette->ShadeIndex(s.mode, s.brightness, s.index), s.result);
  }
  // RenderState is shared by the tests of this process, so the flag must not stay set.
  RenderState.baking = false;
}

TEST(GamePaletteRamp, FactorsRiseGeometricallyToTheFullColour) {
  PALETTEENTRY ramp[4];
  CGPalette::BuildRamp(ramp, 4, 0x01C864FF, 0.1f);  // red 255, green 100, blue 200, flags 1
  // Each step multiplies by the cube root of 10, about 2.154. Channels are cut to whole numbers,
  // 0.4642 * 255 = 118.37 to 118; the added 1e-3 absorbs rounding where a product should be whole,
  // as 0.1 * 100 = 10.
  const double factors[] = {0.1, 0.2154, 0.4642, 1.0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ramp[i].peRed, static_cast<int>(factors[i] * 255 + 1e-3));
    EXPECT_EQ(ramp[i].peGreen, static_cast<int>(factors[i] * 100 + 1e-3));
    EXPECT_EQ(ramp[i].peBlue, static_cast<int>(factors[i] * 200 + 1e-3));
    EXPECT_EQ(ramp[i].peFlags, 1);
  }
  PALETTEENTRY one{};
  // With one entry there is no step to spread the factors over; it takes the full colour, not a
  // tenth of it.
  CGPalette::BuildRamp(&one, 1, 0x00102030, 0.1f);
  EXPECT_EQ(one.peRed, 0x30);
  EXPECT_EQ(one.peGreen, 0x20);
  EXPECT_EQ(one.peBlue, 0x10);
}

TEST_F(PaletteInstalled, VkpEntriesPatchTheBands) {
  // Moving to team B adds 32 to entries in the window 128 to 159: 130 goes to 162, 159 to 191, 160
  // stays. The window is tested on the number as written: 386 lies outside it and then wraps to
  // 130. A file that fails part-way returns 0 and changes nothing, not even the entries before the
  // bad one; a wrong version changes nothing either but returns 1.
  struct Case {
    const char* name;
    std::string text;
    bool moveToTeamB;
    int result;
    int index;  // the entry that changes, -1 for none
    PALETTEENTRY entry;
    const char* box;
  } cases[] = {
      {"comment", "770 1\r\n130 10 20 30 ; stripe\r\n", true, 1, 162, {10, 20, 30, PC_NOCOLLAPSE}, nullptr},
      {"comment", "770 1\r\n130 10 20 30 ; stripe\r\n", false, 1, 130, {10, 20, 30, PC_NOCOLLAPSE}, nullptr},
      {"window edge", "770 1\n159 1 2 3\n", true, 1, 191, {1, 2, 3, PC_NOCOLLAPSE}, nullptr},
      {"past the window", "770 1\n160 1 2 3\n", true, 1, 160, {1, 2, 3, PC_NOCOLLAPSE}, nullptr},
      {"past 255", "770 1\n386 7 8 9\n", true, 1, 130, {7, 8, 9, PC_NOCOLLAPSE}, nullptr},
      {"colour past 255", "770 1\n40 257 258 259\n", false, 1, 40, {1, 2, 3, PC_NOCOLLAPSE}, nullptr},
      {"wrong version", "768 1\n130 10 20 30\n", false, 1, -1, {},
       "Palette definition file C:\\Data\\Models\\Mdlshd\\wrong version.vkp contains wrong version 300.\\n"
       "Expecting 302. Changes will be ignored."},
      {"bad entry", "770 2\n130 10 20 30\n131 x 1 1\n", false, 0, -1, {}, nullptr},
      {"short", "770 3\n130 10 20 30\n", false, 0, -1, {}, nullptr},
      {"bad first line", "seven\n130 10 20 30\n", false, 0, -1, {}, nullptr},
      {"missing", "", false, 0, -1, {},
       "CGPalette::LoadPaletteEntries could not open C:\\Data\\Models\\Mdlshd\\missing.vkp!"},
  };
  std::string dir = PaletteFolder("vkp", vxdata::EncodeCustomPal("Palette.gif"), vxdata::EncodeGif(Colours(256)));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.moveToTeamB ? " to team B" : ""));
    StartIn(dir);
    palette = std::make_unique<CGPalette>();
    palette->Install(3);
    std::string file = dir + "/Data/Models/Mdlshd/" + c.name + ".vkp";
    if (!c.text.empty()) WriteFile(file, c.text);
    // Install sets flags of its own, so the copy to compare with is taken after it.
    GameLogPalette before = palette->logPalette;
    EXPECT_EQ(palette->LoadPaletteEntries(c.name, c.moveToTeamB), c.result);
    std::filesystem::remove(file);
    // All 256 entries are compared, flags included, in the game's table and in the GDI palette, so
    // a patch that reaches only one of them or touches a neighbour shows.
    for (int i = 0; i < 256; ++i) {
      const PALETTEENTRY& now = palette->logPalette.palPalEntry[i];
      const PALETTEENTRY& expect = i == c.index ? c.entry : before.palPalEntry[i];
      ASSERT_EQ(std::memcmp(&now, &expect, sizeof now), 0) << i;
      PALETTEENTRY gdi = Gdi(i);
      ASSERT_EQ(std::memcmp(&gdi, &expect, sizeof gdi), 0) << i;
    }
    if (c.box) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_TRUE(HasBox(c.box)) << Boxes()[0];
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
  }
}

TEST_F(PaletteInstalled, SampleModelsCarryTeamColours) {
  for (int texture : {0, 1}) {
    SCOPED_TRACE(texture);
    SelectModelFolder(texture);
    EXPECT_EQ(palette->LoadPaletteEntries("Dromer", true), 32);
    EXPECT_EQ(palette->LoadPaletteEntries("Goalie", false), 32);
    for (int i = 128; i < 192; ++i) EXPECT_EQ(Gdi(i).peFlags, PC_NOCOLLAPSE) << i;
    // Dromer's first ramp went to team B, dark to bright; Goalie's stayed in team A.
    // Both files hold both teams' ramps: the first is the home team's body colour.
    const vxdata::Rgb top = vxdata::SampleTeamColours()[0];
    // The first ramp is 128 to 135 with its brightest entry last. Moved to team B it is 160 to
    // 167, so 167 and 135 both show the top colour.
    EXPECT_LT(Gdi(160).peBlue, Gdi(167).peBlue);
    EXPECT_EQ(Gdi(167).peRed, top.red);
    EXPECT_EQ(Gdi(167).peBlue, top.blue);
    EXPECT_EQ(Gdi(135).peGreen, top.green);
  }
  EXPECT_TRUE(Boxes().empty());
}

// Without static colours the game has entries 1-254 to itself, black and white at the ends.
TEST_F(PaletteInstalled, WithoutStaticColoursTheGameKeepsAllButBlackAndWhite) {
  HDC screen = GetDC(nullptr);
  // Install must see this setting, so it is changed before the new palette is installed. It is put
  // back before the first assertion, which could otherwise leave it changed for later tests.
  SetSystemPaletteUse(screen, SYSPAL_NOSTATIC);
  std::vector<Rgb> gif = vxdata::SamplePalette();
  palette = std::make_unique<CGPalette>();
  palette->Install(3);
  SetSystemPaletteUse(screen, SYSPAL_STATIC);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(std::memcmp(&palette->logPalette.palPalEntry[0], "\0\0\0\0", 4), 0);
  PALETTEENTRY white = {255, 255, 255, 0};
  EXPECT_EQ(std::memcmp(&palette->logPalette.palPalEntry[255], &white, 4), 0);
  for (int i = 1; i < 255; ++i) {
    PALETTEENTRY expect = {gif[i].red, gif[i].green, gif[i].blue, PC_NOCOLLAPSE};  // no colour moved
    PALETTEENTRY gdi = Gdi(i);
    ASSERT_EQ(std::memcmp(&palette->logPalette.palPalEntry[i], &expect, 4), 0) << i;
    ASSERT_EQ(std::memcmp(&gdi, &expect, 4), 0) << i;
  }
}

}  // namespace
