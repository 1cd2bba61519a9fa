// The script library's numbered functions as the byte code sees them: how many top
// slots of the script stack each one reads and what it adds to the stack index. The
// interpreter checks the slots before every call, so no function has to.
#pragma once

#include <cstdint>

constexpr int32_t kLibraryFunctions = 183;

struct LibraryFunctionShape {
  // Top slots it reads, the first argument deepest. A function without arguments that
  // gives a result counts the slot it writes over: the compiled code reserves it.
  int8_t arguments;
  // What the call adds to sp: -arguments, or 1 - arguments when a result stays in the
  // first argument's slot.
  int8_t stackChange;
};

// Indexed by function number.
extern const LibraryFunctionShape LibraryShapes[kLibraryFunctions];
