#include <cstdint>
#include <string>
#include <vector>

#include "glim2dx/tests/DisplayTest.h"
#include "runtime/Background.h"
#include "runtime/DisplayObjects.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Text.h"
#include "tools/glim2dx/TextWriter.h"

namespace {

// A font of letters 'A' (10 wide), 'B' (7 wide, anchor 1 lower) and 'W' (8 x 12) on
// spacing 2 and line spacing 3; characters without an image advance by 5.
class Text : public glimtest::DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    const DataHandle palette = data.Palette(glimtest::Greys(4));
    templateImage = data.Image(1, 1, 0, 0, palette);
    a = data.Image(10, 9, 0, 8, 0);
    b = data.Image(7, 10, 0, 9, 0);
    w = data.Image(8, 12, 0, 11, 0);
    std::vector<int64_t> words = {2, 3, 0, 0, 5, static_cast<int64_t>(templateImage), DRAW_RUN_LENGTH, 0, 0, 0, 990};
    std::vector<int64_t> table(256, 0);
    table['A'] = a;
    table['B'] = b;
    table['W'] = w;
    std::vector<uint8_t> bytes;
    for (int64_t v : words) glimdata::PutU32(bytes, static_cast<uint32_t>(v));
    for (int64_t v : table) glimdata::PutU32(bytes, static_cast<uint32_t>(v));
    font = data.Add(bytes);
    // Spacings and a space width whose sums pass the 32-bit range.
    std::vector<int64_t> hugeWords = words;
    hugeWords[0] = 0x60000000;
    hugeWords[1] = 0x70000000;
    hugeWords[4] = 0x66666666;
    std::vector<uint8_t> huge;
    for (int64_t v : hugeWords) glimdata::PutU32(huge, static_cast<uint32_t>(v));
    for (int64_t v : table) glimdata::PutU32(huge, static_cast<uint32_t>(v));
    hugeFont = data.Add(huge);
    bytes.resize(kFontTableBytes + 4 * ('A' + 1));  // last in the file: its table ends there
    shortFont = data.Add(bytes);
    Start();
    UseLanguageBytes(nullptr, 0);
    SetTextSpeed(0);
  }
  std::vector<DisplayObject*> Chain(DisplayObject* first) {
    std::vector<DisplayObject*> v;
    for (DisplayObject* o = first; o; o = o->nextPart) v.push_back(o);
    return v;
  }
  static int32_t X(const DisplayObject* o) { return o->x >> 16; }
  static int32_t Y(const DisplayObject* o) { return o->y >> 16; }
  static constexpr size_t kFontTableBytes = 44;
  DataHandle templateImage = 0, a = 0, b = 0, w = 0, font = 0, shortFont = 0, hugeFont = 0;
};

}  // namespace

TEST_F(Text, LinesStandOnABaseLineAndStartByTheirMode) {
  struct Case {
    std::string text;
    int mode;
    std::vector<int32_t> xs, ys;  // of each character object
  } cases[] = {
      {"AB", TEXT_LEFT, {100, 112}, {42, 41}},  // B's anchor is one row lower
      {"AB", TEXT_CENTRE, {100 - 19 / 2, 112 - 19 / 2}, {42, 41}},
      {"AB", TEXT_RIGHT, {81, 93}, {42, 41}},
      {"A B", TEXT_LEFT, {100, 119}, {42, 41}},  // a space: 5 and the spacing
      {"A\nB", TEXT_LEFT, {100, 100}, {42, 41 + 15}},  // one line height lower: 'W' + 3
      {"A\nB", TEXT_CENTRE, {95, 97}, {42, 56}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.mode));
    InitPlayfields();
    auto chain = Chain(ObjectTextOut(PlayfieldList(1), c.text.c_str(), 7, 100, 50, font, c.mode));
    ASSERT_EQ(chain.size(), c.xs.size());
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(X(chain[i]), c.xs[i]);
      EXPECT_EQ(Y(chain[i]), c.ys[i]);
      EXPECT_EQ(chain[i]->colour, 7u);
      EXPECT_EQ(chain[i]->depth, 990);
      EXPECT_NE(chain[i]->paletteSlot, nullptr);  // the template's palette
    }
    EXPECT_EQ(chain[0]->image, c.text[0] == 'A' ? a : b);
    EXPECT_EQ(*PlayfieldList(1) != nullptr, true);
  }
}

