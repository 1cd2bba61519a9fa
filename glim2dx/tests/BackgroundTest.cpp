#include <functional>
#include <map>

#include "glim2dx/tests/DisplayTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "host/screen.h"
#include "platform/Sound.h"
#include "runtime/AnimScript.h"
#include "runtime/Scheduler.h"
#include "tools/glim2dx/Art.h"

using glimtest::Catch;

namespace {

// The animation script words, as the engine's own model of them: what one step shows.
struct ModelState {
  int32_t frame = 0;  // 0 also for a blank
  bool flipX = false, flipY = false;
  int32_t x = 0, y = 0;  // the anchor
  size_t position = 0;
  bool ended = false;
};

void ModelStep(const std::vector<int64_t>& words, ModelState& m) {
  for (;;) {
    int32_t w = static_cast<int32_t>(words.at(m.position++));
    switch (w) {
      case 0: m.ended = true; return;
      case 1: m.position = m.position + static_cast<int32_t>(words.at(m.position)); break;
      case 2: m.flipX = !m.flipX; break;
      case 3: m.flipY = !m.flipY; break;
      case 4: m.flipX = !m.flipX, m.flipY = !m.flipY; break;
      case 5: m.x += (m.flipX ? -1 : 1) * static_cast<int32_t>(words.at(m.position++)); break;
      case 6: m.y += (m.flipY ? -1 : 1) * static_cast<int32_t>(words.at(m.position++)); break;
      case 7:
        m.x += (m.flipX ? -1 : 1) * static_cast<int32_t>(words.at(m.position++));
        m.y += (m.flipY ? -1 : 1) * static_cast<int32_t>(words.at(m.position++));
        break;
      case 9: ++m.position; break;
      case 10: m.frame = 0; return;
      default: m.frame = w; return;
    }
  }
}

class Scripts : public glimtest::DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    palette = data.Palette(glimtest::Greys(16));
    imageA = data.Image(10, 4, 2, 1, palette, 3);
    imageB = data.Image(6, 6, 5, 0, palette, 4);
    frameA = data.Frame({imageA});
    frameB = data.Frame({imageB});
    object = ObjectDescription{frameA, DRAW_RUN_LENGTH, 0, 100, 50, 0};
  }
  DataHandle Script(const std::vector<int64_t>& words) {
    std::vector<uint8_t> b;
    for (int64_t w : words) glimdata::PutU32(b, static_cast<uint32_t>(w));
    return data.Add(b);
  }
  DataHandle palette = 0, imageA = 0, imageB = 0, frameA = 0, frameB = 0;
  ObjectDescription object{};
};

}  // namespace

TEST_F(Scripts, StepsFollowTheWordModel) {
  const int64_t A = frameA, B = frameB;
  std::vector<std::vector<int64_t>> scripts = {
      {A, B, 1, -3},
      {2, A, 5, 4, B, 3, 6, -2, A, 7, 3, 1, 10, 4, 7, -1, -1, B, 0},
      {9, 1234, A, 4, 10, 2, 5, 6, B, 1, -10},
  };
  std::vector<DataHandle> handles;
  for (auto& s : scripts) handles.push_back(Script(s));
  Start();
  for (size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(i);
    DisplayObject* o = CreateMultiPartObject(object);
    FlipObjectX(o);  // a script starts unmirrored whatever the object was
    AnimState s;
    InitAnimScript(&s, o, handles[i], 1);
    EXPECT_FALSE(o->flags & OBJECT_FLIPPED_X);
    ModelState m{0, false, false, 100, 50};
    for (int step = 0; step < 12 && !m.ended; ++step) {
      SCOPED_TRACE(step);
      ModelStep(scripts[i], m);
      ASSERT_EQ(StepAnimScript(&s), m.ended ? 0 : 1);
      if (m.ended) break;
      EXPECT_EQ(o->frame, static_cast<DataHandle>(m.frame));
      EXPECT_EQ(o->image, m.frame == A ? imageA : m.frame == B ? imageB : 0u);
      EXPECT_EQ((o->flags & OBJECT_FLIPPED_X) != 0, m.flipX);
      EXPECT_EQ((o->flags & OBJECT_FLIPPED_Y) != 0, m.flipY);
      int32_t x, y;
      ObjectAnchorPosition(o, &x, &y);
      EXPECT_EQ(x, m.x);
      EXPECT_EQ(y, m.y);
      EXPECT_EQ(s.position, static_cast<int32_t>(m.position));
    }
  }
}

