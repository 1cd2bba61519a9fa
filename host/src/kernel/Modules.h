// The modules built into the host, which LoadLibrary finds by name in place of DLLs.
#pragma once

#include <vector>

#include "host/winbase.h"

namespace host::modules {

struct Export {
  const char* name;
  WORD ordinal;
  FARPROC address;
};

struct Module {
  const char* name;  // file name, lower case
  std::vector<Export> exports;
};

const Module& SosModule();
const Module& DPlayModule();

}  // namespace host::modules
