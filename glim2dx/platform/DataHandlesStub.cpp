// Stand-in for the data index until it is built: no "index" is read, so every handle
// names no file.
#include "platform/DataHandles.h"
#include "platform/Fatal.h"

uint8_t* LockMem(DataHandle) {
  FatalError(27, "LockMem(): Invalid data handle");
  return nullptr;
}

uint32_t LockedLength(DataHandle) { return 0; }
