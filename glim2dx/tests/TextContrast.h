// The texts a screenshot shows in the sample fonts, and how far each stands out from
// what lies behind it.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/testing.h"
#include "platform/DDraw.h"
#include "platform/Sprites.h"
#include "tools/glim2dx/Art.h"

namespace glimtest {

// The palette entries the sample fonts' glyphs are drawn in: the talk font's (the talk
// entry, 233) and the tag font's (254).
constexpr int kTalkGlyphEntry = 233, kTagGlyphEntry = 254;

// The pixels a text shows in the sample fonts (its spaces show none).
inline int GlyphPixels(const std::string& text) {
  int n = 0;
  for (char c : text)
    if (c != ' ')
      for (uint8_t p : glimdata::GlyphPicture(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))).pixels)
        n += p != 0;
  return n;
}

// Brightness as the eye weighs red, green and blue.
inline double Luminance(const std::vector<uint8_t>& rgb) { return 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]; }
inline double Luminance(uint32_t rgb) {
  return Luminance(std::vector<uint8_t>{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                        static_cast<uint8_t>(rgb)});
}

struct ShownText {
  int entry = 0;                               // the glyph entry
  int left = 0, top = 0, right = 0, bottom = 0;  // play-area box of its glyph pixels
  int pixels = 0;                              // glyph pixels
  double glyph = 0;                            // the glyphs' luminance
  double behind = 0;                           // mean luminance of what lies behind it
  std::string Describe() const {
    return "entry " + std::to_string(entry) + " (" + std::to_string(left) + "," + std::to_string(top) + ")-(" +
           std::to_string(right) + "," + std::to_string(bottom) + ") " + std::to_string(pixels) + " pixels, glyph " +
           std::to_string(static_cast<int>(glyph)) + " on " + std::to_string(static_cast<int>(behind));
  }
};

// Each text in the play area: the glyph pixels of one entry that lie within a spaced
// character's reach of each other (11 pixels across, 3 rows down, so a text's lines
// and words stay together) make one text.
inline std::vector<ShownText> ShownTexts(const host::test::Bmp8& shot) {
  constexpr int kReachX = 11, kReachY = 3;
  std::vector<ShownText> texts;
  for (int entry : {kTalkGlyphEntry, kTagGlyphEntry}) {
    std::vector<int> seen(static_cast<size_t>(kDrawWidth) * kPlayAreaRows, 0);
    auto glyph = [&](int x, int y) { return shot.Index(x, y + kPlayAreaTop) == entry; };
    for (int y0 = 0; y0 < kPlayAreaRows; ++y0)
      for (int x0 = 0; x0 < kDrawWidth; ++x0) {
        if (seen[static_cast<size_t>(y0) * kDrawWidth + x0] || !glyph(x0, y0)) continue;
        ShownText t;
        t.entry = entry;
        t.left = t.right = x0;
        t.top = t.bottom = y0;
        std::vector<std::pair<int, int>> todo{{x0, y0}};
        seen[static_cast<size_t>(y0) * kDrawWidth + x0] = 1;
        while (!todo.empty()) {
          auto [x, y] = todo.back();
          todo.pop_back();
          ++t.pixels;
          t.left = std::min(t.left, x), t.right = std::max(t.right, x);
          t.top = std::min(t.top, y), t.bottom = std::max(t.bottom, y);
          for (int ny = std::max(0, y - kReachY); ny <= std::min(kPlayAreaRows - 1, y + kReachY); ++ny)
            for (int nx = std::max(0, x - kReachX); nx <= std::min(kDrawWidth - 1, x + kReachX); ++nx) {
              int& s = seen[static_cast<size_t>(ny) * kDrawWidth + nx];
              if (!s && glyph(nx, ny)) {
                s = 1;
                todo.push_back({nx, ny});
              }
            }
        }
        t.glyph = Luminance(shot.Entry(entry));
        // Behind it: the other pixels of its box and of a pixel's margin round it.
        double sum = 0;
        int n = 0;
        for (int y = std::max(0, t.top - 1); y <= std::min(kPlayAreaRows - 1, t.bottom + 1); ++y)
          for (int x = std::max(0, t.left - 1); x <= std::min(kDrawWidth - 1, t.right + 1); ++x)
            if (!glyph(x, y)) {
              sum += Luminance(shot.Colour(x, y + kPlayAreaTop));
              ++n;
            }
        t.behind = n ? sum / n : t.glyph;
        texts.push_back(t);
      }
  }
  return texts;
}

}  // namespace glimtest
