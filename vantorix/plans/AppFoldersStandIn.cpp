#include "plans/AppFoldersStandIn.h"

#include "host/windows.h"

std::string PlanProgramFolder() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n < sizeof path ? n : sizeof path - 1);
  size_t slash = s.find_last_of('\\');
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

std::string AppPlansFolder() { return PlanProgramFolder() + "\\Data\\Plans"; }
