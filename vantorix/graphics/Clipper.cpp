/*
 * Clips polygons for the software renderer and fills them. PolygonClipCodes tells which planes
 * matter, and ClipPolygon runs ClipAgainstPlane for those in the code. On the pixel side EdgeWalk
 * writes one x per row into left_stack and right_stack, and FillSpans paints between them. Both
 * sides share RenderState. EdgeWalk only widens its top and bottom rows, so they need resetting
 * before a new polygon's first edge.
 */
#include "graphics/Clipper.h"

#include <algorithm>
#include <cstring>

#include "graphics/DataFile.h"

namespace {

// The plane of each clip bit, in the order the clipper takes them.
struct ClipPlane {
  uint8_t bit;
  int index;
  float c;
  int bound;  // the clip bound d comes from, -1 for none
  // Flips d along with c, so that a lower limit fits the same <= 0 test: on the left plane, -x +
  // xmin * w <= 0 means x >= xmin * w.
  bool negate;
};
constexpr ClipPlane kPlanes[] = {
    {kClipLeft, 0, -1.0f, 0, true},    {kClipRight, 0, 1.0f, 1, false}, {kClipTop, 1, -1.0f, 2, true},
    {kClipBottom, 1, 1.0f, 3, false}, {kClipNear, 2, -1.0f, 4, true},  {kClipFar, 2, 0.0f, -1, false},
};

void CopyPolygon(const WorkPolygon& from, WorkPolygon& to) {
  to.count = from.count;
  to.mask = from.mask;
  to.word = from.word;
  if (to.vertices.size() < static_cast<size_t>(from.count)) to.vertices.resize(static_cast<size_t>(from.count));
  std::copy_n(from.vertices.begin(), from.count, to.vertices.begin());
}

}  // namespace

uint8_t PolygonClipCodes(const PolygonRecord& polygon, const float* vertices) {
  const float* b = RenderState.clipBounds;
  // all keeps the plane bits that every vertex shares. Codes 0x01, 0x05 and 0x01 leave 0x01, so
  // the polygon is wholly outside; 0x01, 0x02 and 0 leave nothing, and the result is their OR,
  // 0x03.
  unsigned any = 0, all = 0x3F;
  for (int16_t index : polygon.vertices) {
    const float* v = vertices + 4 * index;
    const float w = v[3];
    unsigned code = 0;
    if (v[0] < 0) code |= kClipLeft;
    if (v[0] > b[1] * w) code |= kClipRight;
    if (v[1] < 0) code |= kClipTop;
    if (v[1] > b[3] * w) code |= kClipBottom;
    if (v[2] < 0) code |= kClipNear;
    if (v[2] >= w) code |= kClipFar;
    any |= code;
    all &= code;
  }
  if (any == 0) return 0;
  if (all != 0) return kClipOutside;
  return static_cast<uint8_t>(any);
}

void ClipAgainstPlane(const WorkPolygon& in, WorkPolygon& out, int index, float c, float d) {
  out.count = 0;
  out.mask = in.mask;
  if (in.count <= 0) return;
  // Each vertex can give a cut and itself: room for twice the input.
  if (out.vertices.size() < 2 * static_cast<size_t>(in.count)) out.vertices.resize(2 * static_cast<size_t>(in.count));
  // Starting from the last vertex takes in the closing edge.
  const ClipVertex* prev = &in.vertices[static_cast<size_t>(in.count - 1)];
  float ePrev = c * prev->f[index] - d * prev->f[3];
  for (int i = 0; i < in.count; ++i) {
    const ClipVertex& cur = in.vertices[static_cast<size_t>(i)];
    const float e = c * cur.f[index] - d * cur.f[3];
    // One end is inside (<= 0) and the other is not, so the divisor below cannot be zero.
    // Distances of -1 and 3 cut at t = 0.25, a quarter of the way from prev to cur.
    if ((ePrev <= 0) != (e <= 0)) {
      const double t = static_cast<double>(ePrev) / (static_cast<double>(ePrev) - e);
      ClipVertex& cut = out.vertices[static_cast<size_t>(out.count++)];
      for (int k = 0; k < 9; ++k)
        if (in.mask & (1 << k)) cut.f[k] = static_cast<float>(prev->f[k] + (cur.f[k] - prev->f[k]) * t);
    }
    if (e <= 0) out.vertices[static_cast<size_t>(out.count++)] = cur;
    prev = &cur;
    ePrev = e;
  }
}

