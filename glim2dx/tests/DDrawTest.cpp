/*
 * Tests the display set-up, the clears, the copies to the screen and the palette against a host
 * whose DirectDraw calls can be made to fail. A test brings the display up with InitDirectDraw
 * followed by SetupDisplay, then reads the outcome from the front surface, the palette or the log
 * of message boxes. Redraw carries display objects through the clip list into the draw buffer and
 * on to the surface, where the 432 drawn rows start at screen row 24. A solid object of colour n
 * arrives there as pixel n - 1. The display state is global, so SetUp and TearDown both release
 * it.
 */
#include <cstring>
#include <filesystem>

#include "glim2dx/tests/DisplayTest.h"
#include "glim2dx/tests/GlimTest.h"
#include "host/screen.h"
#include "platform/ClipRects.h"
#include "platform/DDraw.h"
#include "platform/DataHandles.h"
#include "platform/Memory.h"
#include "platform/Sprites.h"
#include "runtime/DisplayObjects.h"
#include "tools/glim2dx/ImageWriter.h"

using glimtest::Catch;

namespace {

struct Box {
  std::string caption, text;
};

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display globals outlive a test, so whatever an earlier one left is released before the
    // host's display is reset.
    ReleaseDirectDraw(1);
    dir = onSample ? glimtest::StartOnSample("ddraw-frame") : glimtest::StartEmpty("ddraw");
    host::test::ResetDisplay();
    std::memset(PaletteEntries, 0, sizeof PaletteEntries);
    glimtest::OpenGameWindow(DefWindowProcA);
    ASSERT_NE(MainWindow, nullptr);
    InitDrawBuffers();
    ResetClipRects();
  }
  void TearDown() override {
    ReleaseDirectDraw(1);
    // The mode list is a host setting; emptied here, it does not carry over into the next test.
    host::SetSetting("DDRAW_MODES", "");
    MainWindow = nullptr;
  }

  // InitDirectDraw has to come first, and when it does not answer 1 the && leaves SetupDisplay
  // uncalled.
  bool Up() { return InitDirectDraw() == 1 && SetupDisplay(MainWindow, 640, 480, 8) == 1; }

  static std::vector<Box> Boxes() {
    std::vector<Box> out;
    for (const std::string& l : host::LogLines()) {
      // With position 0, rfind can match only at the start of the line, so this passes over lines
      // that do not begin with the prefix.
      if (l.rfind("MessageBox caption=\"", 0) != 0) continue;
      size_t c = l.find('"') + 1;
      size_t t = l.find(" text=\"");
      // The text starts 7 characters after t, past the opening quote, and runs to the end of the
      // line less its closing quote. Quotes inside the text therefore do no harm.
      out.push_back({l.substr(c, l.find('"', c) - c), l.substr(t + 7, l.size() - t - 8)});
    }
    return out;
  }
  // Keeps the boxes with the game's own caption in the order they were logged, so back() is the
  // latest.
  static std::vector<std::string> ErrorBoxTexts() {
    std::vector<std::string> out;
    for (const Box& b : Boxes())
      if (b.caption == "Marrowick II") out.push_back(b.text);
    return out;
  }

  // The front surface's 640x480 pixels, row after row.
  static std::vector<uint8_t> Screen() {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    // The lock supplies lPitch, which may be more than 640, so the rows are copied one by one.
    // EXPECT is used because ASSERT does not compile in a function that returns a value.
    EXPECT_EQ(FrontSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<uint8_t> out(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
      std::memcpy(&out[static_cast<size_t>(y) * kScreenWidth], static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch,
                  kScreenWidth);
    FrontSurface->Unlock(d.lpSurface);
    return out;
  }
  // A full redraw forgets what the screen holds: the compare buffer is cleared.
  static void MarkCompareBuffer() { CompareBuffer[kDrawBufferSize - 1] = 0xAB; }
  // Needs MarkCompareBuffer beforehand. Objects drawn in between must stay clear of the bottom
  // right pixel, or a copy could change this byte without a full redraw being asked for.
  static bool FullRedrawAsked() { return CompareBuffer[kDrawBufferSize - 1] == 0; }

  std::string dir;
  bool onSample = false;
};

DisplayObject Solid(int x, int y, int w, int h, uint32_t colour) {
  DisplayObject o{};
  // Positions are 16.16 fixed point, so x = 10 is stored as 655360, while width and height are
  // whole pixels.
  o.x = x * 65536;
  o.y = y * 65536;
  o.width = w;
  o.height = h;
  o.colour = colour;
  // OBJECT_CHANGED brings the object into the next redraw even if it has not moved.
  o.flags = DRAW_RECTANGLE | OBJECT_CHANGED;
  return o;
}

// One redraw as the frame redraw does it: the changed rectangles, merged, each drawn
// and sent to the screen.
void Redraw(DisplayObject* list) {
  constexpr ClipRect kWindow{0, 0, kDrawWidth, kDrawHeight};
  // This fills the clip list that the merge and the loop below work on, so it has to run first.
  FindMovedObjects(list, 0, 0, kWindow, 0);
  MergeClipRects();
  // Null asks for the first entry and an entry asks for its successor. A null answer ends the
  // walk, so an empty list draws and sends nothing.
  for (ClipRectEntry* e = NextClipRect(nullptr); e; e = NextClipRect(e)) {
    DrawObjectList(list, 0, 0, e->rect);
    ForwardRectToScreen(e->rect);
  }
  // Without this the next redraw would draw and send these rectangles again.
  ResetClipRects();
}

}  // namespace

