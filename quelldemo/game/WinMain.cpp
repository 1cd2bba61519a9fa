// quelldemo's entry. The shell, title and game flow fill this in.
#include "host/windows.h"
#include "host/winmain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
