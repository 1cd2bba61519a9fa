// The surface wrapper on the host's display: its binding, creation, clearing,
// drawing, placement and locking, and the presentation layer's camera set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/DDSurface.h"
#include "graphics/Display.h"
#include "graphics/Presentation.h"
#include "graphics/RenderState.h"
#include "host/screen.h"
#include "host/testing.h"
#include "shell/Startup.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"
#include "DisplayTestFixture.h"

namespace {

class Surfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    window = StartDisplayTest();
    fullScreen = 0;
    ASSERT_EQ(InitDisplay(window, GetDC(window), nullptr), 0);
    // These tests bind surfaces of their own on a bare display.
    DeleteHudSurfaces();
    CDDSurface::theDDraw = nullptr;
  }
  void TearDown() override {
    DDReleaseAll();
    CDDSurface::theDDraw = nullptr;
    CDDSurface::theFront = CDDSurface::theBack = nullptr;
    DestroyWindow(window);
    ResetSwitches();
  }
  CDDSurface* Bound() {
    return new CDDSurface(DisplayState.gameDDraw, DisplayState.primary, DisplayState.backBuffer);
  }
  static uint8_t BackPixel(int x, int y) { return SurfacePixelAt(DisplayState.backBuffer, x, y); }
  HWND window = nullptr;
};

TEST_F(Surfaces, BindingClearsTheCountersOnlyTheFirstTime) {
  CDDSurface::videoMemoryPixels = 99;
  CDDSurface* first = Bound();
  EXPECT_EQ(CDDSurface::videoMemoryPixels, 0);
  EXPECT_EQ(first->Create(10, 4, false, false), 40);
  CDDSurface* second = Bound();
  EXPECT_EQ(CDDSurface::videoMemoryPixels, 40);  // kept
  EXPECT_EQ(second->Create(5, 5, false, true), 0);  // asked for system memory
  EXPECT_TRUE(second->inSystemMemory);
  EXPECT_EQ(CDDSurface::systemMemoryPixels, 25);
  delete first;
  delete second;
  EXPECT_EQ(CDDSurface::videoMemoryPixels, 0);
  EXPECT_EQ(CDDSurface::systemMemoryPixels, 0);
}

TEST_F(Surfaces, DrawBlitsAllButTheLastRowAndColumnAndNothingWhenHidden) {
  DDClearBackBuffer(9);
  CDDSurface* s = Bound();
  s->Create(6, 4, false, false);
  s->SetFillIndex(40);
  EXPECT_EQ(s->GetFillColor(), 40u);
  EXPECT_TRUE(s->Clear());
  s->SetPosition(100, 50);
  s->SetVisible(false);
  EXPECT_EQ(s->Draw(), 0);
  EXPECT_EQ(BackPixel(100, 50), 9);
  s->SetVisible(true);
  EXPECT_EQ(s->Draw(), 1);
  EXPECT_EQ(BackPixel(100, 50), 40);
  EXPECT_EQ(BackPixel(104, 52), 40);
  EXPECT_EQ(BackPixel(105, 52), 9);  // the last column stays
  EXPECT_EQ(BackPixel(104, 53), 9);  // and the last row
  // A lost surface answers 0 (and restores itself).
  host::test::LoseSurfaces();
  EXPECT_EQ(s->Draw(), 0);
  delete s;
}

TEST_F(Surfaces, TransparentSurfaceClearsToTheKeyAndDrawsNothing) {
  DDClearBackBuffer(9);
  CDDSurface* s = Bound();
  s->Create(8, 8, true, false);
  EXPECT_EQ(s->GetFillColor(), 255u);
  EXPECT_EQ(s->bltFastFlags, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
  EXPECT_TRUE(s->Clear());
  int32_t pitch = 0;
  uint8_t* p = s->Lock(&pitch);
  ASSERT_NE(p, nullptr);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p[y * pitch + x], 255);
  p[0] = 30;  // one pixel that is not the key
  s->Unlock();
  EXPECT_EQ(s->Draw(), 1);
  EXPECT_EQ(BackPixel(0, 0), 30);
  EXPECT_EQ(BackPixel(1, 0), 9);
  delete s;
}

TEST_F(Surfaces, LockHonoursTheSourceOffsetAndComesBackAfterALoss) {
  CDDSurface* s = Bound();
  s->Create(16, 16, false, false);
  int32_t pitch = 0;
  uint8_t* first = s->Lock(&pitch);
  s->Unlock();
  s->SetSourceOffset(true, 3, 2);
  host::test::LoseSurfaces();
  uint8_t* offset = s->Lock(&pitch);
  EXPECT_EQ(offset, first + 2 * pitch + 3);
  s->Unlock();
  delete s;
}

