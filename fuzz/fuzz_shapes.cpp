// The demo's image readers on arbitrary resource bytes: the same bytes as a font, a
// shape, a shape list of weapon frames, a palette, the status bar's images and the
// map screen's (both drawn unclipped, so only entries that fit the resource and the
// screen are drawn). A resource too short for what it says it holds gets a library
// error, never a read outside it.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/MapScreen.h"
#include "game/Player.h"
#include "game/Settings.h"
#include "game/StatusBar.h"
#include "host/testing.h"
#include "lib/Display.h"
#include "lib/Drawers.h"
#include "lib/Memory.h"
#include "lib/Palette.h"
#include "lib/ResourceFile.h"
#include "lib/Text.h"
#include "tools/quelldemo/RezWriter.h"
#include "tools/quelldemo/ShapeArt.h"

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
    ScreenWidth = 640;
    ScreenHeight = 480;
    return r;
  }();
  if (size < 4) return 0;
  // The first four bytes place the drawing; the rest is the resource.
  int x = static_cast<int8_t>(data[0]) * 6, y = static_cast<int8_t>(data[1]) * 4;
  uint32_t entry = data[2];
  static const rez::Bytes font = sample::GameFont();
  rez::Bytes bytes(data + 4, data + size);
  std::map<uint32_t, rez::Resource> byId = {{1, rez::Resource{1, bytes, 0, false}},
                                            {kStatusBarFont, rez::Resource{kStatusBarFont, font, 0, false}},
                                            {kStatusBarImages, rez::Resource{kStatusBarImages, bytes, 0, false}},
                                            {kMapImages, rez::Resource{kMapImages, bytes, 0, false}},
                                            {kMapFont, rez::Resource{kMapFont, font, 0, false}}};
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
    // The status bar with the items the bits of the entry byte name.
    Player = PlayerState{};
    Player.health = entry * 3;
    Player.currentWeapon = data[3] % 10;
    for (uint32_t i = 0; i < 10; ++i) Player.items[kFirstShownItem + i] = (entry >> (i % 8)) & 1;
    ViewSize = 1 + data[3] % 11;
    UpdateStatusBarVisibility();
    LoadStatusBar();
    DrawStatusBar();
    ReleaseStatusBar();
    // The map screen with the weapons the entry byte's bits name.
    for (uint32_t w = 0; w < kWeaponCount; ++w) Player.ownedWeapons[w] = (entry >> w) & 1;
    Player.ammo[0] = entry * 1000;
    DrawMapScreen();
    CloseAllResourceFiles();
  } catch (const host::test::ProcessExit&) {
    std::abort();  // errors are not fatal here
  }
  return 0;
}
