// A palette definition and its GIF of any bytes: the input up to its first NUL is
// "Custom.pal", the rest the GIF. A bad pair ends the program with its message, a
// good one installs; nothing reads or writes outside the palette.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/GPalette.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static int runs = 0;
  if (root.empty()) root = host::test::TempDir("fuzz-custompal");
  if (runs++ % 256 == 0) {  // keeps the host log small
    host::test::Start(root, "vantorix");
    SetDataFolders(host::ProgramInstance());
  }
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t cut = bytes.find('\0');
  std::string text = bytes.substr(0, cut);
  std::string gif = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);

  PaletteDefinition definition;
  ParsePaletteDefinition(text, definition);
  if (definition.name.size() >= kPaletteNameSize) std::abort();
  PALETTEENTRY colours[256];
  int n = ReadGifColourTable(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), colours);
  if (n > 256 || n < -1) std::abort();

  std::filesystem::create_directories(root + "/Data");
  std::ofstream(root + "/Data/Custom.pal", std::ios::binary | std::ios::trunc) << text;
  // Whatever the definition names, the GIF is there under the name the seeds use.
  std::ofstream(root + "/Data/Palette.gif", std::ios::binary | std::ios::trunc) << gif;
  try {
    CGPalette palette;
    if (palette.logPalette.palNumEntries > 256 || palette.logPalette.palVersion != kPaletteVersion) std::abort();
    HPALETTE handle = palette.Install(3);
    for (int type = 0; type < 26; ++type) palette.GetRange(type);
    for (int index = -300; index < 600; index += 7) {
      palette.GetRampTopEntry(index);
      palette.IsRampStart(index);
      palette.ShadeIndex(2, 0.5f, index);
    }
    DeleteObject(handle);
  } catch (const host::test::ProcessExit& e) {
    if (e.code != kFatalExitCode) std::abort();
  }
  return 0;
}
