// The sample set's pictures, drawn here: the harbour of Marrowick under its palette,
// the glints on its water, and the fen beyond the wall, its fisherman, its tide and the
// inside of his hut under the same colours. Colours are display-palette indexes; the
// harbour palette holds indexes 1-236 (228-231 the dark shades translucent windows use,
// 233 kept free for the talk colour, 234-236 the glints, 254 kept free for the tag
// colour).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImageWriter.h"

namespace glimdata {

constexpr int kHarbourWidth = 1280;
constexpr int kHarbourHeight = 432;
constexpr int kHarbourColours = 236;
// Where the glint pictures lie on the harbour.
constexpr int kGlintsX = 380;
constexpr int kGlintsY = 262;
constexpr int kGlintsWidth = 500;
constexpr int kGlintsHeight = 80;
constexpr uint8_t kTalkEntry = 233;
// The entry the tag font's glyphs (tags and window titles) are drawn in: no spoken line
// changes it, and the fades leave it alone.
constexpr uint8_t kTagEntry = 254;
// Things on the quay that the scene's polygons follow (inclusive bounds). The quay
// covers x 0-359 from y 250 down; the landing along its foot runs on from there to the
// harbour's right edge, from y 345 down.
constexpr int kQuayRight = 359, kQuayTop = 250, kLandingTop = 345;
constexpr int kDoorLeft = 50, kDoorTop = 205, kDoorRight = 75, kDoorBottom = 249;
constexpr int kCrateLeft = 165, kCrateTop = 300, kCrateRight = 205, kCrateBottom = 340;
constexpr int kSatchelLeft = 300, kSatchelTop = 296, kSatchelRight = 320, kSatchelBottom = 312;

inline uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return c(r) | c(g) << 8 | c(b) << 16;
}

inline uint32_t Blend(uint32_t from, uint32_t to, int step, int steps) {
  auto mix = [&](int shift) {
    int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return a + (b - a) * step / std::max(steps - 1, 1);
  };
  return Rgb(mix(0), mix(8), mix(16));
}

// The lead actor's colours follow the harbour's, lit by the floor he stands on.
constexpr int kLeadFirst = 237;
constexpr int kLeadColours = 8;
// The cat on its bollard at the quay's edge, in colours of its own after the lead actor's.
constexpr int kCatFirst = kLeadFirst + kLeadColours;
constexpr int kCatColours = 4;
// The gull over the harbour's sky, in colours of its own near the palette's end, so
// that pictures of the harbour can leave it out.
constexpr int kGullFirst = 250;
constexpr int kGullColours = 2;
// The pointer's colours, in the gaps round the gull's: its outline, its face and its trailer.
constexpr uint8_t kPointerEdge = kCatFirst + kCatColours, kPointerFace = kGullFirst + kGullColours,
                  kTrailerColour = kPointerFace + 1;
constexpr int kHarbourPaletteColours = kTagEntry;
// The lead actor's pictures: feet at the anchor, smaller at scale 2 (further off).
inline int LeadWidth(int scale) { return scale == 1 ? 16 : 12; }
inline int LeadHeight(int scale) { return scale == 1 ? 40 : 30; }

// The colour of display index 1 + i for palette colour i.
inline std::vector<uint32_t> HarbourPalette() {
  std::vector<uint32_t> p(kHarbourPaletteColours);
  auto at = [&](int index) -> uint32_t& { return p[index - 1]; };
  for (int i = 0; i < 64; ++i) at(1 + i) = Blend(Rgb(20, 40, 120), Rgb(205, 220, 250), i, 64);     // sky
  for (int i = 0; i < 64; ++i) at(65 + i) = Blend(Rgb(60, 120, 150), Rgb(8, 30, 60), i, 64);       // sea
  for (int i = 0; i < 32; ++i) at(129 + i) = Blend(Rgb(60, 58, 55), Rgb(200, 195, 185), i, 32);    // stone
  for (int i = 0; i < 32; ++i) at(161 + i) = Blend(Rgb(60, 35, 15), Rgb(170, 120, 70), i, 32);     // wood
  for (int i = 0; i < 14; ++i) at(193 + i) = Blend(Rgb(110, 30, 25), Rgb(210, 90, 60), i, 14);     // roofs
  for (int i = 0; i < 14; ++i) at(207 + i) = Blend(Rgb(150, 140, 110), Rgb(240, 230, 200), i, 14); // walls
  for (int i = 0; i < 7; ++i) at(221 + i) = Blend(Rgb(30, 70, 35), Rgb(90, 150, 80), i, 7);        // hills
  for (int i = 0; i < 4; ++i) at(228 + i) = Rgb(20 + 20 * i, 20 + 20 * i, 32 + 24 * i);           // dark shades
  at(232) = Rgb(0, 0, 0);
  at(kTalkEntry) = Rgb(255, 255, 255);
  at(234) = Rgb(255, 255, 240);
  at(235) = Rgb(255, 250, 170);
  at(236) = Rgb(200, 240, 255);
  const uint32_t lead[kLeadColours] = {Rgb(20, 20, 30),    Rgb(235, 190, 150), Rgb(40, 70, 160),  Rgb(70, 110, 200),
                                       Rgb(110, 90, 60),   Rgb(60, 40, 25),    Rgb(200, 40, 40),  Rgb(240, 240, 230)};
  for (int i = 0; i < kLeadColours; ++i) at(kLeadFirst + i) = lead[i];
  const uint32_t cat[kCatColours] = {Rgb(40, 40, 45), Rgb(90, 90, 100), Rgb(230, 140, 40), Rgb(20, 90, 20)};
  for (int i = 0; i < kCatColours; ++i) at(kCatFirst + i) = cat[i];
  at(kGullFirst) = Rgb(250, 250, 248);
  at(kGullFirst + 1) = Rgb(90, 95, 105);
  at(kPointerEdge) = Rgb(0, 0, 0);
  at(kPointerFace) = Rgb(255, 255, 255);
  at(kTrailerColour) = Rgb(255, 220, 60);
  at(kTagEntry) = Rgb(255, 255, 255);
  return p;
}