TEST_F(Text, TextsWithoutImagesGiveNoObject) {
  InitPlayfields();
  for (const char* t : {"", "   ", "\n", "\xFF"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(ObjectTextOut(PlayfieldList(1), t, 1, 0, 0, font, TEXT_LEFT), nullptr);
  }
  EXPECT_EQ(*PlayfieldList(1), nullptr);
  EXPECT_EQ(CharacterHasImage(font, 'A'), 1);
  EXPECT_EQ(CharacterHasImage(font, ' '), 0);
  EXPECT_EQ(CharacterHasImage(font, 300), 0);
}

TEST_F(Text, LineWidthAndStart) {
  EXPECT_EQ(LineWidth("AB", font), 19);
  EXPECT_EQ(LineWidth("AB\nWWWW", font), 19);
  EXPECT_EQ(LineWidth("", font), 0);
  EXPECT_EQ(LineWidth(" ", font), 5);
  // 101 pixels in mode 1 start 50 left of x.
  const std::string wide = "WWWWWWWWWWW";  // 11 x 8 + 10 x 2 = 108
  EXPECT_EQ(LineWidth(wide.c_str(), font), 108);
  EXPECT_EQ(LineStart("AAAAAAA", 300, font, TEXT_CENTRE), 300 - 82 / 2);
  EXPECT_EQ(LineWidth("AAAAAAA A", font), 7 * 10 + 5 + 10 + 8 * 2);
  EXPECT_EQ(LineStart("AAAAAAA A", 300, font, TEXT_CENTRE), 300 - 50);
  EXPECT_EQ(LineStart("AB", 300, font, TEXT_RIGHT), 281);
  EXPECT_EQ(LineStart("AB", 300, font, TEXT_LEFT), 300);
}

TEST_F(Text, AFontsHugeSpacingsKeepWidthsAndPlacesInRange) {
  EXPECT_EQ(LineWidth("AAA", hugeFont), INT32_MAX);
  EXPECT_EQ(LineStart("AAA", 300, hugeFont, TEXT_RIGHT), 300 - INT32_MAX);
  EXPECT_EQ(LineStart("AAA", -300, hugeFont, TEXT_RIGHT), INT32_MIN);
  InitPlayfields();
  auto chain = Chain(ObjectTextOut(PlayfieldList(1), "A A A\nA\nA", 1, 100, 50, hugeFont, TEXT_CENTRE));
  EXPECT_EQ(chain.size(), 5u);
}

TEST_F(Text, FontCodesPastTheTableHaveNoImage) {
  // The short font's table ends after 'A', with its data.
  InitPlayfields();
  EXPECT_EQ(CharacterHasImage(shortFont, 'A'), 1);
  EXPECT_EQ(CharacterHasImage(shortFont, 'B'), 0);
  auto chain = Chain(ObjectTextOut(PlayfieldList(1), "BA", 1, 100, 50, shortFont, TEXT_LEFT));
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(X(chain[0]), 107);  // after B's space width and the spacing
}

TEST_F(Text, TextTimeAndKeepingTextsOnScreen) {
  EXPECT_EQ(TextTime("Hello"), 29);
  SetTextSpeed(50);
  EXPECT_EQ(TextTime("Hello"), 89);
  SetTextSpeed(0);
  struct Case {
    int32_t x, y;  // of the text's left end and base line
    int32_t dx, dy;
  } cases[] = {
      {100, 100, 0, 0},
      {100, 440, 0, -8},  // its bottom at 440 goes up to 432
      {-15, 100, 15, 0},
      {635, 100, 640 - 653, 0},
      {100, 3, 0, 6},  // 'B' stands 9 above its base line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    InitPlayfields();
    DisplayObject* t = ObjectTextOut(PlayfieldList(1), "AB", 1, c.x, c.y, font, TEXT_LEFT);
    ASSERT_NE(t, nullptr);
    const int32_t left = ObjectLeft(t), top = ObjectTop(t);
    int32_t x = 10, y = 20;
    KeepTextOnScreen(t, &x, &y);
    EXPECT_EQ(x, 10 + c.dx);
    EXPECT_EQ(y, 20 + c.dy);
    EXPECT_EQ(ObjectLeft(t), left + c.dx);
    EXPECT_EQ(ObjectTop(t), top + c.dy);
  }
}

TEST_F(Text, ADoubleByteLanguageJoinsALeadByteWithTheNext) {
  // The lead byte 0x80 and 'A' make code 0x41 under a double-byte language file.
  const std::vector<uint8_t> doubleByte = {0x22, 0x00, 0x34, 0x33, 0, 0, 0, 0};
  const std::vector<uint8_t> singleByte = {0x01, 0x00, 0x34, 0x33, 0, 0, 0, 0};
  struct Case {
    const std::vector<uint8_t>* file;
    int32_t x;  // of the one object, 'A'
  } cases[] = {{&doubleByte, 100}, {&singleByte, 107}};  // single: 0x80 has no image
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    UseLanguageBytes(c.file->data(), static_cast<uint32_t>(c.file->size()));
    InitPlayfields();
    auto chain = Chain(ObjectTextOut(PlayfieldList(1), "\x80" "A", 1, 100, 50, font, TEXT_LEFT));
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0]->image, a);
    EXPECT_EQ(X(chain[0]), c.x);
  }
  UseLanguageBytes(nullptr, 0);
}

TEST_F(Text, TheFontsTakeTheBackgroundsPaletteAndTheTagColourGoesToItsEntry) {
  const DataHandle palette = ReadU32(LockMem(templateImage) + 12);  // the greys made with it
  SetTagFont(font);
  SetTalkFont(shortFont);  // the two share one template image here
  SetActorRGB(0, 0x102030);  // the colour of actors without their own
  SetSystemVar(22, 0);
  SetBackgroundPalette(palette);
  EXPECT_EQ(ReadU32(LockMem(templateImage) + 12), palette);
  EXPECT_EQ(GetTagColour(), 0u);  // no entry named: the tag colour stays
  SetSystemVar(22, 200);
  SetBackgroundPalette(palette);
  EXPECT_EQ(GetTagColour(), 0x102030u);
  FlushPaletteQueue();
  EXPECT_EQ(Entry(200), 0x102030u);
  struct Case {
    DataHandle tag, talk;
    const char* box;
  } cases[] = {{0, font, "Tag font not declared"}, {font, 0, "Talk font not declared"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    SetTagFont(c.tag);
    SetTalkFont(c.talk);
    const glimtest::Ending e = glimtest::Catch([&] { SetBackgroundPalette(palette); });
    EXPECT_EQ(e.code, 27u);
    EXPECT_NE(e.box.find(c.box), std::string::npos) << e.box;
  }
}
