// Straight-line span routines for lengths 1-128, one table per family, so that a span
// of known length costs one indirect call and no per-byte loop. Entry 0 of each table
// faults and writes nothing.
#pragma once

#include <array>
#include <cstdint>

constexpr int kMaxSpan = 128;
constexpr int kSpanEntries = kMaxSpan + 1;

// Copies advance the source by N; the forward copy advances the destination by N, the
// mirrored copy writes source byte i to destination - i and leaves it N lower.
using CopySpanRoutine = void (*)(const uint8_t*& source, uint8_t*& destination);
// Writes the pattern's low byte to destination - i for i < N; leaves it N lower.
using FillSpanRoutine = void (*)(uint32_t pattern, uint8_t*& destination);

extern const std::array<CopySpanRoutine, kSpanEntries> ForwardCopySpans;
extern const std::array<CopySpanRoutine, kSpanEntries> MirroredCopySpans;
extern const std::array<FillSpanRoutine, kSpanEntries> RightToLeftFillSpans;

// Through the tables, for a length worked out at run time: a length outside 1-128
// faults and writes nothing.
void ForwardCopy(const uint8_t*& source, uint8_t*& destination, int length);
void MirroredCopy(const uint8_t*& source, uint8_t*& destination, int length);
void RightToLeftFill(uint32_t pattern, uint8_t*& destination, int length);
