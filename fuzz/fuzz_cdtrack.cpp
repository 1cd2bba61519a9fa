// The CD track reader on arbitrary bytes: no read outside the file, and what it
// accepts plays through the mixer.
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/Mixer.h"
#include "kernel/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that any read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  host::audio::WaveData w;
  std::string error;
  if (!host::audio::ParseWave(bytes.data(), bytes.size(), w, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  size_t align = static_cast<size_t>(w.bits / 8 * w.channels);
  if (w.samples.size() > size || w.samples.size() % align) std::abort();

  static host::audio::Mixer mixer;
  host::audio::Voice v;
  v.data = w.samples.data();
  v.bits = w.bits;
  v.channels = w.channels;
  v.frames = static_cast<uint32_t>(w.samples.size() / align);
  v.SetRate(static_cast<uint32_t>(w.rate));
  v.loop = true;
  std::lock_guard<std::recursive_mutex> g(mixer.Lock());
  mixer.Start(v);
  int16_t out[2 * 256];
  mixer.Mix(out, 256);
  mixer.Stop(v);
  return 0;
}
