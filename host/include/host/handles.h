// Handles are 32-bit ids kept in Win32's pointer-typed handle values.
#pragma once

#include <cstdint>

#include "host/wintypes.h"

namespace host {

inline uint32_t HandleId(const void* h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }

template <typename H = HANDLE>
inline H MakeHandle(uint32_t id) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(id));
}

}  // namespace host
