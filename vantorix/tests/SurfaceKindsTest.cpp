// The heads-up display's surface kinds on the host's display: texts, bitmaps with
// captions, bars, meters and frame strips, drawn onto the back buffer and redrawn
// after a surface loss.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/Camera.h"
#include "graphics/DDBar.h"
#include "graphics/DDBitMap.h"
#include "graphics/DDMeter.h"
#include "graphics/DDText.h"
#include "graphics/Display.h"
#include "graphics/RenderState.h"
#include "host/mmsystem.h"
#include "host/screen.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "tools/vantorix/BmpFormat.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"
#include "DisplayTestFixture.h"

namespace {

// Static colours: what any palette maps to itself.
constexpr uint8_t kBlack = 0, kGrey = 248, kRed = 249, kGreen = 250, kYellow = 251, kBlue = 252, kWhite = 255;
// Differs from the static colours above, so where a test paints in those, a back buffer pixel
// still holding this value was not drawn on.
constexpr uint8_t kClear = 9;

// Gives each test a fresh folder, window and display, with the standard heads-up pieces removed. A
// test writes its picture files first, loads them into surfaces, then reads single pixels back
// from the surface or the back buffer. Much of the state is global, so TearDown has to undo it.
class SurfaceKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = host::test::TempDir("surface-kinds");
    data = std::make_unique<vxdata::DataSet>(dir);
    // The sample set's reticles beside the fixtures.
    std::filesystem::create_directories(dir + "/Data/assets8");
    std::filesystem::copy(std::string(DX_PROGRAM_DIR) + "/Data/assets8", dir + "/Data/assets8",
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    window = StartDisplayTest(dir);
    SetDataFolders(host::ProgramInstance());
    fullScreen = 0;
    ASSERT_EQ(InitDisplay(window, GetDC(window), nullptr), 0);
    DeleteHudSurfaces();  // the pieces under test stand alone
    theApp.mainWindow = window;
    theApp.windowDC = GetDC(window);
    bound = new CDDSurface(DisplayState.gameDDraw, DisplayState.primary, DisplayState.backBuffer);
    DDClearBackBuffer(kClear);
  }
  void TearDown() override {
    delete bound;
    DDReleaseAll();
    // These statics and the window fields of theApp outlive the test. Cleared, they cannot lead
    // the next test to surfaces or a window that are gone.
    CDDSurface::theDDraw = nullptr;
    CDDSurface::theFront = CDDSurface::theBack = nullptr;
    theApp.mainWindow = nullptr;
    theApp.windowDC = nullptr;
    DestroyWindow(window);
    ResetSwitches();
  }

  // Writes an 8-bit bitmap into the test's data folder; pixel returns the palette index for a
  // column and row. The file has to exist before a surface loads it by its bare name.
  void WriteBitmap(const std::string& name, int w, int h, const std::function<uint8_t(int, int)>& pixel) {
    vxdata::BmpImage image;
    image.width = w;
    image.height = h;
    image.palette = vxdata::GamePalette([](int i) { return vxdata::Rgb{uint8_t(i), uint8_t(i), uint8_t(i)}; });
    image.pixels = vxdata::PackRows8(w, h, pixel);
    data->Write("Data\\assets8\\" + name + ".bmp", vxdata::EncodeBmp(image));
  }
  // A gauge frame: a blue border two pixels wide round a black inside.
  void WriteFrame(const std::string& name, int w, int h) {
    WriteBitmap(name, w, h, [w, h](int x, int y) { return (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) ? kBlue : kBlack; });
  }
  // A frame strip "fr<base>" (keyed on its white corner and inside) and its frames
  // "<base>01".. each filled with static colour n - 1 round a white key corner.
  void WriteStrip(const std::string& base, int count) {
    // The corner pixel is white like the inside, so keying on it makes the inside see-through and
    // leaves the blue border standing over the frame.
    WriteBitmap("fr" + base, 60, 30, [](int x, int y) {
      bool border = x < 2 || y < 2 || x >= 58 || y >= 28;
      return (border && (x || y)) ? kBlue : kWhite;
    });
    for (int n = 1; n <= count; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%02d", base.c_str(), n);
      // The fill is the frame's index counted from 0, so "Spd03" holds 2 and a pixel read from the
      // back buffer names the frame shown.
      WriteBitmap(name, 8, 8, [n](int x, int y) { return (x == 0 && y == 0) ? kWhite : uint8_t(n - 1); });
    }
  }

