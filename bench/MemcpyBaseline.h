// The yardstick the benchmarks report against: bytes per second of a plain memcpy of
// a buffer of the given size, measured once per size.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

inline double MemcpyRate(size_t bytes) {
  static std::map<size_t, double> rates;
  auto it = rates.find(bytes);
  if (it != rates.end()) return it->second;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  const int rounds = 400;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  std::chrono::duration<double> s = std::chrono::steady_clock::now() - t0;
  return rates[bytes] = rounds * static_cast<double>(bytes) / s.count();
}
