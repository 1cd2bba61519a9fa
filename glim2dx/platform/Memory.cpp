/*
 * Keeps the pool as a circular list of nodes in address order, with free blocks (flags 0) among
 * the used ones and discarded nodes, which own no bytes, behind them. MemoryAllocate rounds a
 * request to a multiple of 4, and MemoryAlloc takes the first free block large enough, calling
 * HeapCompact and searching again when there is none. Splitting, merging and moving rely on list
 * neighbours being memory neighbours, so a node must be linked where its address puts it.
 * InitMemory builds the stack of spare nodes before InitMemoryPool, which takes the first one from
 * it.
 */
#include "platform/Memory.h"

#include <cstdio>
#include <cstring>

#include "host/windows.h"
#include "platform/DataHandles.h"
#include "platform/DDraw.h"
#include "platform/Fatal.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

MemNode MemHead;

namespace {

MemNode g_nodes[kMemNodeCount];
// Spare nodes form a stack linked through next alone; their prev stays null.
MemNode* g_freeNodes;
HGLOBAL g_poolHandle;
uint8_t* g_pool;
uint32_t g_poolSize;

bool IsFree(const MemNode* n) { return n->flags == 0; }
bool HasMemory(const MemNode* n) { return n != &MemHead && !(n->flags & MEM_DISCARDED); }

void Unlink(MemNode* n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
  n->next = n->prev = nullptr;
}

void LinkAfter(MemNode* at, MemNode* n) {
  n->prev = at;
  n->next = at->next;
  at->next->prev = n;
  at->next = n;
}

void LinkBefore(MemNode* at, MemNode* n) { LinkAfter(at->prev, n); }

// Discarded nodes stand at the end of the list, just before the head.
void LinkAtEnd(MemNode* n) { LinkBefore(&MemHead, n); }

uint32_t LargestFree() {
  uint32_t largest = 0;
  for (MemNode* n = MemHead.next; n != &MemHead; n = n->next)
    if (IsFree(n) && n->size > largest) largest = n->size;
  return largest;
}

// One walk over neighbouring pairs; true when it changed something.
bool CompactStep() {
  for (MemNode* first = MemHead.next; first != &MemHead && first->next != &MemHead; first = first->next) {
    MemNode* second = first->next;
    if (!HasMemory(first) || !HasMemory(second)) continue;
    if (IsFree(first) && IsFree(second)) {
      first->size += second->size;
      Unlink(second);
      FreeMemNode(second);
      return true;
    }
    // A block may move only while it is unlocked, so an address from MemoryLock holds until
    // MemoryUnlock. With 300 bytes at 1000 and a free 100 at 1300, the block moves to 1100 and the
    // free space to 1000.
    if ((first->flags & MEM_MOVEABLE) && !(first->flags & (MEM_LOCKED | MEM_DISCARDED)) && IsFree(second)) {
      uint8_t* low = first->address;
      // The two ranges overlap when the block is larger than the gap, so this has to be memmove.
      std::memmove(low + second->size, low, first->size);
      first->address = low + second->size;
      second->address = low;
      // Exchange places: the free block now stands before the moved one.
      Unlink(second);
      LinkBefore(first, second);
      // The list has changed under the walk, so the caller starts again from the head. Each step
      // merges two free blocks or moves one towards the start, so the repetition ends.
      return true;
    }
  }
  return false;
}

MemNode* OldestDiscardable() {
  MemNode* best = nullptr;
  uint32_t now = CurrentTick();
  for (MemNode* n = MemHead.next; n != &MemHead; n = n->next) {
    if (!(n->flags & MEM_DISCARDABLE) || (n->flags & (MEM_LOCKED | MEM_DISCARDED))) continue;
    // Spares what is in current use: a block allocated at tick 100 carries 101 and can be
    // discarded from tick 102, one unlocked at tick 100 from tick 101.
    if (n->lastUse >= now) continue;
    if (!best || n->lastUse < best->lastUse) best = n;
  }
  return best;
}

// Gives a discardable request that found no room a node without bytes. MemoryLock returns null for
// it, and MemoryReAlloc can give it a block later.
MemNode* Placeholder(uint32_t flags) {
  MemNode* n = AllocMemNode();
  if (!n) return nullptr;
  n->flags = flags | MEM_DISCARDED;
  n->lastUse = CurrentTick() + 1;
  LinkAtEnd(n);
  return n;
}

}  // namespace

