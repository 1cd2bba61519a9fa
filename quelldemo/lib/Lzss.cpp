// Flag bytes, least significant bit first: 1 a literal byte, 0 a two-byte reference
// v = low + 256 x high to distance 4,096 - (v & 0xFFF) (0 meaning 4,096) and
// length (v >> 12) + 3. The window is the output written so far.
#include "lib/Lzss.h"

namespace {

struct LzssState {
  uint32_t total = 0;    // the output end
  uint32_t written = 0;  // the output position
  uint32_t flags = 1;    // flag byte OR 0x100, shifted per item; 1 when used up
  int step = kDecodeDone;
  uint8_t low = 0;
};

LzssState g_lzss;

// After each item: finished, or on to the next flag byte or item.
bool NextItem(LzssState& s) {
  s.flags >>= 1;
  if (s.written >= s.total) {
    s.step = kDecodeDone;
    return false;
  }
  s.step = s.flags == 1 ? kDecodeBeforeFlags : (s.flags & 1) ? kDecodeBeforeLiteral : kDecodeBeforeReference;
  return true;
}

}  // namespace

int DecompressLzss(uint8_t* destination, const uint8_t* source, uint32_t totalLength, uint32_t chunkLength) {
  LzssState& s = g_lzss;
  if (totalLength) {
    s = LzssState{};
    s.total = totalLength;
    s.step = kDecodeBeforeFlags;
  }
  if (s.step == kDecodeDone || s.step == kDecodeCorrupt) return s.step;
  const uint8_t* in = source;
  const uint8_t* end = source + chunkLength;
  for (;;) {
    switch (s.step) {
      case kDecodeBeforeFlags:
        if (in == end) return s.step;
        s.flags = *in++ | 0x100u;
        s.step = (s.flags & 1) ? kDecodeBeforeLiteral : kDecodeBeforeReference;
        break;
      case kDecodeBeforeLiteral:
        if (in == end) return s.step;
        destination[s.written++] = *in++;
        if (!NextItem(s)) return kDecodeDone;
        break;
      case kDecodeBeforeReference:
        if (in == end) return s.step;
        s.low = *in++;
        s.step = kDecodeBeforeHighByte;
        break;
      case kDecodeBeforeHighByte: {
        if (in == end) return s.step;
        uint32_t v = s.low | (static_cast<uint32_t>(*in++) << 8);
        uint32_t distance = 4096 - (v & 0xFFF);
        uint32_t length = (v >> 12) + 3;
        if (distance > s.written) {
          s.step = kDecodeCorrupt;
          return kDecodeCorrupt;
        }
        // One byte at a time: a reference may overlap its own output. It stops at the output end.
        for (uint32_t k = 0; k < length && s.written < s.total; ++k, ++s.written)
          destination[s.written] = destination[s.written - distance];
        if (!NextItem(s)) return kDecodeDone;
        break;
      }
      default:
        return s.step;
    }
  }
}
