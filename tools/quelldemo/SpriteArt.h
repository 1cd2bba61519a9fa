// The sample thing sprites, drawn here in code: monsters with eight rotations for
// their walking frames, pickups, decorations, missiles, puffs and blood, the
// stand-in for unknown sprites (149) and the null state's (199).
//
// Sprite resource: u32 frame entries (bits 0-29 an image offset; bit 30: the offset
// of 8 rotation entries instead), then the rotation tables, then the images. Image:
// i16 width, height, left offset, top offset, width u16 column offsets (0 empty),
// then each column's posts (u8 top, u8 length, u16 pixel offset) ended by 255, then
// the posts' pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "LevelArt.h"
#include "RezWriter.h"
#include "ShapeArt.h"

namespace sample {

constexpr uint32_t kSpriteFrameEntries = 64;
constexpr uint32_t kRotatingEntry = 0x40000000u;

struct SpriteImage {
  int width = 0, height = 0, left = 0, top = 0;
  std::vector<uint8_t> pixels;  // row-major; 0 is transparent
};

template <typename F>
SpriteImage PaintSprite(int w, int h, int left, int top, F colour) {
  SpriteImage s{w, h, left, top, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.pixels[static_cast<size_t>(y) * w + x] = colour(x, y);
  return s;
}

inline Bytes SpriteImageBytes(const SpriteImage& s) {
  Bytes out;
  Put16(out, static_cast<uint16_t>(s.width));
  Put16(out, static_cast<uint16_t>(s.height));
  Put16(out, static_cast<uint16_t>(s.left));
  Put16(out, static_cast<uint16_t>(s.top));
  out.resize(8 + 2 * static_cast<size_t>(s.width));
  struct Post { int column, top, length; };
  std::vector<Post> posts;
  std::vector<std::vector<size_t>> byColumn(static_cast<size_t>(s.width));
  for (int x = 0; x < s.width; ++x)
    for (int y = 0; y < s.height;) {
      if (!s.pixels[static_cast<size_t>(y) * s.width + x]) { ++y; continue; }
      int y0 = y;
      while (y < s.height && s.pixels[static_cast<size_t>(y) * s.width + x]) ++y;
      byColumn[static_cast<size_t>(x)].push_back(posts.size());
      posts.push_back(Post{x, y0, y - y0});
    }
  // Post lists first, pixels after them.
  size_t at = out.size();
  for (int x = 0; x < s.width; ++x)
    if (!byColumn[static_cast<size_t>(x)].empty()) at += 4 * byColumn[static_cast<size_t>(x)].size() + 4;
  size_t pixelAt = at;
  for (int x = 0; x < s.width; ++x) {
    if (byColumn[static_cast<size_t>(x)].empty()) continue;
    out[8 + 2 * x] = static_cast<uint8_t>(out.size());
    out[9 + 2 * x] = static_cast<uint8_t>(out.size() >> 8);
    for (size_t k : byColumn[static_cast<size_t>(x)]) {
      out.push_back(static_cast<uint8_t>(posts[k].top));
      out.push_back(static_cast<uint8_t>(posts[k].length));
      Put16(out, static_cast<uint16_t>(pixelAt));
      pixelAt += static_cast<size_t>(posts[k].length);
    }
    out.insert(out.end(), {255, 0, 0, 0});
  }
  for (const Post& p : posts)
    for (int y = p.top; y < p.top + p.length; ++y) out.push_back(s.pixels[static_cast<size_t>(y) * s.width + p.column]);
  return out;
}

// frames[n] holds one image, or eight rotations.
inline Bytes MakeSpriteResource(const std::vector<std::vector<SpriteImage>>& frames) {
  const size_t tables = 4 * frames.size();
  size_t rotationTables = 0;
  for (const auto& f : frames) rotationTables += f.size() > 1 ? 32 : 0;
  Bytes out(tables + rotationTables);
  size_t tableAt = tables;
  for (size_t n = 0; n < frames.size(); ++n) {
    std::vector<uint32_t> offsets;
    for (const SpriteImage& image : frames[n]) {
      offsets.push_back(static_cast<uint32_t>(out.size()));
      Bytes b = SpriteImageBytes(image);
      out.insert(out.end(), b.begin(), b.end());
    }
    uint32_t entry = offsets[0];
    if (offsets.size() > 1) {
      entry = static_cast<uint32_t>(tableAt) | kRotatingEntry;
      for (size_t r = 0; r < 8; ++r)
        for (int i = 0; i < 4; ++i) out[tableAt + 4 * r + i] = static_cast<uint8_t>(offsets[r % offsets.size()] >> (8 * i));
      tableAt += 32;
    }
    for (int i = 0; i < 4; ++i) out[4 * n + i] = static_cast<uint8_t>(entry >> (8 * i));
  }
  return out;
}

// A figure seen from rotation r (0 its front): a head, a body and legs in one
// ramp, with a lighter stripe on the side it turns towards.
inline SpriteImage MonsterFigure(int ramp, int rotation, int step) {
  return PaintSprite(32, 56, 16, 56, [=](int x, int y) -> uint8_t {
    int dx = x - 16;
    bool head = y < 14 && dx * dx + (y - 7) * (y - 7) < 42;
    bool body = y >= 14 && y < 38 && dx >= -11 && dx < 11;
    int legShift = (step & 1) ? 2 : -2;
    bool legs = y >= 38 && ((dx >= -9 + legShift && dx < -2 + legShift) || (dx >= 2 - legShift && dx < 9 - legShift));
    if (!head && !body && !legs) return 0;
    int stripe = (rotation * 4) % 32;
    int shade = 8 + (y % 8 < 4 ? 1 : 0);
    if (x >= stripe && x < stripe + 4) shade = 14;
    if (head && rotation == 0 && y > 4 && y < 8 && (dx == -3 || dx == 3)) shade = 2;  // eyes, from the front
    return Shade(ramp, shade);
  });
}

inline SpriteImage BoxFigure(int w, int h, int ramp) {
  return PaintSprite(w, h, w / 2, h, [=](int x, int y) -> uint8_t {
    bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
    return Shade(ramp, edge ? 14 : 7 + (x + y) % 3);
  });
}

inline SpriteImage BallFigure(int d, int ramp, int lift) {
  return PaintSprite(d, d, d / 2, d + lift, [=](int x, int y) -> uint8_t {
    int cx = 2 * x - d + 1, cy = 2 * y - d + 1;
    int r2 = cx * cx + cy * cy;
    return r2 < d * d ? Shade(ramp, 15 - r2 * 8 / (d * d)) : 0;
  });
}

inline SpriteImage PillarFigure(int ramp) {
  return PaintSprite(16, 48, 8, 48, [=](int x, int y) -> uint8_t {
    if (y < 6) return Shade(ramp, 13);
    return x >= 3 && x < 13 ? Shade(ramp, 6 + (x % 4)) : 0;
  });
}

inline Bytes SingleFrameSprite(const SpriteImage& image) {
  return MakeSpriteResource(std::vector<std::vector<SpriteImage>>(kSpriteFrameEntries, {image}));
}

// A figure fallen on its side, sinking lower over the frames of a death.
inline SpriteImage FallenFigure(int ramp, int step) {
  int h = step < 3 ? 40 - 8 * step : 16;
  return PaintSprite(56, h, 28, h, [=](int x, int y) -> uint8_t {
    int dx = x - 28, dy = y - h / 2;
    if (dx * dx * h * h / 4 + dy * dy * 28 * 28 >= 28 * 28 * h * h / 4) return 0;
    return Shade(ramp, 8 + (x % 8 < 4 ? 1 : 0));
  });
}

// Frames 0-3 walk in eight rotations; from frame 7 on the figure falls.
inline Bytes MonsterSprite(int ramp) {
  std::vector<std::vector<SpriteImage>> frames;
  for (uint32_t n = 0; n < kSpriteFrameEntries; ++n) {
    if (n >= 7) {
      frames.push_back({FallenFigure(ramp, static_cast<int>(n) - 7)});
    } else if (n < 4) {
      std::vector<SpriteImage> rotations;
      for (int r = 0; r < 8; ++r) rotations.push_back(MonsterFigure(ramp, r, static_cast<int>(n)));
      frames.push_back(rotations);
    } else {
      frames.push_back({MonsterFigure(ramp, 0, static_cast<int>(n))});
    }
  }
  return MakeSpriteResource(frames);
}

// Our sprite ids and the fixed ones, by id.
inline void AddSampleSprites(std::map<uint32_t, rez::Resource>& pictures) {
  auto add = [&](uint32_t id, Bytes data) { pictures[id] = rez::Resource{id, std::move(data), 1, false}; };
  add(110, MonsterSprite(5));
  for (uint32_t k = 0; k < 8; ++k) add(111 + k, MonsterSprite(static_cast<int>(2 + k)));
  for (uint32_t k = 0; k < 5; ++k) add(120 + k, SingleFrameSprite(BallFigure(12, static_cast<int>(10 + k % 4), 6)));
  add(125, SingleFrameSprite(BallFigure(6, 12, 0)));
  add(126, SingleFrameSprite(BallFigure(6, 1, 0)));
  add(127, SingleFrameSprite(BallFigure(10, 14, 4)));
  add(130, SingleFrameSprite(PillarFigure(9)));
  add(131, SingleFrameSprite(BoxFigure(4, 4, 1)));
  for (uint32_t id = 148; id <= 197; ++id)
    add(id, SingleFrameSprite(BoxFigure(16, 16, static_cast<int>(2 + id % 12))));
  add(149, SingleFrameSprite(PaintSprite(16, 16, 8, 16, [](int x, int y) -> uint8_t {
        return (x + y) % 4 < 2 ? Shade(15, 14) : Shade(13, 4);
      })));
  add(199, SingleFrameSprite(BoxFigure(4, 4, 15)));
}

}  // namespace sample
