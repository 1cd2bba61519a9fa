#include <string>
#include <vector>

#include "host/testing.h"

namespace host::test {

static std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string MakeWave(int rate, int bits, int channels, const std::string& samples) {
  int align = bits / 8 * channels;
  std::string fmt = Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * align, 4) + Le(align, 2) + Le(bits, 2);
  std::string body = "WAVE" + std::string("fmt ") + Le(16, 4) + fmt + "data" + Le(samples.size(), 4) + samples;
  if (samples.size() & 1) body += '\0';
  return "RIFF" + Le(body.size(), 4) + body;
}

std::string Samples16(const std::vector<int16_t>& values) {
  std::string s;
  for (int16_t v : values) s += Le(static_cast<uint16_t>(v), 2);
  return s;
}

}  // namespace host::test
