// 16.16 fixed point and binary angles, with the saturating product and quotient
// every part of the game uses.
#pragma once

#include <cstdint>

using Fixed = int32_t;   // 16 integer bits, 16 fraction bits
using Angle = uint32_t;  // 2^32 per turn

constexpr Fixed kFixedOne = 0x10000;
constexpr Fixed kFixedMax = 0x7FFFFFFF;
constexpr Fixed kFixedMin = static_cast<Fixed>(0x80000000u);

constexpr Angle kAngle90 = 0x40000000u;
constexpr Angle kAngle180 = 0x80000000u;
constexpr Angle kAngle270 = 0xC0000000u;

// a x b; beyond the 16.16 range the result is the largest value of its sign.
Fixed FixedMultiply(Fixed a, Fixed b);
// a / b; a quotient out of range (a division by 0 included) is the largest value of
// the quotient's sign.
Fixed FixedDivide(Fixed a, Fixed b);
