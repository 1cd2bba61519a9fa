/*
 * Loads string-table texts into a fixed set of buffers used in turn; Load moves on to the next
 * buffer, while LoadCopy reuses the current one.
 */
#include "shell/StringRing.h"

#include <cstring>

// Held to 2 through 32767 so that next_, also 16 bits, can reach count_ without overflowing before
// LoadAtIndex wraps it.
CStringRing::CStringRing(int n) : next_(0), buffers_(nullptr), count_(static_cast<int16_t>(n < 2 ? 2 : n > 32767 ? 32767 : n)) {
  buffers_ = new char*[count_];
  for (int i = 0; i < count_; ++i) {
    buffers_[i] = new char[kBufferSize];
    buffers_[i][0] = 0;
  }
}

CStringRing::~CStringRing() {
  for (int i = 0; i < count_; ++i) delete[] buffers_[i];
  delete[] buffers_;
}

char* CStringRing::LoadAtIndex(HINSTANCE instance, UINT id) {
  if (next_ >= count_) next_ = 0;
  char* buffer = buffers_[next_];
  ::LoadStringA(instance, id, buffer, kBufferSize);
  return buffer;
}

const char* CStringRing::Load(HINSTANCE instance, UINT id) {
  char* buffer = LoadAtIndex(instance, id);
  ++next_;
  return buffer;
}

// Once the ring has gone round, the load here overwrites the oldest text Load gave out.
std::unique_ptr<char[]> CStringRing::LoadCopy(HINSTANCE instance, UINT id) {
  const char* buffer = LoadAtIndex(instance, id);
  size_t n = std::strlen(buffer);
  std::unique_ptr<char[]> copy(new char[n + 1]);
  std::memcpy(copy.get(), buffer, n + 1);
  return copy;
}
