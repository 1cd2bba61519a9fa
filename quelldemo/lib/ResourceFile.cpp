// The map of each open file is read whole, checked against the file (every group
// inside the map, every entry's data inside the file) and kept in a fixed handle:
// a load allocates, which may compact memory, and must still find its entry where
// it looked it up.
#include "lib/ResourceFile.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/crt.h"
#include "lib/ExitHooks.h"
#include "lib/Lzss.h"
#include "lib/Numbers.h"

namespace {

struct OpenFile {
  int fd;
  uint32_t groups;
  MemHandle map;
  uint32_t fileSize;
};

// The file starts with "QVRX", the group count and the map size. The map follows: a group is a
// type, a first id and an entry count, then its entries, each a location word, a stored size and a
// handle. All numbers are 32-bit, low byte first.
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kGroupHeaderSize = 12;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kReadBufferSize = 65536;

OpenFile g_files[kMaxResourceFiles];
int g_fileCount = 0;
// Reset to -1 when a file closes, because the indexes may shift.
int g_lastFile = -1;  // where the last lookup succeeded
Decompressor g_decompressors[4] = {};
bool g_closeHookRegistered = false;

uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool ReadAll(int fd, void* buffer, uint32_t length) {
  auto* p = static_cast<uint8_t*>(buffer);
  // _read may deliver less than asked and returns an int, so the read goes on in steps that fit
  // one. End of file before the full length counts as failure.
  while (length) {
    unsigned int step = length > 0x40000000u ? 0x40000000u : length;
    int got = _read(fd, p, step);
    if (got <= 0) return false;
    p += got;
    length -= static_cast<uint32_t>(got);
  }
  return true;
}

// Every group inside the map, every entry's data inside the file.
bool MapIsSound(const std::vector<uint8_t>& map, uint32_t groups, uint32_t fileSize) {
  uint64_t pos = 0;
  for (uint32_t g = 0; g < groups; ++g) {
    // pos never passes the map's end, so the subtraction can't wrap.
    if (map.size() - pos < kGroupHeaderSize) return false;
    uint32_t first = Get32(&map[pos + 4]);
    uint32_t count = Get32(&map[pos + 8]);
    pos += kGroupHeaderSize;
    // Dividing the space left avoids a product that could overflow: with 24 bytes left, a count of
    // 2 passes and 3 fails.
    if (count > (map.size() - pos) / kEntrySize) return false;
    // The group's last id must still fit in 32 bits.
    if (count && static_cast<uint64_t>(first) + count - 1 > 0xFFFFFFFFull) return false;
    for (uint32_t e = 0; e < count; ++e, pos += kEntrySize) {
      uint64_t offset = Get32(&map[pos]) & kEntryOffsetMask;
      uint64_t size = Get32(&map[pos + 4]);
      if (offset + size > fileSize) return false;
    }
  }
  return true;
}

uint8_t* MapOf(int file) { return static_cast<uint8_t*>(HandleAddress(g_files[file].map)); }

void SetEntryHandle(int file, uint32_t offset, MemHandle h) {
  if (uint8_t* map = MapOf(file)) Put32(map + offset + 8, h);
}

// Steps through the map without bounds checks, relying on MapIsSound having passed it. The offset
// handed to f is that of the entry, not of its group.
void ForEachEntry(int file, void (*f)(int file, uint32_t offset, uint8_t* map)) {
  uint8_t* map = MapOf(file);
  if (!map) return;
  uint32_t pos = 0;
  for (uint32_t g = 0; g < g_files[file].groups; ++g) {
    uint32_t count = Get32(map + pos + 8);
    pos += kGroupHeaderSize;
    for (uint32_t e = 0; e < count; ++e, pos += kEntrySize) f(file, pos, map);
  }
}

void RecordInvalid() { RecordLibraryError("Invalid Resource file!\n"); }

}  // namespace

int OpenDefaultResourceFile() {
  // The hook closes whatever files are open by then, including those opened by name through
  // OpenResourceFile, which registers none itself.
  if (!g_closeHookRegistered) {
    RegisterExitHook(CloseAllResourceFiles);
    g_closeHookRegistered = true;
  }
  return OpenResourceFile("QuelDemo.Rez");
}

