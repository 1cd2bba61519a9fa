// Memory handles: one super chunk from the system, carved into handle records at
// its start and blocks after them. Used blocks are kept in address order between
// two sentinels; free ranges are kept in address order, each naming the used
// handle that precedes it in memory, so a new block links in after that owner.
#include "lib/Memory.h"

#include <cstring>
#include <new>
#include <vector>

#include "host/windows.h"
#include "lib/ExitHooks.h"
#include "lib/Files.h"
#include "lib/Numbers.h"

// InitMemoryHandles carves this many 20-byte records, 10,000 bytes for 500. ExtendRecords raises
// it, so a later initialisation carves the larger number.
uint32_t HandleRecordCount = 500;
uint32_t SuperChunkRequest = 4 * 1024 * 1024;
uint32_t OsReserve = 65536;
void (*MoveHook)(int what) = nullptr;
std::string LastLibraryError;

namespace {

// A record is on one list at most: used, purged or free ranges, which are circular and doubly
// linked, or the pool, which is linked through next alone.
struct HandleRecord {
  uint32_t address;     // offset from the start of the usable area; 0 while purged
  uint32_t size;        // as asked for
  uint32_t attributes;  // for a free range: the owner handle
  MemHandle next;
  MemHandle previous;
};
static_assert(sizeof(HandleRecord) == 20, "a handle record is five 32-bit words");

// Handles 1 to 4 are list heads kept outside the chunk: kBottom and kTop end the used list,
// kPurged and kFree each close a ring of their own. Records for the pool start at 5.
constexpr MemHandle kBottom = 1, kTop = 2, kPurged = 3, kFree = 4, kFirstRecord = 5;
constexpr uint32_t kSentinelAttributes = 0xFFFE00C0;
constexpr uint32_t kRecordsPerExtension = 500;
constexpr uint32_t kExtensionBytes = kRecordsPerExtension * sizeof(HandleRecord);  // 10,000
constexpr uint32_t kMinimumChunk = 65536;
constexpr uint32_t kPointerHeader = kBlockAlign;  // the handle, then padding

HandleRecord g_sentinels[4];
HGLOBAL g_chunkBlock = nullptr;
uint8_t* g_start = nullptr;
uint32_t g_usable = 0;
HandleRecord* g_chunkRecords = nullptr;
uint32_t g_chunkRecordCount = 0;
// Extension blocks come from the system, not the super chunk. The vector holds pointers to them,
// so growing it moves no record, and a HandleRecord pointer stays good while TakeRecord extends.
std::vector<HandleRecord*> g_extensions;
MemHandle g_pool = 0;
bool g_errorsFatal = true;
// Which records hold free ranges: a range's attributes name its owner, so they cannot tell it
// from a used record, and a stale handle that names one must be refused.
std::vector<bool> g_rangeRecords;

// Works in 64 bits so that a size near the 32-bit limit does not wrap: 13 gives 16, 0xFFFFFFFF
// gives 0x100000000.
uint64_t Rounded(uint64_t n) { return (n + kBlockAlign - 1) & ~static_cast<uint64_t>(kBlockAlign - 1); }

// Finds the record by number: sentinels, then the chunk's records, then the extensions. With 500
// chunk records, handle 505 has i = 500, which becomes 0 and names the first record of the first
// extension. Numbers outside these, 0 included, give null.
HandleRecord* Rec(MemHandle h) {
  if (h >= kBottom && h < kFirstRecord) return &g_sentinels[h - kBottom];
  if (h < kFirstRecord) return nullptr;
  uint32_t i = h - kFirstRecord;
  if (i < g_chunkRecordCount) return &g_chunkRecords[i];
  i -= g_chunkRecordCount;
  uint32_t block = i / kRecordsPerExtension;
  if (block < g_extensions.size()) return &g_extensions[block][i % kRecordsPerExtension];
  return nullptr;
}

bool IsRange(MemHandle h) { return h < g_rangeRecords.size() && g_rangeRecords[h]; }

void MarkRange(MemHandle h, bool range) {
  if (h >= g_rangeRecords.size()) g_rangeRecords.resize(h + 1, false);
  g_rangeRecords[h] = range;
}

// A record a caller may name: not a sentinel, not in the free-record pool, not a free range.
HandleRecord* UserRecord(MemHandle h) {
  if (h < kFirstRecord || IsRange(h)) return nullptr;
  HandleRecord* r = Rec(h);
  return (r && r->attributes != kFreeRecordMark) ? r : nullptr;
}

// Puts the record at the head of the pool, so the number freed last is the next one taken. The
// mark makes UserRecord refuse it until then.
void ReturnRecord(MemHandle h) {
  HandleRecord* r = Rec(h);
  *r = HandleRecord{0, 0, kFreeRecordMark, g_pool, 0};
  MarkRange(h, false);
  g_pool = h;
}

HandleRecord* MakeRecords(void* memory, uint32_t count) {
  auto* records = static_cast<HandleRecord*>(memory);
  for (uint32_t i = 0; i < count; ++i) new (records + i) HandleRecord{};
  return records;
}

void ExtendRecords() {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, kExtensionBytes);
  if (!block) FatalLibraryError("No more handles\n");
  auto* records = MakeRecords(block, kRecordsPerExtension);
  MemHandle base = kFirstRecord + g_chunkRecordCount + static_cast<uint32_t>(g_extensions.size()) * kRecordsPerExtension;
  g_extensions.push_back(records);
  HandleRecordCount += kRecordsPerExtension;
  // Returned from last to first, so that the lowest number ends up at the pool's head and is taken
  // first.
  for (uint32_t i = kRecordsPerExtension; i-- > 0;) ReturnRecord(base + i);
}

