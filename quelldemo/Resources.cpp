// quelldemo's resource tables.
#include "host/resources.h"

namespace {
const host::ProgramResources kResources{"quelldemo"};
}
HOST_PROGRAM_RESOURCES(kResources);
