// Windows bitmap files as the game reads them: the optional 14-byte "BM" file
// header, a 40-byte information header or a 12-byte core header, the colour table
// and the pixel rows, bottom row first, each padded to whole 32-bit words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DataSet.h"

namespace vxdata {

struct Rgb {
  uint8_t red, green, blue;
};

struct BmpImage {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 8;
  std::vector<Rgb> palette;  // written as the colour table
  uint32_t clrUsed = 0;      // the header's used-colour count
  bool fileHeader = true;
  bool coreHeader = false;
  bool writeSizeImage = true;  // else the header's image size is 0
  std::string pixels;          // the stored rows
};

inline uint32_t BmpRowBytes(int32_t width, int bitCount) { return (static_cast<uint32_t>(width) * bitCount + 31) / 32 * 4; }

// Rows of an 8-bit image, bottom row first; index(x, y) counts y from the top.
inline std::string PackRows8(int32_t width, int32_t height, const std::function<uint8_t(int, int)>& index) {
  uint32_t row = BmpRowBytes(width, 8);
  std::string bits(static_cast<size_t>(row) * height, '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bits[static_cast<size_t>(height - 1 - y) * row + x] = static_cast<char>(index(x, y));
  return bits;
}

inline std::string EncodeBmp(const BmpImage& s) {
  Bytes info;
  if (s.coreHeader) {
    info.U32(12).U16(static_cast<uint32_t>(s.width)).U16(static_cast<uint32_t>(s.height)).U16(1).U16(s.bitCount);
    for (const Rgb& c : s.palette) info.U8(c.blue).U8(c.green).U8(c.red);
  } else {
    info.U32(40).I32(s.width).I32(s.height).U16(1).U16(s.bitCount).U32(0);
    info.U32(s.writeSizeImage ? static_cast<uint32_t>(s.pixels.size()) : 0);
    info.I32(2835).I32(2835).U32(s.clrUsed).U32(0);
    for (const Rgb& c : s.palette) info.U8(c.blue).U8(c.green).U8(c.red).U8(0);
  }
  Bytes file;
  if (s.fileHeader) {
    uint32_t offset = 14 + static_cast<uint32_t>(info.size());
    file.U16(0x4D42).U32(offset + static_cast<uint32_t>(s.pixels.size())).U16(0).U16(0).U32(offset);
  }
  file.Text(info.str()).Text(s.pixels);
  return file.str();
}

// A full 256-colour palette: the twenty static colours at 0-9 and 246-255, and the
// given ramp in between.
inline std::vector<Rgb> GamePalette(const std::function<Rgb(int)>& ramp) {
  static const Rgb low[10] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},
                              {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
  static const Rgb high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                               {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  std::vector<Rgb> palette(256);
  for (int i = 0; i < 10; ++i) palette[i] = low[i];
  for (int i = 10; i < 246; ++i) palette[i] = ramp(i - 10);
  for (int i = 0; i < 10; ++i) palette[246 + i] = high[i];
  return palette;
}

}  // namespace vxdata
