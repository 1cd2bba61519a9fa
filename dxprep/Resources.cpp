/*
 * Hands the host a resource record holding just the name dxprep.
 */
#include "host/resources.h"

namespace {
const host::ProgramResources kResources{"dxprep"};
}
HOST_PROGRAM_RESOURCES(kResources);