void InitMemory() {
  g_freeNodes = nullptr;
  for (int i = kMemNodeCount - 1; i >= 0; --i) {
    g_nodes[i] = MemNode{};
    g_nodes[i].next = g_freeNodes;
    g_freeNodes = &g_nodes[i];
  }
  InitMemoryPool();
}

namespace {
uint32_t g_poolGeneration;
}  // namespace

uint32_t PoolGeneration() { return g_poolGeneration; }

void* AllocateRecords(uint32_t size) {
  // Pool blocks are 4-byte aligned; 8 spare bytes make room to round up and leave the
  // next block's alignment as it would have been.
  if (size > 0xFFFFFFF0u) return nullptr;
  // A request for 20 bytes becomes 24, and 32 are taken from the pool.
  const uint32_t whole = (size + 7) & ~7u;
  auto* block = static_cast<uint8_t*>(MemoryAllocate(MEM_FIXED | MEM_ZEROFILL, whole + 8));
  if (!block) return nullptr;
  // The low three bits are 0 or 4, so a block is either aligned already or moves up by 4.
  // FindMemNode does not match an address moved this way.
  return block + (reinterpret_cast<uintptr_t>(block) & 7);
}

void InitMemoryPool() {
  ++g_poolGeneration;
  if (g_poolHandle) GlobalFree(g_poolHandle);  // a restart in tests: the old pool goes
  g_poolHandle = nullptr;
  g_pool = nullptr;
  g_poolSize = 0;
  // The empty list is the head linked to itself. Its nonzero flags keep it from counting as a free
  // block.
  MemHead = MemNode{&MemHead, &MemHead, nullptr, 0, 0, MEM_ENDMARKER | MEM_LOCKED};

  GlobalCompact(0);
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  uint64_t physical = status.dwAvailPhys;
  if (physical == 0) physical = GlobalCompact(4000000);
  // All physical memory is far more than the game ever needs: the pool is capped.
  uint64_t cap = static_cast<uint64_t>(Settings.memoryMaximumKb) * 1024;
  if (cap > kPoolSizeLimit) cap = kPoolSizeLimit;
  if (cap < kMinimumPoolSize) cap = kMinimumPoolSize;
  uint64_t available = physical < cap ? physical : cap;
  if (Settings.memorySpecify && Settings.memoryMinimumKb) {
    uint64_t minimum = static_cast<uint64_t>(Settings.memoryMinimumKb) * 1024;
    if (minimum > kPoolSizeLimit) minimum = kPoolSizeLimit;
    // The configured minimum wins over both the cap and the physical memory reported.
    if (available < minimum) available = minimum;
  }
  uint64_t wanted = (available + 3) & ~uint64_t{3};
  uint64_t size = wanted, tried = wanted;
  // Asks for 4096 bytes less after each refusal and gives up below kMinimumPoolSize, which leaves
  // the handle null and leads to fatal 6.
  for (; size >= kMinimumPoolSize; size -= 4096) {
    tried = size;
    g_poolHandle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<size_t>(size));
    if (g_poolHandle) break;
  }
  if (Settings.memoryVerbose) {
    RestorePaletteForMessage();
    char text[256];
    std::snprintf(text, sizeof text, "Available memory: (%llu)\nBut I'm gonna grab: (%llu)\nI did grab: (%llu)",
                  static_cast<unsigned long long>(physical), static_cast<unsigned long long>(available),
                  static_cast<unsigned long long>(tried));
    MessageBoxA(MainWindow, text, "Marrowick 2", MB_OK | MB_ICONEXCLAMATION);
  }
  if (!g_poolHandle) {
    FatalError(6, nullptr);
    return;
  }
  // For GMEM_FIXED memory the handle is the address itself, so no GlobalLock is needed.
  g_pool = static_cast<uint8_t*>(g_poolHandle);
  g_poolSize = static_cast<uint32_t>(size);
  MemNode* whole = AllocMemNode();
  whole->address = g_pool;
  whole->size = g_poolSize;
  LinkAfter(&MemHead, whole);
}

uint32_t PoolSize() { return g_poolSize; }

MemNode* AllocMemNode() {
  MemNode* n = g_freeNodes;
  if (!n) {
    FatalError(20, nullptr);
    return nullptr;
  }
  g_freeNodes = n->next;
  *n = MemNode{};
  return n;
}

