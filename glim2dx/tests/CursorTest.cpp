// The pointer: process 96 moving the cursor film's pointer to the mouse with its
// trailers and the held image, the keys that push it, and the player's control.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "glim2dx/tests/DisplayTest.h"
#include "platform/Input.h"
#include "runtime/Cursor.h"
#include "runtime/Inventory.h"
#include "runtime/Tags.h"

using glimtest::DisplayFixture;

namespace {

constexpr int kSide = 5, kAnchor = 2;

class Cursor : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    SetWindowLongPtrA(MainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WndProc));
    ResetCursor();
    ResetInput();
    reelImages.clear();
    palette = data.Palette(glimtest::Greys(16, 9));
  }
  void TearDown() override {
    ResetCursor();
    SetBackgroundPalette(0);  // the fixture's palette goes with its file
    DisplayFixture::TearDown();
  }

  // A cursor film at 12 frames a second: reel 0 two frames for ever, each further reel
  // (a trailer) two frames and its end. Reel r is drawn in colour r + 1.
  DataHandle Film(int reels) {
    std::vector<uint8_t> b;
    glimdata::PutU32(b, 12);
    glimdata::PutU32(b, static_cast<uint32_t>(reels));
    std::vector<DataHandle> parts;
    for (int r = 0; r < reels; ++r) {
      const uint8_t colour = static_cast<uint8_t>(r + 1);
      DataHandle f0 = data.Frame({data.Image(kSide, kSide, kAnchor, kAnchor, palette, colour)});
      DataHandle f1 = data.Frame({data.Image(kSide, kSide, kAnchor, kAnchor, palette, colour)});
      parts.push_back(data.Words({f0, 0x01, 0, 0, 0, 0, 0}));
      parts.push_back(r == 0 ? data.Words({f0, f1, ANIM_JUMP, -3, 0}) : data.Words({f0, f1, 0}));
      reelImages.push_back(f0);
    }
    for (DataHandle h : parts) glimdata::PutU32(b, h);
    return data.Add(b);
  }

  // The engine up, the mouse at (x, y), the film declared and process 96 started; two
  // ticks make the pointer.
  void Begin(DataHandle film, int x = 100, int y = 100) {
    Start();
    SetBackgroundPalette(palette);
    MoveMouse(x, y);
    DeclareCursor(film);
    ProcessCreate(PID_CURSOR, CursorProcess, nullptr, 0);
    Ticks(2);
    ASSERT_NE(CursorState().cursor, nullptr);
  }

  // The player moves the mouse; the main loop polls it on every pass, the first poll
  // after a warp being skipped.
  static void MoveMouse(int x, int y) {
    SetCursorPos(x, y);
    PollMousePosition();
    PollMousePosition();
  }
  // The engine tick's scheduler pass and redraw (no scene here to change).
  static void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      auto e = glimtest::Catch([] {
        Scheduler();
        RedrawFrame();
        CheckFatalError();
      });
      ASSERT_FALSE(e.ended) << e.box;
    }
  }
  static POINT Pointer() {
    int x = 0, y = 0;
    GetCursorPosition(&x, &y, 0);
    return POINT{x, y};
  }
  static void ExpectPointerAt(int x, int y) {
    const POINT p = Pointer();
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
  }
  // The objects of the interface playfield at `depth`.
  static std::vector<DisplayObject*> AtDepth(int32_t depth) {
    std::vector<DisplayObject*> out;
    for (DisplayObject* o = *PlayfieldList(1); o; o = o->link)
      if (o->depth == depth) out.push_back(o);
    return out;
  }
  static bool Shows(const DisplayObject* o) { return o && ObjectShowsFrame(o); }

  DataHandle palette = 0;
  std::vector<DataHandle> reelImages;  // the first frame of each reel made
};

}  // namespace

