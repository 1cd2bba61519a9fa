/*
 * Tests the library's handle memory: one chunk in which movable blocks are taken from the bottom
 * and fixed ones from the top, with compaction and purging by level when space runs short. The
 * tests look at it both through the handles and through the text of DumpHandles, which ParseDump
 * turns back into records. Blocks carry a byte pattern, so that a move which loses data shows. The
 * error setting, the hook and the log outlive a single call, so a test that changes them has to
 * mind the order. The last tests cover failures at start-up, the error text and the exit hooks.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "LibraryFixture.h"
#include "host/windows.h"
#include "lib/Files.h"

namespace {

// A record line with its hexadecimal columns read back into numbers. For a free range the
// attributes column holds the handle of the block just below it: b in the first test, and 1, the
// bottom sentinel, when no block is left below.
struct DumpRecord {
  uint32_t number, handle, address, attributes, id, size, previous, next;
};

// The total is decimal in the text and counts purgeable blocks as free. Each list keeps the order
// of the dump, so index 0 is its head.
struct Dump {
  uint32_t totalFree = 0;
  std::map<std::string, std::vector<DumpRecord>> lists;  // "Used", "Purged", "Free"
  std::vector<std::string> lines;
};

// The column is cut out before std::stoul reads it, so digits of a neighbouring column cannot run
// in. A column without a hexadecimal digit makes std::stoul throw.
uint32_t Hex(const std::string& line, size_t at, size_t digits) {
  return static_cast<uint32_t>(std::stoul(line.substr(at, digits), nullptr, 16));
}

// A list's title selects where the records below it go. The columns have 4, 8, 8, 4, 4, 8, 8 and 8
// digits, 52 in all, and the seven spaces between them make the 59 characters tested for.
Dump ParseDump(const std::string& text) {
  Dump d;
  std::stringstream ss(text);
  std::string line, list;
  while (std::getline(ss, line)) {
    d.lines.push_back(line);
    // The prefix is 28 characters long, so the number starts at index 28.
    if (line.rfind("Total free mem with purging ", 0) == 0) d.totalFree = std::stoul(line.substr(28));
    else if (line == "Used handle list") list = "Used";
    else if (line == "Purged handle list") list = "Purged";
    else if (line == "Free memory list") list = "Free";
    else if (!list.empty() && line.size() == 59 && line[0] != '#')
      d.lists[list].push_back(DumpRecord{Hex(line, 0, 4), Hex(line, 5, 8), Hex(line, 14, 8), Hex(line, 23, 4),
                                         Hex(line, 28, 4), Hex(line, 33, 8), Hex(line, 42, 8), Hex(line, 51, 8)});
  }
  return d;
}

// The hook is a plain function without a test object, so its calls gather here, and a test that
// installs it clears them first. The tests expect 0 for a compaction and 1 for each handle purged.
std::vector<int> g_hookCalls;
void RecordMoveHook(int what) { g_hookCalls.push_back(what); }

// Byte i is seed + 7i modulo 256: from seed 1 the bytes run 1, 8, 15, and byte 37 wraps from 260
// to 4. As 7 is odd, 256 bytes in a row all differ, so data shifted by a few bytes is noticed.
void Fill(MemHandle h, uint8_t seed) {
  auto* p = static_cast<uint8_t*>(HandleAddress(h));
  for (uint32_t i = 0; i < GetHandleSize(h); ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
}

// The address is asked for again because a compaction may have moved the block since Fill. A
// purged block has a null address and counts as lost.
bool Holds(MemHandle h, uint8_t seed) {
  auto* p = static_cast<uint8_t*>(HandleAddress(h));
  if (!p) return false;
  for (uint32_t i = 0; i < GetHandleSize(h); ++i)
    if (p[i] != static_cast<uint8_t>(seed + i * 7)) return false;
  return true;
}

}  // namespace

class MemoryHandlesTest : public LibraryTest {
 protected:
  // The log goes first, since ParseDump would add the records of an older dump to the same lists.
  // Messages logged earlier go with it.
  Dump DumpNow() {
    std::remove((root_ + "/LogFile.Txt").c_str());
    DumpHandles();
    return ParseDump(LogText());
  }
};

TEST_F(MemoryHandlesTest, MovableBlocksFromTheBottomFixedFromTheTop) {
  InitMemory();
  MemHandle a = AllocHandle(100, 0);
  MemHandle b = AllocHandle(13, 0x10020000);
  MemHandle f = AllocHandle(64, kHandleFixed);
  ASSERT_TRUE(a && b && f);
  EXPECT_EQ(Offset(a), kFirstUsable);
  EXPECT_EQ(Offset(b), kFirstUsable + 104);  // 100 rounded up
  EXPECT_EQ(Offset(f), kChunk - 64);
  EXPECT_EQ(GetHandleSize(b), 13u);
  auto* p = static_cast<uint8_t*>(AllocPointer(10));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kBlockAlign, 0u);
  // 10 + 8 = 18 rounds up to 24, so the block starts at 65,536 - 64 - 24 = 65,448 and the caller's
  // pointer lies 8 bytes further on, at 65,456.
  EXPECT_EQ(static_cast<uint32_t>(p - SuperChunkStart()), kChunk - 64 - 24 + 8);  // 10 + 8, rounded, below f
  std::memset(p, 0xEE, 10);

  Dump d = DumpNow();
  ASSERT_EQ(d.lists["Used"].size(), 6u);  // both sentinels, a, b, the pointer's handle, f
  // The used list runs by address between two sentinels: the first covers the space below
  // kFirstUsable, the last starts where the chunk ends. Every real block therefore has a neighbour
  // on both sides.
  EXPECT_EQ(d.lists["Used"][0].attributes, 0x00C0u);
  EXPECT_EQ(d.lists["Used"][0].id, 0xFFFEu);
  EXPECT_EQ(d.lists["Used"][0].size, kFirstUsable);
  // The id is the high half of the attributes: 0x10020000 gives 0x1002. The size stays the 13
  // bytes asked for, although the block takes 16.
  EXPECT_EQ(d.lists["Used"][2].id, 0x1002u);
  EXPECT_EQ(d.lists["Used"][2].size, 13u);
  EXPECT_EQ(d.lists["Used"][5].address, kChunk);
  EXPECT_EQ(d.lists["Used"][5].size, 0xFFFFFFFFu - kChunk);
  ASSERT_EQ(d.lists["Free"].size(), 1u);
  EXPECT_EQ(d.lists["Free"][0].address, kFirstUsable + 104 + 16);
  EXPECT_EQ(d.lists["Free"][0].attributes, b);  // the range follows b

  FreePointer(p);
  FreePointer(nullptr);
  FreeHandle(f);
  FreeHandle(0);
  d = DumpNow();
  ASSERT_EQ(d.lists["Free"].size(), 1u);
  EXPECT_EQ(d.lists["Free"][0].size, kChunk - (kFirstUsable + 120));
}

TEST_F(MemoryHandlesTest, DumpLinesHaveTheirFieldsInPlace) {
  InitMemory();
  MemHandle h = AllocHandle(0x64, 0x12340003);
  ASSERT_TRUE(h);
  Dump d = DumpNow();
  // The 100 bytes take up 104 and have purge level 3, so they count as free: 63,432 + 104 =
  // 63,536.
  EXPECT_EQ(d.totalFree, kChunk - kFirstUsable);  // the free range plus the purgeable block
  std::vector<std::string> want = {"Used handle list", "#     Handle    Addr   Attr  ID    Size     Prev     Next"};
  auto it = std::find(d.lines.begin(), d.lines.end(), want[0]);
  ASSERT_NE(it, d.lines.end());
  EXPECT_EQ(*(it + 1), want[1]);
  const std::string& line = *(it + 3);  // the bottom sentinel first, then h
  ASSERT_EQ(line.size(), 59u);
  EXPECT_EQ(line.substr(0, 4), "0002");
  EXPECT_EQ(line.substr(14, 8), "000007D0");
  EXPECT_EQ(line.substr(23, 4), "0003");
  EXPECT_EQ(line.substr(28, 4), "1234");
  EXPECT_EQ(line.substr(33, 8), "00000064");
  EXPECT_EQ(line[4], ' ');
  EXPECT_EQ(line[13], ' ');
  // Every record line is 60 bytes with its line feed.
  std::string log = LogText();
  size_t pos = log.find("Used handle list\n");
  ASSERT_NE(pos, std::string::npos);
  size_t start = log.find('\n', log.find('#', pos)) + 1;
  EXPECT_EQ(log.find('\n', start) - start + 1, 60u);
  // An empty purged list stops after its header.
  size_t purged = log.find("Purged handle list\n");
  // The title and its line feed are 19 characters; the 18 are the line feed after the headings and
  // the 17 of the next title. A match shows that no record stands between them.
  EXPECT_EQ(log.substr(purged + 19, want[1].size() + 18), want[1] + "\nFree memory list\n");
}

TEST_F(MemoryHandlesTest, CompactionClosesGapsUnlessALockedBlockSplitsThem) {
  struct Case {
    const char* name;
    uint32_t attributesOfC;
    bool succeeds;
  } cases[] = {
      {"movable", 0, true},
      {"locked", kHandleLocked, false},
      {"locked and purgeable", kHandleLocked | 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitMemory();
    SetErrorsFatal(false);
    g_hookCalls.clear();
    MoveHook = RecordMoveHook;
    MemHandle a = AllocHandle(20000, 0), b = AllocHandle(20000, 0), cc = AllocHandle(20000, c.attributesOfC);
    ASSERT_TRUE(a && b && cc);
    Fill(a, 1);
    Fill(cc, 3);
    FreeHandle(b);
    // 20,000 + 3,536 bytes are free in two ranges: 22,000 fits only once they are one.
    MemHandle big = AllocHandle(22000, 0);
    // A movable c slides down by 20,000, and the two free ranges become one of 23,536. A locked c
    // has to keep its address because its owner may hold a pointer, so the larger range stays at
    // 20,000. Purge level 3 changes nothing there: the lock also keeps the block from being purged
    // to make room.
    EXPECT_EQ(big != 0, c.succeeds);
    EXPECT_TRUE(Holds(a, 1));
    EXPECT_TRUE(Holds(cc, 3));
    if (c.succeeds) {
      EXPECT_EQ(Offset(cc), kFirstUsable + 20000);
      EXPECT_EQ(Offset(big), kFirstUsable + 40000);
      EXPECT_EQ(g_hookCalls, std::vector<int>({0}));
      EXPECT_EQ(LastLibraryError, "");
    } else {
      EXPECT_EQ(Offset(cc), kFirstUsable + 40000);
      EXPECT_EQ(LastLibraryError, "Out of memory, I need 22000 bytes\n");
    }
    // The next case calls InitMemory again, so this one's exit hooks run first. The error text is
    // cleared because a successful case expects it empty.
    RunExitHooks();
    SetErrorsFatal(true);
    LastLibraryError.clear();
  }
}

TEST_F(MemoryHandlesTest, PurgingGoesFromLevelThreeDownAndNeverTouchesLevelZeroOrLocked) {
  InitMemory();
  SetErrorsFatal(false);
  g_hookCalls.clear();
  MoveHook = RecordMoveHook;
  MemHandle level[4];
  // Four blocks of 15,000 and one of 3,000 take 63,000 of the 63,536 bytes. The index is also the
  // purge level.
  for (uint32_t l = 0; l < 4; ++l) level[l] = AllocHandle(15000, l);
  MemHandle locked3 = AllocHandle(3000, kHandleLocked | 3);
  ASSERT_TRUE(level[0] && level[1] && level[2] && level[3] && locked3);
  Fill(level[0], 9);
  // 536 bytes are left; each request needs one more level thrown away.
  struct Step {
    uint32_t size;
    bool succeeds;
    bool alive[4];
  } steps[] = {
      {15000, true, {true, true, true, false}},
      {15000, true, {true, true, false, false}},
      {15000, true, {true, false, false, false}},
      {15000, false, {true, false, false, false}},
  };
  int n = 0;
  // The new blocks have level 0, so a later step cannot throw them away. After the third step
  // everything left is at level 0 or locked, and the fourth request fails.
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    EXPECT_EQ(AllocHandle(s.size, 0) != 0, s.succeeds);
    for (int l = 0; l < 4; ++l) EXPECT_EQ(HandleAddress(level[l]) != nullptr, s.alive[l]) << "level " << l;
    EXPECT_NE(HandleAddress(locked3), nullptr);
  }
  EXPECT_TRUE(Holds(level[0], 9));
  // Just the 1s are counted, since compactions report to the same hook.
  EXPECT_EQ(std::count(g_hookCalls.begin(), g_hookCalls.end(), 1), 3);
  // Purged records stay valid: owners see address 0 and the size asked for.
  EXPECT_EQ(GetHandleSize(level[3]), 15000u);
  Dump d = DumpNow();
  ASSERT_EQ(d.lists["Purged"].size(), 3u);
  EXPECT_EQ(d.lists["Purged"][0].handle, level[1]);  // the last purged is at the head
  EXPECT_EQ(d.lists["Purged"][0].address, 0u);
  // A purged handle keeps its record until it is freed.
  FreeHandle(level[3]);
  EXPECT_EQ(DumpNow().lists["Purged"].size(), 2u);
}

TEST_F(MemoryHandlesTest, PurgeHandlesLevelZeroCountsAsOne) {
  InitMemory();
  MemHandle h0 = AllocHandle(100, 0), h1 = AllocHandle(100, 1), l1 = AllocHandle(100, 1);
  LockHandle(l1);
  PurgeHandles(0);
  EXPECT_NE(HandleAddress(h0), nullptr);
  EXPECT_EQ(HandleAddress(h1), nullptr);
  EXPECT_NE(HandleAddress(l1), nullptr);
  // A direct purge throws a locked handle away too, and unlocks it.
  PurgeHandle(l1);
  EXPECT_EQ(HandleAddress(l1), nullptr);
  EXPECT_EQ(GetHandleAttributes(l1) & kHandleLocked, 0u);
  // Purging twice, or purging handle 0, has no effect. Locking a purged handle gives null, so a
  // caller must check the address before using it.
  PurgeHandle(l1);
  PurgeHandle(0);
  EXPECT_EQ(LockHandle(h1), nullptr);
}

TEST_F(MemoryHandlesTest, FreeingBetweenTwoFreeRangesLeavesOneRange) {
  InitMemory();
  MemHandle a = AllocHandle(1000, 0), b = AllocHandle(1000, 0), c = AllocHandle(1000, 0), d = AllocHandle(1000, 0);
  ASSERT_TRUE(a && b && c && d);
  FreeHandle(a);
  FreeHandle(c);
  Dump before = DumpNow();
  ASSERT_EQ(before.lists["Free"].size(), 3u);  // a's, c's and the rest above d
  // Three pieces of 1,000 bytes have to join here. Merging with one neighbour alone would leave
  // two ranges side by side, and a request for 3,000 would not fit either of them.
  FreeHandle(b);
  Dump after = DumpNow();
  ASSERT_EQ(after.lists["Free"].size(), 2u);  // the one below d, and the one above it
  EXPECT_EQ(after.lists["Free"][0].address, kFirstUsable);
  EXPECT_EQ(after.lists["Free"][0].size, 3000u);
  EXPECT_EQ(after.lists["Free"][0].attributes, 1u);  // owned by the bottom sentinel
  FreeHandle(d);
  Dump last = DumpNow();
  ASSERT_EQ(last.lists["Free"].size(), 1u);
  EXPECT_EQ(last.lists["Free"][0].size, kChunk - kFirstUsable);
}

TEST_F(MemoryHandlesTest, AStaleFreeOfARecordNowHoldingAFreeRangeIsIgnored) {
  InitMemory();
  MemHandle a = AllocHandle(1000, 0), x = AllocHandle(1000, 0), y = AllocHandle(1000, 0), z = AllocHandle(1000, 0);
  ASSERT_TRUE(a && x && y && z);
  Fill(x, 3);
  Fill(z, 9);
  FreeHandle(a);
  FreeHandle(y);  // its free range takes the record a had
  Dump before = DumpNow();
  // By now the handle names a free range. Its attributes are compared below because they hold the
  // range's owner, which a purge level written by the stale handle would overwrite.
  FreeHandle(a);
  EXPECT_EQ(LockHandle(a), nullptr);  // nor may a stale handle lock or size a range
  EXPECT_EQ(GetHandleSize(a), 0u);
  SetHandlePurgeLevel(a, 3);
  Dump after = DumpNow();
  ASSERT_EQ(after.lists["Free"].size(), before.lists["Free"].size());
  for (size_t i = 0; i < after.lists["Free"].size(); ++i) {
    EXPECT_EQ(after.lists["Free"][i].address, before.lists["Free"][i].address) << i;
    EXPECT_EQ(after.lists["Free"][i].size, before.lists["Free"][i].size) << i;
    EXPECT_EQ(after.lists["Free"][i].attributes, before.lists["Free"][i].attributes) << i;
  }
  MemHandle b = AllocHandle(1000, 0), c = AllocHandle(1000, 0), d = AllocHandle(5000, 0);
  ASSERT_TRUE(b && c && d);
  EXPECT_TRUE(Holds(x, 3));
  EXPECT_TRUE(Holds(z, 9));
  EXPECT_EQ(DumpNow().lists["Used"].size(), 7u);  // two sentinels and five blocks
}

TEST_F(MemoryHandlesTest, OutOfMemoryWithErrorsFatalWritesTheReportAndExits55) {
  InitMemory();
  AllocHandle(1000, 0);
  // 65,536 less the first 2,000 bytes and the block of 1,000 leaves the 62,536 of the report.
  EXPECT_EQ(ExitCodeOf([] { AllocHandle(70000, 0); }), 55);
  std::string log = LogText();
  size_t report = log.find("Total free mem with purging 62536\nUsed handle list\n");
  size_t message = log.find("Out of memory, I need 70000 bytes\n");
  ASSERT_NE(report, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  EXPECT_LT(report, message);
  EXPECT_NE(log.find("Free memory list\n"), std::string::npos);
  EXPECT_EQ(SuperChunkStart(), nullptr);  // the exit released the chunk
}

TEST_F(MemoryHandlesTest, OutOfMemoryWithErrorsNotFatalReturnsNone) {
  InitMemory();
  // The call returns the setting it replaces: true here, and false at the end, where fatal errors
  // are switched on again.
  EXPECT_TRUE(SetErrorsFatal(false));
  EXPECT_EQ(AllocHandle(70000, 0), 0u);
  EXPECT_EQ(LastLibraryError, "Out of memory, I need 70000 bytes\n");
  EXPECT_EQ(AllocPointer(70001), nullptr);
  EXPECT_EQ(LastLibraryError, "Out of memory, I need 70016 bytes\n");
  // The message names the space needed: 70,001 + 8 rounds up to 70,016. With 0xFFFFFFFF a 32-bit
  // sum would wrap to 7 and round to 8, which would fit; the expected 4,294,967,304 shows that the
  // sum is kept wider.
  EXPECT_EQ(AllocPointer(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(LastLibraryError, "Out of memory, I need 4294967304 bytes\n");
  EXPECT_EQ(LogText(), "");  // no report while errors are not fatal
  EXPECT_FALSE(SetErrorsFatal(true));
}

TEST_F(MemoryHandlesTest, ZeroSizesGiveNoneWithoutAnError) {
  InitMemory();
  EXPECT_EQ(AllocPointer(0), nullptr);
  EXPECT_EQ(AllocHandle(0, 0), 0u);
  EXPECT_EQ(AllocHandle(0, kHandleFixed | kHandleLocked), 0u);
  EXPECT_EQ(LastLibraryError, "");
}

TEST_F(MemoryHandlesTest, RecordsGrowBy500WhenThePoolRunsDry) {
  // This must be set before InitMemory, which makes the first records from it. Thirty blocks need
  // more than ten records, so the pool grows once, to 510.
  HandleRecordCount = 10;
  InitMemory();
  std::vector<MemHandle> handles;
  for (int i = 0; i < 30; ++i) {
    handles.push_back(AllocHandle(16, 0));
    ASSERT_TRUE(handles.back());
    Fill(handles.back(), static_cast<uint8_t>(i));
  }
  EXPECT_EQ(HandleRecordCount, 510u);
  for (size_t i = 0; i < handles.size(); i += 2) FreeHandle(handles[i]);
  for (size_t i = 1; i < handles.size(); i += 2) EXPECT_TRUE(Holds(handles[i], static_cast<uint8_t>(i)));
  CompactHandles();
  for (size_t i = 1; i < handles.size(); i += 2) EXPECT_TRUE(Holds(handles[i], static_cast<uint8_t>(i)));
  // Ten records of 20 bytes fill the first 200 bytes, and compaction brings the lowest remaining
  // block down to them. The 500 records added later do not lie below it.
  EXPECT_EQ(Offset(handles[1]), 200u);
}

TEST_F(MemoryHandlesTest, LocksDoNotNestAndPurgeLevelsReplace) {
  InitMemory();
  MemHandle h = AllocHandle(40, 0x10050002);
  EXPECT_EQ(LockHandle(h), HandleAddress(h));
  LockHandle(h);
  // One unlock undoes both locks, so code that shares a handle cannot rely on its own lock after
  // another user's unlock.
  UnlockHandle(h);
  EXPECT_EQ(GetHandleAttributes(h), 0x10050002u);
  // Level 1 takes the place of level 2; joining the bits would give 3. The id 0x1005 is kept.
  SetHandlePurgeLevel(h, 1);
  EXPECT_EQ(GetHandleAttributes(h), 0x10050001u);
  FreeHandle(h);
  EXPECT_EQ(GetHandleSize(h), 0u);  // back in the pool
  FreeHandle(h);                    // a second free is ignored
}

TEST_F(MemoryHandlesTest, StartUpFailuresAreFatal) {
  struct Case {
    uint32_t request, records;
    const char* message;
  } cases[] = {
      {4096, 100, "Super chunk is < 64K\n"},
      {65536, 3277, "Can't allocate default handle array\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case ends in an exit, so the host starts afresh, and the old log is removed because the
    // comparison is with the whole text.
    std::remove((root_ + "/LogFile.Txt").c_str());
    SuperChunkRequest = c.request;
    HandleRecordCount = c.records;
    host::test::Start(root_, "quelldemo");
    EXPECT_EQ(ExitCodeOf([] { InitMemoryHandles(); }), 55);
    EXPECT_EQ(LogText(), c.message);
    EXPECT_EQ(SuperChunkStart(), nullptr);
  }
}

TEST_F(MemoryHandlesTest, ErrorsAreRecordedAndFatalOnlyWhileErrorsAreFatal) {
  SetErrorsFatal(false);
  RecordLibraryError(nullptr);
  EXPECT_EQ(LastLibraryError, "");
  RecordLibraryError("Empty file\n");
  EXPECT_EQ(LastLibraryError, "Empty file\n");
  EXPECT_EQ(LogText(), "");
  SetErrorsFatal(true);
  EXPECT_EQ(ExitCodeOf([] { RecordLibraryError("File not found\n"); }), 55);
  EXPECT_EQ(LogText(), "File not found\n");
  host::test::Start(root_, "quelldemo");
  // A null message still exits with 55 but adds no text, so the log holds just the error before
  // it.
  EXPECT_EQ(ExitCodeOf([] { FatalLibraryError(nullptr); }), 55);
  EXPECT_EQ(LogText(), "File not found\n");
}

namespace {
std::vector<int> g_exitOrder;
}

// A part registered later may build on an earlier one, so it has to be shut down before it.
TEST_F(MemoryHandlesTest, ExitHooksRunLastRegisteredFirst) {
  g_exitOrder.clear();
  RegisterExitHook([] { g_exitOrder.push_back(1); });
  RegisterExitHook([] { g_exitOrder.push_back(2); });
  RegisterExitHook([] { g_exitOrder.push_back(3); });
  EXPECT_EQ(ExitCodeOf([] { ExitProcess(0); }), 0);
  EXPECT_EQ(g_exitOrder, std::vector<int>({3, 2, 1}));
}
