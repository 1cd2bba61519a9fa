// The display in process, headless: set-up rules over the host's capabilities,
// clearing, colour matching, the frame drawn through the paint lock and presented,
// and the restore and release orders seen through recording objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/DDErrorText.h"
#include "graphics/DDSurface.h"
#include "graphics/Display.h"
#include "graphics/Presentation.h"
#include "graphics/RenderState.h"
#include "host/screen.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"
#include "DisplayTestFixture.h"

namespace {

// One log shared by the recorders and pieces, so calls on different objects can be compared in a
// single order. Tests clear it just before the step they study, which keeps set-up calls out.
std::vector<std::string> calls;

// Forwards to a real DirectDraw object and writes down what matters to the orders.
template <typename Base>
class Recorder : public Base {
 public:
  // Takes no reference of its own: the recorder stands in for the reference its slot already held,
  // and Release passes that one on.
  Recorder(Base* inner, std::string name) : inner_(inner), name_(std::move(name)) {}
  HRESULT QueryInterface(REFIID riid, LPVOID* out) override { return inner_->QueryInterface(riid, out); }
  ULONG AddRef() override { return inner_->AddRef(); }
  // Forwards the release but does not delete the recorder, even when the inner count reaches zero.
  // Whoever made the recorder deletes it afterwards.
  ULONG Release() override {
    calls.push_back("release " + name_);
    ULONG left = inner_->Release();
    return left;
  }

 protected:
  Base* inner_;
  std::string name_;
};

// Stands in for a surface in DisplayState. Surfaces given as arguments to Blt, BltFast and Flip go
// through Inner first, so the real object is handed a real surface and not a recorder. Restores
// are logged by name, and colour fills by value.
class RecordingSurface final : public Recorder<IDirectDrawSurface> {
 public:
  using Recorder::Recorder;
  HRESULT Blt(LPRECT d, LPDIRECTDRAWSURFACE s, LPRECT sr, DWORD f, LPDDBLTFX fx) override {
    // Only colour fills carry a meaningful dwFillColor; ordinary copies are passed on unrecorded.
    if ((f & DDBLT_COLORFILL) && fx) fills.push_back(fx->dwFillColor);
    return inner_->Blt(d, Inner(s), sr, f, fx);
  }
  HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE s, LPRECT r, DWORD f) override {
    return inner_->BltFast(x, y, Inner(s), r, f);
  }
  HRESULT Flip(LPDIRECTDRAWSURFACE t, DWORD f) override { return inner_->Flip(Inner(t), f); }
  HRESULT GetAttachedSurface(LPDDSCAPS c, LPDIRECTDRAWSURFACE* o) override { return inner_->GetAttachedSurface(c, o); }
  HRESULT GetCaps(LPDDSCAPS c) override { return inner_->GetCaps(c); }
  HRESULT GetClipper(LPDIRECTDRAWCLIPPER* o) override { return inner_->GetClipper(o); }
  HRESULT GetColorKey(DWORD f, LPDDCOLORKEY k) override { return inner_->GetColorKey(f, k); }
  HRESULT GetDC(HDC* dc) override { return inner_->GetDC(dc); }
  HRESULT GetPalette(LPDIRECTDRAWPALETTE* o) override { return inner_->GetPalette(o); }
  HRESULT GetPixelFormat(LPDDPIXELFORMAT f) override { return inner_->GetPixelFormat(f); }
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC d) override { return inner_->GetSurfaceDesc(d); }
  HRESULT IsLost() override { return inner_->IsLost(); }
  HRESULT Lock(LPRECT r, LPDDSURFACEDESC d, DWORD f, HANDLE e) override { return inner_->Lock(r, d, f, e); }
  HRESULT ReleaseDC(HDC dc) override { return inner_->ReleaseDC(dc); }
  HRESULT Restore() override {
    calls.push_back("restore " + name_);
    return inner_->Restore();
  }
  HRESULT SetClipper(LPDIRECTDRAWCLIPPER c) override { return inner_->SetClipper(c); }
  HRESULT SetColorKey(DWORD f, LPDDCOLORKEY k) override { return inner_->SetColorKey(f, k); }
  HRESULT SetPalette(LPDIRECTDRAWPALETTE p) override { return inner_->SetPalette(p); }
  HRESULT Unlock(LPVOID b) override { return inner_->Unlock(b); }
  std::vector<DWORD> fills;

 private:
  // Defined below, after the list of recorders it has to search.
  static LPDIRECTDRAWSURFACE Inner(LPDIRECTDRAWSURFACE s);
};

