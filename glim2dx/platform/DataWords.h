// Checked reads of 32-bit little-endian words of game data: a word that lies beyond the
// data its handle points into is corrupt data, fatal 5 with the file's name.
#pragma once

#include <cstdint>

#include "platform/Bytes.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"

inline void CorruptData(DataHandle handle) {
  const IndexEntry* r = IndexRecord(HandleFile(handle));
  FatalError(5, r ? r->name : "");
}

// The data at `handle` when it holds `count` whole words, else fatal 5 and none.
inline const uint8_t* LockedWords(DataHandle handle, uint32_t count) {
  const uint8_t* p = LockMem(handle);
  if (!p) return nullptr;
  if (LockedLength(handle) / 4 < count) {
    CorruptData(handle);
    return nullptr;
  }
  return p;
}

// Word `index` of the data at `handle`; false (after fatal 5) when the data ends before it.
inline bool DataWord(DataHandle handle, int64_t index, uint32_t& out) {
  if (index < 0 || index > 0xFFFFFF) {
    CorruptData(handle);
    return false;
  }
  const uint8_t* p = LockedWords(handle, static_cast<uint32_t>(index) + 1);
  if (!p) return false;
  out = ReadU32(p + 4 * index);
  return true;
}
