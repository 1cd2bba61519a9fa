// Pictures for the front end's tests: an 8-bit bitmap file read as RGB, the sample
// set's bitmaps, how much of a shot differs from a bitmap drawn at a place, and the
// 32-bit window shots of a real window.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// An 8-bit bitmap file's pixels as RGB, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

inline Picture ReadPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  if (d.size() < 54 + 1024) return p;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8 |
                                 static_cast<uint8_t>(d[at + 2]) << 16 | static_cast<uint8_t>(d[at + 3]) << 24);
  };
  uint32_t offset = u32(10), header = u32(14);
  int32_t width = static_cast<int32_t>(u32(18)), height = static_cast<int32_t>(u32(22));
  bool bottomUp = height > 0;
  if (height < 0) height = -height;
  size_t row = (static_cast<size_t>(width) + 3) / 4 * 4;
  if (d.size() < offset + row * height) return p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      size_t stored = bottomUp ? height - 1 - y : y;
      uint8_t index = static_cast<uint8_t>(d[offset + stored * row + x]);
      size_t c = 14 + header + 4 * index;
      p.rgb[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(d[c + 2]) << 16 |
                                                  static_cast<uint8_t>(d[c + 1]) << 8 | static_cast<uint8_t>(d[c]);
    }
  return p;
}

inline Picture SampleBitmap(const std::string& name) {
  return ReadPicture(std::string(DX_PROGRAM_DIR) + "/Data/assets8/" + name + ".bmp");
}

// Pixels of the shot that differ from the bitmap drawn with its top-left corner at x, y.
inline int Mismatches(const Picture& shot, const Picture& bitmap, int x, int y) {
  if (shot.width == 0 || bitmap.width == 0) return -1;
  // Only the part inside the window's client area can show.
  int wrong = 0;
  for (int by = 0; by < bitmap.height && y + by < shot.height; ++by)
    for (int bx = 0; bx < bitmap.width && x + bx < shot.width; ++bx)
      if (shot.At(x + bx, y + by) != bitmap.At(bx, by)) ++wrong;
  return wrong;
}


// The same, over the part of the bitmap from (left, top) to before (right, bottom).
inline int MismatchesIn(const Picture& shot, const Picture& bitmap, int x, int y, int left, int top, int right,
                        int bottom) {
  if (shot.width == 0 || bitmap.width == 0) return -1;
  int wrong = 0;
  for (int by = top; by < bottom && by < bitmap.height && y + by < shot.height; ++by)
    for (int bx = left; bx < right && bx < bitmap.width && x + bx < shot.width; ++bx)
      if (shot.At(x + bx, y + by) != bitmap.At(bx, by)) ++wrong;
  return wrong;
}

// Pixels of the bitmap that are not its key colour (its top-left pixel) and differ
// in the shot, over its rows from `top` to before `bottom`. A surface draws its
// bitmap but the last row and column.
inline int KeyedMismatches(const Picture& shot, const Picture& bitmap, int x, int y, int top = 0, int bottom = 1 << 20) {
  if (shot.width == 0 || bitmap.width == 0) return -1;
  uint32_t key = bitmap.At(0, 0);
  int wrong = 0;
  for (int by = top; by < bitmap.height - 1 && by < bottom; ++by)
    for (int bx = 0; bx < bitmap.width - 1; ++bx)
      if (bitmap.At(bx, by) != key && shot.At(x + bx, y + by) != bitmap.At(bx, by)) ++wrong;
  return wrong;
}
inline int Opaque(const Picture& bitmap) {
  int n = 0;
  for (int by = 0; by < bitmap.height; ++by)
    for (int bx = 0; bx < bitmap.width; ++bx) n += bitmap.At(bx, by) != bitmap.At(0, 0);
  return n;
}

// Which of the pictures prefix01..prefix<count> the shot shows whole at x, y; 0 for none.
inline int ShownFrame(const Picture& shot, const std::string& prefix, int count, int x, int y) {
  for (int i = 1; i <= count; ++i) {
    std::string name = prefix + (i < 10 ? "0" : "") + std::to_string(i);
    if (Mismatches(shot, SampleBitmap(name), x, y) == 0) return i;
  }
  return 0;
}

// A 32-bit BMP as SDL writes it: width, height, and the pixels as 0xRRGGBB.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
inline Shot ReadShot(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Shot s;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8 |
                                 static_cast<uint8_t>(d[at + 2]) << 16 | static_cast<uint8_t>(d[at + 3]) << 24);
  };
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || (static_cast<uint8_t>(d[28]) != 32)) return s;
  size_t offset = u32(10);
  int w = static_cast<int>(u32(18)), h = static_cast<int>(u32(22));
  if (w <= 0 || h == 0 || d.size() < offset + static_cast<size_t>(w) * static_cast<size_t>(h < 0 ? -h : h) * 4) return s;
  s.width = w;
  s.height = h < 0 ? -h : h;
  for (int i = 0; i < s.width * s.height; ++i) s.pixels.push_back(u32(offset + static_cast<size_t>(i) * 4) & 0xFFFFFF);
  return s;
}
