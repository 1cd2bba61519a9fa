/*
 * Draws the player's view into the render buffer, once for each call of RenderView. The BSP is
 * walked from the eye outwards, and the still open columns of each wall are stored as records in a
 * per-frame pool. The stored walls are then drawn in that order, marking the floors and ceilings
 * they border and narrowing the open rows of each column; planes follow, then sprites. SetViewSize
 * fills the projection tables and has to run before the first view. The view globals, clip arrays
 * and lists are shared state, valid for one frame, so the order of the steps matters.
 */
#include "game/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/Geometry.h"
#include "game/Settings.h"
#include "game/Shell.h"
#include "game/Sprites.h"
#include "game/Player.h"
#include "game/Things.h"
#include "lib/Drawers.h"
#include "lib/Palette.h"

int ViewWidth = 640, ViewHeight = 480, ViewLeft = 0, ViewTop = 0;
Fixed ViewX = 0, ViewY = 0, ViewZ = 0;
Angle ViewAngle = 0;
Fixed ViewSine = 0, ViewCosine = kFixedOne;
int32_t ExtraLight = 0;
int CentreY = 240;
uint32_t FrameCount = 0;
DrawnWall* FirstWall = nullptr;
DrawnWall* LastWall = nullptr;
PlaneRecord* FirstPlane = nullptr;
// Columns already hidden by solid walls, as sorted ranges with a gap of at least one column
// between neighbours. A range at each end lies outside the view, which lets the searches run
// without a bounds check.
SolidRange SolidRanges[kMaxSolidRanges];
int SolidRangeCount = 0;

namespace {

constexpr int kWidths[kViewSizeCount] = {640, 640, 608, 576, 544, 512, 480, 448, 416, 384, 352, 320};
constexpr int kHeights[kViewSizeCount] = {480, 480, 456, 432, 408, 384, 360, 336, 312, 288, 264, 240};
// Texture rows per screen row in 16.16, which is 32768 * 640 / width. Each size thus spans 240 sky
// rows: 480 * 0.5 at full size, 240 * 1.0 at the smallest.
constexpr Fixed kSkySteps[kViewSizeCount] = {32768, 32768, 34492, 36408, 38550, 40960,
                                             43690, 46811, 50412, 54613, 59578, 65536};

// Tangents from -90 to +90 degrees in 4096 steps, so an index is the fine angle plus 90 degrees.
Fixed g_tangent[4096];
bool g_tangentBuilt = false;
bool g_lightsBuilt = false;
const Texture* g_sky = nullptr;
int g_angleToColumn[2048];
Angle g_columnToAngle[641];
Angle g_clipAngle = 0, g_doubleClip = 0;
// Twice the greatest view height, because looking up or down slides a window of ViewHeight rows
// along it.
Fixed g_rowSlopeAll[960];
Fixed g_columnDistance[640];
const uint8_t* g_planeLight[16][128];
const uint8_t* g_wallLight[16][48];
Fixed g_skyStep = 32768;

// Starts outside the -32 to 32 that SetupFrame clamps to, which forces the first frame to compute
// the horizon.
int g_cachedPitch = 1000;
Angle g_cachedAngle = 1;
const Fixed* g_rowSlope = g_rowSlopeAll;
Angle g_absoluteAngle[641];

alignas(16) uint8_t g_pool[kFramePoolBytes];
uint32_t g_poolUsed = 0;
PlaneRecord* g_lastPlane = nullptr;

// The open rows of column x are those strictly between g_topClip[x] and g_bottomClip[x]. Walls
// only ever narrow them during a frame.
int16_t g_topClip[640], g_bottomClip[640];
// For each row, the column where its current floor or ceiling span began; DrawPlane writes it and
// DrawPlaneRow reads it.
int g_spanStart[480];
Fixed g_baseXStep = 0, g_baseYStep = 0;

// The segment being stored.
const WallSegment* g_segment = nullptr;
// Absolute angle to the segment's first vertex before clipping to the view; StoreWallRange needs
// the true vertex for distance and texture offset.
Angle g_firstVertexAngle = 0;

uint8_t g_translucency[65536];

// The pool holds at least as many planes, and walls with both silhouettes, as 512 KB
// holds of the packed records (2,588 and 124 bytes, 2 bytes a silhouette column).
constexpr uint32_t Rounded(size_t bytes) { return static_cast<uint32_t>((bytes + 15) & ~size_t{15}); }
// Works out to at least 202 planes and, on the next line, 4096 walls with two one-column
// silhouettes each.
static_assert(kFramePoolBytes / Rounded(sizeof(PlaneRecord)) >= 524288 / 2588);
static_assert(kFramePoolBytes / (Rounded(sizeof(DrawnWall)) + 2 * Rounded(2)) >= 524288 / (124 + 4));

// Higher darkness picks a lower table: 0 gives table 31 and 31 gives table 0. Out-of-range values
// are clamped, so callers can pass plain differences.
const uint8_t* LightTable(int darkness) {
  darkness = std::clamp(darkness, 0, 31);
  return LightTables + 256 * (31 - darkness);
}

void BuildTangents() {
  if (g_tangentBuilt) return;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < 4096; ++i) {
    // Sampling in the middle of each step keeps the angle off +-90 degrees, where the tangent has
    // no value; the first entry is about -2607.6.
    double t = std::tan((i + 0.5) * pi / 4096 - pi / 2) * 65536.0;
    t = std::clamp(t, -2147483647.0, 2147483647.0);
    g_tangent[i] = static_cast<Fixed>(t);
  }
  g_tangentBuilt = true;
}

bool SameTexture(uint32_t a, uint32_t b) { return a == b; }