// The same colours a quarter brighter.
inline std::vector<uint32_t> HarbourBrightPalette() {
  std::vector<uint32_t> p = HarbourPalette();
  for (uint32_t& c : p) c = Rgb((c & 0xFF) * 5 / 4, ((c >> 8) & 0xFF) * 5 / 4, ((c >> 16) & 0xFF) * 5 / 4);
  return p;
}

inline IndexedPicture HarbourPicture() {
  IndexedPicture p;
  p.width = kHarbourWidth;
  p.height = kHarbourHeight;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  auto set = [&](int x, int y, int c) {
    if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = static_cast<uint8_t>(c);
  };
  auto box = [&](int x0, int y0, int x1, int y1, auto colour) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, colour(x, y));
  };
  constexpr int kHorizon = 170;
  // Sky, hills, then the sea darkening towards the foot, with a ripple.
  box(0, 0, p.width, kHorizon, [](int, int y) { return 1 + y * 64 / kHorizon; });
  for (int x = 0; x < p.width; ++x) {
    int top = 130 + static_cast<int>(18 * std::sin(x / 90.0) + 8 * std::sin(x / 23.0));
    for (int y = top; y < kHorizon; ++y) set(x, y, 221 + (y - top) * 7 / (kHorizon - top + 1));
  }
  box(0, kHorizon, p.width, p.height, [](int x, int y) {
    int shade = (y - kHorizon) * 63 / (kHarbourHeight - kHorizon);
    if ((x + 3 * y) % 11 == 0) shade = std::max(0, shade - 3);
    return 65 + shade;
  });
  // The quay and the landing along its foot: stone courses, and three houses on the quay.
  auto stone = [](int x, int y) {
    bool joint = y % 12 == 0 || (x + (y / 12 % 2) * 12) % 24 == 0;
    return joint ? 131 : 140 + (x / 24 + y / 12) % 6;
  };
  box(0, kQuayTop, kQuayRight + 1, p.height, stone);
  box(kQuayRight + 1, kLandingTop, p.width, p.height, stone);
  for (int h = 0; h < 3; ++h) {
    int x0 = 20 + h * 110;
    box(x0, 190, x0 + 90, 250, [h](int x, int y) { return (x % 30 > 10 && y % 30 > 12 && y < 240) ? 232 : 207 + h * 4 + (y % 3); });
    for (int r = 0; r < 40; ++r) box(x0 - 5 + r, 150 + r, x0 + 95 - r, 151 + r, [h](int, int) { return 195 + h * 3; });
  }
  // The first house's door, a crate on the quay and a satchel by the water.
  box(kDoorLeft, kDoorTop, kDoorRight + 1, kDoorBottom + 1, [](int x, int) { return x % 6 ? 168 : 163; });
  box(kCrateLeft, kCrateTop, kCrateRight + 1, kCrateBottom + 1, [](int x, int y) {
    return (x - kCrateLeft) % 10 == 0 || (y - kCrateTop) % 10 == 0 ? 162 : 178;
  });
  box(kSatchelLeft, kSatchelTop, kSatchelRight + 1, kSatchelBottom + 1, [](int, int y) { return 170 + y % 3; });
  // A boat at the quay and the lighthouse on the far rocks.
  box(900, 300, 1060, 336, [](int x, int y) { return 165 + (y - 300) / 6 + (x % 40 == 0); });
  box(975, 200, 979, 300, [](int, int) { return 176; });
  box(1100, 90, 1140, 300, [](int, int y) { return (y / 25) % 2 ? 197 : 218; });
  box(1080, 300, 1180, 330, [](int x, int) { return 135 + x % 5; });
  return p;
}

// Frame 0 or 1 of the glints: small crosses, the second frame's between the first's.
inline IndexedPicture GlintsPicture(int frame) {
  IndexedPicture p;
  p.width = kGlintsWidth;
  p.height = kGlintsHeight;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
  for (int cy = 8 + 8 * frame; cy < p.height - 2; cy += 16)
    for (int cx = 12 + 20 * frame + (cy / 16 % 2) * 10; cx < p.width - 2; cx += 40) {
      p.pixels[static_cast<size_t>(cy) * p.width + cx] = 235;
      for (int d : {-1, 1}) {
        p.pixels[static_cast<size_t>(cy) * p.width + cx + d] = 234;
        p.pixels[static_cast<size_t>(cy + d) * p.width + cx] = 236;
      }
    }
  return p;
}

// The harbour as it shows with glint frame 0 or 1 over it.
inline IndexedPicture HarbourView(int frame) {
  IndexedPicture view = HarbourPicture();
  IndexedPicture g = GlintsPicture(frame);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (uint8_t c = g.At(x, y)) view.pixels[static_cast<size_t>(kGlintsY + y) * view.width + kGlintsX + x] = c;
  return view;
}

inline IndexedPicture Filled(int width, int height, uint8_t colour) {
  IndexedPicture p;
  p.width = width;
  p.height = height;
  p.pixels.assign(static_cast<size_t>(width) * height, colour);
  return p;
}

constexpr int kFenWidth = 800;
// The fisherman's hut on the fen, its door at its foot facing the path.
constexpr int kFenHutLeft = 470, kFenHutTop = 170, kFenHutRight = 560, kFenHutBottom = 299;
constexpr int kFenHutDoorLeft = 505, kFenHutDoorTop = 250, kFenHutDoorRight = 525;
constexpr int kFenHeight = 432;
// The pond's middle row: it lies above the land the fen's path covers (y 300 down).
constexpr int kFenPondY = 240;

