// The game palette: "Custom.pal" naming the GIF of 256 colours, and the team colour
// files of two models in both model folders.
#include "DataSet.h"
#include "PaletteFormat.h"

namespace {
void WritePalette(const vxdata::DataSet& data) {
  data.Write("Data\\Custom.pal", vxdata::EncodeCustomPal(vxdata::kSampleGifName));
  data.Write(std::string("Data\\") + vxdata::kSampleGifName, vxdata::EncodeGif(vxdata::SamplePalette()));
  for (const char* folder : {"Data\\Models\\Mdlshd\\", "Data\\Models\\Mdltxt\\"})
    for (const vxdata::SampleVkp& v : vxdata::SampleVkpFiles())
      data.Write(std::string(folder) + v.model + ".vkp", v.text);
}
}  // namespace

VANTORIX_DATA_WRITER(15, "game palette", WritePalette);