const Texture* TextureByNumber(uint32_t n) {
  if (n == kNoIndex || n >= Level.textures.count) return nullptr;
  return Level.textures.textures[n];
}

// Unlike TextureByNumber, falls back to texture 0 for a bad number and records that in flags, so a
// wall part stays drawable. The result is null only when the level has no textures.
const Texture* PartTexture(uint32_t n, uint32_t missingFlag, uint32_t* flags) {
  if (n == kNoIndex || n >= Level.textures.count) {
    *flags |= missingFlag;
    return Level.textures.count ? Level.textures.textures[0] : nullptr;
  }
  return Level.textures.textures[n];
}

// The side of the view point against the segment's line, whose sectors the walk
// compares; the back sector of a one-sided segment is closed.
struct SectorView {
  Fixed floor, ceiling;
  uint32_t floorTexture, ceilingTexture, light;
};

SectorView ViewOf(const Sector* s) {
  if (!s) return SectorView{0, 0, 0, 0, 0};  // closed, and textured so it never reads as sky
  return SectorView{s->floorHeight, s->ceilingHeight, s->floorTexture, s->ceilingTexture, s->lightLevel};
}

// Screen rows per map unit where column x meets the wall. With a 640-wide view, a wall met head-on
// at distance 160.0 gives 320 / 160 = 2.0 straight ahead.
Fixed ScaleAt(int x, Angle normal, Fixed distance) {
  Angle a = g_columnToAngle[x];
  Fixed numerator = FixedMultiply((ViewWidth / 2) << 16, FineCosine[(ViewAngle - normal + a) >> kFineAngleShift]);
  Fixed denominator = FixedMultiply(distance, FineCosine[a >> kFineAngleShift]);
  if (denominator <= 0) return kFixedMax;
  Fixed s = FixedDivide(numerator, denominator);
  // At least 1, since DrawWallRange divides by the scale.
  return std::max(s, 1);
}

