// "HitAnims.lst" of any bytes beside three good lists: the registration reads it
// without crashing, shows at most the one reading error, and only a list it accepts
// fills the hit table (with -1 for the names the animation list does not hold).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/host.h"
#include "host/testing.h"
#include "plans/Interactor.h"
#include "plans/Primitives.h"
#include "shell/Startup.h"
#include "tools/vantorix/PlanFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = host::test::TempDir("fuzz-animlists");
  static int runs = 0;
  if (runs++ % 512 == 0) {
    host::test::Start(root, "vantorix");  // keeps the host log small
    SetDataFolders(host::ProgramInstance());
    for (size_t i = 1; i < vxdata::AnimListNames().size(); ++i)
      std::ofstream(root + "/Data/" + vxdata::AnimListNames()[i], std::ios::binary)
          << vxdata::AnimListText(static_cast<int>(i));
  }
  std::ofstream(root + "/Data/HitAnims.lst", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  for (auto& row : HitAnimTable)
    for (int16_t& cell : row) cell = 7;
  const size_t before = host::LogLines().size();
  RegisterPrimitives();
  int errors = 0;
  const auto lines = host::LogLines();
  for (size_t i = before; i < lines.size(); ++i)
    if (lines[i].rfind("MessageBox", 0) == 0) ++errors;
  if (errors > 1) std::abort();
  for (const auto& row : HitAnimTable)
    for (int16_t cell : row)
      if (cell != (errors ? 7 : -1)) std::abort();
  return 0;
}