// Flat green land under a low sky, pools of water and rows of reeds.
inline IndexedPicture FenPicture() {
  IndexedPicture p;
  p.width = kFenWidth;
  p.height = kFenHeight;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  constexpr int kHorizon = 120;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int c = y < kHorizon ? 20 + y * 40 / kHorizon : 221 + (x / 7 + y / 5) % 7;
      int dx = x - 200 - (y / 3) % 40, dy = y - kFenPondY;
      if (y >= kHorizon && (dx * dx / 9 + dy * dy < 1600 || (x > 430 && x < 600 && y > 200 && y < 240)))
        c = 70 + (y - kHorizon) * 40 / (kFenHeight - kHorizon);
      if (y > 160 && x % 13 == 0 && (y + x) % 9 < 6) c = 170 + y % 8;
      // The fisherman's hut on its stilts by the water, its door facing the path.
      if (x >= kFenHutLeft && x <= kFenHutRight && y >= kFenHutTop + 30 && y <= kFenHutBottom)
        c = y > kFenHutBottom - 12 ? (x % 12 < 2 ? 163 : c) : 207 + (x / 6) % 4;
      if (y >= kFenHutTop && y < kFenHutTop + 30 && std::abs(x - (kFenHutLeft + kFenHutRight) / 2) <= (y - kFenHutTop) * 2)
        c = 195 + (y - kFenHutTop) / 8;
      if (x >= kFenHutDoorLeft && x <= kFenHutDoorRight && y >= kFenHutDoorTop && y <= kFenHutBottom - 12)
        c = x % 6 ? 168 : 163;
      p.pixels[static_cast<size_t>(y) * p.width + x] = static_cast<uint8_t>(c);
    }
  return p;
}

// The old fisherman on his stool at the pond's right bank, 44 x 40 with the anchor at
// the top left: his rod reaches over the water to its float. Frames 0 and 1 fish (the
// float down and up); frames 2 and 3 talk (his mouth shut and open).
constexpr int kFisherWidth = 44, kFisherHeight = 40;
constexpr int kFisherX = 290, kFisherY = 255;
constexpr uint8_t kFisherCoat = 196, kFisherFace = 214, kFisherHat = 166, kFisherRod = 163, kFisherLine = 150,
                  kFisherFloat = 200;
inline IndexedPicture FisherPicture(int frame) {
  IndexedPicture p = Filled(kFisherWidth, kFisherHeight, 0);
  auto set = [&](int x, int y, uint8_t c) {
    if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = c;
  };
  auto box = [&](int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, c);
  };
  box(30, 2, 39, 5, kFisherHat);
  box(31, 6, 38, 12, kFisherFace);
  set(32, 8, kFisherRod);
  if (frame == 3) box(32, 11, 34, 11, kFisherRod);
  box(29, 13, 40, 28, kFisherCoat);
  box(30, 29, 39, 33, kFisherRod);  // the stool
  box(31, 34, 32, 39, kFisherRod);
  box(37, 34, 38, 39, kFisherRod);
  for (int i = 0; i <= 28; ++i) set(28 - i, 16 - i / 2, kFisherRod);
  const int bob = frame == 1 ? 1 : 0;
  for (int y = 3; y < 24 + bob; ++y) set(0, y, kFisherLine);
  box(0, 24 + bob, 1, 26 + bob, kFisherFloat);
  return p;
}

// The tide over the mud below the pond: three frames rising, the last the high water.
constexpr int kTideX = 90, kTideY = 276, kTideWidth = 211, kTideHeight = 24;
inline IndexedPicture TidePicture(int frame) {
  IndexedPicture p = Filled(kTideWidth, kTideHeight, 0);
  const int top = kTideHeight - 8 * (frame + 1);
  for (int y = top < 0 ? 0 : top; y < kTideHeight; ++y)
    for (int x = 0; x < kTideWidth; ++x) p.pixels[static_cast<size_t>(y) * kTideWidth + x] = static_cast<uint8_t>(80 + (x + y) % 6);
  return p;
}

