/*
 * Checks the conversion of numbers to decimal and hexadecimal text, and the random numbers,
 * against fixed results. The random tests share one generator state, so each exact sequence is
 * preceded by ResetRandom.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/Numbers.h"

TEST(Numbers, FormatDecimalAndHex) {
  // The low bits of the flags give a number of digits: 1234 with 2 keeps "34". Adding 0x8000 keeps
  // leading zeros, so 1000 cut to three digits gives "000" with it and "0" without.
  struct Case {
    bool hex;
    uint32_t value, flags;
    const char* text;
  } cases[] = {
      {false, 7, 0x8003, "007"},
      {false, 1234, 2, "34"},
      {false, 0, 0, "0"},
      {false, 4294967295u, 0, "4294967295"},
      {false, 4294967295u, 11, "4294967295"},
      {false, 1000, 3, "0"},
      {false, 1000, 0x8003, "000"},
      {false, 42, 0x800A, "0000000042"},
      {true, 0xABC, 0x8004, "0ABC"},
      {true, 0x12345678, 2, "78"},
      {true, 0, 0, "0"},
      {true, 0xDEADBEEF, 9, "DEADBEEF"},
      {true, 0x1F, 0x8008, "0000001F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buf[16];
    // The filling makes a missing terminator show up in the comparison.
    std::memset(buf, 'x', sizeof buf);
    char* end = c.hex ? FormatHex(c.value, buf, c.flags) : FormatDecimal(c.value, buf, c.flags);
    EXPECT_EQ(std::string(buf), c.text);
    EXPECT_EQ(end, buf + std::strlen(c.text));
  }
  char buf[8] = "xxxxxxx";
  FormatDecimal(12, buf, 0x4000);
  EXPECT_EQ(std::string(buf), "12xxxxx");  // no terminator
}

TEST(Numbers, RandomSequenceAndReseeding) {
  ResetRandom();
  std::vector<uint32_t> raw;
  for (int i = 0; i < 8; ++i) raw.push_back(Random(65535));
  EXPECT_EQ(raw, std::vector<uint32_t>({3612, 4464, 4992, 5316, 7752, 9261, 10188, 10770}));
  ResetRandom();
  std::vector<uint32_t> scaled;
  for (int i = 0; i < 8; ++i) scaled.push_back(Random(255));
  // These are the raw values above scaled by 256/65536: 3612 gives 14.1, cut to 14.
  EXPECT_EQ(scaled, std::vector<uint32_t>({14, 17, 19, 20, 30, 36, 39, 42}));
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(Random(0), 0u);
    uint32_t r = Random(9);
    EXPECT_LE(r, 9u);
    int32_t s = RandomSigned(255);
    EXPECT_GE(s, -255);
    EXPECT_LE(s, 255);
  }
  ResetRandom();
  EXPECT_EQ(RandomSigned(32767) + 32767, 3611);  // Random(65534) scales 3612 by 65535/65536
}