bool ClipPolygon(uint8_t clipCode, WorkPolygon& polygon) {
  WorkPolygon* from = &polygon;
  int scratch = 0;
  for (const ClipPlane& plane : kPlanes) {
    if (!(clipCode & plane.bit)) continue;
    float d = plane.bound < 0 ? 0.0f : RenderState.clipBounds[plane.bound];
    if (plane.negate) d = -d;
    // Passes alternate between the caller's polygon and the two scratch ones, so input and output
    // never coincide. After an odd number of passes the result is in scratch and has to be copied
    // back.
    WorkPolygon* to = from == &polygon ? &RenderState.clip[scratch] : &polygon;
    if (to != &polygon) scratch ^= 1;
    ClipAgainstPlane(*from, *to, plane.index, plane.c, d);
    from = to;
    if (from->count == 0) {
      polygon.count = 0;
      return true;
    }
  }
  if (from != &polygon) CopyPolygon(*from, polygon);
  return false;
}

bool SphereInView(float x, float y, float z, float w, float r) {
  const float xmax = RenderState.clipBounds[1], ymax = RenderState.clipBounds[3];
  // Visible x runs from 0 to w * xmax, so the radius is scaled by half of xmax; z runs from 0 to w
  // and takes it unscaled.
  const float hx = xmax * r * 0.5f, hy = ymax * r * 0.5f;
  if (x + hx < 0 || x - hx > w * xmax) return false;
  if (y + hy < 0 || y - hy > w * ymax) return false;
  if (z + r < 0 || z - r >= w) return false;
  return true;
}

int EdgeWalk(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  int dy = y1 - y0;
  if (dy == 0) return 0;
  RenderStateRecord& s = RenderState;
  int16_t* table;
  int row, x, dx, step;
  // The edge's direction picks the table, and both kinds are walked from the top row down. The
  // vertices must therefore come in an order that makes left edges run downward.
  if (dy > 0) {
    s.downward = true;
    table = left_stack;
    row = y0;
    s.bottom = std::max(s.bottom, y1);
    s.top = std::min(s.top, y0);
    x = x0;
    dx = x1 > x0 ? x1 - x0 : x0 - x1;
    step = x1 < x0 ? -1 : 1;
  } else {
    s.upward = true;
    table = right_stack;
    row = y1;
    s.bottom = std::max(s.bottom, y1);
    s.top = std::min(s.top, y1);
    x = x1;
    dy = -dy;
    dx = x0 > x1 ? x0 - x1 : x1 - x0;
    step = x0 < x1 ? -1 : 1;
  }
  table[row] = static_cast<int16_t>(x);
  // A shallow edge covers several x in a row, and the row keeps the leftmost. From (4,0) to (0,2)
  // the rows get 3, 1 and 0. The last row takes the edge's end x.
  if (dx > dy) {
    int error = 2 * dy - dx;
    bool advanced = false;
    for (int i = 0; i < dx; ++i) {
      advanced = error > 0;
      if (advanced) {
        error += 2 * dy - 2 * dx;
        if (step < 0) table[row] = static_cast<int16_t>(x);
        ++row;
      } else {
        error += 2 * dy;
      }
      x += step;
      if (step > 0 && advanced) table[row] = static_cast<int16_t>(x);
    }
    if (step < 0 || !advanced) table[row] = static_cast<int16_t>(x);
  } else {
    int error = 2 * dx - dy;
    for (int i = 0; i < dy; ++i) {
      if (error > 0) {
        error += 2 * dx - 2 * dy;
        x += step;
      } else {
        error += 2 * dx;
      }
      ++row;
      table[row] = static_cast<int16_t>(x);
    }
  }
  return 1;
}

void FillSpans(uint32_t colour) {
  RenderStateRecord& s = RenderState;
  const uint16_t half = static_cast<uint16_t>(colour);
  const uint8_t byte = static_cast<uint8_t>(colour);
  // A palette word repeats one index: its words, half and byte are that byte n times.
  const bool oneByte = colour == byte * 0x01010101u;
  for (int y = s.top; y <= s.bottom; ++y) {
    const int left = left_stack[y];
    // Both ends are inclusive, and a row where the edges meet or cross still gets one pixel. From
    // 10 to 14 is 5 bytes: one word and one byte.
    const int n = std::max(right_stack[y] - left + 1, 1);
    uint8_t* p = s.pixels + static_cast<ptrdiff_t>(y) * s.pitch + left;
    if (oneByte) {
      std::memset(p, byte, static_cast<size_t>(n));
      continue;
    }
    for (int k = n >> 2; k > 0; --k, p += 4) std::memcpy(p, &colour, 4);
    if (n & 2) {
      std::memcpy(p, &half, 2);
      p += 2;
    }
    if (n & 1) *p = byte;
  }
}

// 256 gives 8. A size of 1 gives 0 like any unsuitable one, so the texture loader turns it down
// too.
int PowerOfTwoLog2(int n) {
  for (int k = 1; k <= 15; ++k)
    if (n == 1 << k) return k;
  return 0;
}