// Records columns first to last of g_segment for drawing. AddSegment must have set g_segment and
// g_firstVertexAngle. When the pool is full the range is left out of the list.
void StoreWallRange(int first, int last) {
  if (first > last || !g_segment->frontSector) return;
  auto* w = static_cast<DrawnWall*>(FrameAlloc(sizeof(DrawnWall)));
  if (!w) return;
  // The pool is reused each frame without clearing, so the links, silhouette pointers and parts
  // would otherwise hold old data.
  std::memset(static_cast<void*>(w), 0, sizeof *w);
  w->previous = LastWall;
  if (LastWall) LastWall->next = w; else FirstWall = w;
  LastWall = w;
  const WallSegment* seg = g_segment;
  const Line* line = seg->line;
  if (line) seg->line->flags |= kLineSeen;
  w->first = first;
  w->last = last;
  w->segment = seg;
  const Side* side = seg->side;
  const uint32_t lineFlags = line ? line->flags : 0;
  const Fixed rowOffset = side ? side->yOffset : 0;
  SectorView front = ViewOf(seg->frontSector), back = ViewOf(seg->backSector);
  const bool twoSided = seg->backSector != nullptr;
  // From here on heights are relative to the eye: positive is above it, negative below.
  const Fixed frontFloor = front.floor - ViewZ, frontCeiling = front.ceiling - ViewZ;
  const Fixed backFloor = back.floor - ViewZ, backCeiling = back.ceiling - ViewZ;
  // A back sector shut to zero height shows no floor or ceiling beyond, so it must not suppress
  // the front planes below.
  const bool backOpen = twoSided && back.ceiling != back.floor;

  w->floorFlat = TextureByNumber(front.floorTexture);
  w->ceilingFlat = TextureByNumber(front.ceilingTexture);
  uint32_t flags = 0;
  // The floor is skipped when neither side has a texture, when it is level with or above the eye,
  // or when it runs on unchanged into an open back sector. In the last case a wall further away
  // marks it.
  bool noFloor = (front.floorTexture == kNoIndex && back.floorTexture == kNoIndex) ||
                 (frontFloor >= 0 && front.floorTexture != kNoIndex) ||
                 (backOpen && SameTexture(back.floorTexture, front.floorTexture) && back.floor == front.floor &&
                  back.light == front.light);
  if (!noFloor) flags |= (front.floorTexture == kNoIndex ? kWallNoFloorTexture : kWallMarkFloor) | kWallBottomClip;
  w->floorHeight = w->bottomClipHeight = frontFloor;
  // Mirrors the floor test, but a textured ceiling must be at least 1.0 above the eye. An
  // untextured one passes at any height and is marked as sky instead of as a plane.
  bool noCeiling = (front.ceilingTexture == kNoIndex && back.ceilingTexture == kNoIndex) ||
                   (frontCeiling < kFixedOne && front.ceilingTexture != kNoIndex) ||
                   (backOpen && SameTexture(back.ceilingTexture, front.ceilingTexture) &&
                    back.ceiling == front.ceiling && back.light == front.light);
  if (!noCeiling) flags |= (front.ceilingTexture == kNoIndex ? kWallSky : kWallMarkCeiling) | kWallTopClip;
  w->ceilingHeight = w->topClipHeight = frontCeiling;
  w->part[0].top = frontCeiling;

  if (twoSided) {
    const bool bothSky = front.ceilingTexture == kSkyTexture && back.ceilingTexture == kSkyTexture;
    if (backFloor > frontFloor) {
      const Texture* t = PartTexture(side ? side->lowerTexture : kNoIndex, kWallLowerMissing, &flags);
      // The texture hangs from the top of the step, or from the front ceiling when unpegged, so
      // that it lines up with neighbouring walls.
      w->part[1] = WallPart{backFloor, frontFloor, ((lineFlags & kLineLowerUnpegged) ? frontCeiling : backFloor) + rowOffset, t};
      flags |= kWallDrawPart2 | kWallBottomClip;
      w->bottomClipHeight = backFloor;
    }
    // Between two sky sectors the step is left out, so the sky shows no edge there.
    if (backCeiling < frontCeiling && !bothSky) {
      const Texture* t = PartTexture(side ? side->upperTexture : kNoIndex, kWallUpperMissing, &flags);
      // Normally the texture's last row sits on the back ceiling and moves with it. With that
      // ceiling at 72, the front at 104 and a height of 128, the texture top is 200, so drawing
      // begins at row 96 and reaches row 128 at the lower edge.
      Fixed top = (lineFlags & kLineUpperUnpegged) ? frontCeiling
                                                  : backCeiling + static_cast<Fixed>((t ? t->height : 0) << 16);
      w->part[0] = WallPart{frontCeiling, backCeiling, top + rowOffset, t};
      flags |= kWallDrawPart1 | kWallTopClip;
      w->topClipHeight = backCeiling;
    }
    if (backFloor < frontCeiling && backCeiling > frontFloor) {
      // A floor edge can hide things behind it if it rises above the eye, or if it lies below the
      // eye and the floor drops away beyond. A step up that stays below the eye needs no
      // silhouette.
      if ((backFloor > 0 && frontFloor < backFloor) || (frontFloor < 0 && backFloor < frontFloor))
        flags |= kWallBottomSilhouette;
      if (!bothSky && ((backCeiling <= 0 && backCeiling < frontCeiling) || (frontCeiling > 0 && backCeiling > frontCeiling)))
        flags |= kWallTopSilhouette;
      uint32_t bytes = static_cast<uint32_t>(last - first + 1) * 2;
      if (flags & kWallBottomSilhouette) {
        w->bottomSilhouette = static_cast<int16_t*>(FrameAlloc(bytes));
        // Without room for the array the flag must go too, because DrawWallRange writes through
        // the pointer whenever it is set.
        if (!w->bottomSilhouette) flags &= ~kWallBottomSilhouette;
      }
      if (flags & kWallTopSilhouette) {
        w->topSilhouette = static_cast<int16_t*>(FrameAlloc(bytes));
        if (!w->topSilhouette) flags &= ~kWallTopSilhouette;
      }
    } else {
      flags |= kWallSolidSilhouette;
    }
  } else {
    const Texture* t = PartTexture(side ? side->middleTexture : kNoIndex, kWallUpperMissing, &flags);
    Fixed top = (lineFlags & kLineLowerUnpegged) ? frontFloor + static_cast<Fixed>((t ? t->height : 0) << 16)
                                                 : frontCeiling;
    w->part[0] = WallPart{frontCeiling, frontFloor, top + rowOffset, t};
    flags |= kWallDrawPart1 | kWallSolidSilhouette;
  }
  if (!Level.textures.count) flags &= ~(kWallDrawPart1 | kWallDrawPart2);
  w->flags = flags;

  uint32_t light = front.light;
  // The flash raises light to 240 at most and leaves brighter sectors alone: 200 plus 64 gives
  // 240, while 250 stays 250.
  if (light < 240) light = std::min<uint32_t>(light + static_cast<uint32_t>(std::max(ExtraLight, 0)), 240);
  w->light = light;

  const Angle normal = seg->angle + kAngle90;
  Angle offsetAngle = normal - g_firstVertexAngle;
  // Angles wrap as unsigned numbers, so a difference above 180 degrees is a small negative one;
  // negating it gives the size of the angle.
  if (offsetAngle > kAngle180) offsetAngle = 0u - offsetAngle;
  if (offsetAngle > kAngle90) offsetAngle = kAngle90;
  const Fixed hypotenuse = ExactDistance(seg->x1 - ViewX, seg->y1 - ViewY);
  // Perpendicular distance from the eye to the wall's endless line: the length to the first vertex
  // times the cosine of its angle off the normal.
  w->distance = FixedMultiply(hypotenuse, FineSine[(kAngle90 - offsetAngle) >> kFineAngleShift]);

  w->scaleFirst = ScaleAt(first, normal, w->distance);
  w->scaleLast = last > first ? ScaleAt(last, normal, w->distance) : w->scaleFirst;
  // Scale is linear across the screen for a flat wall, so a constant step is enough. The division
  // rounds towards zero, which keeps the stepped value between both ends.
  w->scaleStep = last > first ? (w->scaleLast - w->scaleFirst) / (last - first) : 0;
  w->minScale = std::min(w->scaleFirst, w->scaleLast);
  w->maxScale = std::max(w->scaleFirst, w->scaleLast);

  if (flags & (kWallDrawPart1 | kWallDrawPart2)) {
    Fixed along = FixedMultiply(hypotenuse, FineSine[offsetAngle >> kFineAngleShift]);
    Fixed offset = seg->offset + (side ? side->xOffset : 0);
    // Texture position at the foot of the perpendicular from the eye. A normal to the left of the
    // first vertex puts the foot before the wall's start, so the distance is subtracted.
    w->textureOffset = (normal - g_firstVertexAngle) < kAngle180 ? offset - along : offset + along;
    w->textureAngle = ViewAngle - normal + kAngle90;
  }
}