int OpenResourceFile(const char* name) {
  if (g_fileCount >= kMaxResourceFiles) {
    RecordLibraryError("Resource map full!\n");
    return -1;
  }
  int fd = name ? _open(name, _O_RDONLY | _O_BINARY) : -1;
  if (fd < 0 && name) fd = _open(name, _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    RecordLibraryError("Can't open the resource file\n");
    return -1;
  }
  long length = _filelength(fd);
  uint8_t header[kHeaderSize];
  if (length < static_cast<long>(kHeaderSize) || length > 0xFFFFFFFFl || !ReadAll(fd, header, kHeaderSize) ||
      std::memcmp(header, "QVRX", 4) != 0) {
    _close(fd);
    RecordInvalid();
    return -1;
  }
  uint32_t fileSize = static_cast<uint32_t>(length);
  uint32_t groups = Get32(header + 4);
  uint32_t mapSize = Get32(header + 8);
  std::vector<uint8_t> map;
  // The length check above makes the file at least a header long, so the subtraction can't wrap.
  bool sound = mapSize > 0 && mapSize <= fileSize - kHeaderSize;
  if (sound) {
    // The map is read and checked in a temporary buffer, so a bad file never gets a fixed block.
    map.resize(mapSize);
    sound = ReadAll(fd, map.data(), mapSize) && MapIsSound(map, groups, fileSize);
  }
  if (!sound) {
    _close(fd);
    RecordInvalid();
    return -1;
  }
  MemHandle h = AllocHandle(mapSize, (kResourceMapId << 16) | kHandleFixed);
  if (!h) {
    _close(fd);
    return -1;
  }
  auto* live = static_cast<uint8_t*>(HandleAddress(h));
  std::memcpy(live, map.data(), mapSize);
  // The slot is filled before the count goes up, because ForEachEntry already needs it; a failure
  // further up leaves the table untouched.
  g_files[g_fileCount] = OpenFile{fd, groups, h, fileSize};
  // Handles are ours to fill in, whatever the file holds there.
  ForEachEntry(g_fileCount, [](int, uint32_t offset, uint8_t* m) { Put32(m + offset + 8, 0); });
  return g_fileCount++;
}

void CloseResourceFile(int index) {
  if (index < 0 || index >= g_fileCount) return;
  _close(g_files[index].fd);
  // The loaded handles are recorded in the map alone, so they are freed before it. Pointers into
  // this file's resources end here.
  ForEachEntry(index, [](int, uint32_t offset, uint8_t* map) {
    FreeHandle(Get32(map + offset + 8));
    Put32(map + offset + 8, 0);
  });
  FreeHandle(g_files[index].map);
  // Later files move down one place: after closing 0 of three, the former 1 and 2 are 0 and 1, so
  // indexes held by callers change meaning.
  for (int i = index; i + 1 < g_fileCount; ++i) g_files[i] = g_files[i + 1];
  --g_fileCount;
  g_lastFile = -1;
}

void CloseAllResourceFiles() {
  while (g_fileCount > 0) CloseResourceFile(g_fileCount - 1);
  // Lets the next OpenDefaultResourceFile register the hook again.
  g_closeHookRegistered = false;
}

int OpenResourceFileCount() { return g_fileCount; }

std::optional<ResourceEntry> LookupResourceEntry(uint32_t id, uint32_t type) {
  // Going from the newest file to the oldest is what lets a later file hide an earlier one's
  // resource.
  for (int file = g_fileCount - 1; file >= 0; --file) {
    const uint8_t* map = MapOf(file);
    if (!map) continue;
    uint32_t pos = 0;
    for (uint32_t g = 0; g < g_files[file].groups; ++g) {
      uint32_t groupType = Get32(map + pos);
      uint32_t first = Get32(map + pos + 4);
      uint32_t count = Get32(map + pos + 8);
      pos += kGroupHeaderSize;
      // Testing id >= first beforehand keeps the subtraction from wrapping. With first 100 and
      // count 5, id 103 is the entry 36 bytes into the group's entries.
      if (groupType == type && id >= first && id - first < count) {
        uint32_t at = pos + (id - first) * kEntrySize;
        g_lastFile = file;
        return ResourceEntry{file, at, Get32(map + at), Get32(map + at + 4), Get32(map + at + 8)};
      }
      pos += count * kEntrySize;
    }
  }
  char number[12];
  std::string message = "Resource #";
  FormatDecimal(id, number, 0);
  message += number;
  message += ", type #";
  FormatDecimal(type, number, 0);
  message += number;
  message += " not in map\n";
  RecordLibraryError(message.c_str());
  return std::nullopt;
}

