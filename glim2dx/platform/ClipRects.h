// The changed-rectangle screen update: each tick only the rectangles that changed are
// redrawn, and only the 32-bit words that differ from what the screen already holds
// are sent to it.
#pragma once

#include <cstdint>

struct DisplayObject;
struct DrawRequest;

// Play-area pixels; right and bottom are excluded. Empty when right <= left or
// bottom <= top.
struct ClipRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  bool operator==(const ClipRect&) const = default;
};

struct ClipRectEntry {
  ClipRect rect;
  ClipRectEntry* next;
};

constexpr int kMaxClipRects = 640;

// The actor whose reels are drawn in the ghost mode; 0 for none.
extern int32_t GhostActor;
void SetGhostActor(int32_t actor);
bool IsGhostActor(int32_t actor);

void ResetClipRects();
// Appends a copy of the rectangle. A full list grows its last rectangle to cover the
// new one, so nothing that changed is left undrawn.
void AddClipRect(const ClipRect& rect);
// The first entry for none, else the entry's successor; none at the end.
ClipRectEntry* NextClipRect(ClipRectEntry* entry);
int ClipRectCount();

bool IntersectRects(ClipRect& out, const ClipRect& a, const ClipRect& b);
bool UnionRects(ClipRect& out, const ClipRect& a, const ClipRect& b);
// True when the rectangles overlap or share an edge or a corner.
bool RectsTouch(ClipRect& scratch, const ClipRect& a, const ClipRect& b);
void MergeClipRects();

// The old and new rectangles of the list's changed objects, clipped to the playfield's
// window, go into the list. `x`, `y`: the playfield's scroll position in whole pixels;
// `moved`: it scrolled since the last redraw, so every object counts as changed.
void FindMovedObjects(DisplayObject* list, int32_t x, int32_t y, const ClipRect& window, int moved);
// The request that draws the object cut to the clip rectangle; false when none of it
// is to be drawn there.
bool ObjectRequest(const DisplayObject& object, int32_t x, int32_t y, const ClipRect& clip, DrawRequest& request);
// Draws, in list order, every object that meets the clip rectangle, cut to it.
void DrawObjectList(DisplayObject* list, int32_t x, int32_t y, const ClipRect& clip);
// Sends the rectangle's changed words of the draw buffer to the locked screen surface
// and the compare buffer.
void CopyChangedRows(const ClipRect& rect);
