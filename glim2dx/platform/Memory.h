// The memory pool: one block taken from the system at start-up, carved into blocks that
// 192 memory nodes describe. Blocks are fixed or moveable, discardable or not, locked or
// unlocked; a request that does not fit compacts the pool and then discards the least
// recently used unlocked discardable blocks.
#pragma once

#include <cstdint>

// Request and state flags of a block.
constexpr uint32_t MEM_FIXED = 0x001;
constexpr uint32_t MEM_MOVEABLE = 0x002;
constexpr uint32_t MEM_DISCARDABLE = 0x004;
constexpr uint32_t MEM_NOSEARCH = 0x008;
constexpr uint32_t MEM_NODISCARD = 0x010;
constexpr uint32_t MEM_ZEROFILL = 0x020;
constexpr uint32_t MEM_DISCARDED = 0x100;
constexpr uint32_t MEM_LOCKED = 0x200;
constexpr uint32_t MEM_ENDMARKER = 0x400;

constexpr int kMemNodeCount = 192;
constexpr uint32_t kMinimumPoolSize = 2000000;
// The pool never takes more than this by default ("Maximum" of section "Memory", in KB),
// nor ever more than kPoolSizeLimit.
constexpr uint32_t kDefaultPoolCapKb = 32768;
constexpr uint64_t kPoolSizeLimit = 1u << 30;

struct MemNode {
  MemNode* next;
  MemNode* prev;
  uint8_t* address;  // none for a discarded node
  uint32_t size;     // 0 for a discarded node
  uint32_t lastUse;  // tick of the last allocation or unlock
  uint32_t flags;    // 0: a free block
};

// The pool's list head: not one of the 192 nodes.
extern MemNode MemHead;

void InitMemory();
void InitMemoryPool();
uint32_t PoolSize();
// Counts the pools made: a block taken from an earlier pool is gone (tests make one a test).
uint32_t PoolGeneration();

MemNode* AllocMemNode();
void FreeMemNode(MemNode* node);

// With MEM_FIXED the locked block's address, otherwise the node; when nothing fits, a
// discarded placeholder node for a discardable request, else none.
void* MemoryAlloc(MemNode* heap, uint32_t flags, uint32_t size);
// MemoryAlloc on the one pool with the size rounded up to a multiple of 4.
void* MemoryAllocate(uint32_t flags, uint32_t size);
// A fixed zero-filled block for records that hold pointers: 8-byte aligned.
void* AllocateRecords(uint32_t size);

uint8_t* MemoryLock(MemNode* node);
void MemoryUnlock(MemNode* node);
void MemoryDiscard(MemNode* node);
void MemoryFree(MemNode* node);
// Gives a node a block of `size` with `flags` (or, with its own size, new flags only).
// With MEM_FIXED the locked address, otherwise the node; none when nothing fits, and
// the node is then a discarded placeholder again.
void* MemoryReAlloc(MemNode* node, uint32_t size, uint32_t flags);

// Returns 1 when a free block of at least `wanted` bytes exists, 0 when none can be made.
int HeapCompact(MemNode* heap, uint32_t wanted, int mayDiscard);
int HeapCompactTo(MemNode* node, uint32_t size, int mayDiscard);
MemNode* FindMemNode(const void* address);

// The largest data file plus 4,096 bytes must fit: else fatal 6.
void CheckLargestFileFits();

// Nodes in use (for tests and the verbose report).
int MemNodesInUse();
