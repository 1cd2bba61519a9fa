// The program in a real window on a virtual display, played with the display's own
// keyboard: Tab brings up the map screen and takes it away again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "host/testing.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

// Entries 1-254 of a picture's palette against a palette resource.
bool Shows(const host::test::Bmp8& b, const rez::Bytes& palette) {
  for (int i = 1; i < 255; ++i)
    if (b.Entry(i) != std::vector<uint8_t>(palette.begin() + 3 * i, palette.begin() + 3 * i + 3)) return false;
  return true;
}

int Count(const host::test::Bmp8& b, uint8_t colour) {
  int n = 0;
  for (int y = 89; y < 422; ++y)
    for (int x = 66; x < 574; ++x) n += b.Index(x, y) == colour;
  return n;
}

// Pictures of the presented frame until one passes the test, at most `shots` of them.
bool AwaitPicture(host::test::VirtualDisplaySession& s, int shots, const std::function<bool(const host::test::Bmp8&)>& test) {
  static const bool keep = std::getenv("HOST_KEEP_TEST_DIRS") != nullptr;
  for (int i = 0; i < shots; ++i) {
    host::test::Bmp8 b;
    std::string shot = s.Screenshot();
    if (shot.empty() || !host::test::LoadBmp8(shot, b)) return false;
    if (!keep) std::filesystem::remove(shot);
    if (test(b)) return true;
  }
  return false;
}

}  // namespace

TEST(RealWindowTest, TabTappedOnTheKeyboardShowsTheMapAndTabAgainTheView) {
  std::string dir = host::test::TempDir("real-window-map");
  std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", dir + "/QuelDemo.Rez");
  host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {}, {{"HOST_PROGRAM_DIR", dir}});
  if (!session.Unavailable().empty()) GTEST_SKIP() << session.Unavailable();
  ASSERT_FALSE(session.MainWindow().empty());
  // The level drawn on its palette (not the black screen before it).
  auto view = [](const host::test::Bmp8& b) {
    int lit = 0;
    for (int y = 24; y < 400; y += 4)
      for (int x = 32; x < 608; x += 4) lit += b.Index(x, y) != 0;
    return Shows(b, sample::GamePalette()) && lit > 10000;
  };
  auto map = [](const host::test::Bmp8& b) {
    return Shows(b, sample::MapPalette()) && Count(b, sample::kMapLineColour) > 300 && Count(b, sample::kMapArrowColour) > 60;
  };
  // Esc skips the intro; Return leaves the title for level 1.
  ASSERT_TRUE(session.Key("Escape"));
  auto title = [](const host::test::Bmp8& b) { return Shows(b, sample::TitlePalette10()); };
  ASSERT_TRUE(AwaitPicture(session, 600, [&](const host::test::Bmp8& b) {
    if (title(b)) session.Key("Return");
    return view(b);
  })) << "level 1 never came";
  for (const char* step : {"the map", "the view again"}) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(session.Key("Tab"));  // pressed and let go at once, as a tap does
    EXPECT_TRUE(AwaitPicture(session, 100, std::string(step) == "the map" ? map : view));
  }
  // Esc and any key on the quit screen end it.
  ASSERT_TRUE(session.Key("Escape"));
  ASSERT_TRUE(session.Key("Return"));
  auto r = session.End(false);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
}
