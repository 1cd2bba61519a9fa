// glim2dx's entry. The shell, main loop and engine tick fill this in.
#include "host/windows.h"
#include "host/winmain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
