#include <gtest/gtest.h>

#include <cstdint>

#include "lib/Fixed.h"

namespace {

struct Case {
  int32_t a, b, want;
};

}  // namespace

TEST(FixedPoint, MultiplySaturatesAtTheEdgesOfBothSigns) {
  const Case cases[] = {
      {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},
      {-0x40000000, 0x40000, kFixedMin},
      {0x10000, -1, -1},
      {0x10000, 0x10000, 0x10000},
      {0x18000, 0x20000, 0x30000},
      {-0x18000, 0x20000, -0x30000},
      {-0x18000, -0x20000, 0x30000},
      {0x7FFFFFFF, 0x10000, 0x7FFFFFFF},   // the product's high word is 32,767: in range
      {0x7FFFFFFF, 0x10001, 0x7FFFFFFF},   // 32,768: saturates
      {kFixedMin, 0x10000, kFixedMin},      // exactly -2^31
      {kFixedMin, -0x10000, 0x7FFFFFFF},    // +2^31 does not fit
      {kFixedMin, 0x10001, kFixedMin},      // below -2^47
      {0x40000000, -0x40000, kFixedMin},
      {0x40000000, 0x40000, 0x7FFFFFFF},
      {0, kFixedMin, 0},
      {3, 3, 0},                           // 9 >> 16
      {-3, 3, -1},                         // arithmetic shift rounds down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.a << " x " << c.b);
    EXPECT_EQ(FixedMultiply(c.a, c.b), c.want);
  }
}

TEST(FixedPoint, DivideSaturatesAndNeverFaults) {
  const Case cases[] = {
      {1, 0, 0x7FFFFFFF},
      {-1, 0, kFixedMin},
      {0, 0, 0x7FFFFFFF},  // |0| >> 15 >= 0, sign positive
      {0x10000, 0x20000, 0x8000},
      {-0x30000, 0x10000, -0x30000},
      {0x30000, -0x10000, -0x30000},
      {-0x30000, -0x10000, 0x30000},
      {0x7FFFFFFF, 0x10000, 0x7FFFFFFF},  // 32,767.99... still fits, exactly
      {0x7FFFFFFF, 0xFFFF, 0x7FFFFFFF},   // |a| >> 15 = 65,535 >= |b|: saturates
      {0x7FFFFFFF, 1, 0x7FFFFFFF},
      {kFixedMin, 1, kFixedMin},
      {kFixedMin, -1, 0x7FFFFFFF},       // |-2^31| taken unsigned, no overflow trap
      {kFixedMin, kFixedMin, 0x10000},
      {0x7FFF, 1, 0x7FFF0000},           // 0x7FFF >> 15 = 0 < 1
      {0x8000, 1, 0x7FFFFFFF},           // 0x8000 >> 15 = 1 >= 1
      {1, 3, 0x5555},
      {-1, 3, -0x5555},                  // the quotient is truncated before the sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.a << " / " << c.b);
    EXPECT_EQ(FixedDivide(c.a, c.b), c.want);
  }
}

TEST(FixedPoint, AnglesAreBinaryTurns) {
  EXPECT_EQ(kAngle90, 0x40000000u);
  EXPECT_EQ(static_cast<Angle>(kAngle270 + kAngle90), 0u);  // a full turn wraps to 0
  EXPECT_EQ(static_cast<Angle>(kAngle180 * 2), 0u);
}