MemHandle TakeRecord() {
  if (!g_pool) ExtendRecords();
  MemHandle h = g_pool;
  HandleRecord* r = Rec(h);
  g_pool = r->next;
  *r = HandleRecord{0, 0, 0, 0, 0};
  return h;
}

MemHandle TakeRangeRecord(uint32_t address, uint32_t size, MemHandle owner) {
  MemHandle h = TakeRecord();
  *Rec(h) = HandleRecord{address, size, owner, 0, 0};
  MarkRange(h, true);
  return h;
}

void LinkAfter(MemHandle after, MemHandle h) {
  HandleRecord* a = Rec(after);
  HandleRecord* r = Rec(h);
  r->previous = after;
  r->next = a->next;
  Rec(a->next)->previous = h;
  a->next = h;
}

void Unlink(MemHandle h) {
  HandleRecord* r = Rec(h);
  if (!r->next) return;
  Rec(r->previous)->next = r->next;
  Rec(r->next)->previous = r->previous;
  r->next = r->previous = 0;
}

// Takes [a, a + length) out of the free range that holds it; the range is then owned by owner.
void TakeBytes(uint32_t a, uint32_t length, MemHandle owner) {
  if (Rec(kFree)->next == kFree) FatalLibraryError("Tried to free memory when no memory is free!\n");
  MemHandle h = Rec(kFree)->next;
  for (; h != kFree; h = Rec(h)->next) {
    HandleRecord* r = Rec(h);
    if (a >= r->address && a - r->address < r->size) break;
  }
  if (h == kFree) FatalLibraryError("Requested memory range to free is not in the free list\n");
  HandleRecord* r = Rec(h);
  r->attributes = owner;
  // A cut that does not begin at the range's start keeps only the front part, so it must run to
  // the range's end, as a fixed block does: 16 bytes off a 104-byte range at 10000 begin at 10088
  // and leave 88.
  if (a != r->address) {
    r->size = a - r->address;
  } else if (r->size > length) {
    r->address += length;
    r->size -= length;
  } else {
    Unlink(h);
    ReturnRecord(h);
  }
}

