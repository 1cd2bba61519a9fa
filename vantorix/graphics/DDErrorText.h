// The text of a DirectDraw, Direct3D or general result code, for the display's
// failure messages.
#pragma once

#include "host/wintypes.h"

// A constant text; "Unrecognized error value." for a code not in the table.
const char* DDErrorText(HRESULT result);
