// The display object: one thing shown in the play area (a background, a film's reel,
// the cursor, a character of text, a window's rectangle). Objects of a playfield are
// linked into its display list, ascending by depth, then by y. The 320 records are one
// block, taken once; a free list hands them out.
#pragma once

#include <cstdint>

#include "platform/ClipRects.h"
#include "platform/DataHandles.h"
#include "platform/Palettes.h"

// Flag bits beyond the draw mode (the low byte, see Sprites.h).
constexpr uint32_t OBJECT_FLIPPED_X = 0x10;
constexpr uint32_t OBJECT_FLIPPED_Y = 0x20;
constexpr uint32_t OBJECT_FIXED = 0x100;  // screen position, not scrolled with the playfield
constexpr uint32_t OBJECT_CHANGED = 0x200;  // still to be redrawn

constexpr int kNumDisplayObjects = 320;

struct DisplayObject {
  DisplayObject* link;  // next in the display list, or in the free list
  DisplayObject* nextPart;
  int32_t x;  // 16.16 playfield position of the image's left edge
  int32_t y;
  int32_t depth;
  ClipRect drawn;  // where it was last drawn, within its playfield's window; all 0: nowhere
  uint32_t flags;
  PaletteSlot* paletteSlot;
  uint32_t colour;  // solid rectangles: colour number counted from 1
  int32_t width;
  int32_t height;
  DataHandle imageData;
  DataHandle image;
  DataHandle frame;  // first part: its frame, a 0-ended list of image handles
  DataHandle frameApplied;
  // Drawn no further across or down than this (0: all of it), for a frame piece
  // longer than the gap it fills.
  int32_t shownWidth;
  int32_t shownHeight;
};

// The six words in the game data an object is made from.
struct ObjectDescription {
  uint32_t image;  // image handle, or frame handle for a multi-part object
  uint32_t flags;
  int32_t owner;
  int32_t x;  // where the anchor goes
  int32_t y;
  int32_t depth;
};
// False (after fatal 5) when the data is shorter than six words.
bool ReadObjectDescription(DataHandle description, ObjectDescription& out);
extern const ObjectDescription SolidRectangleDescription;
extern const ObjectDescription TranslucentRectangleDescription;

// A display list: the cell holding its first object.
typedef DisplayObject* DisplayList;

void InitObjectPool();
DisplayObject* AllocObject();
DisplayObject* CreateObject(const ObjectDescription& description);
DisplayObject* CreateMultiPartObject(const ObjectDescription& description);
DisplayObject* CreateSolidRectangle(DataHandle palette, uint32_t colour, int32_t width, int32_t height);
DisplayObject* CreateTranslucentRectangle(int32_t width, int32_t height);
void CopyObject(DisplayObject* destination, const DisplayObject* source);

void InsertObject(DisplayList* list, DisplayObject* object);
void InsertMultiPartObject(DisplayList* list, DisplayObject* first);
void RemoveObject(DisplayList* list, DisplayObject* object);
void RemoveMultiPartObject(DisplayList* list, DisplayObject* first);
void SortObjectList(DisplayList* list);

void MoveObject(DisplayObject* object, int32_t dx, int32_t dy);
void MoveObjectFacing(DisplayObject* object, int32_t dx, int32_t dy);
void SetObjectPosition(DisplayObject* object, int32_t x, int32_t y);
void SetObjectX(DisplayObject* object, int32_t x);
void SetObjectY(DisplayObject* object, int32_t y);
void SetObjectDepth(DisplayObject* object, int32_t depth);
// Where the image's anchor stands, in whole pixels.
void ObjectAnchorPosition(const DisplayObject* part, int32_t* x, int32_t* y);
// The image's anchor under the flags' mirroring; (0, 0) without an image.
void ImageAnchor(DataHandle image, uint32_t flags, int32_t* x, int32_t* y);

void SetObjectImageFlags(DisplayObject* part, uint32_t flags, DataHandle image);
void SetObjectImage(DisplayObject* part, DataHandle image);
void FlipObjectX(DisplayObject* object);
void FlipObjectY(DisplayObject* object);
void ApplyObjectFrame(DisplayObject* object);
void BlankObject(DisplayObject* object);
bool ObjectShowsFrame(const DisplayObject* object);

int32_t ObjectLeft(const DisplayObject* object);
int32_t ObjectTop(const DisplayObject* object);
int32_t ObjectRight(const DisplayObject* object);
int32_t ObjectBottom(const DisplayObject* object);

// Records not handed out, for tests.
int FreeObjectCount();
