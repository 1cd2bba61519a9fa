// The RIFF WAVE reader on arbitrary files: no crash, no read outside what it holds,
// and a failed open leaves nothing open.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/testing.h"
#include "host/winbase.h"
#include "shell/Wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The initialiser runs once per process, so the host starts on the first input and later ones
  // only overwrite the same file.
  static std::string root = [] {
    std::string r = host::test::TempDir("fuzz-wave");
    host::test::Start(r, "vantorix");
    return r;
  }();
  {
    std::ofstream out(root + "/f.wav", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  HMMIO mmio = nullptr;
  WAVEFORMATEX* format = nullptr;
  MMCKINFO riff{}, chunk{};
  // A failed open must leave both pointers null, since the early return closes and frees nothing.
  if (WaveOpen("C:\\f.wav", &mmio, &format, &riff) != 0) {
    if (mmio || format) std::abort();
    return 0;
  }
  if (GlobalSize(format) != sizeof(WAVEFORMATEX) + format->cbSize) std::abort();
  if (WaveSeekData(&mmio, &chunk, &riff) == 0) {
    // Added in 64 bits, because a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would become 0x10 and
    // pass.
    if (static_cast<uint64_t>(chunk.dwDataOffset) + chunk.cksize > size) std::abort();
    std::vector<BYTE> bytes(4096);
    UINT got = 0;
    // At most 64 reads of 4096 bytes, 262144 in all, bound the time one input can take.
    for (int i = 0; i < 64 && chunk.cksize > 0; ++i) {
      if (WaveRead(mmio, static_cast<UINT>(bytes.size()), bytes.data(), &chunk, &got) != 0) break;
      if (got > bytes.size()) std::abort();
    }
  }
  WaveClose(&mmio, &format);
  return 0;
}
