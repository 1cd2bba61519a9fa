// The demo's image readers on arbitrary resource bytes: the same bytes as a font, a
// shape, a shape list of weapon frames and a palette. A resource too short for what
// it says it holds gets a library error, never a read outside it.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/testing.h"
#include "lib/Display.h"
#include "lib/Drawers.h"
#include "lib/Memory.h"
#include "lib/Palette.h"
#include "lib/ResourceFile.h"
#include "lib/Text.h"
#include "tools/quelldemo/RezWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> screen(640 * 480);
  static std::string root = [] {
    std::string r = host::test::TempDir("fuzz-shapes");
    host::test::Start(r, "quelldemo");
    HandleRecordCount = 2000;
    SuperChunkRequest = 8 * 1024 * 1024;
    InitMemoryHandles();
    SetErrorsFatal(false);
    SetDrawingTarget(screen.data(), 640);
    return r;
  }();
  if (size < 4) return 0;
  // The first four bytes place the drawing; the rest is the resource.
  int x = static_cast<int8_t>(data[0]) * 6, y = static_cast<int8_t>(data[1]) * 4;
  uint32_t entry = data[2];
  std::map<uint32_t, rez::Resource> byId = {{1, rez::Resource{1, rez::Bytes(data + 4, data + size), 0, false}}};
  rez::Bytes file = rez::BuildFile(rez::GroupByIds(1, byId));
  std::ofstream(root + "/QuelDemo.Rez", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  try {
    if (OpenDefaultResourceFile() < 0) std::abort();
    SelectFont(1);
    SetPen(x, y);
    DrawString("AZaz09 !%");
    StringWidth("HEALTH");
    ReleaseFont();
    DrawShapeResource(x, y, 1);
    ShowPaletteResource(1);
    WeaponSprite weapon{1u << 16 | entry, x, y};
    DrawViewBorder(data[3] % 2 ? 320 : 640, data[3] % 2 ? 240 : 480, &weapon);
    CloseAllResourceFiles();
  } catch (const host::test::ProcessExit&) {
    std::abort();  // errors are not fatal here
  }
  return 0;
}
