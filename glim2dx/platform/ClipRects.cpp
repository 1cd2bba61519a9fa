// Changed rectangles, the two passes over a display list, and the changed-word copy.
#include "platform/ClipRects.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>

#include "platform/Bytes.h"
#include "platform/DDraw.h"
#include "platform/Sprites.h"
#include "runtime/DisplayObjects.h"

int32_t GhostActor;

namespace {

// Entries are taken in order and linked in place, so a pointer to one stays valid until
// ResetClipRects lets the array be used again.
ClipRectEntry g_entries[kMaxClipRects];
int g_used;  // entries taken from the array; merging does not give them back
int g_count;  // entries in the list
ClipRectEntry* g_first;
ClipRectEntry* g_last;

bool IsEmpty(const ClipRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Where the object is on the screen now.
ClipRect ScreenRect(const DisplayObject& o, int32_t x, int32_t y) {
  // Positions carry 16 fraction bits; the shift rounds down, so half a pixel left of 0 lands on
  // -1.
  int32_t sx = o.x >> 16, sy = o.y >> 16;
  if (!(o.flags & OBJECT_FIXED)) {
    sx -= x;
    sy -= y;
  }
  return ClipRect{sx, sy, sx + o.width, sy + o.height};
}

}  // namespace

void SetGhostActor(int32_t actor) { GhostActor = actor; }
bool IsGhostActor(int32_t actor) { return actor == GhostActor; }

// Only this makes the array's entries available again, so it has to run before a new set of
// rectangles is gathered.
void ResetClipRects() {
  g_used = 0;
  g_count = 0;
  g_first = g_last = nullptr;
}

void AddClipRect(const ClipRect& rect) {
  // Tests entries taken, not entries listed: after 640 adds merged down to 10, the next add still
  // grows the last rectangle.
  if (g_used == kMaxClipRects) {
    UnionRects(g_last->rect, g_last->rect, rect);
    return;
  }
  ClipRectEntry* e = &g_entries[g_used++];
  e->rect = rect;
  e->next = nullptr;
  if (g_last)
    g_last->next = e;
  else
    g_first = e;
  g_last = e;
  ++g_count;
}

// Walk the list by passing null first and then each returned entry.
ClipRectEntry* NextClipRect(ClipRectEntry* entry) {
  if (!g_count) return nullptr;
  return entry ? entry->next : g_first;
}

int ClipRectCount() { return g_count; }

// `out` may be `a` or `b`, as the result is built before it is stored. Rectangles that lie apart
// give an inverted one: columns 0-10 and 20-30 give left 20, right 10, which RectsTouch relies on.
bool IntersectRects(ClipRect& out, const ClipRect& a, const ClipRect& b) {
  out = ClipRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
  return !IsEmpty(out);
}

// Empty inputs are not skipped: joining with {0, 0, 0, 0} stretches the result to the origin.
bool UnionRects(ClipRect& out, const ClipRect& a, const ClipRect& b) {
  out = ClipRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
  return !IsEmpty(out);
}

bool RectsTouch(ClipRect& scratch, const ClipRect& a, const ClipRect& b) {
  IntersectRects(scratch, a, b);
  return scratch.right >= scratch.left && scratch.bottom >= scratch.top;
}

void MergeClipRects() {
  if (g_count < 2) return;
  // One pass forward: an entry swallows every later one that touches it, looking
  // again from its successor after each merge, but never back at earlier entries.
  for (ClipRectEntry* a = g_first; a; a = a->next) {
    ClipRectEntry* before = a;
    ClipRectEntry* b = a->next;
    while (b) {
      ClipRect scratch;
      if (RectsTouch(scratch, a->rect, b->rect)) {
        UnionRects(a->rect, a->rect, b->rect);
        before->next = b->next;
        // AddClipRect links and grows through g_last, so it must never stay on an entry that was
        // unlinked.
        if (g_last == b) g_last = before;
        --g_count;
        // The grown rectangle may now reach entries already passed over. With columns 0-10, 20-30,
        // 10-20 on the same rows, the first skips the second, takes the third to become 0-20, then
        // takes the second to become 0-30.
        before = a;
        b = a->next;
      } else {
        before = b;
        b = b->next;
      }
    }
  }
}

void FindMovedObjects(DisplayObject* list, int32_t x, int32_t y, const ClipRect& window, int moved) {
  for (DisplayObject* o = list; o; o = o->link) {
    if (moved) o->flags |= OBJECT_CHANGED;
    // A moved palette slot changes the object's look without its own flag being set. The slot's
    // mark is left alone here, so later objects sharing the slot see it too.
    bool slotMoved = o->paletteSlot && (o->paletteSlot->start & PALETTE_MOVED);
    if (!(o->flags & OBJECT_CHANGED) && !slotMoved) continue;
    ClipRect r;
    // The old place goes in first, from `drawn` as the last change left it, so that whatever the
    // object covered there is redrawn.
    if (IntersectRects(r, o->drawn, window)) AddClipRect(r);
    if (IntersectRects(r, ScreenRect(*o, x, y), window)) {
      AddClipRect(r);
      o->drawn = r;
    } else {
      // Outside the window now: an empty rectangle makes the next change add no old place.
      o->drawn = ClipRect{0, 0, 0, 0};
    }
    o->flags &= ~OBJECT_CHANGED;
  }
}

bool ObjectRequest(const DisplayObject& o, int32_t x, int32_t y, const ClipRect& clip, DrawRequest& q) {
  ClipRect at = ScreenRect(o, x, y);
  if (at.right < 0 || at.bottom < 0) return false;
  // Each cut is the number of pixels left off that side. An object 40 wide at -10, clipped to
  // 0-20, gets 10 cut left and 10 cut right, and 20 columns remain.
  int32_t cutLeft = std::max(0, clip.left - at.left);
  int32_t cutRight = std::max(0, at.right - clip.right);
  int32_t cutTop = std::max(0, clip.top - at.top);
  int32_t cutBottom = std::max(0, at.bottom - clip.bottom);
  // Takes the larger cut, not the sum, as both come off the same side: 25 shown of 40 cuts 15,
  // which already covers a clip cut of 10. A shown size of 0 or less sets no limit.
  if (o.shownWidth > 0 && o.shownWidth < o.width) cutRight = std::max(cutRight, o.width - o.shownWidth);
  if (o.shownHeight > 0 && o.shownHeight < o.height) cutBottom = std::max(cutBottom, o.height - o.shownHeight);
  uint32_t flags = o.flags;
  if (cutLeft || cutRight || cutTop || cutBottom) {
    if (cutLeft + cutRight >= o.width || cutTop + cutBottom >= o.height) return false;
    flags |= DRAW_CLIPPED;
  }
  q = DrawRequest{};
  q.flags = flags;
  q.paletteSlot = o.paletteSlot;
  q.colour = o.colour;
  q.width = o.width;
  q.height = o.height;
  q.imageData = o.imageData;
  q.clipLeft = cutLeft;
  q.clipRight = cutRight;
  q.clipTop = cutTop;
  q.clipBottom = cutBottom;
  // The position is that of the first visible pixel, with the left and top cuts already taken into
  // account.
  q.screenX = static_cast<int16_t>(std::max(at.left, clip.left));
  q.screenY = static_cast<int16_t>(std::max(at.top, clip.top));
  return true;
}

// Needs the same scroll position as FindMovedObjects, since both place objects through ScreenRect;
// another one would put them outside the gathered rectangles.
void DrawObjectList(DisplayObject* list, int32_t x, int32_t y, const ClipRect& clip) {
  for (DisplayObject* o = list; o; o = o->link) {
    DrawRequest q;
    if (ObjectRequest(*o, x, y, clip, q)) DrawObject(q);
  }
}

namespace {

// The words that differ, sixteen at a time under a mask.
__attribute__((target("avx512f"))) void CopyChangedRowsWide(int32_t left, int32_t right, int32_t top,
                                                            int32_t bottom) {
  const uint8_t* draw = DrawBuffer + top * kDrawWidth;
  uint8_t* compare = CompareBuffer + top * kDrawWidth;
  const int32_t words = (right - left) / 4;
  // 20 words leave 4 for the last step, a mask of 0x000F. A multiple of 16 needs the full mask,
  // since a remainder of 0 would give an empty one.
  const __mmask16 tail = words % 16 ? static_cast<__mmask16>((1u << (words % 16)) - 1) : 0xFFFF;
  for (int32_t y = top; y < bottom; ++y, draw += kDrawWidth, compare += kDrawWidth) {
    // The row table already includes the surface's pitch and the play area's top, while both
    // buffers have rows kDrawWidth apart.
    uint8_t* screen = ScreenSurface + ScreenRowTable[y];
    for (int32_t w = 0; w < words; w += 16) {
      const __mmask16 in = words - w < 16 ? tail : 0xFFFF;
      const int32_t x = left + w * 4;
      __m512i now = _mm512_maskz_loadu_epi32(in, draw + x);
      __mmask16 changed = _mm512_mask_cmpneq_epi32_mask(in, now, _mm512_maskz_loadu_epi32(in, compare + x));
      if (!changed) continue;
      _mm512_mask_storeu_epi32(screen + x, changed, now);
      // The compare buffer has to follow the screen word for word, or a later change back to the
      // old value would be taken for no change and not sent.
      _mm512_mask_storeu_epi32(compare + x, changed, now);
    }
  }
}

}  // namespace

// Runs between BeginScreenRect and EndScreenRect, which set and clear ScreenSurface; without a
// locked surface it does nothing.
void CopyChangedRows(const ClipRect& rect) {
  // Callers pass rectangles of the play area; anything beyond it is not the screen's.
  int32_t left = std::max(rect.left, 0) & ~3;
  // Columns widen to whole words, 5-18 becoming 4-20, just as BeginScreenRect widens the part it
  // locks.
  int32_t right = (std::min(rect.right, kDrawWidth) + 3) & ~3;
  int32_t top = std::max(rect.top, 0);
  int32_t bottom = std::min(rect.bottom, kDrawHeight);
  if (!ScreenSurface || right <= left || bottom <= top) return;
  static const bool wide = __builtin_cpu_supports("avx512f");
  if (wide) {
    CopyChangedRowsWide(left, right, top, bottom);
    return;
  }
  const uint8_t* draw = DrawBuffer + top * kDrawWidth;
  uint8_t* compare = CompareBuffer + top * kDrawWidth;
  for (int32_t y = top; y < bottom; ++y, draw += kDrawWidth, compare += kDrawWidth) {
    uint8_t* screen = ScreenSurface + ScreenRowTable[y];
    int32_t x = left;
    // Four words at a time: all equal costs one compare, all different two stores.
    for (; x + 16 <= right; x += 16) {
      __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draw + x));
      // One bit per byte, so four per word: if only the second word differs the mask is 0xFF0F,
      // and below only k = 4 finds its bit clear and copies.
      int equal = _mm_movemask_epi8(_mm_cmpeq_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(compare + x))));
      if (equal == 0xFFFF) continue;
      if (equal == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(screen + x), w);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(compare + x), w);
        continue;
      }
      for (int k = 0; k < 16; k += 4) {
        if (equal >> k & 1) continue;
        uint32_t word = ReadU32(draw + x + k);
        PutU32(screen + x + k, word);
        PutU32(compare + x + k, word);
      }
    }
    // At most three words are left over: 20 bytes are one block of 16 and one word here.
    for (; x < right; x += 4) {
      uint32_t w = ReadU32(draw + x);
      if (w == ReadU32(compare + x)) continue;
      PutU32(screen + x, w);
      PutU32(compare + x, w);
    }
  }
}
