// The sample pictures of the intro, the title, the quit screen and the options menu,
// with their palettes, and the status bar's shape list: resources 7, 9/10, 21, 22,
// 24, 25/26, 29/30 and 31/32.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ShapeArt.h"

namespace sample {

inline uint8_t Channel(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); }

// Entries 1-200 a ramp from black to the colour; 201-254 a ramp from the accent to
// white for lettering; 0 black and 255 white.
inline Bytes PicturePalette(double r, double g, double b, double ar, double ag, double ab) {
  Bytes p(768, 0);
  for (int i = 1; i <= 200; ++i) {
    double t = i / 200.0;
    p[3 * i] = Channel(255 * r * t);
    p[3 * i + 1] = Channel(255 * g * t);
    p[3 * i + 2] = Channel(255 * b * t);
  }
  for (int i = 201; i < 255; ++i) {
    double t = (i - 201) / 53.0;
    p[3 * i] = Channel(255 * (ar + (1 - ar) * t));
    p[3 * i + 1] = Channel(255 * (ag + (1 - ag) * t));
    p[3 * i + 2] = Channel(255 * (ab + (1 - ab) * t));
  }
  p[765] = p[766] = p[767] = 255;
  return p;
}

// Writes text in the 5 x 7 capitals, scale pixels a dot, from left on the row at top
// (centred on the picture when left is negative), in lettering colours 201-254
// (lighter towards each dot's top).
inline void Letter(Bytes& shape, int width, int height, const std::string& text, int scale, int top, int left = -1) {
  const int pitch = 6 * scale;
  if (left < 0) left = (width - static_cast<int>(text.size()) * pitch + scale) / 2;
  for (size_t k = 0; k < text.size(); ++k) {
    const std::vector<std::string>* rows = SmallGlyph(text[k]);
    if (!rows) continue;
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 5; ++gx) {
        if ((*rows)[gy][gx] != '#') continue;
        for (int py = 0; py < scale; ++py)
          for (int px = 0; px < scale; ++px) {
            int x = left + static_cast<int>(k) * pitch + gx * scale + px, y = top + gy * scale + py;
            if (x >= 0 && x < width && y >= 0 && y < height)
              shape[4 + static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(254 - 40 * py / scale);
          }
      }
  }
}

struct Caption {
  std::string text;
  int scale, top;
};

// A 640 x 480 picture: a field of rings around a centre in colours 1-200, and the
// captions.
inline Bytes CaptionPicture(const std::vector<Caption>& captions, double cx, double cy, double rings) {
  const int w = 640, h = 480;
  Bytes s = MakeShape(w, h, {});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      double v = 110 + 70 * std::cos(d / rings) - d / 6;
      s[4 + static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v < 1 ? 1 : v > 200 ? 200 : v);
    }
  for (const Caption& c : captions) Letter(s, w, h, c.text, c.scale, c.top);
  return s;
}

inline Bytes PresentsPicture() { return CaptionPicture({{"QUELLSTONE", 6, 150}, {"PRESENTS", 4, 250}}, 320, 240, 18); }
inline Bytes PresentsPalette() { return PicturePalette(0.30, 0.70, 0.35, 0.90, 0.85, 0.30); }
inline Bytes CreditsPicture() { return CaptionPicture({{"A DEMO OF", 4, 120}, {"THE KEEP", 8, 220}}, 100, 400, 30); }
inline Bytes CreditsPalette() { return PicturePalette(0.55, 0.25, 0.70, 0.95, 0.70, 0.40); }
inline Bytes TitlePicture() {
  return CaptionPicture({{"QUELLSTONE", 9, 120}, {"DEMO", 6, 230}, {"PRESS A KEY", 3, 400}}, 320, 480, 22);
}
inline Bytes TitlePalette10() { return PicturePalette(0.85, 0.30, 0.10, 1.00, 0.85, 0.35); }
inline Bytes QuitPicture() {
  return CaptionPicture({{"THANKS FOR PLAYING", 4, 150}, {"QUELLSTONE", 6, 240}, {"PRESS A KEY", 3, 400}}, 320, 0, 26);
}
inline Bytes QuitPalette() { return PicturePalette(0.20, 0.35, 0.85, 0.95, 0.90, 0.60); }