// Stores the parts of a solid wall not yet hidden, then merges its columns into SolidRanges. With
// 100 to 199 hidden, a wall over 50 to 299 stores 50 to 99 and 200 to 299, leaving one range of 50
// to 299.
void ClipSolidWall(int first, int last) {
  // Finds the first range that ends at or after first - 1, so one that merely touches the wall is
  // extended rather than duplicated.
  int s = 0;
  while (SolidRanges[s].last < first - 1) ++s;
  if (first < SolidRanges[s].first) {
    if (last < SolidRanges[s].first - 1) {
      StoreWallRange(first, last);
      if (SolidRangeCount < kMaxSolidRanges) {
        std::memmove(&SolidRanges[s + 1], &SolidRanges[s], sizeof(SolidRange) * static_cast<size_t>(SolidRangeCount - s));
        SolidRanges[s] = SolidRange{first, last};
        ++SolidRangeCount;
      }
      return;
    }
    StoreWallRange(first, SolidRanges[s].first - 1);
    SolidRanges[s].first = first;
  }
  if (last <= SolidRanges[s].last) return;
  int next = s;
  bool swallowed = false;
  // Each further range the wall reaches or touches is joined in, and only the gap before it is
  // visible.
  while (last >= SolidRanges[next + 1].first - 1) {
    StoreWallRange(SolidRanges[next].last + 1, SolidRanges[next + 1].first - 1);
    ++next;
    if (last <= SolidRanges[next].last) {
      SolidRanges[s].last = SolidRanges[next].last;
      swallowed = true;
      break;
    }
  }
  if (!swallowed) {
    StoreWallRange(SolidRanges[next].last + 1, last);
    SolidRanges[s].last = last;
  }
  // Ranges s + 1 to next are now part of range s, so the rest move down over them.
  if (next != s) {
    std::memmove(&SolidRanges[s + 1], &SolidRanges[next + 1], sizeof(SolidRange) * static_cast<size_t>(SolidRangeCount - next - 1));
    SolidRangeCount -= next - s;
  }
}

// Same walk as ClipSolidWall but SolidRanges stays as it is, since what lies behind an opening can
// still be seen.
void ClipPassWall(int first, int last) {
  int s = 0;
  while (SolidRanges[s].last < first - 1) ++s;
  if (first < SolidRanges[s].first) {
    if (last < SolidRanges[s].first - 1) {
      StoreWallRange(first, last);
      return;
    }
    StoreWallRange(first, SolidRanges[s].first - 1);
  }
  if (last <= SolidRanges[s].last) return;
  while (last >= SolidRanges[s + 1].first - 1) {
    StoreWallRange(SolidRanges[s].last + 1, SolidRanges[s + 1].first - 1);
    ++s;
    if (last <= SolidRanges[s].last) return;
  }
  StoreWallRange(SolidRanges[s].last + 1, last);
}

// Clips two absolute angles (a1 left of a2) to the field of view and gives their
// columns; false when the span lies outside it.
bool ClipToView(Angle a1, Angle a2, int* x1, int* x2) {
  // Unsigned angles make one comparison catch both sides. With a clip angle of 45, a span from 60
  // to 30 gives t = 105, which is 15 past 90; that is less than the span of 30, so the left end is
  // cut to 45. An excess of the whole span or more means nothing is in view.
  Angle span = a1 - a2;
  a1 -= ViewAngle;
  a2 -= ViewAngle;
  Angle t = a1 + g_clipAngle;
  if (t > g_doubleClip) {
    t -= g_doubleClip;
    if (t >= span) return false;
    a1 = g_clipAngle;
  }
  t = g_clipAngle - a2;
  if (t > g_doubleClip) {
    t -= g_doubleClip;
    if (t >= span) return false;
    a2 = 0u - g_clipAngle;
  }
  *x1 = AngleToColumn(a1);
  *x2 = AngleToColumn(a2);
  return true;
}

void AddSegment(const WallSegment* seg) {
  Angle a1 = PointToAngle(seg->x1 - ViewX, seg->y1 - ViewY);
  Angle a2 = PointToAngle(seg->x2 - ViewX, seg->y2 - ViewY);
  if (a1 - a2 >= kAngle180) return;  // a back face
  g_firstVertexAngle = a1;
  int x1 = 0, x2 = 0;
  // The right column is exclusive, so segments sharing a vertex don't overlap, and one that covers
  // no column is dropped.
  if (!ClipToView(a1, a2, &x1, &x2) || x2 <= x1) return;
  g_segment = seg;
  const Sector* front = seg->frontSector;
  const Sector* back = seg->backSector;
  if (!front) return;
  // No gap is left between the two sectors, so the wall hides everything behind it.
  if (!back || back->ceilingHeight <= front->floorHeight || back->floorHeight >= front->ceilingHeight) {
    ClipSolidWall(x1, x2 - 1);
    return;
  }
  // Nothing differs across the line and it has no middle texture, so there is nothing to draw or
  // clip.
  if (back->ceilingHeight == front->ceilingHeight && back->floorHeight == front->floorHeight &&
      back->ceilingTexture == front->ceilingTexture && back->floorTexture == front->floorTexture &&
      back->lightLevel == front->lightLevel && seg->side && seg->side->middleTexture == 0)
    return;
  ClipPassWall(x1, x2 - 1);
}

