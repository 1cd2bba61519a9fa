// The block decoders on hand-made blocks: the scale, the coded values, the filters and
// the state carried between blocks and calls, the limits and the in-place decode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/SampleDecoders.h"

namespace {

std::vector<uint8_t> Block8(uint8_t header, uint8_t sample) {
  std::vector<uint8_t> b(kBlock8Bytes, sample);
  b[0] = header;
  return b;
}

// Both block forms, for the cases that hold for each.
struct Form {
  const char* form;
  int blockBytes;
  void (*decode)(int16_t*, const uint8_t*, int, DecoderState*);
};
const Form kForms[] = {{"8-bit", kBlock8Bytes, DecodeBlocks8}, {"6-bit", kBlock6Bytes, DecodeBlocks6}};

}  // namespace

TEST(SampleDecoders, FirstSamplesOfBothBlockForms) {
  // Header 0 and every 8-bit sample 1: 256 x 1.007843258 = 258.0079...
  std::vector<uint8_t> music = Block8(0x00, 1);
  int16_t out[kBlockSamples];
  DecoderState state{};
  DecodeBlocks8(out, music.data(), 1, &state);
  for (int16_t s : out) EXPECT_EQ(s, 258);

  // Header 0x3F (e = -1: scale 2, filter 0), first byte 0x04: sample 1 = 1, the rest 0.
  std::vector<uint8_t> speech(kBlock6Bytes, 0);
  speech[0] = 0x3F;
  speech[1] = 0x04;
  state = {};
  DecodeBlocks6(out, speech.data(), 1, &state);
  EXPECT_EQ(out[0], 2114);
  for (int i = 1; i < kBlockSamples; ++i) EXPECT_EQ(out[i], 0) << i;
}

TEST(SampleDecoders, SixBitCodesAreUnpackedMostSignificantFirstAndSigned) {
  // One group of three bytes holding 1, -1, 31, -32 (e = 0, filter 0).
  // 000001 111111 011111 100000
  std::vector<uint8_t> b(kBlock6Bytes, 0);
  b[1] = 0x07;
  b[2] = 0xF7;
  b[3] = 0xE0;
  int16_t out[kBlockSamples];
  DecoderState state{};
  DecodeBlocks6(out, b.data(), 1, &state);
  const double m = 1.032226562;
  EXPECT_EQ(out[0], static_cast<int16_t>(std::nearbyint(1024 * m)));
  EXPECT_EQ(out[1], static_cast<int16_t>(std::nearbyint(-1024 * m)));
  EXPECT_EQ(out[2], static_cast<int16_t>(std::nearbyint(31 * 1024 * m)));
  EXPECT_EQ(out[3], -32768);  // -32 x 1,024 x 1.03 lies below the limit
}

TEST(SampleDecoders, FilterOneDecaysTheCarriedStateAcrossBlocksAndCalls) {
  for (const Form& c : kForms) {
    SCOPED_TRACE(c.form);
    // Filter 1, e = 0, all codes 0: each output is 0.9375 times the one before.
    std::vector<uint8_t> blocks(2 * c.blockBytes, 0);
    blocks[0] = blocks[c.blockBytes] = 0x40;
    DecoderState state{10000.0, 0.0};
    int16_t out[2 * kBlockSamples];
    c.decode(out, blocks.data(), 1, &state);        // one call ...
    c.decode(out + kBlockSamples, blocks.data() + c.blockBytes, 1, &state);  // ... and the next
    double y = 10000.0;
    for (int i = 0; i < 2 * kBlockSamples; ++i) {
      y *= 0.9375;
      EXPECT_EQ(out[i], static_cast<int16_t>(std::nearbyint(y))) << i;
    }
    EXPECT_DOUBLE_EQ(state.s1, y);
    EXPECT_DOUBLE_EQ(state.s2, y / 0.9375);
  }
}

TEST(SampleDecoders, TheLimitCutsTheOutputButNotThePrediction) {
  // e = -2 (scale 4), filter 0: 127 x 256 x 1.0078 x 4 is far above 32,767.
  std::vector<uint8_t> loud = Block8(0x3E, 127);
  int16_t out[kBlockSamples];
  DecoderState state{};
  DecodeBlocks8(out, loud.data(), 1, &state);
  EXPECT_EQ(out[0], 32767);
  const double y = 127 * 256 * 1.007843258 * 4;
  EXPECT_DOUBLE_EQ(state.s1, y);
  // Filter 1 on silence from there: 0.9375 x y is still above the limit; the
  // prediction works on the unlimited value, so the outputs stay at 32,767 for as long
  // as y x 0.9375^n stays above it.
  std::vector<uint8_t> quiet = Block8(0x40, 0);
  DecodeBlocks8(out, quiet.data(), 1, &state);
  double v = y;
  for (int i = 0; i < kBlockSamples; ++i) {
    v *= 0.9375;
    const int16_t want = v > 32767 ? 32767 : static_cast<int16_t>(std::nearbyint(v));
    EXPECT_EQ(out[i], want) << i;
  }
  EXPECT_EQ(out[0], 32767);
  EXPECT_LT(out[kBlockSamples - 1], 32767);
}

TEST(SampleDecoders, TiesRoundToEven) {
  // Filter 1 from a carried value: 15/16 of 8, 24 and 40 are 7.5, 22.5 and 37.5 exactly.
  struct Case {
    double s1;
    int16_t want;
  } cases[] = {{8.0, 8}, {24.0, 22}, {40.0, 38}, {-24.0, -22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s1);
    std::vector<uint8_t> b = Block8(0x40, 0);
    DecoderState state{c.s1, 0.0};
    int16_t out[kBlockSamples];
    DecodeBlocks8(out, b.data(), 1, &state);
    EXPECT_EQ(out[0], c.want);
  }
}

TEST(SampleDecoders, AHalfDecodesInPlaceFromTheEndOfItsBlock) {
  // 690 blocks of coded data at the end of a 44,160-byte block decode into its start as
  // they do into a separate buffer.
  for (const Form& c : kForms) {
    SCOPED_TRACE(c.form);
    const int blocks = 690;
    const size_t coded = static_cast<size_t>(blocks) * c.blockBytes;
    std::vector<uint8_t> source(coded);
    for (size_t i = 0; i < coded; ++i) source[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    for (int b = 0; b < blocks; ++b) source[static_cast<size_t>(b) * c.blockBytes] &= 0xC3;  // e 0-3
    std::vector<int16_t> apart(blocks * kBlockSamples);
    DecoderState s1{};
    c.decode(apart.data(), source.data(), blocks, &s1);

    std::vector<int16_t> scratch(44160 / 2);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(scratch.data());
    std::memcpy(bytes + 44160 - coded, source.data(), coded);
    DecoderState s2{};
    c.decode(scratch.data(), bytes + 44160 - coded, blocks, &s2);
    EXPECT_EQ(scratch, apart);
    EXPECT_EQ(s1.s1, s2.s1);
  }
}