  static uint8_t BackPixel(int x, int y) { return SurfacePixelAt(DisplayState.backBuffer, x, y); }
  static uint8_t SurfacePixel(CDDSurface& s, int x, int y) { return SurfacePixelAt(s.surface, x, y); }
  // Counts the pixels of one colour over the whole surface, without regard to what reached the
  // back buffer.
  static int CountOnSurface(CDDSurface& s, uint8_t value) {
    int n = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) n += SurfacePixel(s, x, y) == value;
    return n;
  }
  // Picks the message boxes out of the host's log, each cut to start at "text=". A test that
  // expects no complaint checks that the list is empty. A MessageBox line without "text=" would
  // make substr throw.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const std::string& line : host::LogLines())
      if (line.rfind("MessageBox ", 0) == 0) boxes.push_back(line.substr(line.find("text=")));
    return boxes;
  }

  std::string dir;
  std::unique_ptr<vxdata::DataSet> data;
  HWND window = nullptr;
  CDDSurface* bound = nullptr;
};

// The frame width alone picks the font height, 18 at 640 and 12 at 320. Brightness alone picks the
// ground colour and whether it is see-through.
TEST_F(SurfaceKinds, TextIsYellowOnTheKeyWhenBrightElseOnGreyAndSizedByTheFrameWidth) {
  struct Case {
    bool bright;
    int frameWidth;
    int fontHeight;
  } cases[] = {{true, 640, 18}, {false, 640, 18}, {true, 320, 12}, {false, 320, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bright ? "bright" : "grey") + " at " + std::to_string(c.frameWidth));
    // The frame width is global and is read when the text is created, so it is set first; the test
    // puts 640 back after the loop.
    RenderState.width = c.frameWidth;
    CDDText text;
    text.CreateDefault("Arial", "Score 88", c.bright, false);
    ASSERT_NE(text.surface, nullptr);
    LOGFONT font{};
    ASSERT_NE(GetObject(text.font, sizeof font, &font), 0);
    EXPECT_EQ(font.lfHeight, c.fontHeight);
    EXPECT_GT(text.width, 0);
    EXPECT_GE(text.height, c.fontHeight - 1);
    EXPECT_EQ(text.colorKey, kYellow);
    EXPECT_EQ(text.fillColor, c.bright ? DisplayState.whitePixel : kGrey);
    EXPECT_EQ(text.transparent, c.bright);
    // Created, the surface is all background; the letters come with the text.
    EXPECT_EQ(CountOnSurface(text, kYellow), 0);
    DDClearBackBuffer(kClear);
    text.SetPosition(40, 60);
    // The string equals the one given at creation, yet SetText must draw it, as creation left the
    // surface without letters.
    EXPECT_EQ(text.SetText("Score 88"), 1);
    EXPECT_GT(CountOnSurface(text, kYellow), 0);
    // Letters and ground together fill the surface exactly, so no blended shades lie at the
    // letters' edges, where they would escape the key.
    EXPECT_EQ(CountOnSurface(text, kYellow) + CountOnSurface(text, text.fillColor), text.width * text.height);
    // Bright: only the letters reach the back buffer.
    int yellow = 0, ground = 0;
    for (int y = 60; y < 60 + text.height - 1; ++y)
      for (int x = 40; x < 40 + text.width - 1; ++x) {
        uint8_t v = BackPixel(x, y);
        yellow += v == kYellow;
        // Behind a bright text the cleared back buffer shows through; a grey one brings its own
        // ground. The sum checked below leaves no pixel of any third colour. The scan and the sum
        // both leave out the last row and column.
        ground += v == (c.bright ? kClear : kGrey);
      }
    EXPECT_GT(yellow, 0);
    EXPECT_EQ(yellow + ground, (text.width - 1) * (text.height - 1));
    text.SetVisible(false);
    // A hidden text refuses the new string: it returns 0 and keeps the old one.
    EXPECT_EQ(text.SetText("Other"), 0);
    EXPECT_STREQ(text.text, "Score 88");
  }
  RenderState.width = 640;
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SurfaceKinds, BitmapCaptionSitsCentredUnderItAndAMissingFileDrawsNothing) {
  WriteBitmap("Logo", 40, 20, [](int x, int) { return x < 20 ? kRed : kGreen; });
  CDDBitMap logo;
  logo.Load("Logo", false, false);
  ASSERT_NE(logo.surface, nullptr);
  EXPECT_EQ(logo.width, 40);
  EXPECT_EQ(logo.height, 20);
  logo.SetCaption("Arial", 12, "A wide caption text", false);
  ASSERT_NE(logo.caption, nullptr);
  logo.SetPosition(100, 50);
  int cw = 0, ch = 0;
  logo.caption->GetSize(&cw, &ch);
  int cx = 0, cy = 0;
  logo.caption->GetPosition(&cx, &cy);
  // The caption must be wider than the 40-pixel logo, or the spare width would not be negative and
  // the rounding below would go untested.
  ASSERT_GT(cw, 40);
  int spare = 40 - cw;
  // Division in C++ rounds toward zero, so odd negative values are stepped down first. A caption
  // 45 wide leaves -5, and (-5 - 1) / 2 gives -3 where -5 / 2 would give -2, so it starts at x 97.
  EXPECT_EQ(cx, 100 + (spare % 2 ? (spare - 1) / 2 : spare / 2));  // rounded toward minus infinity
  EXPECT_EQ(cy, 50 + 20 + 2);
  EXPECT_EQ(logo.Draw(), 1);
  EXPECT_EQ(BackPixel(100, 50), kRed);
  // Column 30 of the picture, in its green half; the pixel before it is column 0, in the red half.
  EXPECT_EQ(BackPixel(130, 60), kGreen);
  // The font decides whether a letter covers this pixel, so both the ground and the letter colour
  // pass.
  EXPECT_EQ(BackPixel(cx + 1, cy + 1) == kGrey || BackPixel(cx + 1, cy + 1) == kYellow, true);

  CDDBitMap missing;
  EXPECT_EQ(missing.Load("Nowhere", false, false), 0);
  EXPECT_EQ(missing.surface, nullptr);
  EXPECT_EQ(missing.Draw(), 0);
  std::vector<std::string> boxes = Boxes();
  // Loading and drawing the missing bitmap raise two boxes between them, in this order.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("Cannot open Nowhere!"), std::string::npos);
  EXPECT_NE(boxes[1].find("CDDBitMap::Create FAILED! No BitMap loaded!"), std::string::npos);
}