// Serves two purposes: Inner finds the real surface behind a recorder here, and TearDown deletes
// the recorders from it.
std::vector<RecordingSurface*> recordingSurfaces;
// A pointer that is not a known recorder, null included, comes back unchanged.
LPDIRECTDRAWSURFACE RecordingSurface::Inner(LPDIRECTDRAWSURFACE s) {
  for (RecordingSurface* r : recordingSurfaces)
    if (r == s) return r->inner_;
  return s;
}

class RecordingClipper final : public Recorder<IDirectDrawClipper> {
 public:
  using Recorder::Recorder;
  HRESULT GetHWnd(HWND* w) override { return inner_->GetHWnd(w); }
  HRESULT SetHWnd(DWORD f, HWND w) override { return inner_->SetHWnd(f, w); }
};

// Only the release is logged. Objects created through it come straight from the inner object and
// are not wrapped, so a test wraps those it wants to watch.
class RecordingDDraw final : public Recorder<IDirectDraw> {
 public:
  using Recorder::Recorder;
  HRESULT CreateClipper(DWORD f, LPDIRECTDRAWCLIPPER* o, IUnknown* u) override { return inner_->CreateClipper(f, o, u); }
  HRESULT CreatePalette(DWORD f, LPPALETTEENTRY e, LPDIRECTDRAWPALETTE* o, IUnknown* u) override {
    return inner_->CreatePalette(f, e, o, u);
  }
  HRESULT CreateSurface(LPDDSURFACEDESC d, LPDIRECTDRAWSURFACE* o, IUnknown* u) override {
    return inner_->CreateSurface(d, o, u);
  }
  HRESULT EnumDisplayModes(DWORD f, LPDDSURFACEDESC m, LPVOID c, LPDDENUMMODESCALLBACK cb) override {
    return inner_->EnumDisplayModes(f, m, c, cb);
  }
  HRESULT FlipToGDISurface() override { return inner_->FlipToGDISurface(); }
  HRESULT GetCaps(LPDDCAPS a, LPDDCAPS b) override { return inner_->GetCaps(a, b); }
  HRESULT GetDisplayMode(LPDDSURFACEDESC d) override { return inner_->GetDisplayMode(d); }
  HRESULT RestoreDisplayMode() override { return inner_->RestoreDisplayMode(); }
  HRESULT SetCooperativeLevel(HWND w, DWORD f) override { return inner_->SetCooperativeLevel(w, f); }
  HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD b) override { return inner_->SetDisplayMode(w, h, b); }
  HRESULT WaitForVerticalBlank(DWORD f, HANDLE e) override { return inner_->WaitForVerticalBlank(f, e); }
};

// A heads-up display piece that writes down its restore, draw and deletion.
class RecordingPiece final : public CDDSurface {
 public:
  // Reads the DirectDraw object and both surfaces from DisplayState, so the display must be up
  // before a piece is made. The pointers are those in force at that moment; wrapping a slot later
  // does not change what was passed here.
  explicit RecordingPiece(std::string name)
      : CDDSurface(DisplayState.gameDDraw, DisplayState.primary, DisplayState.backBuffer), name_(std::move(name)) {
    Create(8, 8, false, false);
  }
  ~RecordingPiece() override { calls.push_back("delete " + name_); }
  // The entry is written before the base class does its work, so the log shows the order in which
  // restores begin.
  HRESULT Restore() override {
    calls.push_back("restore " + name_);
    return CDDSurface::Restore();
  }
  int Draw() override {
    calls.push_back("draw " + name_);
    return CDDSurface::Draw();
  }

 private:
  std::string name_;
};

// A camera whose object pass draws a diagonal pattern into whatever it is given.
class PatternCamera final : public CCamera {
 public:
  PatternCamera() : PatternCamera(CObjectDef("null")) {}
  // The parameter has a name, so it can be passed on as an ordinary object. The temporary behind
  // it lasts until this constructor has finished.
  explicit PatternCamera(CObjectDef&& noModel) : CCamera(9, noModel) { target = this; }
  // Writes x + y + 20 into the top left 64 by 64 pixels. The sum reaches at most 126, so the
  // remainder by 200 changes nothing here and the values run from 20 to 146, apart from both the
  // clear colour 9 and the 0 of a restored buffer. Rows step by the pitch, which may be wider than
  // the visible line.
  void DrawObjects(CSurface*) override {
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) RenderState.pixels[y * RenderState.pitch + x] = static_cast<uint8_t>((x + y) % 200 + 20);
  }
};

