/*
 * Walks the chunks of a RIFF image in file order: the format chunk gives rate, sample width and
 * channel count, and the first data chunk after it gives the samples and ends the walk. The result
 * is built in a local WaveData and moved to `out` only on success, so a failed parse leaves `out`
 * as it was and sets `error`. Chunks of other kinds are stepped over.
 */
#include "kernel/WaveFile.h"

#include <algorithm>
#include <cstring>

namespace host::audio {

static uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
static uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool ParseWave(const uint8_t* bytes, size_t size, WaveData& out, std::string& error) {
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  // Summed in 64 bits, so a length near 4 GB cannot wrap. Bytes of the file past this end are
  // ignored.
  uint64_t riffEnd = 8ull + Le32(bytes + 4);
  if (riffEnd > size) {
    error = "the RIFF chunk is longer than the file";
    return false;
  }
  WaveData w;
  bool haveFormat = false;
  uint64_t at = 12;
  while (at + 8 <= riffEnd) {
    const uint8_t* ck = bytes + at;
    uint64_t length = Le32(ck + 4);
    uint64_t body = at + 8;
    if (body + length > riffEnd) {
      error = "a chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(ck, "fmt ", 4) == 0) {
      if (length < 16) {
        error = "the format chunk is short";
        return false;
      }
      const uint8_t* f = bytes + body;
      if (Le16(f) != 1) {
        error = "not PCM";
        return false;
      }
      w.channels = Le16(f + 2);
      // The clamp keeps a huge rate from turning negative in the cast; the range check below then
      // rejects it.
      w.rate = static_cast<int>(std::min<uint32_t>(Le32(f + 4), 0x7FFFFFFF));
      w.bits = Le16(f + 14);
      if ((w.channels != 1 && w.channels != 2) || (w.bits != 8 && w.bits != 16) || w.rate < 1 || w.rate > 192000) {
        error = "an unsupported PCM format";
        return false;
      }
      if (Le16(f + 12) != w.bits / 8 * w.channels) {
        error = "the block alignment does not match the format";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(ck, "data", 4) == 0) {
      if (!haveFormat) {
        error = "the data chunk comes before the format chunk";
        return false;
      }
      size_t align = static_cast<size_t>(w.bits / 8 * w.channels);
      // The format check made `align` 1, 2 or 4, never 0. With 16-bit stereo, 10 bytes give 10 / 4
      // * 4 = 8.
      size_t whole = static_cast<size_t>(length) / align * align;
      w.samples.assign(bytes + body, bytes + body + whole);
      out = std::move(w);
      return true;
    }
    at = body + length + (length & 1);  // chunks are padded to even sizes
  }
  error = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

}  // namespace host::audio
