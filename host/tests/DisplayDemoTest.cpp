#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/testing.h"

namespace {

struct Bmp {
  int width = 0, height = 0;
  std::string bytes;
  size_t bits = 0;
  uint32_t U32(size_t at) const {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  }
  int Index(int x, int y) const {  // y from the top
    int stride = (width + 3) & ~3;
    return uint8_t(bytes[bits + static_cast<size_t>(height - 1 - y) * stride + x]);
  }
  uint32_t Colour(int x, int y) const { return U32(54 + 4 * Index(x, y)) & 0xFFFFFF; }  // 0x00RRGGBB
};

bool Load(const std::string& path, Bmp& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out.bytes = ss.str();
  if (out.bytes.size() < 54 + 1024 || out.bytes.substr(0, 2) != "BM") return false;
  out.width = static_cast<int>(out.U32(18));
  out.height = static_cast<int>(out.U32(22));
  out.bits = out.U32(10);
  return out.bytes.size() >= out.bits + static_cast<size_t>((out.width + 3) & ~3) * out.height;
}

TEST(DisplayDemo, ScreenshotsShowGdiThenTheFlipThenTheAnimatedPalette) {
  std::string dir = host::test::TempDir("demo");
  host::test::RunResult r =
      host::test::RunProgram(DX_DISPLAY_DEMO, {}, {{"HOST_SCREENSHOT", dir + "/shot.bmp,100,300,500"}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  Bmp gdi, flip, anim;
  ASSERT_TRUE(Load(dir + "/shot-100.bmp", gdi));
  ASSERT_TRUE(Load(dir + "/shot-300.bmp", flip));
  ASSERT_TRUE(Load(dir + "/shot-500.bmp", anim));
  ASSERT_EQ(gdi.width, 640);
  ASSERT_EQ(gdi.height, 480);

  // GDI: bands 10.. top to bottom at (100, 100), the ramp colours, yellow text above.
  EXPECT_EQ(gdi.Index(100, 100), 10);
  EXPECT_EQ(gdi.Index(163, 163), 73);
  EXPECT_EQ(gdi.Colour(120, 110), 0x140AEBu);  // entry 20: (20, 10, 235)
  EXPECT_EQ(gdi.Index(99, 100), 0);
  int yellow = 0;
  for (int y = 70; y < 88; ++y)
    for (int x = 100; x < 200; ++x) yellow += gdi.Colour(x, y) == 0xFFFF00u;
  EXPECT_GT(yellow, 20);
  EXPECT_EQ(gdi.Index(320, 120), 0);

  // The flip: the same picture with the bar in entry 200.
  EXPECT_EQ(flip.Index(100, 100), 10);
  EXPECT_EQ(flip.Index(300, 100), 200);
  EXPECT_EQ(flip.Index(399, 163), 200);
  EXPECT_EQ(flip.Index(400, 163), 0);
  EXPECT_EQ(flip.Colour(300, 100), 0xC86437u);  // (200, 100, 55)

  // The animation: same pixels, entry 200 now white.
  EXPECT_EQ(anim.Index(300, 100), 200);
  EXPECT_EQ(anim.Colour(300, 100), 0xFFFFFFu);
  EXPECT_EQ(anim.Colour(120, 110), 0x140AEBu);
}

}  // namespace
