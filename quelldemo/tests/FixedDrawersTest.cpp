/*
 * Runs the column, sky and span drawers into a 640 x 480 buffer and compares the drawn pixels with
 * the texels that plain 16.16 arithmetic picks, with checks beside the run for stray writes. The
 * drawers take part of their input from globals such as ColumnX, the light tables, SpanFlat and
 * the row pointers, so these must be set before a draw. The texture tilers are checked against the
 * layout the drawers read. The view border tests draw through the library's drawing target
 * instead, with a weapon shape loaded from a resource file built in the test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LibraryFixture.h"
#include "lib/Display.h"
#include "lib/Drawers.h"
#include "lib/ResourceFile.h"
#include "tools/quelldemo/RezWriter.h"
#include "tools/quelldemo/ShapeArt.h"

namespace {

// A 640 x 480 view whose row pointers cover the whole buffer, a light table that
// adds 1 and a translucency table that records both operands.
class DrawersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 0xEE marks pixels that no drawer has touched.
    screen_.assign(640 * 480, 0xEE);
    for (int r = 0; r < kViewRows; ++r) ViewRowPointers[r] = screen_.data() + r * kViewPitch;
    // One more than the index, so a pixel that skipped the table is off by one; entry 255 wraps to
    // 0.
    for (int i = 0; i < 256; ++i) light_[i] = static_cast<uint8_t>(i + 1);
    mix_.resize(65536);
    // The screen pixel p picks the row and the texel t the column. The two are not
    // interchangeable: p 1 with t 2 gives 7, p 2 with t 1 gives 1.
    for (int p = 0; p < 256; ++p)
      for (int t = 0; t < 256; ++t) mix_[p * 256 + t] = static_cast<uint8_t>(p ^ (t * 3));
    ColumnLightTable = light_;
    SpanLightTable = light_;
    TranslucencyTable = mix_.data();
  }

  // The tables are this fixture's: leave no pointer to them behind.
  void TearDown() override {
    ColumnLightTable = SpanLightTable = TranslucencyTable = nullptr;
  }

  uint8_t At(int x, int y) const { return screen_[y * 640 + x]; }

  std::vector<uint8_t> screen_;
  uint8_t light_[256];
  std::vector<uint8_t> mix_;
};

// 7 is odd, so up to 256 entries in a row are all different and a texel from the wrong place
// shows. The values start 3, 10, 17.
std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

}  // namespace

TEST_F(DrawersTest, LitColumnsWrapEvery128RowsOfTheTexture) {
  const std::vector<uint8_t> texture = Ramp(128);
  struct Case {
    int x, y, count;
    Fixed fraction, step;
  } cases[] = {
      {10, 0, 300, 0, 0x10000},           // longer than the texture: it repeats
      {11, 5, 40, 0x7F0000, 0x10000},     // starts on the last row, wraps at once
      {12, 0, 480, 0x123456, 0x8000},     // magnified
      {13, 100, 50, 0, 0x2A000},          // minified
      {14, 3, 20, -0x50000, 0x10000},     // a negative start wraps from the bottom
      {15, 0, 0, 0, 0x10000},             // nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // Each case has a column of its own, so the pixels just above and below still hold 0xEE from
    // the set-up.
    ColumnX = c.x;
    DrawLitColumn(c.y, c.fraction, c.step, texture.data(), c.count);
    for (int k = 0; k < c.count; ++k) {
      // Unsigned arithmetic lets a negative start wrap without signed overflow: -0x50000 gives
      // 0xFFFB after the shift, and masked with 127 that is row 123, five before the end.
      uint32_t f = static_cast<uint32_t>(c.fraction) + static_cast<uint32_t>(k) * static_cast<uint32_t>(c.step);
      ASSERT_EQ(At(c.x, c.y + k), light_[texture[(f >> 16) & 127]]) << "row " << k;
    }
    // A column that ends at the bottom of the buffer has no row below it to check.
    if (c.y + c.count < 480) {
      EXPECT_EQ(At(c.x, c.y + c.count), 0xEE);
    }
    if (c.y > 0) {
      EXPECT_EQ(At(c.x, c.y - 1), 0xEE);
    }
  }
  // Golden pixels: one texel per row, so rows 0, 128 and 256 show texel 0.
  EXPECT_EQ(At(10, 0), 4);
  EXPECT_EQ(At(10, 128), 4);
  EXPECT_EQ(At(10, 129), 11);
  EXPECT_EQ(At(11, 5), light_[texture[127]]);
  EXPECT_EQ(At(11, 6), 4);
}

TEST_F(DrawersTest, TranslucentColumnsMixWithTheScreen) {
  const std::vector<uint8_t> texture = Ramp(128);
  for (int y = 0; y < 200; ++y) screen_[y * 640 + 20] = static_cast<uint8_t>(y);
  ColumnX = 20;
  DrawTranslucentColumn(0, 0x40000, 0x10000, texture.data(), 200);
  for (int y = 0; y < 200; ++y) {
    // Only the texel is lit, and before the mix. At row 0, texel 4 is 31, lit to 32, and mixing it
    // with screen value 0 gives 96.
    uint8_t texel = light_[texture[(4 + y) & 127]];
    ASSERT_EQ(At(20, y), mix_[y * 256 + texel]) << y;
  }
  EXPECT_EQ(At(20, 200), 0xEE);
  EXPECT_EQ(At(21, 0), 0xEE);
}

TEST_F(DrawersTest, SkyColumnsWrapEvery512RowsWithoutLight) {
  std::vector<uint8_t> sky(512);
  // The second half is also XORed with 0x55, since the low byte of i alone repeats after 256 and
  // would hide a wrap at the wrong length.
  for (int i = 0; i < 512; ++i) sky[i] = static_cast<uint8_t>(i ^ (i >> 8) * 0x55);
  ColumnX = 30;
  // Starts at sky row 496 and steps 1.5: by drawn row 11 it has moved 16.5 and is back at row 0.
  DrawSkyColumn(0, 0x1F00000, 0x18000, sky.data(), 480);
  for (int k = 0; k < 480; ++k) {
    uint32_t f = 0x1F00000u + static_cast<uint32_t>(k) * 0x18000u;
    ASSERT_EQ(At(30, k), sky[(f >> 16) & 511]) << k;
  }
  EXPECT_EQ(At(30, 0), sky[496]);
  EXPECT_EQ(At(30, 11), sky[(496 + 16) & 511]);  // past row 511 it starts over
}

TEST_F(DrawersTest, SpansWalkTheConfiguredFlatAndWrap) {
  std::vector<uint8_t> flat(64 * 64);
  for (int i = 0; i < 64 * 64; ++i) flat[i] = static_cast<uint8_t>(i * 13 + i / 64);
  SpanFlat = flat.data();
  // The flat pointer and its size are set separately; a flat of another size needs both before the
  // draw.
  SetSpanTextureSize(64, 64);
  DrawSpan(7, 100, 200, 0, 0x30000, 0x10000, 0);
  for (int k = 0; k < 200; ++k) ASSERT_EQ(At(100 + k, 7), light_[flat[3 * 64 + (k % 64)]]) << k;
  EXPECT_EQ(At(99, 7), 0xEE);
  EXPECT_EQ(At(300, 7), 0xEE);
  EXPECT_EQ(At(164, 7), At(100, 7));  // wraps after 64 pixels

  struct Case {
    uint32_t w, h;
    Fixed u, v, du, dv;
  } cases[] = {
      {64, 64, 0x123456, -0x89ABC, 0x1234, 0x5678},
      {128, 32, -0x10000, 0x7FFF0000, 0x24000, -0x11000},
      {2, 256, 0x8000, 0, 0x8000, 0x30000},
      {512, 512, 0x1000000, 0x2000000, 0x33333, -0x44444},
      {16, 8, 0, 0, 0x10000, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    std::vector<uint8_t> f(c.w * c.h);
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 31 + (i >> 7));
    SpanFlat = f.data();
    SetSpanTextureSize(c.w, c.h);
    DrawSpan(20, 0, 640, c.u, c.v, c.du, c.dv);
    for (int k = 0; k < 640; ++k) {
      // The sizes here are powers of two, so they divide 65536 and the remainder stays right when
      // the 32-bit coordinate wraps: a u of -0x10000 gives 65535, which is column 127 of 128.
      uint32_t u = static_cast<uint32_t>(c.u) + static_cast<uint32_t>(k) * static_cast<uint32_t>(c.du);
      uint32_t v = static_cast<uint32_t>(c.v) + static_cast<uint32_t>(k) * static_cast<uint32_t>(c.dv);
      ASSERT_EQ(At(k, 20), light_[f[((v >> 16) % c.h) * c.w + (u >> 16) % c.w]]) << k;
    }
  }
}

TEST(Drawers, SpanSizesRoundUpToPowersOfTwo) {
  // Pairs of size and exponent. 0 and 1 still give 1, a size of 2, and sizes past 256 stop at 9, a
  // size of 512, even for 4000.
  const uint32_t cases[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4},
                               {64, 6}, {65, 7}, {129, 8}, {256, 8}, {257, 9}, {512, 9}, {4000, 9}};
  for (const auto& c : cases) EXPECT_EQ(SpanSizeLog2(c[0]), c[1]) << c[0];
}

// A texture that does not meet a drawer's assumptions is brought to its layout where
// it is loaded; one that does is copied unchanged.
TEST(Drawers, TexturesAreTiledToTheLayoutTheDrawersRead) {
  // Walls may keep a height above 128, since the column drawer never reads past row 127, but their
  // width goes up to a power of two. Flats need powers of two both ways, from 2 up to 512, so 600
  // x 300 is cut in width and tiled in height.
  struct Case {
    bool wall;
    uint32_t w, h, wantW, wantH;
  } cases[] = {
      {true, 64, 128, 64, 128},  {true, 16, 200, 16, 200}, {true, 1, 128, 2, 128}, {true, 48, 72, 64, 128},
      {true, 3, 1, 4, 128},      {false, 64, 64, 64, 64},  {false, 100, 40, 128, 64}, {false, 1, 1, 2, 2},
      {false, 600, 300, 512, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.wall ? "wall " : "flat ") << c.w << "x" << c.h);
    std::vector<uint8_t> texture = Ramp(c.w * c.h);
    TextureLayout layout = c.wall ? WallDrawerLayout(c.w, c.h) : FlatDrawerLayout(c.w, c.h);
    EXPECT_EQ(layout.width, c.wantW);
    EXPECT_EQ(layout.height, c.wantH);
    std::vector<uint8_t> out(layout.Bytes());
    if (c.wall) {
      TileWallTexture(out.data(), layout, texture.data(), c.w, c.h);
      // Walls are stored column after column, flats row after row. In the 48-wide wall, tiled
      // column 50 is source column 2.
      for (uint32_t col = 0; col < layout.width; ++col)
        for (uint32_t row = 0; row < layout.height; ++row)
          ASSERT_EQ(out[col * layout.height + row], texture[(col % c.w) * c.h + row % c.h]);
    } else {
      TileFlat(out.data(), layout, texture.data(), c.w, c.h);
      for (uint32_t row = 0; row < layout.height; ++row)
        for (uint32_t col = 0; col < layout.width; ++col)
          ASSERT_EQ(out[row * layout.width + col], texture[(row % c.h) * c.w + col % c.w]);
    }
    if (c.w == c.wantW && c.h == c.wantH) {
      EXPECT_EQ(out, texture);
    }
  }

  // Every column a renderer can pick (its index masked by the layout's width) and every
  // row the column drawer reads stay inside the tiled texture.
  std::vector<uint8_t> screen(640 * 480);
  for (int r = 0; r < kViewRows; ++r) ViewRowPointers[r] = screen.data() + r * kViewPitch;
  uint8_t light[256];
  for (int i = 0; i < 256; ++i) light[i] = static_cast<uint8_t>(i);
  ColumnLightTable = light;
  TextureLayout layout = WallDrawerLayout(5, 7);
  std::vector<uint8_t> tiled(layout.Bytes());
  std::vector<uint8_t> small = Ramp(35);
  TileWallTexture(tiled.data(), layout, small.data(), 5, 7);
  for (uint32_t col = 0; col < 40; ++col) {
    ColumnX = static_cast<int>(col);
    DrawLitColumn(0, 0, 0x10000, tiled.data() + (col & (layout.width - 1)) * layout.height, 480);
    // The 5 x 7 wall is tiled to 8 x 128, so screen column 13 is tiled column 5 and source column
    // 0; row 9 is source row 2.
    EXPECT_EQ(screen[9 * 640 + col], small[((col & 7) % 5) * 7 + 9 % 7]);
  }
}

class ViewBorderTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    screen_.assign(640 * 480, 0x55);
    SetDrawingTarget(screen_.data(), 640);
    ScreenWidth = 640;
    ScreenHeight = 480;
  }
  // The drawing target is withdrawn while screen_ still exists, or the library would be left
  // pointing into a freed buffer.
  void TearDown() override {
    SetDrawingTarget(nullptr, 640);
    LibraryTest::TearDown();
  }
  std::vector<uint8_t> screen_;
};

TEST_F(ViewBorderTest, ClearsOnlyAroundAReducedView) {
  DrawViewBorder(640, 480, nullptr);  // sizes 0 and 1
  for (uint8_t p : screen_) ASSERT_EQ(p, 0x55);
  DrawViewBorder(320, 240, nullptr);  // size 11: a view at (160, 120)
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool inside = x >= 160 && x < 480 && y >= 120 && y < 360;
      ASSERT_EQ(screen_[y * 640 + x], inside ? 0x55 : 0) << x << "," << y;
    }
}

TEST_F(ViewBorderTest, DrawsTheWeaponFromItsShapeList) {
  InitMemory();
  rez::Bytes shape = sample::ShapeFromRows({"ab", "c."});
  rez::Bytes list = sample::MakeShapeList({sample::MakePlacedShape(0, 0, shape), sample::MakePlacedShape(100, 200, shape)});
  // Both ids hold the same list, so sprite 156 below stays undrawn because of its id and not for
  // want of a shape.
  std::map<uint32_t, rez::Resource> byId = {{102, rez::Resource{102, list, 0, false}},
                                            {156, rez::Resource{156, list, 0, false}}};
  rez::Bytes file = rez::BuildFile(rez::GroupByIds(1, byId));
  WriteFile("QuelDemo.Rez", std::string(file.begin(), file.end()));
  ASSERT_EQ(OpenDefaultResourceFile(), 0);

  // The high 16 bits are the resource id, the low 16 the entry in its list.
  WeaponSprite weapon{102u << 16 | 1, 5, 40};  // entry 1 at (100 + 5, 200 + 40 - 30)
  DrawViewBorder(640, 480, &weapon);
  EXPECT_EQ(screen_[210 * 640 + 105], 'a');
  EXPECT_EQ(screen_[210 * 640 + 106], 'b');
  EXPECT_EQ(screen_[211 * 640 + 105], 'c');
  EXPECT_EQ(screen_[211 * 640 + 106], 0x55);  // transparent
  EXPECT_FALSE(GetHandleAttributes(LookupResourceEntry(102, 1)->handle) & kHandleLocked);  // released

  std::vector<uint8_t> before = screen_;
  WeaponSprite high{156u << 16, 0, 0};  // sprite ids from 156 on are not weapons
  DrawViewBorder(640, 480, &high);
  WeaponSprite missing{102u << 16 | 9, 0, 0};  // no such entry: nothing drawn
  DrawViewBorder(640, 480, &missing);
  EXPECT_EQ(screen_, before);
}
