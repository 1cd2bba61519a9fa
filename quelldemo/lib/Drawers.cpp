/*
 * Draws textured wall columns, sky columns and floor spans into the view through ViewRowPointers,
 * and prepares textures so that these loops can read them without bounds checks. The caller sets
 * the shared state first: ColumnX and a light table for columns, SpanFlat, SpanLightTable and the
 * texture size for spans. The layout functions give the size a buffer needs, and the Tile
 * functions fill it by repetition. DrawViewBorder works on the drawing target instead, through
 * FillScreenRect and DrawShape.
 */
#include "lib/Drawers.h"

#include "lib/Display.h"
#include "lib/ResourceFile.h"

int ColumnX = 0;
const uint8_t* ColumnLightTable = nullptr;
const uint8_t* TranslucencyTable = nullptr;
uint8_t* ViewRowPointers[kViewRows] = {};
const uint8_t* SpanFlat = nullptr;
const uint8_t* SpanLightTable = nullptr;

namespace {

// The configured span: shifts and masks that pick the column index from the top
// bits of u and the row offset from the top bits of v.
uint32_t g_spanWidth = 64, g_spanHeight = 64;
// The left shift pushes the whole-number bits beyond the texture size off the top, so coordinates
// wrap without a mask. These starting values must agree with the 64 x 64 above, because
// SetSpanTextureSize returns early for an unchanged size.
uint32_t g_uShift = 10, g_vShift = 10;         // 16 - log2
uint32_t g_uDown = 26, g_vDown = 26;           // 32 - log2
uint32_t g_rowShift = 6;                       // log2(width)

}  // namespace

void DrawLitColumn(int y, Fixed fraction, Fixed step, const uint8_t* source, int count) {
  // Shifting 16.16 left by 9 keeps 7 integer bits, so f >> 25 is a row from 0 to 127 and overflow
  // does the wrap: 130.0 reads row 2.
  uint32_t f = static_cast<uint32_t>(fraction) << 9, s = static_cast<uint32_t>(step) << 9;
  const uint8_t* light = ColumnLightTable;
  for (int k = 0; k < count; ++k, f += s) ViewRowPointers[y + k][ColumnX] = light[source[f >> 25]];
}

void DrawTranslucentColumn(int y, Fixed fraction, Fixed step, const uint8_t* source, int count) {
  uint32_t f = static_cast<uint32_t>(fraction) << 9, s = static_cast<uint32_t>(step) << 9;
  const uint8_t* light = ColumnLightTable;
  const uint8_t* mix = TranslucencyTable;
  for (int k = 0; k < count; ++k, f += s) {
    // The pixel already on the screen picks a 256-byte row of the table and the lit texel the byte
    // in it, so whatever lies behind must be drawn first.
    uint8_t* p = &ViewRowPointers[y + k][ColumnX];
    *p = mix[*p * 256u + light[source[f >> 25]]];
  }
}

void DrawSkyColumn(int y, Fixed fraction, Fixed step, const uint8_t* source, int count) {
  // A shift of 7 keeps 9 integer bits, giving rows 0 to 511. No light table is applied.
  uint32_t f = static_cast<uint32_t>(fraction) << 7, s = static_cast<uint32_t>(step) << 7;
  for (int k = 0; k < count; ++k, f += s) ViewRowPointers[y + k][ColumnX] = source[f >> 23];
}

// Rounds up: 64 gives 6 and 65 gives 7. Sizes below 2 give 1, and sizes above 512 stay at 9.
uint32_t SpanSizeLog2(uint32_t size) {
  uint32_t log2 = 1;
  while (log2 < 9 && (1u << log2) < size) ++log2;
  return log2;
}

void SetSpanTextureSize(uint32_t width, uint32_t height) {
  if (width == g_spanWidth && height == g_spanHeight) return;
  g_spanWidth = width;
  g_spanHeight = height;
  uint32_t lw = SpanSizeLog2(width), lh = SpanSizeLog2(height);
  g_uShift = 16 - lw;
  g_uDown = 32 - lw;
  g_vShift = 16 - lh;
  g_vDown = 32 - lh;
  g_rowShift = lw;
}