TEST_F(Display, SetUpTakesTheModeWithABlackPaletteAndSortsTheModes) {
  host::SetSetting("DDRAW_MODES", "320x200x8,640x480x16,640x480x8,800x600x8,640x400x8");
  ASSERT_TRUE(Up());
  EXPECT_TRUE(ErrorBoxTexts().empty());
  // The 16-bit mode leads although 800x600 has more pixels; the 8-bit modes follow from large to
  // small.
  struct Want {
    int w, h, b;
  } want[] = {{640, 480, 16}, {800, 600, 8}, {640, 480, 8}, {640, 400, 8}, {320, 200, 8}};
  ASSERT_EQ(DisplayModeCount, 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(DisplayModes[i].width, want[i].w);
    EXPECT_EQ(DisplayModes[i].height, want[i].h);
    EXPECT_EQ(DisplayModes[i].bitsPerPixel, want[i].b);
  }
  // Mode numbers count from 1: 640x480x8 stands at index 2, so its number is 3.
  EXPECT_EQ(CurrentModeNumber, 3);
  EXPECT_EQ(DesktopMode.width, 640);
  EXPECT_EQ(DesktopMode.bitsPerPixel, 8);

  DDSCAPS caps{};
  FrontSurface->GetCaps(&caps);
  EXPECT_TRUE(caps.dwCaps & DDSCAPS_PRIMARYSURFACE);
  EXPECT_TRUE(caps.dwCaps & DDSCAPS_VIDEOMEMORY);
  LPDIRECTDRAWPALETTE attached = nullptr;
  ASSERT_EQ(FrontSurface->GetPalette(&attached), DD_OK);
  EXPECT_EQ(attached, DisplayPalette);
  // GetPalette adds a reference to the palette it hands out, and this gives it back.
  attached->Release();
  PALETTEENTRY e[256];
  DisplayPalette->GetEntries(0, 0, 256, e);
  for (const PALETTEENTRY& p : e) EXPECT_EQ(p.peRed | p.peGreen | p.peBlue, 0);

  // The screen is filled with 9 first, so that zeros can only come from ClearSurfaces.
  glimtest::FillScreen(9);
  ClearSurfaces();
  auto screen = Screen();
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 0), static_cast<long>(screen.size()));
  // A second set-up keeps the object and makes everything else anew.
  LPDIRECTDRAW object = DirectDrawObject;
  ASSERT_TRUE(Up());
  EXPECT_EQ(DirectDrawObject, object);
}

TEST_F(Display, WithoutRoomInVideoMemoryThePrimaryIsInSystemMemory) {
  // A 640x480 surface at 8 bits needs 307200 bytes, well above the 65536 granted here.
  host::test::SetVideoMemory(64 * 1024);
  ASSERT_TRUE(Up());
  DDSCAPS caps{};
  FrontSurface->GetCaps(&caps);
  EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
  EXPECT_TRUE(ErrorBoxTexts().empty());
}

