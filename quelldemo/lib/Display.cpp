#include "lib/Display.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/Memory.h"
#include "lib/Numbers.h"
#include "lib/ResourceFile.h"

int ScreenWidth = 640, ScreenHeight = 480;
bool FullScreen = true;
uint8_t* DrawingTarget = nullptr;
int32_t DrawingPitch = 640;
uint32_t RowTable[kRowTableSize] = {};
bool BackBufferLocked = false;

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

int ClipHeight() { return std::min(ScreenHeight, kRowTableSize); }

uint8_t* Row(int y) { return DrawingTarget + RowTable[y]; }

bool Inside(int x, int y, int w, int h) {
  return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= ScreenWidth && y + h <= ClipHeight();
}

// Clips a source rectangle of pitch w + skip to the screen; false when nothing stays.
bool ClipBlit(int& x, int& y, int& w, int& h, int& skip, const uint8_t*& source) {
  if (!DrawingTarget || w <= 0 || h <= 0 || x >= ScreenWidth || y >= ClipHeight()) return false;
  int pitch = w + skip;
  if (y < 0) {
    if (-y >= h) return false;
    source += static_cast<ptrdiff_t>(-y) * pitch;
    h += y;
    y = 0;
  }
  if (x < 0) {
    if (-x >= w) return false;
    source += -x;
    skip += -x;
    w += x;
    x = 0;
  }
  if (x + w > ScreenWidth) {
    skip += x + w - ScreenWidth;
    w = ScreenWidth - x;
  }
  if (y + h > ClipHeight()) h = ClipHeight() - y;
  return true;
}

void BlitTransparentRows(int x, int y, int w, int h, int skip, const uint8_t* source) {
  for (int r = 0; r < h; ++r, source += w + skip) {
    uint8_t* out = Row(y + r) + x;
    int c = 0;
    for (; c + 1 < w; c += 2) {  // pairs: most of a shape is either all set or all clear
      uint8_t a = source[c], b = source[c + 1];
      if ((a | b) == 0) continue;
      if (a) out[c] = a;
      if (b) out[c + 1] = b;
    }
    if (c < w && source[c]) out[c] = source[c];
  }
}

void BlitOpaqueRows(int x, int y, int w, int h, int skip, const uint8_t* source) {
  for (int r = 0; r < h; ++r, source += w + skip) std::memcpy(Row(y + r) + x, source, static_cast<size_t>(w));
}

}  // namespace

void BuildRowTable() {
  for (int r = 0; r < kRowTableSize; ++r) RowTable[r] = static_cast<uint32_t>(r * DrawingPitch);
}

void SetDrawingTarget(uint8_t* pixels, int32_t pitch) {
  DrawingTarget = pixels;
  DrawingPitch = pitch;
  BuildRowTable();
}

void CopyRectOpaque(int x, int y, int width, int height, const uint8_t* source) {
  BlitOpaque(x, y, width, height, 0, source);
}

void FillScreenRect(int x, int y, int width, int height, uint8_t colour) {
  if (!DrawingTarget) return;
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + width, ScreenWidth));
  int y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + height, ClipHeight()));
  if (x1 <= x0 || y1 <= y0) return;
  for (int r = y0; r < y1; ++r) std::memset(Row(r) + x0, colour, static_cast<size_t>(x1 - x0));
}

void ClearScreenTo(uint8_t colour) { FillScreenRect(0, 0, ScreenWidth, ScreenHeight, colour); }

void PlotPixel(int x, int y, uint8_t colour) {
  if (DrawingTarget && x >= 0 && y >= 0 && x < ScreenWidth && y < ClipHeight()) Row(y)[x] = colour;
}

void BlitTransparent(int x, int y, int width, int height, int sourceSkip, const uint8_t* source) {
  if (!DrawingTarget) return;
  if (!Inside(x, y, width, height) && !ClipBlit(x, y, width, height, sourceSkip, source)) return;
  BlitTransparentRows(x, y, width, height, sourceSkip, source);
}

void BlitOpaque(int x, int y, int width, int height, int sourceSkip, const uint8_t* source) {
  if (!DrawingTarget) return;
  if (!Inside(x, y, width, height) && !ClipBlit(x, y, width, height, sourceSkip, source)) return;
  BlitOpaqueRows(x, y, width, height, sourceSkip, source);
}

void BlitTransparentClipped(int x, int y, int width, int height, const uint8_t* source) {
  int skip = 0;
  if (!ClipBlit(x, y, width, height, skip, source)) return;
  BlitTransparentRows(x, y, width, height, skip, source);
}

uint32_t ShapeWidth(const uint8_t* shape) { return Get16(shape); }
uint32_t ShapeHeight(const uint8_t* shape) { return Get16(shape + 2); }

void DrawShape(int x, int y, const uint8_t* shape) {
  BlitTransparentClipped(x, y, Get16(shape), Get16(shape + 2), shape + 4);
}

void DrawShapeOpaque(int x, int y, const uint8_t* shape) { BlitOpaque(x, y, Get16(shape), Get16(shape + 2), 0, shape + 4); }

void DrawShapeTransparent(int x, int y, const uint8_t* shape) {
  BlitTransparent(x, y, Get16(shape), Get16(shape + 2), 0, shape + 4);
}

void DrawPlacedShape(int x, int y, const uint8_t* placed) {
  DrawShapeTransparent(x + static_cast<int16_t>(Get16(placed)), y + static_cast<int16_t>(Get16(placed + 2)), placed + 4);
}

void DrawPlacedShapeOpaque(int x, int y, const uint8_t* placed) {
  DrawShapeOpaque(x + static_cast<int16_t>(Get16(placed)), y + static_cast<int16_t>(Get16(placed + 2)), placed + 4);
}

const uint8_t* ShapeListEntry(const uint8_t* list, uint32_t n) {
  const uint8_t* p = list + 4 * static_cast<size_t>(n);
  return list + (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool ShapeFits(const uint8_t* block, uint32_t size, uint32_t at) {
  if (static_cast<uint64_t>(at) + 4 > size) return false;
  uint64_t pixels = static_cast<uint64_t>(Get16(block + at)) * Get16(block + at + 2);
  return at + 4 + pixels <= size;
}

const uint8_t* ShapeListEntryChecked(const uint8_t* list, uint32_t size, uint32_t n, uint32_t shapeAt) {
  if (static_cast<uint64_t>(n) * 4 + 4 > size) return nullptr;
  uint32_t offset = static_cast<uint32_t>(ShapeListEntry(list, n) - list);
  if (static_cast<uint64_t>(offset) + shapeAt > size) return nullptr;
  return ShapeFits(list, size, offset + shapeAt) ? list + offset : nullptr;
}

const uint8_t* LockShapeResource(uint32_t id, uint32_t* size) {
  MemHandle h = LoadResourceHandle(id, kTypeGraphics);
  if (!h) return nullptr;
  *size = GetHandleSize(h);
  return static_cast<const uint8_t*>(LockHandle(h));
}

void DrawShapeResource(int x, int y, uint32_t id) {
  uint32_t size = 0;
  const uint8_t* shape = LockShapeResource(id, &size);
  if (!shape) return;
  if (ShapeFits(shape, size, 0)) {
    DrawShape(x, y, shape);
  } else {
    char number[12];
    FormatDecimal(id, number, 0);
    ReleaseResource(id, kTypeGraphics);
    RecordLibraryError((std::string("Resource #") + number + " is not a shape\n").c_str());
    return;
  }
  ReleaseResource(id, kTypeGraphics);
}
