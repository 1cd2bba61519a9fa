// Data handles and the file "index": every piece of game data is named by a 32-bit
// handle, a file's place in "index" and a byte offset in it. LockMem turns a handle
// into a pointer, loading the whole file into the pool on first use or after its
// block was discarded. A pointer stays valid only until the next call that may
// allocate, compact or discard pool memory.
#pragma once

#include <cstdint>
#include <cstdio>

struct MemNode;

typedef uint32_t DataHandle;

constexpr int kIndexRecordSize = 24;
constexpr int kMaxIndexRecords = 512;  // nine bits of file number
constexpr uint32_t kHandleOffsetMask = 0x7FFFFF;

constexpr uint8_t INDEX_PRELOAD = 0x01;
constexpr uint8_t INDEX_COMPRESSED = 0x10;
constexpr uint8_t INDEX_LOADED = 0x20;
constexpr uint8_t INDEX_FRESH = 0x40;  // cleared whenever the file is loaded

inline uint32_t HandleFile(DataHandle h) { return h >> 23; }
inline uint32_t HandleOffset(DataHandle h) { return h & kHandleOffsetMask; }
inline DataHandle MakeHandle(uint32_t file, uint32_t offset) { return (file << 23) | (offset & kHandleOffsetMask); }

// One record of "index", read field by field; `block` and `node` are run-time links.
struct IndexEntry {
  char name[13];  // up to 12 characters and a terminator
  uint32_t size;  // 24 bits in the file
  uint8_t flags;
  uint8_t discMask;
  uint8_t* block;  // a preloaded file's fixed block
  MemNode* node;   // any other file's node; none for a file of size 8
  uint32_t loads;  // the run's count of file loads when this file was last loaded
};

// Parses one 24-byte record; false when its name is not a plain file name.
bool ParseIndexRecord(const uint8_t* bytes, IndexEntry& out);

void ReadIndexFile();
int IndexRecordCount();
const IndexEntry* IndexRecord(uint32_t file);
uint32_t LargestFileSize();

uint8_t* LockMem(DataHandle handle);
// The bytes that may be read from LockMem(handle) on: from the handle's byte to the
// end of the data it lies in (0 for a bad handle).
uint32_t LockedLength(DataHandle handle);
// Changes whenever the file the handle lies in is loaded again, so that what was made
// from its bytes can tell they are still the same (0 for a bad handle).
uint32_t DataLoadStamp(DataHandle handle);
void LoadDataFile(IndexEntry& record, int must);
void LockScene(DataHandle handle);
void UnlockScene(DataHandle handle);
int IsValidHandle(DataHandle handle);
int CdNumber(DataHandle handle);

void SetCdPlayFile(int number, const char* name);
void SetCdPlayHandle(uint32_t file);
void SetCdPlayRange(DataHandle start, DataHandle end);
void OpenCdPlayFile();
