#include <climits>

#include "glim2dx/tests/DisplayTest.h"
#include "platform/ClipRects.h"
#include "runtime/DisplayObjects.h"

using glimtest::Catch;

namespace {

class Objects : public glimtest::DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    palette = data.Palette(glimtest::Greys(16));
    wide = data.Image(10, 4, 2, 1, palette);
    small = data.Image(3, 3, 0, 0, palette);
    tall = data.Image(4, 8, 1, 7, palette);
  }

  DisplayObject* Make(DataHandle image, int x, int y, int depth = 0, uint32_t flags = DRAW_RUN_LENGTH) {
    return CreateObject(ObjectDescription{image, flags, 0, x, y, depth});
  }
  static int Left(const DisplayObject* o) { return o->x >> 16; }
  static int Top(const DisplayObject* o) { return o->y >> 16; }

  DataHandle palette = 0, wide = 0, small = 0, tall = 0;
};

std::vector<DisplayObject*> Order(DisplayList list) {
  std::vector<DisplayObject*> out;
  for (DisplayObject* o = list; o; o = o->link) out.push_back(o);
  return out;
}

}  // namespace

TEST_F(Objects, ThePoolHands320ObjectsAndThe321stIsFatal) {
  Start();
  EXPECT_EQ(FreeObjectCount(), kNumDisplayObjects);
  for (int i = 0; i < kNumDisplayObjects; ++i) ASSERT_NE(AllocObject(), nullptr);
  auto e = Catch([] { AllocObject(); });
  EXPECT_EQ(e.code, 27u);
  EXPECT_EQ(e.box, "Assert Message: Run out of objects!");
  // A scene end gives every record back, the first one first.
  InitObjectPool();
  DisplayObject* first = AllocObject();
  first->x = 5;
  EXPECT_EQ(FreeObjectCount(), kNumDisplayObjects - 1);
  EXPECT_EQ(first->flags, DRAW_RUN_LENGTH | OBJECT_CHANGED);
  EXPECT_EQ(AllocObject(), first + 1);
}

TEST_F(Objects, CreatePlacesTheAnchorAndTakesThePalette) {
  Start();
  DisplayObject* o = Make(wide, 100, 50, 7, DRAW_RUN_LENGTH | OBJECT_FIXED);
  EXPECT_EQ(Left(o), 98);
  EXPECT_EQ(Top(o), 49);
  EXPECT_EQ(o->width, 10);
  EXPECT_EQ(o->height, 4);
  EXPECT_EQ(o->depth, 7);
  EXPECT_EQ(o->flags, DRAW_RUN_LENGTH | OBJECT_FIXED | OBJECT_CHANGED);
  EXPECT_EQ(o->imageData, wide + 16);
  ASSERT_NE(o->paletteSlot, nullptr);
  EXPECT_EQ(o->paletteSlot->handle, palette);
  // Without an image: the position as given, no palette.
  DisplayObject* none = Make(0, -3, 4);
  EXPECT_EQ(none->x, -3 * 65536);
  EXPECT_EQ(none->y, 4 * 65536);
  EXPECT_EQ(none->paletteSlot, nullptr);
  DisplayObject* solid = CreateSolidRectangle(palette, 3, 20, 10);
  EXPECT_EQ(solid->flags, DRAW_RECTANGLE | OBJECT_CHANGED);
  EXPECT_EQ(solid->colour, 3u);
  EXPECT_EQ(solid->paletteSlot, o->paletteSlot);
  EXPECT_EQ(o->paletteSlot->useCount, 2);
  DisplayObject* glass = CreateTranslucentRectangle(30, 5);
  EXPECT_EQ(glass->flags, DRAW_RECTANGLE | DRAW_GHOST | OBJECT_CHANGED);
  EXPECT_EQ(glass->width, 30);
  EXPECT_EQ(glass->paletteSlot, nullptr);
}

TEST_F(Objects, APlaceAtTheEdgeOfTheNumbersWrapsAsTheFixedPointWholePartDoes) {
  Start();
  // The anchor taken off a place near the smallest and largest whole numbers wraps
  // round, as a background's film with such a place has it.
  struct Case {
    int x, y;
    int left, top;  // the whole parts kept, 16 bits each
  } cases[] = {
      {INT_MIN + 10, INT_MIN, 8, -1},
      {INT_MIN + 1, INT_MAX, -1, -2},
      {-2147483638, 0, 8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    DisplayObject* o = Make(wide, c.x, c.y);
    EXPECT_EQ(Left(o), c.left);
    EXPECT_EQ(Top(o), c.top);
  }
}

TEST_F(Objects, ListsKeepDepthThenYAndTheLaterOfEqualsGoesFirst) {
  Start();
  DisplayList list = nullptr;
  DisplayObject* a = Make(0, 0, 10, 5);
  DisplayObject* b = Make(0, 0, 10, 5);  // equal depth and y: in front of a
  DisplayObject* c = Make(0, 0, 3, 5);   // smaller y
  DisplayObject* d = Make(0, 0, 99, 1);  // smaller depth
  DisplayObject* e = Make(0, 0, 0, 9);
  for (DisplayObject* o : {a, b, c, d, e}) InsertObject(&list, o);
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{d, c, b, a, e}));

  // After depths and positions change the sort restores the order. An object put back
  // goes in front of its equals, as an inserted one does.
  SetObjectDepth(e, 0);
  MoveObject(c, 0, 50);
  SetObjectDepth(d, 5);
  SortObjectList(&list);
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{e, a, b, c, d}));
  SortObjectList(&list);  // in order: nothing moves
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{e, a, b, c, d}));
  // The full 16.16 y counts.
  b->y -= 1;
  SortObjectList(&list);
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{e, b, a, c, d}));
}