// Gives [a, a + length) back to the free ranges, merging with its neighbours.
void GiveBytes(uint32_t a, uint32_t length, MemHandle owner) {
  if (a == 0) FatalLibraryError("Releasing a purged handle!\n");
  // Callers may pass the size as asked for, but neighbours meet only at the rounded length that
  // the block occupies.
  length = static_cast<uint32_t>(Rounded(length));
  MemHandle next = Rec(kFree)->next;
  while (next != kFree && Rec(next)->address <= a) next = Rec(next)->next;
  MemHandle prev = Rec(next)->previous;
  if (prev != kFree && Rec(prev)->address + Rec(prev)->size == a) {
    HandleRecord* p = Rec(prev);
    p->size += length;
    // The range behind a freed block names that block as its owner. Merging it and writing the new
    // owner replaces the name before the block's record goes back to the pool.
    p->attributes = owner;
    if (next != kFree && Rec(next)->address == p->address + p->size) {
      p->size += Rec(next)->size;
      Unlink(next);
      ReturnRecord(next);
    }
  } else if (next != kFree && Rec(next)->address == a + length) {
    HandleRecord* n = Rec(next);
    n->address = a;
    n->size += length;
    n->attributes = owner;
  } else {
    LinkAfter(prev, TakeRangeRecord(a, length, owner));
  }
}

void OutOfMemory(uint64_t rounded) {
  if (g_errorsFatal) DumpHandles();
  char digits[24];
  std::string message = "Out of memory, I need ";
  // FormatDecimal takes 32 bits, so a larger number is split: 4294967296 prints 4, then 294967296
  // with 0x8009, which is nine digits with leading zeros kept.
  if (rounded > 0xFFFFFFFFu) {
    FormatDecimal(static_cast<uint32_t>(rounded / 1000000000u), digits, 0);
    message += digits;
    FormatDecimal(static_cast<uint32_t>(rounded % 1000000000u), digits, 0x8009);
  } else {
    FormatDecimal(static_cast<uint32_t>(rounded), digits, 0);
  }
  message += digits;
  message += " bytes\n";
  RecordLibraryError(message.c_str());
}

void ResetLists() {
  for (HandleRecord& s : g_sentinels) s = HandleRecord{0, 0, kSentinelAttributes, 0, 0};
  Rec(kBottom)->next = Rec(kBottom)->previous = kTop;
  Rec(kTop)->next = Rec(kTop)->previous = kBottom;
  Rec(kPurged)->next = Rec(kPurged)->previous = kPurged;
  Rec(kFree)->next = Rec(kFree)->previous = kFree;
}

void DumpLine(uint32_t number, MemHandle h) {
  const HandleRecord* r = Rec(h);
  char line[61];
  std::memset(line, ' ', 59);
  line[59] = '\n';
  line[60] = 0;
  const uint32_t kFill = 0x8000 | 0x4000;
  FormatHex(number, line + 0, kFill | 4);
  FormatHex(h, line + 5, kFill | 8);
  FormatHex(r->address, line + 14, kFill | 8);
  FormatHex(r->attributes & 0xFFFF, line + 23, kFill | 4);
  FormatHex(r->attributes >> 16, line + 28, kFill | 4);
  FormatHex(r->size, line + 33, kFill | 8);
  FormatHex(r->previous, line + 42, kFill | 8);
  FormatHex(r->next, line + 51, kFill | 8);
  AppendToLog(line);
}

void DumpList(MemHandle first, MemHandle last) {
  AppendToLog("#     Handle    Addr   Attr  ID    Size     Prev     Next\n");
  uint32_t number = 1;
  for (MemHandle h = first;; h = Rec(h)->next) {
    DumpLine(number++, h);
    if (h == last) break;
  }
}

}  // namespace

// ---- the super chunk

