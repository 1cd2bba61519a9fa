// The display's refresh on the virtual clock: 60 vertical blanks a second, flips and
// windowed pictures shown one a refresh, and the main window's presents counted once
// a second in the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/ddraw.h"
#include "host/mmsystem.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Backend.h"

namespace {

constexpr uint64_t kBlank = 16667;

// The clock, read without moving it.
uint64_t Now() { return host::TheBackend().Now(); }

// From now on each read of the clock moves it this far, as the script's event does.
void PollStep(const std::string& us) {
  host::test::LoadScript("0 pollstep " + us + "\n");
  host::test::AdvanceMicros(0);
}

// The counts of the log's "fps" lines, in order.
std::vector<int> FpsLines() {
  std::vector<int> counts;
  for (const std::string& l : host::LogLines()) {
    int n = 0;
    if (std::sscanf(l.c_str(), "fps %d", &n) == 1 && l.rfind("fps ", 0) == 0) counts.push_back(n);
  }
  return counts;
}

class Refresh : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Start(host::test::TempDir("refresh"));
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "RefreshTest";
    RegisterClass(&wc);
    window = CreateWindowEx(0, "RefreshTest", "Refresh", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  }
  void TearDown() override {
    if (back) back->Release();
    if (front) front->Release();
    if (dd) dd->Release();
    DestroyWindow(window);
  }

  // Full screen with one back buffer, as the games flip.
  void FlipChain() {
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    d.dwBackBufferCount = 1;
    ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
  }

  // In the window on the desktop: the screen as primary and an off-screen picture.
  void Windowed() {
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    d.dwWidth = 640;
    d.dwHeight = 480;
    ASSERT_EQ(dd->CreateSurface(&d, &back, nullptr), DD_OK);
  }

  // A frame as a game draws it: a few clock reads, then the picture to the screen.
  void Frame(int reads) {
    for (int i = 0; i < reads; ++i) timeGetTime();
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 7;
    back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }

  HWND window = nullptr;
  LPDIRECTDRAW dd = nullptr;
  LPDIRECTDRAWSURFACE front = nullptr, back = nullptr;
};

// A game that flips as fast as it can, at a fast poll step and the default one: from
// the second flip on each returns at a blank, one blank after the last; every second
// of the clock logs the flips in it, never more than the 60 blanks and the one before.
struct FastLoop {
  const char* pollStep;
  int reads;  // clock reads a frame
};
class RefreshFastLoop : public Refresh, public ::testing::WithParamInterface<FastLoop> {};

TEST_P(RefreshFastLoop, FlipsComeOneABlankAndTheLogCountsThemEachSecond) {
  PollStep(GetParam().pollStep);
  FlipChain();
  std::vector<uint64_t> returns;
  while (Now() < 4200000) {
    Frame(GetParam().reads);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    returns.push_back(Now());
  }
  ASSERT_GT(returns.size(), 200u);
  for (size_t i = 1; i < returns.size(); ++i) {
    EXPECT_EQ(returns[i] % kBlank, 0u) << "flip " << i << " at " << returns[i];
    if (i > 1) {
      EXPECT_EQ(returns[i] - returns[i - 1], kBlank) << "flip " << i;
    }
  }
  std::vector<int> fps = FpsLines();
  ASSERT_EQ(fps.size(), 4u);  // seconds 1 to 4 have ended
  for (int n : fps) {
    EXPECT_LE(n, 61);
    EXPECT_GE(n, 59);
  }
}

INSTANTIATE_TEST_SUITE_P(PollSteps, RefreshFastLoop,
                         ::testing::Values(FastLoop{"1", 3}, FastLoop{"100", 2}, FastLoop{"1000", 4}),
                         [](const ::testing::TestParamInfo<FastLoop>& i) {
                           return std::string("Step") + i.param.pollStep;
                         });

// A flip that comes after the blank of the one before (a slow frame) is not held: the
// clock does not move to a blank. Nor does a flip without the wait flag.
TEST_F(Refresh, AFlipAfterTheLastOnesBlankAndAFlipWithoutWaitGoAtOnce) {
  PollStep("0");
  FlipChain();
  host::test::AdvanceMicros(1000);
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(Now(), 1000u);
  host::test::AdvanceMicros(40000);  // a frame of 40 ms: past the blank at 16,667
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(Now(), 41000u);
  ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
  EXPECT_EQ(Now(), 41000u);
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // the one at 41,000 is still to be shown
  EXPECT_EQ(Now(), 3 * kBlank);
}

TEST_F(Refresh, WaitForVerticalBlankReturnsAtTheNextBlank) {
  PollStep("0");
  host::test::AdvanceMicros(5000);
  ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  EXPECT_EQ(Now(), kBlank);
  ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);  // at a blank: the next one
  EXPECT_EQ(Now(), 2 * kBlank);
  EXPECT_EQ(dd->WaitForVerticalBlank(0x8, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(Now(), 2 * kBlank);
}

// In a window, a copy of a whole surface to the screen is the next picture and waits
// for the blank of the one before; copies of changed rectangles, however many, and
// fills do not wait. Each present of the main window is counted.
TEST_F(Refresh, AWindowedPictureWaitsAsAFlipDoesButItsRectanglesDoNot) {
  PollStep("0");
  Windowed();
  RECT whole{0, 0, 640, 480};
  ASSERT_EQ(front->Blt(&whole, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Now(), 0u);
  RECT inset{3, 22, 637, 477};  // stretched into part of the screen: still the whole picture
  ASSERT_EQ(front->Blt(&inset, back, &whole, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Now(), kBlank);
  for (int i = 0; i < 8; ++i) {
    RECT part{i * 40, 100, i * 40 + 32, 132};
    ASSERT_EQ(front->Blt(&part, back, &part, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(front->BltFast(static_cast<DWORD>(i * 40), 200, back, &part, DDBLTFAST_WAIT), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0;
    ASSERT_EQ(front->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }
  EXPECT_EQ(Now(), kBlank);
  ASSERT_EQ(front->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Now(), 2 * kBlank);
  host::test::AdvanceMicros(1000000);
  timeGetTime();
  EXPECT_EQ(FpsLines(), std::vector<int>{27});
}

// Drawing into a full-screen front buffer, as the adventure copies its changed
// rectangles, is the screen itself: it never waits, and each copy is a present.
TEST_F(Refresh, DrawingIntoAFullScreenFrontBufferNeverWaits) {
  PollStep("0");
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 8), DD_OK);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  ASSERT_EQ(dd->CreateSurface(&d, &front, nullptr), DD_OK);
  for (int i = 0; i < 10; ++i) {
    DDSURFACEDESC l{};
    l.dwSize = sizeof l;
    ASSERT_EQ(front->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    static_cast<uint8_t*>(l.lpSurface)[i] = 9;
    ASSERT_EQ(front->Unlock(l.lpSurface), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 3;
    ASSERT_EQ(front->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }
  EXPECT_EQ(Now(), 0u);
  host::test::AdvanceMicros(1000000);
  timeGetTime();
  std::vector<int> fps = FpsLines();
  ASSERT_EQ(fps.size(), 1u);
  EXPECT_GE(fps[0], 20);
}

}  // namespace