TEST_F(Objects, MirroringKeepsTheAnchorColumn) {
  Start();
  DisplayObject* o = Make(wide, 100, 50);
  EXPECT_EQ(Left(o), 98);  // covers 98-107
  o->flags &= ~OBJECT_CHANGED;
  FlipObjectX(o);
  EXPECT_EQ(Left(o), 93);  // covers 93-102: column 100 is still the anchor's
  EXPECT_EQ(o->flags, DRAW_RUN_LENGTH | DRAW_MIRRORED | OBJECT_CHANGED);
  int32_t x, y;
  ObjectAnchorPosition(o, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  FlipObjectY(o);
  EXPECT_EQ(Top(o), 48);  // anchor y 1 of 4 rows becomes 2
  ObjectAnchorPosition(o, &x, &y);
  EXPECT_EQ(y, 50);
  // Moves facing: both negated for a part mirrored both ways.
  MoveObjectFacing(o, 5, 3);
  ObjectAnchorPosition(o, &x, &y);
  EXPECT_EQ(x, 95);
  EXPECT_EQ(y, 47);
  SetObjectPosition(o, 10, 20);
  ObjectAnchorPosition(o, &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  SetObjectX(o, -4);
  ObjectAnchorPosition(o, &x, &y);
  EXPECT_EQ(x, -4);
  EXPECT_EQ(y, 20);
  // Far out, a move and a mirror's anchor shift wrap the 16.16 word as the game's
  // registers do (a script can put an object anywhere).
  o->x = 0x7FFF0000;
  o->y = INT32_MIN;
  MoveObject(o, 1, -1);
  EXPECT_EQ(o->x, INT32_MIN);
  EXPECT_EQ(o->y, 0x7FFF0000);
  o->x = 0x7FFF0000;
  FlipObjectX(o);
  FlipObjectX(o);  // there and back: the same word
  EXPECT_EQ(o->x, 0x7FFF0000);
}

TEST_F(Objects, ImageAndFlagChangesThatChangeNothing) {
  Start();
  DisplayObject* o = Make(wide, 100, 50);
  const uint32_t before = o->flags & ~OBJECT_CHANGED;
  struct Case {
    const char* what;
    uint32_t flags;
    bool changes;
  } cases[] = {
      {"same", before, false},
      {"clipped bit", before | DRAW_CLIPPED, false},
      {"fixed bit", before | OBJECT_FIXED, false},
      {"mirrored", before | DRAW_MIRRORED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o->flags = before;
    const int32_t x = o->x;
    SetObjectImageFlags(o, c.flags, wide);
    EXPECT_EQ(o->flags, c.changes ? c.flags | OBJECT_CHANGED : before);
    EXPECT_EQ(o->x != x, c.changes);
  }
  // A new image moves the part so that the anchors meet; the palette stays.
  o = Make(wide, 100, 50);
  PaletteSlot* slot = o->paletteSlot;
  SetObjectImage(o, tall);
  EXPECT_EQ(Left(o), 99);
  EXPECT_EQ(Top(o), 43);
  EXPECT_EQ(o->width, 4);
  EXPECT_EQ(o->paletteSlot, slot);
  SetObjectImage(o, 0);
  EXPECT_EQ(o->width, 0);
  EXPECT_EQ(o->imageData, 0u);
  EXPECT_EQ(Left(o), 100);
}

TEST_F(Objects, FramesGivePartsTheirImages) {
  DataHandle two = data.Frame({wide, small});
  DataHandle one = data.Frame({tall});
  DataHandle three = data.Frame({small, tall, wide});
  Start();
  DisplayObject* o = CreateMultiPartObject(ObjectDescription{two, DRAW_RUN_LENGTH, 0, 100, 50, 3});
  ASSERT_NE(o->nextPart, nullptr);
  DisplayObject* second = o->nextPart;
  EXPECT_EQ(second->nextPart, nullptr);
  EXPECT_EQ(o->image, wide);
  EXPECT_EQ(second->image, small);
  EXPECT_EQ(o->frame, 0u);  // no frame until one is given
  EXPECT_FALSE(ObjectShowsFrame(o));
  // Both parts' anchors stand on the object's position.
  EXPECT_EQ(Left(second), 100);
  EXPECT_EQ(Top(second), 50);

  struct Case {
    DataHandle frame;
    DataHandle first, second;
  } cases[] = {{one, tall, 0}, {three, small, tall}, {two, wide, small}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    o->frame = c.frame;
    ApplyObjectFrame(o);
    EXPECT_EQ(o->image, c.first);
    EXPECT_EQ(second->image, c.second);
    EXPECT_EQ(o->frameApplied, c.frame);
  }
  // The frame already applied changes nothing.
  o->flags &= ~OBJECT_CHANGED;
  ApplyObjectFrame(o);
  EXPECT_FALSE(o->flags & OBJECT_CHANGED);

  // Bounds: the first part always counts.
  EXPECT_EQ(ObjectLeft(o), 98);
  EXPECT_EQ(ObjectRight(o), 107);
  EXPECT_EQ(ObjectTop(o), 49);
  EXPECT_EQ(ObjectBottom(o), 52);
  SetObjectImage(o, 0);
  EXPECT_EQ(ObjectLeft(o), 100);  // its x, though it has no image now
  EXPECT_EQ(ObjectRight(o), 102);

  BlankObject(o);
  EXPECT_EQ(o->image, 0u);
  EXPECT_EQ(second->image, 0u);
  o->flags &= ~OBJECT_CHANGED;
  second->flags &= ~OBJECT_CHANGED;
  BlankObject(o);  // nothing to take away: nothing changes
  EXPECT_FALSE(o->flags & OBJECT_CHANGED);
  EXPECT_FALSE(second->flags & OBJECT_CHANGED);
}

TEST_F(Objects, ShortFramesAndDescriptionsAreCorrupt) {
  // The file's last word: a frame's first image with no 0 after it.
  const DataHandle last = data.Words({static_cast<int64_t>(wide)});
  Start();
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"frame without end", [&] { CreateMultiPartObject(ObjectDescription{last, 1, 0, 0, 0, 0}); }},
      {"short description", [&] {
         ObjectDescription d;
         ReadObjectDescription(last, d);
       }},
      {"short image record", [&] { Make(last, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = Catch(c.run);
    EXPECT_EQ(e.code, 5u);
    EXPECT_EQ(e.box, "File fixture.dat is corrupt!");
  }
}

TEST_F(Objects, RemovingAddsWhereTheObjectWasClippedToTheScreen) {
  Start();
  DisplayList list = nullptr;
  DisplayObject* o = Make(wide, 0, 0);
  PaletteSlot* slot = o->paletteSlot;
  DisplayObject* stranger = Make(small, 0, 0);
  struct Case {
    ClipRect drawn;
    int rects;
    ClipRect added;
  } cases[] = {
      {{600, 400, 700, 500}, 1, {600, 400, 640, 432}},
      {{-5, -5, 3, 2}, 1, {0, 0, 3, 2}},
      {{0, 0, 0, 0}, 0, {}},  // never visible
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rects);
    ResetClipRects();
    InsertObject(&list, o);
    o->drawn = c.drawn;
    int freeBefore = FreeObjectCount();
    RemoveObject(&list, o);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(FreeObjectCount(), freeBefore + 1);
    ASSERT_EQ(ClipRectCount(), c.rects);
    if (c.rects) EXPECT_EQ(NextClipRect(nullptr)->rect, c.added);
    // Off the free list again, for the next case.
    EXPECT_EQ(AllocObject(), o);
    o->paletteSlot = slot;
    ++slot->useCount;
  }
  // An object that is not in the list is left alone.
  ResetClipRects();
  stranger->drawn = {0, 0, 5, 5};
  int freeBefore = FreeObjectCount();
  RemoveObject(&list, stranger);
  EXPECT_EQ(FreeObjectCount(), freeBefore);
  EXPECT_EQ(ClipRectCount(), 0);
  // The palette goes with the last object that shows it.
  EXPECT_EQ(slot->useCount, 2);
  InsertObject(&list, o);
  RemoveObject(&list, o);
  EXPECT_EQ(slot->useCount, 1);
  EXPECT_EQ(o->paletteSlot, nullptr);
}

TEST_F(Objects, ACopyKeepsItsOwnDrawnRectangleAndNoLinks) {
  Start();
  DisplayObject* from = Make(wide, 30, 40, 2);
  DisplayObject* to = AllocObject();
  from->link = from->nextPart = from;
  from->flags &= ~OBJECT_CHANGED;
  to->drawn = {1, 2, 3, 4};
  CopyObject(to, from);
  EXPECT_EQ(to->x, from->x);
  EXPECT_EQ(to->image, wide);
  EXPECT_EQ(to->paletteSlot, from->paletteSlot);
  EXPECT_EQ(to->drawn, (ClipRect{1, 2, 3, 4}));
  EXPECT_EQ(to->link, nullptr);
  EXPECT_EQ(to->nextPart, nullptr);
  EXPECT_TRUE(to->flags & OBJECT_CHANGED);
}
