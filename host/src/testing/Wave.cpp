/*
 * Builds PCM wave files for tests to play and measures the 16-bit stereo captures they get back.
 * Samples16 makes the bytes that MakeWave wraps in a header, both through Le. CapturedLeft feeds
 * PeakLevel, which takes the samples to be at kMixerRate.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/sound.h"
#include "host/testing.h"

namespace host::test {

// Low byte first: Le(0x1234, 2) gives the bytes 34 12.
static std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string MakeWave(int rate, int bits, int channels, const std::string& samples) {
  int align = bits / 8 * channels;
  std::string fmt = Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) + Le(bits, 2);
  std::string body = "WAVE" + std::string("fmt ") + Le(16, 4) + fmt + "data" + Le(samples.size(), 4) + samples;
  // RIFF pads an odd chunk to an even length; the pad counts in the outer length but not in the
  // data's.
  if (samples.size() & 1) body += '\0';
  return "RIFF" + Le(body.size(), 4) + body;
}

std::string Samples16(const std::vector<int16_t>& values) {
  std::string s;
  for (int16_t v : values) s += Le(static_cast<uint16_t>(v), 2);
  return s;
}

std::vector<int16_t> CapturedLeft(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> left;
  // Skips a 44-byte header, then takes the first two of each frame's four bytes; a cut-off last
  // frame is dropped.
  for (size_t at = 44; at + 4 <= d.size(); at += 4)
    left.push_back(static_cast<int16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8));
  return left;
}

int PeakLevel(const std::vector<int16_t>& left, uint32_t fromMs, uint32_t toMs) {
  int peak = 0;
  // The end is exclusive and is cut to the capture's length, so an empty span gives 0.
  for (size_t f = size_t(fromMs) * kMixerRate / 1000; f < size_t(toMs) * kMixerRate / 1000 && f < left.size(); ++f)
    peak = std::max(peak, std::abs(int(left[f])));
  return peak;
}

}  // namespace host::test
