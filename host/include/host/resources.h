// A program's resource tables, written in C++ in the program's Resources.cpp and
// registered before WinMain runs (HOST_PROGRAM_RESOURCES).
#pragma once

#include <cstddef>

#include "host/wintypes.h"

namespace host {

struct StringResource {
  UINT id;
  const char* text;
};

struct VersionString {
  const char* key;  // "CompanyName", "FileDescription", "ProductVersion", ...
  const char* value;
};

struct VersionResource {
  WORD fileVersion[4];
  WORD productVersion[4];
  const char* translation;  // the StringFileInfo block name, e.g. "040904E4"
  const VersionString* strings;
  size_t stringCount;
};

// A drive letter the program expects besides C:, which is always the program's folder.
// The folder is relative to the program's folder; HOST_DRIVE_<letter> overrides it.
struct DriveResource {
  char letter;
  const char* folder;
  UINT type;          // DRIVE_CDROM, DRIVE_FIXED, ...
  const char* label;  // volume label
};

struct ProgramResources {
  const char* program;  // the program file's base name, e.g. "dxprep"
  const StringResource* strings = nullptr;
  size_t stringCount = 0;
  const VersionResource* version = nullptr;
  const DriveResource* drives = nullptr;
  size_t driveCount = 0;
};

// Registers the program's tables; called once from a static initialiser.
void RegisterProgramResources(const ProgramResources* resources);
const ProgramResources* ProgramResourceTables();

struct ResourceRegistrar {
  explicit ResourceRegistrar(const ProgramResources* r) { RegisterProgramResources(r); }
};

}  // namespace host

#define HOST_PROGRAM_RESOURCES(table) static ::host::ResourceRegistrar host_resource_registrar_(&(table))
