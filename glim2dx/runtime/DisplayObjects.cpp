// The display-object pool, the depth-sorted lists and the operations on objects.
#include "runtime/DisplayObjects.h"

#include <algorithm>
#include <climits>

#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Sprites.h"

// With no image, CreateObject leaves the size at zero; the rectangle makers below fill it in.
const ObjectDescription SolidRectangleDescription{0, DRAW_RECTANGLE, 0x2000, 0, 0, 0};
const ObjectDescription TranslucentRectangleDescription{0, DRAW_RECTANGLE | DRAW_GHOST, 0x2000, 0, 0, 0};

namespace {

DisplayObject* g_pool;
// Free records are chained through `link`, the field that also chains display lists, so a record
// belongs to one or the other at a time.
DisplayObject* g_free;

constexpr uint32_t kPoolBytes = kNumDisplayObjects * sizeof(DisplayObject);
// The bits of the low byte that decide how an image is drawn.
constexpr uint32_t kImageFlagBits = 0xBF;

// Shifting as unsigned lets negative and oversized values wrap: -3 becomes 0xFFFD0000, and Whole
// turns it back into -3. Whole rounds downwards, so -0.5 gives -1.
int32_t Fixed(int32_t whole) { return static_cast<int32_t>(static_cast<uint32_t>(whole) << 16); }
int32_t Whole(int32_t fixed) { return fixed >> 16; }
// Positions are 16.16 words that wrap as the machine's registers do.
int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// The game makes the pool once; a test that makes a new memory pool makes it again.
uint32_t g_poolOf;  // the memory pool generation the records live in

bool PoolLive() { return g_pool && g_poolOf == PoolGeneration(); }

bool ReadImage(DataHandle image, ImageRecord& out) {
  const uint8_t* p = LockedWords(image, kImageRecordSize / 4);
  if (!p) return false;
  out = ReadImageRecord(p);
  return true;
}

// Flipping mirrors the anchor within the image: at width 10, anchor 2 becomes 10 - 1 - 2 = 7.
void AnchorOf(const ImageRecord& r, uint32_t flags, int32_t* x, int32_t* y) {
  *x = flags & OBJECT_FLIPPED_X ? r.width - 1 - r.anchorX : r.anchorX;
  *y = flags & OBJECT_FLIPPED_Y ? r.height - 1 - r.anchorY : r.anchorY;
}

// Strict on purpose: if equal objects counted as out of order, SortObjectList would keep moving
// them and not finish.
bool SortsBefore(const DisplayObject* a, const DisplayObject* b) {
  return a->depth < b->depth || (a->depth == b->depth && a->y < b->y);
}

// Image handle `index` of a frame; fatal 5 when the frame runs off its data.
bool FrameImage(DataHandle frame, int index, uint32_t& image) { return DataWord(frame, index, image); }

}  // namespace

bool ReadObjectDescription(DataHandle description, ObjectDescription& out) {
  const uint8_t* p = LockedWords(description, 6);
  if (!p) return false;
  out = ObjectDescription{ReadU32(p),
                          ReadU32(p + 4),
                          static_cast<int32_t>(ReadU32(p + 8)),
                          static_cast<int32_t>(ReadU32(p + 12)),
                          static_cast<int32_t>(ReadU32(p + 16)),
                          static_cast<int32_t>(ReadU32(p + 20))};
  return true;
}

// Chains the whole pool as free, including records still in use, so display lists and object
// pointers from before the call must be dropped. Records are not cleared here; AllocObject does
// that as it hands them out.
void InitObjectPool() {
  if (!PoolLive()) {
    g_pool = static_cast<DisplayObject*>(AllocateRecords(kPoolBytes));
    if (!g_pool) {
      FatalError(7, "objects");
      return;
    }
    g_poolOf = PoolGeneration();
  }
  for (int i = 0; i < kNumDisplayObjects; ++i) g_pool[i].link = i + 1 < kNumDisplayObjects ? &g_pool[i + 1] : nullptr;
  g_free = g_pool;
}

DisplayObject* AllocObject() {
  DisplayObject* o = g_free;
  if (!o) {
    FatalError(27, "Run out of objects!");
    return nullptr;
  }
  // The next free record must be read before the clearing below wipes the link.
  g_free = o->link;
  *o = DisplayObject{};
  o->flags = DRAW_RUN_LENGTH | OBJECT_CHANGED;
  return o;
}

