/*
 * Checks the drawing routines by comparing the pixels they leave in a memory buffer with values
 * worked out separately. Most tests draw into the fixture's 640 x 480 screen_, reset it to
 * kBackground between cases and read it through At, so a stray write shows up as well as a missing
 * one. Others cover shape lists, a target with another pitch, and shapes taken from a resource
 * file, including one that is too short.
 */
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "tools/quelldemo/ShapeArt.h"

namespace {

// A w x h shape whose pixel (x, y) is 1 + (x + 3y) % 200, with a transparent pixel
// wherever x + y is a multiple of 5.
rez::Bytes TestShape(int w, int h) {
  rez::Bytes pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back((x + y) % 5 == 0 ? 0 : static_cast<uint8_t>(1 + (x + 3 * y) % 200));
  // Pixels are handed over row by row from the top, with 0 as the transparent value.
  return sample::MakeShape(w, h, pixels);
}

// Repeats the formula of TestShape and has to be changed along with it. Solid pixels lie in 1 to
// 200, so 0 can only mean transparent.
uint8_t ShapePixel(int x, int y) { return (x + y) % 5 == 0 ? 0 : static_cast<uint8_t>(1 + (x + 3 * y) % 200); }

}  // namespace

TEST_F(DisplayTest, FillsClipToTheScreen) {
  struct Case {
    // Negative corners must shrink the rectangle, not shift it: -5, -5 with size 10 x 10 leaves 5
    // x 5 pixels at the origin. Others miss the screen completely or have no width.
    int x, y, w, h;
  } cases[] = {{10, 10, 5, 3}, {-5, -5, 10, 10}, {630, 470, 50, 50}, {700, 0, 10, 10},
               {0, -20, 640, 10}, {-100, 100, 50, 5}, {3, 3, 0, 9}, {0, 0, 640, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    std::fill(screen_.begin(), screen_.end(), kBackground);
    FillScreenRect(c.x, c.y, c.w, c.h, 7);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        bool in = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        ASSERT_EQ(At(x, y), in ? 7 : kBackground) << x << "," << y;
      }
  }
  ClearScreenTo(3);
  EXPECT_EQ(At(0, 0), 3);
  EXPECT_EQ(At(639, 479), 3);
  PlotPixel(4, 5, 9);
  PlotPixel(-1, 5, 9);
  PlotPixel(640, 479, 9);
  EXPECT_EQ(At(4, 5), 9);
  // The two plots outside must leave no trace. By offset alone, (-1, 5) would land on (639, 4) and
  // (640, 479) just past the end of the buffer.
  EXPECT_EQ(std::count(screen_.begin(), screen_.end(), 9), 1);
}

