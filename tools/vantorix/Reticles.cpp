// The camera's reticles: small 8-bit bitmaps on a white ground, the key colour the
// game takes from the top-left pixel, with green marks.
#include <cstdlib>

#include "BmpFormat.h"
#include "DataSet.h"

namespace {

using vxdata::Rgb;

constexpr uint8_t kKey = 255;   // white
constexpr uint8_t kMark = 250;  // green

struct Reticle {
  const char* name;
  int size;
  // The offsets run from -half to half - 1, since every size is even: 24 pixels give -12 to 11.
  bool (*mark)(int dx, int dy, int half);  // from the centre
};

// Each mark test must be false in the top-left pixel, where dx and dy are both -half, because that
// pixel supplies the key colour.
const Reticle kReticles[] = {
    {"Reticl2", 24, [](int dx, int dy, int) { return (dx == 0 || dy == 0) && (std::abs(dx) > 2 || std::abs(dy) > 2); }},
    {"Reticl3", 32, [](int dx, int dy, int half) {
       // Comparing squares avoids a root. With half 16 the ring takes 144 to 196, so (13, 0) with
       // 169 is marked.
       int r2 = dx * dx + dy * dy;
       return r2 <= (half - 2) * (half - 2) && r2 >= (half - 4) * (half - 4);
     }},
    {"Reticl4", 40, [](int dx, int dy, int half) {
       int ax = std::abs(dx), ay = std::abs(dy);
       bool corner = (ax >= half - 8 && ax <= half - 2) || (ay >= half - 8 && ay <= half - 2);
       return corner && ax <= half - 2 && ay <= half - 2 && (ax >= half - 3 || ay >= half - 3);
     }},
};

void WriteReticles(const vxdata::DataSet& data) {
  for (const Reticle& r : kReticles) {
    vxdata::BmpImage image;
    image.width = image.height = r.size;
    // The drawing uses only indices 250 and 255, not these greys.
    image.palette = vxdata::GamePalette([](int i) {
      auto v = static_cast<uint8_t>(i);
      return Rgb{v, v, v};
    });
    int half = r.size / 2;
    // PackRows8 asks for one palette index per pixel, counted from a corner, so half is taken off
    // first.
    image.pixels = vxdata::PackRows8(r.size, r.size, [&](int x, int y) {
      return r.mark(x - half, y - half, half) ? kMark : kKey;
    });
    data.Write(std::string("Data\\assets8\\") + r.name + ".bmp", vxdata::EncodeBmp(image));
  }
}

}  // namespace

VANTORIX_DATA_WRITER(10, "reticles", WriteReticles);
