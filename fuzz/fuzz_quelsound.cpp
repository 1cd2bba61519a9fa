// Any bytes as a sound resource and as a music file's header: what is taken as
// playable has a sane format, and its data lies inside the bytes given.
#include <cstdint>
#include <cstdlib>

#include "lib/Sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  auto n = static_cast<uint32_t>(size);
  auto sane = [](const SoundFormat& f) {
    return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate != 0;
  };
  SoundFormat f;
  if (ReadSoundFormat(data, n, &f)) {
    if (!sane(f) || f.offset > n || f.length > n - f.offset) std::abort();
    _SOS_SAMPLE d;
    FillSampleDescriptor(&d, data, f, 255, kPanCentre);
    if (reinterpret_cast<const uint8_t*>(d.pSample) + d.wLength > data + n) std::abort();
  }
  if (ReadMusicHeader(data, n, &f) && (!sane(f) || n < kWaveHeaderSize)) std::abort();
  return 0;
}
