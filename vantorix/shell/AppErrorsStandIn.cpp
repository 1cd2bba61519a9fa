// Stand-in for the application object until it is built: the boxes format and show
// their text, and AppErrorf returns as it does before the main window is set.
#include "host/windows.h"
#include "shell/AppErrors.h"
#include "shell/RefString.h"

class CApplication {};
CApplication theApp;

namespace {
void ShowBox(const char* format, va_list args) {
  CRefString text;
  text.FormatV(format, args);
  MessageBeep(MB_ICONHAND);
  MessageBox(nullptr, text, "Vantorix Alert", MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_OK);
}
}  // namespace

void AppPrintf(CApplication*, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShowBox(format, args);
  va_end(args);
}

void AppErrorf(CApplication*, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShowBox(format, args);
  va_end(args);
}
