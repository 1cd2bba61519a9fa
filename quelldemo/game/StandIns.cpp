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

void ResetPlayer() { Player = PlayerState{}; }

void PlayerTick(PlayerState*) {}

void LoadLevel(uint32_t) {
  ClearLevelLists();
  if (Player.state == kPlayerReborn) ResetPlayer();  // what the level's player start does
}

void UnloadLevel() { ClearLevelLists(); }

void ArriveByLevelTeleport() {}

void DiscardThings() {}
void RunThings() {}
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