void InitMemoryHandles() {
  if (g_chunkBlock) ReleaseSuperChunk();
  HGLOBAL reserve = GlobalAlloc(GMEM_FIXED, OsReserve);
  if (!reserve) FatalLibraryError("Can't allocate minimum OS memory chunk\n");
  uint32_t got = SuperChunkRequest;
  HGLOBAL chunk = got ? GlobalAlloc(GMEM_FIXED, got) : nullptr;
  if (!chunk && got) {
    // Find about the largest block the system will give.
    uint32_t low = 0, upper = got, step = got / 2;
    // Bisects between low, the largest size granted, and upper, the smallest refused. Each trial
    // is freed at once, so two are never held together. From 4 MiB the first trial is 2 MiB and,
    // if that is granted, the next is 3 MiB. It ends with the two less than 2 KiB apart.
    do {
      if (HGLOBAL trial = GlobalAlloc(GMEM_FIXED, low + step)) {
        low += step;
        GlobalFree(trial);
      } else {
        upper = low + step;
      }
      step = (upper - low) / 2;
    } while (step >= 1024);
    got = low;
    chunk = low ? GlobalAlloc(GMEM_FIXED, low) : nullptr;
  }
  GlobalFree(reserve);
  if (!chunk) FatalLibraryError("Can't allocate super chunk\n");
  g_chunkBlock = chunk;
  RegisterExitHook(ReleaseSuperChunk);
  if (got < kMinimumChunk) FatalLibraryError("Super chunk is < 64K\n");

  auto base = reinterpret_cast<uintptr_t>(chunk);
  // The start is rounded up and the size down to a multiple of 8, so that an offset divisible by 8
  // is also an aligned address.
  uintptr_t start = (base + kBlockAlign - 1) & ~static_cast<uintptr_t>(kBlockAlign - 1);
  uint32_t usable = static_cast<uint32_t>(got - (start - base)) & ~(kBlockAlign - 1);
  if (usable <= static_cast<uint64_t>(HandleRecordCount) * sizeof(HandleRecord))
    FatalLibraryError("Can't allocate default handle array\n");

  g_start = reinterpret_cast<uint8_t*>(start);
  g_usable = usable;
  g_chunkRecords = MakeRecords(g_start, HandleRecordCount);
  g_chunkRecordCount = HandleRecordCount;
  g_pool = 0;
  g_rangeRecords.clear();
  for (uint32_t i = g_chunkRecordCount; i-- > 0;) ReturnRecord(kFirstRecord + i);

  ResetLists();
  uint32_t first = static_cast<uint32_t>(Rounded(static_cast<uint64_t>(HandleRecordCount) * sizeof(HandleRecord)));
  // kBottom stands for the record array, so that CompactHandles packs the first block right behind
  // it, at 10000 with 500 records. kTop begins where the usable area ends.
  Rec(kBottom)->size = first;
  Rec(kTop)->address = usable;
  Rec(kTop)->size = 0xFFFFFFFFu - usable;
  if (usable > first) {
    LinkAfter(kFree, TakeRangeRecord(first, usable - first, kBottom));
  }
}

void ReleaseSuperChunk() {
  for (HandleRecord* block : g_extensions) GlobalFree(block);
  g_extensions.clear();
  if (g_chunkBlock) GlobalFree(g_chunkBlock);
  g_chunkBlock = nullptr;
  g_start = nullptr;
  g_usable = 0;
  g_chunkRecords = nullptr;
  g_chunkRecordCount = 0;
  g_pool = 0;
  g_rangeRecords.clear();
  ResetLists();
}

uint8_t* SuperChunkStart() { return g_start; }
uint32_t SuperChunkSize() { return g_usable; }

// ---- handles

MemHandle AllocHandle(uint32_t size, uint32_t attributes) {
  if (size == 0) return 0;
  uint64_t rounded = Rounded(size);
  if (!g_start || rounded > 0xFFFFFFFFu) {
    OutOfMemory(rounded);
    return 0;
  }
  uint32_t r = static_cast<uint32_t>(rounded);
  // Taken before the search and put on no list yet, so the purges and compactions below pass it
  // by.
  MemHandle h = TakeRecord();
  *Rec(h) = HandleRecord{0, size, attributes, 0, 0};
  bool fixed = attributes & kHandleFixed;
  // Each pass tries harder: 0 only searches, 1 compacts, and 2 to 4 purge from level 3, 2 and 1
  // upwards and compact again. Blocks purged on the way stay purged even if the allocation fails.
  for (int pass = 0; pass < 5; ++pass) {
    if (pass >= 2) PurgeHandles(static_cast<uint32_t>(5 - pass));
    if (pass >= 1) CompactHandles();
    // First fit, from the highest range down for fixed blocks and from the lowest up for the
    // others, which keeps blocks that cannot move away from those that compaction slides down.
    MemHandle range = fixed ? Rec(kFree)->previous : Rec(kFree)->next;
    while (range != kFree && Rec(range)->size < r) range = fixed ? Rec(range)->previous : Rec(range)->next;
    if (range == kFree) continue;
    HandleRecord* f = Rec(range);
    uint32_t a = fixed ? f->address + f->size - r : f->address;
    // Read before TakeBytes, which may return the range's record to the pool. A movable block sits
    // at the range's front and becomes the owner of what is left; a fixed one sits at its end, so
    // the old owner still precedes the rest.
    MemHandle owner = f->attributes;
    LinkAfter(owner, h);
    Rec(h)->address = a;
    TakeBytes(a, r, fixed ? owner : h);
    return h;
  }
  ReturnRecord(h);
  OutOfMemory(rounded);
  return 0;
}

