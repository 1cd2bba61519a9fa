// vantorix's resource tables.
#include "host/resources.h"

namespace {
const host::StringResource kStrings[] = {
    {32, "AA_"},
    {35, "Alert"},
    {36, "Out of memory!"},
    {60, "\\StringFileInfo\\040904e4\\"},
    {61, "Arial"},
    {66, "id_MSG"},
    {67, "Vantorix"},
    {91, "REAL_ZERO Normal in Plane Construction!"},
};
const host::ProgramResources kResources{"vantorix", kStrings, sizeof kStrings / sizeof kStrings[0]};
}  // namespace
HOST_PROGRAM_RESOURCES(kResources);
