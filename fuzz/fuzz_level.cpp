// A level's eleven resources from arbitrary bytes, loaded as level 1 and run a few
// frames with its monsters awake, every line crossed, used and shot once, the
// player shooting, walking into pickups and caught in a blast and a crush, and its
// doors, lifts and lights moving: a bad level is a fatal library error (exit code
// 55), never a read outside what was loaded. The input holds eleven u32 lengths,
// then the resources in order.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/Combat.h"
#include "game/GameFlow.h"
#include "game/Level.h"
#include "game/MoveChecks.h"
#include "game/Player.h"
#include "game/Specials.h"
#include "game/Things.h"
#include "host/testing.h"
#include "lib/ExitHooks.h"
#include "lib/Lzss.h"
#include "lib/Memory.h"
#include "lib/Paths.h"
#include "lib/ResourceFile.h"
#include "tools/quelldemo/RezWriter.h"

namespace {

uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void Play() {
  HandleRecordCount = 2000;
  SuperChunkRequest = 16 * 1024 * 1024;
  InitMemoryHandles();
  InitPrefixes();
  RegisterDecompressor(1, DecompressLzss);
  if (OpenDefaultResourceFile() != 0) return;
  Difficulty = 1;
  Player = PlayerState{};
  Player.state = kPlayerReborn;
  LoadLevel(1);
  Thing* body = Player.thing;
  if (body)
    for (Thing* t = ThingList.oldest; t; t = t->newer)
      if (t->type->seeState && t != body) {
        t->target = body;
        t->flags |= kThingTargetInSight;
      }
  for (uint32_t i = 0; i < Level.lineCount && (body = Player.thing); ++i) {
    Line* line = &Level.lines[i];
    CrossSpecialLine(line, body);
    UseLineSpecial(body, line);
    ShootLineSpecial(body, line);
    for (Thing* t = ThingList.oldest; t; t = t->newer)
      if (t != body && t->type->seeState) {
        UseLineSpecial(t, line);
        break;
      }
  }
  LevelTeleportPending = false;
  CurrentLevel = 1;
  for (int frame = 0; frame < 4; ++frame) {
    TickStep = 1 + frame * 2;
    Pulse15 = frame % 2 == 0;
    if ((body = Player.thing) && Player.state == kPlayerAlive) {
      Angle angle = body->angle + static_cast<Angle>(frame) * 0x20000000u;
      LineAttack(body, angle, 2048 * kFixedOne, 10);
      AimShot(body, angle, 1024 * kFixedOne);
      TryMove(body, body->x + (frame % 2 ? -8 : 8) * kFixedOne, body->y);
      RadiusAttack(body, body, 30);
    }
    if (Level.sectorCount) CrushCheck(&Level.sectors[0], true);
    RunTickTasks();
    RunThings();
    AnimateTextures();
  }
  UnloadLevel();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    std::string r = host::test::TempDir("fuzz-level");
    host::test::Start(r, "quelldemo");
    return r;
  }();
  if (size < 4 * kLevelResourceCount) return 0;
  rez::Group group{kLevelType, LevelBaseId(1), {}};
  size_t at = 4 * kLevelResourceCount;
  for (uint32_t r = 0; r < kLevelResourceCount; ++r) {
    size_t left = size - at;
    size_t n = left ? Get32(data + 4 * r) % (left + 1) : 0;
    if (r == kLevelResourceCount - 1) n = left;
    group.entries.push_back(rez::Resource{0, rez::Bytes(data + at, data + at + n), 0, false});
    at += n;
  }
  rez::Bytes file = rez::BuildFile({group});
  std::ofstream(root + "/QuelDemo.Rez", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                                 static_cast<std::streamsize>(file.size()));
  try {
    Play();
  } catch (const host::test::ProcessExit& e) {
    if (e.code != 55) std::abort();  // the only way a bad level may end the program
  }
  RunExitHooks();
  return 0;
}
