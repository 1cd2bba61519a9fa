/*
 * Projects things to the screen and draws them behind nearer walls. For each frame ResetSprites
 * empties the list, AddSectorSprites passes a sector's things to ProjectSprite, and the records
 * gathered in Sprites are sorted and drawn by DrawSprites. Drawing reads the wall list that starts
 * at LastWall, so it has to come after the walls are recorded. The records come from FrameAlloc
 * and are not freed here.
 */
#include "game/Sprites.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/Geometry.h"
#include "game/Level.h"
#include "game/Renderer.h"
#include "game/Things.h"
#include "lib/Display.h"
#include "lib/Drawers.h"
#include "lib/ResourceFile.h"

SpriteRecord* Sprites[kMaxSprites];
uint32_t SpriteCount = 0;

namespace {

// Built byte by byte, so offsets in a resource need no alignment. The top byte is widened first
// because shifting it as an int could reach the sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int32_t GetI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

constexpr uint32_t kImageHeader = 8;

// One entry more than the 640 columns, as DrawSprite fills up to and including x2, which can equal
// the view width.
int16_t g_clipTop[641], g_clipBottom[641];

}  // namespace

void ResetSprites() { SpriteCount = 0; }

void AddSectorSprites(Sector* sector) {
  // A sector may be reached more than once in a frame; the stamp keeps its things from being added
  // twice.
  if (sector->spriteFrame == FrameCount) return;
  sector->spriteFrame = FrameCount;
  for (const Thing* t = sector->thingList; t; t = t->sectorNext) ProjectSprite(t);
}

// Rejects by depth and angle before locking the resource, then checks each offset read from it
// against its size. A thing that fails a check is simply not shown.
void ProjectSprite(const Thing* thing) {
  if (SpriteCount >= kMaxSprites || !thing->state) return;
  const Fixed trx = thing->x - ViewX, try_ = thing->y - ViewY;
  // Depth along the view direction; t below is the sideways distance, positive to the right.
  const Fixed z = FixedMultiply(trx, ViewCosine) + FixedMultiply(try_, ViewSine);
  // Nearer than 4 units, or behind the viewer. This also bounds the scale, on which the sort key
  // in DrawSprites relies.
  if (z < 0x40000) return;
  const Fixed t = FixedMultiply(trx, ViewSine) - FixedMultiply(try_, ViewCosine);
  if (std::abs(static_cast<int64_t>(t)) > 4 * static_cast<int64_t>(z)) return;
  const uint32_t frame = thing->state->frame;
  // The upper 16 bits are the resource and the low 8 the entry: 0x00120003 means entry 3 of
  // resource 18.
  uint32_t id = frame >> 16, entryIndex = frame & 0xFF;
  if (id == 0) return;
  if (id >= kFirstFallbackSprite) {
    id = kFallbackSpriteResource;
    entryIndex = 0;
  }
  uint32_t size = 0;
  const uint8_t* res = LockShapeResource(id, &size);
  if (!res) return;
  // Once the lock has succeeded, each way out has to go through this.
  auto release = [&] { ReleaseResource(id, kTypeGraphics); };
  if (static_cast<uint64_t>(entryIndex) * 4 + 4 > size) return release();
  uint32_t entry = Get32(res + 4 * entryIndex);
  if (entry & 0x40000000u) {
    uint32_t table = entry & 0x3FFFFFFF;
    if (static_cast<uint64_t>(table) + 32 > size) return release();
    // Rounds to the nearest of eight directions: 0x90000000 is half a turn plus half of a 45
    // degree step. A thing facing the viewer comes to 22.5 degrees, which shifts down to rotation
    // 0.
    Angle r = (PointToAngle(trx, try_) - thing->angle + 0x90000000u) >> 29;
    entry = Get32(res + table + 4 * r);
  }
  const uint32_t image = entry & 0x3FFFFFFF;
  if (static_cast<uint64_t>(image) + kImageHeader > size) return release();
  const int32_t width = GetI16(res + image), left = GetI16(res + image + 4), top = GetI16(res + image + 6);
  if (width <= 0 || static_cast<uint64_t>(image) + kImageHeader + 2 * static_cast<uint64_t>(width) > size)
    return release();
  // Pixels per unit at this depth: 1.0 at 320 units in a view 640 wide.
  const Fixed scale = FixedDivide((ViewWidth / 2) << 16, z);
  const Fixed step = FixedDivide(kFixedOne, scale);
  int64_t x1 = ((static_cast<int64_t>(t) - (static_cast<int64_t>(left) << 16)) * scale >> 32) + ViewWidth / 2;
  if (x1 >= ViewWidth) return release();
  int64_t x2 = x1 + ((static_cast<int64_t>(width) * scale) >> 16);
  if (x2 <= 0) return release();
  auto* rec = static_cast<SpriteRecord*>(FrameAlloc(sizeof(SpriteRecord)));
  if (!rec) return release();
  rec->startColumn = 0;
  if (x1 < 0) {
    // Skips the source columns left of the view: with x1 at -10 and a step of 0.5, drawing starts
    // at column 5.
    rec->startColumn = static_cast<Fixed>(-static_cast<int64_t>(step) * x1);
    x1 = 0;
  }
  rec->x1 = static_cast<int32_t>(x1);
  rec->x2 = static_cast<int32_t>(std::min<int64_t>(x2, ViewWidth));
  rec->scale = scale;
  rec->columnStep = rec->rowStep = step;
  uint32_t light = 255;
  if (!(frame & kFrameBright) && thing->sector)
    light = std::min<uint32_t>(thing->sector->lightLevel + static_cast<uint32_t>(std::max(ExtraLight, 0)), 255);
  rec->flags = light | ((thing->flags & kThingShadow) ? kSpriteTranslucent : 0) | ((entry & 0x80000000u) ? kSpriteEntryFlag : 0);
  int64_t lift = (static_cast<int64_t>(top) << 16) + thing->z - ViewZ;
  // Rows grow downward, so height above the eye is taken from the centre row.
  rec->topRow = static_cast<int32_t>(CentreY - ((lift * scale) >> 32));
  rec->resource = id;
  rec->imageOffset = image;
  rec->thing = thing;
  Sprites[SpriteCount++] = rec;
  release();
}