void FreeHandle(MemHandle handle) {
  HandleRecord* r = UserRecord(handle);
  if (!r) return;
  if (r->address) {
    MemHandle prev = r->previous;
    Unlink(handle);
    GiveBytes(r->address, r->size, prev);
  } else {
    Unlink(handle);
  }
  ReturnRecord(handle);
}

// Locks are not counted: one UnlockHandle undoes any number of them. A purged handle gets the lock
// bit too, but the result is null.
void* LockHandle(MemHandle handle) {
  HandleRecord* r = UserRecord(handle);
  if (!r) return nullptr;
  r->attributes |= kHandleLocked;
  return r->address ? g_start + r->address : nullptr;
}

void UnlockHandle(MemHandle handle) {
  if (HandleRecord* r = UserRecord(handle)) r->attributes &= ~kHandleLocked;
}

void* HandleAddress(MemHandle handle) {
  HandleRecord* r = UserRecord(handle);
  return (r && r->address) ? g_start + r->address : nullptr;
}

// Level 0 keeps PurgeHandles away from the block, while 3 is the first to go when memory runs
// short. Higher bits are dropped, so 4 means 0.
void SetHandlePurgeLevel(MemHandle handle, uint32_t level) {
  if (HandleRecord* r = UserRecord(handle)) r->attributes = (r->attributes & ~kPurgeLevelMask) | (level & kPurgeLevelMask);
}

uint32_t GetHandleSize(MemHandle handle) {
  HandleRecord* r = UserRecord(handle);
  return r ? r->size : 0;
}

uint32_t GetHandleAttributes(MemHandle handle) {
  HandleRecord* r = UserRecord(handle);
  return r ? r->attributes : 0;
}

// ---- pointers: fixed handles that carry their handle in front of the block

void* AllocPointer(uint32_t size) {
  if (size == 0) return nullptr;
  if (size > 0xFFFFFFFFu - kPointerHeader) {
    OutOfMemory(Rounded(static_cast<uint64_t>(size) + kPointerHeader));
    return nullptr;
  }
  MemHandle h = AllocHandle(size + kPointerHeader, kHandleFixed);
  if (!h) return nullptr;
  uint8_t* block = g_start + Rec(h)->address;
  // Only the header is cleared; the caller's bytes hold whatever the range held before. Eight
  // bytes of header keep the returned address aligned.
  std::memset(block, 0, kPointerHeader);
  // Stored low byte first: handle 505 (0x1F9) becomes F9 01 00 00, which FreePointer puts together
  // again.
  for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(h >> (8 * i));
  return block + kPointerHeader;
}

void FreePointer(void* address) {
  if (!address || !g_start) return;
  auto* block = static_cast<uint8_t*>(address) - kPointerHeader;
  if (block < g_start || block >= g_start + g_usable) return;
  MemHandle h = 0;
  for (int i = 0; i < 4; ++i) h |= static_cast<MemHandle>(block[i]) << (8 * i);
  HandleRecord* r = UserRecord(h);
  // The number read back counts only if its record places a block at this very address; otherwise
  // the call does nothing.
  if (!r || g_start + r->address != block) return;
  FreeHandle(h);
}

// ---- purging and compaction

