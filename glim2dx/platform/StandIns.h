// Calls into engine units that are not built yet. Each group is one unit; its stand-in
// body is in StandIns.cpp, and goes when the unit itself arrives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/windows.h"

// Tests read what the stand-ins were asked while recording is on.
extern bool StandInRecording;
extern std::vector<std::string> StandInCalls;
