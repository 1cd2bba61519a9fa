// A ".vkp" file of any bytes loaded over the sample palette, for either team: a bad
// file changes nothing, a good one changes only the entries it names.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/GPalette.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "tools/vantorix/PaletteFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static int runs = 0;
  if (root.empty()) {
    root = host::test::TempDir("fuzz-vkp");
    std::filesystem::create_directories(root + "/Data/Models/Mdlshd");
    std::ofstream(root + "/Data/Custom.pal", std::ios::binary) << vxdata::EncodeCustomPal(vxdata::kSampleGifName);
    std::ofstream(root + "/Data/" + vxdata::kSampleGifName, std::ios::binary)
        << vxdata::EncodeGif(vxdata::SamplePalette());
  }
  if (runs++ % 256 == 0) {  // keeps the host log small
    host::test::Start(root, "vantorix");
    textureMapping = 0;
    SetDataFolders(host::ProgramInstance());
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  // The game reads the file in text mode: CR LF comes back as LF and Ctrl-Z ends it.
  std::string seen;
  for (size_t i = 0; i < text.size() && text[i] != '\x1a'; ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) seen += text[i];
  VkpFile parsed;
  int read = ParseVkp(seen, parsed);
  if (read == 1 && parsed.entries.size() != static_cast<size_t>(std::max(parsed.count, 0))) std::abort();

  std::ofstream(root + "/Data/Models/Mdlshd/Team.vkp", std::ios::binary | std::ios::trunc) << text;
  CGPalette palette;
  HPALETTE handle = palette.Install(3);
  GameLogPalette before = palette.logPalette;
  for (bool teamB : {false, true}) {
    int result = palette.LoadPaletteEntries("Team", teamB);
    bool applied = read == 1 && parsed.version == kPaletteVersion;
    if (!applied && std::memcmp(&before, &palette.logPalette, sizeof before) != 0) std::abort();
    if (applied && result != parsed.count) std::abort();
  }
  DeleteObject(handle);
  return 0;
}
