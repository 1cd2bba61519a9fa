/*
 * Turns data handles into pointers, backed by a table of records read from "index". ReadIndexFile
 * must run first: until then the record count is 0 and LockMem refuses each handle. Preloaded
 * files are read there into fixed blocks, while other files get a pool node that LockMem fills on
 * demand, reading again when the block was discarded or the loaded flag is not set. One file,
 * chosen with SetCdPlayHandle, is special: its node holds just the range given to SetCdPlayRange,
 * read from a separately named file that stays open between loads.
 */
#include "platform/DataHandles.h"

#include <cstring>
#include <string>

#include "host/crt.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

namespace {

IndexEntry g_index[kMaxIndexRecords];
int g_recordCount;
uint32_t g_largestSize;
uint8_t* g_indexBlock;

int g_cdPlayNumber;
char g_cdPlayName[12];
// Matches no handle until SetCdPlayHandle is called, since a handle's file number has nine bits
// and ends at 511.
uint32_t g_cdPlayEntry = 0xFFFFFFFFu;
uint32_t g_fileLoads;
// The range is half open: the byte at the end handle is not part of it.
DataHandle g_cdPlayStart, g_cdPlayEnd;
FILE* g_cdPlayFile;

// Low byte first: bytes 34 12 01 (hex) give 0x011234.
uint32_t Read24(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }

// The record of a handle that may be read at its offset: else fatal 27 with `what`.
IndexEntry* CheckedRecord(DataHandle handle, const char* what) {
  uint32_t file = HandleFile(handle);
  if (file >= static_cast<uint32_t>(g_recordCount)) {
    FatalError(27, what);
    return nullptr;
  }
  return &g_index[file];
}

// Null means the data has no memory at the moment. A non-null address does not prove the bytes
// were read; INDEX_LOADED tells that.
uint8_t* BlockAddress(const IndexEntry& r) {
  if (r.flags & INDEX_PRELOAD) return r.block;
  return r.node && !(r.node->flags & MEM_DISCARDED) ? r.node->address : nullptr;
}

// Fills the node's block with the play range alone, so byte 0 of the block is the byte at
// g_cdPlayStart. The block must already have room for the range.
void LoadCdPlayRange(IndexEntry& r) {
  r.loads = ++g_fileLoads;  // before the read: a failed read leaves other bytes too
  if (r.flags & INDEX_COMPRESSED) {
    FatalError(27, "Compression handling has been removed!");
    return;
  }
  if (!g_cdPlayFile) OpenCdPlayFile();
  // Both ends lie in one file, so the file numbers cancel out: 0x01000100 to 0x01000500 is 0x400
  // bytes.
  uint32_t length = (g_cdPlayEnd - g_cdPlayStart) & kHandleOffsetMask;
  uint8_t* p = MemoryLock(r.node);
  bool ok = p && g_cdPlayFile && std::fseek(g_cdPlayFile, HandleOffset(g_cdPlayStart), SEEK_SET) == 0 &&
            std::fread(p, 1, length, g_cdPlayFile) == length;
  // Unlocked before the result is tested, because FatalError can return and the lock must not
  // outlast this call.
  MemoryUnlock(r.node);
  if (!ok) {
    FatalError(5, "CD play file");
    return;
  }
  r.flags = static_cast<uint8_t>((r.flags | INDEX_LOADED) & ~INDEX_FRESH);
}

}  // namespace

