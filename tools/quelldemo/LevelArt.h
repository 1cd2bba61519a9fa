// The sample levels' textures, drawn here in code, and the levels themselves,
// built from their readable sources in sample/ (level1.txt, level2.txt).
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LevelBuilder.h"
#include "RezWriter.h"

namespace sample {

// A colour of the game palette: one of 16 ramps, shade 0 (dark) to 15.
inline uint8_t Shade(int ramp, int shade) { return static_cast<uint8_t>(ramp * 16 + (shade < 0 ? 0 : shade > 15 ? 15 : shade)); }

// A hash of position and seed, not a running generator: the same arguments give the same value, so
// the art comes out alike on every build whatever order pixels are drawn in. The products wrap in
// 32-bit unsigned arithmetic. Each pattern below has its own seed, which keeps their grain from
// matching.
inline uint32_t Noise(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// A wall texture, column-major: value(column, row).
template <typename F>
level::TextureArt Wall(const std::string& name, uint32_t w, uint32_t h, F value) {
  // The column is the outer loop, so pixel (c, r) lands at c * h + r. Code that indexes the pixels
  // directly has to use the same order.
  rez::Bytes p;
  for (uint32_t c = 0; c < w; ++c)
    for (uint32_t r = 0; r < h; ++r) p.push_back(value(c, r));
  return level::TextureArt{name, w, h, p};
}

// A flat, row-major: value(x, y).
template <typename F>
level::TextureArt Flat(const std::string& name, uint32_t w, uint32_t h, F value) {
  // The other way round from Wall: pixel (x, y) lands at y * w + x.
  rez::Bytes p;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) p.push_back(value(x, y));
  return level::TextureArt{name, w, h, p};
}

// Bands 16 rows high in four brightness levels, moved by one band per step; step 4 would look like
// step 0. At row 20 and step 2 the band is (1 + 2) % 4 = 3, giving shade 15 or 14. The noise
// leaves step out, so the grain stays still while the bands move.
inline rez::Bytes GlowFrame(uint32_t step) {
  return Wall("", 64, 128, [step](uint32_t c, uint32_t r) {
           int band = static_cast<int>((r / 16 + step) % 4);
           return Shade(6, 6 + band * 3 - static_cast<int>(Noise(c, r, 9) % 2));
         }).pixels;
}

// The order matters, since the first entry has to stay texture 0. The art is drawn afresh on each
// call.
inline std::vector<level::TextureArt> LevelTextures() {
  return {
      // Texture 0 stands in for any missing one.
      Wall("none", 64, 128, [](uint32_t c, uint32_t r) { return ((c / 8 + r / 8) % 2) ? Shade(10, 12) : Shade(0, 2); }),
      Wall("sky", 512, 512, [](uint32_t c, uint32_t r) {
        // Two sine waves make the skyline, which stays between rows 240 and 360.
        int hill = 300 + static_cast<int>(40 * std::sin(c / 40.0) + 20 * std::sin(c / 13.0));
        if (static_cast<int>(r) > hill) return Shade(4, 3 + static_cast<int>(Noise(c, r, 1) % 3));
        // The shade rises by one every 40 rows down to the skyline. Dividing the noise coordinates
        // by 8 makes 8 x 8 patches instead of single dots.
        return Shade(8, 4 + static_cast<int>(r) / 40 + static_cast<int>(Noise(c / 8, r / 8, 2) % 2));
      }),
      Wall("stone", 64, 128, [](uint32_t c, uint32_t r) {
        // Every second course is shifted by half a block: in rows 0 to 31 the upright joints are
        // at columns 0 and 32, in rows 32 to 63 at 16 and 48.
        bool joint = r % 32 == 0 || (c + (r / 32 % 2) * 16) % 32 == 0;
        return joint ? Shade(12, 3) : Shade(12, 8 + static_cast<int>(Noise(c, r, 3) % 4));
      }),
      Wall("brick", 128, 128, [](uint32_t c, uint32_t r) {
        bool joint = r % 16 == 0 || (c + (r / 16 % 2) * 16) % 32 == 0;
        return joint ? Shade(12, 10) : Shade(13, 6 + static_cast<int>(Noise(c, r, 4) % 4));
      }),
      Wall("wood", 64, 128, [](uint32_t c, uint32_t r) {
        // Planks 16 columns wide. With r / 8 the noise holds for eight rows, which draws the grain
        // as short upright streaks.
        return c % 16 == 0 ? Shade(1, 3) : Shade(1, 7 + static_cast<int>((Noise(c, r / 8, 5) % 3)));
      }),
      Wall("metal", 64, 128, [](uint32_t c, uint32_t r) {
        return (r % 16 == 8 && c % 8 == 4) ? Shade(0, 15) : Shade(12, 5 + static_cast<int>(c % 16) / 4);
      }),
      Wall("switch", 64, 128, [](uint32_t c, uint32_t r) {
        bool plate = c >= 24 && c < 40 && r >= 48 && r < 80;
        return plate ? Shade(5, 12) : Shade(12, 7 + static_cast<int>(Noise(c, r, 6) % 3));
      }),
      Wall("scroll", 64, 128, [](uint32_t c, uint32_t r) {
        // Folding the row about 64 bends slanted stripes into arrows: the sum grows down to the
        // middle row and shrinks again below it. The stripes repeat every 32 columns, so they meet
        // across the 64-column edge.
        bool arrow = (c + (r > 64 ? 128 - r : r)) % 32 < 6;
        return arrow ? Shade(7, 13) : Shade(8, 5);
      }),
      Wall("glow", 64, 128, [](uint32_t c, uint32_t r) { return GlowFrame(0)[c * 128 + r]; }),
      Flat("floor", 64, 64, [](uint32_t x, uint32_t y) {
        return (x % 32 == 0 || y % 32 == 0) ? Shade(2, 4) : Shade(2, 8 + static_cast<int>(Noise(x, y, 7) % 3));
      }),
      Flat("ceiling", 64, 64, [](uint32_t x, uint32_t y) { return Shade(12, 6 + static_cast<int>(Noise(x, y, 8) % 2)); }),
      Flat("grass", 64, 64, [](uint32_t x, uint32_t y) { return Shade(3, 5 + static_cast<int>(Noise(x, y, 10) % 5)); }),
      Flat("liftflat", 64, 64, [](uint32_t x, uint32_t y) { return (x / 8 + y / 8) % 2 ? Shade(7, 10) : Shade(0, 3); }),
      // Level 2's alcove: purple tiles, a colour no other wall of the sample has.
      Wall("tiles", 64, 128, [](uint32_t c, uint32_t r) {
        return (c % 16 == 0 || r % 16 == 0) ? Shade(10, 4) : Shade(10, 10 + static_cast<int>(Noise(c, r, 11) % 3));
      }),
  };
}

inline std::vector<level::AnimationArt> LevelAnimations() {
  level::AnimationArt glow{"glow", {}};
  // Four steps make one full cycle of GlowFrame's bands, so the last frame leads back into the
  // first. Frame 0 has the same pixels as the still "glow" texture.
  for (uint32_t step = 0; step < 4; ++step) glow.frames.push_back({GlowFrame(step), 8});
  return {glow};
}

inline rez::Bytes LevelTextureList(std::map<std::string, uint32_t>* index) {
  return level::BuildTextureList(LevelTextures(), LevelAnimations(), index);
}

// Builds a level from its description with the sample texture list.
inline level::BuiltLevel BuildSampleLevel(const std::string& text) {
  std::map<std::string, uint32_t> index;
  // This has to come before BuildLevel, which needs the filled index as well as the list.
  rez::Bytes textures = LevelTextureList(&index);
  return level::BuildLevel(level::ParseLevel(text), index, textures);
}

// Throws if the file can't be opened; an empty file gives an empty string.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Level n's resources, at ids n x 11 + 24 on.
inline void AddLevel(std::map<uint32_t, rez::Resource>& pictures, uint32_t n, level::BuiltLevel built) {
  // Level 1 starts at id 35 and level 2 at 46, which leaves 11 ids a level. A further resource
  // would run into the next level's ids, and assigning to the map replaces what is there.
  uint32_t id = n * 11 + 24;
  for (rez::Bytes* b : built.resources.All()) {
    // The order of All() decides which id a resource gets. The third field is 1 only above 4096
    // bytes; exactly 4096 still gives 0.
    pictures[id] = rez::Resource{id, *b, b->size() > 4096 ? 1u : 0u, false};
    ++id;
  }
}

// Adds the sample levels 1 and 2, read from the folder of their sources.
inline void AddSampleLevels(std::map<uint32_t, rez::Resource>& pictures, const std::string& folder) {
  AddLevel(pictures, 1, BuildSampleLevel(ReadText(folder + "/level1.txt")));
  AddLevel(pictures, 2, BuildSampleLevel(ReadText(folder + "/level2.txt")));
}

}  // namespace sample