// The output needs room for both runs and must not overlap them.
void MergeRuns(const uint32_t* a, uint32_t lengthA, const uint32_t* b, uint32_t lengthB, uint32_t* out) {
  uint32_t i = 0, j = 0;
  while (i < lengthA && j < lengthB) *out++ = a[i] < b[j] ? a[i++] : b[j++];
  while (i < lengthA) *out++ = a[i++];
  while (j < lengthB) *out++ = b[j++];
}

// Merges runs of 1, 2, 4 and so on, swapping the buffers after each pass, so the caller must use
// the returned pointer. Five keys take three passes and end in scratch.
uint32_t* MergeSortKeys(uint32_t* scratch, uint32_t* keys, uint32_t n) {
  if (n < 2) return keys;
  uint32_t* from = keys;
  uint32_t* to = scratch;
  for (uint32_t run = 1; run < n; run *= 2) {
    uint32_t i = 0;
    for (; i + 2 * run <= n; i += 2 * run) MergeRuns(from + i, run, from + i + run, run, to + i);
    // What is left is shorter than two full runs. Up to one run is already sorted and is copied;
    // more is merged as a full run and a short one.
    uint32_t rest = n - i;
    if (rest <= run) std::memcpy(to + i, from + i, rest * sizeof(uint32_t));
    else MergeRuns(from + i, run, from + i + run, rest - run, to + i);
    std::swap(from, to);
  }
  return from;
}

void DrawSprites() {
  if (SpriteCount == 0) return;
  auto* keys = static_cast<uint32_t*>(FrameAlloc(SpriteCount * 4));
  auto* scratch = static_cast<uint32_t*>(FrameAlloc(SpriteCount * 4));
  if (!keys || !scratch) return;
  // Scale in the upper 24 bits puts the farthest first; the index below keeps keys distinct and
  // finds the record again. The 4 unit minimum depth limits the scale to 80.0 in a view 640 wide,
  // which fits, and kMaxSprites must not exceed 256.
  for (uint32_t i = 0; i < SpriteCount; ++i) keys[i] = (static_cast<uint32_t>(Sprites[i]->scale) << 8) + i;
  const uint32_t* sorted = MergeSortKeys(scratch, keys, SpriteCount);
  for (uint32_t i = 0; i < SpriteCount; ++i) DrawSprite(*Sprites[sorted[i] & 255]);
}

