// vantorix's resource tables.
#include "host/resources.h"

namespace {
const host::StringResource kStrings[] = {
    {91, "REAL_ZERO Normal in Plane Construction!"},
};
const host::ProgramResources kResources{"vantorix", kStrings, sizeof kStrings / sizeof kStrings[0]};
}  // namespace
HOST_PROGRAM_RESOURCES(kResources);
