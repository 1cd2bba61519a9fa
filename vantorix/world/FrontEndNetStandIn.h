// Stand-in for what the world calls in the front end beyond the shell's seams
// (shell/Seams.h) until that is built: the heads-up display's team logos. Each
// declaration is replaced by its owner's own when that lands.
#pragma once

// CDDBitMap::ChangeBitMap on the heads-up display's logo of team 0 (home) or 1
// (away), when that surface exists (none do yet).
void ChangeHudTeamLogo(int team, const char* logo);