int FreeObjectCount() {
  int n = 0;
  for (DisplayObject* o = g_free; o; o = o->link) ++n;
  return n;
}

// The description gives where the anchor goes, while x and y hold the top left corner: at x 100
// with anchor 12 the object starts at 88. If the image cannot be read, the object is still
// returned, with zero size and no palette.
DisplayObject* CreateObject(const ObjectDescription& d) {
  DisplayObject* o = AllocObject();
  if (!o) return nullptr;
  o->image = d.image;
  o->flags = d.flags | OBJECT_CHANGED;
  o->depth = d.depth;
  o->x = Fixed(d.x);
  o->y = Fixed(d.y);
  if (!d.image) return o;
  ImageRecord r;
  if (!ReadImage(d.image, r)) return o;
  // The slot belongs to the object from here on; RemoveObject gives it back.
  if (r.palette) o->paletteSlot = AllocPalette(r.palette);
  o->width = r.width;
  o->height = r.height;
  o->imageData = r.pixels;
  int32_t ax, ay;
  // The flipped anchor is used when the description asks for a flip, so the anchor still lands on
  // the given point.
  AnchorOf(r, o->flags, &ax, &ay);
  // Positions wrap as the whole part of a fixed-point value does: a far-off description
  // moves the object off the playfield, never into undefined arithmetic.
  o->x = Fixed(static_cast<int32_t>(static_cast<uint32_t>(d.x) - static_cast<uint32_t>(ax)));
  o->y = Fixed(static_cast<int32_t>(static_cast<uint32_t>(d.y) - static_cast<uint32_t>(ay)));
  return o;
}

// Here the description's image is a frame, a run of image handles ended by 0, and each handle
// becomes a part with the same depth and anchor point. No frame, or an empty one, gives a single
// part without an image. A failure after the first part returns the chain built so far.
DisplayObject* CreateMultiPartObject(const ObjectDescription& d) {
  uint32_t image = 0;
  if (d.image && !FrameImage(d.image, 0, image)) return nullptr;
  ObjectDescription part = d;
  part.image = image;
  DisplayObject* first = CreateObject(part);
  if (!first || !image) return first;
  DisplayObject* last = first;
  for (int i = 1;; ++i) {
    if (!FrameImage(d.image, i, image)) return first;
    if (!image) break;
    part.image = image;
    DisplayObject* next = CreateObject(part);
    if (!next) return first;
    last->nextPart = next;
    last = next;
  }
  return first;
}

DisplayObject* CreateSolidRectangle(DataHandle palette, uint32_t colour, int32_t width, int32_t height) {
  DisplayObject* o = CreateObject(SolidRectangleDescription);
  if (!o) return nullptr;
  o->paletteSlot = AllocPalette(palette);
  o->colour = colour;
  o->width = width;
  o->height = height;
  return o;
}

DisplayObject* CreateTranslucentRectangle(int32_t width, int32_t height) {
  DisplayObject* o = CreateObject(TranslucentRectangleDescription);
  if (!o) return nullptr;
  o->width = width;
  o->height = height;
  return o;
}

void CopyObject(DisplayObject* destination, const DisplayObject* source) {
  // The drawn area tells which part of the screen the destination covers, which the copy does not
  // change.
  ClipRect drawn = destination->drawn;
  *destination = *source;
  destination->drawn = drawn;
  destination->flags |= OBJECT_CHANGED;
  // The copy comes out unlinked, so the destination must not be in a display list: the rest of
  // that list would be lost. Further parts are not copied.
  destination->link = nullptr;
  destination->nextPart = nullptr;
}

// Keeps the list ascending by depth, then by y, and puts the object ahead of its equals. Walking
// the links rather than the records makes the head an ordinary case. The object must not already
// be in a list, as its link is overwritten.
void InsertObject(DisplayList* list, DisplayObject* object) {
  DisplayObject** at = list;
  while (*at && !((*at)->depth > object->depth || ((*at)->depth == object->depth && (*at)->y >= object->y)))
    at = &(*at)->link;
  object->link = *at;
  *at = object;
}

void InsertMultiPartObject(DisplayList* list, DisplayObject* first) {
  for (DisplayObject* p = first; p; p = p->nextPart) InsertObject(list, p);
}