// A grey heron that wades along the back of the pond and stalks back again, drawn facing
// right (its beak at the right); walking left it is the same picture mirrored. 30 x 36
// with the anchor between its feet, so that it turns on the spot; frames 0 and 1 are
// its two steps. Its grey plumage
// is mottled pixel by pixel, as a painted bird is, so its rows are mostly literal
// packets of every length the body's outline gives.
constexpr int kHeronWidth = 30, kHeronHeight = 36;
// Where its film starts it (its feet), how far it wades before it turns, and the anchor.
constexpr int kHeronFootX = 125, kHeronFootY = 261, kHeronWade = 90, kHeronAnchorX = 13, kHeronAnchorY = 35;
constexpr uint8_t kHeronDark = 232, kHeronBeak = 235, kHeronLegs = 166, kHeronPale = 158;
inline IndexedPicture HeronPicture(int frame) {
  // g mottled grey, d the folded wing, w the pale throat, # black, y the beak.
  static const char* const kRows[] = {
      "..............................",
      "..................wwww........",
      "..............####wgggw.......",
      "..................#gg#gw......",
      "...................wggggyyyyyy",
      "...................wgggyyyy...",
      "....................wgg.......",
      "....................wg#.......",
      "...................wgg#.......",
      "..................wgg#........",
      ".................wgg#.........",
      ".................wg#..........",
      "..................wg#.........",
      "...................wg#........",
      ".............ggggggwgg#.......",
      ".........gggggggggggwgg#......",
      "......ggggggggggggggggggg.....",
      "....ggggggggggggggggggggggg...",
      "...gggggggggggggggggggggggg...",
      "..ggggggggggggggggggggggggg...",
      ".gggggggdddggggggggggggggg....",
      "ggggggddddddddggggggggggg.....",
      "gggdddddddddddddddgggggg......",
      ".ggddddddddddddddddddggg......",
      "...gdddddddddddddddddgg.......",
      "......ddddddddddddddg.........",
      "..........ddddddddd...........",
  };
  IndexedPicture p = Filled(kHeronWidth, kHeronHeight, 0);
  auto set = [&](int x, int y, uint8_t c) {
    if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = c;
  };
  for (int y = 0; y < static_cast<int>(std::size(kRows)); ++y)
    for (int x = 0; x < kHeronWidth; ++x) {
      // Neighbours along a row never share a shade of grey or of the wing.
      switch (kRows[y][x]) {
        case 'g': set(x, y, static_cast<uint8_t>(142 + ((x + 2 * y) % 5) * 3)); break;
        case 'd': set(x, y, static_cast<uint8_t>(134 + ((x + y) % 3) * 2)); break;
        case 'w': set(x, y, kHeronPale); break;
        case '#': set(x, y, kHeronDark); break;
        case 'y': set(x, y, kHeronBeak); break;
        default: break;
      }
    }
  // The legs down into the water, its toes at their feet: together, then striding.
  const int legsTop = static_cast<int>(std::size(kRows));
  for (int y = legsTop; y < kHeronHeight; ++y) {
    const int spread = frame == 0 ? 0 : (y - legsTop) / 3;
    set(12 - spread, y, kHeronLegs);
    set(15 + spread, y, kHeronLegs);
  }
  const int spread = frame == 0 ? 0 : (kHeronHeight - 1 - legsTop) / 3;
  set(11 - spread, kHeronHeight - 1, kHeronLegs);
  set(14 + spread, kHeronHeight - 1, kHeronLegs);
  return p;
}

// The picture mirrored left to right, as the mirrored draw modes show it.
inline IndexedPicture Mirrored(const IndexedPicture& p) {
  IndexedPicture m = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) m.pixels[static_cast<size_t>(y) * p.width + x] = p.At(p.width - 1 - x, y);
  return m;
}

// Inside the fisherman's hut: a plank wall with a window on the sea, a stone floor, the
// door back to the fen in the left wall and a shelf on the right that holds his tin.
constexpr int kHutWidth = 640, kHutHeight = 432, kHutFloorTop = 280;
constexpr int kHutDoorLeft = 30, kHutDoorTop = 150, kHutDoorRight = 80, kHutDoorBottom = 290;
constexpr int kShelfLeft = 440, kShelfTop = 200, kShelfRight = 560, kShelfBottom = 206;
inline IndexedPicture HutPicture() {
  IndexedPicture p;
  p.width = kHutWidth;
  p.height = kHutHeight;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int c = y < kHutFloorTop ? (x % 24 == 0 ? 163 : 172 + (x / 24) % 5) : 140 + ((x / 16 + y / 10) % 2) * 3 + y % 3;
      if (x >= 250 && x <= 350 && y >= 80 && y <= 160)
        c = x == 250 || x == 350 || x == 300 || y == 80 || y == 160 || y == 120 ? 163 : y < 130 ? 40 + y / 8 : 75 + x % 4;
      if (x >= kHutDoorLeft && x <= kHutDoorRight && y >= kHutDoorTop && y <= kHutDoorBottom)
        c = (x - kHutDoorLeft) % 10 ? 166 : 162;
      if (x >= kShelfLeft && x <= kShelfRight && y >= kShelfTop && y <= kShelfBottom) c = 185;
      p.pixels[static_cast<size_t>(y) * p.width + x] = static_cast<uint8_t>(c);
    }
  return p;
}

// The fisherman's tin of worms on the shelf, 20 x 16, its anchor the top left.
constexpr int kTinWidth = 20, kTinHeight = 16, kTinX = 490, kTinY = 184;
constexpr uint8_t kTinColour = 150, kTinLabel = 200;
inline IndexedPicture TinPicture() {
  IndexedPicture p = Filled(kTinWidth, kTinHeight, kTinColour);
  for (int y = 5; y < 11; ++y)
    for (int x = 3; x < 17; ++x) p.pixels[static_cast<size_t>(y) * kTinWidth + x] = kTinLabel;
  return p;
}

// The lead actor as "walk", "stand" or "talk" (its frames 0 and 1) facing direction 1
// (right), 2 (the viewer) or 3 (away), at scale 1 or 2. Walk frame 1 has his legs
// apart; talk frame 1 his mouth open.
inline IndexedPicture LeadPicture(const std::string& kind, int direction, int scale, int frame) {
  IndexedPicture p;
  p.width = LeadWidth(scale);
  p.height = LeadHeight(scale);
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
  auto set = [&](int x, int y, int c) {
    if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = static_cast<uint8_t>(kLeadFirst + c);
  };
  auto box = [&](int x0, int y0, int x1, int y1, int c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  };
  const int w = p.width, h = p.height, head = h / 5, legs = h * 2 / 5;
  box(w / 4, 0, w - w / 4, head / 3, 6);                                   // cap
  box(w / 4, head / 3, w - w / 4, head, direction == 3 ? 5 : 1);           // face, or hair from behind
  box(1, head, w - 1, h - legs, direction == 3 ? 2 : 3);                   // coat
  box(w / 2 - 1, head, w / 2 + 1, h - legs, 7);                            // shirt between the lapels
  const bool apart = kind == "walk" && frame == 1;
  const int gap = apart ? w / 4 : 1;
  box(w / 2 - gap - w / 4, h - legs, w / 2 - gap, h - 2, 4);               // legs
  box(w / 2 + gap, h - legs, w / 2 + gap + w / 4, h - 2, 4);
  box(w / 2 - gap - w / 4, h - 2, w / 2 - gap, h, 5);                      // boots
  box(w / 2 + gap, h - 2, w / 2 + gap + w / 4, h, 5);
  if (direction == 2) {
    set(w / 2 - 2, head / 2, 0);
    set(w / 2 + 1, head / 2, 0);
    if (kind == "talk" && frame == 1) box(w / 2 - 1, head - 2, w / 2 + 1, head - 1, 0);
  } else if (direction == 1) {
    set(w - w / 4, head / 2 + 1, 1);  // the nose
    set(w - w / 4 - 2, head / 2, 0);
    if (kind == "talk" && frame == 1) set(w - w / 4 - 1, head - 2, 0);
  }
  return p;
}

