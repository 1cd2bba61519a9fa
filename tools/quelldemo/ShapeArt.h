// Writers of the demo's image formats (Shape, PlacedShape, ShapeList, the 4-bit
// fonts with their colour sets), shared by the sample builder and the tests, and
// the sample shapes and font drawn with them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "RezWriter.h"

namespace sample {

using rez::Bytes;

inline void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// u16 width, u16 height, rows top first.
inline Bytes MakeShape(uint32_t width, uint32_t height, const Bytes& pixels) {
  Bytes s;
  Put16(s, width);
  Put16(s, height);
  s.insert(s.end(), pixels.begin(), pixels.end());
  s.resize(4 + static_cast<size_t>(width) * height, 0);
  return s;
}

// A shape from rows of text: ' ' and '.' are 0, any other character maps through
// the legend string (its index + 1), or its own byte value when not listed.
inline Bytes ShapeFromRows(const std::vector<std::string>& rows, const std::string& legend = "") {
  uint32_t w = 0;
  for (const std::string& r : rows) w = std::max<uint32_t>(w, static_cast<uint32_t>(r.size()));
  Bytes pixels;
  for (const std::string& r : rows)
    for (uint32_t x = 0; x < w; ++x) {
      char c = x < r.size() ? r[x] : ' ';
      size_t at = legend.find(c);
      pixels.push_back(c == ' ' || c == '.' ? 0 : at != std::string::npos ? static_cast<uint8_t>(at + 1) : static_cast<uint8_t>(c));
    }
  return MakeShape(w, static_cast<uint32_t>(rows.size()), pixels);
}

// i16 x offset, i16 y offset, then the shape.
inline Bytes MakePlacedShape(int x, int y, const Bytes& shape) {
  Bytes s;
  Put16(s, static_cast<uint16_t>(x));
  Put16(s, static_cast<uint16_t>(y));
  s.insert(s.end(), shape.begin(), shape.end());
  return s;
}

// u32 offsets from the start of the list, then the entries.
inline Bytes MakeShapeList(const std::vector<Bytes>& entries) {
  Bytes list;
  uint32_t at = 4 * static_cast<uint32_t>(entries.size());
  for (const Bytes& e : entries) {
    rez::Put32(list, at);
    at += static_cast<uint32_t>(e.size());
  }
  for (const Bytes& e : entries) list.insert(list.end(), e.begin(), e.end());
  return list;
}

struct FontGlyph {
  uint32_t width;
  std::vector<uint8_t> pixels;  // width x height 4-bit values, rows top first
};

struct RgbColour {
  uint8_t r, g, b;
};

// u16 height, u16 count, u16 first code, widths, n + 1 u16 offsets from the table's
// start (the last locating the colour set), the packed glyphs, the colour set.
inline Bytes MakeFont(uint32_t height, uint32_t firstCode, const std::vector<FontGlyph>& glyphs,
                      const std::vector<RgbColour>& colours) {
  Bytes f;
  Put16(f, height);
  Put16(f, static_cast<uint32_t>(glyphs.size()));
  Put16(f, firstCode);
  for (const FontGlyph& g : glyphs) f.push_back(static_cast<uint8_t>(g.width));
  Bytes data;
  std::vector<uint32_t> offsets;
  uint32_t tableSize = 2 * static_cast<uint32_t>(glyphs.size() + 1);
  for (const FontGlyph& g : glyphs) {
    offsets.push_back(tableSize + static_cast<uint32_t>(data.size()));
    uint32_t rowBytes = (g.width + 1) / 2;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t b = 0; b < rowBytes; ++b) {
        auto at = [&](uint32_t x) -> uint8_t {
          size_t i = static_cast<size_t>(y) * g.width + x;
          return x < g.width && i < g.pixels.size() ? g.pixels[i] & 15 : 0;
        };
        data.push_back(static_cast<uint8_t>(at(2 * b) << 4 | at(2 * b + 1)));
      }
  }
  offsets.push_back(tableSize + static_cast<uint32_t>(data.size()));
  data.push_back(static_cast<uint8_t>(colours.size()));
  for (const RgbColour& c : colours) {
    data.push_back(c.r);
    data.push_back(c.g);
    data.push_back(c.b);
  }
  for (uint32_t o : offsets) Put16(f, o);
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// 5 x 7 capitals, digits and a little punctuation, '#' set.
inline const std::vector<std::string>* SmallGlyph(char c) {
  static const std::vector<std::pair<char, std::vector<std::string>>> kGlyphs = {
      {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
      {'%', {"##  #", "##  #", "   # ", "  #  ", " #   ", "#  ##", "#  ##"}},
      {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
      {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
      {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
      {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
      {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
      {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
      {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
      {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
      {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
      {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
      {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
      {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
      {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
      {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
      {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
      {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
      {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
      {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
      {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
      {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
      {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
      {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
      {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
      {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
      {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
      {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
      {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
      {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
      {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
      {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
      {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
      {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
      {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
      {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
      {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
      {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
      {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
      {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
  };
  for (const auto& [ch, rows] : kGlyphs)
    if (ch == c) return &rows;
  return nullptr;
}

// The game font (resource 3): ' ' to 'Z', 8 rows, pixel value 1 the face and 2 its
// shadow one pixel right and down; characters without a picture are 4-pixel gaps.
inline Bytes GameFont() {
  std::vector<FontGlyph> glyphs;
  for (int c = ' '; c <= 'Z'; ++c) {
    const std::vector<std::string>* rows = SmallGlyph(static_cast<char>(c));
    if (!rows) {
      glyphs.push_back(FontGlyph{4, std::vector<uint8_t>(4 * 8, 0)});
      continue;
    }
    const uint32_t w = 7, h = 8;
    FontGlyph g{w, std::vector<uint8_t>(w * h, 0)};
    for (uint32_t y = 0; y < 7; ++y)
      for (uint32_t x = 0; x < 5; ++x)
        if ((*rows)[y][x] == '#') {
          g.pixels[(y + 1) * w + x + 1] = g.pixels[(y + 1) * w + x + 1] ? g.pixels[(y + 1) * w + x + 1] : 2;
          g.pixels[y * w + x] = 1;
        }
    glyphs.push_back(g);
  }
  return MakeFont(8, ' ', glyphs, {{0, 0, 0}, {255, 220, 90}, {70, 35, 10}});
}

// Resource 6: the pointer images, an arrow (entry 0) and a pointing hand (entry 1).
inline Bytes PointerShapes() {
  const std::string legend = "#o";  // outline, fill
  auto recolour = [](Bytes s) {
    for (size_t i = 4; i < s.size(); ++i) s[i] = s[i] == 1 ? 1 : s[i] == 2 ? 254 : 0;
    return s;
  };
  Bytes arrow = recolour(ShapeFromRows({"#", "##", "#o#", "#oo#", "#ooo#", "#oooo#", "#ooooo#", "#oooooo#", "#ooooooo#",
                                        "#oooo####", "#o##o#", "##  #o#", "#    #o#", "     #o#", "      #", ""},
                                       legend));
  Bytes hand = recolour(ShapeFromRows({"   ##", "  #oo#", "  #oo#", "  #oo#", "  #oo###", "  #oo#oo##", "###oo#oo#o#",
                                       "#o#oooooooo#", "#ooooooooooo#", " #oooooooooo#", " #ooooooooo#", "  #oooooooo#",
                                       "  #ooooooo#", "   #oooooo#", "   ########", ""},
                                      legend));
  return MakeShapeList({arrow, hand});
}

// Resource 102: the first weapon, four frames of an x offset, a y offset and a
// shape: at rest, and three of the recoil.
inline Bytes WeaponShapes() {
  std::vector<Bytes> frames;
  for (int frame = 0; frame < 4; ++frame) {
    const int w = 64, h = 90;
    Bytes pixels(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int cx = x - w / 2;
        bool barrel = y < 50 && cx >= -7 && cx <= 7;
        bool grip = y >= 40 && cx >= -24 + y / 8 && cx <= 24 - y / 8;
        if (barrel) pixels[y * w + x] = static_cast<uint8_t>(192 + 2 + (7 - (cx < 0 ? -cx : cx)) + (frame ? 4 : 0));
        else if (grip) pixels[y * w + x] = static_cast<uint8_t>(16 + 4 + (y - 40) / 6);
        if (frame == 1 && y < 12 && cx * cx + (y - 4) * (y - 4) < 50) pixels[y * w + x] = static_cast<uint8_t>(96 + 15 - (y > 6 ? y - 6 : 0));
      }
    frames.push_back(MakePlacedShape(288, 350 + 8 * frame, MakeShape(w, h, pixels)));
  }
  return MakeShapeList(frames);
}

}  // namespace sample
