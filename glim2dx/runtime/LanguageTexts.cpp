/*
 * Finds numbered texts in one language file held whole in memory and copies them out as
 * zero-terminated strings. ChangeLanguage or UseLanguageBytes sets the current bytes; EntryOffset
 * then walks the blocks and entries to a text, and the lookup and copy functions build on it.
 * Offset 0 means "not found" throughout, which works because the first block's eight header bytes
 * stand there and no entry can.
 */
#include "runtime/LanguageTexts.h"

#include <algorithm>
#include <cstring>

#include "host/crt.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Settings.h"

namespace {

const char* const kLanguageFiles[kLanguageCount] = {"english.txt", "french.txt", "german.txt", "italian.txt",
                                                     "spanish.txt"};
// The current file's bytes, or null: either g_block or memory that UseLanguageBytes was given.
const uint8_t* g_text;
uint32_t g_size;
uint8_t* g_block;  // the pool block of a loaded file
uint32_t g_blockPool;  // the pool it came from
int g_doubleByte;

// Reads a little-endian word byte by byte, so `at` needs no alignment. The caller has to check
// that four bytes remain.
uint32_t Word(uint32_t at) {
  return g_text[at] | g_text[at + 1] << 8 | g_text[at + 2] << 16 | static_cast<uint32_t>(g_text[at + 3]) << 24;
}

// One string (an optional 0x80, a length byte, the bytes) at `at`: the offset after
// it, or 0 when it runs past `end`.
uint32_t SkipString(uint32_t at, uint32_t end, bool markerAllowed) {
  if (at >= end) return 0;
  if (markerAllowed && g_text[at] == 0x80) ++at;
  if (at >= end) return 0;
  const uint32_t after = at + 1 + g_text[at];
  return after <= end ? after : 0;
}

// The offset after the entry at `at`, or 0 when it runs past `end`.
uint32_t SkipEntry(uint32_t at, uint32_t end) {
  if (at >= end) return 0;
  const uint8_t b = g_text[at];
  // The first byte tells the form: below 0x80 it is the length itself, 0x80 puts the length in the
  // next byte, and above 0x80 it counts sub-strings, so 0x83 opens a group of three.
  if (b < 0x80) return at + 1 + b <= end ? at + 1 + b : 0;
  if (b == 0x80) return SkipString(at + 1, end, false);
  uint32_t p = at + 1;
  for (int k = b - 0x80; k > 0 && p; --k) p = SkipString(p, end, true);
  return p;
}

// Offset of text `id`'s entry, or 0 for none.
uint32_t EntryOffset(int32_t id) {
  if (!g_text || id < 0) return 0;
  // Blocks run forward, each ending where the next begins.
  uint32_t block = 0;
  // Text 130 is two blocks on (130 / 64) at place 2 (130 % 64).
  for (int32_t n = id / kTextsPerBlock; n > 0; --n) {
    // The size is tested first because `g_size - 8` is unsigned and would wrap for a tiny file.
    if (g_size < 8 || block > g_size - 8) return 0;
    const uint32_t next = Word(block + 4);
    // Links must lead forward, so a bad one ends the walk instead of looping.
    if (next == 0 || next <= block || next >= g_size) return 0;
    block = next;
  }
  if (g_size < 8 || block > g_size - 8) return 0;
  const uint32_t next = Word(block + 4);
  const uint32_t end = next > block && next <= g_size ? next : g_size;
  uint32_t at = block + 8;
  for (int32_t place = id % kTextsPerBlock; place > 0 && at; --place) at = SkipEntry(at, end);
  // The entry itself must fit too, which lets callers read its lengths and bytes without further
  // checks.
  return at && SkipEntry(at, end) ? at : 0;
}

void Replace(char* destination, int size, const char* text) {
  if (size <= 0) return;
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
  std::memcpy(destination, text, n);
  destination[n] = 0;
}

void FreeLoaded() {
  // A block from an earlier pool generation is only forgotten, not freed.
  if (g_block && g_blockPool == PoolGeneration()) MemoryFree(FindMemNode(g_block));
  g_block = nullptr;
  g_text = nullptr;
  g_size = 0;
  g_doubleByte = 0;
}

}  // namespace

