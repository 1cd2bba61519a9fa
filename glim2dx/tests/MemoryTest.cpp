/*
 * Exercises the memory pool from allocation to running out of nodes, reading the ring of nodes
 * headed by `MemHead` directly. Tests on the fixture start with a freshly built pool of the
 * minimum size and end with a walk over the whole ring, so a broken link or a gap fails a test
 * whose own checks passed. The pool, `Settings` and `Loop.tickCounter` are shared globals, so the
 * settings must be in place before `InitMemory` builds the pool. The last test stands outside the
 * fixture and builds pools of several sizes from the settings.
 */
#include <cstring>
#include <vector>

#include "glim2dx/tests/GlimTest.h"
#include "platform/Memory.h"

using glimtest::Catch;

namespace {

class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    glimtest::StartEmpty("pool");
    Settings = GameSettings{};
    Settings.memoryMaximumKb = 1;  // the smallest pool there is
    InitMemory();
    // Right after `InitMemory` one free block spans the pool, so the first node's address is the
    // pool's lowest byte. The addresses expected later are counted from it.
    base = MemHead.next->address;
  }
  void TearDown() override { CheckTiling(); }

  // A moveable request yields its node, whose `address` may change at a compaction; a fixed one
  // yields the memory itself, so this cast would be wrong for `MEM_FIXED`.
  MemNode* Moveable(uint32_t size, uint32_t extra = 0) {
    return static_cast<MemNode*>(MemoryAllocate(MEM_MOVEABLE | extra, size));
  }

  // The blocks with memory tile the pool in address order; discarded nodes follow them.
  void CheckTiling() {
    uint8_t* at = base;
    bool discardedSeen = false;
    for (MemNode* n = MemHead.next; n != &MemHead; n = n->next) {
      ASSERT_EQ(n->next->prev, n);
      if (n->flags & MEM_DISCARDED) {
        discardedSeen = true;
        EXPECT_EQ(n->address, nullptr);
        EXPECT_EQ(n->size, 0u);
        continue;
      }
      ASSERT_FALSE(discardedSeen) << "a block with memory after a discarded node";
      // `at` is where the previous block ended, so a gap or an overlap shows up here. After one
      // 1000-byte moveable block, the free block covers `base` to `PoolSize() - 1000` and the
      // moveable one the rest.
      ASSERT_EQ(n->address, at);
      at += n->size;
    }
    EXPECT_EQ(at, base + PoolSize());
  }

  int FreeBlocks() {
    int count = 0;
    // A free block is a node with no flags at all; discarded nodes keep theirs and are not
    // counted.
    for (MemNode* n = MemHead.next; n != &MemHead; n = n->next) count += n->flags == 0;
    return count;
  }

  uint8_t* base = nullptr;
};

}  // namespace

TEST_F(Pool, StartsAsOneFreeBlockOfTheMinimumSize) {
  EXPECT_EQ(PoolSize(), kMinimumPoolSize);
  EXPECT_EQ(MemHead.flags, MEM_ENDMARKER | MEM_LOCKED);
  // Equal links mean that the ring holds one node besides the head, and the count of 1 below shows
  // that the head is not counted.
  EXPECT_EQ(MemHead.next, MemHead.prev);
  EXPECT_EQ(MemHead.next->size, kMinimumPoolSize);
  EXPECT_EQ(MemNodesInUse(), 1);
}

TEST_F(Pool, MoveableLandsAtTheTopAndFixedAtTheBottom) {
  MemNode* m = Moveable(1000);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->address, base + PoolSize() - 1000);
  EXPECT_EQ(m->lastUse, CurrentTick() + 1);
  auto* f = static_cast<uint8_t*>(MemoryAllocate(MEM_FIXED, 999));
  EXPECT_EQ(f, base);
  MemNode* fn = FindMemNode(f);
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn->size, 1000u);  // rounded up to a multiple of 4
  EXPECT_TRUE(fn->flags & MEM_LOCKED);
  EXPECT_EQ(MemHead.next, fn);
  // The free space now lies between the two, with fixed blocks growing up from the bottom and
  // moveable ones down from the top.
  EXPECT_EQ(MemHead.prev, m);
}