// Tells whether some column the box spans is still open. The eye's place among nine zones around
// the box picks the two corners that bound its outline; from inside the box the answer is yes.
bool BoxVisible(const Fixed* box) {
  int bx = ViewX <= box[kBoxLeft] ? 0 : ViewX < box[kBoxRight] ? 1 : 2;
  int by = ViewY >= box[kBoxTop] ? 0 : ViewY > box[kBoxBottom] ? 1 : 2;
  if (bx == 1 && by == 1) return true;
  // The two corners bounding the box's silhouette, as (x side, y side).
  static const int kCorners[3][3][4] = {
      {{kBoxRight, kBoxTop, kBoxLeft, kBoxBottom}, {kBoxRight, kBoxTop, kBoxLeft, kBoxTop}, {kBoxRight, kBoxBottom, kBoxLeft, kBoxTop}},
      {{kBoxLeft, kBoxTop, kBoxLeft, kBoxBottom}, {0, 0, 0, 0}, {kBoxRight, kBoxTop, kBoxRight, kBoxBottom}},
      {{kBoxLeft, kBoxTop, kBoxRight, kBoxBottom}, {kBoxLeft, kBoxBottom, kBoxRight, kBoxBottom}, {kBoxLeft, kBoxBottom, kBoxRight, kBoxTop}},
  };
  const int* c = kCorners[by][bx];
  Angle a1 = PointToAngle(box[c[0]] - ViewX, box[c[1]] - ViewY);
  Angle a2 = PointToAngle(box[c[2]] - ViewX, box[c[3]] - ViewY);
  if (a1 - a2 >= kAngle180) std::swap(a1, a2);
  if (a1 - a2 >= kAngle180) return true;
  int x1 = 0, x2 = 0;
  if (!ClipToView(a1, a2, &x1, &x2)) return false;
  if (x1 == x2) return false;
  --x2;
  int s = 0;
  while (SolidRanges[s].last < x2) ++s;
  // One range is enough to test, because touching ranges are merged as they are added.
  return !(x1 >= SolidRanges[s].first && x2 <= SolidRanges[s].last);
}

void RenderLeaf(const BspLeaf* leaf) {
  if (leaf->sector) AddSectorSprites(leaf->sector);
  for (uint32_t i = 0; i < leaf->segmentCount; ++i) AddSegment(&leaf->firstSegment[i]);
}

// Visits the eye's own side first and then the far side, if its box can still be seen. Both
// SolidRanges and the drawing order depend on nearer walls coming first.
void RenderBspSubtree(const BspChild& child, int depth) {
  if (child.leaf) {
    RenderLeaf(child.leaf);
    return;
  }
  const BspNode* node = child.node;
  if (!node || depth > 64) return;
  int side = PointOnSide(ViewX, ViewY, DivLine{node->x, node->y, node->dx, node->dy});
  RenderBspSubtree(node->child[side], depth + 1);
  if (BoxVisible(node->box[side ^ 1])) RenderBspSubtree(node->child[side ^ 1], depth + 1);
}

void RenderBsp() {
  ++FrameCount;
  SolidRangeCount = 2;
  // These two end ranges cover the columns left and right of the view; the clip loops rely on them
  // to stop.
  SolidRanges[0] = SolidRange{-32767, -1};
  SolidRanges[1] = SolidRange{ViewWidth, 32767};
  if (Level.root) {
    RenderBspSubtree(BspChild{Level.root, nullptr}, 0);
  } else if (Level.leafCount) {
    // A level without nodes is drawn from its first leaf alone.
    RenderLeaf(&Level.leaves[0]);
  }
}

PlaneRecord* NewPlane(Fixed height, const Texture* flat, uint32_t light, int x, int last) {
  auto* p = static_cast<PlaneRecord*>(FrameAlloc(sizeof(PlaneRecord)));
  if (!p) return nullptr;
  int n = std::min(641, (ViewWidth + 8) & ~7);
  for (int i = 0; i < n; ++i) p->column[i] = kPlaneEmpty;
  for (int i = n; i < 641; ++i) p->column[i] = kPlaneEmpty;
  p->height = height;
  p->flat = flat;
  p->light = light;
  p->first = x;
  p->last = last;
  p->next = nullptr;
  if (g_lastPlane) g_lastPlane->next = p; else FirstPlane = p;
  g_lastPlane = p;
  return p;
}

// Looks for a matching plane whose column x is still free, since a plane holds one run of rows per
// column. The search starts after from, which MarkPlane has already tested.
PlaneRecord* FindPlane(PlaneRecord* from, Fixed height, const Texture* flat, int x, int last, uint32_t light) {
  for (PlaneRecord* p = from ? from->next : FirstPlane; p; p = p->next) {
    if (p->height == height && p->flat == flat && p->light == light && p->column[x] == kPlaneEmpty) {
      p->first = std::min(p->first, x);
      // Widened to the end of the wall in advance; columns that stay unmarked remain empty and
      // DrawPlane passes over them.
      p->last = std::max(p->last, last);
      return p;
    }
  }
  return NewPlane(height, flat, light, x, last);
}

void MarkPlane(PlaneRecord** current, Fixed height, const Texture* flat, uint32_t light, int x, int last, int top,
               int bottom) {
  PlaneRecord* p = *current;
  if (!p || p->height != height || p->flat != flat || p->light != light || p->column[x] != kPlaneEmpty)
    p = FindPlane(p, height, flat, x, last, light);
  if (!p) return;
  *current = p;
  p->first = std::min(p->first, x);
  p->last = std::max(p->last, x);
  // Top row in the high half, bottom row in the low half: rows 240 to 479 become 0x00F001DF.
  p->column[x] = static_cast<uint32_t>(top) << 16 | static_cast<uint32_t>(bottom);
}

int ScreenY(Fixed scale, Fixed height) { return CentreY - (FixedMultiply(scale, height) >> 16); }

