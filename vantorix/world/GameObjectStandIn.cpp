// Least bodies of the animation player and the rok level (see GameObjectStandIn.h).
#include "world/GameObjectStandIn.h"

// ---- animation

void CAnimPlayer::SetAnimation(int, int, int) {}
void CAnimPlayer::SetAnimChannel(int, float, float, float) {}
bool CAnimPlayer::SetState(int) { return true; }
int CAnimPlayer::GetState() const { return 0; }
void CAnimPlayer::SetSpeed(float) {}
float CAnimPlayer::GetSpeed() const { return 1.0f; }
void CAnimPlayer::SetFinishMessage(int, int, int) {}

// ---- the rok level

void ApplyRokLevel(int) {}
void ShowRokLevel(int) {}
void SetRokLevel(CGameObject*, int16_t) {}
