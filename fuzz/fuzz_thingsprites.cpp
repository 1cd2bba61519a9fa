// A thing's sprite resource from arbitrary bytes, drawn by the 3D view of a small
// room from several places, at the frame, angle, light and view size the first four
// bytes choose: a frame entry, rotation table, column offset or post that does not
// fit the resource is not drawn, never read outside it.
//
// Input: u8 frame number; u8 flags (1 full-bright, 2 translucent, 4 a sprite id of
// 208 or more, bits 3-7 the thing's height above the floor); u8 thing angle; u8 view
// size (low 4 bits, one of the three smallest) and pitch (high 4 bits); then the
// resource.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/GameFlow.h"
#include "game/Level.h"
#include "game/Renderer.h"
#include "game/Settings.h"
#include "game/Shell.h"
#include "game/Player.h"
#include "game/Things.h"
#include "host/testing.h"
#include "lib/Display.h"
#include "lib/Drawers.h"
#include "lib/Lzss.h"
#include "lib/Memory.h"
#include "lib/Palette.h"
#include "lib/ResourceFile.h"
#include "tools/quelldemo/LevelArt.h"

namespace {

constexpr uint32_t kSpriteId = 150;

// A 256 x 256 room with the player start in its middle.
const char* const kRoom = R"(
vertex a 0 0
vertex b 0 256
vertex c 256 256
vertex d 256 0
sector room 0 128 floor ceiling 200
line a b front room middle wall
line b c front room middle wall
line c d front room middle wall
line d a front room middle wall
thing 1 128 128 angle 0 difficulty 7
)";

std::map<uint32_t, rez::Resource> RoomResources() {
  std::map<std::string, uint32_t> index;
  std::vector<level::TextureArt> t = {
      sample::Wall("none", 2, 128, [](uint32_t c, uint32_t r) { return static_cast<uint8_t>(c + r); }),
      sample::Wall("wall", 64, 128, [](uint32_t c, uint32_t) { return static_cast<uint8_t>(16 + c); }),
      sample::Flat("floor", 8, 8, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(32 + x + y); }),
      sample::Flat("ceiling", 8, 8, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(48 + x); }),
  };
  rez::Bytes textures = level::BuildTextureList(t, {}, &index);
  std::map<uint32_t, rez::Resource> byId;
  sample::AddLevel(byId, 1, level::BuildLevel(level::ParseLevel(kRoom), index, textures));
  return byId;
}

void StandAt(Fixed x, Fixed y, Angle angle) {
  Thing* body = Player.thing;
  UnlinkThing(body);
  body->x = x;
  body->y = y;
  body->angle = angle;
  LinkThing(body);
  Player.viewZ = body->z + 88 * kFixedOne;
}

// The player's places round the thing at (192, 128): straight ahead near and far,
// at the view's edges, from behind and from the side.
struct View {
  int dx, dy;
  Angle angle;
};
constexpr View kViews[] = {
    {-5, 0, 0}, {-150, 0, 0}, {-60, 0, 0x1C000000u}, {40, 20, 0x80000000u}, {-3, 100, 0xC0000000u},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> screen(640 * 480);
  static const std::map<uint32_t, rez::Resource> room = RoomResources();
  static std::string root = [] {
    std::string r = host::test::TempDir("fuzz-thingsprites");
    host::test::Start(r, "quelldemo");
    HandleRecordCount = 2000;
    SuperChunkRequest = 8 * 1024 * 1024;
    InitMemoryHandles();
    RegisterDecompressor(1, DecompressLzss);
    SetErrorsFatal(false);
    for (int i = 0; i < 256; ++i) CurrentPalette[3 * i] = CurrentPalette[3 * i + 1] = CurrentPalette[3 * i + 2] = static_cast<uint8_t>(i);
    BuildLightTables();
    BuildTranslucencyTable();
    RenderBuffer = screen.data();
    return r;
  }();
  if (size < 4) return 0;
  std::map<uint32_t, rez::Resource> byId = room;
  rez::Bytes sprite(data + 4, data + size);
  byId[kSpriteId] = rez::Resource{kSpriteId, sprite, 0, false};
  byId[149] = rez::Resource{149, sprite, 0, false};
  rez::Bytes file = rez::BuildFile(rez::GroupByIds(kTypeGraphics, byId));
  std::ofstream(root + "/QuelDemo.Rez", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  try {
    if (OpenDefaultResourceFile() < 0) std::abort();
    Difficulty = 1;
    Player = PlayerState{};
    Player.state = kPlayerReborn;
    ViewSize = 9 + (data[3] & 15) % 3;  // the small views keep the walls' share of the time down
    LoadLevel(1);
    Player.lookOffset = ((data[3] >> 4) * 4 - 32) << 16;
    uint32_t type = 0;
    while (ThingTypes[type].mapNumber != 2011) ++type;
    Thing* t = SpawnThing(192 * kFixedOne, 128 * kFixedOne, (data[1] >> 3) * 4 * kFixedOne, type);
    static ThingState state;
    state = ThingState{(data[1] & 4 ? 208u + data[0] % 48 : kSpriteId) << 16 | (data[1] & 1 ? kFrameBright : 0) | data[0],
                       kForever, nullptr, nullptr, nullptr};
    t->state = &state;
    t->angle = static_cast<Angle>(data[2]) << 24;
    if (data[1] & 2) t->flags |= kThingShadow;
    for (const View& v : kViews) {
      StandAt(t->x + v.dx * kFixedOne, t->y + v.dy * kFixedOne, v.angle);
      RenderView();
    }
    UnloadLevel();
    CloseAllResourceFiles();
  } catch (const host::test::ProcessExit&) {
    std::abort();  // errors are not fatal here
  }
  return 0;
}
