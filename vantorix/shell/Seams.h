// What the shell calls in the subsystems that are not built yet: the display and
// renderer, the world, the front end and network play.
// Each section is replaced by its subsystem's own header when that work lands; the
// bodies in Seams.cpp are the least that lets the program start, run and end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/ModelLibrary.h"
#include "graphics/Vector.h"
#include "host/windows.h"
#include "world/Sceneman.h"

// When a test points this at a list, every seam call appends one line naming itself.
extern std::vector<std::string>* seamTrace;
// When set, each traced line ends with " @<ms>", the clock at the call.
extern bool seamTraceClock;
void SeamTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));


