// Memory handles inside the one super chunk taken at start-up, and the library's
// error convention.
//
// A MemHandle is a 32-bit record number, and a record holds 32-bit offsets into the
// super chunk, so that a handle fits the 32-bit words of the data formats and a
// compaction never leaves a stale address inside a record.
#pragma once

#include <cstdint>
#include <string>

using MemHandle = uint32_t;  // 0 is none

// Attribute bits.
constexpr uint32_t kPurgeLevelMask = 0x3;
constexpr uint32_t kHandleFixed = 0x40;   // placed at the top of memory, never moved
constexpr uint32_t kHandleLocked = 0x80;  // neither moved nor purged
constexpr uint32_t kFreeRecordMark = 0xABCD0000;

// Blocks occupy their size rounded up to this; it keeps native records placed in
// handles (and pointer allocations) aligned on a 64-bit machine.
constexpr uint32_t kBlockAlign = 8;

extern uint32_t HandleRecordCount;  // records carved at start-up; grows by 500 per extension
extern uint32_t SuperChunkRequest;  // bytes asked of the system for the super chunk
extern uint32_t OsReserve;          // bytes held back for the system while the chunk is taken
// Called with 0 before the first move of a compaction pass and with 1 before each purge.
extern void (*MoveHook)(int what);
extern std::string LastLibraryError;

void InitMemoryHandles();
void ReleaseSuperChunk();
uint8_t* SuperChunkStart();  // none before InitMemoryHandles
uint32_t SuperChunkSize();

MemHandle AllocHandle(uint32_t size, uint32_t attributes);
void FreeHandle(MemHandle handle);
void* LockHandle(MemHandle handle);
void UnlockHandle(MemHandle handle);
// The block's address as it is now: none while purged; an unlocked movable block
// may move at the next allocation.
void* HandleAddress(MemHandle handle);
void SetHandlePurgeLevel(MemHandle handle, uint32_t level);
uint32_t GetHandleSize(MemHandle handle);
uint32_t GetHandleAttributes(MemHandle handle);

void* AllocPointer(uint32_t size);
void FreePointer(void* address);

void PurgeHandle(MemHandle handle);
void PurgeHandles(uint32_t level);
void CompactHandles();
void DumpHandles();

// Errors: recorded as the last error, and fatal (log, exit code 55) while errors are fatal.
bool SetErrorsFatal(bool fatal);
void RecordLibraryError(const char* message);
[[noreturn]] void FatalLibraryError(const char* message);
