// The heads-up display's pictures: frames, logos, gauges, the radar's art and its
// eight indicators, 8-bit on a white ground (the key colour the game takes from the
// top-left pixel), and its font, a TrueType face copied under the game's name.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "BmpFormat.h"
#include "DataSet.h"

namespace {

using vxdata::Rgb;

constexpr uint8_t kKey = 255;  // white
constexpr uint8_t kRed = 249, kGreen = 250, kYellow = 251, kBlue = 252, kCyan = 254, kNavy = 4, kDarkRed = 1;

void Write(const vxdata::DataSet& data, const std::string& name, int width, int height,
           const std::function<uint8_t(int, int)>& draw) {
  vxdata::BmpImage image;
  image.width = width;
  image.height = height;
  image.palette = vxdata::GamePalette([](int i) {
    auto v = static_cast<uint8_t>(i);
    return Rgb{v, v, v};
  });
  image.pixels = vxdata::PackRows8(width, height, [&](int x, int y) { return x == 0 && y == 0 ? kKey : draw(x, y); });
  data.Write("Data\\assets8\\" + name + ".bmp", vxdata::EncodeBmp(image));
}

// A two-pixel border of one colour around a see-through inside.
std::function<uint8_t(int, int)> Frame(int width, int height, uint8_t colour) {
  return [=](int x, int y) { return x < 2 || y < 2 || x >= width - 2 || y >= height - 2 ? colour : kKey; };
}
std::function<uint8_t(int, int)> Solid(uint8_t colour) {
  return [=](int, int) { return colour; };
}

void WriteFont(const vxdata::DataSet& data) {
  const char* faces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  for (const char* face : faces) {
    std::ifstream in(face, std::ios::binary);
    if (!in) continue;
    data.Write("Data\\EMP_BLDR.TTF", std::string(std::istreambuf_iterator<char>(in), {}));
    return;
  }
  std::fprintf(stderr, "make_vantorix_data: no DejaVu face for Data\\EMP_BLDR.TTF\n");
}

void WriteHudBitmaps(const vxdata::DataSet& data) {
  Write(data, "frdamgA", 240, 40, Frame(240, 40, kBlue));
  Write(data, "frdamgB", 240, 40, Frame(240, 40, kRed));
  Write(data, "loshud1", 64, 16, Solid(kNavy));
  Write(data, "seahud1", 64, 16, Solid(kDarkRed));
  // The team files' own logos, which a match start puts in place of the two above.
  Write(data, "VIPLOGO", 64, 16, Solid(kBlue));
  Write(data, "RAVLOGO", 64, 16, Solid(kRed));
  Write(data, "JAMLOGO", 64, 16, Solid(kCyan));
  Write(data, "frmsg", 200, 22, Frame(200, 22, kGreen));
  Write(data, "frper", 140, 56, Frame(140, 56, kYellow));
  Write(data, "period", 12, 10, Solid(kYellow));
  Write(data, "network", 24, 24, [](int x, int y) { return std::abs(x - 12) + std::abs(y - 12) < 10 ? kCyan : kKey; });
  Write(data, "BDamgBar", 150, 8, Frame(150, 8, kBlue));
  Write(data, "RDamgBar", 150, 8, Frame(150, 8, kRed));
  Write(data, "frspeed", 100, 24, Frame(100, 24, kGreen));
  for (int n = 1; n <= 10; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "speed%02d", n);
    Write(data, name, 60, 10, [n](int x, int) { return x < 6 * n ? kGreen : kKey; });
  }
  Write(data, "PassMtr", 120, 20, Frame(120, 20, kCyan));
  Write(data, "PassNdl", 6, 16, [](int x, int) { return x >= 2 && x <= 3 ? kYellow : kKey; });
  Write(data, "frshot", 200, 150, Frame(200, 150, kGreen));
  Write(data, "frshotp", 100, 10, Frame(100, 10, kGreen));
  Write(data, "frradar", 120, 120, [](int x, int y) {
    int r2 = (x - 60) * (x - 60) + (y - 60) * (y - 60);
    return r2 <= 58 * 58 && r2 >= 56 * 56 ? kGreen : kKey;
  });
  for (int i = 0; i < 8; ++i)
    Write(data, "radar" + std::to_string(i), 16, 16, [](int x, int y) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 36 ? kYellow : kKey; });
  WriteFont(data);
}

}  // namespace

VANTORIX_DATA_WRITER(13, "heads-up display bitmaps", WriteHudBitmaps);
