// Least bodies of the front-end and network calls of the world (see
// FrontEndNetStandIn.h).
#include "world/FrontEndNetStandIn.h"

void ChangeHudTeamLogo(int, const char*) {}

int CDirectPlay::Update() { return 1; }
int32_t NetSessionState = -1;