// The harbour's door as it swings open: frame 0 shut (as the harbour shows it), 1 half
// open, 2 open on the dark hall; door-sized, its anchor at its top left corner.
constexpr int kDoorWidth = kDoorRight - kDoorLeft + 1;
constexpr int kDoorHeight = kDoorBottom - kDoorTop + 1;
constexpr uint8_t kDoorwayDark = 129;
inline IndexedPicture DoorPicture(int frame) {
  IndexedPicture p;
  p.width = kDoorWidth;
  p.height = kDoorHeight;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  const int leaf = frame == 0 ? kDoorWidth : frame == 1 ? kDoorWidth / 2 : 4;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.pixels[static_cast<size_t>(y) * p.width + x] =
          x < leaf ? static_cast<uint8_t>((x + kDoorLeft) % 6 ? 168 : 163) : kDoorwayDark;
  return p;
}

// A splash of the puddle's water round an actor's feet, in two frames; the anchor is
// the middle of its foot.
constexpr int kSplashWidth = 24, kSplashHeight = 10;
constexpr uint8_t kSplashColour = 64;
inline IndexedPicture SplashPicture(int frame) {
  IndexedPicture p;
  p.width = kSplashWidth;
  p.height = kSplashHeight;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if ((x + y + frame) % 3 == 0 && (frame == 1 || y > 4)) p.pixels[static_cast<size_t>(y) * p.width + x] = kSplashColour;
  return p;
}

// The cat and its bollard, 16 x 32 with the anchor at the top left: frames 0 and 1 sit
// with the tail down and up, frames 2 and 3 stretch, half and wholly, along the bollard's
// cap. The cat stands at (kCatX, kCatY) on the quay.
constexpr int kCatWidth = 16, kCatHeight = 32;
constexpr int kCatX = 338, kCatY = 398;
constexpr uint8_t kBollardColour = kCatFirst, kBollardCap = kCatFirst + 1, kCatFur = kCatFirst + 2,
                  kCatEyes = kCatFirst + 3;
inline IndexedPicture CatPicture(int frame) {
  IndexedPicture p;
  p.width = kCatWidth;
  p.height = kCatHeight;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
  auto set = [&](int x, int y, uint8_t c) {
    if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = c;
  };
  auto box = [&](int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, c);
  };
  box(3, 20, 12, 31, kBollardColour);
  box(2, 18, 13, 19, kBollardCap);
  if (frame < 2) {
    box(5, 1, 10, 6, kCatFur);  // head, ears, body
    set(5, 0, kCatFur);
    set(10, 0, kCatFur);
    box(4, 7, 11, 17, kCatFur);
    set(6, 3, kCatEyes);
    set(9, 3, kCatEyes);
    const int tail[2][5][2] = {{{12, 15}, {13, 16}, {13, 17}, {14, 18}, {14, 19}},
                               {{12, 12}, {13, 11}, {14, 10}, {14, 9}, {15, 8}}};
    for (const auto& t : tail[frame]) set(t[0], t[1], kCatFur);
    return p;
  }
  // Stretching: the body long and low, the head up at the right, the forelegs reaching.
  const int reach = frame == 2 ? 3 : 1;
  box(reach, 12, 12, 17, kCatFur);
  box(11, 7, 15, 12, kCatFur);
  set(11, 6, kCatFur);
  set(15, 6, kCatFur);
  set(13, 9, kCatEyes);
  box(reach - 1 < 0 ? 0 : reach - 1, 16, reach + 1, 17, kCatFur);
  return p;
}

// The cat close up: its face, with its ears, green eyes and grey nose, filling the middle
// of a stone wall, in the cat's colours.
constexpr int kCloseUpWidth = 640, kCloseUpHeight = 432;
inline IndexedPicture CloseUpPicture() {
  IndexedPicture p;
  p.width = kCloseUpWidth;
  p.height = kCloseUpHeight;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      int c = (y % 24 == 0 || (x + (y / 24 % 2) * 24) % 48 == 0) ? 131 : 140 + (x / 48 + y / 24) % 6;
      const int dx = x - 320, dy = y - 240;
      if (dx * dx * 100 / (150 * 150) + dy * dy * 100 / (125 * 125) <= 100) c = kCatFur;
      // the ears: triangles above the head's sides
      for (int side : {-1, 1}) {
        const int ex = 320 + side * 95, top = 70;
        if (y >= top && y < 150 && std::abs(x - ex) <= (y - top) * 55 / 80) c = kCatFur;
      }
      for (int side : {-1, 1}) {
        const int ex = x - (320 + side * 60), ey = y - 205;
        if (ex * ex * 4 + ey * ey * 9 <= 30 * 30 * 4) c = kCatEyes;
        if (std::abs(ex) <= 3 && std::abs(ey) <= 18) c = kBollardColour;  // the pupils
      }
      if (std::abs(x - 320) <= 16 - (y - 262) && y >= 262 && y <= 278) c = kBollardCap;  // the nose
      p.pixels[static_cast<size_t>(y) * p.width + x] = static_cast<uint8_t>(c);
    }
  return p;
}