TEST_F(Surfaces, FailuresAreReportedNotTakenForSuccess) {
  // Never created: nothing to blit. Only a lost surface answers 0; the failure is
  // the blit's result.
  CDDSurface* empty = Bound();
  EXPECT_EQ(empty->Draw(), 1);
  EXPECT_NE(empty->lastResult, DD_OK);
  EXPECT_FALSE(empty->Clear());
  delete empty;
  // A colour that cannot be read back leaves the fill colour as it was.
  CDDSurface* s = Bound();
  s->Create(8, 8, false, false);
  s->SetFillIndex(40);
  host::test::FailDirectDrawCall("Lock", 2);
  s->SetFillIndex(50);
  EXPECT_EQ(s->GetFillColor(), 40u);
  // A lost surface that cannot be restored ends the lock with its message rather
  // than retrying for ever.
  host::test::LoseSurfaces();
  host::test::FailDirectDrawCall("Restore", 1);
  int32_t pitch = 0;
  EXPECT_EQ(s->Lock(&pitch), nullptr);  // the main window is not set, so the fatal box returns
  bool boxed = false;
  for (const std::string& line : host::LogLines())
    boxed |= line.find("text=\"CDDSurface::Lock failed 450!\"") != std::string::npos;
  EXPECT_TRUE(boxed);
  delete s;
}

TEST_F(Surfaces, AlignAgainstAnAnchor) {
  CDDSurface* anchor = Bound();
  anchor->Create(100, 40, false, false);
  anchor->SetPosition(200, 10);
  CDDSurface* s = new CDDSurface(anchor);
  s->Create(20, 10, false, false);
  struct Case {
    int left, top, right, bottom, x, y;
  } cases[] = {
      {0, 0, 5, 0, 285, 10},   // right-aligned inside the anchor, 5 further right
      {3, 4, 0, 0, 203, 14},
      {0, 0, 0, -2, 200, 38},  // bottom-aligned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s->Align(c.left, c.top, c.right, c.bottom), c.bottom);
    int x = 0, y = 0;
    s->GetPosition(&x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  anchor->SetSourceOffset(true, 2, 2);
  s->Align(0, 0, 5, 0);
  int x = 0, y = 0;
  s->GetPosition(&x, &y);
  EXPECT_EQ(x, 283);  // the anchor's inset comes off the right edge
  CDDSurface inside(anchor);  // starts at the anchor's position plus its inset
  inside.GetPosition(&x, &y);
  EXPECT_EQ(x, 202);
  EXPECT_EQ(y, 12);
  delete s;
  delete anchor;
}

TEST_F(Surfaces, CamerasAndSpanTables) {
  theSceneman = new Sceneman;
  CObjectDef noModel("null");
  auto* main = new CCamera(9, noModel);
  theSceneman->AddObject(9, main);
  // Without a second-camera frame only the main camera is set up.
  auto* second = new CCamera(25, noModel);
  theSceneman->AddObject(25, second);
  InitCameraViews();
  EXPECT_TRUE(main->viewMade);
  EXPECT_EQ(main->renderTarget.viewTransform, &main->view);
  EXPECT_EQ(main->renderTarget.width, 640);
  EXPECT_EQ(main->renderTarget.height, 480);
  EXPECT_FALSE(second->viewMade);
  CDDSurface* frame = Bound();
  frame->Create(160, 120, false, true);
  DisplayState.hud.ShotCameraFrame = frame;
  main->halfFieldOfView = 42.5f;
  InitCameraViews();
  EXPECT_EQ(second->renderSurface, frame);
  EXPECT_TRUE(second->viewMade);
  EXPECT_EQ(second->renderTarget.width, 160);
  EXPECT_NEAR(second->halfFieldOfView * 2, 14.17f, 0.01f);  // 85 degrees in all becomes a sixth

  main->view.M(0, 0) = 123;
  ResizeRenderEngine(true);
  EXPECT_NE(main->view.M(0, 0), 123);  // set up again
  ASSERT_NE(left_stack, nullptr);
  ASSERT_NE(right_stack, nullptr);
  left_stack[479] = right_stack[479] = 1;  // one entry per scan line
  EXPECT_EQ(RenderState.currentCamera, nullptr);
  FreeSpanBuffers();
  EXPECT_EQ(left_stack, nullptr);
  EXPECT_EQ(right_stack, nullptr);
  delete theSceneman;
  theSceneman = nullptr;
}

}  // namespace
