// GDI pens, lines and polygons: one-pixel lines whatever the pen's width, the end
// point left out as GDI does; polygons filled by the alternate rule at pixel centres.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/handles.h"
#include "kernel/Gdi.h"

namespace host::gdi {
namespace {

// One axis of a line: where it starts, which way it goes, and the target's extent along it.
struct Axis {
  int64_t start, step, extent;
  // The steps k in [0, last] at which start + step * k lies inside [0, extent); empty when first > last.
  void Inside(int64_t& first, int64_t& last) const {
    int64_t low = step > 0 ? -start : start - (extent - 1), high = step > 0 ? extent - 1 - start : start;
    first = std::max<int64_t>(first, low);
    last = std::min<int64_t>(last, high);
  }
};

// A line from (x0, y0) toward (x1, y1), the last point not drawn: at each of the n steps
// along the longer axis, the point of the other axis nearest the true line, a half rounded
// away from the start, as Bresenham's stepping gives. Only the steps whose points lie in
// the target are visited, so a line with ends far outside costs no more than one across it;
// every sum is 64-bit and every product of two 32-bit differences is unsigned 64-bit.
void Line(const View& v, int x0, int y0, int x1, int y1, uint32_t value) {
  if (v.width <= 0 || v.height <= 0) return;
  uint64_t dx = static_cast<uint64_t>(std::abs(int64_t{x1} - x0)), dy = static_cast<uint64_t>(std::abs(int64_t{y1} - y0));
  Axis x{x0, x0 < x1 ? 1 : -1, v.width}, y{y0, y0 < y1 ? 1 : -1, v.height};
  bool xMajor = dx >= dy;
  const Axis& major = xMajor ? x : y;
  const Axis& minor = xMajor ? y : x;
  uint64_t n = xMajor ? dx : dy, m = xMajor ? dy : dx;
  if (n == 0) return;
  // The minor offset at step k: floor((2km + n) / 2n), with km below 2^64.
  auto offsetAt = [&](int64_t k) {
    uint64_t product = static_cast<uint64_t>(k) * m;
    return static_cast<int64_t>(product / n + (2 * (product % n) >= n ? 1 : 0));
  };
  int64_t first = 0, last = static_cast<int64_t>(n) - 1;
  major.Inside(first, last);
  if (first > last) return;
  // The minor offsets grow with k: the first and last steps whose offsets lie inside.
  int64_t lowOffset = 0, highOffset = static_cast<int64_t>(m);
  minor.Inside(lowOffset, highOffset);
  if (lowOffset > highOffset || offsetAt(first) > highOffset || offsetAt(last) < lowOffset) return;
  for (int64_t above = last; first < above;) {
    int64_t middle = first + (above - first) / 2;
    if (offsetAt(middle) >= lowOffset) above = middle;
    else first = middle + 1;
  }
  for (int64_t below = first; below < last;) {
    int64_t middle = last - (last - below) / 2;
    if (offsetAt(middle) <= highOffset) below = middle;
    else last = middle - 1;
  }
  // Step from the first point inside: the remainder 2km + n mod 2n carries the rounding.
  int64_t offset = offsetAt(first);
  uint64_t twiceN = 2 * n, remainder = 2 * (static_cast<uint64_t>(first) * m % n) + n;
  if (remainder >= twiceN) remainder -= twiceN;
  for (int64_t k = first; k <= last; ++k) {
    int64_t a = major.start + major.step * k, b = minor.start + minor.step * offset;
    if (xMajor) v.Put(static_cast<int>(a), static_cast<int>(b), value);
    else v.Put(static_cast<int>(b), static_cast<int>(a), value);
    remainder += 2 * m;
    if (remainder >= twiceN) {
      remainder -= twiceN;
      ++offset;
    }
  }
}

}  // namespace
}  // namespace host::gdi

using namespace host::gdi;

HPEN CreatePen(int style, int, COLORREF color) {
  auto pen = std::make_shared<PenObj>();
  pen->color = color;
  pen->null = style == PS_NULL;
  return static_cast<HPEN>(host::AddObject(pen));
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->current;
  dc->current = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  View v = ViewOf(*dc);
  if (v.px && dc->pen && !dc->pen->null) {
    Line(v, dc->current.x, dc->current.y, x, y, DeviceIndex(*dc, dc->pen->color));
    Drawn(*dc);
  }
  dc->current = POINT{x, y};
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  auto dc = LookupDc(hdc);
  if (!dc || !points || count < 2) return FALSE;
  View v = ViewOf(*dc);
  if (!v.px) return TRUE;
  if (dc->brush && !dc->brush->hollow) {
    uint32_t fill = DeviceIndex(*dc, dc->brush->color);
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
      top = std::min<int>(top, points[i].y);
      bottom = std::max<int>(bottom, points[i].y);
    }
    std::vector<double> crossings;
    for (int y = std::max(top, 0); y <= std::min(bottom, v.height - 1); ++y) {
      double centre = y + 0.5;
      crossings.clear();
      for (int i = 0; i < count; ++i) {
        POINT a = points[i], b = points[(i + 1) % count];
        if ((a.y <= centre) == (b.y <= centre)) continue;
        // In doubles from 64-bit differences: an edge between far-away corners cannot overflow.
        double slope = double(int64_t{b.x} - a.x) / double(int64_t{b.y} - a.y);
        crossings.push_back(a.x + (centre - a.y) * slope);
      }
      std::sort(crossings.begin(), crossings.end());
      // A crossing beyond the target's sides fills to that side.
      auto column = [&](double crossing) { return static_cast<LONG>(std::clamp(crossing + 0.5, -1.0, v.width + 1.0)); };
      for (size_t i = 0; i + 1 < crossings.size(); i += 2)
        FillView(v, RECT{column(crossings[i]), y, column(crossings[i + 1]), y + 1}, fill);
    }
  }
  if (dc->pen && !dc->pen->null) {
    uint32_t line = DeviceIndex(*dc, dc->pen->color);
    for (int i = 0; i < count; ++i) {
      POINT a = points[i], b = points[(i + 1) % count];
      Line(v, a.x, a.y, b.x, b.y, line);
    }
  }
  Drawn(*dc);
  return TRUE;
}