// An object that is not in this list is left alone, so it is neither freed twice nor loses its
// palette.
void RemoveObject(DisplayList* list, DisplayObject* object) {
  DisplayObject** at = list;
  while (*at && *at != object) at = &(*at)->link;
  if (!*at) return;
  ClipRect& r = object->drawn;
  // The area it was last drawn in, cut to the screen, is handed on as a clip rectangle. Left -10
  // and right 30 become 0 and 30; an area wholly off the screen comes out empty and is skipped.
  r = ClipRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, kDrawWidth), std::min(r.bottom, kDrawHeight)};
  if (r.right > r.left && r.bottom > r.top) AddClipRect(r);
  *at = object->link;
  object->link = g_free;
  g_free = object;
  if (object->paletteSlot) {
    FreePalette(object->paletteSlot);
    object->paletteSlot = nullptr;
  }
}

void RemoveMultiPartObject(DisplayList* list, DisplayObject* first) {
  // The chain is read before each part goes back to the free list.
  for (DisplayObject* p = first; p;) {
    DisplayObject* next = p->nextPart;
    RemoveObject(list, p);
    p = next;
  }
}

void SortObjectList(DisplayList* list) {
  DisplayObject* first = *list;
  if (!first) return;
  DisplayObject* previous = first;
  DisplayObject* current = first->link;
  while (current) {
    // The part of the list before `current` is in order, so InsertObject finds the right place
    // there. With depths 3, 5, 4 the 4 is taken out and put before the 5, and the scan starts
    // over. `first` itself is not unlinked, so it remains a valid place to restart from.
    if (SortsBefore(current, previous)) {
      previous->link = current->link;
      InsertObject(list, current);
      previous = first;
      current = first->link;
    } else {
      previous = current;
      current = current->link;
    }
  }
}

// Moves the given part and those after it, so pass the first part to move a whole object.
// Distances are whole pixels; any fraction in the position is kept.
void MoveObject(DisplayObject* object, int32_t dx, int32_t dy) {
  if (!dx && !dy) return;
  for (DisplayObject* p = object; p; p = p->nextPart) {
    p->flags |= OBJECT_CHANGED;
    p->x = WrapAdd(p->x, Fixed(dx));
    p->y = WrapAdd(p->y, Fixed(dy));
  }
}

void MoveObjectFacing(DisplayObject* object, int32_t dx, int32_t dy) {
  if (object->flags & OBJECT_FLIPPED_X) dx = -dx;
  if (object->flags & OBJECT_FLIPPED_Y) dy = -dy;
  MoveObject(object, dx, dy);
}

// The first part's anchor is brought to (x, y) and the others shift by the same distance, keeping
// their arrangement: from 40 to 55 all move by 15.
void SetObjectPosition(DisplayObject* object, int32_t x, int32_t y) {
  int32_t ax, ay;
  ObjectAnchorPosition(object, &ax, &ay);
  MoveObject(object, x - ax, y - ay);
}

void SetObjectX(DisplayObject* object, int32_t x) {
  int32_t ax, ay;
  ObjectAnchorPosition(object, &ax, &ay);
  MoveObject(object, x - ax, 0);
}

void SetObjectY(DisplayObject* object, int32_t y) {
  int32_t ax, ay;
  ObjectAnchorPosition(object, &ax, &ay);
  MoveObject(object, 0, y - ay);
}

// The list is not reordered; an object already in one needs SortObjectList afterwards.
void SetObjectDepth(DisplayObject* object, int32_t depth) {
  for (DisplayObject* p = object; p; p = p->nextPart) {
    p->flags |= OBJECT_CHANGED;
    p->depth = depth;
  }
}

void ImageAnchor(DataHandle image, uint32_t flags, int32_t* x, int32_t* y) {
  *x = *y = 0;
  ImageRecord r;
  if (image && ReadImage(image, r)) AnchorOf(r, flags, x, y);
}

void ObjectAnchorPosition(const DisplayObject* part, int32_t* x, int32_t* y) {
  ImageAnchor(part->image, part->flags, x, y);
  *x += Whole(part->x);
  *y += Whole(part->y);
}

