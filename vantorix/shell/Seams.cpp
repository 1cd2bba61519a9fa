// The least bodies of the calls into the subsystems that are not built yet (see
// Seams.h). Each subsystem's own work replaces its section.
#include "shell/Seams.h"

#include <cstdarg>
#include <cstdio>

#include "host/mmsystem.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"

std::vector<std::string>* seamTrace = nullptr;
bool seamTraceClock = false;

void SeamTrace(const char* format, ...) {
  if (!seamTrace) return;
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  seamTrace->emplace_back(line);
  if (seamTraceClock) seamTrace->back() += " @" + std::to_string(timeGetTime());
}

// ---- graphics
