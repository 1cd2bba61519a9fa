// What the sdl backend sends to a window for each picture a program presents, on
// SDL's dummy display (SDL's own renderer, no window system): only the rows that
// changed, nothing for a picture the window shows already.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/screen.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Backend.h"

namespace {

class SdlPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Start(host::test::TempDir("sdl-pictures"));
    host::test::ResetDisplay();
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    host::SelectBackend("sdl");
    sdl_ = std::string(host::BackendName()) == "sdl";
    if (!sdl_) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Pictures";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "Pictures", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr,
                              nullptr);
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    host::test::Start(host::test::TempDir("sdl-pictures-after"));  // back on the headless backend
    ::unsetenv("SDL_VIDEODRIVER");
  }
  // Draws with `draw` on the window's DC and presents it by releasing the DC.
  template <typename Draw>
  void Present(Draw draw) {
    HDC dc = GetDC(window_);
    draw(dc);
    ReleaseDC(window_, dc);
  }
  bool sdl_ = false;
  HWND window_ = nullptr;
};

TEST_F(SdlPictures, AnUnchangedPictureUploadsNothingAndAChangedOneOnlyItsRows) {
  if (!sdl_) GTEST_SKIP() << "SDL cannot start here";
  ASSERT_TRUE(window_);
  HBRUSH brushes[] = {CreateSolidBrush(RGB(128, 128, 128)), CreateSolidBrush(RGB(255, 255, 255)),
                      CreateSolidBrush(RGB(0, 0, 0))};
  RECT all{0, 0, 64, 48};
  Present([&](HDC dc) { FillRect(dc, &all, brushes[0]); });
  EXPECT_GE(host::test::ShownPictureCounts().uploads, 1u);

  struct Fill {
    RECT rect;
    int brush;
  };
  struct Case {
    const char* what;
    std::vector<Fill> fills;
    uint64_t uploads, rows, presents;
  };
  const Case cases[] = {
      {"the same picture again", {}, 0, 0, 0},
      {"the same pixels drawn again", {{all, 0}}, 0, 0, 0},
      {"one pixel changed", {{{3, 10, 4, 11}, 1}}, 1, 1, 1},
      {"three rows changed", {{{0, 20, 64, 23}, 2}}, 1, 3, 1},
      {"two rows far apart: the span from the first to the last", {{{0, 1, 1, 2}, 1}, {{0, 40, 1, 41}, 1}}, 1, 40, 1},
      {"all put back", {{all, 0}}, 1, 40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const host::test::ShownPictures before = host::test::ShownPictureCounts();
    Present([&](HDC dc) {
      for (const Fill& f : c.fills) FillRect(dc, &f.rect, brushes[f.brush]);
    });
    const host::test::ShownPictures after = host::test::ShownPictureCounts();
    EXPECT_EQ(after.uploads - before.uploads, c.uploads);
    EXPECT_EQ(after.rows - before.rows, c.rows);
    EXPECT_EQ(after.presents - before.presents, c.presents);
  }
  for (HBRUSH b : brushes) DeleteObject(b);
}

}  // namespace