void ChangeLanguage(int language) {
  // The old texts go first, so after any failure below no text is loaded and lookups find nothing.
  FreeLoaded();
  if (language < 0 || language >= kLanguageCount) return;
  const char* name = kLanguageFiles[language];
  SetDataDirectory();
  FILE* f = fopen(name, "rb");
  if (!f) {
    FatalError(4, name);
    return;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  uint8_t magic[4];
  if (size < 4 || std::fread(magic, 1, 4, f) != 4) {
    std::fclose(f);
    FatalError(5, name);
    return;
  }
  const uint32_t m = magic[0] | magic[1] << 8 | magic[2] << 16 | static_cast<uint32_t>(magic[3]) << 24;
  if (m != kSingleByteTextMagic && m != kDoubleByteTextMagic) {
    std::fclose(f);
    FatalError(28, "Compression handling has been removed!");
    return;
  }
  // A file the pool cannot hold is refused as any other data file is.
  auto* block = size <= static_cast<long>(PoolSize())
                    ? static_cast<uint8_t*>(MemoryAllocate(MEM_FIXED, static_cast<uint32_t>(size)))
                    : nullptr;
  if (!block) {
    std::fclose(f);
    FatalError(7, name);
    return;
  }
  // The magic is read again into the block, since block offsets count from the start of the file.
  std::fseek(f, 0, SEEK_SET);
  const size_t got = std::fread(block, 1, static_cast<size_t>(size), f);
  std::fclose(f);
  if (got != static_cast<size_t>(size)) {
    MemoryFree(FindMemNode(block));
    FatalError(5, name);
    return;
  }
  g_block = block;
  g_blockPool = PoolGeneration();
  g_text = block;
  g_size = static_cast<uint32_t>(size);
  g_doubleByte = m == kDoubleByteTextMagic;
}

void UseLanguageBytes(const uint8_t* bytes, uint32_t size) {
  FreeLoaded();
  // g_block stays null here, so FreeLoaded will not free the caller's bytes.
  g_text = bytes;
  g_size = bytes ? size : 0;
  g_doubleByte = g_size >= 4 && Word(0) == kDoubleByteTextMagic;
}

const uint8_t* FindText(int32_t id) {
  const uint32_t at = EntryOffset(id);
  return at ? g_text + at : nullptr;
}

int CopyText(int32_t id, int sub, char* destination, int size) {
  const uint32_t at = EntryOffset(id);
  if (!at) {
    Replace(destination, size, "!! DIVO STRING !!");
    return 0;
  }
  const uint8_t b = g_text[at];
  uint32_t length = at;  // offset of the length byte
  if (b == 0x80) {
    length = at + 1;
  } else if (b > 0x80) {
    if (sub < 0 || sub >= b - 0x80) {
      FatalError(27, "Asking for too high sub-string");
      return 0;
    }
    uint32_t p = at + 1;
    // EntryOffset has already walked the whole group within its block, so these skips cannot
    // return 0.
    for (int i = 0; i < sub; ++i) p = SkipString(p, g_size, true);
    length = g_text[p] == 0x80 ? p + 1 : p;
  }
  const int n = b < 0x80 ? b : g_text[length];
  if (n == 0) {
    Replace(destination, size, "!! NULL STRING !!");
    return 0;
  }
  if (size <= 0) return 0;
  const uint8_t* from = g_text + length + 1;
  // Five bytes into a buffer of 10 give 6 with the terminator; ten bytes are cut to 9 and give 10.
  if (n < size) {
    std::memcpy(destination, from, static_cast<size_t>(n));
    destination[n] = 0;
    return n + 1;
  }
  std::memcpy(destination, from, static_cast<size_t>(size - 1));
  destination[size - 1] = 0;
  return size;
}

int LoadText(int32_t id, char* destination, int size) { return CopyText(id, 0, destination, size); }

int LoadSubText(int32_t id, int sub, char* destination, int size) { return CopyText(id, sub, destination, size); }

int TextSubCount(int32_t id) {
  const uint32_t at = EntryOffset(id);
  if (!at) return 0;
  return g_text[at] > 0x80 ? g_text[at] - 0x80 : 1;
}

int TextIsDoubleByte() { return g_doubleByte; }