// The gull in two frames, 15 x 7 with the anchor at its middle: wings raised, then
// lowered; grey wing tips on white.
constexpr int kGullWidth = 15, kGullHeight = 7;
inline bool IsGullColour(int index) { return index >= kGullFirst && index < kGullFirst + kGullColours; }
inline IndexedPicture GullPicture(int frame) {
  IndexedPicture p;
  p.width = kGullWidth;
  p.height = kGullHeight;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
  const int middle = kGullWidth / 2;
  for (int x = 0; x < p.width; ++x) {
    const int out = std::abs(x - middle);
    const int y = frame == 0 ? 5 - out * 5 / middle : 3 + out * 3 / middle;
    const uint8_t c = static_cast<uint8_t>(out >= middle - 1 ? kGullFirst + 1 : kGullFirst);
    p.pixels[static_cast<size_t>(y) * p.width + x] = c;
    if (out <= 1) p.pixels[static_cast<size_t>(y + 1) * p.width + x] = static_cast<uint8_t>(kGullFirst);
  }
  return p;
}

// ---- the cursor film: reel 0 the pointer, an arrow 11 wide and 16 high whose tip (its
// anchor) is its top left corner, in two frames (the second with its face dimmed to the
// outline's colour at the tip); reel 1 the trailer, a dot 3 x 3 round its anchor that
// shrinks to one pixel.
constexpr int kPointerWidth = 11, kPointerHeight = 16, kTrailerSize = 3;
inline IndexedPicture PointerPicture(int frame) {
  IndexedPicture p;
  p.width = kPointerWidth;
  p.height = kPointerHeight;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0);
  for (int y = 0; y < p.height; ++y) {
    // The arrow's right edge runs down at 45 degrees to row 10, then the tail.
    const int right = y <= 10 ? y : (y <= 15 ? 3 + (y - 11) / 2 : -1);
    const int left = y <= 10 ? 0 : 2 + (y - 11) / 2;
    for (int x = left; x <= right && x < p.width; ++x) {
      const bool edge = x == left || x == right || y == 10 || y == 15;
      p.pixels[static_cast<size_t>(y) * p.width + x] =
          edge || (frame == 1 && y < 4) ? kPointerEdge : kPointerFace;
    }
  }
  return p;
}
inline IndexedPicture TrailerPicture(int frame) {
  IndexedPicture p;
  p.width = kTrailerSize;
  p.height = kTrailerSize;
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, frame == 0 ? kTrailerColour : 0);
  if (frame != 0) p.pixels[4] = kTrailerColour;
  return p;
}

// ---- the windows' interface film, the inventory icons and the title font.
// Frame pieces (reels of the interface film): corners 24 wide, the top ones 53 high and
// the bottom ones 30; top and bottom edges 9 high and as wide as the frame less its
// corners, for 2-10 columns (reels 6-14); sides 9 wide and as high as the frame less
// its corners, for 2-6 rows (reels 1-5). A window of c x r icons is 52c + 36 by 52r + 52.
constexpr int kFrameCornerWidth = 24, kFrameTopHeight = 53, kFrameBottomHeight = 30, kFrameBorder = 9;
constexpr uint8_t kFrameColour = 170, kFrameLight = 186, kKnobColour = 214, kGlyphColour = kTalkEntry,
                  kTagGlyphColour = kTagEntry;
inline int FrameWidthFor(int columns) { return 52 * columns + 36; }
inline int FrameHeightFor(int rows) { return 52 * rows + 52; }


// Whether the border strip is light `d` pixels in from its outer side: dark at both
// sides, light between, the same read from either side, since one reel serves the top
// and the bottom edge and one both sides.
inline bool BorderLight(int d) { return d >= 2 && d < kFrameBorder - 2; }

// The border strip of a frame piece, across (a top or bottom edge) or down (a side).
inline IndexedPicture EdgePicture(int width, int height, bool across) {
  IndexedPicture p = Filled(width, height, kFrameColour);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (BorderLight((across ? y : x) % kFrameBorder)) p.pixels[static_cast<size_t>(y) * width + x] = kFrameLight;
  return p;
}

// A corner: the border along its two outer sides, clear inside.
inline IndexedPicture CornerPicture(bool top, bool left) {
  const int height = top ? kFrameTopHeight : kFrameBottomHeight;
  IndexedPicture p = Filled(kFrameCornerWidth, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < kFrameCornerWidth; ++x) {
      const int dx = left ? x : kFrameCornerWidth - 1 - x, dy = top ? y : height - 1 - y;
      if (dx < kFrameBorder || dy < kFrameBorder)
        p.pixels[static_cast<size_t>(y) * p.width + x] = BorderLight(std::min(dx, dy)) ? kFrameLight : kFrameColour;
    }
  return p;
}

// The windows' buttons, 44 x 41 like their boxes: a face with a raised rim, a cross
// (reels 30-32) or a tick (33-35) on it; the second reel of each is the button pressed
// (the rim sunk, the mark a pixel down and right), the third the button pointed at (the
// mark lit). Reels 28 and 29 are a toggle's lamp, lit and dark.
constexpr int kButtonWidth = 44, kButtonHeight = 41;
constexpr uint8_t kButtonFace = 178, kButtonLight = 186, kButtonDark = 163, kCrossColour = 200, kTickColour = 222,
                  kMarkLit = 235;
