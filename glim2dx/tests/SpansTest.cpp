// The span families: each member moves exactly its N bytes in its direction and
// leaves both positions where the next span starts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "GlimFatal.h"
#include "host/testing.h"
#include "platform/Spans.h"

namespace {

// Guard bytes on each side of the area a span may write, so that a write too far lands inside the
// buffer and is found by the checks.
constexpr int kPad = 200;
// The value is 238, above the largest value Source gives for the longest span and different from
// the fill byte, so a written byte cannot pass for an untouched one.
constexpr uint8_t kUntouched = 0xEE;

class Spans : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Start(host::test::TempDir("spans"), "glim2dx"); }
};

// The values run 1, 2, 3 and so on, so a byte copied to the wrong place or from the wrong one
// shows up as a wrong value.
std::vector<uint8_t> Source(int n) {
  std::vector<uint8_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
  return s;
}

TEST_F(Spans, EveryForwardCopyMovesExactlyItsBytes) {
  for (int n = 1; n <= kMaxSpan; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> src = Source(n);
    std::vector<uint8_t> buf(2 * kPad + kMaxSpan, kUntouched);
    const uint8_t* s = src.data();
    uint8_t* d = buf.data() + kPad;
    // Entry n of the table moves n bytes. Both pointers are passed by reference, and the call
    // itself moves them on.
    ForwardCopySpans[static_cast<size_t>(n)](s, d);
    EXPECT_EQ(s, src.data() + n);
    EXPECT_EQ(d, buf.data() + kPad + n);
    for (int i = 0; i < static_cast<int>(buf.size()); ++i) {
      // For n = 3 the bytes at 200 to 202 must hold 1, 2 and 3, and 203 must be untouched.
      int at = i - kPad;
      uint8_t want = (at >= 0 && at < n) ? src[static_cast<size_t>(at)] : kUntouched;
      ASSERT_EQ(buf[static_cast<size_t>(i)], want) << "byte " << at;
    }
  }
}

TEST_F(Spans, EveryMirroredCopyWritesLeftwardsFromTheDestination) {
  for (int n = 1; n <= kMaxSpan; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> src = Source(n);
    std::vector<uint8_t> buf(2 * kPad + kMaxSpan, kUntouched);
    const uint8_t* s = src.data();
    // The destination is the rightmost byte written. Starting kMaxSpan above the pad leaves the
    // whole left guard free even for the longest span.
    uint8_t* right = buf.data() + kPad + kMaxSpan;
    uint8_t* d = right;
    MirroredCopySpans[static_cast<size_t>(n)](s, d);
    EXPECT_EQ(s, src.data() + n);
    EXPECT_EQ(d, right - n);
    for (int i = 0; i < static_cast<int>(buf.size()); ++i) {
      // Source byte 0 lands on the destination itself and byte 2 two places to its left; a
      // negative distance is to the right of it and must be untouched.
      int back = static_cast<int>(right - buf.data()) - i;  // source byte that lands here
      uint8_t want = (back >= 0 && back < n) ? src[static_cast<size_t>(back)] : kUntouched;
      ASSERT_EQ(buf[static_cast<size_t>(i)], want) << "byte " << i;
    }
  }
}

TEST_F(Spans, EveryRightToLeftFillWritesItsBytesAndNoMore) {
  for (int n = 1; n <= kMaxSpan; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> buf(2 * kPad + kMaxSpan, kUntouched);
    uint8_t* right = buf.data() + kPad + kMaxSpan;
    uint8_t* d = right;
    // The fill byte is given four times over in a 32-bit value, so each byte written is 0x5A
    // whatever the span's length.
    RightToLeftFillSpans[static_cast<size_t>(n)](0x5A5A5A5Au, d);
    EXPECT_EQ(d, right - n);
    for (int i = 0; i < static_cast<int>(buf.size()); ++i) {
      int back = static_cast<int>(right - buf.data()) - i;
      ASSERT_EQ(buf[static_cast<size_t>(i)], (back >= 0 && back < n) ? 0x5A : kUntouched) << "byte " << i;
    }
  }
}

TEST_F(Spans, WorkedExamples) {
  std::array<uint8_t, 200> row;
  row.fill(kUntouched);

  // Forward copy of 7: columns 10-16, both positions 7 on.
  const uint8_t seven[7] = {9, 8, 7, 6, 5, 4, 3};
  const uint8_t* s = seven;
  uint8_t* d = row.data() + 10;
  ForwardCopy(s, d, 7);
  EXPECT_EQ(d, row.data() + 17);
  EXPECT_EQ(s, seven + 7);
  EXPECT_EQ(row[9], kUntouched);
  EXPECT_EQ(row[10], 9);
  EXPECT_EQ(row[16], 3);
  EXPECT_EQ(row[17], kUntouched);

  // Mirrored copy of 1..5 at column 100: 5 at 96 ... 1 at 100, destination left at 95.
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  s = five;
  d = row.data() + 100;
  MirroredCopy(s, d, 5);
  EXPECT_EQ(d, row.data() + 95);
  EXPECT_EQ(row[95], kUntouched);
  // Column 96 must hold 101 - 96 = 5 and column 100 must hold 1.
  for (int c = 96; c <= 100; ++c) EXPECT_EQ(row[static_cast<size_t>(c)], 101 - c) << c;
  EXPECT_EQ(row[101], kUntouched);

  // Fill of 3 at column 50: columns 48-50, destination left at 47.
  d = row.data() + 50;
  RightToLeftFill(0x07070707u, d, 3);
  EXPECT_EQ(d, row.data() + 47);
  EXPECT_EQ(row[47], kUntouched);
  EXPECT_EQ(row[48], 7);
  EXPECT_EQ(row[50], 7);
  EXPECT_EQ(row[51], kUntouched);
}

TEST_F(Spans, LengthsOutsideTheFamiliesFaultAndWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(uint8_t*&)> call;
  };
  // Static, so that the lambdas below can use it without a capture. It is longer than the largest
  // length asked for.
  static const uint8_t src[256] = {1};
  const Case cases[] = {
      {"forward entry 0", [](uint8_t*& d) { const uint8_t* s = src; ForwardCopySpans[0](s, d); }},
      {"mirrored entry 0", [](uint8_t*& d) { const uint8_t* s = src; MirroredCopySpans[0](s, d); }},
      {"fill entry 0", [](uint8_t*& d) { RightToLeftFillSpans[0](0x01010101u, d); }},
      {"forward 0", [](uint8_t*& d) { const uint8_t* s = src; ForwardCopy(s, d, 0); }},
      {"forward 129", [](uint8_t*& d) { const uint8_t* s = src; ForwardCopy(s, d, 129); }},
      {"mirrored -1", [](uint8_t*& d) { const uint8_t* s = src; MirroredCopy(s, d, -1); }},
      {"fill 129", [](uint8_t*& d) { RightToLeftFill(0x01010101u, d, 129); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case provokes a fatal error, so the host is started afresh before the next.
    host::test::Start(host::test::TempDir("spans"), "glim2dx");
    std::vector<uint8_t> buf(600, kUntouched);
    // The middle of the buffer leaves about 300 bytes on both sides, enough to catch a span of 129
    // in either direction.
    uint8_t* d = buf.data() + 300;
    EXPECT_EQ(glimtest::FatalCode([&] { c.call(d); }), 27u);
    // The length must be refused before anything happens: the destination has not moved and no
    // byte has changed.
    EXPECT_EQ(d, buf.data() + 300);
    for (uint8_t b : buf) ASSERT_EQ(b, kUntouched);
  }
}

}  // namespace
