#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "tools/quelldemo/SampleArt.h"
#include "tools/quelldemo/ShapeArt.h"

namespace {

// Three glyphs from code 'A': widths 3, 4 and 1, each pixel value its column + 1 on
// the top row and 0 below; colour set: two entries.
rez::Bytes TinyFont() {
  std::vector<sample::FontGlyph> glyphs;
  for (uint32_t w : {3u, 4u, 1u}) {
    sample::FontGlyph g{w, std::vector<uint8_t>(w * 2, 0)};
    for (uint32_t x = 0; x < w; ++x) g.pixels[x] = static_cast<uint8_t>(x + 1);
    g.pixels[w] = 15;
    glyphs.push_back(g);
  }
  return sample::MakeFont(2, 'A', glyphs, {{0, 0, 0}, {255, 255, 255}});
}

}  // namespace

class DisplayTextTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A grey ramp: entry i is (i, i, i).
    uint8_t grey[768];
    for (int i = 0; i < 768; ++i) grey[i] = static_cast<uint8_t>(i / 3);
    std::copy(grey, grey + 768, CurrentPalette);
  }

  void DirectColours() {
    ResetFontColours();
    for (int i = 0; i < 16; ++i) SetFontColour(i, static_cast<uint8_t>(100 + i));
  }
};

TEST_F(DisplayTextTest, FontsComeWithTheirColourSet) {
  UseResources({{60, rez::Resource{60, TinyFont(), 0, false}}});
  SelectFont(60);
  EXPECT_EQ(CurrentTextState.font, 60u);
  EXPECT_EQ(CurrentTextState.colours[0], 0);
  EXPECT_EQ(CurrentTextState.colours[1], 255);  // the nearest grey to white
  SetFontColour(1, 77);
  SelectFont(60);  // the same font again changes nothing
  EXPECT_EQ(CurrentTextState.colours[1], 77);
  ReleaseFont();
  SelectFont(60 | kKeepFontColours);
  EXPECT_EQ(CurrentTextState.colours[1], 77);
  EXPECT_EQ(FontHeight(), 2);
  SelectFont(0);
  EXPECT_EQ(CurrentTextState.font, 0u);
  EXPECT_EQ(FontHeight(), 0);
  EXPECT_EQ(StringWidth("ABC"), 0);
}

TEST_F(DisplayTextTest, CharactersDrawAtThePenAndAdvanceIt) {
  UseResources({{60, rez::Resource{60, TinyFont(), 0, false}}});
  SelectFont(60);
  DirectColours();
  SetPen(10, 20);
  DrawString("AxB@C");  // 'x' and '@' are outside the font and move nothing
  EXPECT_EQ(CurrentTextState.penX, 10 + 3 + 4 + 1);
  EXPECT_EQ(CurrentTextState.penY, 20);
  EXPECT_EQ(StringWidth("AxB@C"), 8);
  const uint8_t row0[] = {101, 102, 103, 101, 102, 103, 104, 101, kBackground};
  for (int x = 0; x < 9; ++x) EXPECT_EQ(At(10 + x, 20), row0[x]) << x;
  // Row 1: value 15 in the first column, the rest value 0 (transparent).
  EXPECT_EQ(At(10, 21), 115);
  EXPECT_EQ(At(11, 21), kBackground);
  EXPECT_EQ(At(13, 21), 115);
  EXPECT_EQ(At(17, 21), 115);
  // Value 0 drawn once it is made opaque.
  CurrentTextState.transparent[0] = 0;
  SetPen(10, 40);
  DrawChar('A');
  EXPECT_EQ(At(11, 41), 100);
}

