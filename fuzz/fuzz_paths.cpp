// Windows path parsing and INI reading on arbitrary text: no crash, and nothing
// resolves outside the program's folder.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Paths.h"

// Resolves the input as a Windows path, then stores the same bytes as f.ini and runs the profile
// calls on it, in one folder kept for the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    std::string r = host::test::TempDir("fuzz-paths");
    host::test::Start(r);
    return r;
  }();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string resolved = host::ResolvePath(text);
  if (!resolved.empty() && resolved.rfind(root, 0) != 0) std::abort();

  {
    std::ofstream(root + "/f.ini", std::ios::binary) << text;
  }
  char buf[128];
  GetPrivateProfileString("a", "b", "", buf, sizeof buf, "f.ini");
  GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "f.ini");
  // A null key asks for the section's key names; three bytes leave room for one character before
  // the two closing zeros.
  GetPrivateProfileString("a", nullptr, "", buf, 3, "f.ini");
  WritePrivateProfileString("a", "b", "c", "f.ini");
  return 0;
}