// Swaps the image while the anchor stays put on the playfield: going from anchor 5 to anchor 8
// moves the left edge back by 3. This is what keeps animation frames of different sizes from
// jumping.
void SetObjectImageFlags(DisplayObject* part, uint32_t flags, DataHandle image) {
  // Flags that differ only outside kImageFlagBits count as no change and are not stored.
  if (image == part->image && ((flags ^ part->flags) & kImageFlagBits) == 0) return;
  int32_t oldX, oldY, newX, newY;
  // The old anchor depends on the image and flags still in the part, so it is worked out before
  // they are replaced.
  ImageAnchor(part->image, part->flags, &oldX, &oldY);
  ImageAnchor(image, flags, &newX, &newY);
  ImageRecord r{};
  // Checked before the first write, so an unreadable image leaves the part unchanged.
  if (image && !ReadImage(image, r)) return;
  part->width = image ? r.width : 0;
  part->height = image ? r.height : 0;
  part->imageData = image ? r.pixels : 0;
  part->flags = flags | OBJECT_CHANGED;
  part->image = image;
  part->x = WrapAdd(part->x, Fixed(oldX - newX));
  part->y = WrapAdd(part->y, Fixed(oldY - newY));
}

void SetObjectImage(DisplayObject* part, DataHandle image) { SetObjectImageFlags(part, part->flags, image); }

void FlipObjectX(DisplayObject* object) {
  for (DisplayObject* p = object; p; p = p->nextPart) SetObjectImageFlags(p, p->flags ^ OBJECT_FLIPPED_X, p->image);
}

void FlipObjectY(DisplayObject* object) {
  for (DisplayObject* p = object; p; p = p->nextPart) SetObjectImageFlags(p, p->flags ^ OBJECT_FLIPPED_Y, p->image);
}

void ApplyObjectFrame(DisplayObject* object) {
  if (!object->frame) {
    // Forgetting the applied frame lets the same one be shown again after a blank.
    object->frameApplied = 0;
    for (DisplayObject* p = object; p; p = p->nextPart) SetObjectImage(p, 0);
    return;
  }
  if (object->frame == object->frameApplied) return;
  object->frameApplied = object->frame;
  bool ended = false;
  int i = 0;
  // Images are dealt out to the parts in order. A frame of two images on three parts blanks the
  // third; images beyond the last part are ignored. `ended` stops reads past the closing 0.
  for (DisplayObject* p = object; p; p = p->nextPart, ++i) {
    uint32_t image = 0;
    if (!ended) {
      if (!FrameImage(object->frame, i, image)) return;
      ended = image == 0;
    }
    SetObjectImage(p, ended ? 0 : image);
  }
}

// The object stays in its list and keeps its anchor point, so it can be moved while invisible.
void BlankObject(DisplayObject* object) {
  object->frame = 0;
  ApplyObjectFrame(object);
}

bool ObjectShowsFrame(const DisplayObject* object) { return object->frame != 0; }

namespace {

// The first part, and every later part that has an image.
template <class Pick>
int32_t Bound(const DisplayObject* object, Pick pick) {
  // The first part counts even without an image, so there is a result for a blank object. The
  // picks ignore the starting value when `first` is true.
  int32_t v = pick(object, INT32_MIN, true);
  for (const DisplayObject* p = object->nextPart; p; p = p->nextPart)
    if (p->image) v = pick(p, v, false);
  return v;
}

}  // namespace

int32_t ObjectLeft(const DisplayObject* object) {
  return Bound(object, [](const DisplayObject* p, int32_t v, bool first) {
    return first ? Whole(p->x) : std::min(v, Whole(p->x));
  });
}

int32_t ObjectTop(const DisplayObject* object) {
  return Bound(object, [](const DisplayObject* p, int32_t v, bool first) {
    return first ? Whole(p->y) : std::min(v, Whole(p->y));
  });
}

// The last column covered, not the one after it: x 10 and width 5 give 14. A blank object has
// width 0, so its right edge is one less than its left.
int32_t ObjectRight(const DisplayObject* object) {
  return Bound(object, [](const DisplayObject* p, int32_t v, bool first) {
    return first ? Whole(p->x) + p->width - 1 : std::max(v, Whole(p->x) + p->width - 1);
  });
}

int32_t ObjectBottom(const DisplayObject* object) {
  return Bound(object, [](const DisplayObject* p, int32_t v, bool first) {
    return first ? Whole(p->y) + p->height - 1 : std::max(v, Whole(p->y) + p->height - 1);
  });
}
