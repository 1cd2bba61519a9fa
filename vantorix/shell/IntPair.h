// Two integers: a position (x, y), a size (width, height) or an offset.
#pragma once

#include <cstdint>

struct IntPair {
  int32_t first;
  int32_t second;

  void Clear() { first = second = 0; }
  void Set(int32_t a, int32_t b) {
    first = a;
    second = b;
  }
  void AddToBoth(int32_t dx, int32_t dy) {
    first += dx;
    second += dy;
  }
  // Each member that would become negative becomes 0.
  void SubtractClamped(int32_t dx, int32_t dy) {
    int64_t a = static_cast<int64_t>(first) - dx, b = static_cast<int64_t>(second) - dy;
    first = a < 0 ? 0 : static_cast<int32_t>(a);
    second = b < 0 ? 0 : static_cast<int32_t>(b);
  }
};

// The same two members as a record of its own, settable only.
struct IntPairRecord {
  int32_t first;
  int32_t second;

  void Set(int32_t a, int32_t b) {
    first = a;
    second = b;
  }
};