TEST_F(Display, SetUpFailuresShowTheirBoxAndNothingGoesThroughAMissingSurface) {
  struct Case {
    const char* call;  // the DirectDraw call that fails; "SetDisplayMode" by its own control
    // How many calls are to fail. CreateSurface gets 2, since a single failure leaves set-up the
    // second try in system memory that the test above relies on.
    int count;
    const char* box;
    int init, setup;  // what InitDirectDraw and SetupDisplay answer
  } cases[] = {
      {"DirectDrawEnumerate", 1, "Enumeration of hardware failed", 0, 0},
      {"DirectDrawCreate", 1, "Unable to initialize Direct Draw", 0, 0},
      {"GetDisplayMode", 1, "Unable to get the current windows settings", 0, 0},
      {"EnumDisplayModes", 1, "Enumeration of display modes failed", 0, 0},
      {"SetCooperativeLevel", 1, "Unable to set cooperative level", 1, 0},
      {"SetDisplayMode", 1, "Unable to set display mode", 1, 0},
      {"CreateSurface", 2, "CreateSurface for front buffer failed", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ReleaseDirectDraw(1);
    // Starts the host with an empty log, so that the comparison with a single box below covers
    // this case alone.
    host::test::Start(dir, "glim2dx");
    host::test::ResetDisplay();
    if (std::string(c.call) == "SetDisplayMode")
      host::test::FailSetDisplayMode(c.count);
    else
      host::test::FailDirectDrawCall(c.call, c.count);
    // Catch tells whether the code inside ended the program. These failures have to return to the
    // caller instead.
    auto e = Catch([&] {
      EXPECT_EQ(InitDirectDraw(), c.init);
      EXPECT_EQ(SetupDisplay(MainWindow, 640, 480, 8), c.setup);
      // Only the first four cases fail inside InitDirectDraw; the others fail later, in
      // SetupDisplay, and are not held to a null object.
      if (!c.init) {
        EXPECT_EQ(DirectDrawObject, nullptr);
      }
      EXPECT_EQ(FrontSurface, nullptr);
      // The start-up goes on: every display call passes over the missing surface.
      ClearSurfaces();
      ClearScreenSurface();
      ClearScreenBorders();
      ClearScreen(0);
      CopyRectToScreen({0, 0, 640, 432});
      uint32_t grey[1] = {0x808080};
      SetPaletteRange(1, 1, grey);
      RestorePaletteForMessage();
    });
    EXPECT_FALSE(e.ended);
    EXPECT_EQ(ErrorBoxTexts(), std::vector<std::string>{c.box});
    auto boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    // 0x10 is MB_ICONHAND, the error icon. Looking in the last log line also shows that nothing
    // was logged after the box.
    EXPECT_NE(host::LogLines().back().find("type=0x10"), std::string::npos) << host::LogLines().back();
  }
}

TEST_F(Display, ClearingFailuresShowTheirBoxes) {
  struct Case {
    const char* call;
    const char* box;
  } cases[] = {
      {"GetSurfaceDesc", "Failure getting the surface description of the surface before clearing"},
      {"Blt", "Clearing the surface failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_TRUE(Up());
    host::test::FailDirectDrawCall(c.call, 1);
    auto e = Catch([] { ClearSurfaces(); });
    EXPECT_FALSE(e.ended);
    // The log runs on from case to case, so the latest box is compared and not the whole list.
    EXPECT_EQ(ErrorBoxTexts().back(), c.box);
  }
}

TEST_F(Display, AModeMissingFromTheListShowsInvalidModeOnceAndRunsOn) {
  // The list holds 50 modes; the 51st offered is never seen.
  std::string modes;
  // The modes 100x100x8 to 149x100x8 take all 50 places.
  for (int i = 0; i < 50; ++i) modes += std::to_string(100 + i) + "x100x8,";
  host::SetSetting("DDRAW_MODES", modes + "640x480x8");
  ASSERT_EQ(InitDirectDraw(), 1);
  EXPECT_EQ(DisplayModeCount, kMaxDisplayModes);
  EXPECT_EQ(SetupDisplay(MainWindow, 640, 480, 8), 1);
  // Numbers start at 1, so 0 means that no entry matched, yet SetupDisplay still answers 1.
  EXPECT_EQ(CurrentModeNumber, 0);
  EXPECT_EQ(ErrorBoxTexts(), std::vector<std::string>{"Invalid Mode"});
  std::vector<DisplayObject> objects = {Solid(0, 0, 8, 8, 5)};
  Redraw(objects.data());
  EXPECT_EQ(Screen()[24 * kScreenWidth], 4);
}

TEST_F(Display, ChangedRectanglesReachTheSurface24RowsDownAtAWidePitch) {
  host::test::SetSurfacePitchPad(60);
  ASSERT_TRUE(Up());
  // 640 bytes of pixels and 60 of padding make 700 a row. The table holds byte offsets: drawn row
  // 431 is screen row 455, at 455 * 700 = 318500.
  EXPECT_EQ(SurfacePitch, 700);
  EXPECT_EQ(ScreenRowTable[0], 24 * 700);
  EXPECT_EQ(ScreenRowTable[431], 455 * 700);
  ClearSurfaces();

  std::vector<DisplayObject> objects = {Solid(0, 0, 640, 432, 1), Solid(10, 20, 30, 5, 6), Solid(600, 427, 40, 5, 3)};
  // The links point into the vector, so it must not grow after this. The last object keeps its
  // null link and ends the list.
  for (size_t i = 0; i + 1 < objects.size(); ++i) objects[i].link = &objects[i + 1];
  objects[0].flags &= ~OBJECT_CHANGED;  // the background is on the screen already
  Redraw(objects.data());
  auto screen = Screen();
  auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * kScreenWidth + x]; };
  // The object at 10,20 of size 30x5 covers screen columns 10 to 39 and rows 44 to 48. The checks
  // take two of its corners and pixels just outside it.
  EXPECT_EQ(at(10, 44), 5);
  EXPECT_EQ(at(39, 48), 5);
  EXPECT_EQ(at(40, 44), 0);  // outside every changed rectangle
  EXPECT_EQ(at(9, 44), 0);
  EXPECT_EQ(at(10, 43), 0);
  // Drawn rows 427 to 431 land on screen rows 451 to 455, the last ones above the lower border.
  EXPECT_EQ(at(639, 455), 2);
  EXPECT_EQ(at(600, 451), 2);
  EXPECT_EQ(at(599, 451), 0);
  EXPECT_EQ(at(639, 456), 0);  // the lower border

  // Moving the small object: only its old and new places are redrawn and sent.
  objects[1].x += 2 * 65536;
  objects[1].flags |= OBJECT_CHANGED;
  Redraw(objects.data());
  screen = Screen();
  EXPECT_EQ(at(10, 44), 0);  // the background colour 0 of object 0 is drawn there now
  EXPECT_EQ(at(12, 44), 5);
  EXPECT_EQ(at(41, 44), 5);
  EXPECT_EQ(at(300, 200), 0);
  // The compare buffer has to follow each rectangle sent, or later copies would be measured
  // against a picture the screen no longer shows.
  EXPECT_EQ(std::memcmp(CompareBuffer, DrawBuffer, kDrawBufferSize), 0);
}

