// Least bodies of the front-end calls of the world (see FrontEndNetStandIn.h).
#include "world/FrontEndNetStandIn.h"

void ChangeHudTeamLogo(int, const char*) {}
