// The sample's map screen set (the pictures of resource 18, palette 19 and font 20)
// and the weapon shape lists besides the first: the fist (101), the spread gun (103)
// and the rapid gun (104), in the format of 102.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "ShapeArt.h"
#include "ShellArt.h"

namespace sample {

// The map window the frame leaves open, and the colours the map draws in.
constexpr int kMapWindowLeft = 66, kMapWindowRight = 573, kMapWindowTop = 89, kMapWindowBottom = 421;
constexpr uint8_t kMapLineColour = 231, kMapArrowColour = 233;
constexpr uint8_t kMapBackground = 40, kMapFrame = 120;

// Frames of a weapon held low in the middle: a grip and a barrel of the given width
// and colours, a muzzle flash on the frames listed; each frame recoils a little.
inline Bytes WeaponFrames(int count, int barrel, uint8_t metal, uint8_t wood, const std::vector<int>& flashes) {
  std::vector<Bytes> frames;
  for (int frame = 0; frame < count; ++frame) {
    const int w = 72, h = 96;
    Bytes pixels(static_cast<size_t>(w) * h, 0);
    bool flash = std::find(flashes.begin(), flashes.end(), frame) != flashes.end();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int cx = x - w / 2;
        size_t at = static_cast<size_t>(y) * w + x;
        if (y >= 16 && y < 56 && cx >= -barrel && cx <= barrel) pixels[at] = static_cast<uint8_t>(metal + (cx < 0 ? -cx : cx) % 4);
        else if (y >= 48 && cx >= -26 + y / 8 && cx <= 26 - y / 8) pixels[at] = static_cast<uint8_t>(wood + (y - 48) / 8);
        if (flash && y < 18 && cx * cx + (y - 8) * (y - 8) < 60) pixels[at] = 0x70 + 15;
      }
    frames.push_back(MakePlacedShape(284, 300 + 6 * (frame % 4), MakeShape(w, h, pixels)));
  }
  return MakeShapeList(frames);
}

// Resource 101: the fist, seven frames of a punch (no flash).
inline Bytes FistShapes() {
  std::vector<Bytes> frames;
  for (int frame = 0; frame < 7; ++frame) {
    const int w = 80, h = 70;
    Bytes pixels(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int cx = x - 40, cy = y - 30;
        if (cx * cx + cy * cy < 700) pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(0xB0 + 4 + (cy + 30) / 8);
      }
    int reach = frame <= 3 ? frame : 6 - frame;  // out and back
    frames.push_back(MakePlacedShape(240 + 10 * reach, 330 - 24 * reach, MakeShape(w, h, pixels)));
  }
  return MakeShapeList(frames);
}

inline Bytes SpreadGunShapes() { return WeaponFrames(7, 12, 0xC0 + 4, 0x10 + 4, {1}); }
inline Bytes RapidGunShapes() { return WeaponFrames(4, 5, 0x80 + 6, 0xD0 + 4, {1, 2}); }

// Palette 19: a dark blue-grey ramp; the lines' colour bright green and the arrow's
// bright yellow stand out from it.
inline Bytes MapPalette() {
  Bytes p = PicturePalette(0.25, 0.30, 0.40, 0.70, 0.75, 0.80);
  const uint8_t line[3] = {40, 255, 60}, arrow[3] = {255, 240, 40};
  for (int c = 0; c < 3; ++c) {
    p[3 * kMapLineColour + c] = line[c];
    p[3 * kMapArrowColour + c] = arrow[c];
  }
  return p;
}

// Resource 18: entry 0 the background (placed, opaque), entry 1 the frame (a plain
// shape drawn over the lines, the window transparent), entries 2-7 the icons of
// weapons 1, 2, 3, 5, 6 and 7 (placed, drawn at the panel's places on y 430).
inline Bytes MapShapes() {
  const int w = 640, h = 480;
  Bytes back(static_cast<size_t>(w) * h), frame = MakeShape(w, h, {});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t at = static_cast<size_t>(y) * w + x;
      back[at] = static_cast<uint8_t>(kMapBackground + ((x / 32 + y / 32) % 2));
      bool window = x >= kMapWindowLeft && x <= kMapWindowRight && y >= kMapWindowTop && y <= kMapWindowBottom;
      bool border = !window && x >= kMapWindowLeft - 6 && x <= kMapWindowRight + 6 && y >= kMapWindowTop - 6 &&
                    y <= kMapWindowBottom + 6;
      if (!window) frame[4 + at] = border ? kMapFrame + 12 : kMapFrame;
    }
  Letter(frame, w, h, "MAP", 6, 24);
  std::vector<Bytes> entries = {MakePlacedShape(0, 0, MakeShape(w, h, back)), frame};
  for (int icon = 0; icon < 6; ++icon) {
    const int iw = 56, ih = 40;
    Bytes pixels(static_cast<size_t>(iw) * ih, 0);
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x)
        if (y >= 14 && y < 26 && x >= 4 && x < 44 + icon) pixels[static_cast<size_t>(y) * iw + x] = static_cast<uint8_t>(0xC0 + 2 * icon);
    entries.push_back(MakePlacedShape(0, 0, MakeShape(iw, ih, pixels)));
  }
  return MakeShapeList(entries);
}

// Font 20: the game font's shapes in the map's own colours.
inline Bytes MapFont() {
  Bytes f = GameFont();
  const uint8_t colours[9] = {0, 0, 0, 240, 250, 255, 20, 30, 50};
  for (int i = 0; i < 9; ++i) f[f.size() - 9 + static_cast<size_t>(i)] = colours[i];
  return f;
}

inline void AddMapScreenSet(std::map<uint32_t, rez::Resource>& pictures) {
  pictures[18] = rez::Resource{18, MapShapes(), 1, false};
  pictures[19] = rez::Resource{19, MapPalette(), 0, false};
  pictures[20] = rez::Resource{20, MapFont(), 0, false};
  pictures[101] = rez::Resource{101, FistShapes(), 1, false};
  pictures[103] = rez::Resource{103, SpreadGunShapes(), 1, false};
  pictures[104] = rez::Resource{104, RapidGunShapes(), 0, false};
}

}  // namespace sample
