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

const host::VersionString kVersionStrings[] = {
    {"CompanyName", "Vantorix Arena Sports"},
    {"FileDescription", "Vantorix arena sport game"},
    {"FileVersion", "1.0.0.1"},
    {"InternalName", "Vantorix"},
    {"LegalCopyright", "Copyright (C) 1996 Vantorix Arena Sports"},
    {"LegalTrademarks", "Vantorix is a trademark of Vantorix Arena Sports"},
    {"OriginalFilename", "Vantorix.exe"},
    {"ProductName", "Vantorix"},
    {"ProductVersion", "1.0"},
};
const host::VersionResource kVersion{
    {1, 0, 0, 1}, {1, 0, 0, 0}, "040904E4", kVersionStrings, sizeof kVersionStrings / sizeof kVersionStrings[0]};

const host::ProgramResources kResources{"vantorix", kStrings, sizeof kStrings / sizeof kStrings[0], &kVersion};
}  // namespace
HOST_PROGRAM_RESOURCES(kResources);
