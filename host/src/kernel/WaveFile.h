// A PCM RIFF WAVE file read whole from memory: every chunk is checked against the
// file's size before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::audio {

struct WaveData {
  int rate = 0, bits = 0, channels = 0;
  std::vector<uint8_t> samples;  // the "data" chunk, cut to whole frames
};

// False with a reason for a file that is not a RIFF WAVE of 8- or 16-bit PCM, 1 or 2
// channels, at a rate of 1 to 192,000, with a "fmt " chunk before its "data" chunk.
bool ParseWave(const uint8_t* bytes, size_t size, WaveData& out, std::string& error);

}  // namespace host::audio
