// The three splash screens shown at start-up: 640x480, 8 bits, full palettes, drawn
// here from simple shapes.
#include <cmath>

#include "BmpFormat.h"
#include "DataSet.h"

namespace {

using vxdata::Rgb;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kRamp = 236;  // palette entries 10-245

uint8_t RampIndex(double t) {
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  return static_cast<uint8_t>(10 + std::lround(t * (kRamp - 1)));
}

uint8_t Channel(double v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

void WriteSplash(const vxdata::DataSet& data, const char* name, const std::function<Rgb(int)>& ramp,
                 const std::function<uint8_t(int, int)>& draw) {
  vxdata::BmpImage spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.palette = vxdata::GamePalette(ramp);
  spec.pixels = vxdata::PackRows8(kWidth, kHeight, [&](int x, int y) {
    if (x < 4 || y < 4 || x >= kWidth - 4 || y >= kHeight - 4) return uint8_t{255};  // white frame
    return draw(x, y);
  });
  data.Write(std::string("Data\\assets8\\") + name + ".bmp", vxdata::EncodeBmp(spec));
}

void WriteSplashBitmaps(const vxdata::DataSet& data) {
  // Publisher: warm rings around the middle.
  WriteSplash(
      data, "SPLASHQM",
      [](int i) {
        double t = static_cast<double>(i) / (kRamp - 1);
        return Rgb{Channel(60 + 195 * t), Channel(20 + 150 * t * t), Channel(10 + 30 * t)};
      },
      [](int x, int y) {
        double d = std::hypot(x - kWidth / 2.0, (y - kHeight / 2.0) * 1.3) / 400.0;
        double ring = 0.5 + 0.5 * std::cos(d * 40);
        return RampIndex((1 - d) * 0.7 + ring * 0.3);
      });
  // Developer: a blue drome seen from above, its floor in a checker.
  WriteSplash(
      data, "SPLASHKR",
      [](int i) {
        double t = static_cast<double>(i) / (kRamp - 1);
        return Rgb{Channel(10 + 90 * t), Channel(20 + 160 * t), Channel(50 + 205 * t)};
      },
      [](int x, int y) {
        double ex = (x - kWidth / 2.0) / 280.0, ey = (y - kHeight / 2.0) / 190.0;
        double r = ex * ex + ey * ey;
        if (r > 1) return RampIndex(0.05 + 0.1 * (y / static_cast<double>(kHeight)));
        if (r > 0.85) return RampIndex(1.0);  // the wall
        bool light = ((x / 40) + (y / 40)) & 1;
        return RampIndex(light ? 0.75 - 0.3 * r : 0.5 - 0.3 * r);
      });
  // Title: a green chevron, the game's V, over a dark gradient.
  WriteSplash(
      data, "SPLASHVX",
      [](int i) {
        double t = static_cast<double>(i) / (kRamp - 1);
        return Rgb{Channel(20 + 180 * t * t), Channel(30 + 225 * t), Channel(20 + 80 * t)};
      },
      [](int x, int y) {
        double cx = std::fabs(x - kWidth / 2.0);
        double edge = (y - 60) * 0.55;  // the V's centre line
        bool inV = y > 60 && y < 420 && std::fabs(cx - (200 - edge)) < 45;
        if (inV) return RampIndex(0.6 + 0.4 * (1 - std::fabs(cx - (200 - edge)) / 45));
        return RampIndex(0.25 * y / kHeight);
      });
}

}  // namespace

VANTORIX_DATA_WRITER(10, "splash bitmaps", WriteSplashBitmaps);
