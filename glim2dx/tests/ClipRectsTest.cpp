/*
 * Tests the path from moved display objects to changed bytes on the screen. FindMovedObjects adds
 * old and new places to a global list of clip rectangles, MergeClipRects joins those that touch,
 * DrawObjectList paints objects cut to a rectangle, and CopyChangedRows sends the words that
 * differ from the compare buffer to the surface. Right and bottom edges are exclusive throughout.
 * The list and the buffers are shared state, so the fixture sets them up for each test, and tests
 * with several steps reset the list in between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/testing.h"
#include "platform/ClipRects.h"
#include "platform/DDraw.h"
#include "platform/Sprites.h"
#include "runtime/DisplayObjects.h"

namespace {

// NextClipRect gives the first entry for null and null after the last, so the copy is in list
// order.
std::vector<ClipRect> ListNow() {
  std::vector<ClipRect> out;
  for (ClipRectEntry* e = NextClipRect(nullptr); e; e = NextClipRect(e)) out.push_back(e->rect);
  return out;
}

// Lists are compared as text so that a failure prints the coordinates.
std::string Show(const std::vector<ClipRect>& rects) {
  std::string s;
  for (const ClipRect& r : rects)
    s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
  return s;
}

// A solid rectangle object of colour number `colour` (pixel value colour - 1 with no
// palette slot) at whole-pixel (x, y).
DisplayObject Solid(int x, int y, int w, int h, uint32_t colour, uint32_t extraFlags = 0) {
  // Value-initialised, so link is null, drawn is an empty rectangle and OBJECT_CHANGED is off
  // unless a test sets it. Positions are in 1/65536 of a pixel: x = 100 is stored as 6553600.
  DisplayObject o{};
  o.x = x * 65536;
  o.y = y * 65536;
  o.width = w;
  o.height = h;
  o.colour = colour;
  o.flags = DRAW_RECTANGLE | extraFlags;
  return o;
}

// The links point into the vector's own storage, so the vector must not grow or be copied for use
// afterwards. The last object keeps its null link and ends the list; writing i + 1 < size also
// keeps an empty vector from wrapping below 0.
void Link(std::vector<DisplayObject>& objects) {
  for (size_t i = 0; i + 1 < objects.size(); ++i) objects[i].link = &objects[i + 1];
}

constexpr ClipRect kPlayArea{0, 0, kDrawWidth, kDrawHeight};

class ClipRects : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Start(host::test::TempDir("cliprects"), "glim2dx");
    ResetClipRects();
    InitDrawBuffers();
  }
};

}  // namespace

// The result rectangle is filled in even when the answer is false, so it may be empty or turned
// inside out: rectangles one pixel apart give left 11 and right 10.
TEST_F(ClipRects, IntersectUnionAndTouch) {
  struct Case {
    ClipRect a, b;
    ClipRect intersection;
    bool overlaps;
    ClipRect bounds;
    bool touch;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, true, {0, 0, 20, 20}, true},
      // A shared edge or a shared corner touches without overlapping.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, false, {0, 0, 20, 10}, true},
      {{0, 0, 10, 10}, {10, 10, 20, 20}, {10, 10, 10, 10}, false, {0, 0, 20, 20}, true},
      // One pixel apart: no touch.
      {{0, 0, 10, 10}, {11, 0, 20, 10}, {11, 0, 10, 10}, false, {0, 0, 20, 10}, false},
      {{0, 0, 10, 10}, {0, 11, 10, 20}, {0, 11, 10, 10}, false, {0, 0, 10, 20}, false},
      // Inside.
      {{0, 0, 100, 100}, {10, 20, 30, 40}, {10, 20, 30, 40}, true, {0, 0, 100, 100}, true},
      // Empty union of empty rectangles.
      {{5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}, false, {5, 5, 5, 5}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show({c.a, c.b}));
    ClipRect out{};
    EXPECT_EQ(IntersectRects(out, c.a, c.b), c.overlaps);
    EXPECT_EQ(out, c.intersection);
    // The union's answer tells whether the bounds have any area, so two rectangles that are apart
    // still give true and only the last case gives false.
    EXPECT_EQ(UnionRects(out, c.a, c.b), !(c.bounds.right <= c.bounds.left || c.bounds.bottom <= c.bounds.top));
    EXPECT_EQ(out, c.bounds);
    // Touching has to give the same answer whichever rectangle comes first.
    EXPECT_EQ(RectsTouch(out, c.a, c.b), c.touch);
    EXPECT_EQ(RectsTouch(out, c.b, c.a), c.touch);
  }
}

// In "earlier left alone" the second entry first takes the fourth, which it meets at y = 10, and
// becomes (20,0,30,12). It then touches the third at y = 12 and grows to (5,0,30,20). That
// overlaps the first entry, but the scan has already passed it, so two overlapping rectangles
// remain.
TEST_F(ClipRects, TheListKeepsOrderAndMergingIsOneSided) {
  EXPECT_EQ(NextClipRect(nullptr), nullptr);
  struct Case {
    const char* name;
    std::vector<ClipRect> in;
    std::vector<ClipRect> out;
  } cases[] = {
      {"one stays", {{1, 2, 3, 4}}, {{1, 2, 3, 4}}},
      {"shared edge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"apart", {{0, 0, 10, 10}, {11, 0, 20, 10}}, {{0, 0, 10, 10}, {11, 0, 20, 10}}},
      // After a merge the scan starts again after the growing entry, so a later one
      // that only the grown rectangle touches is taken too.
      {"rescan", {{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}}, {{0, 0, 30, 10}}},
      // An entry that grows into an earlier one is not looked at again.
      {"earlier left alone",
       {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 12, 22, 20}, {21, 10, 22, 12}},
       {{0, 0, 10, 10}, {5, 0, 30, 20}}},
      {"later entries merge among themselves",
       {{0, 0, 5, 5}, {100, 100, 110, 110}, {50, 50, 60, 60}, {110, 100, 120, 110}},
       {{0, 0, 5, 5}, {100, 100, 120, 110}, {50, 50, 60, 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetClipRects();
    for (const ClipRect& r : c.in) AddClipRect(r);
    // Adding never merges, not even rectangles that touch; the count drops only in MergeClipRects.
    EXPECT_EQ(ClipRectCount(), static_cast<int>(c.in.size()));
    MergeClipRects();
    EXPECT_EQ(Show(ListNow()), Show(c.out));
    EXPECT_EQ(ClipRectCount(), static_cast<int>(c.out.size()));
    // The list still appends after its last entry.
    AddClipRect({600, 400, 601, 401});
    EXPECT_EQ(ListNow().back(), (ClipRect{600, 400, 601, 401}));
  }
}

// When the list is full, a further rectangle is not lost: the last entry grows to cover it, at the
// price of redrawing more than needed.
TEST_F(ClipRects, AFullListGrowsItsLastRectangle) {
  for (int i = 0; i < kMaxClipRects; ++i) AddClipRect({i, 0, i + 1, 1});
  AddClipRect({10, 300, 20, 310});
  EXPECT_EQ(ClipRectCount(), kMaxClipRects);
  auto list = ListNow();
  ASSERT_EQ(list.size(), static_cast<size_t>(kMaxClipRects));
  EXPECT_EQ(list[kMaxClipRects - 2], (ClipRect{kMaxClipRects - 2, 0, kMaxClipRects - 1, 1}));
  // The union of the last entry (kMaxClipRects - 1, 0, kMaxClipRects, 1) and the added (10, 300,
  // 20, 310). The expected edges hold as long as kMaxClipRects is at least 20.
  EXPECT_EQ(list.back(), (ClipRect{10, 0, kMaxClipRects, 310}));
  ResetClipRects();
  EXPECT_EQ(ClipRectCount(), 0);
  EXPECT_EQ(NextClipRect(nullptr), nullptr);
}

// Follows two objects through successive frames. The drawn rectangle is what a later call uses as
// the old place, so the steps build on one another and can't be reordered.
TEST_F(ClipRects, FindMovedObjectsRecordsOldAndNewPlaces) {
  ClipRect window{0, 0, 640, 432};
  std::vector<DisplayObject> objects = {Solid(100, 50, 20, 10, 1), Solid(300, 300, 5, 5, 1)};
  Link(objects);
  objects[0].flags |= OBJECT_CHANGED;
  objects[1].flags |= OBJECT_CHANGED;
  // Nothing was drawn before, so the old places are empty and each object adds just its new one.
  FindMovedObjects(objects.data(), 0, 0, window, 0);
  EXPECT_EQ(Show(ListNow()), Show({{100, 50, 120, 60}, {300, 300, 305, 305}}));
  EXPECT_EQ(objects[0].drawn, (ClipRect{100, 50, 120, 60}));
  EXPECT_FALSE(objects[0].flags & OBJECT_CHANGED);

  // Unchanged objects are passed over.
  ResetClipRects();
  FindMovedObjects(objects.data(), 0, 0, window, 0);
  EXPECT_EQ(ClipRectCount(), 0);

  // Moved by one pixel: the old and the new rectangle, one after merging.
  objects[0].x += 65536;
  objects[0].flags |= OBJECT_CHANGED;
  FindMovedObjects(objects.data(), 0, 0, window, 0);
  EXPECT_EQ(Show(ListNow()), Show({{100, 50, 120, 60}, {101, 50, 121, 60}}));
  MergeClipRects();
  EXPECT_EQ(Show(ListNow()), Show({{100, 50, 121, 60}}));

  // Out of the window entirely: only the old rectangle, and nothing drawn any more.
  ResetClipRects();
  objects[0].x = 700 * 65536;
  objects[0].flags |= OBJECT_CHANGED;
  FindMovedObjects(objects.data(), 0, 0, window, 0);
  EXPECT_EQ(Show(ListNow()), Show({{101, 50, 121, 60}}));
  // An empty drawn rectangle means there is nothing to wipe out, so the next change outside the
  // window adds no rectangle at all.
  EXPECT_EQ(objects[0].drawn, (ClipRect{0, 0, 0, 0}));
  ResetClipRects();
  objects[0].flags |= OBJECT_CHANGED;
  FindMovedObjects(objects.data(), 0, 0, window, 0);
  EXPECT_EQ(ClipRectCount(), 0);

  // A moved palette slot counts as a change; rectangles are cut to the window.
  PaletteSlot slot{};
  slot.start = 10 | PALETTE_MOVED;
  objects[1].paletteSlot = &slot;
  ClipRect small{0, 0, 302, 432};
  // The object was drawn at (300,300,305,305) and hasn't moved. Its old and its new place are both
  // cut at x = 302, which gives the same rectangle twice.
  FindMovedObjects(objects.data(), 0, 0, small, 0);
  EXPECT_EQ(Show(ListNow()), Show({{300, 300, 302, 305}, {300, 300, 302, 305}}));
}

// The first call records where the objects were drawn and clears their change flags, so in the
// second call it is the last argument, 1, that brings them all in.
TEST_F(ClipRects, AScrollMovesAllButFixedObjectsAndRedrawsEveryOne) {
  ClipRect window{0, 0, 640, 432};
  std::vector<DisplayObject> objects = {Solid(100, 100, 10, 10, 1), Solid(200, 20, 10, 10, 1, OBJECT_FIXED)};
  Link(objects);
  for (auto& o : objects) o.flags |= OBJECT_CHANGED;
  FindMovedObjects(objects.data(), 0, 0, window, 0);
  ResetClipRects();
  FindMovedObjects(objects.data(), 30, -5, window, 1);
  // The scroll is subtracted: (100, 100) with a scroll of (30, -5) lands at (70, 105). The fixed
  // object ignores the scroll, so its old and new places are the same.
  EXPECT_EQ(Show(ListNow()), Show({{100, 100, 110, 110}, {70, 105, 80, 115}, {200, 20, 210, 30}, {200, 20, 210, 30}}));
  EXPECT_EQ(objects[1].drawn, (ClipRect{200, 20, 210, 30}));
}

// The solid object covers x 10 to 14 and y 10 to 13 in most cases, so a clip starting at x = 14
// leaves one column and one starting at 15 leaves none. An empty painted rectangle matches no
// pixel, which makes any painted one an error.
TEST_F(ClipRects, DrawObjectListCutsObjectsToTheClipRectangle) {
  struct Case {
    const char* name;
    int x, y, w, h;
    ClipRect clip;
    ClipRect painted;  // empty: not drawn
  } cases[] = {
      {"inside", 10, 10, 5, 4, {0, 0, 640, 432}, {10, 10, 15, 14}},
      {"cut left and top", 10, 10, 5, 4, {12, 11, 640, 432}, {12, 11, 15, 14}},
      {"cut right and bottom", 10, 10, 5, 4, {0, 0, 13, 12}, {10, 10, 13, 12}},
      {"cut to its last column", 10, 10, 5, 4, {14, 0, 640, 432}, {14, 10, 15, 14}},
      {"cut away on the left", 10, 10, 5, 4, {15, 0, 640, 432}, {}},
      {"cut away from both sides", 10, 10, 5, 4, {12, 0, 12, 432}, {}},
      {"cut on every side beyond its size", 10, 10, 5, 4, {20, 20, 30, 30}, {}},
      {"left of the screen", -5, 10, 5, 4, {0, 0, 640, 432}, {}},
      {"partly left of the screen", -3, 10, 5, 4, {0, 0, 640, 432}, {0, 10, 2, 14}},
      {"above the screen", 10, -5, 5, 4, {0, 0, 640, 432}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillBuffer(DrawBuffer, 0);
    std::vector<DisplayObject> objects = {Solid(c.x, c.y, c.w, c.h, 8)};
    DrawObjectList(objects.data(), 0, 0, c.clip);
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        bool in = x >= c.painted.left && x < c.painted.right && y >= c.painted.top && y < c.painted.bottom;
        // Colour 8 is painted as pixel value 7. The counter goes up on mismatches only, so at most
        // four pixels are reported for each case.
        if ((DrawBuffer[y * kDrawWidth + x] == 7) != in && wrong++ < 4) ADD_FAILURE() << "pixel " << x << "," << y;
      }
  }
}

TEST_F(ClipRects, LaterObjectsAreDrawnOverEarlierOnesAndTheScrollShiftsThem) {
  FillBuffer(DrawBuffer, 0);
  std::vector<DisplayObject> objects = {Solid(110, 100, 10, 10, 2), Solid(115, 100, 10, 10, 3),
                                        Solid(0, 0, 4, 4, 4, OBJECT_FIXED)};
  Link(objects);
  // With a scroll of 100 the objects cover columns 10 to 19 and 15 to 24. The shared columns 15 to
  // 19 show the second object's value, 2.
  DrawObjectList(objects.data(), 100, 0, kPlayArea);
  EXPECT_EQ(DrawBuffer[100 * kDrawWidth + 10], 1);
  EXPECT_EQ(DrawBuffer[100 * kDrawWidth + 14], 1);
  EXPECT_EQ(DrawBuffer[100 * kDrawWidth + 15], 2);
  EXPECT_EQ(DrawBuffer[100 * kDrawWidth + 24], 2);
  EXPECT_EQ(DrawBuffer[100 * kDrawWidth + 25], 0);
  EXPECT_EQ(DrawBuffer[0], 3);  // fixed to the screen: not scrolled
}

namespace {

// A surface wider than its rows, with the row table the display would build for it.
struct FakeSurface {
  // Larger than the play area's width, so code that stepped rows by the draw width would write to
  // the wrong places.
  static constexpr int kPitch = 700;
  // 0xEE marks a byte nobody wrote. Refilling with assign at the same size keeps the storage, so
  // ScreenSurface stays valid.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kPitch * kScreenHeight, 0xEE);
  FakeSurface() {
    BuildRowTable(kPitch);
    ScreenSurface = bytes.data();
  }
  // The vector is about to be freed, so the global pointer must not outlive it.
  ~FakeSurface() { ScreenSurface = nullptr; }
  // Takes a row of the play area and adds its distance from the top of the screen.
  uint8_t At(int x, int playRow) const { return bytes[static_cast<size_t>(playRow + kPlayAreaTop) * kPitch + x]; }
  // Counts bytes that no longer hold the marker. A written 0 counts too, but a written 0xEE would
  // not, so the tests don't draw that value.
  int Changed() const {
    int n = 0;
    for (uint8_t b : bytes) n += b != 0xEE;
    return n;
  }
};

}  // namespace

TEST_F(ClipRects, CopyChangedRowsSendsOnlyDifferingWordsAtThePitch) {
  FakeSurface s;
  FillBuffer(CompareBuffer, 0);
  FillBuffer(DrawBuffer, 0);
  for (int x = 0; x < 16; ++x) DrawBuffer[3 * kDrawWidth + x] = static_cast<uint8_t>(x + 1);
  // Columns 5 to 9 are the words covering columns 4 to 11.
  CopyChangedRows({5, 3, 9, 4});
  for (int x = 0; x < 16; ++x) {
    SCOPED_TRACE(x);
    bool sent = x >= 4 && x < 12;
    EXPECT_EQ(s.At(x, 3), sent ? x + 1 : 0xEE);
    // The compare buffer takes over just the words that were sent. Columns 0 to 3 and 12 to 15
    // still differ from it and go out with the next full copy.
    EXPECT_EQ(CompareBuffer[3 * kDrawWidth + x], sent ? x + 1 : 0);
  }
  EXPECT_EQ(s.Changed(), 8);

  // A word equal to the compare buffer is not written, even over a disturbed surface:
  // of the row, the words not sent before and the one changed since.
  s.bytes.assign(s.bytes.size(), 0xEE);
  DrawBuffer[3 * kDrawWidth + 8] = 0x55;
  CopyChangedRows({0, 0, 640, 432});
  // Three words of four bytes: columns 0 to 3 and 12 to 15, which were never sent, and 8 to 11,
  // where one pixel changed. Column 9 is sent again along with its word.
  EXPECT_EQ(s.Changed(), 12);
  EXPECT_EQ(s.At(0, 3), 1);
  EXPECT_EQ(s.At(15, 3), 16);
  EXPECT_EQ(s.At(8, 3), 0x55);
  EXPECT_EQ(s.At(9, 3), 10);
  EXPECT_EQ(s.At(4, 3), 0xEE);

  // After ClearCompareBuffer every word that is not 0 is written, and no 0 word.
  s.bytes.assign(s.bytes.size(), 0xEE);
  DrawBuffer[431 * kDrawWidth + 639] = 9;
  ClearCompareBuffer();
  CopyChangedRows({0, 0, 640, 432});
  // The 16 pixels in row 3 plus the one word that holds column 639 of row 431. That word's other
  // three bytes are 0 but are written with it, so column 636 reads 0.
  EXPECT_EQ(s.Changed(), 20);
  EXPECT_EQ(s.At(639, 431), 9);
  EXPECT_EQ(s.At(636, 431), 0);
  EXPECT_EQ(s.bytes[static_cast<size_t>(455) * FakeSurface::kPitch + 640], 0xEE);  // the pad
  // After a full copy both buffers agree everywhere, including the words that were equal and not
  // sent.
  EXPECT_EQ(std::memcmp(CompareBuffer, DrawBuffer, kDrawBufferSize), 0);
}

TEST_F(ClipRects, CopyChangedRowsStaysInsideThePlayArea) {
  FakeSurface s;
  FillBuffer(CompareBuffer, 0);
  FillBuffer(DrawBuffer, 0x01010101);
  CopyChangedRows({-8, -8, 700, 500});
  // The rectangle reaches past the play area on all four sides. Each play area byte is written,
  // and none beyond, neither in the rows above and below nor in the pad at the end of a row.
  EXPECT_EQ(s.Changed(), kDrawBufferSize);
  for (int y : {0, kPlayAreaTop - 1, kPlayAreaTop + kPlayAreaRows, kScreenHeight - 1})
    EXPECT_EQ(s.bytes[static_cast<size_t>(y) * FakeSurface::kPitch], 0xEE) << y;
  CopyChangedRows({10, 10, 10, 20});  // empty: nothing
  EXPECT_EQ(s.Changed(), kDrawBufferSize);
}

// A ghost actor of 0 stands for none, so setting it ends the effect for actor 7.
TEST_F(ClipRects, TheGhostActor) {
  SetGhostActor(7);
  EXPECT_TRUE(IsGhostActor(7));
  EXPECT_FALSE(IsGhostActor(3));
  SetGhostActor(0);
  EXPECT_FALSE(IsGhostActor(7));
}
