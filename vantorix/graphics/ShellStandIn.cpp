// Stand-in bodies for the shell's application object (see ShellStandIn.h).
#include "graphics/ShellStandIn.h"

#include <cstdarg>
#include <cstdio>

#include "host/windows.h"

class CApplication {};
CApplication theApp;

float arenaScale = 1.5f;

void AppErrorf(CApplication*, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  MessageBox(nullptr, text, "Vantorix Alert", MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
}
