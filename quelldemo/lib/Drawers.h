// The renderer's innermost loops: the vertical column drawers (lit, translucent,
// sky), the horizontal span drawer for floors and ceilings, and the view border.
//
// The drawers trust their texture: a wall column is read through a 128-row wrap,
// a sky column through a 512-row wrap and a flat through the power-of-two size its
// span configuration rounds to. Textures are brought to that layout once, where
// they are loaded (WallDrawerLayout, FlatDrawerLayout and the Tile functions), so
// the loops need no checks.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

constexpr int kViewRows = 480;
constexpr int kViewPitch = 640;
constexpr uint32_t kWallColumnRows = 128;
constexpr uint32_t kSkyColumnRows = 512;

// Column state shared with the renderer.
extern int ColumnX;                        // the current screen column of the view
extern const uint8_t* ColumnLightTable;    // 256-byte colour remap
extern const uint8_t* TranslucencyTable;   // 65,536 bytes: [screen pixel x 256 + texel]
extern uint8_t* ViewRowPointers[kViewRows];  // row i of the view, 640 bytes apart

// Span state: the flat and the light table of the plane being drawn.
extern const uint8_t* SpanFlat;
extern const uint8_t* SpanLightTable;

void DrawLitColumn(int y, Fixed fraction, Fixed step, const uint8_t* source, int count);
void DrawTranslucentColumn(int y, Fixed fraction, Fixed step, const uint8_t* source, int count);
void DrawSkyColumn(int y, Fixed fraction, Fixed step, const uint8_t* source, int count);

// log2 of the size the span drawer rounds a flat's width or height to (1-9).
uint32_t SpanSizeLog2(uint32_t size);
void SetSpanTextureSize(uint32_t width, uint32_t height);
void DrawSpan(int y, int x, int count, Fixed u, Fixed v, Fixed uStep, Fixed vStep);

// Texture layouts the drawers can read without passing the data.
struct TextureLayout {
  uint32_t width;   // columns (walls) or row length (flats)
  uint32_t height;  // rows per column (walls) or rows (flats)
  uint32_t Bytes() const { return width * height; }
};
// A wall texture, column-major: columns chosen through a power-of-two mask (at least
// 2 wide) and at least 128 rows per column.
TextureLayout WallDrawerLayout(uint32_t width, uint32_t height);
// A flat, row-major: the span configuration's power-of-two width and height.
TextureLayout FlatDrawerLayout(uint32_t width, uint32_t height);
// Copy a texture into its drawer layout, repeating it across the extra columns and
// rows. A texture already in that layout is copied unchanged.
void TileWallTexture(uint8_t* out, TextureLayout layout, const uint8_t* source, uint32_t width, uint32_t height);
void TileFlat(uint8_t* out, TextureLayout layout, const uint8_t* source, uint32_t width, uint32_t height);

// What RenderView knows of the player's weapon for the last step of a frame.
struct WeaponSprite {
  uint32_t frame;  // the weapon state's frame word: sprite id << 16 | entry
  int32_t x, y;    // the weapon sprite's offsets
};

// Clears the border around a view narrower than the screen and draws the weapon
// (none when weapon is null).
void DrawViewBorder(int viewWidth, int viewHeight, const WeaponSprite* weapon);
