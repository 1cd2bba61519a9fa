// The game palette's files: "Custom.pal" (a text naming the GIF, the version and
// entry count, then the eleven band lines), the GIF whose global colour table gives
// the 256 colours, and the ".vkp" texts of palette entries that models load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BmpFormat.h"
#include "DataSet.h"

namespace vxdata {

struct PaletteBand {
  int a, b;
};
// ShadeBand, Ramp8Band, Ramp16Band, RampSpans, GrayScale, Arenas, Objects, TeamA,
// TeamB, theRok, Open.
inline const std::vector<PaletteBand> kDefaultPaletteBands = {{32, 239},  {128, 239}, {32, 127}, {7, 15},
                                                              {16, 16},   {32, 64},   {96, 32},  {128, 32},
                                                              {160, 32},  {192, 8},   {200, 8}};
inline constexpr const char* kSampleGifName = "Palette.gif";

inline std::string EncodeCustomPal(const std::string& gifName, int version = 770, int count = 256,
                                   const std::vector<PaletteBand>& bands = kDefaultPaletteBands) {
  std::string text = gifName + "\r\n" + std::to_string(version) + " " + std::to_string(count) + "\r\n";
  for (const PaletteBand& b : bands) text += std::to_string(b.a) + " " + std::to_string(b.b) + "\r\n";
  return text;
}

// A whole GIF: the header with a global colour table of the given colours (a power
// of two from 2 to 256; none when empty), one 1x1 image of colour 0, the trailer.
inline std::string EncodeGif(const std::vector<Rgb>& table) {
  int bits = 0;
  while ((2u << bits) < table.size()) ++bits;
  Bytes b;
  b.Text("GIF87a").U16(1).U16(1);
  b.U8(table.empty() ? 0 : 0x80 | 0x70 | bits).U8(0).U8(0);
  for (const Rgb& c : table) b.U8(c.red).U8(c.green).U8(c.blue);
  // Image descriptor, then the LZW data: clear (256), colour 0, end (257) in 9-bit codes.
  b.U8(0x2C).U16(0).U16(0).U16(1).U16(1).U8(0);
  b.U8(8).U8(4).U8(0x00).U8(0x01).U8(0x04).U8(0x04).U8(0);
  b.U8(0x3B);
  return b.str();
}

struct VkpLine {
  int index;
  Rgb colour;
  std::string comment;  // written after the colour when not empty
};
inline std::string EncodeVkp(int version, const std::vector<VkpLine>& lines) {
  std::string text = std::to_string(version) + " " + std::to_string(lines.size()) + "\r\n";
  for (const VkpLine& l : lines) {
    text += std::to_string(l.index) + " " + std::to_string(l.colour.red) + " " + std::to_string(l.colour.green) + " " +
            std::to_string(l.colour.blue);
    if (!l.comment.empty()) text += " " + l.comment;
    text += "\r\n";
  }
  return text;
}

// Entry i of a ramp of n entries, dark to bright: the top colour at (i + 1) / n.
inline Rgb RampEntry(Rgb top, int i, int n) {
  auto scale = [&](uint8_t c) { return static_cast<uint8_t>(c * (i + 1) / n); };
  return {scale(top.red), scale(top.green), scale(top.blue)};
}

// The sample set's palette. Some ramp tops equal a static colour (white, red,
// yellow), as art often does; the palette moves their blue by one.
inline std::vector<Rgb> SamplePalette() {
  std::vector<Rgb> p(256, Rgb{0, 0, 0});
  auto ramp = [&](int first, int n, Rgb top) {
    for (int i = 0; i < n; ++i) p[static_cast<size_t>(first + i)] = RampEntry(top, i, n);
  };
  static const Rgb low[10] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                              {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {16, 24, 64}};
  for (int i = 0; i < 10; ++i) p[static_cast<size_t>(i)] = low[i];  // 9: the clear colour
  ramp(10, 6, {90, 70, 50});
  for (int i = 0; i < 16; ++i) p[static_cast<size_t>(16 + i)] = {uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17)};
  ramp(32, 16, {120, 140, 200});  // arena roof
  ramp(48, 16, {60, 200, 80});    // floor
  ramp(64, 16, {200, 180, 120});  // walls
  ramp(80, 16, {255, 128, 0});    // rim
  ramp(96, 16, {220, 220, 240});  // objects
  ramp(112, 16, {180, 60, 220});
  const Rgb teamA[4] = {{255, 0, 0}, {240, 240, 240}, {120, 20, 20}, {250, 200, 40}};
  const Rgb teamB[4] = {{30, 60, 220}, {200, 220, 255}, {20, 30, 100}, {90, 230, 255}};
  for (int k = 0; k < 4; ++k) {
    ramp(128 + 8 * k, 8, teamA[k]);
    ramp(160 + 8 * k, 8, teamB[k]);
  }
  ramp(192, 8, {255, 220, 0});  // the rok
  ramp(200, 8, {0, 200, 255});  // open, for effects
  ramp(208, 8, {255, 255, 0});  // general
  ramp(216, 8, {160, 0, 255});
  ramp(224, 22, {200, 160, 120});
  static const Rgb high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                               {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 10; ++i) p[static_cast<size_t>(246 + i)] = high[i];
  return p;
}

// The teams' colours over team A's band, four ramps of eight: the Vipers' body and
// trim on the first two, the Ravens' on the other two, as their material lists use
// them. A model loads them into its own team's band, so the away team's skaters, whose
// materials move up by 32, wear theirs from team B's band.
inline const Rgb (&SampleTeamColours())[4] {
  static const Rgb tops[4] = {{40, 90, 255}, {190, 215, 255}, {235, 40, 30}, {255, 175, 150}};
  return tops;
}

inline std::vector<VkpLine> TeamColourLines(const Rgb (&tops)[4], const std::string& comment) {
  std::vector<VkpLine> lines;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 8; ++i) lines.push_back({128 + 8 * k + i, RampEntry(tops[k], i, 8), ""});
  lines[7].comment = comment;
  return lines;
}

// The sample models' team colour files: (model name, ".vkp" text). Skaters and
// goalies of a team share its band, so both files hold the same colours; the goalie
// loads last and would repaint the band otherwise.
struct SampleVkp {
  const char* model;
  std::string text;
};
inline std::vector<SampleVkp> SampleVkpFiles() {
  return {{"Dromer", EncodeVkp(770, TeamColourLines(SampleTeamColours(), "; jersey top"))},
          {"Goalie", EncodeVkp(770, TeamColourLines(SampleTeamColours(), "; glove top"))}};
}

}  // namespace vxdata