void DrawWallPart(const WallPart& part, Fixed scale, Fixed inverse, int column, int x) {
  const Texture* t = part.texture;
  if (!t) return;
  int y1 = ScreenY(scale, part.top), y2 = ScreenY(scale, part.bottom);
  Fixed v = part.textureTop - part.top;
  if (!(g_bottomClip[x] > y1 && g_topClip[x] + 1 <= y2)) return;
  if (y1 < g_topClip[x] + 1) {
    // Rows cut off at the top must still advance the texture, or it would slide. Twenty hidden
    // rows at scale 2.0 skip 10 texture rows.
    v += (g_topClip[x] + 1 - y1) * inverse;
    y1 = g_topClip[x] + 1;
  }
  y2 = std::min<int>(y2, g_bottomClip[x]);
  if (y2 - y1 <= 0) return;
  // The mask wraps columns to the texture, negative ones included, and needs a power-of-two width.
  uint32_t mask = t->wallLayout.width - 1;
  const uint8_t* source = t->pixels.wall + (static_cast<uint32_t>(column) & mask) * t->wallLayout.height;
  DrawLitColumn(y1, v, inverse, source, y2 - y1);
}

// Draws a stored wall column by column. Parts and planes use the clip rows left by nearer walls,
// so this wall's own clips are written only after them.
void DrawWallRange(DrawnWall* w) {
  PlaneRecord* floorPlane = FirstPlane;
  PlaneRecord* ceilingPlane = FirstPlane;
  const Texture* sky = g_sky;
  Fixed scale = w->scaleFirst;
  const int H = ViewHeight;
  for (int x = w->first; x <= w->last; ++x, scale += w->scaleStep) {
    ColumnX = x;
    const int topClip = g_topClip[x], bottomClip = g_bottomClip[x];
    if (w->flags & (kWallDrawPart1 | kWallDrawPart2)) {
      uint32_t fine = ((w->textureAngle + g_columnToAngle[x]) >> kFineAngleShift) & 4095;
      // The tangent of the column's angle off the normal, times the distance, is how far the hit
      // lies from the foot of the perpendicular; columns to the left come earlier in the texture.
      int column = (w->textureOffset - FixedMultiply(g_tangent[fine], w->distance)) >> 16;
      ColumnLightTable = WallLightTable(w->light, scale);
      Fixed inverse = FixedDivide(kFixedOne, scale);
      if (w->flags & kWallDrawPart1) DrawWallPart(w->part[0], scale, inverse, column, x);
      if (w->flags & kWallDrawPart2) DrawWallPart(w->part[1], scale, inverse, column, x);
    }
    if ((w->flags & kWallMarkFloor) && w->floorFlat) {
      int top = std::max(ScreenY(scale, w->floorHeight), topClip + 1);
      int bottom = bottomClip - 1;
      if (bottom >= top) MarkPlane(&floorPlane, w->floorHeight, w->floorFlat, w->light, x, w->last, top, bottom);
    }
    if ((w->flags & kWallMarkCeiling) && w->ceilingFlat) {
      int bottom = std::min(ScreenY(scale, w->ceilingHeight) - 1, bottomClip - 1);
      if (bottom >= topClip + 1)
        MarkPlane(&ceilingPlane, w->ceilingHeight, w->ceilingFlat, w->light, x, w->last, topClip + 1, bottom);
    }
    if (w->flags & (kWallBottomClip | kWallBottomSilhouette)) {
      // Clamped to the old clip, so that a nearer wall's limit is never loosened.
      int y = std::clamp(ScreenY(scale, w->bottomClipHeight), 0, bottomClip);
      if (w->flags & kWallBottomSilhouette) w->bottomSilhouette[x - w->first] = static_cast<int16_t>(y);
      if (w->flags & kWallBottomClip) g_bottomClip[x] = static_cast<int16_t>(y);
    }
    if (w->flags & (kWallTopClip | kWallTopSilhouette)) {
      int y = std::clamp(ScreenY(scale, w->topClipHeight) - 1, topClip, H - 1);
      // The clip array holds the last covered row, the silhouette the first open one, hence the
      // added 1.
      if (w->flags & kWallTopSilhouette) w->topSilhouette[x - w->first] = static_cast<int16_t>(y + 1);
      if (w->flags & kWallTopClip) g_topClip[x] = static_cast<int16_t>(y);
    }
    if ((w->flags & kWallSky) && sky) {
      // Sky above the wall, down to where its ceiling would be.
      int y = std::min(ScreenY(scale, w->ceilingHeight), bottomClip);
      if (topClip + 1 < y) {
        // The angle's top bits give 1024 steps a turn, so the 512 columns go round twice.
        const uint8_t* source = sky->pixels.wall + ((g_absoluteAngle[x] >> 22) & 511) * kSkyColumnRows;
        // At level pitch row 0 starts at sky row 120 in each view size. CentreY moves with the
        // pitch and carries the sky along.
        DrawSkyColumn(topClip + 1, (H - CentreY + topClip + 1) * g_skyStep, g_skyStep, source, y - (topClip + 1));
      }
    }
  }
}

// Draws row y from its stored start up to but not including endX. Distance comes from the row's
// slope times the height from the eye, and is lengthened along the slanted ray of the first
// column.
void DrawPlaneRow(int y, int endX, Fixed distanceFactor, uint32_t block) {
  int start = g_spanStart[y];
  if (endX <= start) return;
  Fixed distance = FixedMultiply(g_rowSlope[y], distanceFactor);
  Fixed length = FixedMultiply(distance, g_columnDistance[start]);
  uint32_t fine = g_absoluteAngle[start] >> kFineAngleShift;
  Fixed u = ViewX + FixedMultiply(FineCosine[fine], length);
  Fixed v = -ViewY - FixedMultiply(FineSine[fine], length);
  // Light changes every 16 map units: a distance of 160.0 uses entry 10.
  SpanLightTable = g_planeLight[block][std::min<uint32_t>(static_cast<uint32_t>(distance) >> 20, 127)];
  DrawSpan(y, start, endX - start, u, v, FixedMultiply(distance, g_baseXStep), FixedMultiply(distance, g_baseYStep));
}

