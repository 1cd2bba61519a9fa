// LoadLibrary, GetProcAddress and FreeLibrary over the host's built-in modules.
#include "kernel/Modules.h"

#include <cstring>
#include <mutex>
#include <string>

#include "host/handles.h"
#include "kernel/Internal.h"

namespace host::modules {
namespace {

// A module's handle id is this value plus its index in Table(), so entries must keep their places
// while handles are in use.
constexpr uint32_t kFirstModuleId = 0x10000000;

struct Loaded {
  // A count of 0 means not loaded: the entry stays in the table, but Find rejects its handle.
  const Module* module;
  int refs;
};

std::mutex g_lock;

std::vector<Loaded>& Table() {
  static std::vector<Loaded> table = {{&SosModule(), 0}, {&DPlayModule(), 0}};
  return table;
}

// The file name of a module path; ".dll" when it has no extension, as Windows does.
std::string ModuleFileName(const std::string& path) {
  // Cuts after the last slash or colon, then lowers the case to match Module::name: "C:\Sys\ABC"
  // becomes "abc.dll".
  size_t cut = path.find_last_of("\\/:");
  std::string name = ToLower(cut == std::string::npos ? path : path.substr(cut + 1));
  if (name.find('.') == std::string::npos) name += ".dll";
  return name;
}

// Call with g_lock held. The lower bound is tested first because the subtraction is unsigned and
// would wrap for smaller ids.
Loaded* Find(HMODULE h) {
  uint32_t id = HandleId(h);
  if (id < kFirstModuleId || id - kFirstModuleId >= Table().size()) return nullptr;
  Loaded& l = Table()[id - kFirstModuleId];
  return l.refs > 0 ? &l : nullptr;
}

}  // namespace
}  // namespace host::modules

HMODULE LoadLibraryA(LPCSTR name) {
  using namespace host::modules;
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string file = ModuleFileName(name);
  std::lock_guard<std::mutex> g(g_lock);
  for (size_t i = 0; i < Table().size(); ++i)
    if (file == Table()[i].module->name) {
      // Loading again returns the same handle and needs one more FreeLibrary.
      ++Table()[i].refs;
      return host::MakeHandle<HMODULE>(kFirstModuleId + static_cast<uint32_t>(i));
    }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  using namespace host::modules;
  std::lock_guard<std::mutex> g(g_lock);
  Loaded* l = Find(module);
  if (!l) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Must come before the ordinal test, which would take a null name for ordinal 0.
  if (!name) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // A pointer value below 0x10000 is an ordinal and not a string, so it must not reach strcmp.
  bool byOrdinal = IS_INTRESOURCE(name);
  for (const Export& e : l->module->exports)
    if (byOrdinal ? e.ordinal == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)) : std::strcmp(e.name, name) == 0)
      return e.address;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  using namespace host::modules;
  std::lock_guard<std::mutex> g(g_lock);
  Loaded* l = Find(module);
  if (!l) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Nothing is unloaded; at 0 the handle merely stops working until the next LoadLibraryA.
  --l->refs;
  return TRUE;
}
