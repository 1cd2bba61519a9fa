// Language texts from an arbitrary language file: every text, and every sub-string of a
// group, copies into the destination within its size and zero-terminated, and nothing
// is read past the file's end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/LanguageTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so the address sanitizer sees any read past it.
  std::vector<uint8_t> file(data, data + size);
  UseLanguageBytes(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()));
  for (int32_t id = -2; id < 3 * kTextsPerBlock; ++id) {
    const int subs = TextSubCount(id);
    if (subs < 0 || subs > 127 || (subs == 0) != (FindText(id) == nullptr)) std::abort();
    for (int sub = 0; sub < (subs ? subs : 1); ++sub) {
      for (int room : {0, 1, 5, 256}) {
        char out[257];
        std::memset(out, 'Z', sizeof out);
        const int n = CopyText(id, sub, out, room);
        if (n < 0 || n > room) std::abort();
        if (room > 0 && std::memchr(out, 0, static_cast<size_t>(room)) == nullptr) std::abort();
        if (room == 0 && out[0] != 'Z') std::abort();
        // The answer counts the terminator it wrote; the text's own bytes may hold zeros.
        if (n > 0 && out[n - 1] != 0) std::abort();
      }
    }
  }
  UseLanguageBytes(nullptr, 0);
  return 0;
}