TEST_F(Pool, FreeLeavesAFreeBlockInPlaceAndMergesWithFreeNeighbours) {
  MemNode* a = Moveable(100);
  MemNode* b = Moveable(200);
  MemNode* c = Moveable(300);
  // Taken before the free, so that the hole can be looked up by address without going through `b`
  // again.
  uint8_t* bAt = b->address;
  MemoryFree(b);
  MemNode* hole = FindMemNode(bAt);
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->flags, 0u);
  EXPECT_EQ(hole->size, 200u);
  EXPECT_EQ(FreeBlocks(), 2);
  MemoryFree(a);  // between the hole and the pool's end
  // `a` joins the hole below it, 200 + 100 = 300 bytes starting at `bAt`, but `c` still parts that
  // from the large free block at the bottom.
  EXPECT_EQ(FreeBlocks(), 2);
  EXPECT_EQ(FindMemNode(bAt)->size, 300u);
  MemoryFree(c);  // everything free again, merged into one
  EXPECT_EQ(FreeBlocks(), 1);
  EXPECT_EQ(MemNodesInUse(), 1);
}

TEST_F(Pool, DiscardedNeighboursMergeOnlyAtTheNextCompaction) {
  MemNode* a = Moveable(400, MEM_DISCARDABLE);
  MemNode* b = Moveable(400, MEM_DISCARDABLE);
  MemoryDiscard(a);
  MemoryDiscard(b);
  // Each discard leaves its own free block, even beside another free one: two of 400 bytes plus
  // the rest of the pool.
  EXPECT_EQ(FreeBlocks(), 3);
  EXPECT_TRUE(a->flags & MEM_DISCARDED);
  EXPECT_TRUE(a->flags & MEM_DISCARDABLE);  // its other flags stay
  EXPECT_EQ(MemHead.prev, b);
  EXPECT_EQ(HeapCompact(&MemHead, PoolSize(), 0), 1);
  EXPECT_EQ(FreeBlocks(), 1);
  EXPECT_EQ(MemoryLock(a), nullptr);
  MemoryDiscard(a);  // already discarded: nothing
  // The merged free block and the two discarded nodes, which stay in the ring without memory.
  EXPECT_EQ(MemNodesInUse(), 3);
}

TEST_F(Pool, CompactionSlidesMoveableBlocksUpAndKeepsTheirBytes) {
  // Moveable blocks stack downwards, so despite their names `low` is the topmost block and `high`
  // lies beneath it.
  MemNode* low = Moveable(1000);
  MemNode* high = Moveable(1000);
  (void)high;
  MemNode* keep = Moveable(1000);  // lowest of the three
  std::memset(keep->address, 0x5A, 1000);
  MemoryFree(low);                 // the top block
  MemoryFree(high);
  ASSERT_EQ(keep->address, base + PoolSize() - 3000);
  EXPECT_EQ(HeapCompact(&MemHead, 0, 0), 1);
  // The 2000 free bytes above `keep` move below it, taking it from 3000 to 1000 bytes under the
  // pool's end.
  EXPECT_EQ(keep->address, base + PoolSize() - 1000);
  std::vector<uint8_t> expect(1000, 0x5A);
  EXPECT_EQ(std::memcmp(keep->address, expect.data(), 1000), 0);
  EXPECT_EQ(FreeBlocks(), 1);
}

TEST_F(Pool, ALockedMoveableBlockIsABarrier) {
  MemNode* top = Moveable(1000);
  MemNode* locked = Moveable(1000);
  uint8_t* at = MemoryLock(locked);
  MemoryFree(top);
  EXPECT_EQ(HeapCompact(&MemHead, 0, 0), 1);
  EXPECT_EQ(locked->address, at);
  EXPECT_EQ(FreeBlocks(), 2);  // the space above cannot pass it
  MemoryUnlock(locked);
  HeapCompact(&MemHead, 0, 0);
  EXPECT_EQ(locked->address, base + PoolSize() - 1000);
  EXPECT_EQ(FreeBlocks(), 1);
}

