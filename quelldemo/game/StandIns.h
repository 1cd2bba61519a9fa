// Stand-ins for the parts of the game not written yet: level data, things, the
// player, line specials and movers, the view renderer, the status bar, the map
// screen. Each has the name and arguments the game calls and the least
// body that lets the game flow run; the real code replaces them here one by one.
#pragma once

#include <cstdint>

// Player (the record survives from level to level).
constexpr uint32_t kPlayerFlagMap = 0x1;        // the map screen is up
constexpr uint32_t kPlayerFlagKept = 0x20;      // survives a level start
constexpr uint32_t kPlayerAlive = 0;
constexpr uint32_t kPlayerDead = 1;
constexpr uint32_t kPlayerReborn = 2;

struct PlayerState {
  void* thing = nullptr;  // the body
  uint32_t flags = 0;
  uint32_t state = kPlayerAlive;
};
extern PlayerState Player;

void ResetPlayer();
void PlayerTick(PlayerState* player);

// Level data: loading one level (its player start resets a reborn player) and
// unloading it.
void LoadLevel(uint32_t level);
void UnloadLevel();
// A level teleport's pending arrival, recorded by its special line.
extern bool LevelTeleportPending;
void ArriveByLevelTeleport();

// Things, specials and movers.
void DiscardThings();
void RunThings();
void AnimateTextures();
void FreeScrollers();
void ClearCeilingList();
void ClearPlatformList();

// View renderer.
void SetViewSize();  // for ViewSize
void BuildTranslucencyTable();
void RenderView();

// Status bar.
extern bool StatusBarVisible;
void LoadStatusBar();
void ReleaseStatusBar();
void UpdateStatusBarVisibility();
void DrawStatusBar();

// Map screen.
void InitMapScreen();
void MapScreenInput(PlayerState* player);
void DrawMapScreen();
