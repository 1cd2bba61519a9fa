// Least bodies of the animation player and the rok level (see GameObjectStandIn.h).
#include "world/GameObjectStandIn.h"

// ---- animation

void CAnimPlayer::SetAnimation(int, int, int) {}
void CAnimPlayer::SetAnimChannel(int, float, float, float) {}
bool CAnimPlayer::Step() { return false; }

// ---- the rok level

void ApplyRokLevel(int) {}
void ShowRokLevel(int) {}
void SetRokLevel(CGameObject*, int16_t) {}