TEST_F(Display, ALostSurfaceIsRestoredOnceAndACopyThatCannotLockIsSkipped) {
  ASSERT_TRUE(Up());
  std::vector<DisplayObject> objects = {Solid(0, 0, 4, 4, 8)};
  host::test::LoseSurfaces();
  MarkCompareBuffer();
  Redraw(objects.data());
  EXPECT_EQ(FrontSurface->IsLost(), DD_OK);
  // Restoring a lost surface brings back its memory but not its pixels, so what the compare buffer
  // says about the screen no longer holds.
  EXPECT_TRUE(FullRedrawAsked());
  EXPECT_EQ(Screen()[24 * kScreenWidth + 3], 7);

  // A restore that does not help: the copy is skipped, the surface stays lost, and the
  // next copy tries again.
  struct Case {
    const char* name;
    bool lose;
    const char* fail;
  } cases[] = {{"restore fails", true, "Restore"}, {"lock fails", false, "Lock"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkCompareBuffer();
    if (c.lose) host::test::LoseSurfaces();
    host::test::FailDirectDrawCall(c.fail, 1);
    // Switching between 8 and 9 gives each case pixels that differ from those drawn before, so
    // there is something to send.
    objects[0].colour = objects[0].colour == 8 ? 9 : 8;
    objects[0].flags |= OBJECT_CHANGED;
    auto e = Catch([&] { Redraw(objects.data()); });
    EXPECT_FALSE(e.ended);
    EXPECT_EQ(FrontSurface->IsLost(), c.lose ? DDERR_SURFACELOST : DD_OK);
    // A copy that gave up leaves the mark in place; only a restore that worked clears the buffer.
    EXPECT_FALSE(FullRedrawAsked());
    EXPECT_TRUE(ErrorBoxTexts().empty());
    // Forgets what the screen is taken to hold, so that the copy below sends the 4x4 pixels
    // whatever the skipped one left in the compare buffer.
    ClearCompareBuffer();
    CopyRectToScreen({0, 0, 4, 4});
    EXPECT_EQ(FrontSurface->IsLost(), DD_OK);
    EXPECT_EQ(Screen()[24 * kScreenWidth], objects[0].colour - 1);
  }

  // A surface held by someone else is passed over too.
  DDSURFACEDESC held{};
  held.dwSize = sizeof held;
  ASSERT_EQ(FrontSurface->Lock(nullptr, &held, DDLOCK_WAIT, nullptr), DD_OK);
  auto e = Catch([] {
    ClearCompareBuffer();
    CopyRectToScreen({0, 0, 4, 4});
    ClearScreenSurface();
  });
  EXPECT_FALSE(e.ended);
  FrontSurface->Unlock(held.lpSurface);
}

TEST_F(Display, ClearsTakeTheirRowsAndRestoreALostSurface) {
  ASSERT_TRUE(Up());
  // Lists the rows filled from edge to edge with one colour. A row cleared only in part is left
  // out and so shows up as a difference.
  auto rowsOf = [](uint8_t colour) {
    auto s = Screen();
    std::vector<int> rows;
    for (int y = 0; y < kScreenHeight; ++y)
      if (std::all_of(s.begin() + y * kScreenWidth, s.begin() + (y + 1) * kScreenWidth,
                      [&](uint8_t b) { return b == colour; }))
        rows.push_back(y);
    return rows;
  };
  // The spans are half open: {0, 24} stands for rows 0 to 23.
  auto range = [](std::initializer_list<std::pair<int, int>> spans) {
    std::vector<int> rows;
    for (auto [a, b] : spans)
      for (int y = a; y < b; ++y) rows.push_back(y);
    return rows;
  };
  glimtest::FillScreen(7);
  ClearScreenBorders();
  // The drawn area takes rows 24 to 455, since 24 + 432 = 456, which leaves 24 rows above it and
  // 24 below.
  EXPECT_EQ(rowsOf(0), range({{0, 24}, {456, 480}}));
  glimtest::FillScreen(7);
  ClearScreenSurface();
  // This clear takes the drawn rows and the lower border but leaves the top 24 rows at 7.
  EXPECT_EQ(rowsOf(0), range({{24, 480}}));

  // Lost: restored once and cleared; when the restore fails the clear gives up at once.
  glimtest::FillScreen(7);
  MarkCompareBuffer();
  host::test::LoseSurfaces();
  // Only one Restore fails, so the first clear leaves the surface lost and the second one brings
  // it back.
  host::test::FailDirectDrawCall("Restore", 1);
  auto e = Catch([] { ClearScreenBorders(); });
  EXPECT_FALSE(e.ended);
  EXPECT_EQ(FrontSurface->IsLost(), DDERR_SURFACELOST);
  ClearScreenBorders();
  EXPECT_EQ(FrontSurface->IsLost(), DD_OK);
  EXPECT_TRUE(FullRedrawAsked());
}

TEST_F(Display, DisplayProblemsWhileRunningAreFatal) {
  struct Case {
    const char* name;
    const char* fail;  // the call that fails
    bool inSetUp;  // during SetupDisplay, else during a copy
    // The exit code: 24 for a failed DirectDraw call, 27 for the assertion on the pitch.
    unsigned code;
    const char* box;
  } cases[] = {
      {"lock for the row table", "Lock", true, 24, "Direct Draw problem: Lock Failed in DDraw.c"},
      {"unlock after the row table", "Unlock", true, 24, "Direct Draw problem: Unlock() failed."},
      {"palette", "CreatePalette", true, 24, "Direct Draw problem: CreatePalette() failed."},
      {"attach", "SetPalette", true, 24, "Direct Draw problem: SetPalette() failed (front)."},
      {"unlock after a copy", "Unlock", false, 24, "Direct Draw problem: Unlock() failed."},
      {"pitch", nullptr, false, 27, "Assert Message: Screen pitch has changed!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseDirectDraw(1);
    ASSERT_EQ(InitDirectDraw(), 1);
    // Set-up locks and unlocks the surface too, so for the copy cases it has to be finished before
    // the failure is armed, or it would use the failure up.
    if (!c.inSetUp) {
      ASSERT_EQ(SetupDisplay(MainWindow, 640, 480, 8), 1);
    }
    if (c.fail) host::test::FailDirectDrawCall(c.fail, 1);
    if (!c.fail) SurfacePitch += 4;  // as if the mode had changed under the game
    auto e = Catch([&] {
      if (c.inSetUp)
        SetupDisplay(MainWindow, 640, 480, 8);
      else
        CopyRectToScreen({0, 0, 640, 432});
    });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
    // The fatal road released the display before its box.
    EXPECT_EQ(DirectDrawObject, nullptr);
    // The case before ended the program as far as the host knows, so the host is started afresh
    // for the next one.
    host::test::Start(dir, "glim2dx");
    host::test::ResetDisplay();
  }
}

TEST_F(Display, PaletteRangesAndTheGreyRampForMessageBoxes) {
  // Red is the low byte, then green, then blue: 0x00332211 gives red 0x11, green 0x22 and blue
  // 0x33.
  uint32_t colours[2] = {0x00332211, 0x00FFEEDD};
  SetPaletteRange(254, 2, colours);  // no DirectDraw object: nothing
  EXPECT_EQ(PaletteEntries[255].peRed, 0);
  RestorePaletteForMessage();  // no palette: nothing
  EXPECT_EQ(PaletteEntries[200].peRed, 0);

  ASSERT_TRUE(Up());
  // All black: the box gets a grey ramp.
  RestorePaletteForMessage();
  PALETTEENTRY e[256];
  DisplayPalette->GetEntries(0, 0, 256, e);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[i].peRed, i);
    EXPECT_EQ(e[i].peGreen, i);
    EXPECT_EQ(e[i].peBlue, i);
  }
  // A range ending at entry 255 changes the last entry; all 256 go to the palette.
  std::memset(PaletteEntries, 0, sizeof PaletteEntries);
  SetPaletteRange(254, 2, colours);
  DisplayPalette->GetEntries(0, 0, 256, e);
  EXPECT_EQ(e[253].peRed, 0);
  // The ramp had left 100 in this entry of the palette, so a zero shows that entries outside the
  // given range were sent as well.
  EXPECT_EQ(e[100].peRed, 0);
  EXPECT_EQ(e[254].peRed, 0x11);
  EXPECT_EQ(e[254].peGreen, 0x22);
  EXPECT_EQ(e[254].peBlue, 0x33);
  EXPECT_EQ(e[255].peRed, 0xDD);
  EXPECT_EQ(e[255].peBlue, 0xFF);
  // Not all black: left as it is.
  RestorePaletteForMessage();
  DisplayPalette->GetEntries(0, 0, 256, e);
  // The ramp would have put 100 here; the two colours at the end of the palette are enough to hold
  // it back.
  EXPECT_EQ(e[100].peRed, 0);
}

