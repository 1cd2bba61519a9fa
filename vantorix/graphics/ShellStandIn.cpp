// Stand-in body for the shell's arena scale (see ShellStandIn.h).
#include "graphics/ShellStandIn.h"

float arenaScale = 1.5f;
