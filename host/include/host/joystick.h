// WinMM's joystick functions over the attached joysticks, numbered from 0 (the sdl
// backend's devices; headless, HOST_JOYSTICKS of them, moved by the script). Axes run
// from 0 to 65535. A captured joystick posts its MM_JOYn messages to the capture
// window when a position moves past the threshold or a button changes.
#pragma once

#include "host/mmsystem.h"
#include "host/wintypes.h"

#define JOYERR_NOERROR 0
#define JOYERR_PARMS 165
#define JOYERR_NOCANDO 166
#define JOYERR_UNPLUGGED 167

#define JOYSTICKID1 0
#define JOYSTICKID2 1

#define JOY_RETURNX 0x00000001
#define JOY_RETURNY 0x00000002
#define JOY_RETURNZ 0x00000004
#define JOY_RETURNR 0x00000008
#define JOY_RETURNU 0x00000010
#define JOY_RETURNV 0x00000020
#define JOY_RETURNPOV 0x00000040
#define JOY_RETURNBUTTONS 0x00000080
#define JOY_RETURNPOVCTS 0x00000200
#define JOY_RETURNCENTERED 0x00000400
#define JOY_USEDEADZONE 0x00000800
#define JOY_RETURNALL 0x000000FF

#define JOY_BUTTON1 0x0001
#define JOY_BUTTON2 0x0002
#define JOY_BUTTON3 0x0004
#define JOY_BUTTON4 0x0008
#define JOY_BUTTON1CHG 0x0100
#define JOY_BUTTON2CHG 0x0200
#define JOY_BUTTON3CHG 0x0400
#define JOY_BUTTON4CHG 0x0800

// Posted to the capture window: wParam the buttons (with the changed one's CHG bit on
// a button message), lParam x | y << 16.
#define MM_JOY1MOVE 0x3A0
#define MM_JOY2MOVE 0x3A1
#define MM_JOY1BUTTONDOWN 0x3B5
#define MM_JOY2BUTTONDOWN 0x3B6
#define MM_JOY1BUTTONUP 0x3B7
#define MM_JOY2BUTTONUP 0x3B8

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
// Joysticks 0 and 1 can be captured; a second capture of one joystick answers JOYERR_NOCANDO.
MMRESULT joySetCapture(HWND window, UINT id, UINT period, BOOL changed);
MMRESULT joyReleaseCapture(UINT id);
MMRESULT joyGetThreshold(UINT id, LPUINT threshold);
MMRESULT joySetThreshold(UINT id, UINT threshold);