void PurgeHandle(MemHandle handle) {
  HandleRecord* r = UserRecord(handle);
  if (!r || !r->address) return;
  if (MoveHook) MoveHook(1);
  // A purge by handle overrides the lock; it is PurgeHandles that leaves locked blocks out.
  r->attributes &= ~kHandleLocked;
  MemHandle prev = r->previous;
  Unlink(handle);
  GiveBytes(r->address, r->size, prev);
  r->address = 0;
  LinkAfter(kPurged, handle);
}

void PurgeHandles(uint32_t level) {
  // A threshold of 0 would take in the level 0 blocks, which are not to be purged here.
  if (level == 0) level = 1;
  for (MemHandle h = Rec(kBottom)->next; h != kTop;) {
    HandleRecord* r = Rec(h);
    // Read ahead, because PurgeHandle moves the record to the purged list and its next would then
    // lead the walk there.
    MemHandle next = r->next;
    if (!(r->attributes & kHandleLocked) && (r->attributes & kPurgeLevelMask) >= level) PurgeHandle(h);
    h = next;
  }
}

// Slides movable blocks down in address order, each to the end of the block before it. Locked and
// fixed blocks stay where they are, and later ones pack behind them.
void CompactHandles() {
  bool moved = false;
  MemHandle prev = kBottom;
  for (MemHandle h = Rec(kBottom)->next; h != kTop; h = Rec(h)->next) {
    HandleRecord* r = Rec(h);
    const HandleRecord* p = Rec(prev);
    uint32_t want = p->address + static_cast<uint32_t>(Rounded(p->size));
    if (!(r->attributes & (kHandleLocked | kHandleFixed)) && r->address != want) {
      if (!moved && MoveHook) MoveHook(0);
      moved = true;
      uint32_t old = r->address;
      // Giving back first joins the block to the gap in front, so that its new place starts a
      // range. After a 13-byte block at 10000, want is 10016; a 20-byte block at 10040 is given
      // back, 24 bytes are taken at 10016, and the range left, from 10040, is owned by h.
      GiveBytes(old, r->size, prev);
      TakeBytes(want, static_cast<uint32_t>(Rounded(r->size)), h);
      r->address = want;
      // The old and new places can overlap, hence memmove. The records lie outside the blocks, so
      // the bookkeeping above has left the bytes alone.
      std::memmove(g_start + want, g_start + old, r->size);
    }
    prev = h;
  }
}

void DumpHandles() {
  uint64_t total = 0;
  for (MemHandle f = Rec(kFree)->next; f != kFree; f = Rec(f)->next) total += Rec(f)->size;
  for (MemHandle h = Rec(kBottom)->next; h != kTop; h = Rec(h)->next) {
    const HandleRecord* r = Rec(h);
    if (!(r->attributes & kHandleLocked) && (r->attributes & kPurgeLevelMask)) total += Rounded(r->size);
  }
  AppendToLog("Total free mem with purging ");
  LogNumber(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total));
  AppendToLog("\nUsed handle list\n");
  DumpList(kBottom, kTop);
  AppendToLog("Purged handle list\n");
  if (Rec(kPurged)->next != kPurged) DumpList(Rec(kPurged)->next, Rec(kPurged)->previous);
  else AppendToLog("#     Handle    Addr   Attr  ID    Size     Prev     Next\n");
  AppendToLog("Free memory list\n");
  if (Rec(kFree)->next != kFree) DumpList(Rec(kFree)->next, Rec(kFree)->previous);
  else AppendToLog("#     Handle    Addr   Attr  ID    Size     Prev     Next\n");
}

// ---- errors

bool SetErrorsFatal(bool fatal) {
  bool old = g_errorsFatal;
  g_errorsFatal = fatal;
  return old;
}

// Does not return while errors are fatal. Otherwise the caller goes on and must report failure
// through its own result, as AllocHandle does with 0.
void RecordLibraryError(const char* message) {
  if (!message) return;
  LastLibraryError = message;
  if (g_errorsFatal) FatalLibraryError(message);
}

// Ignores g_errorsFatal and never returns, so callers need no check or exit path after it.
void FatalLibraryError(const char* message) {
  if (message) AppendToLog(message);
  ExitProcess(55);
}