TEST_F(Pool, DiscardsTheLeastRecentlyUsedBlockOlderThanThisTick) {
  // Rounded down to a multiple of 4, so the allocator's rounding adds nothing and three such
  // blocks still fit in the pool.
  const uint32_t third = PoolSize() / 3 & ~3u;
  Loop.tickCounter = 5;
  MemNode* older = Moveable(third, MEM_DISCARDABLE);  // stamped 6
  Loop.tickCounter = 7;
  MemNode* newer = Moveable(third, MEM_DISCARDABLE);  // stamped 8
  Loop.tickCounter = 20;
  MemoryLock(newer);
  MemoryUnlock(newer);  // used in this tick
  // Only about a third is free, so a block has to go. Discarding `older` leaves free space on both
  // sides of `newer`, which must also slide up before two thirds lie together.
  MemNode* big = Moveable(2 * third);
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(older->flags & MEM_DISCARDED);
  EXPECT_FALSE(newer->flags & MEM_DISCARDED);
  // Nothing else may go: the block used in this tick survives and the request fails.
  EXPECT_EQ(Moveable(2 * third), nullptr);
  EXPECT_FALSE(newer->flags & MEM_DISCARDED);
  // A discardable request that fails gets a placeholder, and 0x10 keeps others safe.
  Loop.tickCounter = 21;
  // One tick later `newer` is old enough to be discarded, so only `MEM_NODISCARD` protects it
  // here.
  MemNode* ph = Moveable(2 * third, MEM_DISCARDABLE | MEM_NODISCARD);
  ASSERT_NE(ph, nullptr);
  EXPECT_TRUE(ph->flags & MEM_DISCARDED);
  EXPECT_FALSE(newer->flags & MEM_DISCARDED);
  EXPECT_EQ(MemHead.prev, ph);
}

TEST_F(Pool, LockedDiscardableBlocksAreNeverDiscarded) {
  MemNode* d = Moveable(PoolSize() / 2, MEM_DISCARDABLE);
  MemoryLock(d);
  // Makes the block old enough to discard, leaving its lock as the one thing that keeps it.
  Loop.tickCounter = 100;
  EXPECT_EQ(Moveable(PoolSize() / 2 + 100), nullptr);
  EXPECT_FALSE(d->flags & MEM_DISCARDED);
}

TEST_F(Pool, ReAllocGivesADiscardedNodeANewBlockOrLeavesItAPlaceholder) {
  // `MEM_NOSEARCH` gives a node without memory although the pool has room, and the flag itself is
  // not kept in the node.
  MemNode* ph = static_cast<MemNode*>(MemoryAllocate(MEM_MOVEABLE | MEM_DISCARDABLE | MEM_NOSEARCH, 5000));
  ASSERT_NE(ph, nullptr);
  EXPECT_EQ(ph->flags, MEM_MOVEABLE | MEM_DISCARDABLE | MEM_DISCARDED);
  EXPECT_EQ(MemoryReAlloc(ph, 5001, MEM_MOVEABLE | MEM_DISCARDABLE), ph);
  EXPECT_EQ(ph->size, 5004u);
  EXPECT_EQ(ph->flags, MEM_MOVEABLE | MEM_DISCARDABLE);
  EXPECT_NE(MemoryLock(ph), nullptr);
  MemoryUnlock(ph);
  // Same size: the flags change, the block stays.
  uint8_t* at = ph->address;
  EXPECT_EQ(MemoryReAlloc(ph, 5004, MEM_MOVEABLE), ph);
  EXPECT_EQ(ph->address, at);
  EXPECT_EQ(ph->flags, MEM_MOVEABLE);
  // Too large: none, and the node is still its owner's, as a placeholder at the end.
  int nodes = MemNodesInUse();
  // Unlike a discardable allocation, which returns its placeholder, a failed reallocation returns
  // null while `ph` remains valid.
  EXPECT_EQ(MemoryReAlloc(ph, PoolSize() + 4, MEM_MOVEABLE | MEM_DISCARDABLE), nullptr);
  EXPECT_TRUE(ph->flags & MEM_DISCARDED);
  EXPECT_EQ(MemHead.prev, ph);
  HeapCompact(&MemHead, 0, 0);  // its old space merges back
  EXPECT_EQ(MemNodesInUse(), nodes);
}