TEST_F(Scripts, CountdownSkipsAndTheEnd) {
  const int64_t A = frameA, B = frameB;
  DataHandle loop = Script({A, 2, B, 5, 1, A, B, 1, -8});
  DataHandle ends = Script({A, 3, 7, 1, 2, 0});
  Start();
  DisplayObject* o = CreateMultiPartObject(object);
  AnimState s;
  // A first word that is a frame shows at the first step; then every 3 steps.
  InitAnimScript(&s, o, loop, 3);
  std::vector<DataHandle> seen;
  for (int i = 0; i < 7; ++i) {
    StepAnimScript(&s);
    seen.push_back(o->frame);
  }
  EXPECT_EQ(seen, (std::vector<DataHandle>{frameA, frameA, frameA, frameB, frameB, frameB, frameA}));

  struct Skip {
    int32_t n;
    int32_t position;  // where the skip leaves the script
    DataHandle shown;  // the frame shown by the skip itself (0: none)
  } skips[] = {
      {0, 0, 0},   // stays on the next frame
      {2, 5, 0},   // passes two frames: the third is next
      {-1, 0, 0},  // to the first jump
      {-2, 1, frameA},
  };
  for (const Skip& k : skips) {
    SCOPED_TRACE(k.n);
    InitAnimScript(&s, o, loop, 1);
    o->frame = 0;
    ApplyObjectFrame(o);
    SkipAnimFrames(&s, k.n);
    EXPECT_EQ(s.position, k.position);
    EXPECT_EQ(o->frame, k.shown);
  }
  // The flip of a skipped stretch is still made.
  InitAnimScript(&s, o, loop, 1);
  SkipAnimFrames(&s, 2);
  EXPECT_TRUE(o->flags & OBJECT_FLIPPED_X);

  // At its end: only with the countdown at 1, past moves and flips, on a 0 or a jump.
  InitAnimScript(&s, o, ends, 2);
  EXPECT_FALSE(AnimScriptAtEnd(&s));  // a frame next
  StepAnimScript(&s);
  EXPECT_FALSE(AnimScriptAtEnd(&s));  // the countdown is 2
  StepAnimScript(&s);
  EXPECT_TRUE(AnimScriptAtEnd(&s));   // 3, 7 dx dy, then 1
  s.position = 4;
  EXPECT_TRUE(AnimScriptAtEnd(&s));   // 2, then 0
  InitAnimScript(&s, o, loop, 1);
  s.position = 7;
  EXPECT_TRUE(AnimScriptAtEnd(&s));
  s.position = 6;
  EXPECT_FALSE(AnimScriptAtEnd(&s));
}

