// The LZSS decoder of the resource file, fed its input in chunks.
#pragma once

#include <cstdint>

// What a decompressor returns: finished, where it stopped for want of input, or a
// stream that cannot be decoded (a reference before the start of the output).
enum : int {
  kDecodeDone = 0,
  kDecodeBeforeLiteral = 1,
  kDecodeBeforeFlags = 2,
  kDecodeBeforeHighByte = 3,
  kDecodeBeforeReference = 4,
  kDecodeCorrupt = -1,
};

// destination holds totalLength bytes; totalLength is given on the first call and 0
// on every later one, which resume where the last one stopped.
int DecompressLzss(uint8_t* destination, const uint8_t* source, uint32_t totalLength, uint32_t chunkLength);
