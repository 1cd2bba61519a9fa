// The game palette: "Custom.pal" naming the GIF of 256 colours, and the team colour
// files of two models in both model folders.
#include "DataSet.h"
#include "PaletteFormat.h"

namespace {
void WritePalette(const vxdata::DataSet& data) {
  data.Write("Data\\Custom.pal", vxdata::EncodeCustomPal(vxdata::kSampleGifName));
  data.Write(std::string("Data\\") + vxdata::kSampleGifName, vxdata::EncodeGif(vxdata::SamplePalette()));
  const vxdata::Rgb dromer[4] = {{230, 40, 40}, {250, 250, 250}, {90, 10, 10}, {255, 180, 0}};
  const vxdata::Rgb goalie[4] = {{40, 200, 60}, {30, 30, 30}, {10, 80, 20}, {220, 255, 120}};
  for (const char* folder : {"Data\\Models\\Mdlshd\\", "Data\\Models\\Mdltxt\\"}) {
    data.Write(std::string(folder) + "Dromer.vkp", vxdata::EncodeVkp(770, vxdata::TeamColourLines(dromer, "; jersey top")));
    data.Write(std::string(folder) + "Goalie.vkp", vxdata::EncodeVkp(770, vxdata::TeamColourLines(goalie, "; glove top")));
  }
}
}  // namespace

VANTORIX_DATA_WRITER(15, "game palette", WritePalette);