TEST_F(SurfaceKinds, ChangeBitMapIgnoresTheSameNameInAnotherCase) {
  WriteBitmap("TeamA", 16, 16, [](int, int) { return kRed; });
  WriteBitmap("TeamB", 16, 16, [](int, int) { return kGreen; });
  CDDBitMap logo;
  logo.Load("TeamA", false, false);
  IDirectDrawSurface* first = logo.surface;
  long video = CDDSurface::videoMemoryPixels;
  // The same surface pointer, the stored spelling "TeamA" and an unchanged pixel count show that
  // nothing was loaded again.
  EXPECT_EQ(logo.ChangeBitMap("TEAMa", false), 0);
  EXPECT_EQ(logo.surface, first);
  EXPECT_STREQ(*logo.fileName, "TeamA");
  EXPECT_EQ(CDDSurface::videoMemoryPixels, video);
  // Both pictures are 16 by 16, so 256 pixels leave the count and 256 enter it. A surface that was
  // not released would show as a rise.
  logo.ChangeBitMap("TeamB", false);
  EXPECT_STREQ(*logo.fileName, "TeamB");
  EXPECT_EQ(CDDSurface::videoMemoryPixels, video);  // the old surface's pixels went with it
  EXPECT_EQ(SurfacePixel(logo, 3, 3), kGreen);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SurfaceKinds, TransparentBitmapsAreKeyedOnTheirTopLeftPixel) {
  for (const char* name : {"Reticl2", "Reticl3", "Reticl4"}) {
    SCOPED_TRACE(name);
    // Each reticle is drawn at the same place, so the one before must be wiped or it would show
    // through the keyed pixels.
    DDClearBackBuffer(kClear);
    CDDBitMap reticle;
    reticle.Load(name, true, false);
    ASSERT_NE(reticle.surface, nullptr);
    DDCOLORKEY key{};
    ASSERT_EQ(reticle.surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, SurfacePixel(reticle, 0, 0));
    EXPECT_EQ(key.dwColorSpaceLowValue, kWhite);
    reticle.SetPosition(200, 100);
    EXPECT_EQ(reticle.Draw(), 1);
    int marks = 0;
    for (int y = 0; y < reticle.height - 1; ++y)
      for (int x = 0; x < reticle.width - 1; ++x) {
        uint8_t shown = BackPixel(200 + x, 100 + y);
        uint8_t own = SurfacePixel(reticle, x, y);
        // A white pixel lets the cleared back buffer through and any other arrives unchanged.
        EXPECT_EQ(shown, own == kWhite ? kClear : own);
        // Counting the green marks keeps a wholly white picture, which would pass the comparison
        // above, from passing the test.
        marks += own == kGreen;
      }
    EXPECT_GT(marks, 0);
  }
  EXPECT_TRUE(Boxes().empty());
}

