// Vantorix's entry. The shell's start-up, message loop and shut-down fill this in.
#include "host/windows.h"
#include "host/winmain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