TEST_F(Scripts, ARunawayOrTruncatedScriptIsFatal) {
  DataHandle spin = Script({static_cast<int64_t>(frameA), 5, 1, 1, -1});
  DataHandle cut = Script({static_cast<int64_t>(frameA)});  // the file ends after it
  Start();
  struct Case {
    DataHandle script;
    unsigned code;
    const char* box;
  } cases[] = {
      {spin, 28, "Fatal Message: Animation script runs on without a frame!"},
      {cut, 5, "File fixture.dat is corrupt!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    DisplayObject* o = CreateMultiPartObject(object);
    AnimState s;
    InitAnimScript(&s, o, c.script, 1);
    EXPECT_EQ(StepAnimScript(&s), 1);
    auto e = Catch([&] { StepAnimScript(&s); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
  }
}

namespace {

class Backgrounds : public Scripts {
 protected:
  // A one-reel background film at the frame rate, alternating frames A and B.
  DataHandle Film(int rate, int64_t owner = -1, int reels = 1, bool loops = true) {
    DataHandle desc = data.Words({static_cast<int64_t>(frameA), DRAW_RUN_LENGTH, owner, 0, 0, 0});
    DataHandle script = loops ? Script({static_cast<int64_t>(frameA), static_cast<int64_t>(frameB), 1, -3})
                              : Script({static_cast<int64_t>(frameA), static_cast<int64_t>(frameB), 0});
    return data.Words({rate, reels, desc, script});
  }
  // The background is started from a process in the next tick.
  static void StartFromProcess(DataHandle film) {
    static DataHandle starting;
    starting = film;
    ProcessCreate(7, [] { StartBackground(starting); }, nullptr, 0);
  }
  // The frames the background shows tick by tick.
  std::vector<DataHandle> Frames(int ticks) {
    std::vector<DataHandle> out;
    for (int t = 0; t < ticks; ++t) {
      auto e = Tick();
      EXPECT_FALSE(e.ended) << e.box;
      out.push_back(BackgroundObject() ? BackgroundObject()->frame : 0);
    }
    return out;
  }
};

}  // namespace

TEST_F(Backgrounds, TheFrameRateSetsTheStep) {
  DataHandle five = Film(5), thirty = Film(30);
  Start();
  const DataHandle A = frameA, B = frameB;
  StartFromProcess(five);  // 24 / 5: a frame every 4 ticks
  EXPECT_EQ(Frames(9), (std::vector<DataHandle>{A, A, A, A, B, B, B, B, A}));
  EXPECT_EQ(BackgroundFilm(), five);
  // The pointer went while no background was there: control reset, the pointer hidden.
  EXPECT_EQ(ControlIsOn(), 0);
  EXPECT_EQ(CursorState().hidden, 1);
  EXPECT_EQ(CursorState().keepPosition, 1);
  EXPECT_EQ(FontPalette(), palette);
  EXPECT_EQ(BackgroundPaletteHandle(), static_cast<int32_t>(palette));
  EXPECT_EQ(BackgroundObject()->depth, 0);
  EXPECT_EQ(*PlayfieldList(0), BackgroundObject());

  // A second background in the scene: its process starts the new script on the object
  // and steps it once; the first process steps it too, in the same tick.
  ControlOn();
  StartFromProcess(thirty);
  EXPECT_EQ(Frames(4), (std::vector<DataHandle>{B, A, B, A}));
  EXPECT_EQ(ControlIsOn(), 1);  // not reset again
}

TEST_F(Backgrounds, BadBackgroundsAreFatal) {
  DataHandle noId = Film(6, 3), twoReels = Film(6, -1, 2), ends = Film(6, -1, 1, false), still = Film(0);
  Start();
  struct Case {
    DataHandle film;
    int ticks;
    unsigned code;
    const char* box;
  } cases[] = {
      {noId, 1, 27, "Assert Message: Background hasn't background ID"},
      {twoReels, 1, 27, "Assert Message: Multi-reeled backgrounds withdrawn - Osric will re-instate on request!"},
      {ends, 9, 28, "Fatal Message: Background animation has finished!"},
      {still, 1, 5, "File fixture.dat is corrupt!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    InitEngineTables();
    ForgetBackground();
    InitPlayfields();
    StartFromProcess(c.film);
    glimtest::Ending e;
    for (int t = 0; t < c.ticks && !e.ended; ++t) e = Tick();
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
  }
}

TEST_F(Backgrounds, TheBackgroundsSizeWaitsForItsObject) {
  DataHandle film = Film(6);
  Start();
  static int32_t width, height;
  width = height = 0;
  ProcessCreate(8, [] {
    width = BackgroundWidth();
    height = BackgroundHeight();
  }, nullptr, 0);
  ASSERT_FALSE(Tick().ended);
  EXPECT_EQ(width, 0);
  StartFromProcess(film);
  ASSERT_FALSE(Tick().ended);
  ASSERT_FALSE(Tick().ended);
  EXPECT_EQ(width, 10 - 2);  // frame A's image stands with its anchor at (0, 0)
  EXPECT_EQ(height, 4 - 1);
}

TEST_F(Backgrounds, PlayfieldOneIsDrawnOverPlayfieldZeroAndScrollingRedrawsAll) {
  Start();
  DisplayObject* back = CreateSolidRectangle(palette, 2, 100, 100);  // entry 2 of the slot: colour 2
  DisplayObject* front = CreateSolidRectangle(palette, 5, 20, 20);
  DisplayObject* fixed = CreateSolidRectangle(palette, 9, 4, 4);
  SetObjectDepth(back, 1000);
  SetObjectDepth(front, -1000);
  SetObjectDepth(fixed, 2000);
  fixed->flags |= OBJECT_FIXED;
  MoveObject(front, 10, 10);
  InsertObject(PlayfieldList(0), back);
  InsertObject(PlayfieldList(0), fixed);
  InsertObject(PlayfieldList(1), front);
  ASSERT_FALSE(Tick().ended);
  EXPECT_EQ(Pixel(15, 15), 5);  // over the deeper object of playfield 0
  EXPECT_EQ(Pixel(50, 50), 2);
  EXPECT_EQ(Pixel(1, 1), 9);
  EXPECT_EQ(Pixel(150, 150), 0);

  // Playfield 0 scrolls: its objects move on the screen, but not the fixed one.
  SetPlayfieldPosition(0, 40, 0);
  int32_t x, y;
  GetPlayfieldPosition(0, &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(PlayfieldCentreX(0), 360);
  ASSERT_FALSE(Tick().ended);
  EXPECT_EQ(Pixel(59, 50), 2);
  EXPECT_EQ(Pixel(1, 1), 9);
  EXPECT_EQ(Pixel(15, 15), 5);

  // The same position again still redraws every object of the playfield.
  std::memset(DrawBuffer, 7, kDrawBufferSize);
  SetPlayfieldPosition(0, 40, 0);
  ASSERT_FALSE(Tick().ended);
  EXPECT_EQ(Pixel(30, 50), 2);
  EXPECT_EQ(Pixel(1, 1), 9);
  EXPECT_EQ(Pixel(200, 200), 7);  // outside every object: not redrawn
}

namespace {

struct Capture {
  std::vector<uint8_t> glints;  // the glints' rectangle of the screen
  uint32_t entries[4];          // entries 1, 100, 233 and 236
};

std::vector<Capture> g_captures;
DataHandle g_harbourFilm;
constexpr int kCapturedTicks = 19;

// The part of the glints' rectangle that is on the screen while the view is at 0.
constexpr int kGlintColumns = kScreenWidth - glimdata::kGlintsX;

std::vector<uint8_t> GlintRect(const uint8_t* surface, int pitch) {
  std::vector<uint8_t> out;
  for (int y = 0; y < glimdata::kGlintsHeight; ++y) {
    const uint8_t* row = surface + (kPlayAreaTop + glimdata::kGlintsY + y) * pitch + glimdata::kGlintsX;
    out.insert(out.end(), row, row + kGlintColumns);
  }
  return out;
}

std::vector<uint8_t> GlintRect(const glimdata::IndexedPicture& view) {
  std::vector<uint8_t> out;
  for (int y = 0; y < glimdata::kGlintsHeight; ++y)
    for (int x = 0; x < kGlintColumns; ++x) out.push_back(view.At(glimdata::kGlintsX + x, glimdata::kGlintsY + y));
  return out;
}

// What the screen shows now. Called from the test's process, which the test leaves
// asleep: nothing of the heap may stay on its stack.
void CaptureScreen() {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  FrontSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
  Capture c;
  c.glints = GlintRect(static_cast<uint8_t*>(d.lpSurface), d.lPitch);
  FrontSurface->Unlock(d.lpSurface);
  PALETTEENTRY e[256];
  DisplayPalette->GetEntries(0, 0, 256, e);
  int at = 0;
  for (int i : {1, 100, 233, 236}) c.entries[at++] = e[i].peRed | e[i].peGreen << 8 | e[i].peBlue << 16;
  g_captures.push_back(std::move(c));
}

// The test's process: the scene's display layout, the fade-in and the harbour; then,
// each tick, what the screen shows after the tick before.
void HarbourWatcher() {
  ProcessRecord* self = CurrentProcess();
  InitPlayfields(SceneDisplayLayout);
  SetBackgroundFadeIn(1);
  StartBackground(g_harbourFilm);
  ProcessSleep(self, 1);
  for (;;) {
    CaptureScreen();
    if (g_captures.size() == kCapturedTicks) {
      Loop.quitRequest = 1;
      PostMessageA(MainWindow, WM_USER, 0, 0);
    }
    ProcessSleep(self, 1);
  }
}

}  // namespace

TEST(Harbour, TheSampleBackgroundFadesInAndItsWaterGlints) {
  std::string dir = glimtest::StartOnSample("harbour");
  ReleaseDirectDraw(1);
  host::test::ResetDisplay();
  std::map<std::string, uint32_t> labels;
  glimdata::ChunkFileBytes(glimtest::SampleSource() + "/scene1.chunks", 2, &labels, [](const std::string&) { return 0u; });
  g_harbourFilm = labels.at("harbour_film");
  g_captures.clear();

  ASSERT_NE(glimtest::OpenGameWindow(WndProc), nullptr);
  auto e = Catch([] {
    StartPlatform();
    InitDirectDraw();
    SetupDisplay(MainWindow, 640, 480, 8);
    ClearSurfaces();
    SetTimer(MainWindow, kTickTimer, kTickMs, nullptr);
    ReadIndexFile();
    glimtest::DeclareSampleFonts();
    ProcessCreate(1, HarbourWatcher, nullptr, 0);
    MessageLoop();
  });
  ASSERT_FALSE(e.ended) << e.box;
  ASSERT_EQ(g_captures.size(), static_cast<size_t>(kCapturedTicks));

  const std::vector<uint32_t> palette = glimdata::HarbourPalette();
  const std::vector<uint8_t> glints[2] = {GlintRect(glimdata::HarbourView(0)), GlintRect(glimdata::HarbourView(1))};
  const int32_t fadeIn[] = {0, 0x1000, 0x4000, 0x7000, 0xA000, 0xD000, 0x10000};
  for (int t = 1; t <= kCapturedTicks; ++t) {
    SCOPED_TRACE(t);
    const Capture& c = g_captures[t - 1];  // after tick t
    EXPECT_TRUE(c.glints == glints[(t - 1) / 4 % 2]);
    int32_t factor = fadeIn[std::min(t, 7) - 1];
    auto scaled = [factor](uint32_t v) {
      auto s = [&](int shift) { return ((((v >> shift) & 0xFF) * static_cast<uint32_t>(factor)) >> 16) << shift; };
      return s(0) | s(8) | s(16);
    };
    EXPECT_EQ(c.entries[0], scaled(palette[0]));
    EXPECT_EQ(c.entries[1], scaled(palette[99]));
    EXPECT_EQ(c.entries[2], 0u);  // the talk entry shows the talk colour all along
    EXPECT_EQ(c.entries[3], scaled(palette[235]));
  }

  // The screen after the last tick (20: glint frame 0 again), pixel for pixel.
  std::string shot = dir + "/harbour.bmp";
  ASSERT_TRUE(host::SaveScreenshot(shot));
  host::test::Bmp8 bmp;
  ASSERT_TRUE(host::test::LoadBmp8(shot, bmp));
  const glimdata::IndexedPicture view = glimdata::HarbourView(0);
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      int want = y >= kPlayAreaTop && y < kPlayAreaTop + kPlayAreaRows ? view.At(x, y - kPlayAreaTop) : 0;
      if (bmp.Index(x, y) != want && wrong++ < 5) ADD_FAILURE() << x << "," << y << ": " << bmp.Index(x, y);
    }
  EXPECT_EQ(wrong, 0);
  for (int i = 1; i <= glimdata::kHarbourColours; ++i) {
    std::vector<uint8_t> rgb = bmp.Entry(i);
    uint32_t got = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
    EXPECT_EQ(got, i == glimdata::kTalkEntry ? 0u : palette[i - 1]) << i;
  }
  MainWindow = nullptr;
  ReleaseDirectDraw(1);
  // Its sample index and buffers lie in this test's memory pool, which the next one frees.
  ReleaseSound();
}
