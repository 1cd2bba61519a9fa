// The map geometry every game part shares: the angle tables, angles and distances
// between points, which side of a line a point lies on, where two lines meet, and
// bounding boxes.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

constexpr uint32_t kFineAngles = 8192;
constexpr uint32_t kFineSineEntries = 10240;  // a quarter turn more, for the cosine
constexpr uint32_t kFineAngleShift = 19;      // Angle >> 19 is a fine angle
constexpr uint32_t kTangentEntries = 2049;

extern const Fixed* const FineSine;    // kFineSineEntries values
extern const Fixed* const FineCosine;  // FineSine read a quarter turn on
extern const Angle* const TangentToAngle;  // kTangentEntries values

// Bounding boxes: top is the largest y, left the smallest x.
enum BoxSide { kBoxTop = 0, kBoxBottom = 1, kBoxLeft = 2, kBoxRight = 3 };
void ClearBox(Fixed box[4]);  // ready for AddToBox
void AddToBox(Fixed box[4], Fixed x, Fixed y);

// A line as a start point and the difference to its end.
struct DivLine {
  Fixed x, y, dx, dy;
};

// to - from as the map's 32-bit arithmetic wraps it; far-flung map points never
// overflow.
inline Fixed Delta(Fixed to, Fixed from) {
  return static_cast<Fixed>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

Angle PointToAngle(Fixed dx, Fixed dy);
Fixed ExactDistance(Fixed dx, Fixed dy);
Fixed ApproxDistance(Fixed dx, Fixed dy);
bool WithinDistance(Fixed dx, Fixed dy, Fixed d);
// 0 on the front (right-hand) side, 1 on the back side or on the line.
int PointOnSide(Fixed x, Fixed y, const DivLine& line);
// The fraction of a's length at which a meets b; 0x7FFFFFFF for parallel lines.
Fixed InterceptFraction(const DivLine& a, const DivLine& b);

// MoveDirection: 0 east, counter-clockwise in eighths, 8 none.
constexpr uint32_t kDirectionNone = 8;
extern const Fixed kDirectionX[8];
extern const Fixed kDirectionY[8];
uint32_t OppositeDirection(uint32_t direction);
