// Stand-in for the display until it is built: there is no surface to clear.
#include "platform/Display.h"

void ClearScreenSurface() {}
