// The adaptive differential blocks speech, effects and music are stored in: a header
// byte (shift exponent in bits 0-5, filter in bits 6-7) and 32 coded samples, each
// decoded as its scaled value plus a prediction from the two outputs before it.
// Music uses 33-byte blocks of 8-bit codes, speech and effects 25-byte blocks of 6-bit
// codes; both give 32 signed 16-bit samples (64 bytes) a block.
#pragma once

#include <cstdint>

constexpr int kBlock8Bytes = 33;
constexpr int kBlock6Bytes = 25;
constexpr int kBlockSamples = 32;
constexpr int kBlockOutputBytes = 64;

// The last output before rounding and the one before; both 0 when a sound starts, and
// carried from block to block and from call to call.
struct DecoderState {
  double s1;
  double s2;
};

// Decode `blocks` blocks from `source` into 32 x blocks samples at `destination`. The
// destination may lie before the source in the same memory, as long as the output
// written never overtakes the coded bytes not yet read: each block is read whole
// before its samples are written.
void DecodeBlocks8(int16_t* destination, const uint8_t* source, int blocks, DecoderState* state);
void DecodeBlocks6(int16_t* destination, const uint8_t* source, int blocks, DecoderState* state);
