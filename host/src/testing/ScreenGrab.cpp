// What an X screen shows, read with Xlib, and how it compares with a program's own
// picture scaled onto it. Apart from the rest of the test support: Xlib's macros stay here.
#include "host/screentest.h"

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host::test {

ScreenImage GrabXScreen(const std::string& display) {
  ScreenImage out;
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return out;
  const int screen = DefaultScreen(d);
  const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
  XImage* image = XGetImage(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                            ZPixmap);
  if (image) {
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<size_t>(w) * h);
    // Each channel's mask shifted down to eight bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
      if (!mask) return 0u;
      int shift = 0;
      while (!(mask & 1)) {
        mask >>= 1;
        pixel >>= 1;
        ++shift;
      }
      unsigned long v = pixel & mask;
      int bits = 0;
      for (unsigned long m = mask; m; m >>= 1) ++bits;
      return static_cast<unsigned>(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
    };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned long p = XGetPixel(image, x, y);
        out.pixels[static_cast<size_t>(y) * w + x] = (channel(p, image->red_mask) << 16) |
                                                     (channel(p, image->green_mask) << 8) | channel(p, image->blue_mask);
      }
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return out;
}

int ScreenMismatches(const ScreenImage& screen, const Bmp8& picture, int left, int top, int width, int height,
                     std::string* why, int samples, const std::vector<uint8_t>* skip) {
  if (screen.width == 0 || picture.width == 0 || width <= 0 || height <= 0) {
    if (why) *why = "no screen or no picture\n";
    return screen.width * screen.height + 1;
  }
  int wrong = 0;
  auto note = [&](int x, int y, uint32_t got, uint32_t want) {
    if (why && wrong <= samples) {
      char line[120];
      std::snprintf(line, sizeof line, "screen %d,%d shows %06X, not %06X\n", x, y, got, want);
      *why += line;
    }
  };
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) {
      const uint32_t got = screen.At(x, y);
      if (x < left || y < top || x >= left + width || y >= top + height) {
        if (got != 0) ++wrong, note(x, y, got, 0);
        continue;
      }
      // The picture's pixel under this one's centre.
      const int sx = static_cast<int>((2L * (x - left) + 1) * picture.width / (2L * width));
      const int sy = static_cast<int>((2L * (y - top) + 1) * picture.height / (2L * height));
      if (got == picture.Colour(sx, sy)) continue;
      if (skip && (*skip)[static_cast<size_t>(sy) * picture.width + sx]) continue;
      // Within a quarter of a picture pixel of its edge a neighbour may be the one a
      // renderer chose: r / (2 width) is where the centre falls inside the picture pixel.
      const long rx = ((2L * (x - left) + 1) * picture.width) % (2L * width);
      const long ry = ((2L * (y - top) + 1) * picture.height) % (2L * height);
      const int nx = 4 * rx < 2L * width ? sx - 1 : 4 * rx > 6L * width ? sx + 1 : sx;
      const int ny = 4 * ry < 2L * height ? sy - 1 : 4 * ry > 6L * height ? sy + 1 : sy;
      const int cx = std::clamp(nx, 0, picture.width - 1), cy = std::clamp(ny, 0, picture.height - 1);
      if (got == picture.Colour(cx, sy) || got == picture.Colour(sx, cy) || got == picture.Colour(cx, cy)) continue;
      ++wrong;
      note(x, y, got, picture.Colour(sx, sy));
    }
  return wrong;
}

}  // namespace host::test
