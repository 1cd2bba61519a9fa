// Stand-in for the shell's application object and globals until they are built:
// the error box entry and the arena scale that the 3D code and the world need.
// Replace with the shell's own declarations when they land.
#pragma once

class CApplication;
extern CApplication theApp;

// Formats and shows the error box. The shell's version ends the program once its
// shut-down callback is set; before that (and here) it returns to the caller.
void AppErrorf(CApplication* application, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

extern float arenaScale;
