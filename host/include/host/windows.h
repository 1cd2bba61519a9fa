// What a program includes in place of the platform's windows.h.
#pragma once

#include "host/wintypes.h"
#include "host/winbase.h"
#include "host/winuser.h"
#include "host/wingdi.h"
