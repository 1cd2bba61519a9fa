// The GDI subset the programs call.
#pragma once

#include "host/wintypes.h"

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