// Turns a plane's columns of rows into horizontal spans by comparing each column with the one
// before. Going from rows 10 to 20 to rows 12 to 25 draws rows 10 and 11 up to x and starts rows
// 21 to 25 there.
void DrawPlane(PlaneRecord* p) {
  if (!p->flat || p->first > p->last) return;
  SetSpanTextureSize(p->flat->width, p->flat->height);
  SpanFlat = p->flat->pixels.flat;
  const Fixed factor = std::abs(p->height);
  const uint32_t block = std::min<uint32_t>(p->light >> 4, 15);
  // An empty column past the right end lets the last pass finish the open spans. The array's 641
  // entries leave room for it when the last column is 639.
  p->column[p->last + 1] = kPlaneEmpty;
  int t1 = 479, b1 = 0;
  for (int x = p->first; x <= p->last + 1; ++x) {
    const uint32_t c = p->column[x];
    const bool empty = c == kPlaneEmpty;
    const int t2 = static_cast<int>(c >> 16), b2 = static_cast<int>(c & 0xFFFF);
    if (t2 == t1 && b2 == b1) continue;
    if (t2 > t1) {
      int end = std::min(b1, t2 - 1);
      for (int y = t1; y <= end; ++y) DrawPlaneRow(y, x, factor, block);
      // Rows drawn here are taken off the old run, so that the bottom test below doesn't draw them
      // again.
      t1 = std::max(t1, end + 1);
    }
    if (t2 < t1 && !empty)
      for (int y = t2, end = std::min(b2, t1 - 1); y <= end; ++y) g_spanStart[y] = x;
    if (b2 < b1) {
      int end = std::max(t1, b2 + 1);
      for (int y = b1; y >= end; --y) DrawPlaneRow(y, x, factor, block);
      b1 = std::min(b1, end - 1);
    }
    if (b2 > b1 && !empty)
      for (int y = std::max(t2, b1 + 1); y <= b2; ++y) g_spanStart[y] = x;
    t1 = t2;
    b1 = b2;
  }
}

void DrawViewContents() {
  if (!FirstWall) return;
  for (int x = 0; x < ViewWidth; ++x) {
    g_topClip[x] = -1;
    g_bottomClip[x] = static_cast<int16_t>(ViewHeight);
  }
  for (DrawnWall* w = FirstWall; w; w = w->next) DrawWallRange(w);
  if (FirstPlane) {
    uint32_t fine = (ViewAngle - kAngle90) >> kFineAngleShift;
    // One column to the right moves the sample along the view's right-hand direction by distance /
    // (width / 2), as half the view spans 45 degrees.
    g_baseXStep = FineCosine[fine] / (ViewWidth / 2);
    g_baseYStep = -(FineSine[fine] / (ViewWidth / 2));
    for (PlaneRecord* p = FirstPlane; p; p = p->next) DrawPlane(p);
  }
  DrawSprites();
}

void SetupFrame() {
  const Thing* body = Player.thing;
  ViewX = body->x;
  ViewY = body->y;
  ViewZ = Player.viewZ;
  ExtraLight = static_cast<int32_t>(Player.flashLight);
  int pitch = std::clamp(Player.lookOffset >> 16, -32, 32);
  if (pitch != g_cachedPitch) {
    g_cachedPitch = pitch;
    const int shift = ViewHeight * pitch / 64;
    CentreY = ViewHeight / 2 + shift;
    // At height 480, pitch 32 puts the horizon at row 480 and starts at slope 0; pitch -32 puts it
    // at row 0 and starts at slope 480. Both stay inside the table.
    g_rowSlope = g_rowSlopeAll + (ViewHeight / 2 - shift);
  }
  // Clearing the low 23 bits makes the view turn in 512 steps, and means a cached angle of 1 can't
  // match.
  Angle angle = body->angle & ~((1u << 23) - 1);
  if (angle != g_cachedAngle) {
    g_cachedAngle = ViewAngle = angle;
    ViewSine = FineSine[angle >> kFineAngleShift];
    ViewCosine = FineCosine[angle >> kFineAngleShift];
    for (int x = 0; x <= ViewWidth; ++x) g_absoluteAngle[x] = g_columnToAngle[x] + angle;
  }
  // Rows below the view repeat its last row, so each pointer in the table stays within the view.
  for (int i = 0; i < kViewRows; ++i)
    ViewRowPointers[i] = RenderBuffer + (ViewTop + std::min(i, ViewHeight - 1)) * kViewPitch + ViewLeft;
}

}  // namespace

// Sixteen light levels by scale in sixteenths: scale 1.0 is entry 16, and from 3.0 up the last
// entry serves.
const uint8_t* WallLightTable(uint32_t light, Fixed scale) {
  return g_wallLight[std::min<uint32_t>(light >> 4, 15)][std::min<uint32_t>(static_cast<uint32_t>(scale) >> 12, 47)];
}

// Takes the next 16-byte aligned piece of the pool, or gives null when too little is left. Nothing
// is freed singly; RenderView empties the whole pool, so no pointer may outlive its frame.
void* FrameAlloc(uint32_t bytes) {
  uint32_t size = (bytes + 15) & ~15u;
  if (size > kFramePoolBytes - g_poolUsed) return nullptr;
  void* p = g_pool + g_poolUsed;
  g_poolUsed += size;
  return p;
}

const Texture* SkyTexture() {
  for (uint32_t i = 0; i < Level.textures.count; ++i) {
    const Texture* t = Level.textures.textures[i];
    if (t->width == kSkyColumnRows && t->height == kSkyColumnRows) return t;
  }
  return nullptr;
}

