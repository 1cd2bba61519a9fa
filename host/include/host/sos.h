// The HMI Sound Operating System as the built-in module "sos9503.dll" offers it: the
// programs load the module by name and look its entry points up by name, so this
// header gives the records and the entry points' types, not functions to link to.
//
// One digital driver, found by detection, plays samples through the host's mixer.
// A sample is played from its descriptor's data, length, rate, bits and channels,
// with its volume and pan; a sample with a next-buffer routine streams: at the end of
// each block the routine is called (on the mixer's thread) and the sample goes on
// from the data address and length it left in the descriptor (a length of 0 ends it).
// HOST_SOS_DRIVER=none makes detection find no driver, `nocaps` a driver without
// the capabilities 0x18; without a sound device detection finds none.
#pragma once

#include "host/wintypes.h"

#define SOS_ERR_NO_ERROR 0
#define SOS_ERR_NOT_INITIALIZED 1
#define SOS_ERR_NO_DRIVER_FOUND 2
#define SOS_ERR_INVALID_POINTER 3
#define SOS_ERR_INVALID_HANDLE 4
#define SOS_ERR_INVALID_FORMAT 5
#define SOS_ERR_NO_HANDLES 6
#define SOS_ERR_DRIVER_FAILED 7

#define SOS_CAPS_MIXING 0x0001
#define SOS_CAPS_16BIT 0x0008
#define SOS_CAPS_STEREO 0x0010

#define SOS_NO_HANDLE 0xFFFF
#define SOS_PAN_CENTRE 0x8000
#define SOS_FORMAT_UNSIGNED 0x8000  // 8-bit samples are unsigned (0x80 is silence)

struct _SOS_SAMPLE;
typedef void (*PSOSNEXTBUFFER)(_SOS_SAMPLE* sample);

// The sample descriptor. The mixer reads the data address, length, rate, bits,
// channels, format and pan when the sample starts (the volume also through
// sosDIGISetSampleVolume), and the data address and length again after each call
// of the next-buffer routine.
typedef struct _SOS_SAMPLE {
  PSTR pSample;             // the data
  DWORD dwReserved0[3];
  DWORD wLength;            // bytes of data
  DWORD dwReserved1[5];
  DWORD wKind;              // the caller's: 10 for an effect, 0 for a stream; not read
  DWORD dwReserved2;
  DWORD wVolume;            // low word left, high word right; 0x7FFF is full
  DWORD dwReserved3;
  DWORD wRate;              // samples a second
  DWORD wBitsPerSample;     // 8 or 16
  DWORD wChannels;          // 1 or 2
  DWORD wFormat;            // SOS_FORMAT_UNSIGNED for unsigned 8-bit data
  DWORD wPanPosition;       // 0 left, 0x8000 centre, 0xFFFF right
  DWORD dwReserved4[5];
  PSOSNEXTBUFFER pfnNextBuffer;  // null: plays once
  DWORD dwReserved5[16];
} _SOS_SAMPLE, *PSOSSAMPLE;

// The driver record that detection fills. The caller may set the fields it asks
// for; the mixer reads none of them but the capabilities.
typedef struct _SOS_DIGI_DRIVER {
  WORD wDriverType;          // the caller sets 2
  WORD wReserved0[37];
  WORD wCapabilities;        // detection: SOS_CAPS_MIXING | SOS_CAPS_16BIT | SOS_CAPS_STEREO
  WORD wCapsWanted;          // the caller's wish, 0x19
  WORD wReserved1[3];
  HWND hWndMain;             // the caller's window
  HWND hWndFocus;
  WORD wReserved2[4];
  WORD wTimerRate;           // the caller's: 120
  WORD wBuffers;             // 64
  WORD wVoices;              // 24
  WORD wBufferSize;          // 512
  WORD wInitialised;         // 1
  WORD wReserved3[8];
} _SOS_DIGI_DRIVER, *PSOSDIGIDRIVER;

// The entry points (all answer SOS_ERR_NO_ERROR, 0, on success unless noted).
typedef WORD (*PSOSTIMERINITSYSTEM)(WORD rate);
typedef WORD (*PSOSDIGIDETECTINIT)(WORD kind, WORD flags);
typedef WORD (*PSOSDIGIDETECTFINDFIRST)(PSOSDIGIDRIVER driver);
typedef WORD (*PSOSDIGIDETECTUNINIT)();
typedef WORD (*PSOSDIGIINITSYSTEM)(WORD a, WORD b);
typedef WORD (*PSOSDIGIINITDRIVER)(PSOSDIGIDRIVER driver, WORD* handle);
typedef WORD (*PSOSDIGISETACTIVEWINDOW)(WORD driver, HWND window);
typedef WORD (*PSOSDIGIACQUIREDRIVER)(WORD driver);
typedef WORD (*PSOSDIGISTARTSAMPLE)(WORD driver, PSOSSAMPLE sample, WORD* handle);
typedef WORD (*PSOSDIGISAMPLEDONE)(WORD driver, WORD handle);  // non-zero: played out or stopped
typedef WORD (*PSOSDIGISTOPSAMPLE)(WORD driver, WORD handle);
typedef WORD (*PSOSDIGISETSAMPLEVOLUME)(WORD driver, WORD handle, DWORD volume);
typedef WORD (*PSOSDIGIUNINITDRIVER)(WORD driver);
typedef WORD (*PSOSDIGIRELEASEDRIVER)(WORD a, WORD b);
typedef WORD (*PSOSDIGIUNINITSYSTEM)();
typedef WORD (*PSOSTIMERUNINITSYSTEM)();