TEST_F(Cursor, TheEdgeCases) {
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"(0, 0) from the main loop before the pointer exists",
       [this] {
         Start();
         MoveMouse(300, 200);
         ExpectPointerAt(0, 0);
         int x = -1, y = -1;
         GetCursorPosition(&x, &y, 1);
         EXPECT_EQ(x, 0);
         EXPECT_EQ(y, 0);
       }},
      {"a film of twelve reels has too many trailers; eleven do not",
       [this] {
         const DataHandle twelve = Film(12), eleven = Film(11);
         Start();
         auto e = glimtest::Catch([&] {
           DeclareCursor(eleven);
           CheckFatalError();
         });
         EXPECT_FALSE(e.ended) << e.box;
         EXPECT_EQ(CursorState().trailers, 10);
         e = glimtest::Catch([&] {
           DeclareCursor(twelve);
           CheckFatalError();
         });
         EXPECT_TRUE(e.ended);
         EXPECT_NE(e.box.find("Too many cursor trailers!"), std::string::npos) << e.box;
       }},
      {"holding Home pushes the pointer up and left faster each tick",
       [this] {
         Begin(Film(1), 300, 200);
         ExpectPointerAt(300, 200);
         SendMessageA(MainWindow, WM_KEYDOWN, VK_HOME, 0);
         // 1, 1.625, 2.25, 2.875, 3.5, 4.125 pixels: their whole parts.
         int x = 300, y = 200;
         for (int step : {1, 1, 2, 2, 3, 4}) {
           Ticks(1);
           x -= step;
           y -= step;
           ExpectPointerAt(x, y);
         }
         SendMessageA(MainWindow, WM_KEYUP, VK_HOME, 0);
         Ticks(1);
         ExpectPointerAt(x, y);
         EXPECT_EQ(CursorState().speed, 0x10000);
       }},
      {"control taken and given back across a scroll: the pointer is where it was in the scene",
       [this] {
         Begin(Film(1), 300, 200);
         ControlOn();  // from a fresh state: back to the saved (0, 0)
         MoveMouse(300, 200);
         Ticks(1);
         ControlOff();
         EXPECT_EQ(CursorState().savedX, 300);
         EXPECT_EQ(CursorState().savedY, 200);
         SetPlayfieldPosition(0, 120, 10);
         Ticks(1);
         ControlOn();
         ExpectPointerAt(180, 190);
         int x = 0, y = 0;
         GetCursorPosition(&x, &y, 1);
         EXPECT_EQ(x, 300);
         EXPECT_EQ(y, 200);
       }},
      {"after a reset of control, control given leaves the pointer at the mouse",
       [this] {
         Begin(Film(1), 300, 200);
         SetSavedCursorPosition(10, 10);
         ResetControl();
         MoveMouse(250, 150);
         ControlOn();
         Ticks(1);
         ExpectPointerAt(250, 150);
         EXPECT_EQ(CursorState().keepPosition, 0);
       }},
      {"without control the pointer is hidden and a click is counted but not acted on",
       [this] {
         Begin(Film(1), 300, 200);
         ResetControl();
         ControlOn();
         Ticks(4);
         EXPECT_TRUE(Shows(CursorState().cursor));
         ControlOff();
         Ticks(2);
         EXPECT_FALSE(Shows(CursorState().cursor));
         EXPECT_EQ(TagDisplayIsOn(), 0);
         const int32_t before = PlayerEventCount();
         SendMessageA(MainWindow, WM_LBUTTONDOWN, 0, static_cast<LPARAM>(200 << 16 | 300));
         SendMessageA(MainWindow, WM_LBUTTONUP, 0, static_cast<LPARAM>(200 << 16 | 300));
         EXPECT_GT(PlayerEventCount(), before);
         EXPECT_EQ(Input.pendingClick, 0);  // no single-click wait
         ControlOn();
         Ticks(4);
         EXPECT_TRUE(Shows(CursorState().cursor));
         EXPECT_EQ(TagDisplayIsOn(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.run();
  }
}

TEST_F(Cursor, AMoveLeavesATrailerWhereThePointerWasFromTheNextReel) {
  struct Case {
    int reels;
    int moves;
    std::vector<int> from;  // the reels the live trailers came from
  } cases[] = {
      {1, 2, {}},         // no trailers to leave, and nothing read past the one reel
      {2, 1, {1}},
      {2, 3, {1}},        // one slot, used again
      {3, 2, {1, 2}},
      {3, 3, {1, 2}},     // the third went into slot 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reels) + " reels, " + std::to_string(c.moves) + " moves");
    TearDown();
    SetUp();
    Begin(Film(c.reels), 100, 100);
    for (int i = 1; i <= c.moves; ++i) {
      MoveMouse(100 + 20 * i, 100);
      Ticks(1);
    }
    const std::vector<DisplayObject*> trailers = AtDepth(kTrailerDepth);
    EXPECT_EQ(CursorState().liveTrailers, static_cast<int>(c.from.size()));
    std::multiset<DataHandle> frames, want;
    for (int r : c.from) want.insert(reelImages[r]);
    for (DisplayObject* o : trailers) frames.insert(o->frame);
    EXPECT_EQ(frames, want);
    // Each stands where the pointer was before a move, its first frame showing.
    for (DisplayObject* o : trailers) {
      int32_t x, y;
      ObjectAnchorPosition(o, &x, &y);
      EXPECT_EQ(y, 100);
      EXPECT_EQ((x - 100) % 20, 0);
      EXPECT_LT(x, 100 + 20 * c.moves);
      EXPECT_TRUE(Shows(o));
    }
    ExpectPointerAt(100 + 20 * c.moves, 100);
  }
}

TEST_F(Cursor, TrailersEndWithTheirFilmAndNoneStartWhileOffOrHidden) {
  Begin(Film(2), 100, 100);
  MoveMouse(120, 100);
  Ticks(1);
  ASSERT_EQ(AtDepth(kTrailerDepth).size(), 1u);
  Ticks(4);  // two frames at two ticks a frame, then its end
  EXPECT_EQ(AtDepth(kTrailerDepth).size(), 0u);

  MoveMouse(140, 100);
  Ticks(1);
  ASSERT_EQ(AtDepth(kTrailerDepth).size(), 1u);
  TrailsOff();
  EXPECT_EQ(AtDepth(kTrailerDepth).size(), 0u);
  MoveMouse(160, 100);
  Ticks(1);
  EXPECT_EQ(AtDepth(kTrailerDepth).size(), 0u);
  ExpectPointerAt(160, 100);
  TrailsOn();
  HideCursor();
  Ticks(1);
  MoveMouse(180, 100);
  Ticks(2);
  EXPECT_EQ(AtDepth(kTrailerDepth).size(), 0u);
  EXPECT_FALSE(Shows(CursorState().cursor));
  ExpectPointerAt(160, 100);  // a hidden pointer does not follow
  UnhideCursor();
  Ticks(2);  // the tick that ends its wait, then the one that follows the mouse
  ExpectPointerAt(180, 100);
  MoveMouse(200, 100);
  Ticks(1);
  EXPECT_EQ(AtDepth(kTrailerDepth).size(), 1u);
}

TEST_F(Cursor, AFrozenPointerStaysUntilItsAnimationStartsAgain) {
  Begin(Film(1), 100, 100);
  FreezeCursor(1);
  MoveMouse(200, 150);
  Ticks(2);
  ExpectPointerAt(100, 100);
  HideCursor();
  RestartCursorAnimation();  // shows it at once, unfrozen and unhidden
  EXPECT_TRUE(Shows(CursorState().cursor));
  EXPECT_EQ(CursorState().cursor->frame, reelImages[0]);
  Ticks(1);
  ExpectPointerAt(200, 150);
}

TEST_F(Cursor, TheHeldImageIsCentredOnThePointerAndGoesWithIt) {
  const DataHandle pointer = Film(1);
  // A held object's icon film: one reel of a 20 x 10 image anchored at (3, 1).
  const DataHandle icon = data.Frame({data.Image(20, 10, 3, 1, palette, 9)});
  const DataHandle heldFilm =
      data.Words({24, 1, static_cast<int64_t>(data.Words({icon, 0x01, 0, 0, 0, 0, 0})), data.Words({icon, 0})});
  Begin(pointer, 100, 100);
  ShowHeldImage(heldFilm);
  DisplayObject* held = CursorState().heldImage;
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->depth, kHeldImageDepth);
  EXPECT_EQ(ObjectLeft(held), 90);
  EXPECT_EQ(ObjectTop(held), 95);
  MoveMouse(200, 50);
  Ticks(1);
  EXPECT_EQ(ObjectLeft(held), 190);
  EXPECT_EQ(ObjectTop(held), 45);
  EXPECT_TRUE(Shows(held));
  HideCursor();
  EXPECT_FALSE(Shows(held));
  UnhideCursor();
  // Shown again while the pointer is hidden, it stays blank.
  HideCursor();
  ShowHeldImage(heldFilm);
  EXPECT_FALSE(Shows(CursorState().heldImage));
  const int freeBefore = FreeObjectCount();
  RemoveHeldImage();
  EXPECT_EQ(CursorState().heldImage, nullptr);
  EXPECT_EQ(FreeObjectCount(), freeBefore + 1);
  // Film 0 is no film: the image shown goes and none comes in its place.
  UnhideCursor();
  ShowHeldImage(heldFilm);
  ShowHeldImage(0);
  EXPECT_EQ(CursorState().heldImage, nullptr);
  EXPECT_EQ(FreeObjectCount(), freeBefore + 1);
  EXPECT_EQ(AtDepth(kHeldImageDepth).size(), 0u);
}

TEST_F(Cursor, ATagTextFollowingThePointerHidesItUnlessSystemVariable12IsSet) {
  for (int32_t keep : {0, 1}) {
    SCOPED_TRACE(keep);
    TearDown();
    SetUp();
    Begin(Film(1), 100, 100);
    Ticks(1);
    SetSystemVar(12, keep);
    HideCursorForTag();
    Ticks(1);
    EXPECT_EQ(CursorState().hiddenForTag, keep ? 0 : 1);
    EXPECT_EQ(Shows(CursorState().cursor), keep != 0);
    MoveMouse(150, 120);  // hidden for a tag, it still follows
    Ticks(1);
    ExpectPointerAt(150, 120);
    RestoreCursorAfterTag();
    EXPECT_EQ(CursorState().hiddenForTag, 0);
    SetSystemVar(12, 0);
  }
}

TEST_F(Cursor, SceneEndForgetsThePointerAndTheNextScenesStartMakesItAgain) {
  Begin(Film(2), 100, 100);
  MoveMouse(130, 100);
  Ticks(1);
  HideCursor();
  TrailsOff();
  // As the scene's end does it: the pointer forgotten, then the scene's objects gone.
  CursorSceneEnd();
  InitObjectPool();
  InitPlayfields();
  EXPECT_EQ(CursorState().cursor, nullptr);
  EXPECT_EQ(CursorState().restart, 1);
  EXPECT_EQ(CursorState().hidden, 0);
  EXPECT_EQ(CursorState().trailsOff, 0);
  EXPECT_EQ(CursorState().liveTrailers, 0);
  Ticks(3);  // it waits for the new scene's processes
  EXPECT_EQ(CursorState().cursor, nullptr);
  ExpectPointerAt(0, 0);
  MoveMouse(160, 90);
  CursorSceneStart();
  EXPECT_EQ(CursorState().handshake, kCursorSceneStarted);
  Ticks(1);
  ASSERT_NE(CursorState().cursor, nullptr);
  EXPECT_EQ(*PlayfieldList(1), CursorState().cursor);
  EXPECT_EQ(CursorState().handshake, kCursorRestarted);
  EXPECT_EQ(CursorState().restart, 0);
  ExpectPointerAt(160, 90);
  Ticks(1);
  EXPECT_TRUE(Shows(CursorState().cursor));
}

TEST_F(Cursor, PlacedPointsMoveTheMouseOnlyWhileItIsInThePlayArea) {
  struct Case {
    const char* name;
    POINT mouse;
    std::function<void()> place;
    POINT pointer;
  } cases[] = {
      {"a playfield point, the view scrolled", {100, 100}, [] { SetCursorPlayfieldPosition(250, 60); }, {150, 50}},
      {"a screen point", {100, 100}, [] { SetCursorScreenPosition(360, 153); }, {360, 153}},
      {"moved with the view", {100, 100}, [] { MoveCursorBy(-16, 4); }, {84, 104}},
      {"no move", {100, 100}, [] { MoveCursorBy(0, 0); }, {100, 100}},
      {"the mouse below the play area", {100, 440}, [] { SetCursorPlayfieldPosition(250, 60); }, {100, 440}},
      {"the mouse below the play area, moved with the view", {100, 460}, [] { MoveCursorBy(5, 5); }, {100, 460}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Begin(Film(1), 100, 100);
    SetPlayfieldPosition(0, 100, 10);
    MoveMouse(c.mouse.x, c.mouse.y);
    Ticks(1);
    c.place();
    ExpectPointerAt(c.pointer.x, c.pointer.y);
    POINT m{};
    GetMousePos(&m);
    EXPECT_EQ(m.x, c.pointer.x);
    EXPECT_EQ(m.y, c.pointer.y);
    // The next poll is skipped: the pointer does not jump back for a tick.
    PollMousePosition();
    Ticks(1);
    ExpectPointerAt(c.pointer.x, c.pointer.y);
  }
}

TEST_F(Cursor, ARestartClearsThePointerTheFilmAndControl) {
  Begin(Film(2), 100, 100);
  ControlOn();
  FreezeCursor(1);
  ResetCursor();
  const CursorView v = CursorState();
  EXPECT_EQ(v.film, 0u);
  EXPECT_EQ(v.cursor, nullptr);
  EXPECT_EQ(v.frozen, 0);
  EXPECT_EQ(ControlIsOn(), 0);
  EXPECT_EQ(TakeControlIfOn(), 0);
  ControlOn();
  EXPECT_EQ(TakeControlIfOn(), 1);
  EXPECT_EQ(ControlIsOn(), 0);
}