// The camera's reticle modes on the heads-up reticle: 1-3 show it with their own
// bitmap, mode 1 also empties the shot charge; 0 hides it and keeps the bitmap.
TEST_F(SurfaceKinds, CameraReticleModesShowTheirBitmapsOnTheHudReticle) {
  Sceneman world;
  // The global points at a local object, so it is set back to null before the test ends.
  theSceneman = &world;
  CObjectDef noModel("null");
  CCamera camera(9, noModel);
  auto* reticle = new CDDBitMap;
  reticle->Load("Reticl3", true, false);
  DisplayState.hud.Reticle = reticle;
  struct Case {
    int mode;
    const char* file;
    bool visible;
    int charge;
  } cases[] = {{2, "Reticl3", true, 100}, {3, "Reticl4", true, 100}, {0, "Reticl4", false, 100},
               {1, "Reticl2", true, 0},   {0, "Reticl2", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    camera.SetReticle(c.mode);
    EXPECT_EQ(camera.reticleMode, c.mode);
    EXPECT_EQ(reticle->visible, c.visible);
    EXPECT_EQ(camera.charge, c.charge);
    ASSERT_NE(reticle->fileName, nullptr);
    EXPECT_STREQ(*reticle->fileName, c.file);
    // The surface holds that file's picture.
    CDDBitMap fresh;
    // A second load of the named file serves as the reference. It is compared pixel by pixel,
    // since the file name and size alone would not show that the surface was really redrawn.
    fresh.Load(c.file, true, false);
    ASSERT_EQ(reticle->width, fresh.width);
    ASSERT_EQ(reticle->height, fresh.height);
    int differ = 0;
    for (int y = 0; y < fresh.height; ++y)
      for (int x = 0; x < fresh.width; ++x) differ += SurfacePixel(*reticle, x, y) != SurfacePixel(fresh, x, y);
    EXPECT_EQ(differ, 0);
  }
  // Without a reticle on the display the modes are only stored.
  DisplayState.hud.Reticle = nullptr;
  camera.SetReticle(2);
  EXPECT_EQ(camera.reticleMode, 2);
  // Put back for TearDown: the test does not delete the reticle itself.
  DisplayState.hud.Reticle = reticle;
  theSceneman = nullptr;
  EXPECT_TRUE(Boxes().empty());
}

// A camera drawing into a surface of its own draws over the surface less its source
// offset at each edge, the width rounded up to a multiple of 4: what lies straight
// ahead falls in the middle of that inside.
TEST_F(SurfaceKinds, CameraRenderSurfaceWithAnOffsetSizesTheViewToItsInside) {
  Sceneman world;
  theSceneman = &world;
  CObjectDef noModel("null");
  CCamera camera(25, noModel), target(0, noModel);
  target.GetMotion()->normal = {0, 0, 1};
  camera.GetMotion()->position = {0, -30, 5};
  camera.GetMotion()->heading = {0, 1, 0};
  // Fills the whole averaging ring with the same position and heading, so the averages equal them
  // and no earlier sample pulls the view aside.
  for (int i = 0; i < CCamera::kRingSize; ++i) camera.UpdateAverages();
  camera.target = &target;
  struct Case {
    int width, height, offsetX, offsetY;
    int targetWidth, targetHeight;
  } cases[] = {{160, 120, 0, 0, 160, 120}, {168, 128, 4, 4, 160, 120}, {170, 130, 3, 5, 164, 120},
               {171, 100, 2, 0, 168, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    CDDSurface frame;
    frame.Create(c.width, c.height, false, true);
    ASSERT_NE(frame.surface, nullptr);
    frame.SetSourceOffset(true, c.offsetX, c.offsetY);
    camera.SetRenderSurface(7, &frame);
    EXPECT_EQ(camera.renderSurface, &frame);
    EXPECT_EQ(camera.renderSurfaceValue, 7);
    // Setting the surface fixes only the size of the target; there is no pixel pointer to draw
    // through yet.
    EXPECT_EQ(camera.renderTarget.pixels, nullptr);
    EXPECT_EQ(camera.renderTarget.width, c.targetWidth);
    EXPECT_EQ(camera.renderTarget.height, c.targetHeight);
    camera.SetupView();
    camera.Render();
    // Drawn and unlocked, the frame's memory is no longer the renderer's to write.
    EXPECT_EQ(RenderState.pixels, nullptr);
    // A point 10 units ahead of the camera, at its height and on its heading, so it must land in
    // the middle of the picture.
    const CVector p{0, -20, 5};
    float q[4];
    for (int row = 0; row < 4; ++row)
      q[row] = camera.view.M(row, 0) * p.x + camera.view.M(row, 1) * p.y + camera.view.M(row, 2) * p.z + camera.view.M(row, 3);
    // Dividing by the fourth row's result gives pixels. For the surface 170 wide the middle is 164
    // / 2 = 82, measured inside the offset and not from the surface's edge.
    EXPECT_NEAR(q[0] / q[3], c.targetWidth / 2.0f, 1.0f);
    EXPECT_NEAR(q[1] / q[3], c.targetHeight / 2.0f, 1.0f);
    // The camera outlives the frame, which goes at the end of this pass, so it must let go of the
    // surface first. The global camera pointer is cleared for the same reason.
    camera.SetRenderSurface(0, nullptr);
    RenderState.currentCamera = nullptr;
  }
  theSceneman = nullptr;
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SurfaceKinds, BarFillsToItsValueClampsAndClearsWhenItFalls) {
  WriteFrame("Bar", 104, 10);
  CDDBar bar;
  bar.Load("Bar", false);
  ASSERT_NE(bar.surface, nullptr);
  EXPECT_TRUE(bar.horizontal);
  // 104 pixels less the 2-pixel border on both sides leave 100 for the values 0 to 100, one pixel
  // each.
  EXPECT_FLOAT_EQ(bar.scale, 1.0f);
  // An empty bar ends at the inner edge, so the end column is 2 and not 0.
  EXPECT_EQ(bar.barEnd, 2);
  bar.SetBarColor(kGreen);
  bar.SetPosition(100, 100);
  // SetValue returns true when it had to clamp. 150 becomes 100, and the bar runs from column 2 up
  // to but not including 2 + 100 = 102.
  EXPECT_TRUE(bar.SetValue(150));
  EXPECT_EQ(bar.value, 100);
  EXPECT_EQ(bar.barEnd, 102);
  for (int x = 2; x < 102; ++x) EXPECT_EQ(SurfacePixel(bar, x, 5), kGreen) << x;
  EXPECT_EQ(SurfacePixel(bar, 102, 5), kBlue);
  // The bar stands at x 100, so its columns 2 and 101 are 102 and 201 on the back buffer, with the
  // border just outside at 101.
  EXPECT_EQ(BackPixel(102, 105), kGreen);
  EXPECT_EQ(BackPixel(201, 105), kGreen);
  EXPECT_EQ(BackPixel(101, 105), kBlue);
  // Lower: the area is cleared with the fill colour first.
  EXPECT_FALSE(bar.SetValue(30));
  // 30 ends the bar at 2 + 30 = 32: column 31 is the last green one and column 32 already shows
  // the fill colour.
  EXPECT_EQ(bar.barEnd, 32);
  EXPECT_EQ(SurfacePixel(bar, 31, 5), kGreen);
  EXPECT_EQ(SurfacePixel(bar, 32, 5), bar.fillColor);
  EXPECT_EQ(SurfacePixel(bar, 101, 5), bar.fillColor);
  EXPECT_EQ(BackPixel(140, 105), bar.fillColor);
  EXPECT_TRUE(bar.SetValue(-5));
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(SurfacePixel(bar, 2, 5), bar.fillColor);
  bar.SetVisible(false);
  // A hidden bar ignores the value altogether, so 500 is not even reported as clamped.
  EXPECT_FALSE(bar.SetValue(500));
  EXPECT_EQ(bar.value, 0);

  // Narrower than tall: vertical, filled from the bottom.
  WriteFrame("Column", 10, 54);
  CDDBar column;
  column.Load("Column", false);
  EXPECT_FALSE(column.horizontal);
  // 54 rows less the borders leave 50 for 100 values, half a row each.
  EXPECT_FLOAT_EQ(column.scale, 0.5f);
  column.SetBarColor(kRed);
  EXPECT_FALSE(column.SetValue(50));
  // A value of 50 takes 25 rows, counted up from the bottom border: 54 - 25 - 2 = 27 is the
  // topmost filled row and 51 the lowest. Row 26 keeps the picture's black.
  EXPECT_EQ(column.barEnd, 54 - 25 - 2);
  EXPECT_EQ(SurfacePixel(column, 5, 27), kRed);
  EXPECT_EQ(SurfacePixel(column, 5, 26), kBlack);
  EXPECT_EQ(SurfacePixel(column, 5, 51), kRed);

  // The damage bar's form: in the memory kind asked for, with its count of 15-pixel
  // pieces, and the same geometry as a plain bar.
  CDDBar segmented;
  long system = CDDSurface::systemMemoryPixels;
  segmented.LoadSegmented("Bar", 6, false, true);
  ASSERT_NE(segmented.surface, nullptr);
  EXPECT_TRUE(segmented.inSystemMemory);
  // The bar's 1040 pixels are booked under system memory.
  EXPECT_EQ(CDDSurface::systemMemoryPixels, system + 104 * 10);
  EXPECT_EQ(segmented.segmentCount, 6);
  EXPECT_EQ(segmented.segmentWidth, 15);
  EXPECT_FLOAT_EQ(segmented.scale, 1.0f);
  EXPECT_TRUE(EqualRect(&segmented.barRect, &segmented.innerRect));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SurfaceKinds, MeterNeedleCentresOnTheValueAndOnTheInnerEdgeAtMaximum) {
  WriteFrame("Scale", 104, 12);
  // Only the middle column is red. The white rest is the key, so the scale shows on both sides of
  // the needle.
  WriteBitmap("Needle", 5, 8, [](int x, int y) { return (x == 0 && y == 0) ? kWhite : x == 2 ? kRed : kWhite; });
  CDDMeter meter;
  meter.Create("Scale", "Needle", false, false);
  ASSERT_NE(meter.surface, nullptr);
  ASSERT_NE(meter.needle, nullptr);
  EXPECT_FLOAT_EQ(meter.scale, 1.0f);
  EXPECT_EQ(meter.needleHalfWidth, 2);
  EXPECT_EQ(meter.needleHalfHeight, 4);
  meter.SetPosition(200, 300);
  int nx = 0, ny = 0;
  meter.needle->GetPosition(&nx, &ny);
  // Before a value is set, the needle's left edge stands at the middle of the scale, 252. A value
  // of 50 later puts its centre there, and so its left edge at 250.
  EXPECT_EQ(nx, 200 + 52);
  // The needle's bottom is level with the bottom of the scale.
  EXPECT_EQ(ny, 300 + 12 - 8);
  struct Case {
    int value;
    int centre;
    bool clamped;
  } cases[] = {{0, 202, false}, {50, 252, false}, {100, 302, false}, {130, 302, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DDClearBackBuffer(kClear);
    EXPECT_EQ(meter.SetValue(c.value), c.clamped);
    meter.needle->GetPosition(&nx, &ny);
    EXPECT_EQ(nx + meter.needleHalfWidth, c.centre);
    EXPECT_EQ(BackPixel(c.centre, 306), kRed);
    int beside = c.centre - 1 - 200;  // the scale shows round the needle
    // The column left of the centre tells whether the scale shows through. At value 0 it is column
    // 1, on the blue border; at 50 and 100 it lies in the black inside.
    EXPECT_EQ(BackPixel(c.centre - 1, 306), beside < 2 || beside >= 102 ? kBlue : kBlack);
  }
  EXPECT_EQ(200 + meter.width - meter.sourceX, 302);  // the right inner edge
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SurfaceKinds, FrameStripShowsFrameValueOverTenAndNothingPastItsFrames) {
  WriteStrip("Spd", 10);
  CDDFrameBitMap strip;
  strip.Load("Spd", 10, true);
  ASSERT_NE(strip.surface, nullptr);
  ASSERT_EQ(strip.frameCount, 10);
  strip.SetPosition(300, 200);
  int fx = 0, fy = 0;
  strip.frames[0]->GetPosition(&fx, &fy);
  EXPECT_EQ(fx, 300 + 15 + 2);
  EXPECT_EQ(fy, 200 + 7 + 2);
  struct Case {
    int value;
    int frameIndex;
    bool clamped;
  } cases[] = {{0, 0, false}, {9, 0, false}, {10, 1, false}, {90, 9, false}, {99, 9, false}, {140, 9, true}, {-3, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DDClearBackBuffer(kClear);
    EXPECT_EQ(strip.SetValue(c.value), c.clamped);
    // Two pixels in from the frame's corner, away from its white key pixel, so the colour read is
    // the frame's index.
    EXPECT_EQ(BackPixel(fx + 2, fy + 2), c.frameIndex);
    EXPECT_EQ(BackPixel(300, 200 + 10), kBlue);  // the strip over it
  }

  // Four frames only: values from 40 up show no frame and touch nothing else.
  WriteStrip("Few", 4);
  CDDFrameBitMap few;
  few.Load("Few", 4, true);
  few.SetPosition(300, 200);
  DDClearBackBuffer(kClear);
  // 75 would need frame 7 of four. The value is within range, so it is not reported as clamped; no
  // frame is drawn and the see-through inside leaves the back buffer as it was.
  EXPECT_FALSE(few.SetValue(75));
  EXPECT_EQ(BackPixel(fx + 2, fy + 2), kClear);
  few.SetBarColor(kRed);  // value past the maximum: still no frame
  few.ShowFrame();
  EXPECT_EQ(BackPixel(fx + 2, fy + 2), kClear);
  EXPECT_TRUE(Boxes().empty());
}

// Draws one piece of each kind, photographs the screen, makes the host lose the surfaces, restores
// them and draws the same values again. The two pictures must agree in every pixel.
TEST_F(SurfaceKinds, EveryKindLooksTheSameAfterTheSurfacesAreLost) {
  WriteFrame("Bar", 104, 10);
  WriteFrame("Scale", 104, 12);
  WriteBitmap("Needle", 5, 8, [](int x, int y) { return (x == 0 && y == 0) ? kWhite : x == 2 ? kRed : kWhite; });
  WriteBitmap("Logo", 40, 20, [](int x, int) { return x < 20 ? kRed : kGreen; });
  WriteStrip("Spd", 10);
  // Each piece is put in a slot of the display, since DDRestoreSurfaces takes no arguments and
  // cannot know of the locals here.
  HudSurfaces& h = DisplayState.hud;
  auto* score = new CDDText;
  score->Create("Arial", 18, "0 : 0", true, false);
  score->SetPosition(10, 10);
  h.ScoreTextA = score;
  auto* clock = new CDDText;
  clock->Create("Arial", 18, "00:00", false, false);
  clock->SetPosition(10, 40);
  h.ClockText = clock;
  auto* logo = new CDDBitMap;
  logo->Load("Logo", false, false);
  logo->SetCaption("Arial", 12, "Team", false);
  logo->SetPosition(100, 100);
  h.LogoA = logo;
  auto* reticle = new CDDBitMap;
  reticle->Load("Reticl3", true, false);
  reticle->SetPosition(300, 220);
  h.Reticle = reticle;
  auto* bar = new CDDBar;
  bar->Load("Bar", false);
  bar->SetBarColor(kGreen);
  bar->SetPosition(20, 400);
  h.DamageBars[0] = bar;
  auto* meter = new CDDMeter;
  meter->Create("Scale", "Needle", false, false);
  meter->SetPosition(200, 400);
  h.PassMeter = meter;
  auto* speed = new CDDFrameBitMap;
  speed->Load("Spd", 10, true);
  speed->SetPosition(400, 400);
  h.SpeedMeter = speed;

  // Used before and after the loss with the same values, so any difference between the pictures
  // comes from the restoring.
  auto drawAll = [&] {
    DDClearBackBuffer(kClear);
    score->SetText("2 : 1");
    clock->SetText("03:25");
    logo->Draw();
    reticle->Draw();
    bar->SetValue(64);
    meter->SetValue(40);
    speed->SetValue(57);
  };
  // A failed ASSERT leaves only this lambda, not the test, and needs a void return, so the picture
  // comes back through out.
  auto shot = [&](const std::string& name, host::test::Bmp8& out) {
    ASSERT_EQ(DDPresent(), DD_OK);
    std::string path = dir + "/" + name + ".bmp";
    ASSERT_TRUE(host::SaveScreenshot(path));
    ASSERT_TRUE(host::test::LoadBmp8(path, out));
  };
  drawAll();
  host::test::Bmp8 before, after;
  shot("before", before);
  // With 64 the bar fills its columns 2 to 65, so column 30 is green. The strip's 57 shows frame
  // 5, whose fill is 5. Both checks make sure the first picture is not blank.
  EXPECT_EQ(before.Index(20 + 30, 405), kGreen);
  EXPECT_EQ(before.Index(400 + 17 + 2, 400 + 9 + 2), 5);

  // Another program takes the screen: every surface is lost and comes back empty.
  host::test::LoadScript(std::to_string(timeGetTime() + 10) + " losesurfaces\n");
  host::test::AdvanceMs(20);
  timeGetTime();
  EXPECT_EQ(DisplayState.backBuffer->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(bar->surface->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(DDRestoreSurfaces(), DD_OK);
  // Redrawn from their texts and files: the bar keeps its value, the text its string.
  EXPECT_EQ(SurfacePixel(*bar, 50, 5), kGreen);
  EXPECT_GT(CountOnSurface(*score, kYellow), 0);
  // The value is unchanged, so only a forced bar draws again.
  bar->Invalidate();
  drawAll();
  shot("after", after);
  ASSERT_EQ(before.width, after.width);
  ASSERT_EQ(before.height, after.height);
  // A count over the whole screen, so one failure reports how far the pictures differ and does not
  // print a line for each pixel.
  int differ = 0;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x) differ += before.Index(x, y) != after.Index(x, y);
  EXPECT_EQ(differ, 0);
  // The streamed part is evaluated only when the check fails, and then the list has a first entry
  // to show.
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

}  // namespace
