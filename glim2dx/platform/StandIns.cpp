// Least bodies that let the program run until the units they stand for are built.
#include "platform/StandIns.h"

// ---- display
void RestorePaletteForMessage() {}
void ReleaseDirectDraw(int) {}

// ---- sound
void CloseSampleFile() {}
void OpenSampleFile() {}