// Cuts each line down to the part from "text=" on. Each MessageBox line must contain it: substr
// throws if the search finds nothing.
std::vector<std::string> Boxes() {
  std::vector<std::string> boxes;
  for (const std::string& line : host::LogLines())
    if (line.rfind("MessageBox ", 0) == 0) boxes.push_back(line.substr(line.find("text=")));
  return boxes;
}

// Gives each test a window and a clean set of globals. The display itself is not up until the test
// calls BringUp or DDInit, since several tests first change what the host offers.
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    window = StartDisplayTest();
    calls.clear();
    recordingSurfaces.clear();
  }
  // The display goes first, while the recorders it may still point to exist; releasing them does
  // not free them, so they are deleted next. The globals are then put back, because the tests
  // share one process.
  void TearDown() override {
    DDReleaseAll();
    for (RecordingSurface* r : recordingSurfaces) delete r;
    recordingSurfaces.clear();
    DestroyWindow(window);
    RenderState = RenderStateRecord{};
    theSceneman = nullptr;
    gameOwnsScreen = false;
    ResetSwitches();
  }
  // The display brought up as the program brings it up.
  void BringUp(bool windowed) {
    fullScreen = windowed ? 0 : 1;
    ASSERT_EQ(InitDisplay(window, GetDC(window), nullptr), 0) << (Boxes().empty() ? "" : Boxes()[0]);
    DeleteHudSurfaces();  // a bare display: these tests put their own pieces in its slots
  }
  // Takes the slot by reference and replaces the pointer in it. Copies of the old pointer held
  // elsewhere still lead to the real surface. The recorder belongs to the list and lives until
  // TearDown.
  RecordingSurface* Wrap(IDirectDrawSurface*& surface, const char* name) {
    auto* r = new RecordingSurface(surface, name);
    recordingSurfaces.push_back(r);
    surface = r;
    return r;
  }
  HWND window = nullptr;
};

