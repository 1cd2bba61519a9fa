/*
 * Plays a sound effect with its pan set from where the source lies around the player's view. Both
 * PlayPositionalSound forms go through PlayFrom, which drops sounds beyond hearing.
 */
#include "game/StandIns.h"

#include "game/Geometry.h"
#include "game/Player.h"
#include "game/Things.h"
#include "lib/Sound.h"

namespace {

constexpr uint32_t kFirstNotSound = 300;
constexpr Fixed kOutOfHearing = 3600 * kFixedOne;
constexpr Fixed kPannedFrom = 200 * kFixedOne;
constexpr Fixed kPanSwing = 0x60000000;

void PlayFrom(bool positioned, Fixed x, Fixed y, uint32_t id) {
  if (id == 0 || id >= kFirstNotSound) return;
  const Thing* body = Player.thing;
  if (positioned && body && (x != body->x || y != body->y)) {
    Fixed d = ApproxDistance(x - body->x, y - body->y);
    if (d > kOutOfHearing) return;
    // Closer than 200 units the pan is not set.
    if (d >= kPannedFrom) {
      // Taken relative to the view, so the pan depends on where the player faces; a positive sine
      // lowers it.
      Angle side = PointToAngle(x - body->x, y - body->y) - body->angle;
      NextSoundPan = static_cast<uint32_t>(static_cast<int32_t>(kPanCentre) -
                                           (FixedMultiply(kPanSwing, FineSine[side >> kFineAngleShift]) >> 16));
    }
  }
  PlaySoundEffect(id);
}

}  // namespace

void PlayPositionalSound(const Thing* at, uint32_t id) {
  if (at)
    PlayFrom(true, at->x, at->y, id);
  else
    PlayFrom(false, 0, 0, id);
}

void PlayPositionalSound(Fixed x, Fixed y, uint32_t id) { PlayFrom(true, x, y, id); }
