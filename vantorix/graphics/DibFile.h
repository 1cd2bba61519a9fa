// Bitmap files read into one packed device-independent bitmap: the 40-byte bitmap
// information header, the colour table (blue, green, red, 0 per colour) and the
// pixel bits, in one locked global memory block. Files may start with the 14-byte
// "BM" file header or directly with the information header; the older 12-byte
// core header is widened to the 40-byte one.
#pragma once

#include <cstdint>

class CDiskFile;

// The bitmap information header as it lies at the start of a packed DIB.
struct DibInfoHeader {
  uint32_t size;  // 40
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t clrUsed;
  uint32_t clrImportant;
};
static_assert(sizeof(DibInfoHeader) == 40, "the information header is 40 bytes");

struct DibColour {
  uint8_t blue, green, red, reserved;
};

constexpr uint16_t kDibFileType = 0x4D42;  // "BM"
constexpr uint32_t kDibInfoHeaderSize = 40;
constexpr uint32_t kDibCoreHeaderSize = 12;
constexpr uint32_t kDibMaxColours = 256;

// Colour-table entries: the used-colour count, or 2^bits for 8 bits or less.
uint32_t DibColourCount(const DibInfoHeader& header);
// Bytes of uncompressed pixels: rows of whole 32-bit words.
uint64_t DibImageSize(const DibInfoHeader& header);

// The header of a packed DIB (copied out: the block holds it at offset 0), and the
// parts that follow it.
DibInfoHeader DibHeader(const void* dib);
const DibColour* DibColours(const void* dib);
const uint8_t* DibBits(const void* dib);

// The header and colour table of the open file at its current position, in a
// locked block; null when they cannot be read or make no sense.
void* ReadDibHeader(CDiskFile& file);
// The whole bitmap, or null. The block is fixed, so its address is also its handle:
// the caller frees it with GlobalUnlock and GlobalFree of the returned pointer.
void* LoadDib(const char* path);
