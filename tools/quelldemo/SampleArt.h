// The demo's sample resources, drawn here in code: the game palette (4), the title
// palette (5), the first intro picture (27) with its palette (28), the game font (3),
// the pointer images (6) and the first weapon (102); the levels come from
// LevelArt.h, the map screen and the other weapons from MapArt.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "RezWriter.h"
#include "ShapeArt.h"
#include "LevelArt.h"
#include "MapArt.h"
#include "ShellArt.h"
#include "SpriteArt.h"
#include "SoundArt.h"

namespace sample {

using rez::Bytes;

constexpr uint32_t kTypePicture = 1;  // pictures, palettes, shapes, fonts and level data share type 1

inline uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }

// 16 ramps of 16 shades, dark to light; entry 0 black and entry 255 white, as the
// display keeps them.
inline Bytes GamePalette() {
  static const double kRamps[16][3] = {
      {1.00, 1.00, 1.00}, {0.60, 0.42, 0.25}, {0.80, 0.68, 0.50}, {0.30, 0.70, 0.25}, {0.15, 0.40, 0.12},
      {0.85, 0.15, 0.10}, {1.00, 0.55, 0.10}, {1.00, 0.90, 0.25}, {0.20, 0.30, 0.90}, {0.25, 0.80, 0.85},
      {0.60, 0.25, 0.75}, {0.95, 0.70, 0.55}, {0.55, 0.55, 0.60}, {0.65, 0.30, 0.15}, {0.50, 0.55, 0.20},
      {0.95, 0.95, 0.85}};
  Bytes p;
  for (int ramp = 0; ramp < 16; ++ramp)
    for (int shade = 0; shade < 16; ++shade) {
      double level = 255.0 * (shade + 1) / 16.0;
      for (int c = 0; c < 3; ++c) p.push_back(Clamp(level * kRamps[ramp][c]));
    }
  for (int c = 0; c < 3; ++c) {
    p[c] = 0;
    p[765 + c] = 255;
  }
  return p;
}

// A gradient from black through the given colour to near white.
inline Bytes GradientPalette(double r, double g, double b) {
  Bytes p;
  for (int i = 0; i < 256; ++i) {
    double t = i / 255.0;
    double warm = t < 0.7 ? t / 0.7 : 1.0;
    double white = t < 0.7 ? 0.0 : (t - 0.7) / 0.3;
    p.push_back(Clamp(255.0 * (warm * r * (1 - white) + white * 0.95)));
    p.push_back(Clamp(255.0 * (warm * g * (1 - white) + white * 0.92)));
    p.push_back(Clamp(255.0 * (warm * b * (1 - white) + white * 0.85)));
  }
  return p;
}

inline Bytes TitlePalette() { return GradientPalette(0.75, 0.20, 0.08); }
inline Bytes IntroPalette() { return GradientPalette(0.15, 0.35, 0.80); }

// 5 x 7 capitals for the picture's caption, one string per row, '#' set.
inline const char* const* Glyph(char c) {
  static const std::map<char, std::vector<const char*>> kGlyphs = {
      {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
      {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
      {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
      {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
      {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
      {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
      {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
  };
  auto it = kGlyphs.find(c);
  return it == kGlyphs.end() ? nullptr : it->second.data();
}

// A Shape (u16 width, u16 height, rows top first): a stone-grey field lit from the
// middle, with the caption in large letters.
inline Bytes IntroPicture() {
  const int w = 640, h = 480;
  Bytes s = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)};
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      noise = noise * 1103515245u + 12345u;
      double dx = (x - 320) / 320.0, dy = (y - 240) / 240.0;
      double light = 1.0 - 0.6 * std::sqrt(dx * dx + dy * dy);
      int v = static_cast<int>(150 * light) + static_cast<int>((noise >> 16) % 12) - 6;
      if (((y / 40) + (x / 80)) % 2 == 0 && (x % 80 == 0 || y % 40 == 0)) v -= 60;  // stone joints
      s.push_back(static_cast<uint8_t>(v < 1 ? 1 : v > 170 ? 170 : v));
    }
  const std::string caption = "QUELLSTONE";
  const int scale = 8, pitch = 6 * scale;
  int left = (w - static_cast<int>(caption.size()) * pitch + scale) / 2, top = 200;
  for (size_t k = 0; k < caption.size(); ++k) {
    const char* const* rows = Glyph(caption[k]);
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 5; ++gx) {
        if (rows[gy][gx] != '#') continue;
        for (int py = 0; py < scale; ++py)
          for (int px = 0; px < scale; ++px) {
            int x = left + static_cast<int>(k) * pitch + gx * scale + px, y = top + gy * scale + py;
            s[4 + y * w + x] = static_cast<uint8_t>(250 - py * 4);
          }
      }
  }
  return s;
}

// Every resource of the sample "QuelDemo.Rez", by type and id.
inline std::map<uint32_t, std::map<uint32_t, rez::Resource>> SampleResources() {
  std::map<uint32_t, std::map<uint32_t, rez::Resource>> all;
  auto& pictures = all[kTypePicture];
  pictures[4] = rez::Resource{4, GamePalette(), 0, false};
  pictures[5] = rez::Resource{5, TitlePalette(), 0, false};
  pictures[27] = rez::Resource{27, IntroPicture(), 1, false};
  pictures[28] = rez::Resource{28, IntroPalette(), 1, false};
  pictures[3] = rez::Resource{3, GameFont(), 1, false};
  pictures[6] = rez::Resource{6, PointerShapes(), 0, false};
  pictures[102] = rez::Resource{102, WeaponShapes(), 1, false};
  pictures[7] = rez::Resource{7, OptionsPalette(), 0, false};
  pictures[9] = rez::Resource{9, TitlePicture(), 1, false};
  pictures[10] = rez::Resource{10, TitlePalette10(), 0, false};
  pictures[21] = rez::Resource{21, OptionsShapes(), 1, false};
  pictures[22] = rez::Resource{22, OptionsFont(), 0, false};
  pictures[24] = rez::Resource{24, StatusBarShapes(), 1, false};
  pictures[25] = rez::Resource{25, PresentsPicture(), 1, false};
  pictures[26] = rez::Resource{26, PresentsPalette(), 0, false};
  pictures[29] = rez::Resource{29, CreditsPicture(), 1, false};
  pictures[30] = rez::Resource{30, CreditsPalette(), 0, false};
  pictures[31] = rez::Resource{31, QuitPicture(), 1, false};
  pictures[32] = rez::Resource{32, QuitPalette(), 0, false};
  AddSampleSprites(pictures);
  AddMapScreenSet(pictures);
  all[kTypeSound] = SampleSounds();
  return all;
}

// The file with the levels read from their sources in the given folder.
inline Bytes SampleResourceFile(const std::string& levelFolder) {
  std::map<uint32_t, std::map<uint32_t, rez::Resource>> all = SampleResources();
  AddSampleLevels(all[kTypePicture], levelFolder);
  std::vector<rez::Group> groups;
  for (const auto& [type, byId] : all) {
    std::vector<rez::Group> g = rez::GroupByIds(type, byId);
    groups.insert(groups.end(), g.begin(), g.end());
  }
  return rez::BuildFile(groups);
}

}  // namespace sample
