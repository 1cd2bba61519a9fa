// The resource-file reader and the LZSS decoder on arbitrary bytes: a bad file gets
// a library error, never a read outside what was read or allocated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/testing.h"
#include "lib/ExitHooks.h"
#include "lib/Lzss.h"
#include "lib/Memory.h"
#include "lib/ResourceFile.h"

namespace {

uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void Setup(const std::string& root) {
  host::test::Start(root, "quelldemo");
  HandleRecordCount = 2000;
  SuperChunkRequest = 8 * 1024 * 1024;
  InitMemoryHandles();
  RegisterDecompressor(1, DecompressLzss);
  SetErrorsFatal(false);
}

// The stream as a compressed entry holds it: a length, then the stream, fed in two pieces.
void Decode(const uint8_t* data, size_t size) {
  if (size < 5) return;
  uint32_t total = Get32(data) % (1 << 20) + 1;
  const uint8_t* stream = data + 5;
  uint32_t length = static_cast<uint32_t>(size - 5);
  uint32_t split = length ? data[4] % (length + 1) : 0;
  std::vector<uint8_t> out(total);
  int state = DecompressLzss(out.data(), stream, total, split);
  if (state != kDecodeDone && state != kDecodeCorrupt) state = DecompressLzss(out.data(), stream + split, 0, length - split);
  if (state < kDecodeCorrupt || state > kDecodeBeforeReference) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    std::string r = host::test::TempDir("fuzz-rez");
    Setup(r);
    return r;
  }();
  Decode(data, size);
  {
    std::ofstream(root + "/Fuzz.Rez", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                              static_cast<std::streamsize>(size));
  }
  try {
    int index = OpenResourceFile("Fuzz.Rez");
    if (index >= 0) {
      // Every id of the first groups, and one past each.
      uint32_t groups = Get32(data + 4), pos = 12;
      for (uint32_t g = 0; g < groups && g < 4 && pos + 12 <= size; ++g) {
        uint32_t type = Get32(data + pos), first = Get32(data + pos + 4), count = Get32(data + pos + 8);
        for (uint32_t k = 0; k <= count && k < 6; ++k) {
          if (MemHandle h = LoadResourceHandle(first + k, type)) {
            volatile uint8_t sum = 0;
            auto* p = static_cast<const uint8_t*>(HandleAddress(h));
            for (uint32_t i = 0; i < GetHandleSize(h); ++i) sum = sum + p[i];
            ReleaseResource(first + k, type);
          }
        }
        pos += 12 + 12 * (count < 0x10000000u ? count : 0x10000000u);
      }
      CloseResourceFile(index);
    }
  } catch (const host::test::ProcessExit&) {
    // Only fatal errors end the process, and they are off: nothing should get here.
    std::abort();
  }
  return 0;
}
