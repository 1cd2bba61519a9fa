#include "game/StandIns.h"

#include <algorithm>

#include "game/Things.h"
#include "lib/Sound.h"

bool LevelTeleportPending = false;

void ArriveByLevelTeleport() {}
void StartSectorSpecials() {}
void CrossSpecialLine(Line*, Thing*) {}
bool UseLineSpecial(Thing*, Line*) { return true; }
void ShootLineSpecial(Thing*, Line*) {}
void SectorFloorEffect(PlayerState*, Sector*) {}
// Heard in the middle, wherever it is; ids from 300 are not sounds.
void PlayPositionalSound(const Thing*, uint32_t id) {
  if (id < 300) PlaySoundEffect(id);
}

void AnimateTextures() {}
void FreeScrollers() {}
void ClearCeilingList() {}
void ClearPlatformList() {}
