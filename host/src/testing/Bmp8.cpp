/*
 * Reads 8-bit and 24-bit BMP files whole into memory and finds single pixels by arithmetic on the
 * file's bytes. The loaders check signature, dimensions, depth and length; the lookups check
 * nothing, so x and y must lie inside a picture that loaded successfully.
 */
#include <fstream>
#include <sstream>

#include "host/testing.h"

namespace host::test {
namespace {
uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
}  // namespace

int Bmp8::Index(int x, int y) const {
  // Rows are padded to a multiple of four bytes and stored bottom row first: width 5 gives stride
  // 8, and y = 0 reads the last row.
  int stride = (width + 3) & ~3;
  return uint8_t(bytes[bits + static_cast<size_t>(height - 1 - y) * stride + x]);
}

uint32_t Bmp8::Colour(int x, int y) const { return U32(bytes, 54 + 4 * static_cast<size_t>(Index(x, y))) & 0xFFFFFF; }

std::vector<uint8_t> Bmp8::Entry(int i) const {
  size_t at = 54 + 4 * static_cast<size_t>(i);
  // The palette stores blue, green, red; this returns red first.
  return {uint8_t(bytes[at + 2]), uint8_t(bytes[at + 1]), uint8_t(bytes[at])};
}

bool LoadBmp8(const std::string& path, Bmp8& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out.bytes = ss.str();
  // 54 header bytes plus 256 palette entries of four bytes, so no index can read past the palette.
  if (out.bytes.size() < 54 + 1024 || out.bytes.substr(0, 2) != "BM") return false;
  out.width = static_cast<int>(U32(out.bytes, 18));
  out.height = static_cast<int>(U32(out.bytes, 22));
  out.bits = U32(out.bytes, 10);
  if (out.width <= 0 || out.height <= 0 || (U32(out.bytes, 28) & 0xFFFF) != 8) return false;
  return out.bytes.size() >= out.bits + static_cast<size_t>((out.width + 3) & ~3) * out.height;
}

uint32_t Bmp24::Colour(int x, int y) const {
  // Width 5 takes 15 bytes, padded to 16.
  int stride = (width * 3 + 3) & ~3;
  size_t at = bits + static_cast<size_t>(height - 1 - y) * stride + 3 * static_cast<size_t>(x);
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16;
}

bool LoadBmp24(const std::string& path, Bmp24& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out.bytes = ss.str();
  if (out.bytes.size() < 54 || out.bytes.substr(0, 2) != "BM") return false;
  out.width = static_cast<int>(U32(out.bytes, 18));
  out.height = static_cast<int>(U32(out.bytes, 22));
  out.bits = U32(out.bytes, 10);
  if (out.width <= 0 || out.height <= 0 || (U32(out.bytes, 28) & 0xFFFF) != 24) return false;
  return out.bytes.size() >= out.bits + static_cast<size_t>((out.width * 3 + 3) & ~3) * out.height;
}

}  // namespace host::test
