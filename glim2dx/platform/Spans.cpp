// The three span families, generated from one template per family: member N does
// N / 4 word moves and then the N mod 4 bytes that are left.
#include "platform/Spans.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/Bytes.h"
#include "platform/Fatal.h"

namespace {

// Reached two ways: entry 0 of a table reports length 0, and LengthOk reports the length it turned
// down.
void SpanFault(int length) {
  char text[64];
  std::snprintf(text, sizeof text, "Span routine of length %d", length);
  FatalError(27, text);
}

// Shares the signature of the real routines so that a length indexes the table directly; both
// pointers stay where they were.
void CopyFault(const uint8_t*&, uint8_t*&) { SpanFault(0); }
void FillFault(uint32_t, uint8_t*&) { SpanFault(0); }

template <int N>
void ForwardCopySpan(const uint8_t*& source, uint8_t*& destination) {
  const uint8_t* s = source;
  uint8_t* d = destination;
  // For N = 7 this moves bytes 0-3 as one word, the halfword below takes 4 and 5, and the
  // odd-length line takes 6. For N = 5 the halfword is skipped and only byte 4 is left.
  for (int k = 0; k < N / 4; ++k) PutU32(d + 4 * k, ReadU32(s + 4 * k));
  constexpr int b = N & ~3;
  if constexpr (N % 4 >= 2) {
    uint16_t h;
    std::memcpy(&h, s + b, 2);
    std::memcpy(d + b, &h, 2);
  }
  if constexpr (N % 2 == 1) d[N - 1] = s[N - 1];
  source = s + N;
  destination = d + N;
}

template <int N>
void MirroredCopySpan(const uint8_t*& source, uint8_t*& destination) {
  const uint8_t* s = source;
  uint8_t* d = destination;
  // Source byte 4k lands at d - 4k: the word goes in reversed, ending there.
  for (int k = 0; k < N / 4; ++k) PutU32(d - 4 * k - 3, __builtin_bswap32(ReadU32(s + 4 * k)));
  // With N = 6 the word filled d - 3 to d, so source bytes 4 and 5 go to d - 4 and d - 5, and the
  // destination ends at d - 6.
  for (int i = N & ~3; i < N; ++i) *(d - i) = s[i];
  source = s + N;
  destination = d - N;
}

template <int N>
void RightToLeftFillSpan(uint32_t pattern, uint8_t*& destination) {
  uint8_t* d = destination;
  // Words store the whole pattern but the leftover bytes only its low byte, so all four bytes must
  // be equal for an even fill.
  for (int k = 0; k < N / 4; ++k) PutU32(d - 4 * k - 3, pattern);
  for (int i = N & ~3; i < N; ++i) *(d - i) = static_cast<uint8_t>(pattern);
  destination = d - N;
}

template <size_t... I>
constexpr std::array<CopySpanRoutine, kSpanEntries> ForwardTable(std::index_sequence<I...>) {
  return {&CopyFault, &ForwardCopySpan<static_cast<int>(I) + 1>...};
}
template <size_t... I>
constexpr std::array<CopySpanRoutine, kSpanEntries> MirroredTable(std::index_sequence<I...>) {
  return {&CopyFault, &MirroredCopySpan<static_cast<int>(I) + 1>...};
}
template <size_t... I>
constexpr std::array<FillSpanRoutine, kSpanEntries> FillTable(std::index_sequence<I...>) {
  return {&FillFault, &RightToLeftFillSpan<static_cast<int>(I) + 1>...};
}

// Must pass before a table is indexed, since the array's operator[] checks no bounds: 128 is
// accepted, 129 or -1 is not.
bool LengthOk(int length) {
  if (length >= 1 && length <= kMaxSpan) return true;
  SpanFault(length);
  return false;
}

}  // namespace

// Built from constant expressions, so the tables are filled before any dynamic initialisation
// runs.
const std::array<CopySpanRoutine, kSpanEntries> ForwardCopySpans = ForwardTable(std::make_index_sequence<kMaxSpan>());
const std::array<CopySpanRoutine, kSpanEntries> MirroredCopySpans = MirroredTable(std::make_index_sequence<kMaxSpan>());
const std::array<FillSpanRoutine, kSpanEntries> RightToLeftFillSpans = FillTable(std::make_index_sequence<kMaxSpan>());

// On a refused length neither pointer moves.
void ForwardCopy(const uint8_t*& source, uint8_t*& destination, int length) {
  if (LengthOk(length)) ForwardCopySpans[length](source, destination);
}

void MirroredCopy(const uint8_t*& source, uint8_t*& destination, int length) {
  if (LengthOk(length)) MirroredCopySpans[length](source, destination);
}

void RightToLeftFill(uint32_t pattern, uint8_t*& destination, int length) {
  if (LengthOk(length)) RightToLeftFillSpans[length](pattern, destination);
}