void FreeMemNode(MemNode* node) {
  *node = MemNode{};
  node->next = g_freeNodes;
  g_freeNodes = node;
}

int MemNodesInUse() {
  int free = 0;
  for (MemNode* n = g_freeNodes; n; n = n->next) ++free;
  return kMemNodeCount - free;
}

void* MemoryAlloc(MemNode* heap, uint32_t flags, uint32_t size) {
  // Compacting first, without discarding, brings free space down to low addresses, where a block
  // that cannot move is least in the way.
  if (flags & MEM_FIXED) HeapCompact(heap, 0, 0);
  // A size above the pool's is turned away here, before the loop could discard blocks for a
  // request that can never fit.
  if (!(flags & MEM_NOSEARCH) && size <= g_poolSize) {
    for (;;) {
      MemNode* found = nullptr;
      for (MemNode* n = MemHead.next; n != &MemHead; n = n->next)
        if (IsFree(n) && HasMemory(n) && n->size >= size) {
          found = n;
          break;
        }
      if (found) {
        MemNode* block = found;
        if (found->size != size) {
          block = AllocMemNode();
          if (!block) return nullptr;
          block->size = size;
          found->size -= size;
          // Fixed blocks are cut from the low end and others from the high end, which keeps the
          // free space between them. From a free 1000 bytes at 0, a fixed 200 gets 0 to 199 and a
          // moveable 200 gets 800 to 999.
          if (flags & MEM_FIXED) {
            block->address = found->address;
            found->address += size;
            LinkBefore(found, block);
          } else {
            block->address = found->address + found->size;
            LinkAfter(found, block);
          }
        }
        // The request must keep at least one flag after this mask, since a block with flags 0
        // counts as free.
        block->flags = flags & ~(MEM_NOSEARCH | MEM_NODISCARD);
        block->lastUse = CurrentTick() + 1;
        if (flags & MEM_ZEROFILL) std::memset(block->address, 0, size);
        if (flags & MEM_FIXED) {
          block->flags |= MEM_LOCKED;
          return block->address;
        }
        return block;
      }
      if (!HeapCompact(heap, size, !(flags & MEM_NODISCARD))) break;
    }
  }
  if (flags & MEM_DISCARDABLE) return Placeholder(flags & ~(MEM_NOSEARCH | MEM_NODISCARD));
  return nullptr;
}

void* MemoryAllocate(uint32_t flags, uint32_t size) {
  // Rounding in 64 bits keeps a size near 4 GB from wrapping round to a small one.
  uint64_t rounded = (static_cast<uint64_t>(size) + 3) & ~uint64_t{3};
  if (rounded > g_poolSize) {
    // Cannot fit whatever is freed: the same answer as a full pool.
    return (flags & MEM_DISCARDABLE) ? Placeholder(flags & ~(MEM_NOSEARCH | MEM_NODISCARD)) : nullptr;
  }
  return MemoryAlloc(&MemHead, flags, static_cast<uint32_t>(rounded));
}

uint8_t* MemoryLock(MemNode* node) {
  if (!node || (node->flags & MEM_DISCARDED) || node->size == 0) return nullptr;
  // The lock is one bit and not a count, so a single MemoryUnlock ends any number of locks.
  node->flags |= MEM_LOCKED;
  return node->address;
}

void MemoryUnlock(MemNode* node) {
  if (!node) return;
  node->flags &= ~MEM_LOCKED;
  node->lastUse = CurrentTick();
}

void MemoryDiscard(MemNode* node) {
  if (!node || (node->flags & MEM_DISCARDED)) return;
  // A new free node takes over the bytes and the place in the list, while the old node stays valid
  // for its owner at the end. The space is not merged with its neighbours until the next
  // compaction.
  MemNode* space = AllocMemNode();
  if (!space) return;
  space->address = node->address;
  space->size = node->size;
  LinkBefore(node, space);
  Unlink(node);
  node->flags |= MEM_DISCARDED;
  node->address = nullptr;
  node->size = 0;
  LinkAtEnd(node);
}

