// Global and local memory. A fixed block's handle is its address, as on Windows; a
// movable block's handle is an id that GlobalLock turns into the address.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/winbase.h"
#include "kernel/Handles.h"

namespace host {
namespace {

// `size` is the size asked for, so a block of zero bytes keeps 0 here although one byte was
// allocated.
struct Block {
  void* data;
  size_t size;
  UINT flags;
  int locks;
};

// Guards both the map and the movable id counter below.
std::mutex g_memLock;
std::unordered_map<uintptr_t, Block> g_blocks;  // by handle value
uint32_t g_nextMovable = 0x10000;

// Movable handles are small ids; fixed handles are addresses.
bool IsMovableHandle(uintptr_t h) { return h >= 0x10000 && h < 0x80000000u && (h & 3) == 2; }

}  // namespace
}  // namespace host

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  using namespace host;
  // A request for zero bytes still gets a real address, and so a usable handle; GlobalSize answers
  // 0 for it.
  size_t n = bytes ? bytes : 1;
  void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_memLock);
  uintptr_t h;
  if (flags & GMEM_MOVEABLE) {
    do {
      // Ids run 0x10002, 0x10006, 0x1000A. Their low two bits are always 10, while malloc's
      // addresses are aligned, so IsMovableHandle can tell the two kinds apart.
      h = g_nextMovable | 2;
      g_nextMovable += 4;
      // Starts over before the ids reach 0x80000000, the limit in IsMovableHandle. After that, the
      // loop steps over ids still in use.
      if (g_nextMovable >= 0x7FFFFFF0u) g_nextMovable = 0x10000;
    } while (g_blocks.count(h));
  } else {
    h = reinterpret_cast<uintptr_t>(p);
  }
  g_blocks[h] = Block{p, bytes, flags, 0};
  return reinterpret_cast<HGLOBAL>(h);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags) {
  using namespace host;
  std::lock_guard<std::mutex> lock(g_memLock);
  auto it = g_blocks.find(reinterpret_cast<uintptr_t>(mem));
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A copy, since the map entry is erased below before the block is stored again. Its lock count
  // carries over.
  Block b = it->second;
  bool fixed = !IsMovableHandle(it->first);
  if (fixed && !(flags & GMEM_MOVEABLE) && bytes > b.size) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // a fixed block may not move
    return nullptr;
  }
  void* p = std::realloc(b.data, bytes ? bytes : 1);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Clears just the added tail: growing from 100 to 160 bytes zeroes bytes 100 to 159.
  if ((flags & GMEM_ZEROINIT) && bytes > b.size) std::memset(static_cast<char*>(p) + b.size, 0, bytes - b.size);
  b.data = p;
  b.size = bytes;
  g_blocks.erase(it);
  // A movable block keeps its id though its data may have moved. A fixed block's handle becomes
  // the new address, so the caller must go on with the returned handle.
  uintptr_t h = fixed ? reinterpret_cast<uintptr_t>(p) : reinterpret_cast<uintptr_t>(mem);
  g_blocks[h] = b;
  return reinterpret_cast<HGLOBAL>(h);
}

LPVOID GlobalLock(HGLOBAL mem) {
  using namespace host;
  std::lock_guard<std::mutex> lock(g_memLock);
  auto it = g_blocks.find(reinterpret_cast<uintptr_t>(mem));
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++it->second.locks;
  return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  using namespace host;
  std::lock_guard<std::mutex> lock(g_memLock);
  auto it = g_blocks.find(reinterpret_cast<uintptr_t>(mem));
  if (it == g_blocks.end() || it->second.locks == 0) {
    // Both cases answer FALSE; the last error tells an unknown handle from a block that was not
    // locked.
    SetLastError(it == g_blocks.end() ? ERROR_INVALID_HANDLE : NO_ERROR);
    return FALSE;
  }
  --it->second.locks;
  return it->second.locks > 0;
}

size_t GlobalSize(HGLOBAL mem) {
  using namespace host;
  std::lock_guard<std::mutex> lock(g_memLock);
  auto it = g_blocks.find(reinterpret_cast<uintptr_t>(mem));
  return it == g_blocks.end() ? 0 : it->second.size;
}

// Null means success, and the handle itself comes back on failure. A lock count above zero does
// not stop the free.
HGLOBAL GlobalFree(HGLOBAL mem) {
  using namespace host;
  if (!mem) return nullptr;
  std::lock_guard<std::mutex> lock(g_memLock);
  auto it = g_blocks.find(reinterpret_cast<uintptr_t>(mem));
  if (it == g_blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  // Freed and erased under one hold of the lock: malloc may hand the same address to another
  // thread at once, and that thread's GlobalAlloc must not register it before the old entry is
  // gone.
  std::free(it->second.data);
  g_blocks.erase(it);
  return nullptr;
}

size_t GlobalCompact(DWORD) {
  MEMORYSTATUS ms;
  GlobalMemoryStatus(&ms);
  return ms.dwAvailPhys;
}

// Dropping GMEM_MOVEABLE makes the handle the address itself, so a program can use it without a
// lock.
HLOCAL LocalAlloc(UINT flags, size_t bytes) { return GlobalAlloc(flags & ~GMEM_MOVEABLE, bytes); }
HLOCAL LocalFree(HLOCAL mem) { return GlobalFree(mem); }

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  std::memset(status, 0, sizeof *status);
  status->dwLength = sizeof *status;
  size_t total = 0, avail = 0;
  std::ifstream in("/proc/meminfo");
  std::string key;
  size_t kb;
  std::string unit;
  // Reads name, number and unit, and stops at the first entry that does not fit that pattern.
  while (in >> key >> kb >> unit) {
    if (key == "MemTotal:") total = kb * 1024;
    if (key == "MemAvailable:") avail = kb * 1024;
  }
  // With no total read, it reports 64 MiB, all of it free, which makes the load 0.
  if (!total) total = avail = 64u << 20;
  status->dwTotalPhys = total;
  status->dwAvailPhys = avail;
  // The percentage in use: 8000 in total with 2000 available gives 100 - 25 = 75.
  status->dwMemoryLoad = static_cast<DWORD>(total ? 100 - (avail * 100 / total) : 0);
  status->dwTotalPageFile = total;
  status->dwAvailPageFile = avail;
  status->dwTotalVirtual = 0x7FFE0000u;
  status->dwAvailVirtual = 0x7FFE0000u;
}
