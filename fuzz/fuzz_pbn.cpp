// Compiled plan files of any bytes: the reader never crashes or reads past what the
// file holds, and what the writer keeps of the words read loads back the same.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/testing.h"
#include "plans/PlanWords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static int runs = 0;
  if (root.empty()) root = host::test::TempDir("fuzz-pbn");
  if (runs++ % 512 == 0) host::test::Start(root, "vantorix");  // keeps the host log small
  std::string plans = root + "/Data/Plans";
  static bool made = std::filesystem::create_directories(plans);
  (void)made;
  {
    std::ofstream out(plans + "/F.pbn", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  PlanWords words = LoadBinaryPlan("F");
  if (words.size() * 4 + 4 > size && !words.empty()) std::abort();
  size_t kept = PlanWordsToWrite(words.data(), words.size());
  if (kept > words.size()) std::abort();
  if (!words.empty()) {
    if (!WritePlanWordsFile("C:\\Data\\Plans\\G.pbn", words.data(), words.size())) std::abort();
    if (LoadBinaryPlan("G") != PlanWords(words.begin(), words.begin() + static_cast<long>(kept))) std::abort();
  }
  return 0;
}
