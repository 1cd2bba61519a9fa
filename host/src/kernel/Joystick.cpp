// No joystick is attached: programs see a count of 0 and unplugged devices.
#include "host/joystick.h"

UINT joyGetNumDevs() { return 0; }

MMRESULT joyGetDevCapsA(UINT_PTR, LPJOYCAPS caps, UINT) { return caps ? JOYERR_UNPLUGGED : JOYERR_PARMS; }

MMRESULT joyGetPos(UINT, LPJOYINFO info) { return info ? JOYERR_UNPLUGGED : JOYERR_PARMS; }

MMRESULT joyGetPosEx(UINT, LPJOYINFOEX info) { return info ? JOYERR_UNPLUGGED : JOYERR_PARMS; }
