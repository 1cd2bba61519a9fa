// vantorix's resource tables.
#include "host/resources.h"

namespace {
const host::ProgramResources kResources{"vantorix"};
}
HOST_PROGRAM_RESOURCES(kResources);
