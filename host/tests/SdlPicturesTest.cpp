// What the sdl backend sends to a window for each picture a program presents, on
// SDL's dummy display (SDL's own renderer, no window system): only the rows that
// changed, nothing for a picture the window shows already; and the window's image
// after only the changed rows were drawn into it is the image a whole redraw gives; a
// change of colours alone is drawn straight into the window when nothing is over the
// picture, and shows as a whole redraw shows it; a full-screen 8-bit picture with
// nothing over it is looked up and scaled into the window by the host itself, pixel
// for pixel as SDL's scaling of a whole redraw shows it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/ddraw.h"
#include "host/screen.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Backend.h"
#include "sdl/SdlWindows.h"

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
    brushes_[0] = CreateSolidBrush(RGB(128, 128, 128));
    brushes_[1] = CreateSolidBrush(RGB(255, 255, 255));
    brushes_[2] = CreateSolidBrush(RGB(0, 0, 0));
  }
  void TearDown() override {
    for (HBRUSH b : brushes_)
      if (b) DeleteObject(b);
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
  // What the window's image holds now, as the display was sent it.
  std::vector<uint32_t> Shown() {
    SDL_Surface* s = SDL_GetWindowSurface(host::sdl::WindowFor(window_));
    std::vector<uint32_t> px;
    if (!s) return px;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) px.push_back(row[x] & 0xFFFFFF);
    }
    return px;
  }
  // The window shows a grey picture of its own size, `all_`.
  void PresentGrey() {
    ASSERT_TRUE(window_);
    Present([&](HDC dc) { FillRect(dc, &all_, brushes_[0]); });
  }
  bool sdl_ = false;
  HWND window_ = nullptr;
  const RECT all_{0, 0, 64, 48};
  HBRUSH brushes_[3] = {};  // grey, white, black
};

TEST_F(SdlPictures, AnUnchangedPictureUploadsNothingAndAChangedOneOnlyItsRows) {
  if (!sdl_) GTEST_SKIP() << "SDL cannot start here";
  PresentGrey();
  const RECT all = all_;
  const HBRUSH* brushes = brushes_;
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
}

TEST_F(SdlPictures, AWindowGivenOnlyTheChangedRowsShowsWhatAWholeRedrawShows) {
  if (!sdl_) GTEST_SKIP() << "SDL cannot start here";
  PresentGrey();
  const RECT all = all_;
  const HBRUSH* brushes = brushes_;
  const std::string whole = host::test::TempDir("sdl-pictures-whole") + "/whole.bmp";
  struct Case {
    const char* what;
    RECT rect;
    int brush;
  };
  const Case cases[] = {
      {"one pixel", {3, 10, 4, 11}, 1},
      {"the top row", {0, 0, 64, 1}, 2},
      {"the bottom rows", {10, 45, 30, 48}, 1},
      {"a band across the middle", {0, 20, 64, 29}, 2},
      {"all put back", all, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const host::test::ShownPictures before = host::test::ShownPictureCounts();
    Present([&](HDC dc) { FillRect(dc, &c.rect, brushes[c.brush]); });
    ASSERT_EQ(host::test::ShownPictureCounts().presents - before.presents, 1u);
    const std::vector<uint32_t> band = Shown();
    ASSERT_FALSE(band.empty());
    // Saving the window's picture draws it whole first.
    ASSERT_TRUE(host::TheBackend().SaveWindowPicture(window_, whole));
    EXPECT_TRUE(band == Shown());
  }
}

TEST_F(SdlPictures, NewColoursAloneGoStraightIntoTheWindowWhenNothingIsOverThePictureAndShowAsAWholeRedraw) {
  if (!sdl_) GTEST_SKIP() << "SDL cannot start here";
  PresentGrey();
  // A palette of one animated colour, realised into the screen's, and the picture
  // filled with it.
  LOGPALETTE log{0x300, 1, {{200, 10, 10, PC_RESERVED}}};
  HPALETTE palette = CreatePalette(&log);
  ASSERT_TRUE(palette);
  HDC dc = GetDC(window_);
  SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  HBRUSH animated = CreateSolidBrush(PALETTEINDEX(0));
  FillRect(dc, &all_, animated);
  ReleaseDC(window_, dc);
  const std::string whole = host::test::TempDir("sdl-pictures-colours") + "/whole.bmp";
  struct Case {
    const char* what;
    bool menu;  // a menu bar over the picture
    uint64_t composed;
  };
  const Case cases[] = {{"nothing over the picture", false, 0}, {"a menu bar over it", true, 1}};
  BYTE red = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HMENU menu = nullptr;
    if (c.menu) {
      menu = CreateMenu();
      AppendMenuA(menu, MF_STRING, 1, "File");
      SetMenu(window_, menu);
    }
    Present([](HDC) {});  // the window as it now is, shown whole
    const PALETTEENTRY next{red += 60, 90, 160, PC_RESERVED};
    const host::test::ShownPictures before = host::test::ShownPictureCounts();
    ASSERT_TRUE(AnimatePalette(palette, 0, 1, &next));
    const host::test::ShownPictures after = host::test::ShownPictureCounts();
    EXPECT_EQ(after.uploads - before.uploads, 1u);
    RECT client;
    GetClientRect(window_, &client);
    EXPECT_EQ(after.rows - before.rows, static_cast<uint64_t>(client.bottom));  // every row in the new colours
    EXPECT_EQ(after.presents - before.presents, 1u);
    EXPECT_EQ(after.composed - before.composed, c.composed);
    const std::vector<uint32_t> shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), (uint32_t(next.peRed) << 16) | (uint32_t(next.peGreen) << 8) | next.peBlue);
    ASSERT_TRUE(host::TheBackend().SaveWindowPicture(window_, whole));
    EXPECT_TRUE(shown == Shown());
    if (menu) {
      SetMenu(window_, nullptr);
      DestroyMenu(menu);
    }
  }
  DeleteObject(animated);
  DeleteObject(palette);
}