inline IndexedPicture ButtonPicture(int reel) {
  IndexedPicture p = Filled(kButtonWidth, kButtonHeight, kButtonFace);
  auto set = [&](int x, int y, uint8_t c) {
    if (x >= 0 && x < p.width && y >= 0 && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = c;
  };
  if (reel == 28 || reel == 29) {
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const int dx = x - 22, dy = y - 20, d = dx * dx + dy * dy;
        if (d <= 144) set(x, y, reel == 28 || d >= 100 ? kMarkLit : kButtonDark);
      }
    return p;
  }
  const int look = (reel - 30) % 3;  // 0 up, 1 pressed, 2 pointed at
  const bool tick = reel >= 33;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool topLeft = x < 2 || y < 2, bottomRight = x >= p.width - 2 || y >= p.height - 2;
      if (topLeft || bottomRight) set(x, y, (topLeft && !bottomRight) == (look != 1) ? kButtonLight : kButtonDark);
    }
  const uint8_t mark = look == 2 ? kMarkLit : tick ? kTickColour : kCrossColour;
  const int shift = look == 1 ? 1 : 0;
  for (int i = 0; i < 20; ++i)
    for (int w = 0; w < 3; ++w) {
      if (tick) {
        // the short stroke down to the foot, then the long one up to the right
        if (i < 8) set(10 + i + shift, 20 + i + w + shift, mark);
        set(18 + i + shift, 28 - i + w + shift, mark);
      } else {
        set(12 + i + w + shift, 10 + i + shift, mark);
        set(31 - i + w + shift, 10 + i + shift, mark);
      }
    }
  return p;
}

// A slider's track, lying across its box as the knob moves: an arrow at each end (the
// boxes' arrows are hit from 4 to 25 and from 173 to 194 pixels in) and the groove
// between them that the knob (11 x 11, from 25 pixels in) runs along, 120 pixels and
// the knob's width.
constexpr int kTrackWidth = 195, kTrackHeight = 11;
inline IndexedPicture SliderTrackPicture() {
  IndexedPicture p = Filled(kTrackWidth, kTrackHeight, 0);
  const int middle = kTrackHeight / 2;
  for (int y = 0; y < kTrackHeight; ++y)
    for (int x = 0; x < kTrackWidth; ++x) {
      const int off = std::abs(y - middle);
      const bool groove = x >= 25 && x < 25 + 120 + 11 && off <= 1;
      const bool left = x >= 4 && x <= 20 && x - 4 >= off * 3;
      const bool right = x >= 178 && x <= 194 && 194 - x >= off * 3;
      if (groove || left || right) p.pixels[static_cast<size_t>(y) * kTrackWidth + x] = groove ? kFrameColour : kFrameLight;
    }
  return p;
}

// Reel n of the interface film (see the reel numbers above; 22-25 resize pointers,
// 26 and 27 a slider's track and knob, 28-35 the buttons above, 36 a spare corner).
inline IndexedPicture InterfacePicture(int reel) {
  if (reel == 0 || reel == 27) return Filled(11, 11, kKnobColour);
  if (reel >= 1 && reel <= 5)
    return EdgePicture(kFrameBorder, FrameHeightFor(reel + 1) - kFrameTopHeight - kFrameBottomHeight, false);
  if (reel >= 6 && reel <= 14) return EdgePicture(FrameWidthFor(reel - 4) - 2 * kFrameCornerWidth, kFrameBorder, true);
  switch (reel) {
    case 15: case 19: case 36: return CornerPicture(true, true);
    case 16: case 20: case 37: return CornerPicture(true, false);
    case 17: return CornerPicture(false, true);
    case 18: case 21: return CornerPicture(false, false);
  }
  if (reel >= 22 && reel <= 25) return Filled(9, 9, kFrameLight);
  if (reel == 26) return SliderTrackPicture();
  if (reel >= 28 && reel <= 35) return ButtonPicture(reel);
  throw std::runtime_error("no interface reel " + std::to_string(reel));
}

// The three inventory icons, 50 x 50 in two frames: a key, a map and a coin, each with
// a glint that moves between the frames.
constexpr int kIconSize = 50;
constexpr uint8_t kKeyColour = 235, kMapColour = 210, kMapInk = 163, kCoinColour = 234, kIconGlint = 236;
inline IndexedPicture IconPicture(const std::string& object, int frame) {
  IndexedPicture p = Filled(kIconSize, kIconSize, 0);
  auto set = [&](int x, int y, uint8_t c) { p.pixels[static_cast<size_t>(y) * kIconSize + x] = c; };
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      if (object == "key") {
        const int dx = x - 14, dy = y - 25;
        if ((dx * dx + dy * dy <= 100 && dx * dx + dy * dy >= 25) || (y >= 23 && y <= 27 && x >= 24 && x <= 44) ||
            (x >= 38 && x <= 41 && y > 27 && y <= 33))
          set(x, y, kKeyColour);
      } else if (object == "map") {
        if (x >= 5 && x < 45 && y >= 8 && y < 42) set(x, y, (y - 8) % 8 == 4 && x > 9 && x < 40 ? kMapInk : kMapColour);
      } else if (object == "coin") {
        const int dx = x - 25, dy = y - 25;
        if (dx * dx + dy * dy <= 18 * 18) set(x, y, kCoinColour);
      } else if (object == "worms") {
        if (x >= 10 && x < 40 && y >= 14 && y < 44) set(x, y, y < 20 || (y >= 26 && y < 34) ? kTinLabel : kTinColour);
        if (y >= 8 && y < 14 && (x + y) % 7 < 3 && x > 14 && x < 36) set(x, y, 200);
      } else if (object == "fish") {
        const int dx = x - 22, dy = y - 25;
        if (dx * dx / 4 + dy * dy <= 100 || (x >= 40 && x < 48 && std::abs(dy) <= (x - 38))) set(x, y, 100 + x % 3);
      } else {
        throw std::runtime_error("no icon " + object);
      }
    }
  const int gx = frame == 0 ? 20 : 30;
  for (int d = -1; d <= 1; ++d) {
    if (p.At(gx + d, 25)) set(gx + d, 25, kIconGlint);
    if (p.At(gx, 25 + d)) set(gx, 25 + d, kIconGlint);
  }
  return p;
}

