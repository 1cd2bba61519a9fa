// Stand-in for the shell's globals that the 3D code and the world need until the
// shell declares them. The error boxes come from the shell (shell/AppErrors.h).
#pragma once

#include "shell/AppErrors.h"

extern float arenaScale;
