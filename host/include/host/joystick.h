// WinMM's joystick functions. No joystick is attached on this system: the device
// count is 0 and every device answers JOYERR_UNPLUGGED.
#pragma once

#include "host/mmsystem.h"

#define JOYERR_NOERROR 0
#define JOYERR_PARMS 165
#define JOYERR_UNPLUGGED 167

#define JOY_RETURNX 0x00000001
#define JOY_RETURNY 0x00000002
#define JOY_RETURNZ 0x00000004
#define JOY_RETURNR 0x00000008
#define JOY_RETURNU 0x00000010
#define JOY_RETURNV 0x00000020
#define JOY_RETURNPOV 0x00000040
#define JOY_RETURNBUTTONS 0x00000080
#define JOY_RETURNCENTERED 0x00000400

#define JOY_BUTTON1 0x0001
#define JOY_BUTTON2 0x0002
#define JOY_BUTTON3 0x0004
#define JOY_BUTTON4 0x0008

typedef struct joycaps_tag {
  WORD wMid;
  WORD wPid;
  CHAR szPname[32];
  UINT wXmin, wXmax, wYmin, wYmax, wZmin, wZmax;
  UINT wNumButtons;
  UINT wPeriodMin, wPeriodMax;
  UINT wRmin, wRmax, wUmin, wUmax, wVmin, wVmax;
  UINT wCaps;
  UINT wMaxAxes, wNumAxes, wMaxButtons;
  CHAR szRegKey[32];
  CHAR szOEMVxD[260];
} JOYCAPS, *LPJOYCAPS;

typedef struct joyinfo_tag {
  UINT wXpos, wYpos, wZpos;
  UINT wButtons;
} JOYINFO, *LPJOYINFO;

typedef struct joyinfoex_tag {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
  DWORD dwButtons;
  DWORD dwButtonNumber;
  DWORD dwPOV;
  DWORD dwReserved1, dwReserved2;
} JOYINFOEX, *LPJOYINFOEX;

UINT joyGetNumDevs();
MMRESULT joyGetDevCapsA(UINT_PTR id, LPJOYCAPS caps, UINT size);
#define joyGetDevCaps joyGetDevCapsA
MMRESULT joyGetPos(UINT id, LPJOYINFO info);
MMRESULT joyGetPosEx(UINT id, LPJOYINFOEX info);
