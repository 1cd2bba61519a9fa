// Least bodies of the rok level (see GameObjectStandIn.h).
#include "world/GameObjectStandIn.h"

// ---- the rok level

void ApplyRokLevel(int) {}
void ShowRokLevel(int) {}
void SetRokLevel(CGameObject*, int16_t) {}
