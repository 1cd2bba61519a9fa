// Stand-in for what the world calls in the front end and network play beyond the
// shell's seams (shell/Seams.h) until those are built: the heads-up display's team
// logos, the session object's upkeep and the session state. Each declaration is
// replaced by its owner's own when that lands.
#pragma once

#include <cstdint>

// CDDBitMap::ChangeBitMap on the heads-up display's logo of team 0 (home) or 1
// (away), when that surface exists (none do yet).
void ChangeHudTeamLogo(int team, const char* logo);

// The network session object that NetSetupState points at while a session exists.
class CDirectPlay {
 public:
  virtual ~CDirectPlay() = default;
  // 0 when no remote player is left.
  virtual int Update();
};

extern int32_t NetSessionState;  // -1 no session, 1 hosting, 0 joined
