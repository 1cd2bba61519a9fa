// The sprite renderer: draws one display object at a time into the 640x432 draw
// buffer, by the draw mode in the low byte of its flags, cut by the amounts the caller
// worked out from its clip rectangle. Also the sprite image format: the 16-byte image
// record and its run-length pixel data.
#pragma once

#include <array>
#include <cstdint>

#include "platform/DataHandles.h"
#include "platform/Palettes.h"

constexpr int kDrawWidth = 640;
constexpr int kDrawHeight = 432;
constexpr int kDrawBufferSize = kDrawWidth * kDrawHeight;

// Bits of the draw mode (the low byte of an object's flags).
constexpr uint32_t DRAW_RUN_LENGTH = 0x01;
constexpr uint32_t DRAW_RECTANGLE = 0x04;
constexpr uint32_t DRAW_RAW = 0x08;
constexpr uint32_t DRAW_MIRRORED = 0x10;
constexpr uint32_t DRAW_CLIPPED = 0x40;
constexpr uint32_t DRAW_GHOST = 0x80;  // with DRAW_RECTANGLE: translucent
constexpr uint32_t DRAW_MODE_MASK = 0xFF;

// The image record an image handle points to.
constexpr int kImageRecordSize = 16;
struct ImageRecord {
  int16_t width;
  int16_t height;
  int16_t anchorX;  // the column that stands at the object's nominal position
  int16_t anchorY;
  DataHandle pixels;
  DataHandle palette;
};
// Reads the 16 bytes at `bytes` field by field.
ImageRecord ReadImageRecord(const uint8_t* bytes);

// Run-length pixel data: each row is packets adding up to the width, no row header.
// Head 0x01-0x7F: that many literal bytes follow. Head 0x81-0xFF: a run of head & 0x7F
// pixels of the one colour byte that follows, colour 0 transparent.
constexpr uint8_t PACKET_RUN = 0x80;
constexpr int kMaxPacket = 0x7F;

struct DrawRequest {
  uint32_t flags;  // low byte the draw mode, DRAW_CLIPPED added when anything is cut
  const PaletteSlot* paletteSlot;  // its start is read by the solid rectangles
  uint32_t colour;  // solid rectangles: colour number, counted from 1 in the palette
  int32_t width;
  int32_t height;
  DataHandle imageData;
  int32_t clipLeft;  // pixels (rows) cut away on each side
  int32_t clipRight;
  int32_t clipTop;
  int32_t clipBottom;
  int16_t screenX;  // the first visible pixel in the draw buffer
  int16_t screenY;
};

// The draw buffer (row y at y * 640), and what the screen surface last received.
extern uint8_t* const DrawBuffer;
extern uint8_t CompareBuffer[kDrawBufferSize];
extern int32_t RowOffsetTable[kDrawHeight];
// Entry n holds the byte n in each of its four bytes.
extern const std::array<uint32_t, 256> ReplicateTable;
// Remap tables built from the background palette; the ghost key colour is the pixel
// value the ghost mode sees through.
extern uint8_t TranslucentTable[256];
extern uint8_t GhostTable[256];
extern uint8_t GhostKeyColour;

void InitDrawBuffers();
// Draws one object, turning its image data handle into a pointer with LockMem.
void DrawObject(const DrawRequest& request);
// Draws one object from pixel data already at hand: `size` bytes at `data` (none for
// the rectangles).
void DrawObjectPixels(const DrawRequest& request, const uint8_t* data, uint32_t size);
// For a redraw that draws and sends a row at a time: keeps the decoded image of a
// request of the plain or mirrored run-length modes, safe from the cache's trimming,
// until ReleaseHeldImage; false (nothing held) when it is to be drawn by DrawObject.
bool HoldDecodedImage(const DrawRequest& request);
// Keeps, over a held image of the whole play-area width, a request to be drawn after
// it, on the terms of HoldDecodedImage; false (no request kept, the held image stays)
// when one of them is to be drawn by DrawObject.
bool HoldDecodedLayer(const DrawRequest& request);
// The held request's rows among top..bottom-1 of the draw buffer, drawn as DrawObject
// draws them, and the kept layers over them in the order they were kept; with `send`
// each row's changed words then go to the locked screen surface and the compare buffer
// as CopyChangedRows sends the request's rectangle.
void DrawHeldRows(int32_t top, int32_t bottom, bool send);
void ReleaseHeldImage();
// Writes the 32-bit pattern over all 432 rows of 640 bytes.
void FillBuffer(uint8_t* buffer, uint32_t pattern);
void ClearScreen(int colour);
void ClearCompareBuffer();