void DrawSpan(int y, int x, int count, Fixed u, Fixed v, Fixed uStep, Fixed vStep) {
  uint32_t uu = static_cast<uint32_t>(u) << g_uShift, us = static_cast<uint32_t>(uStep) << g_uShift;
  uint32_t vv = static_cast<uint32_t>(v) << g_vShift, vs = static_cast<uint32_t>(vStep) << g_vShift;
  const uint32_t uDown = g_uDown, vDown = g_vDown, rowShift = g_rowShift;
  const uint8_t* flat = SpanFlat;
  const uint8_t* light = SpanLightTable;
  uint8_t* out = ViewRowPointers[y] + x;
  // For a 64 x 64 flat, u = 65.0 wraps to column 1 and v = 2.0 gives row offset 128, so texel 129
  // is read.
  for (int k = 0; k < count; ++k, uu += us, vv += vs) out[k] = light[flat[((vv >> vDown) << rowShift) + (uu >> uDown)]];
}

TextureLayout WallDrawerLayout(uint32_t width, uint32_t height) {
  // A width of 100 becomes 128. The upper bound stops the doubling before w overflows to 0 and the
  // loop never ends.
  uint32_t w = 2;
  while (w < width && w < 0x80000000u) w <<= 1;
  return TextureLayout{w, height < kWallColumnRows ? kWallColumnRows : height};
}

TextureLayout FlatDrawerLayout(uint32_t width, uint32_t height) {
  return TextureLayout{1u << SpanSizeLog2(width), 1u << SpanSizeLog2(height)};
}

void TileWallTexture(uint8_t* out, TextureLayout layout, const uint8_t* source, uint32_t width, uint32_t height) {
  // The remainders repeat the source: in a 64-row texture, output row 70 reads row 6. An empty
  // source fills with 0, which also avoids a remainder by 0.
  for (uint32_t c = 0; c < layout.width; ++c)
    for (uint32_t r = 0; r < layout.height; ++r)
      out[c * layout.height + r] = width && height ? source[(c % width) * height + r % height] : 0;
}

void TileFlat(uint8_t* out, TextureLayout layout, const uint8_t* source, uint32_t width, uint32_t height) {
  for (uint32_t r = 0; r < layout.height; ++r)
    for (uint32_t c = 0; c < layout.width; ++c)
      out[r * layout.width + c] = width && height ? source[(r % height) * width + c % width] : 0;
}

void DrawViewBorder(int viewWidth, int viewHeight, const WeaponSprite* weapon) {
  if (viewWidth < 640) {
    // The view is centred: 320 x 200 leaves 160 columns on each side and 140 rows above and below.
    int left = (640 - viewWidth) / 2, top = (480 - viewHeight) / 2;
    FillScreenRect(0, 0, 640, top, 0);
    FillScreenRect(0, top, left, viewHeight, 0);
    FillScreenRect(left + viewWidth, top, 640 - left - viewWidth, viewHeight, 0);
    FillScreenRect(0, top + viewHeight, 640, 480 - top - viewHeight, 0);
  }
  if (!weapon) return;
  uint32_t sprite = weapon->frame >> 16;
  if (sprite >= 156) return;
  uint32_t size = 0;
  const uint8_t* list = LockShapeResource(sprite, &size);
  if (!list) return;
  // The entry is an x offset, a y offset and a Shape.
  const uint8_t* entry = ShapeListEntryChecked(list, size, weapon->frame & 255, 4);
  if (entry) {
    // The offsets are signed little-endian words, so the bytes FE FF mean -2.
    int16_t dx = static_cast<int16_t>(entry[0] | entry[1] << 8), dy = static_cast<int16_t>(entry[2] | entry[3] << 8);
    DrawShape(dx + weapon->x, dy + weapon->y - 30, entry + 4);
  }
  // Reached for a rejected entry too, so every successful lock is paired with a release.
  ReleaseResource(sprite, 1);
}
