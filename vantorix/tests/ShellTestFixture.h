// Shared by the shell's tests: the command-line switches back at their start values.
#pragma once

#include "shell/Startup.h"

inline void ResetSwitches() {
  fullScreen = 1;
  emulationOnly = 0;
  noDirect3D = 1;
  emulatedCapsOnly = 0;
  developerKeys = 0;
  noSound = 0;
}
