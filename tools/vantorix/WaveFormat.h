// RIFF WAVE sound files: "RIFF", size, "WAVE", a "fmt " chunk and a "data" chunk,
// with any other chunks before the data, and generated PCM tones.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DataSet.h"

namespace vxdata {

struct WaveSound {
  uint16_t tag = 1;  // PCM
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 8;
  std::string fmtExtra;  // bytes of the "fmt " chunk after its first 16
  std::vector<std::pair<std::string, std::string>> chunksBeforeData;
  std::string samples;
  std::string formType = "WAVE";
};

inline std::string RiffChunk(const std::string& id, const std::string& body) {
  Bytes b;
  b.Text(id).U32(static_cast<uint32_t>(body.size())).Text(body);
  if (body.size() & 1) b.U8(0);
  return b.str();
}

inline std::string EncodeWave(const WaveSound& s) {
  uint16_t align = static_cast<uint16_t>(s.channels * s.bits / 8);
  Bytes fmt;
  fmt.U16(s.tag).U16(s.channels).U32(s.rate).U32(s.rate * align).U16(align).U16(s.bits).Text(s.fmtExtra);
  std::string body = s.formType + RiffChunk("fmt ", fmt.str());
  for (const auto& [id, bytes] : s.chunksBeforeData) body += RiffChunk(id, bytes);
  body += RiffChunk("data", s.samples);
  return RiffChunk("RIFF", body);
}

// A tone of the given frequencies summed, with a short fade in and out; noise adds a
// deterministic hiss. 8-bit samples are unsigned, 16-bit signed.
inline std::string Tone(uint32_t rate, uint16_t bits, uint32_t ms, std::vector<double> freqs, double noise = 0) {
  uint32_t count = static_cast<uint32_t>(static_cast<uint64_t>(rate) * ms / 1000);
  uint32_t fade = rate / 100;
  uint32_t seed = 12345;
  Bytes out;
  for (uint32_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / rate, v = 0;
    for (double f : freqs) v += std::sin(2 * M_PI * f * t) / freqs.size();
    seed = seed * 1103515245u + 12345u;
    v = v * (1 - noise) + noise * (static_cast<double>((seed >> 16) & 0x7fff) / 16383.5 - 1);
    double gain = 0.7;
    if (i < fade) gain *= static_cast<double>(i) / fade;
    if (count - i < fade) gain *= static_cast<double>(count - i) / fade;
    v *= gain;
    if (bits == 8) {
      out.U8(static_cast<uint32_t>(std::lround(128 + 127 * v)));
    } else {
      out.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767 * v))));
    }
  }
  return out.str();
}

}  // namespace vxdata