// Returns the handle kept in the map entry if its block is still in memory, and otherwise reads
// the data from the file. The entry gets the new handle only after a complete load, so a failed
// one can be tried again.
MemHandle LoadResourceHandle(uint32_t id, uint32_t type) {
  std::optional<ResourceEntry> entry = LookupResourceEntry(id, type);
  if (!entry) return 0;
  if (entry->handle) {
    if (HandleAddress(entry->handle)) {
      // Level 0 undoes the purge level that ReleaseResource set.
      SetHandlePurgeLevel(entry->handle, 0);
      return entry->handle;
    }
    // The handle has no block any more, so it is given up and the data is read anew.
    FreeHandle(entry->handle);
    SetEntryHandle(entry->file, entry->offset, 0);
  }
  const OpenFile& file = g_files[g_lastFile];
  int fd = file.fd;
  uint32_t offset = entry->location & kEntryOffsetMask;
  uint32_t stored = entry->storedSize;
  // The upper half of the attributes carries an id for the memory block: resource 5 gives
  // 0x10050000.
  uint32_t attributes = ((0x1000u | id) & 0xFFFF) << 16;
  if (entry->location & kEntryFixed) attributes |= kHandleFixed;
  if (_lseek(fd, static_cast<long>(offset), SEEK_SET) != static_cast<long>(offset)) {
    RecordInvalid();
    return 0;
  }
  // The mask drops the fixed flag in bit 31: location 0x20000400 means slot 1 and offset 0x400.
  uint32_t slot = (entry->location >> kEntrySlotShift) & 3;
  Decompressor routine = slot ? g_decompressors[slot] : nullptr;
  MemHandle h = 0;
  if (routine) {
    uint8_t prefix[4];
    if (stored < 4 || !ReadAll(fd, prefix, 4)) {
      RecordInvalid();
      return 0;
    }
    uint32_t total = Get32(prefix);
    uint32_t remaining = stored - 4;
    // A stream can grow at most 144 bytes from 17; a larger length cannot be real.
    if (total == 0 || total > static_cast<uint64_t>(remaining) * 9) {
      RecordInvalid();
      return 0;
    }
    h = AllocHandle(total, attributes);
    if (!h) return 0;
    // Locked before the buffer is allocated, since that allocation may compact memory and move the
    // block.
    LockHandle(h);
    uint32_t bufferSize = remaining < kReadBufferSize ? remaining : kReadBufferSize;
    auto* buffer = static_cast<uint8_t*>(AllocPointer(bufferSize));
    if (!buffer) {
      FreeHandle(h);
      return 0;
    }
    auto* destination = static_cast<uint8_t*>(HandleAddress(h));
    int state = kDecodeCorrupt;
    bool first = true;
    bool read = true;
    while (remaining) {
      uint32_t chunk = remaining < bufferSize ? remaining : bufferSize;
      if (!ReadAll(fd, buffer, chunk)) {
        read = false;
        break;
      }
      // The routine gets the total length with the first chunk and 0 afterwards, so it must keep
      // its state between calls. 150000 bytes go in as 65536, 65536 and 18928; the state after the
      // last chunk decides.
      state = routine(destination, buffer, first ? total : 0, chunk);
      first = false;
      remaining -= chunk;
    }
    FreePointer(buffer);
    if (!read || state != kDecodeDone) {
      FreeHandle(h);
      RecordInvalid();
      return 0;
    }
    UnlockHandle(h);
  } else {
    if (stored == 0) {
      RecordInvalid();
      return 0;
    }
    h = AllocHandle(stored, attributes);
    if (!h) return 0;
    bool read = ReadAll(fd, LockHandle(h), stored);
    UnlockHandle(h);
    if (!read) {
      FreeHandle(h);
      RecordInvalid();
      return 0;
    }
  }
  SetEntryHandle(entry->file, entry->offset, h);
  return h;
}

void* LoadResourceLocked(uint32_t id, uint32_t type) {
  MemHandle h = LoadResourceHandle(id, type);
  return h ? LockHandle(h) : nullptr;
}

// Unlocks the data and lets memory be reclaimed, but leaves the handle in the map so that a later
// load can reuse the block if it is still there.
void ReleaseResource(uint32_t id, uint32_t type) {
  std::optional<ResourceEntry> entry = LookupResourceEntry(id, type);
  if (!entry || !entry->handle) return;
  UnlockHandle(entry->handle);
  SetHandlePurgeLevel(entry->handle, 1);
}

void DiscardResource(uint32_t id, uint32_t type) {
  std::optional<ResourceEntry> entry = LookupResourceEntry(id, type);
  if (!entry || !entry->handle) return;
  FreeHandle(entry->handle);
  // Without this the next load would pick up a freed handle.
  SetEntryHandle(entry->file, entry->offset, 0);
}

void RegisterDecompressor(int slot, Decompressor routine) {
  // Slot 0 stands for data stored as it is, so it takes no routine. Register a slot's routine
  // before loading entries that use it.
  if (slot < 1 || slot > 3) return;
  g_decompressors[slot] = routine;
}
