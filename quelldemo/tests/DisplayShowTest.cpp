/*
 * Follows frames all the way to the visible display and checks them through screenshots and
 * DirectDraw's own state. The fixture opens the game window and draws into library memory instead
 * of screen_; each test then calls OpenDisplay for full screen or a window, and Show presents the
 * buffer through ShowFrame. Screenshots are saved as 8-bit bitmaps and loaded again, so pixel
 * indexes and palette entries can be compared separately. Further tests cover repainting, locking,
 * lost surfaces, the number of back buffers and a failed mode change.
 */
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "game/Shell.h"
#include "host/screen.h"
#include "host/testing.h"
#include "lib/Timer.h"

namespace {

using Bmp = host::test::Bmp8;
const auto Load = host::test::LoadBmp8;

std::vector<uint8_t> Rgb(const uint8_t* palette, int i) { return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]}; }

// The fade callback is given nothing but a step number, so the path and the palette copy travel
// through these globals.
std::string g_midFadeShot;
std::vector<uint8_t> g_midFadePalette;

void ShootAtStepEight(int step) {
  if (step != 8) return;
  // Palette and screenshot are taken within one callback, so they belong to the same step and can
  // be compared entry by entry.
  g_midFadePalette.assign(CurrentPalette, CurrentPalette + 768);  // step 7, on the screen now
  host::SaveScreenshot(g_midFadeShot);
}

}  // namespace

class DisplayShowTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    OpenGameWindow();
    render_ = static_cast<uint8_t*>(AllocPointer(640 * 480));
    ASSERT_NE(render_, nullptr);
    // Replaces the screen_ target set by the base class, so At does not see what these tests draw.
    SetDrawingTarget(render_, 640);
    std::memset(CurrentPalette, 0, 768);
    LastShownTick = GetTicks();
  }

  void TearDown() override {
    // Dropped before the base class takes the library down, since render_ points into the
    // library's memory.
    RenderBuffer = nullptr;
    AppActive = false;
    DisplayTest::TearDown();
  }

  // The shell's own presenting of a finished frame, from render_ at the screen's width.
  void Show() {
    RenderBuffer = render_;
    AppActive = true;
    ShowFrame();
    // Whatever surface the frame went through, drawing has to be aimed at the render buffer again
    // afterwards, or the next frame would be drawn elsewhere.
    EXPECT_EQ(DrawingTarget, render_);
    EXPECT_EQ(DrawingPitch, ScreenWidth);
  }

  // Reusing a name replaces the earlier picture. The path comes back even when saving failed, and
  // loading it then fails in the caller.
  std::string Shot(const std::string& name) {
    std::string path = root_ + "/" + name;
    EXPECT_TRUE(host::SaveScreenshot(path));
    return path;
  }

  uint8_t* render_ = nullptr;
};

