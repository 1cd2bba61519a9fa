// dxprep: installs DirectX for the adventure and offers to restart Windows when the
// installation needs it. Every road ends the program with exit code 0.
#include "host/dsetup.h"
#include "host/windows.h"
#include "host/winmain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  INT result = DirectXSetup(nullptr, nullptr, 0x23F);
  if (result == DSETUPERR_SUCCESS_RESTART) {
    int answer = MessageBoxA(nullptr,
                             "You will need to restart Windows\nbefore Marrowick II is available.\n\n"
                             "Would you like to restart now.",
                             "Information", MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) ExitWindowsEx(EWX_REBOOT, 0);
  }
  return 0;
}