void MemoryFree(MemNode* node) {
  if (!node) return;
  if (node->flags & MEM_DISCARDED) {
    Unlink(node);
    FreeMemNode(node);
    return;
  }
  node->flags = 0;
  // Joins the free neighbours on both sides, after which the caller's node may be back on the
  // spare stack and must not be used again.
  MemNode* after = node->next;
  if (after != &MemHead && HasMemory(after) && IsFree(after)) {
    node->size += after->size;
    Unlink(after);
    FreeMemNode(after);
  }
  MemNode* before = node->prev;
  if (before != &MemHead && IsFree(before)) {
    before->size += node->size;
    Unlink(node);
    FreeMemNode(node);
  }
}

// The contents survive only when the rounded size is unchanged. Otherwise the old block is given
// up before the new one is sought, and nothing is copied.
void* MemoryReAlloc(MemNode* node, uint32_t size, uint32_t flags) {
  if (!node) return nullptr;
  uint64_t rounded64 = (static_cast<uint64_t>(size) + 3) & ~uint64_t{3};
  uint32_t rounded = rounded64 > g_poolSize ? 0xFFFFFFFCu : static_cast<uint32_t>(rounded64);
  uint32_t state = node->flags & (MEM_DISCARDED | MEM_LOCKED);
  if (rounded == node->size && (rounded != 0 || !(node->flags & MEM_DISCARDED))) {
    node->flags = (flags & ~(MEM_NOSEARCH | MEM_NODISCARD)) | state;
    if (flags & MEM_FIXED) {
      node->flags |= MEM_LOCKED;
      return node->address;
    }
    return node;
  }
  // A block the node still owns goes back to the pool first, so the pool stays tiled.
  if (HasMemory(node)) MemoryDiscard(node);
  // The node leaves the list so that the compaction and discarding inside MemoryAlloc do not meet
  // it.
  Unlink(node);
  void* got = rounded64 > g_poolSize
                  ? nullptr
                  : MemoryAlloc(&MemHead, (flags & ~(MEM_FIXED | MEM_DISCARDABLE)) | MEM_MOVEABLE, rounded);
  MemNode* temp = static_cast<MemNode*>(got);
  if (!temp) {
    // Nothing fits: the node stays its owner's, as a discarded placeholder.
    node->flags = (flags & ~(MEM_NOSEARCH | MEM_NODISCARD | MEM_LOCKED)) | MEM_DISCARDED;
    node->address = nullptr;
    node->size = 0;
    LinkAtEnd(node);
    return nullptr;
  }
  // The new block passes to the caller's node, so pointers to that node stay valid. It is linked
  // next to temp before temp goes, which keeps the address order.
  node->address = temp->address;
  node->size = temp->size;
  node->lastUse = temp->lastUse;
  node->flags = flags & ~(MEM_NOSEARCH | MEM_NODISCARD);
  LinkAfter(temp, node);
  Unlink(temp);
  FreeMemNode(temp);
  if (flags & MEM_FIXED) {
    node->flags |= MEM_LOCKED;
    return node->address;
  }
  return node;
}

int HeapCompact(MemNode*, uint32_t wanted, int mayDiscard) {
  for (;;) {
    while (CompactStep()) {
    }
    if (LargestFree() >= wanted && g_poolSize) return 1;
    if (!mayDiscard) return 0;
    // Discards one block at a time and compacts again after each, so no more is lost than the
    // request needs.
    MemNode* victim = OldestDiscardable();
    if (!victim) return 0;
    MemoryDiscard(victim);
  }
}

int HeapCompactTo(MemNode*, uint32_t size, int mayDiscard) { return HeapCompact(&MemHead, size, mayDiscard); }

MemNode* FindMemNode(const void* address) {
  if (!address) return nullptr;
  for (MemNode* n = MemHead.next; n != &MemHead; n = n->next)
    if (HasMemory(n) && n->address == address) return n;
  return nullptr;
}

void CheckLargestFileFits() {
  uint64_t wanted = static_cast<uint64_t>(LargestFileSize()) + 4096;
  // Without MEM_DISCARDABLE a failure comes back as null and not as a placeholder. The attempt may
  // itself discard older blocks.
  void* block = wanted > 0xFFFFFFFFu ? nullptr : MemoryAllocate(MEM_MOVEABLE, static_cast<uint32_t>(wanted));
  if (!block) {
    FatalError(6, nullptr);
    return;
  }
  MemoryFree(static_cast<MemNode*>(block));
}
