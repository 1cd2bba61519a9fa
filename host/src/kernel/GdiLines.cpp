// GDI pens, lines and polygons: one-pixel lines whatever the pen's width, the end
// point left out as GDI does; polygons filled by the alternate rule at pixel centres.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/handles.h"
#include "kernel/Gdi.h"

namespace host::gdi {
namespace {

void PutClipped(const View& v, int x, int y, uint32_t value) {
  if (v.Contains(x, y)) v.Put(x, y, value);
}

// Bresenham from (x0, y0) toward (x1, y1), the last point not drawn.
void Line(const View& v, int x0, int y0, int x1, int y1, uint32_t value) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  while (x0 != x1 || y0 != y1) {
    PutClipped(v, x0, y0, value);
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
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
        crossings.push_back(a.x + (centre - a.y) * (b.x - a.x) / double(b.y - a.y));
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        int left = static_cast<int>(crossings[i] + 0.5), right = static_cast<int>(crossings[i + 1] + 0.5);
        FillView(v, RECT{left, y, right, y + 1}, fill);
      }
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