// Resource 24: the status bar halves (entries 0 and 1, drawn at (0, 0) and (320, 0)
// and placed by their offsets at the screen's bottom) and ten item pictures (entries
// 2-11, drawn at (421, 347) and moved down into the bar).
inline Bytes StatusBarShapes() {
  std::vector<Bytes> entries;
  for (int half = 0; half < 2; ++half) {
    const int w = 320, h = 80;
    Bytes pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool edge = y < 3 || y >= h - 3 || x < 3 || x >= w - 3;
        bool panel = (half == 0 ? x >= 30 && x < 140 : x >= 170 && x < 280) && y >= 20 && y < 60;
        pixels[static_cast<size_t>(y) * w + x] =
            static_cast<uint8_t>(edge ? 0xCF : panel ? 0x02 : 0xC4 + ((x / 16 + y / 16) % 2) * 2);
      }
    entries.push_back(MakePlacedShape(0, 400, MakeShape(w, h, pixels)));
  }
  for (int item = 0; item < 10; ++item) {
    const int w = 12, h = 12;
    Bytes pixels(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x - 6) * (x - 6) + (y - 6) * (y - 6) < 30) pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(0x58 + 16 * (item % 8));
    entries.push_back(MakePlacedShape(14 * item - 60, 80, MakeShape(w, h, pixels)));
  }
  return MakeShapeList(entries);
}

// Resource 21: the options menu. Entry 0 the whole screen, drawn opaque: the rows of
// actions, the four control devices, the reset and the leave button; entry 1 the
// mark of the row being rebound; entries 2-5 the highlight of each control device.
inline Bytes OptionsShapes() {
  const int w = 640, h = 480;
  Bytes back = MakeShape(w, h, {});
  auto fill = [&](int l, int t, int r, int b, uint8_t c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) back[4 + static_cast<size_t>(y) * w + x] = c;
  };
  fill(0, 0, w, h, 20);
  fill(150, 172, 360, 176 + 15 * 17 + 4, 60);
  for (int row = 0; row < 17; ++row) fill(153, 176 + 15 * row, 270, 190 + 15 * row, static_cast<uint8_t>(row % 2 ? 90 : 100));
  for (int d = 0; d < 4; ++d) fill(367, 188 + 60 * d, 492, 239 + 60 * d, 140);
  fill(92, 238, 145, 261, 170);
  fill(273, 439, 368, 472, 170);
  Letter(back, w, h, "OPTIONS", 5, 40);
  const char* const actions[17] = {"FORWARD", "BACKWARD", "TURN LEFT", "TURN RIGHT", "SIDESTEP L", "SIDESTEP R",
                                   "STRAFE", "RUN", "FIRE", "USE", "JUMP", "CROUCH", "LOOK UP", "LOOK DOWN",
                                   "CENTRE", "SPARE", "MAP"};
  for (int row = 0; row < 17; ++row) Letter(back, w, h, actions[row], 1, 180 + 15 * row, 158);
  const char* const devices[4] = {"KEYBOARD", "MOUSE", "JOYSTICK", "JOYPAD"};
  for (int d = 0; d < 4; ++d)
    Letter(back, w, h, devices[d], 2, 206 + 60 * d, 430 - 6 * static_cast<int>(std::string(devices[d]).size()));
  Letter(back, w, h, "RESET", 1, 246, 104);
  Letter(back, w, h, "DONE", 3, 445, 285);
  std::vector<Bytes> entries = {back};
  Bytes mark(static_cast<size_t>(210) * 2, 230);
  entries.push_back(MakePlacedShape(0, 0, MakeShape(210, 2, mark)));
  for (int d = 0; d < 4; ++d) {
    Bytes frame(static_cast<size_t>(125) * 51, 0);
    for (int y = 0; y < 51; ++y)
      for (int x = 0; x < 125; ++x)
        if (x < 3 || x >= 122 || y < 3 || y >= 48) frame[static_cast<size_t>(y) * 125 + x] = 240;
    entries.push_back(MakePlacedShape(367, 188 + 60 * d, MakeShape(125, 51, frame)));
  }
  return MakeShapeList(entries);
}

inline Bytes OptionsPalette() { return PicturePalette(0.45, 0.50, 0.60, 0.95, 0.80, 0.30); }

// Resource 22: the options font, the game font's shapes in the menu's own colours.
inline Bytes OptionsFont() {
  Bytes f = GameFont();
  // The colour set closes the font: count, then black, the face and the shadow.
  const uint8_t colours[9] = {0, 0, 0, 255, 255, 255, 30, 30, 60};
  for (int i = 0; i < 9; ++i) f[f.size() - 9 + static_cast<size_t>(i)] = colours[i];
  return f;
}

}  // namespace sample
