// Resources by type and id from up to 8 open resource files ("QVRX"); a later file
// hides an earlier one's resource of the same type and id. Each resource loads on
// demand into a memory handle, stored or through a registered decompressor.
#pragma once

#include <cstdint>
#include <optional>

#include "lib/Memory.h"

constexpr int kMaxResourceFiles = 8;
constexpr uint32_t kResourceMapId = 0xFFF1;

// Entry location word.
constexpr uint32_t kEntryOffsetMask = 0x1FFFFFFF;
constexpr uint32_t kEntrySlotShift = 29;
constexpr uint32_t kEntryFixed = 0x80000000;

// Returns kDecodeDone once the whole output is written (see lib/Lzss.h).
using Decompressor = int (*)(uint8_t* destination, const uint8_t* source, uint32_t totalLength, uint32_t chunkLength);

// A copy of one map entry, and where it sits.
struct ResourceEntry {
  int file;         // index in the open-file table
  uint32_t offset;  // of the entry inside that file's map
  uint32_t location;
  uint32_t storedSize;
  MemHandle handle;  // the loaded handle or 0
};

int OpenDefaultResourceFile();
int OpenResourceFile(const char* name);  // file index or -1
void CloseResourceFile(int index);
void CloseAllResourceFiles();
int OpenResourceFileCount();

std::optional<ResourceEntry> LookupResourceEntry(uint32_t id, uint32_t type);
MemHandle LoadResourceHandle(uint32_t id, uint32_t type);
void* LoadResourceLocked(uint32_t id, uint32_t type);
void ReleaseResource(uint32_t id, uint32_t type);
void DiscardResource(uint32_t id, uint32_t type);

void RegisterDecompressor(int slot, Decompressor routine);