TEST_F(Pool, RequestsTooLargeForThePoolFailSafely) {
  // Rounding this size up to a multiple of 4 in 32 bits would wrap to 0, so it must be refused
  // before it can pass as a tiny request.
  EXPECT_EQ(MemoryAllocate(MEM_MOVEABLE, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(MemoryAllocate(MEM_FIXED, PoolSize() + 1), nullptr);
  MemNode* ph = static_cast<MemNode*>(MemoryAllocate(MEM_MOVEABLE | MEM_DISCARDABLE, 0xFFFFFFF0u));
  ASSERT_NE(ph, nullptr);
  EXPECT_TRUE(ph->flags & MEM_DISCARDED);
  // The placeholder takes a node but no bytes, so a request for the full pool size still succeeds.
  EXPECT_NE(MemoryAllocate(MEM_MOVEABLE, PoolSize()), nullptr);  // the whole pool fits
}

TEST_F(Pool, The193rdNodeIsFatal20) {
  // Placeholders use up nodes without using memory, so the node table fills before the pool does.
  while (MemNodesInUse() < kMemNodeCount)
    ASSERT_NE(MemoryAllocate(MEM_MOVEABLE | MEM_DISCARDABLE | MEM_NOSEARCH, 8), nullptr);
  auto e = Catch([] { MemoryAllocate(MEM_MOVEABLE | MEM_DISCARDABLE | MEM_NOSEARCH, 8); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 20u);
  EXPECT_EQ(e.box, ": out of memory nodes");
}

TEST(PoolSize, CappedByTheSettingWithMinimumAndVerboseReport) {
  // `minimumKb` counts only when `specify` is set, and then it beats the maximum: 2048 with a
  // minimum of 3000 gives 3000 KB, or 2048 KB with `specify` at 0. The last row's byte count would
  // not fit in 32 bits and has to end at the limit.
  struct Case {
    uint32_t maximumKb;
    int specify;
    uint32_t minimumKb;
    uint32_t expect;
  } cases[] = {
      {1, 0, 0, kMinimumPoolSize},
      {4096, 0, 0, 4096u * 1024},
      {0xFFFFFFFFu, 0, 0, 0},  // 0: at most the hard limit, at most what is free
      {2048, 1, 3000, 3000u * 1024},
      {2048, 0, 3000, 2048u * 1024},
      {2048, 1, 0xFFFFFFFFu, static_cast<uint32_t>(kPoolSizeLimit)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximumKb);
    glimtest::StartEmpty("poolsize");
    Settings = GameSettings{};
    Settings.memoryMaximumKb = c.maximumKb;
    Settings.memorySpecify = c.specify;
    Settings.memoryMinimumKb = c.minimumKb;
    Settings.memoryVerbose = 1;
    InitMemory();
    if (c.expect)
      EXPECT_EQ(PoolSize(), c.expect);
    else
      EXPECT_LE(PoolSize(), kPoolSizeLimit);
    std::string box = glimtest::LastBoxText();
    EXPECT_EQ(box.rfind("Available memory: (", 0), 0u) << box;
    // The doubled backslash matches a backslash followed by the letter n in the box text, not a
    // line break.
    EXPECT_NE(box.find(")\\nI did grab: (" + std::to_string(PoolSize()) + ")"), std::string::npos) << box;
  }
  // Replaces the pool of `kPoolSizeLimit` bytes left by the last row with a minimum one, so later
  // tests in this process do not inherit it.
  glimtest::StartEmpty("poolsize");
  Settings = GameSettings{};
  Settings.memoryMaximumKb = 1;
  InitMemory();
}
