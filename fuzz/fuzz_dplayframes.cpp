// Bytes of any kind read as the frames that the host's DirectPlay members exchange:
// nothing crashes, and every frame that reads writes back to exactly the bytes it
// was read from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/DirectPlayWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace host::dplay;
  size_t at = 0;
  for (;;) {
    Frame frame;
    size_t used = 0;
    std::string error;
    const ReadResult r = ReadFrame(data + at, size - at, frame, &used, &error);
    if (r == ReadResult::kMore) break;
    if (r == ReadResult::kBad) {
      if (error.empty()) std::abort();
      break;
    }
    if (used < 5 || used > size - at) std::abort();
    const std::vector<uint8_t> again = WriteFrame(frame);
    if (again != std::vector<uint8_t>(data + at, data + at + used)) std::abort();
    at += used;
  }
  return 0;
}