// Covers the kinds of answer: a sentence, a bare constant name for the Direct3D code, one text
// shared by two memory errors, and a fallback for an unknown value.
TEST(DisplayErrorText, CodesAndTheirTexts) {
  struct Case {
    HRESULT code;
    const char* text;
  } cases[] = {
      {DD_OK, "No error."},
      {static_cast<HRESULT>(0x12345678), "Unrecognized error value."},
      {DDERR_SURFACELOST,
       "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object "
       "representing this surface should have Restore called on it."},
      {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode."},
      {E_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
      {DDERR_OUTOFVIDEOMEMORY, "DirectDraw does not have enough memory to perform the operation."},
      {static_cast<HRESULT>(0x887602FBu), "D3DERR_SCENE_END_FAILED"},
      {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface."},
  };
  for (const Case& c : cases) EXPECT_STREQ(DDErrorText(c.code), c.text) << std::hex << c.code;
}

TEST_F(Display, FullScreenIsAFlipChainAndAWindowHasAClipper) {
  BringUp(false);
  EXPECT_NE(DisplayState.gameDDraw, nullptr);
  EXPECT_EQ(DisplayState.clipper, nullptr);
  EXPECT_EQ(DisplayState.paintSurface, nullptr);
  EXPECT_EQ(DisplayState.bufferCount, 2);
  EXPECT_EQ(DisplayState.whitePixel, 255u);
  DDSCAPS caps{};
  DisplayState.backBuffer->GetCaps(&caps);
  EXPECT_TRUE(caps.dwCaps & DDSCAPS_BACKBUFFER);
  // Taken down between the two modes, so the clipper and surfaces checked next can only come from
  // the second set-up.
  DDReleaseAll();
  EXPECT_EQ(DisplayState.gameDDraw, nullptr);

  BringUp(true);
  EXPECT_NE(DisplayState.clipper, nullptr);
  DDSURFACEDESC desc;
  ASSERT_TRUE(GetSurfaceDesc(DisplayState.backBuffer, &desc));
  EXPECT_EQ(desc.dwWidth, 640u);
  EXPECT_EQ(desc.dwHeight, 480u);
  // The client area is the render size, whatever the window's frame.
  RECT client;
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & WS_POPUP, WS_POPUP);
}

// One 640x480 buffer at 8 bits takes 307200 bytes and two take 614400. The free memory must exceed
// the need, not just equal it: 614401 keeps both in video memory, 614400 down to 307201 puts the
// back buffer in system memory with a notice, and 307200 is refused.
TEST_F(Display, WindowVideoMemoryRule) {
  struct Case {
    unsigned long bytes;
    bool up, systemMemory;
    const char* box;
  } cases[] = {
      {614401, true, false, nullptr},
      {614400, true, true, "Insufficient free video memory for double buffered graphics."},
      {307201, true, true, "Insufficient free video memory for double buffered graphics."},
      {307200, false, false, "Insufficient free video memory for graphics buffers."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Starts the host afresh for each row, since the box count below must cover this row alone.
    host::test::Start(DX_PROGRAM_DIR, "vantorix");
    host::test::ResetDisplay();
    host::test::SetVideoMemory(c.bytes);
    fullScreen = 0;
    // The main window is not set, so the fatal box returns and DDInit answers false.
    EXPECT_EQ(DDInit(nullptr), c.up);
    EXPECT_EQ(DisplayState.backBufferInSystemMemory, c.systemMemory);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    if (c.up) {
      ASSERT_TRUE(DDCreateSurfaces());
      // With the back buffer in system memory, painting goes to that same surface; otherwise no
      // separate paint surface is set.
      EXPECT_EQ(DisplayState.paintSurface, c.systemMemory ? DisplayState.backBuffer : nullptr);
      DDSCAPS caps{};
      DisplayState.backBuffer->GetCaps(&caps);
      EXPECT_EQ((caps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0, c.systemMemory);
    }
    DDReleaseAll();
  }
}

// The particular reason comes first and the general failure with its number second. The null
// window lets the fatal box return, so the result can be checked here.
TEST_F(Display, RefusedModeEndsTheSetUpWithBothTexts) {
  host::test::FailSetDisplayMode(1);
  EXPECT_FALSE(DDInit(nullptr));
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("SetMode failed!\\nDirectDraw does not support the requested mode."), std::string::npos);
  EXPECT_NE(boxes[1].find("DirectDraw initialization failed err=120!"), std::string::npos);
  EXPECT_EQ(DisplayState.ddraw, nullptr);  // released before the box
}

TEST_F(Display, SeparateAcceleratorIsPreferredAndPutsTheDesktopBack) {
  host::test::SetThreeDDevice(true);
  ASSERT_TRUE(DDInit(nullptr));
  EXPECT_FALSE(DisplayState.usingPrimaryDisplay);
  EXPECT_TRUE(DisplayState.hwCaps.dwCaps & DDCAPS_3D);
  // Has to stop the test when null, as the next lines read through it.
  ASSERT_NE(DisplayState.savedDesktopMode, nullptr);
  EXPECT_EQ(DisplayState.savedDesktopMode->width, 640);
  EXPECT_EQ(DisplayState.savedDesktopMode->depth, 8);
  DDReleaseAll();
  // The saved mode is dropped on release, so a later set-up does not start with a stale one.
  EXPECT_EQ(DisplayState.savedDesktopMode, nullptr);
}

// The argument is used as a palette index at 8 bits, giving a fill of 9; at 16 bits the same call
// fills with 0x7FFF, the low fifteen bits set.
TEST_F(Display, ClearFillsWithTheIndexAt8BitsAnd7FFFDeeper) {
  BringUp(true);
  RecordingSurface* back = Wrap(DisplayState.backBuffer, "back buffer");
  DDClearBackBuffer(9);
  // Only the recorded depth changes, the surface stays at 8 bits. That is enough, because the test
  // looks at the fill value chosen; the true depth is put back before anything else uses it.
  DisplayState.modeDepth = 16;
  DDClearBackBuffer(9);
  DisplayState.modeDepth = 8;
  EXPECT_EQ(back->fills, (std::vector<DWORD>{9u, 0x7FFFu}));
  // A lost back buffer brings the primary back; the clear is not repeated.
  host::test::LoseSurfaces();
  calls.clear();
  // The loss is reported by the result 1 and without a message box, so a caller can carry on.
  EXPECT_EQ(DDClearBackBuffer(9), 1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Display, MatchSurfaceColorLeavesTheFirstPixel) {
  BringUp(true);
  DDSURFACEDESC desc{};
  // DirectDraw checks dwSize on Lock, so it must be set before the first call.
  desc.dwSize = sizeof desc;
  ASSERT_EQ(DisplayState.backBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // 77 differs from the 200 asked for below, so a trial colour left behind in the first pixel
  // would be noticed.
  static_cast<uint8_t*>(desc.lpSurface)[0] = 77;
  // The surface must be unlocked before the match, which needs access to it itself.
  DisplayState.backBuffer->Unlock(nullptr);
  EXPECT_EQ(MatchSurfaceColor(DisplayState.backBuffer, DIBINDEX(200)), 200u);
  ASSERT_EQ(DisplayState.backBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(static_cast<uint8_t*>(desc.lpSurface)[0], 77);
  DisplayState.backBuffer->Unlock(nullptr);
}

// Runs two frames in each mode: one on sound surfaces, then one after a loss. Each goes through
// Render and PresentFrame and is judged from a screenshot, so the whole path from the paint lock
// to the screen is covered.
TEST_F(Display, FrameIsDrawnThroughThePaintLockAndPresentedAgainAfterALoss) {
  Sceneman world;  // the camera is made in a world, as every object is
  theSceneman = &world;
  for (bool windowed : {true, false}) {
    SCOPED_TRACE(windowed ? "window" : "full screen");
    BringUp(windowed);
    SetScreenRect(0, 0, 640, 480);
    PatternCamera camera;
    gameOwnsScreen = false;
    EXPECT_EQ(PresentFrame(), 1);  // not the game's screen: nothing shown
    gameOwnsScreen = true;
    std::string dir = host::test::TempDir("display-pattern");
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      // Comes before Render, so the clear at the start of the frame is what meets the lost buffer.
      if (round == 1) host::test::LoseSurfaces();
      camera.Render();
      EXPECT_EQ(RenderState.currentCamera, &camera);
      EXPECT_EQ(PresentFrame(), 0);
      std::string path = dir + "/shot" + std::to_string(round) + ".bmp";
      ASSERT_TRUE(host::SaveScreenshot(path));
      host::test::Bmp8 shot;
      ASSERT_TRUE(host::test::LoadBmp8(path, shot));
      EXPECT_EQ(shot.Index(0, 0), 20);
      // From the pattern: 10 + 5 + 20 = 35, and in the last corner 63 + 63 + 20 = 146.
      EXPECT_EQ(shot.Index(10, 5), 35);
      EXPECT_EQ(shot.Index(63, 63), 146);
      // The rest is the clear colour; after a loss the clear is not repeated and the
      // restored buffer shows through.
      EXPECT_EQ(shot.Index(300, 200), round == 0 ? 9 : 0);
      // The first pixel to the right of the pattern, which shows that its rows end at 64.
      EXPECT_EQ(shot.Index(64, 0), round == 0 ? 9 : 0);
    }
    EXPECT_TRUE(Boxes().empty());
    // Needed before the next pass brings up the other mode; the camera is still alive here.
    DDReleaseAll();
  }
}

// Puts a recorder in each watched slot, then compares the complete call log with the expected
// lists. An added, missing or moved call fails the test, so a new display piece needs an entry in
// the slots and in the lists that apply to it.
TEST_F(Display, RestoreAndReleaseFollowTheirOrders) {
  BringUp(true);
  HudSurfaces& h = DisplayState.hud;
  struct Slot {
    CDDSurface** slot;
    const char* name;
  } slots[] = {
      {&DisplayState.fpsText, "fps"},       {&h.ClockText, "clock"},        {&h.SpeedMeter, "speed"},
      {&h.PassMeter, "pass"},               {&h.Radar, "radar"},            {&h.LogoBorderA, "borderA"},
      {&h.LogoA, "logoA"},                  {&h.LogoBorderB, "borderB"},    {&h.LogoB, "logoB"},
      {&h.DamageBars[0], "barA1"},          {&h.DamageBars[1], "barA2"},    {&h.DamageBars[2], "barB1"},
      {&h.DamageBars[3], "barB2"},          {&h.NetworkIcon, "network"},    {&h.Reticle, "reticle"},
      {&h.ShotPowerMeter, "shot"},          {&h.ScoreTextA, "scoreA"},      {&h.ScoreTextB, "scoreB"},
      {&h.PeriodBorder, "periodBorder"},    {&h.MessageBorder, "msgBorder"}, {&h.PeriodLight, "periodLight"},
      {&h.MultiplierText, "multiplier"},    {&h.MessageText, "msgText"},    {&h.ShotCameraFrame, "frame"},
  };
  // DisplayState owns the pieces from here: DDReleaseAll deletes them, and the test must not.
  for (const Slot& s : slots) *s.slot = new RecordingPiece(s.name);
  Wrap(DisplayState.primary, "primary");
  Wrap(DisplayState.backBuffer, "back buffer");
  // Wrap changes only the slot it is given, so these two shared pointers are set to the recorders
  // by hand.
  CDDSurface::theFront = DisplayState.primary;
  CDDSurface::theBack = DisplayState.backBuffer;
  auto* clipper = new RecordingClipper(DisplayState.clipper, "clipper");
  DisplayState.clipper = clipper;
  auto* ddraw = new RecordingDDraw(DisplayState.ddraw, "ddraw");
  // Both pointers lead to one recorder, yet the list below holds a single "release ddraw": the
  // shared object is released once.
  DisplayState.ddraw = DisplayState.gameDDraw = ddraw;

  host::test::LoseSurfaces();
  calls.clear();
  EXPECT_EQ(DDRestoreSurfaces(), DD_OK);
  // The primary and back buffer come before the pieces. Borders, logos, the network icon, reticle
  // and period light are drawn again right after their restore, each border before its logo;
  // meters, bars and score texts are only restored. The message text and shot camera frame have
  // slots but do not take part.
  std::vector<std::string> restored = {
      "restore primary",      "restore back buffer", "restore fps",       "restore clock",       "restore speed",   "restore pass",
      "restore radar",        "restore borderA",   "draw borderA",        "restore logoA",   "draw logoA",
      "restore borderB",      "draw borderB",      "restore logoB",       "draw logoB",      "restore barA1",
      "restore barA2",        "restore barB1",     "restore barB2",       "restore network", "draw network",
      "restore reticle",      "draw reticle",      "restore shot",        "restore scoreA",  "restore scoreB",
      "restore periodBorder", "draw periodBorder", "restore msgBorder",   "draw msgBorder",  "restore periodLight",
      "draw periodLight",     "restore multiplier"};
  EXPECT_EQ(calls, restored);

  calls.clear();
  DDReleaseAll();
  // The clipper and the two surfaces go first, then the pieces, and the DirectDraw object last,
  // since the others were made from it. All 24 pieces are deleted once, including the two that the
  // restore passes over.
  std::vector<std::string> released = {
      "release clipper",    "release back buffer", "release primary",    "delete fps",          "delete clock",
      "delete scoreA",      "delete scoreB",       "delete speed",       "delete pass",         "delete shot",
      "delete barA1",       "delete barA2",        "delete barB1",       "delete barB2",        "delete radar",
      "delete borderA",     "delete logoA",        "delete borderB",     "delete logoB",        "delete network",
      "delete frame",       "delete reticle",      "delete periodBorder", "delete msgBorder",   "delete msgText",
      "delete periodLight", "delete multiplier",   "release ddraw"};
  EXPECT_EQ(calls, released);
  // These two are not in the list of surface recorders, so TearDown would not delete them. They
  // must outlive DDReleaseAll, which calls Release on them.
  delete ddraw;
  delete clipper;
  // The slot is emptied as well as deleted, which matters because TearDown calls DDReleaseAll
  // again.
  EXPECT_EQ(DisplayState.hud.LogoA, nullptr);
}

// ShowSystemCursor answers with the state before the call: hiding a shown cursor gives true, and
// showing it again gives false. Hiding also hands the screen to the game through gameOwnsScreen.
TEST_F(Display, CursorAndWindowStyle) {
  BringUp(true);
  gameOwnsScreen = false;
  EXPECT_TRUE(ShowSystemCursor(true));
  EXPECT_TRUE(ShowSystemCursor(true));  // shown before, still shown
  EXPECT_TRUE(ShowSystemCursor(false));
  EXPECT_TRUE(gameOwnsScreen);
  // ShowCursor raises the count by one and returns the new value, and the cursor is visible from 0
  // up. A result of 0 therefore means the count stood at -1.
  EXPECT_LT(ShowCursor(TRUE), 1);  // hidden: the count had gone negative
  EXPECT_FALSE(ShowSystemCursor(true));
  SetWindowMode(window, true);
  // WS_CAPTION is made of two bits, so the masked value is compared with the whole constant; a
  // test for non-zero would accept a plain border.
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  SetWindowMode(window, false);
  EXPECT_EQ(GetWindowLong(window, GWL_STYLE) & WS_POPUP, WS_POPUP);
  EXPECT_EQ(GetMenu(window), nullptr);
}

}  // namespace
