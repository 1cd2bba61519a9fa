// Each program defines WinMain; the host's main() sets the platform up and calls it.
#pragma once

#include "host/wintypes.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int cmdShow);