TEST_F(DisplayShowTest, AShapeTextAndAFadedPaletteReachTheScreen) {
  UseSampleResourceFile();
  OpenDisplay(640, 480, 8, true);
  EXPECT_EQ(ScreenWidth, 640);
  EXPECT_EQ(PaletteFirstFree, 1);
  EXPECT_EQ(PaletteEndFree, 255);

  // The intro picture, a line of text and the pointer, drawn while the screen is black.
  DrawShapeResource(0, 0, 27);
  // The real palette has to be in place before the font is selected, because a font's colours are
  // matched to the nearest entries of the current palette. Only afterwards is the palette copied
  // as the fade's target and blackened.
  ShowPaletteResource(28);
  ResetFontColours();
  SelectFont(3);
  std::vector<uint8_t> target(CurrentPalette, CurrentPalette + 768);
  // Clears the array directly so that the protected entries become black too; SetScreenPalette
  // would leave them alone.
  std::memset(CurrentPalette, 0, 768);
  SetScreenPalette(CurrentPalette);
  SetPen(220, 320);
  DrawString("THE DEMO BEGINS");
  uint32_t size = 0;
  const uint8_t* pointers = LockShapeResource(6, &size);
  ASSERT_NE(pointers, nullptr);
  DrawShape(400, 300, ShapeListEntryChecked(pointers, size, 0, 0));
  // Released only after drawing, since the list entry points into the locked resource.
  ReleaseResource(6, kTypeGraphics);
  Show();

  g_midFadeShot = root_ + "/mid.bmp";
  FadeCallback = ShootAtStepEight;
  uint32_t start = GetTicks();
  WaitMark = start;
  FadeToPalette(target.data());
  EXPECT_GE(GetTicks() - start, 64u);

  Bmp mid, end;
  ASSERT_TRUE(Load(g_midFadeShot, mid));
  ASSERT_TRUE(Load(Shot("end.bmp"), end));
  ASSERT_EQ(end.width, 640);
  ASSERT_EQ(end.height, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(end.Index(x, y), render_[y * 640 + x]) << x << "," << y;
  // The text in the face colour, the pointer's white fill, the picture around them.
  EXPECT_EQ(end.Index(220, 320), CurrentTextState.colours[1]);
  // The pointer was drawn at 400, 300, so this is its pixel (3, 5).
  EXPECT_EQ(end.Index(403, 305), 254);
  for (int i = 1; i < 255; ++i) {
    ASSERT_EQ(end.Entry(i), Rgb(target.data(), i)) << i;
    ASSERT_EQ(mid.Entry(i), Rgb(g_midFadePalette.data(), i)) << i;
  }
  // Seven steps from black: target + (d x 9) >> 4 with d = -target.
  EXPECT_EQ(mid.Entry(250)[0], static_cast<uint8_t>(target[750] + ((-target[750] * 9) >> 4)));
  // Rules out a target of 0, for which the formula above would hold without any fade.
  EXPECT_LT(mid.Entry(250)[0], target[750]);
  EXPECT_EQ(end.Entry(0), (std::vector<uint8_t>{0, 0, 0}));  // the system's entries stay
  EXPECT_EQ(end.Entry(255), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(DisplayShowTest, AWindowShowsTheFrameThroughItsClipper) {
  // Starts partly off the desktop, so that opening the display has to move the window.
  SetWindowPos(DisplayWindow, nullptr, -30, -40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  OpenDisplay(320, 240, 8, false);
  EXPECT_EQ(PaletteFirstFree, 10);
  EXPECT_EQ(PaletteEndFree, 245);
  ASSERT_NE(DisplayClipper, nullptr);
  LONG_PTR style = GetWindowLong(DisplayWindow, GWL_STYLE);
  EXPECT_FALSE(style & WS_POPUP);
  // WS_CAPTION is made of two bits, so the whole mask is compared; a plain border would pass a
  // simple test for non-zero.
  EXPECT_TRUE((style & WS_CAPTION) == WS_CAPTION && (style & WS_THICKFRAME) && (style & WS_MINIMIZEBOX));
  RECT client, frame;
  GetClientRect(DisplayWindow, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
  GetWindowRect(DisplayWindow, &frame);
  EXPECT_EQ(frame.left, 0);  // moved into the work area
  EXPECT_EQ(frame.top, 0);

  uint8_t ramp[768];
  // Runs backwards, entry i being 255 - i, so a palette left as an ordinary grey ramp would not
  // pass.
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<uint8_t>(255 - i / 3);
  SetScreenPalette(ramp);
  // The render buffer's pitch is the screen width; the window shows all 320 x 240 of it.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) render_[y * 320 + x] = static_cast<uint8_t>(20 + (x + y) % 200);
  // Copied before presenting, so the comparison does not depend on what happens to the render
  // buffer afterwards.
  std::vector<uint8_t> packed(render_, render_ + 320 * 240);
  Show();

  Bmp shot;
  ASSERT_TRUE(Load(Shot("window.bmp"), shot));
  ASSERT_EQ(shot.width, 320);
  ASSERT_EQ(shot.height, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(shot.Index(x, y), packed[y * 320 + x]) << x << "," << y;
  // In a window the entries below 10 and from 245 on are not set by the library, so they are left
  // out.
  for (int i = 10; i < 245; ++i) ASSERT_EQ(shot.Entry(i), Rgb(ramp, i)) << i;

  // Re-opening remembers where the window was.
  SetWindowPos(DisplayWindow, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  OpenDisplay(320, 240, 8, false);
  GetWindowRect(DisplayWindow, &frame);
  EXPECT_EQ(frame.left, 50);
  // This position is inside the work area, so it must be kept and not moved to the corner as
  // before.
  EXPECT_EQ(frame.top, 60);
}

TEST_F(DisplayShowTest, ASmallWindowIsBlittedAtLeast64By64) {
  OpenDisplay(320, 240, 8, false);
  RECT frame;
  GetWindowRect(DisplayWindow, &frame);
  // SetWindowPos takes the outer size, so the width and height of the frame are added to reach an
  // exact client size.
  int extraW = frame.right - frame.left - 320, extraH = frame.bottom - frame.top - 240;
  // Blocks of 40 columns by 15 rows, so a stretched picture reads the same however it rounds.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) render_[y * 320 + x] = static_cast<uint8_t>(20 + x / 40 + 8 * (y / 15));
  struct Case {
    // In these cases a width below 128 is blitted 64 wide and a height below 64 is blitted 64
    // high; other sizes follow the client area. At 100 x 50 the picture is squeezed into 64 x 64,
    // its lower 14 rows are clipped and columns 64 to 99 are not reached.
    int clientW, clientH, blitW, blitH;
  } cases[] = {{60, 80, 64, 80}, {160, 40, 160, 64}, {100, 50, 64, 64}, {127, 63, 64, 64}, {128, 64, 128, 64},
               {320, 240, 320, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.clientW << " x " << c.clientH);
    SetWindowPos(DisplayWindow, nullptr, 0, 0, c.clientW + extraW, c.clientH + extraH, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(DisplayWindow, &client);
    ASSERT_EQ(client.right, c.clientW);
    ASSERT_EQ(client.bottom, c.clientH);
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    // Index 1 does not occur in the picture, whose values run from 20 to 147, so it marks the
    // pixels the blit left alone.
    fx.dwFillColor = 1;
    ASSERT_EQ(FrontSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    Show();
    Bmp shot;
    ASSERT_TRUE(Load(Shot("small.bmp"), shot));
    ASSERT_EQ(shot.width, c.clientW);
    ASSERT_EQ(shot.height, c.clientH);
    // The picture is 8 blocks by 16, and each blit size divides evenly. At 64 x 64 blocks are 8 x
    // 4, so pixel (10, 9) is 20 + 1 + 8 x 2 = 37.
    int blockW = c.blitW / 8, blockH = c.blitH / 16;
    for (int y = 0; y < c.clientH; ++y)
      for (int x = 0; x < c.clientW; ++x) {
        int want = x < c.blitW && y < c.blitH ? 20 + x / blockW + 8 * (y / blockH) : 1;
        ASSERT_EQ(shot.Index(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(DisplayShowTest, NothingReachesTheScreenWhileInactive) {
  OpenDisplay(640, 480, 8, true);
  std::memset(render_, 77, 640 * 480);
  Show();
  std::memset(render_, 33, 640 * 480);
  RenderBuffer = render_;
  AppActive = false;
  ShowFrame();
  Bmp shot;
  ASSERT_TRUE(Load(Shot("inactive.bmp"), shot));
  // The 77 of the first, active frame is still there; the 33 never arrived.
  EXPECT_EQ(shot.Index(0, 0), 77);
  EXPECT_EQ(shot.Index(639, 479), 77);
  EXPECT_EQ(DrawingTarget, render_);
}

TEST_F(DisplayShowTest, APaintSetsThePaletteAgain) {
  OpenDisplay(640, 480, 8, true);
  uint8_t ramp[768];
  for (int i = 0; i < 768; ++i) ramp[i] = static_cast<uint8_t>(i / 3);
  SetScreenPalette(ramp);
  // Someone else changes the display's palette behind the library's back.
  PALETTEENTRY other[256] = {};
  for (PALETTEENTRY& e : other) e = PALETTEENTRY{9, 9, 9, 0};
  // Goes around SetScreenPalette, so CurrentPalette still holds the ramp for the paint to restore.
  ASSERT_EQ(DisplayPalette->SetEntries(0, 0, 256, other), DD_OK);
  InvalidateRect(DisplayWindow, nullptr, TRUE);
  // Delivers the paint message to TestGameWindowProc, which sets the palette again.
  PumpMessages();
  PALETTEENTRY now[256];
  ASSERT_EQ(DisplayPalette->GetEntries(0, 0, 256, now), DD_OK);
  for (int i = 1; i < 255; ++i) {
    ASSERT_EQ(now[i].peRed, i) << i;
    ASSERT_EQ(now[i].peBlue, i) << i;
  }
  EXPECT_EQ(now[0].peRed, 9);  // the protected entries are not the library's to set
  EXPECT_EQ(now[255].peRed, 9);
}

TEST_F(DisplayShowTest, TheBackBufferLocksAsTheDrawingTargetAndSurvivesLoss) {
  OpenDisplay(640, 480, 8, true);
  LockBackBuffer();
  EXPECT_TRUE(BackBufferLocked);
  EXPECT_NE(DrawingTarget, render_);
  // The pitch is the surface's own and may exceed the width, so rows must be found through
  // RowTable or DrawingPitch.
  EXPECT_GE(DrawingPitch, 640);
  EXPECT_EQ(RowTable[2], static_cast<uint32_t>(2 * DrawingPitch));
  uint8_t* bits = DrawingTarget;
  LockBackBuffer();  // nothing when locked
  EXPECT_EQ(DrawingTarget, bits);
  // Palette changes while locked unlock the surface around the call.
  uint8_t grey[768];
  for (int i = 0; i < 768; ++i) grey[i] = static_cast<uint8_t>(i / 3);
  SetScreenPalette(grey);
  EXPECT_TRUE(BackBufferLocked);
  UnlockBackBuffer();
  // Locks are not counted: one unlock is enough after two calls to lock.
  EXPECT_FALSE(BackBufferLocked);

  host::test::LoseSurfaces();
  LockBackBuffer();  // restored first
  EXPECT_TRUE(BackBufferLocked);
  UnlockBackBuffer();
  ReleaseDisplay();
  EXPECT_EQ(BackSurface, nullptr);
  EXPECT_EQ(DirectDrawObject, nullptr);
  EXPECT_EQ(DrawingTarget, nullptr);  // it was the back buffer's memory
  ReleaseDisplay();                   // twice is harmless
}

TEST_F(DisplayShowTest, BackBuffersByVideoMemory) {
  struct Case {
    unsigned long memory;
    int width, height;
    // The count does not simply follow from what fits. Three 640 x 480 surfaces take 921600 bytes,
    // yet exactly 1 MB gives one back buffer and a single byte more gives two. At 800 x 600 even 4
    // MB gives one.
    DWORD backs;
  } cases[] = {{4 << 20, 640, 480, 2}, {1 << 20, 640, 480, 1}, {1048577, 640, 480, 2}, {4 << 20, 800, 600, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.memory << " " << c.width);
    // Set before opening, because the back buffers are created there.
    host::test::SetVideoMemory(c.memory);
    OpenDisplay(c.width, c.height, 8, true);
    DDSURFACEDESC d = {};
    // DirectDraw rejects a description whose size field is not filled in.
    d.dwSize = sizeof d;
    ASSERT_EQ(FrontSurface->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwBackBufferCount, c.backs);
  }
}

TEST_F(DisplayShowTest, SetUpFailuresEndTheProgram) {
  host::test::FailSetDisplayMode(1);
  // The failure is not returned to the caller, so it can only be seen in the exit code and the
  // log.
  EXPECT_EQ(ExitCodeOf([] { OpenDisplay(640, 480, 8, true); }), 55);
  EXPECT_NE(LogText().find("Couldn't set direct draw display mode\n"), std::string::npos);
}
