// glim2dx's resource tables.
#include "host/resources.h"

namespace {
const host::ProgramResources kResources{"glim2dx"};
}
HOST_PROGRAM_RESOURCES(kResources);
