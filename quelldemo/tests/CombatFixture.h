// Monsters, shots and pickups on small levels loaded by the game, with the random
// numbers reseeded at each level start.
#pragma once

#include <string>

#include "LevelFixture.h"
#include "game/Actions.h"
#include "game/Combat.h"
#include "lib/Numbers.h"

// One hall, 1024 by 512 and 256 high, the player at its west end facing east.
inline const char* const kHall = R"(
vertex a 0 0
vertex b 0 512
vertex c 1024 512
vertex d 1024 0
sector hall 0 256 floor ceiling 160
line a b front hall middle wall
line b c front hall middle wall
line c d front hall middle wall
line d a front hall middle wall
thing 1 64 256 angle 0 difficulty 7
)";

constexpr uint32_t kShooter = 4;  // single shots, no melee: health 80, speed 8

// Rewrites the first place of a level description that says from.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The first kind the map number places.
inline uint32_t KindByMapNumber(uint32_t mapNumber) {
  for (uint32_t i = 0; i < kThingTypeCount; ++i)
    if (ThingTypes[i].mapNumber == mapNumber) return i;
  return 0;
}

class CombatTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    Player.state = kPlayerReborn;
  }

  // A fresh player record each time.
  void Start(const std::string& text) {
    Player.state = kPlayerReborn;
    Load(text);
    TickStep = 1;
  }

  static Thing* Body() { return Player.thing; }

  static uint32_t KindOf(uint32_t mapNumber) { return KindByMapNumber(mapNumber); }

  static uint32_t CountOf(uint32_t type) {
    uint32_t n = 0;
    for (Thing* t = ThingList.oldest; t; t = t->newer) n += t->type == &ThingTypes[type];
    return n;
  }

  static bool Exists(const Thing* thing) {
    for (Thing* t = ThingList.oldest; t; t = t->newer)
      if (t == thing) return true;
    return false;
  }

  // The target and the sight of it as the thing pass leaves them.
  static void Sees(Thing* t, Thing* target) {
    t->target = target;
    t->flags |= kThingTargetInSight;
  }

  static Angle Degrees(double d) { return static_cast<Angle>(std::llround(d / 360.0 * 4294967296.0) & 0xFFFFFFFF); }

  static void MoveBody(double x, double y, double degrees) {
    Thing* body = Body();
    UnlinkThing(body);
    body->x = F(x);
    body->y = F(y);
    LinkThing(body);
    body->floorZ = body->z = body->sector->floorHeight;
    body->angle = Degrees(degrees);
  }
};
