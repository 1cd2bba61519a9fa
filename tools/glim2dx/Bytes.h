// Little-endian byte writers shared by the adventure's data writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glimdata {

// Appends or patches integers low byte first by shifting, whatever the host's byte order; PutU16
// drops bits above the low 16.
inline void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes that must already exist: at + 4 may not exceed out.size(), as nothing
// grows here.
inline void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace glimdata