TEST_F(DisplayTextTest, GlyphsClipOnAllFourSides) {
  UseResources({{60, rez::Resource{60, TinyFont(), 0, false}}});
  SelectFont(60);
  DirectColours();
  SetPen(-2, 0);  // half off the left edge: only its last two columns
  DrawChar('B');
  EXPECT_EQ(At(0, 0), 103);
  EXPECT_EQ(At(1, 0), 104);
  EXPECT_EQ(At(2, 0), kBackground);
  EXPECT_EQ(CurrentTextState.penX, 2);
  SetPen(-1, 0);  // starts on an odd nibble
  DrawChar('A');
  EXPECT_EQ(At(0, 0), 102);
  EXPECT_EQ(At(1, 0), 103);
  std::vector<uint8_t> before = screen_;
  SetPen(638, 479);  // right and bottom
  DrawChar('B');
  EXPECT_EQ(At(638, 479), 101);
  EXPECT_EQ(At(639, 479), 102);
  SetPen(100, -1);  // top: only row 1 shows
  DrawChar('A');
  EXPECT_EQ(At(100, 0), 115);
  EXPECT_EQ(At(101, 0), kBackground);
  SetPen(-50, -50);
  DrawChar('A');
  SetPen(5000, 5000);
  DrawChar('A');
  SetPen(0x7FFFFFFE, 0);  // the pen may run off to any value
  DrawString("BBB");
  int changed = 0;
  for (size_t i = 0; i < screen_.size(); ++i) changed += screen_[i] != before[i];
  EXPECT_EQ(changed, 3);
}

TEST_F(DisplayTextTest, TextStateSavesAndRestores) {
  UseResources({{60, rez::Resource{60, TinyFont(), 0, false}}, {61, rez::Resource{61, TinyFont(), 0, false}}});
  SelectFont(60);
  DirectColours();
  SetPen(7, 8);
  TextState saved;
  SaveTextState(&saved);
  SelectFont(61);
  ResetFontColours();
  SetFontColour(3, 1);
  SetPen(100, 200);
  RestoreTextState(&saved);
  EXPECT_EQ(CurrentTextState.font, 60u);
  EXPECT_EQ(CurrentTextState.penX, 7);
  EXPECT_EQ(CurrentTextState.penY, 8);
  EXPECT_EQ(CurrentTextState.colours[3], 103);
  EXPECT_EQ(CurrentTextState.transparent[0], 1);

  saved.penX = kKeepPen;
  saved.penY = 99;
  SetPen(1, 2);
  RestoreTextState(&saved);
  EXPECT_EQ(CurrentTextState.penX, 1);
  EXPECT_EQ(CurrentTextState.penY, 2);
}

TEST_F(DisplayTextTest, ABrokenFontIsAnError) {
  const rez::Bytes whole = TinyFont();
  rez::Bytes font(whole.begin(), whole.end() - 4);  // the colour set is cut off
  UseResources({{60, rez::Resource{60, font, 0, false}}});
  SetErrorsFatal(false);
  SelectFont(60);
  EXPECT_EQ(LastLibraryError, "Resource #60 is not a font\n");
  EXPECT_EQ(CurrentTextState.font, 0u);
  DrawString("A");
  EXPECT_EQ(std::count(screen_.begin(), screen_.end(), kBackground), 640 * 480);
}

TEST_F(DisplayTextTest, TheSampleFontDrawsALineOfText) {
  UseSampleResourceFile();
  ShowPaletteResource(4);
  SelectFont(3);
  ResetFontColours();
  SelectFont(0);
  SelectFont(3);  // its own colours: face and shadow
  EXPECT_NE(CurrentTextState.colours[1], CurrentTextState.colours[2]);
  SetPen(20, 30);
  DrawString("HEALTH 100%");
  EXPECT_EQ(StringWidth("HEALTH 100%"), 10 * 7 + 4);
  EXPECT_EQ(CurrentTextState.penX, 20 + 74);
  int face = 0, shadow = 0;
  for (int y = 30; y < 38; ++y)
    for (int x = 20; x < 94; ++x) {
      face += At(x, y) == CurrentTextState.colours[1];
      shadow += At(x, y) == CurrentTextState.colours[2];
    }
  EXPECT_GT(face, 100);
  EXPECT_GT(shadow, 50);
  EXPECT_EQ(At(20, 30), CurrentTextState.colours[1]);  // the top-left of 'H'
  SetPen(0, 0);
  DrawString("lower case");  // outside the font but for the space
  EXPECT_EQ(CurrentTextState.penX, 4);
}