// Takes the name from bytes 0-11, the size from 12-14, the flags from 15 and the disc mask from
// 20. `out` is written only when the name passes, and its run-time links start as null.
bool ParseIndexRecord(const uint8_t* bytes, IndexEntry& out) {
  IndexEntry r{};
  std::memcpy(r.name, bytes, 12);
  // A name that fills all 12 bytes has no terminator in the record.
  r.name[12] = 0;
  r.size = Read24(bytes + 12);
  // Loaded is a run-time state. If the bit were taken from the file, LockMem could skip the first
  // read and hand out unfilled memory.
  r.flags = static_cast<uint8_t>(bytes[15] & ~INDEX_LOADED);
  r.discMask = bytes[20];
  // Names are opened in the data directory: a plain file name, never a path.
  if (!r.name[0] || std::strcmp(r.name, ".") == 0 || std::strcmp(r.name, "..") == 0) return false;
  for (const char* c = r.name; *c; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') return false;
  out = r;
  return true;
}

// Works in two passes: all records are parsed into a scratch table first, so one bad record leaves
// g_index and the count untouched. Only then is memory set up for each file.
void ReadIndexFile() {
  SetDataDirectory();
  FILE* f = fopen("index", "rb");
  if (!f) {
    FatalError(4, "index");
    return;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // Whole records only, and at most 512 of them, which makes 12288 bytes the largest size
  // accepted.
  if (size <= 0 || size % kIndexRecordSize != 0 || size / kIndexRecordSize > kMaxIndexRecords) {
    std::fclose(f);
    FatalError(5, "index");
    return;
  }
  auto* block = static_cast<uint8_t*>(MemoryAllocate(MEM_FIXED, static_cast<uint32_t>(size)));
  if (!block) {
    std::fclose(f);
    FatalError(7, "index");
    return;
  }
  size_t got = std::fread(block, 1, static_cast<size_t>(size), f);
  std::fclose(f);
  int count = static_cast<int>(size / kIndexRecordSize);
  static IndexEntry parsed[kMaxIndexRecords];
  bool ok = got == static_cast<size_t>(size);
  for (int i = 0; ok && i < count; ++i) ok = ParseIndexRecord(block + i * kIndexRecordSize, parsed[i]);
  if (!ok) {
    FatalError(5, "index");
    return;
  }

  g_indexBlock = block;
  g_recordCount = count;
  g_largestSize = 0;
  std::memcpy(g_index, parsed, sizeof(IndexEntry) * count);
  for (int i = 0; i < count; ++i) {
    IndexEntry& r = g_index[i];
    if (!(r.flags & INDEX_PRELOAD)) {
      // Preloaded files do not count towards the largest size, as they never use a pool node.
      if (r.size > g_largestSize) g_largestSize = r.size;
      if (r.size != 8) r.node = static_cast<MemNode*>(MemoryAllocate(MEM_MOVEABLE | MEM_DISCARDABLE | MEM_NOSEARCH, r.size));
      continue;
    }
    r.block = static_cast<uint8_t*>(MemoryAllocate(MEM_FIXED, r.size));
    if (!r.block) {
      FatalError(7, "preload graphics");
      return;
    }
    LoadDataFile(r, 1);
  }
}

int IndexRecordCount() { return g_recordCount; }

const IndexEntry* IndexRecord(uint32_t file) {
  return file < static_cast<uint32_t>(g_recordCount) ? &g_index[file] : nullptr;
}

uint32_t LargestFileSize() { return g_largestSize; }

// Checks the handle, makes sure the bytes are in memory and returns their address. Callers must
// test for null, because FatalError returns when called inside a process.
uint8_t* LockMem(DataHandle handle) {
  IndexEntry* r = CheckedRecord(handle, "LockMem(): Invalid data handle");
  if (!r) return nullptr;
  uint32_t file = HandleFile(handle);
  if (r->flags & INDEX_PRELOAD) {
    if (HandleOffset(handle) >= r->size) {
      FatalError(27, "LockMem(): Invalid data handle");
      return nullptr;
    }
    return r->block + HandleOffset(handle);
  }
  if (!r->node) {  // a file of size 8 holds no data to lock
    FatalError(27, "LockMem(): Invalid data handle");
    return nullptr;
  }
  if (file == g_cdPlayEntry) {
    // Within one file, handles sort by offset, so plain comparison tests the range. A range set
    // for another file fails here too.
    if (handle < g_cdPlayStart || handle >= g_cdPlayEnd) {
      FatalError(19, nullptr);
      return nullptr;
    }
    if (!BlockAddress(*r) || !(r->flags & INDEX_LOADED)) {
      // A block that is present but not marked loaded is only read again. A missing one first gets
      // memory, sized for the range and not for the whole file.
      if (!BlockAddress(*r) && !MemoryReAlloc(r->node, g_cdPlayEnd - g_cdPlayStart, MEM_MOVEABLE | MEM_DISCARDABLE)) {
        FatalError(15, nullptr);
        return nullptr;
      }
      LoadCdPlayRange(*r);
    }
    uint8_t* base = BlockAddress(*r);
    if (!base) return nullptr;
    r->node->lastUse = CurrentTick();
    // The offset counts from the range's start: with the start at 0x01000100, handle 0x01000180 is
    // byte 0x80 of the block.
    return base + ((handle - g_cdPlayStart) & kHandleOffsetMask);
  }
  if (HandleOffset(handle) >= r->size) {
    FatalError(27, "LockMem(): Invalid data handle");
    return nullptr;
  }
  if (!BlockAddress(*r) || !(r->flags & INDEX_LOADED)) {
    if (!BlockAddress(*r) && !MemoryReAlloc(r->node, r->size, MEM_MOVEABLE | MEM_DISCARDABLE)) {
      FatalError(15, nullptr);
      return nullptr;
    }
    CheckDiscHoldsFile(r->discMask);
    // LoadDataFile opens the bare file name, so the data directory has to be set before it.
    SetDataDirectory();
    LoadDataFile(*r, 1);
  }
  uint8_t* base = BlockAddress(*r);
  if (!base) return nullptr;
  // Used in this tick: not to be discarded before the next one.
  r->node->lastUse = CurrentTick();
  return base + HandleOffset(handle);
}

// Follows the same cases as LockMem but neither loads anything nor raises a fatal error. In a file
// of 100 bytes, offset 96 leaves 4 and offset 100 leaves 0.
uint32_t LockedLength(DataHandle handle) {
  const IndexEntry* r = IndexRecord(HandleFile(handle));
  if (!r) return 0;
  if (HandleFile(handle) == g_cdPlayEntry && !(r->flags & INDEX_PRELOAD)) {
    bool inside = handle >= g_cdPlayStart && handle < g_cdPlayEnd;
    return inside ? g_cdPlayEnd - handle : 0;
  }
  if (!(r->flags & INDEX_PRELOAD) && !r->node) return 0;
  return HandleOffset(handle) < r->size ? r->size - HandleOffset(handle) : 0;
}

// Also 0 for a file that was never loaded, since the first load is stamped 1.
uint32_t DataLoadStamp(DataHandle handle) {
  const IndexEntry* r = IndexRecord(HandleFile(handle));
  return r ? r->loads : 0;
}

// Reads the whole file into memory that must already be there. With `must` 0, a file that cannot
// be opened or is too short is passed over silently and the flags stay as they were; a compressed
// file is fatal either way.
void LoadDataFile(IndexEntry& r, int must) {
  r.loads = ++g_fileLoads;  // before the read: a failed read leaves other bytes too
  if (r.flags & INDEX_COMPRESSED) {
    FatalError(28, "Compression handling has been removed!");
    return;
  }
  FILE* f = fopen(r.name, "rb");
  if (!f) {
    if (must) FatalError(4, r.name);
    return;
  }
  uint8_t* into = (r.flags & INDEX_PRELOAD) ? r.block : MemoryLock(r.node);
  // A failed lock counts as 0 bytes read and is caught by the size comparison below.
  size_t got = into ? std::fread(into, 1, r.size, f) : 0;
  std::fclose(f);
  if (!(r.flags & INDEX_PRELOAD)) MemoryUnlock(r.node);
  if (got != r.size) {
    if (must) FatalError(5, r.name);
    return;
  }
  r.flags = static_cast<uint8_t>((r.flags | INDEX_LOADED) & ~INDEX_FRESH);
}

// Reallocates the block at its own size without MEM_DISCARDABLE, so the scene stays until
// UnlockScene puts the flag back. It loads nothing itself: LockMem must have brought the scene in
// before.
void LockScene(DataHandle handle) {
  IndexEntry* r = CheckedRecord(handle, "LockScene(): Invalid data handle");
  if (!r) return;
  HeapCompactTo(nullptr, 0, 0);
  if (r->flags & INDEX_PRELOAD) return;
  // Tested after the compaction, which may itself have discarded the block.
  if (!BlockAddress(*r)) {
    FatalError(27, "LockScene(): Scene not loaded");
    return;
  }
  MemoryReAlloc(r->node, r->node->size, MEM_MOVEABLE);
}

void UnlockScene(DataHandle handle) {
  IndexEntry* r = CheckedRecord(handle, "UnlockScene(): Invalid data handle");
  if (!r || (r->flags & INDEX_PRELOAD) || !BlockAddress(*r)) return;
  MemoryReAlloc(r->node, r->node->size, MEM_MOVEABLE | MEM_DISCARDABLE);
}

// Looks at the record only: an offset beyond the file's end still counts as valid.
int IsValidHandle(DataHandle handle) {
  const IndexEntry* r = IndexRecord(HandleFile(handle));
  return r && r->size != 8 ? 1 : 0;
}

int CdNumber(DataHandle handle) {
  IndexEntry* r = CheckedRecord(handle, "CdNumber(): Invalid data handle");
  return r ? DiscForMask(r->discMask) : CurrentDisc();
}

void SetCdPlayFile(int number, const char* name) {
  g_cdPlayNumber = number;
  // Cut to 11 characters; null becomes an empty name. The file already open stays in use until
  // OpenCdPlayFile runs.
  std::snprintf(g_cdPlayName, sizeof g_cdPlayName, "%s", name ? name : "");
}

void SetCdPlayHandle(uint32_t file) { g_cdPlayEntry = file; }

// Closes the previous file first, so a changed name takes effect. After a failed open the pointer
// is null, and LoadCdPlayRange tries again.
void OpenCdPlayFile() {
  if (g_cdPlayFile) std::fclose(g_cdPlayFile);
  g_cdPlayFile = nullptr;
  SetDataDirectory();
  g_cdPlayFile = fopen(g_cdPlayName, "rb");
  if (!g_cdPlayFile) FatalError(4, g_cdPlayName);
}

void SetCdPlayRange(DataHandle start, DataHandle end) {
  // A range runs forward inside one file.
  if (start >= end || HandleFile(start) != HandleFile(end)) {
    FatalError(27, "SetCdPlayRange(): Invalid range");
    return;
  }
  OpenCdPlayFile();
  if (const IndexEntry* r = IndexRecord(g_cdPlayEntry))
    if (r->node && !(r->node->flags & MEM_DISCARDED)) MemoryDiscard(r->node);
  g_cdPlayStart = start;
  g_cdPlayEnd = end;
}
