// The DirectDraw display: the calls the renderer makes.
#pragma once

// Clears the screen from row 24 to row 479 to colour 0.
void ClearScreenSurface();
