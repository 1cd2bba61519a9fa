// Data handles: a file's place in "index" (bits 31-23) and a byte offset in it.
#pragma once

#include <cstdint>

typedef uint32_t DataHandle;

// A pointer to the handle's byte, loading its file when needed; a bad handle is
// fatal and gives none.
uint8_t* LockMem(DataHandle handle);

// The bytes that may be read from LockMem(handle) on: from the handle's byte to the
// end of the loaded data it lies in (0 for a bad handle).
uint32_t LockedLength(DataHandle handle);
