// The adventure's sprite images: from an indexed-colour picture, the 16-byte image
// record and its pixel data, run-length or raw; and the palette record that goes with
// them. Header only, so that the sample-data builder and the tests share it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Bytes.h"

namespace glimdata {

// Pixels row after row, each a colour index of the 256-colour display palette.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};


// Run-length packets written by hand: literal bytes, and runs of one colour (colour 0
// is transparent). Packets of more than 127 pixels are split.
class PacketWriter {
 public:
  PacketWriter& Literal(const std::vector<uint8_t>& pixels) {
    for (size_t at = 0; at < pixels.size();) {
      size_t n = std::min<size_t>(127, pixels.size() - at);
      bytes_.push_back(static_cast<uint8_t>(n));
      bytes_.insert(bytes_.end(), pixels.begin() + at, pixels.begin() + at + n);
      at += n;
    }
    return *this;
  }
  PacketWriter& Run(int count, uint8_t colour) {
    for (; count > 0; count -= 127) {
      bytes_.push_back(static_cast<uint8_t>(0x80 | std::min(count, 127)));
      bytes_.push_back(colour);
    }
    return *this;
  }
  PacketWriter& Transparent(int count) { return Run(count, 0); }
  // Any bytes, for data that is not well formed.
  PacketWriter& Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Each row as packets adding up to the width: colour 0 becomes transparent runs, three
// or more equal pixels a run, the rest literal packets. With `zeroIsTransparent` off,
// 0 is drawn as colour 0: zeros then go into literal packets, since a run of 0 is
// transparent.
inline std::vector<uint8_t> EncodeRunLength(const IndexedPicture& p, bool zeroIsTransparent = true) {
  PacketWriter w;
  for (int y = 0; y < p.height; ++y) {
    std::vector<uint8_t> literal;
    for (int x = 0; x < p.width;) {
      uint8_t c = p.At(x, y);
      int n = 1;
      while (x + n < p.width && p.At(x + n, y) == c) ++n;
      bool transparent = c == 0 && zeroIsTransparent;
      if (transparent || (n >= 3 && c != 0)) {
        if (!literal.empty()) w.Literal(literal), literal.clear();
        w.Run(n, c);
      } else {
        literal.insert(literal.end(), static_cast<size_t>(n), c);
      }
      x += n;
    }
    if (!literal.empty()) w.Literal(literal);
  }
  return w.bytes();
}

// Raw pixel data: every byte drawn.
inline std::vector<uint8_t> EncodeRaw(const IndexedPicture& p) { return p.pixels; }

inline std::vector<uint8_t> EncodeImageRecord(int width, int height, int anchorX, int anchorY, uint32_t pixelData,
                                              uint32_t palette) {
  if (width < 0 || width > 0x7FFF || height < 0 || height > 0x7FFF) throw std::runtime_error("image too large");
  std::vector<uint8_t> out;
  PutU16(out, static_cast<uint16_t>(width));
  PutU16(out, static_cast<uint16_t>(height));
  PutU16(out, static_cast<uint16_t>(anchorX));
  PutU16(out, static_cast<uint16_t>(anchorY));
  PutU32(out, pixelData);
  PutU32(out, palette);
  return out;
}

// A palette record: the colour count, then each colour as red | green << 8 | blue << 16.
inline std::vector<uint8_t> EncodePalette(const std::vector<uint32_t>& colours) {
  if (colours.size() > 255) throw std::runtime_error("a palette holds at most 255 colours");
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(colours.size()));
  for (uint32_t c : colours) PutU32(out, c & 0xFFFFFF);
  return out;
}

// A picture that gives every packet kind: a transparent frame round it, bands of one
// colour (runs), a gradient (literals) and single dots, colours first .. first + 15.
inline IndexedPicture TestCard(int width, int height, uint8_t first = 1) {
  IndexedPicture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t c;
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
        c = 0;
      else if (y % 8 < 3)
        c = static_cast<uint8_t>(first + (x / 16) % 16);
      else if (y % 8 < 6)
        c = static_cast<uint8_t>(first + (x + y) % 16);
      else
        c = (x % 5 == 0) ? first : 0;
      p.pixels[static_cast<size_t>(y) * width + x] = c;
    }
  return p;
}

}  // namespace glimdata
