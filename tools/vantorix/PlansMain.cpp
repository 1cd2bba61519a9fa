// The builder's entry while the plans are its only part: writes the plan data into the
// folder named by its one argument. The builder's own main calls WritePlanData.
#include <cstdio>
#include <string>

namespace vxdata {
std::string WritePlanData(const std::string& programDir);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <vantorix program folder>\n", argv[0]);
    return 2;
  }
  std::string failure = vxdata::WritePlanData(argv[1]);
  if (!failure.empty()) {
    std::fprintf(stderr, "plan compile failed: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