// Takes an angle relative to the view, 0 ahead and positive to the left. The mask folds angles
// behind the eye onto the front, so clip with ClipToView first.
int AngleToColumn(Angle relative) { return g_angleToColumn[((relative + kAngle90) >> 20) & 2047]; }

Angle ColumnAngle(int x) { return g_columnToAngle[std::clamp(x, 0, ViewWidth)]; }

// Builds the table on first use, so it works before SetViewSize has run.
Fixed FineTangent(uint32_t index) {
  BuildTangents();
  return g_tangent[index & 4095];
}

void SetViewSize() {
  BuildTangents();
  const uint32_t size = std::min<uint32_t>(ViewSize, kViewSizeCount - 1);
  const int W = kWidths[size], H = kHeights[size];
  ViewWidth = W;
  ViewHeight = H;
  ViewLeft = (640 - W) / 2;
  ViewTop = (480 - H) / 2;
  g_skyStep = kSkySteps[size];
  const Fixed centreX = (W / 2) << 16;
  const Fixed focal = centreX;  // a 90-degree field of view
  const Fixed limit = FixedDivide((W / 2 + 1) << 16, focal);
  for (int i = 0; i < 2048; ++i) {
    Fixed t = g_tangent[2 * i];
    int x;
    if (t < -limit) x = W + 1;
    else if (t > limit) x = 0;
    else x = static_cast<int>((static_cast<int64_t>(centreX) + 0xFFFF - FixedMultiply(focal, t)) >> 16);
    g_angleToColumn[i] = std::clamp(x, 0, W + 1);
  }
  for (int i = 0; i < 2048 && g_angleToColumn[i] == W + 1; ++i) g_angleToColumn[i] = W;
  int i = 0;
  for (int x = W; x >= 0; --x) {
    while (i < 2047 && g_angleToColumn[i] > x) ++i;
    g_columnToAngle[x] = static_cast<Angle>(i - 1024) << 20;
  }
  g_clipAngle = g_columnToAngle[0];
  g_doubleClip = 2 * g_clipAngle;
  for (int j = 0; j < 2 * H; ++j) {
    // The half-row offset keeps the divisor from zero at the horizon; the smallest, 0.5, gives a
    // slope of 640.0 in a 640-wide view.
    Fixed d = std::abs(((j - H) << 16) - 0x8000);
    g_rowSlopeAll[j] = FixedDivide(centreX, d);
  }
  for (int x = 0; x < W; ++x) {
    // Rays away from the centre are longer than the straight-ahead distance by 1 / cosine, about
    // 1.41 at the edges.
    Fixed c = std::abs(FineCosine[g_columnToAngle[x] >> kFineAngleShift]);
    g_columnDistance[x] = FixedDivide(kFixedOne, c);
  }
  // The light tables, horizon and absolute angles all depend on the size, so each cache is set to
  // a state that makes the next frame rebuild it.
  g_lightsBuilt = false;
  g_cachedPitch = 1000;
  g_cachedAngle = 1;
}

// Needs LightTables and the current view width. The entries point into LightTables and are kept
// until SetViewSize clears g_lightsBuilt.
void BuildViewLights() {
  const int W = ViewWidth;
  const Fixed centreX = (W / 2) << 16;
  g_lightsBuilt = true;
  {
    for (int b = 0; b < 16; ++b) {
      for (int k = 0; k < 128; ++k) {
        // Entry k is lit for distance 16 * (k + 1). At width 640, k = 9 is 160.0, scale 2.0 and s
        // = 32, so block 8 gets darkness 28 - 16 = 12.
        int s = FixedDivide(centreX, (k + 1) << 20) >> 12;
        g_planeLight[b][k] = LightTable((60 - 4 * b) - s / 2);
      }
      // A narrower view has smaller scales for the same distance; the factor 640 / W cancels that,
      // so wall light doesn't change with the view size.
      for (int s = 0; s < 48; ++s) g_wallLight[b][s] = LightTable((60 - 4 * b) - (640 * s / W) / 2);
    }
  }
}

// For each pair of colours, finds the palette entry nearest their average. Mixing is symmetric, so
// each pair is searched once and stored both ways. The result fits only the palette current at the
// call.
void BuildTranslucencyTable() {
  const uint8_t* p = CurrentPalette;
  for (int a = 0; a < 256; ++a) {
    g_translucency[a * 256 + a] = static_cast<uint8_t>(a);
    for (int b = a + 1; b < 256; ++b) {
      int c = NearestColour(p, (p[3 * a] + p[3 * b]) / 2, (p[3 * a + 1] + p[3 * b + 1]) / 2, (p[3 * a + 2] + p[3 * b + 2]) / 2);
      g_translucency[a * 256 + b] = g_translucency[b * 256 + a] = static_cast<uint8_t>(c);
    }
  }
  TranslucencyTable = g_translucency;
}

void RenderView() {
  if (!RenderBuffer) return;
  // Without light tables, a body or textures the view is skipped, yet the border and weapon below
  // are still drawn.
  if (LightTables && Player.thing && Level.textures.count) {
    if (!g_lightsBuilt) BuildViewLights();
    SetupFrame();
    g_sky = SkyTexture();
    // Last frame's walls and planes live in the pool, so both lists must be emptied along with it
    // before the walk allocates again.
    g_poolUsed = 0;
    FirstPlane = g_lastPlane = nullptr;
    FirstWall = LastWall = nullptr;
    ResetSprites();
    RenderBsp();
    DrawViewContents();
  }
  WeaponSprite weapon{Player.weaponState ? Player.weaponState->frame : 0, Player.weaponX, Player.weaponY};
  DrawViewBorder(ViewWidth, ViewHeight, Player.weaponState ? &weapon : nullptr);
}
