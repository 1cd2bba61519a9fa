#include "game/StandIns.h"

#include "game/GameFlow.h"
#include "game/Settings.h"
#include "lib/Display.h"
#include "lib/Drawers.h"
#include "lib/ResourceFile.h"
#include "lib/Text.h"

PlayerState Player;
bool LevelTeleportPending = false;
bool StatusBarVisible = false;

namespace {

constexpr uint32_t kStatusBarImages = 24;
constexpr uint32_t kStatusBarFont = 3;

uint8_t g_translucency[65536];

}  // namespace

void ResetPlayer() {
  Player = PlayerState{};
  Player.health = 100;
}

void PlayerTick(PlayerState*) {}

void BringUpWeapon(PlayerState*) {}
void WeaponReady(PlayerState*) {}
void WeaponLower(PlayerState*) {}
void WeaponRaise(PlayerState*) {}
void WeaponRefire(PlayerState*) {}
void FistAttack(PlayerState*) {}
void SingleShotAttack(PlayerState*) {}
void SpreadShotAttack(PlayerState*) {}
void RapidShotAttack(PlayerState*) {}
void FlashOff(PlayerState*) {}
void FlashLow(PlayerState*) {}

void MonsterLook(Thing*) {}
void MonsterChase(Thing*) {}
void ChaseOrIdle(Thing*) {}
void FaceTarget(Thing*) {}
void MonsterShoot(Thing*) {}
void MonsterSpreadShot(Thing*) {}
void MonsterMelee(Thing*) {}
void MonsterSpitOrClaw(Thing*) {}
void MonsterCharge(Thing*) {}
void PainSound(Thing*) {}
void DeathScream(Thing*) {}
void BecomeNonSolid(Thing*) {}
void ExplosionDamage(Thing*) {}
void SprayAttack(Thing*) {}
void IdleSound(Thing*) {}
void DroppedItemCountdown(Thing*) {}
void ProximityTrigger(Thing*) {}

Thing* LineTarget = nullptr;
Fixed AimShot(Thing*, Angle, Fixed) {
  LineTarget = nullptr;
  return 0;
}
bool CheckSight(Thing*, Thing*) { return false; }
void DamageThing(Thing*, Thing*, Thing*, int32_t) {}
void TouchPickup(Thing*, Thing*) {}

void ArriveByLevelTeleport() {}
void StartSectorSpecials() {}
void PlayPositionalSound(const Thing*, uint32_t) {}

void AnimateTextures() {}
void FreeScrollers() {}
void ClearCeilingList() {}
void ClearPlatformList() {}

void SetViewSize() {}

void BuildTranslucencyTable() {
  for (uint32_t i = 0; i < 65536; ++i) g_translucency[i] = static_cast<uint8_t>(i);  // the texel shows
  TranslucencyTable = g_translucency;
}

void RenderView() { ClearScreenTo(0); }

void LoadStatusBar() {
  LoadResourceHandle(kStatusBarImages, kTypeGraphics);
  SelectFont(kStatusBarFont);
  ReleaseFont();
}

void ReleaseStatusBar() { ReleaseResource(kStatusBarImages, kTypeGraphics); }

void UpdateStatusBarVisibility() { StatusBarVisible = ViewSize != 0; }

void DrawStatusBar() {}

void InitMapScreen() { Player.flags &= ~kPlayerFlagMap; }
void MapScreenInput(PlayerState*) {}
void DrawMapScreen() {}