// The sample font's characters, 5 x 7, drawn from rows of '#': capitals (small letters
// share them in the fonts' tables) and a little punctuation.
inline const std::map<char, const char*>& GlyphRows() {
  static const std::map<char, const char*> rows = {
      {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
      {'C', ".#####....#....#....#....#.....####"}, {'D', "####.#...##...##...##...##...#####."},
      {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
      {'G', ".#####....#....#.####...##...#.###."}, {'H', "#...##...##...#######...##...##...#"},
      {'I', "#####..#....#....#....#....#..#####"}, {'J', "..###...#....#....#....#.#..#..##.."},
      {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
      {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...###..##.#.##..###...##...##...#"},
      {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
      {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
      {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
      {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
      {'W', "#...##...##...##.#.##.#.###.###...#"}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
      {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
      {'.', "................................#.."}, {',', "...........................#...#..."},
      {'?', ".###.#...#....#..##...#.........#.."}, {'!', "..#....#....#....#....#.........#.."},
      {'\'', "..#....#..........................."}, {'_', "..............................#####"},
  };
  return rows;
}
// Glyph image names: "glyph_A" ..., "glyph_" and the punctuation's name.
inline const std::map<std::string, char>& GlyphNames() {
  static const std::map<std::string, char> names = {
      {"dot", '.'}, {"comma", ','}, {"query", '?'}, {"bang", '!'}, {"quote", '\''}, {"underscore", '_'}};
  return names;
}
// A character of the talk font (in the talk entry) or of the tag font (in the tag entry).
inline IndexedPicture GlyphPicture(char c, uint8_t colour = kGlyphColour) {
  auto r = GlyphRows().find(c);
  if (r == GlyphRows().end()) throw std::runtime_error(std::string("no glyph ") + c);
  IndexedPicture p = Filled(5, 7, 0);
  for (int i = 0; i < 35; ++i)
    if (r->second[i] == '#') p.pixels[static_cast<size_t>(i)] = colour;
  return p;
}

inline IndexedPicture ArtPicture(const std::string& name) {
  if (name.rfind("lead_", 0) == 0) {
    // lead_KIND_DIRECTION_SCALE_FRAME
    std::vector<std::string> part;
    size_t at = 5;
    for (size_t next; (next = name.find('_', at)) != std::string::npos; at = next + 1) part.push_back(name.substr(at, next - at));
    part.push_back(name.substr(at));
    if (part.size() == 4) return LeadPicture(part[0], std::stoi(part[1]), std::stoi(part[2]), std::stoi(part[3]));
  }
  if (name == "harbour") return HarbourPicture();
  if (name == "fen") return FenPicture();
  if (name == "closeup") return CloseUpPicture();
  if (name == "hut") return HutPicture();
  if (name == "tin") return TinPicture();
  if (name.rfind("fisher_", 0) == 0) return FisherPicture(std::stoi(name.substr(7)));
  if (name.rfind("tide_", 0) == 0) return TidePicture(std::stoi(name.substr(5)));
  if (name.rfind("heron_", 0) == 0) return HeronPicture(std::stoi(name.substr(6)));
  if (name.rfind("plain_", 0) == 0) {
    // plain_WIDTH_HEIGHT: one colour, for backgrounds of a given size
    const size_t cut = name.find('_', 6);
    if (cut != std::string::npos) {
      IndexedPicture p;
      p.width = std::stoi(name.substr(6, cut - 6));
      p.height = std::stoi(name.substr(cut + 1));
      p.pixels.assign(static_cast<size_t>(p.width) * p.height, 20);
      return p;
    }
  }
  if (name == "glints_a") return GlintsPicture(0);
  if (name == "glints_b") return GlintsPicture(1);
  if (name.rfind("door_", 0) == 0) return DoorPicture(std::stoi(name.substr(5)));
  if (name.rfind("pointer_", 0) == 0) return PointerPicture(std::stoi(name.substr(8)));
  if (name.rfind("trailer_", 0) == 0) return TrailerPicture(std::stoi(name.substr(8)));
  if (name.rfind("splash_", 0) == 0) return SplashPicture(std::stoi(name.substr(7)));
  if (name.rfind("cat_", 0) == 0) return CatPicture(std::stoi(name.substr(4)));
  if (name.rfind("gull_", 0) == 0) return GullPicture(std::stoi(name.substr(5)));
  if (name.rfind("interface_", 0) == 0) return InterfacePicture(std::stoi(name.substr(10)));
  if (name.rfind("icon_", 0) == 0 && name.size() > 7)
    return IconPicture(name.substr(5, name.size() - 7), name.back() - '0');
  if (name.rfind("glyph_", 0) == 0 && name.size() == 7) return GlyphPicture(name[6]);
  if (name.rfind("glyph_", 0) == 0 && GlyphNames().count(name.substr(6))) return GlyphPicture(GlyphNames().at(name.substr(6)));
  // tagglyph_A ...: the tag font's characters
  if (name.rfind("tagglyph_", 0) == 0 && name.size() == 10) return GlyphPicture(name[9], kTagGlyphColour);
  if (name.rfind("tagglyph_", 0) == 0 && GlyphNames().count(name.substr(9)))
    return GlyphPicture(GlyphNames().at(name.substr(9)), kTagGlyphColour);
  throw std::runtime_error("no picture " + name);
}

inline std::vector<uint32_t> ArtPalette(const std::string& name) {
  if (name == "harbour") return HarbourPalette();
  if (name == "harbour_bright") return HarbourBrightPalette();
  throw std::runtime_error("no palette " + name);
}

}  // namespace glimdata