// Each screen size a program may take, its 8-bit picture scaled to fill SDL's dummy
// display (1024x768) with its shape kept: a whole step of the scale, a stretch to the
// display's height or width, bars above and below or around. A fade's step (new colours
// for the whole picture) and a change of some rows each go into the window through the
// host's own lookup and scaling, and leave the window's image as a whole redraw, scaled
// by SDL, leaves it.
TEST_F(SdlPictures, AFullScreenPictureScaledByTheHostShowsAsSdlsScalingOfAWholeRedraw) {
  if (!sdl_) GTEST_SKIP() << "SDL cannot start here";
  ASSERT_TRUE(window_);
  LPDIRECTDRAW dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  const std::string whole = host::test::TempDir("sdl-pictures-full") + "/whole.bmp";
  struct Mode {
    int width, height;
  };
  for (const Mode m : {Mode{640, 480}, Mode{640, 400}, Mode{800, 600}, Mode{320, 200}, Mode{320, 240},
                       Mode{512, 384}, Mode{1024, 768}}) {
    SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height));
    ASSERT_EQ(dd->SetDisplayMode(m.width, m.height, 8), DD_OK);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    LPDIRECTDRAWSURFACE primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
    PALETTEENTRY colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    LPDIRECTDRAWPALETTE palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, colours, &palette, nullptr), DD_OK);
    ASSERT_EQ(primary->SetPalette(palette), DD_OK);
    // Every column and row unlike its neighbours, so that a pixel taken from the wrong
    // one shows.
    auto paint = [&](int top, int bottom, int shift) {
      RECT rows{0, top, m.width, bottom};
      DDSURFACEDESC l{};
      l.dwSize = sizeof l;
      ASSERT_EQ(primary->Lock(&rows, &l, DDLOCK_WAIT, nullptr), DD_OK);
      for (int y = top; y < bottom; ++y)
        for (int x = 0; x < m.width; ++x)
          static_cast<uint8_t*>(l.lpSurface)[(y - top) * l.lPitch + x] = static_cast<uint8_t>(x * 3 + y * 11 + shift);
      ASSERT_EQ(primary->Unlock(nullptr), DD_OK);
    };
    paint(0, m.height, 0);
    struct Step {
      const char* what;
      bool colours;  // new colours, else rows drawn anew
      int top, bottom;
    };
    const Step steps[] = {{"a fade's step", true, 0, 0},
                          {"a band of rows", false, m.height / 3, m.height / 3 + 7},
                          {"the bottom row", false, m.height - 1, m.height},
                          {"another fade's step", true, 0, 0}};
    int round = 0;
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      const host::test::ShownPictures before = host::test::ShownPictureCounts();
      ++round;
      if (s.colours) {
        for (int i = 0; i < 256; ++i) colours[i].peGreen = static_cast<BYTE>(colours[i].peGreen + 40 * round);
        ASSERT_EQ(palette->SetEntries(0, 0, 256, colours), DD_OK);
      } else {
        paint(s.top, s.bottom, 5 * round);
      }
      const host::test::ShownPictures after = host::test::ShownPictureCounts();
      EXPECT_EQ(after.scaled - before.scaled, 1u);
      EXPECT_EQ(after.presents - before.presents, 1u);
      EXPECT_EQ(after.composed - before.composed, 0u);
      EXPECT_EQ(after.rows - before.rows, static_cast<uint64_t>(s.colours ? m.height : s.bottom - s.top));
      const std::vector<uint32_t> shown = Shown();
      ASSERT_EQ(shown.size(), 1024u * 768u);  // the window fills the display
      ASSERT_TRUE(host::TheBackend().SaveWindowPicture(window_, whole));
      EXPECT_TRUE(shown == Shown());
    }
    palette->Release();
    primary->Release();
  }
  dd->Release();
}

}  // namespace