TEST_F(DisplayTest, ClippedShapesDrawOnlyTheirVisiblePartAndKeepTransparency) {
  const rez::Bytes shape = TestShape(37, 23);
  struct Case {
    // At -36, -22 only the shape's last pixel (36, 22) is left, with value 103. At 639, 479 only
    // its first pixel is on the screen, and that one is transparent. The last two cases miss the
    // screen by a single column.
    int x, y;
  } cases[] = {{100, 100}, {-10, 50}, {620, 50}, {300, -7}, {300, 470}, {-36, -22}, {639, 479}, {-37, 0}, {640, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    std::fill(screen_.begin(), screen_.end(), kBackground);
    DrawShape(c.x, c.y, shape.data());
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        int sx = x - c.x, sy = y - c.y;
        uint8_t want = kBackground;
        if (sx >= 0 && sx < 37 && sy >= 0 && sy < 23 && ShapePixel(sx, sy)) want = ShapePixel(sx, sy);
        ASSERT_EQ(At(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(DisplayTest, OpaqueTransparentAndPlacedShapes) {
  const rez::Bytes shape = TestShape(9, 4);
  DrawShapeOpaque(10, 20, shape.data());
  DrawShapeTransparent(40, 20, shape.data());
  // The shape carries its own offset of -3, 7, so drawing it at 100, 100 puts its corner at 97,
  // 107.
  const rez::Bytes placed = sample::MakePlacedShape(-3, 7, shape);
  DrawPlacedShape(100, 100, placed.data());
  DrawPlacedShapeOpaque(200, 100, placed.data());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      uint8_t p = ShapePixel(x, y);
      EXPECT_EQ(At(10 + x, 20 + y), p);
      EXPECT_EQ(At(40 + x, 20 + y), p ? p : kBackground);
      EXPECT_EQ(At(97 + x, 107 + y), p ? p : kBackground);
      EXPECT_EQ(At(197 + x, 107 + y), p);
    }
  // The shape covers columns 10 to 18, so the columns on either side must be untouched.
  EXPECT_EQ(At(19, 20), kBackground);
  EXPECT_EQ(At(9, 20), kBackground);

  // The unclipped routines trust their caller; off the screen they still stay inside it.
  std::fill(screen_.begin(), screen_.end(), kBackground);
  DrawShapeOpaque(636, 478, shape.data());
  DrawPlacedShapeOpaque(-5, -2, placed.data());  // at (-8, 5)
  // Four columns and two rows fit, so the corner shows shape pixel (3, 1).
  EXPECT_EQ(At(639, 479), ShapePixel(3, 1));
  // Eight columns are cut off on the left, which leaves the shape's last column at x = 0.
  EXPECT_EQ(At(0, 5), ShapePixel(8, 0));
  EXPECT_EQ(At(1, 5), kBackground);

  const rez::Bytes list = sample::MakeShapeList({shape, placed, sample::MakeShape(1, 1, {42})});
  // With three entries the first shape starts at byte 12, and the next follows directly after it.
  EXPECT_EQ(ShapeListEntry(list.data(), 0), list.data() + 12);
  EXPECT_EQ(ShapeListEntry(list.data(), 1), list.data() + 12 + shape.size());
  // Byte 4 is the first pixel, after the shape's 4-byte size.
  EXPECT_EQ(ShapeListEntry(list.data(), 2)[4], 42);
  const uint32_t size = static_cast<uint32_t>(list.size());
  EXPECT_EQ(ShapeListEntryChecked(list.data(), size, 2, 0), ShapeListEntry(list.data(), 2));
  EXPECT_EQ(ShapeListEntryChecked(list.data(), size, 1, 4), ShapeListEntry(list.data(), 1));
  EXPECT_EQ(ShapeListEntryChecked(list.data(), size - 1, 2, 0), nullptr);  // the pixel is cut off
  EXPECT_EQ(ShapeListEntryChecked(list.data(), size, 9, 0), nullptr);
}

TEST_F(DisplayTest, BlitsHonourTheSourceSkipAndThePitch) {
  std::vector<uint8_t> source(10 * 3);
  // Every fourth byte is 0, to give the transparent blit something to leave out.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i % 4 ? i : 0);
  BlitOpaque(5, 5, 6, 3, 4, source.data());
  BlitTransparent(50, 5, 6, 3, 4, source.data());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      // Source rows are 10 bytes apart: 6 drawn and 4 skipped.
      uint8_t s = source[y * 10 + x];
      EXPECT_EQ(At(5 + x, 5 + y), s);
      EXPECT_EQ(At(50 + x, 5 + y), s ? s : kBackground);
    }
  // Another pitch: a 100-byte-wide target of 20 rows.
  std::vector<uint8_t> small(100 * 20, 0);
  SetDrawingTarget(small.data(), 100);
  ScreenWidth = 100;
  ScreenHeight = 20;
  // Setting the target also rebuilds the row offsets: row 3 starts at 3 x 100.
  EXPECT_EQ(RowTable[3], 300u);
  std::vector<uint8_t> all(4 * 4, 6);
  CopyRectOpaque(98, 18, 4, 4, all.data());
  EXPECT_EQ(small[18 * 100 + 98], 6);
  EXPECT_EQ(small[19 * 100 + 99], 6);
  // Only 2 x 2 of the 4 x 4 block lies inside the target. The count shows that the rest neither
  // wrapped into the next row nor went elsewhere.
  EXPECT_EQ(std::count(small.begin(), small.end(), 6), 4);
}

TEST_F(DisplayTest, ShapesFromTheResourceFile) {
  UseSampleResourceFile();
  DrawShapeResource(0, 0, 27);  // the first intro picture fills the screen
  uint32_t size = 0;
  const uint8_t* picture = LockShapeResource(27, &size);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(picture + 4, picture + 4 + 640 * 480), screen_);
  ReleaseResource(27, kTypeGraphics);

  const uint8_t* pointers = LockShapeResource(6, &size);
  ASSERT_NE(pointers, nullptr);
  const uint8_t* hand = ShapeListEntryChecked(pointers, size, 1, 0);
  ASSERT_NE(hand, nullptr);
  ClearScreenTo(0);
  DrawShape(630, 470, hand);  // clipped at the corner
  // The screen was cleared to 0, so any 254 comes from the pointer.
  EXPECT_GT(std::count(screen_.begin(), screen_.end(), 254), 0);
  ReleaseResource(6, kTypeGraphics);
}

TEST_F(DisplayTest, AShapeResourceTooShortForItsSizeIsAnError) {
  rez::Bytes cut = sample::MakeShape(100, 100, {});
  // The header promises 100 x 100 pixels, but the whole resource has 500 bytes.
  cut.resize(500);
  UseResources({{40, rez::Resource{40, cut, 0, false}}});
  SetErrorsFatal(false);
  DrawShapeResource(0, 0, 40);
  EXPECT_EQ(LastLibraryError, "Resource #40 is not a shape\n");
  // The size is checked before drawing, so not even the rows that are present appear.
  EXPECT_EQ(std::count(screen_.begin(), screen_.end(), kBackground), 640 * 480);
  SetErrorsFatal(true);
  // With fatal errors on, the same mistake ends the program with code 55 and its message goes to
  // the log.
  EXPECT_EQ(ExitCodeOf([] { DrawShapeResource(0, 0, 40); }), 55);
  EXPECT_NE(LogText().find("Resource #40 is not a shape"), std::string::npos);
}
