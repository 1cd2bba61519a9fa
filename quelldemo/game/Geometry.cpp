/*
 * Answers questions of angle, distance and side in fixed-point arithmetic, with a full turn spread
 * over the 32 bits of an Angle. Sine and arctangent tables are built once, and angles are folded
 * into an eighth of a turn before the lookup. Coordinate differences may wrap, so the helpers take
 * care over signs and widths.
 */
#include "game/Geometry.h"

#include <cmath>
#include <cstdlib>

namespace {

// Sines are sampled at the middle of each step, so entry 0 is 25 and not 0. Tangent entry 2048 is
// the ratio 1, an eighth of a turn.
struct AngleTables {
  Fixed sine[kFineSineEntries];
  Angle tangent[kTangentEntries];

  AngleTables() {
    const double pi = 3.14159265358979323846;
    for (uint32_t i = 0; i < kFineSineEntries; ++i)
      sine[i] = static_cast<Fixed>(std::trunc(std::sin((i + 0.5) * 2 * pi / kFineAngles) * 65536.0));
    for (uint32_t i = 0; i < kTangentEntries; ++i)
      tangent[i] = static_cast<Angle>(std::atan(i / 2048.0) / (2 * pi) * 4294967296.0);
  }
};

const AngleTables& Tables() {
  static const AngleTables tables;
  return tables;
}

// Negates as unsigned to avoid signed overflow; the lowest value comes back unchanged and still
// negative.
Fixed Abs(Fixed v) { return v < 0 ? static_cast<Fixed>(0u - static_cast<uint32_t>(v)) : v; }

// The table entry for the ratio of smaller to larger (both not negative).
Angle Tangent(Fixed smaller, Fixed larger) {
  // A ratio of one half is 32768, which gives index 1024; equal sides give 2048, the last entry.
  uint32_t index = static_cast<uint32_t>(FixedDivide(smaller, larger)) >> 5;
  return TangentToAngle[index < kTangentEntries ? index : kTangentEntries - 1];
}

}  // namespace

const Fixed* const FineSine = Tables().sine;
const Fixed* const FineCosine = Tables().sine + kFineAngles / 4;
const Angle* const TangentToAngle = Tables().tangent;

// Diagonals use about 0.717 on each axis, so a diagonal step is nearly as long as a straight one.
const Fixed kDirectionX[8] = {kFixedOne, 0xB798, 0, -0xB798, -kFixedOne, -0xB798, 0, 0xB798};
const Fixed kDirectionY[8] = {0, 0xB798, kFixedOne, 0xB798, 0, -0xB798, -kFixedOne, -0xB798};

uint32_t OppositeDirection(uint32_t direction) {
  return direction == kDirectionNone ? kDirectionNone : (direction + 4) % 8;
}

void ClearBox(Fixed box[4]) {
  box[kBoxTop] = box[kBoxRight] = kFixedMin;
  box[kBoxBottom] = box[kBoxLeft] = kFixedMax;
}

void AddToBox(Fixed box[4], Fixed x, Fixed y) {
  if (x < box[kBoxLeft])
    box[kBoxLeft] = x;
  else if (x > box[kBoxRight])
    box[kBoxRight] = x;
  if (y < box[kBoxBottom])
    box[kBoxBottom] = y;
  else if (y > box[kBoxTop])
    box[kBoxTop] = y;
}

// Each branch measures from the nearest axis, so the ratio stays at most 1. Equal positive sides
// give 0x3FFFFFFF - 0x20000000 = 0x1FFFFFFF.
Angle PointToAngle(Fixed dx, Fixed dy) {
  if (dx == 0 && dy == 0) return 0;
  Fixed ax = Abs(dx), ay = Abs(dy);
  if (dx >= 0) {
    if (dy >= 0) return ay < ax ? Tangent(ay, ax) : 0x3FFFFFFFu - Tangent(ax, ay);
    return ay < ax ? 0u - Tangent(ay, ax) : 0xC0000000u + Tangent(ax, ay);
  }
  if (dy >= 0) return ay < ax ? 0x7FFFFFFFu - Tangent(ay, ax) : 0x40000000u + Tangent(ax, ay);
  return ay < ax ? 0x80000000u + Tangent(ay, ax) : 0xBFFFFFFFu - Tangent(ax, ay);
}

// Projects both sides onto the direction between them: 3 and 4 give 4 * 0.8 + 3 * 0.6, about 5.
Fixed ExactDistance(Fixed dx, Fixed dy) {
  Fixed ax = Abs(dx), ay = Abs(dy);
  if (ax == 0) return ay;
  if (ay == 0) return ax;
  Fixed a = ax > ay ? ax : ay, b = ax > ay ? ay : ax;
  uint32_t fine = Tangent(b, a) >> kFineAngleShift;
  return FixedMultiply(a, FineCosine[fine]) + FixedMultiply(b, FineSine[fine]);
}

// Longer side plus half the shorter: 3 and 4 give 5.5. The 64-bit sum is capped instead of
// wrapping.
Fixed ApproxDistance(Fixed dx, Fixed dy) {
  int64_t ax = dx < 0 ? -static_cast<int64_t>(dx) : dx, ay = dy < 0 ? -static_cast<int64_t>(dy) : dy;
  int64_t d = ax > ay ? ax + ay / 2 : ay + ax / 2;
  return d > kFixedMax ? kFixedMax : static_cast<Fixed>(d);
}

// Cheap tests settle the clear cases; the squares, in whole units, decide the rest.
bool WithinDistance(Fixed dx, Fixed dy, Fixed d) {
  Fixed ax = Abs(dx), ay = Abs(dy);
  Fixed a = ax > ay ? ax : ay, b = ax > ay ? ay : ax;
  if (d < a) return false;
  if (static_cast<int64_t>(a) + b / 2 < d) return true;
  int64_t dd = d >> 16, aa = a >> 16, bb = b >> 16;
  return dd * dd >= aa * aa + bb * bb;
}

int PointOnSide(Fixed x, Fixed y, const DivLine& line) {
  Fixed px = static_cast<Fixed>(static_cast<uint32_t>(x) - static_cast<uint32_t>(line.x));
  Fixed py = static_cast<Fixed>(static_cast<uint32_t>(y) - static_cast<uint32_t>(line.y));
  if (line.dx == 0) return (x >= line.x && line.dy <= 0) || (x < line.x && line.dy >= 0);
  if (line.dy == 0) return (y >= line.y && line.dx >= 0) || (y < line.y && line.dx <= 0);
  int negatives = (line.dy < 0) + (line.dx < 0) + (py < 0) + (px < 0);
  // With an odd number of negatives the two products differ in sign, so no multiplication is
  // needed.
  if (negatives & 1) return (line.dy < 0) != (px < 0);
  return FixedMultiply(line.dx >> 16, py) >= FixedMultiply(line.dy >> 16, px);
}

// Shifting one factor of each product by 8 bits keeps the products smaller; both halves lose the
// same scale, so the quotient is unaffected by it.
Fixed InterceptFraction(const DivLine& a, const DivLine& b) {
  Fixed denominator = FixedMultiply(b.dy, a.dx >> 8) - FixedMultiply(b.dx, a.dy >> 8);
  if (denominator == 0) return kFixedMax;
  Fixed numerator = FixedMultiply((b.x - a.x) >> 8, b.dy) + FixedMultiply((a.y - b.y) >> 8, b.dx);
  return FixedDivide(numerator, denominator);
}
