// String-table texts handed out in a few rotating buffers, so that a caller can hold
// several at once without freeing them: a text stays valid until n further loads.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/RefString.h"

class CStringRing {
 public:
  static constexpr int kBufferSize = 256;

  explicit CStringRing(int n);
  ~CStringRing();
  CStringRing(const CStringRing&) = delete;
  CStringRing& operator=(const CStringRing&) = delete;

  const char* Load(HINSTANCE instance, UINT id);
  // A heap copy of the text, loaded into the current buffer without advancing.
  std::unique_ptr<char[]> LoadCopy(HINSTANCE instance, UINT id);

  CRefString& Scratch() { return scratch_; }
  int Count() const { return count_; }

 private:
  char* LoadAtIndex(HINSTANCE instance, UINT id);

  int16_t next_;
  char** buffers_;
  int16_t count_;
  CRefString scratch_;
};