namespace {

// The display on the sample data set with one more file: a run-length test card.
class DisplayFrame : public Display {
 protected:
  void SetUp() override {
    // Has to be set before Display::SetUp, which chooses the data directory by it.
    onSample = true;
    Display::SetUp();
    auto files = glimdata::ReadSampleList(glimtest::SampleSource());
    // A file's number is its place in the list, so the count before the push is the number of the
    // new picture. Appending it leaves the other numbers as they were.
    pictureFile = static_cast<uint32_t>(files.size());
    files.push_back({"picture.dat", 0, 3, glimdata::EncodeRunLength(card)});
    glimdata::WriteDisc(std::filesystem::path(dir) / "disc1" / "zq2", files, 1);
    auto e = Catch([] {
      SetupDrives();
      Settings = GameSettings{};
      // Set after the line above, which would wipe it, and before InitMemory lays out the pool.
      Settings.memoryMaximumKb = 1;
      InitMemory();
      ReadIndexFile();
    });
    ASSERT_FALSE(e.ended) << e.box;
  }

  glimdata::IndexedPicture card = glimdata::TestCard(200, 120);
  uint32_t pictureFile = 0;
};

// Reads four bytes, lowest first: 80 02 00 00 gives 0x280, or 640. The top byte is made unsigned
// before the shift so that it cannot run into the sign bit of an int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

TEST_F(DisplayFrame, ADrawnFrameIsInTheScreenshot) {
  // The pitch becomes 668, so the screenshot has to leave 28 bytes of padding out of each row.
  host::test::SetSurfacePitchPad(28);
  ASSERT_TRUE(Up());
  ClearSurfaces();
  std::vector<uint32_t> colours;
  // Each entry differs in all three channels: i = 16 gives red 240, green 15 and blue 112, so
  // swapped channels or shifted entries show up.
  for (uint32_t i = 0; i < 17; ++i) colours.push_back(i * 15 | (255 - i * 15) << 8 | (i * 7) << 16);
  SetPaletteRange(1, 17, colours.data());

  // A backdrop of colour 17 and the card over it, drawn through the renderer.
  DisplayObject backdrop = Solid(0, 0, 640, 432, 18);
  DisplayObject picture{};
  picture.x = 100 * 65536;
  picture.y = 50 * 65536;
  picture.width = card.width;
  picture.height = card.height;
  picture.imageData = MakeHandle(pictureFile, 0);
  picture.flags = DRAW_RUN_LENGTH | OBJECT_CHANGED;
  // The backdrop heads the list and is drawn first; in the other order it would cover the card.
  backdrop.link = &picture;
  Redraw(&backdrop);

  std::string shot = dir + "/frame.bmp";
  ASSERT_TRUE(host::SaveScreenshot(shot));
  auto bmp = glimdata::ReadBytes(shot);
  // A BMP starts with headers of 14 and 40 bytes, followed here by 256 palette entries of 4 bytes
  // each.
  ASSERT_GT(bmp.size(), 54u + 1024u);
  EXPECT_EQ(U32(bmp, 18), 640u);
  EXPECT_EQ(U32(bmp, 22), 480u);
  EXPECT_EQ(bmp[28], 8);
  // The palette as set: entry i + 1 from colour i.
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(i);
    // Entry 1 starts at byte 58. A BMP stores blue first, then green, then red.
    size_t e = 54 + 4 * static_cast<size_t>(i + 1);
    EXPECT_EQ(bmp[e + 2], colours[i] & 0xFF);
    EXPECT_EQ(bmp[e + 1], (colours[i] >> 8) & 0xFF);
    EXPECT_EQ(bmp[e], (colours[i] >> 16) & 0xFF);
  }
  size_t bits = U32(bmp, 10);
  // BMP rows run from the bottom up, so screen row 0 is the last one in the file. A width of 640
  // is a multiple of 4 and needs no row padding.
  auto pixel = [&](int x, int y) { return bmp[bits + static_cast<size_t>(479 - y) * 640 + x]; };
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint8_t want = 0;  // the borders
      if (y >= 24 && y < 456) {
        // The card lies at 100,50 in the drawn area, so its top left pixel is at 100,74 on the
        // screen.
        int px = x - 100, py = y - 24 - 50;
        bool onCard = px >= 0 && px < card.width && py >= 0 && py < card.height;
        // Pixel 0 of the card is transparent and lets the backdrop's 17 show through.
        want = onCard && card.At(px, py) ? card.At(px, py) : 17;
      }
      // The counter moves only on a mismatch, and the first five are reported, so a wholly wrong
      // picture does not flood the output.
      if (pixel(x, y) != want && wrong++ < 5) ADD_FAILURE() << x << "," << y << ": " << int{pixel(x, y)};
    }
}
