// Full path names, the system folder and the error mode: the KERNEL32 calls the
// demo's path library needs beside those of winbase.h.
#pragma once

#include "host/wintypes.h"

// The full Windows path of name against the current directory ("C:\A\B"); filePart,
// when given, points at the last component inside buffer.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
#define GetFullPathName GetFullPathNameA

// The system folder, "SYSTEM" inside the Windows folder.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
#define GetSystemDirectory GetSystemDirectoryA

#define SEM_FAILCRITICALERRORS 0x0001
// Recorded only: the host never shows critical-error boxes.
UINT SetErrorMode(UINT mode);
