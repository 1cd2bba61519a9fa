// Levels for the tests, made by the sample builder from small descriptions with a
// small texture list, written into the resource file and loaded by the game.
#pragma once

#include <cmath>
#include <map>
#include <string>

#include "GameFixture.h"
#include "game/Level.h"
#include "game/MoveChecks.h"
#include "game/Things.h"
#include "tools/quelldemo/LevelArt.h"
#include "tools/quelldemo/LevelBuilder.h"

// Two rooms side by side: west (floor 0) and east (floor 24), joined by a
// two-sided line at x = 128, with the player start in the west room.
inline const char* const kTwoRooms = R"(
vertex a 0 0
vertex b 0 128
vertex c 128 128
vertex d 128 0
vertex e 256 128
vertex f 256 0
sector west 0 128 floor ceiling 160
sector east 24 128 floor ceiling 160
line a b front west middle wall
line b c front west middle wall
line c d front west lower wall back east
line d a front west middle wall
line c e front east middle wall
line e f front east middle wall
line f d front east middle wall
thing 1 108 108 difficulty 7
)";

class LevelTest : public GameTest {
 protected:
  static rez::Bytes FixtureTextures(std::map<std::string, uint32_t>* index) {
    std::vector<level::TextureArt> t = {
        sample::Wall("none", 2, 128, [](uint32_t c, uint32_t r) { return static_cast<uint8_t>(c + r); }),
        sample::Wall("wall", 4, 128, [](uint32_t c, uint32_t r) { return static_cast<uint8_t>(16 + c); }),
        sample::Flat("floor", 8, 8, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(32 + x + y); }),
        sample::Flat("ceiling", 8, 8, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(48 + x); }),
    };
    return level::BuildTextureList(t, {}, index);
  }

  static level::BuiltLevel Build(const std::string& text) {
    std::map<std::string, uint32_t> index;
    rez::Bytes textures = FixtureTextures(&index);
    return level::BuildLevel(level::ParseLevel(text), index, textures);
  }

  // Writes the level as level n of the resource file.
  void WriteLevel(level::BuiltLevel built, uint32_t n = 1) {
    UnloadLevel();
    CloseAllResourceFiles();
    std::map<uint32_t, rez::Resource> byId;
    sample::AddLevel(byId, n, std::move(built));
    UseResources(byId);
  }

  void Load(const std::string& text) {
    WriteLevel(Build(text));
    LoadLevel(1);
  }

  static Fixed F(double units) { return static_cast<Fixed>(std::llround(units * 65536.0)); }

  // A thing of the given type on the floor at x, y (map units).
  static Thing* Spawn(uint32_t type, double x, double y) { return SpawnThing(F(x), F(y), kOnFloor, type); }
};