// Narrows each column's open rows by the nearer walls, then draws the image's posts inside them.
void DrawSprite(const SpriteRecord& r) {
  const int H = ViewHeight;
  const int x1 = r.x1, x2 = std::min(r.x2, ViewWidth);
  if (x1 >= x2) return;
  for (int x = x1; x <= x2; ++x) {
    g_clipTop[x] = 0;
    g_clipBottom[x] = static_cast<int16_t>(H);
  }
  for (const DrawnWall* w = LastWall; w; w = w->previous) {
    // A wall whose largest scale is no greater than the sprite's is nowhere nearer, so it cannot
    // hide it.
    if (w->first > x2 || w->last < x1 || w->maxScale <= r.scale) continue;
    if (!(w->flags & (kWallTopSilhouette | kWallBottomSilhouette | kWallSolidSilhouette))) continue;
    // The wall is nearer at one end only, so the side of its line on which the thing stands
    // decides; a non-zero result leaves the sprite unclipped by it.
    if (w->minScale <= r.scale) {
      const WallSegment* s = w->segment;
      if (PointOnSide(r.thing->x, r.thing->y, DivLine{s->x1, s->y1, s->x1 - s->x2, s->y1 - s->y2}) != 0) continue;
    }
    const int from = std::max(x1, w->first), to = std::min(x2, w->last);
    for (int x = from; x <= to; ++x) {
      if (w->flags & kWallSolidSilhouette) {
        // A top clip at the view's height leaves no row open in this column.
        g_clipTop[x] = static_cast<int16_t>(H);
        continue;
      }
      // Only an edge still at its starting value is set, so the first wall in list order that
      // clips a column decides.
      if ((w->flags & kWallBottomSilhouette) && g_clipBottom[x] == H) g_clipBottom[x] = w->bottomSilhouette[x - w->first];
      if ((w->flags & kWallTopSilhouette) && g_clipTop[x] == 0) g_clipTop[x] = w->topSilhouette[x - w->first];
    }
  }
  ColumnLightTable = WallLightTable(r.flags & 0xFF, r.scale);
  // Without a translucency table the sprite is drawn solid.
  auto draw = (r.flags & kSpriteTranslucent) && TranslucencyTable ? DrawTranslucentColumn : DrawLitColumn;
  uint32_t size = 0;
  const uint8_t* res = LockShapeResource(r.resource, &size);
  if (!res) return;
  const uint64_t imageAt = r.imageOffset;
  if (imageAt + kImageHeader > size) return ReleaseResource(r.resource, kTypeGraphics);
  const uint8_t* image = res + imageAt;
  const uint64_t imageBytes = size - imageAt;
  const int32_t width = GetI16(image);
  if (width <= 0 || kImageHeader + 2 * static_cast<uint64_t>(width) > imageBytes)
    return ReleaseResource(r.resource, kTypeGraphics);
  Fixed u = r.startColumn;
  for (int x = x1; x < x2; ++x, u += r.columnStep) {
    const int32_t c = u >> 16;
    if (c < 0 || c >= width) continue;
    uint32_t post = Get16(image + kImageHeader + 2 * c);
    if (post == 0) continue;
    ColumnX = x;
    const int clipTop = std::max<int>(g_clipTop[x], 0), clipBottom = std::min<int>(g_clipBottom[x], H);
    for (; post + 4 <= imageBytes && image[post] != 255; post += 4) {
      const uint32_t top = image[post], length = image[post + 1], pixels = Get16(image + post + 2);
      int y1 = r.topRow + static_cast<int>((static_cast<int64_t>(r.scale) * top) >> 16);
      int y2 = y1 + static_cast<int>((static_cast<int64_t>(r.scale) * length) >> 16);
      if (!(y2 > clipTop && y1 <= clipBottom)) continue;
      // The whole part of v is the byte offset in the image and the low 16 bits the fraction, so
      // clipping rows at the top can simply add steps to it.
      Fixed v = static_cast<Fixed>(pixels << 16);
      if (y1 < clipTop) {
        v += (clipTop - y1) * r.rowStep;
        y1 = clipTop;
      }
      y2 = std::min(y2, clipBottom);
      int count = y2 - y1;
      if (count < 1) continue;
      // The drawer reads up to 128 bytes from the start row: keep them inside.
      const uint64_t from = static_cast<uint32_t>(v) >> 16;
      if (from >= imageBytes) continue;
      const uint64_t available = imageBytes - from;
      if (available < kWallColumnRows) {
        const uint32_t fraction = static_cast<uint32_t>(v) & 0xFFFF;
        // Rounds up the number of steps that still start inside the image: 10 bytes left at a step
        // of 0.5 allow 20 rows.
        const uint64_t rows = ((available << 16) - fraction + static_cast<uint32_t>(r.rowStep) - 1) / static_cast<uint32_t>(std::max(r.rowStep, 1));
        count = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(count), rows));
        if (count < 1) continue;
      }
      draw(y1, static_cast<Fixed>(static_cast<uint32_t>(v) & 0xFFFF), r.rowStep, image + from, count);
    }
  }
  ReleaseResource(r.resource, kTypeGraphics);
}
