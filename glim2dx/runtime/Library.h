// The script library: the 183 numbered functions compiled scripts call. Each reads its
// arguments from the top slots of the block's stack (the first deepest), its implicit
// ones (polygon, actor, event, object, escape value) from the block's context, and
// leaves its result in the first argument's slot. The interpreter checks the slots
// before every call, so no function has to.
#pragma once

#include <cstdint>

struct InterpretContext;

constexpr int32_t kLibraryFunctions = 183;

// One call's view of the stack and the block.
struct LibraryCall {
  int32_t* args;  // args[0] is the first argument
  InterpretContext* context;
  int* resume;
  // The block's escape value is set and the player has escaped since it was taken.
  bool Escaped() const;
};
typedef int32_t (*LibraryBody)(LibraryCall& call);

struct LibraryFunction {
  const char* name;  // nullptr for the numbers without a name
  // Top slots it reads. A function without arguments that gives a result counts the
  // slot it writes over: the compiled code reserves it.
  int8_t arguments;
  // What the call adds to sp: -arguments, or 1 - arguments when a result stays in the
  // first argument's slot.
  int8_t stackChange;
  bool gives;
  LibraryBody body;
};

// Indexed by function number.
extern const LibraryFunction LibraryTable[kLibraryFunctions];

// Runs function `number` on the arguments ending at `top`; answers the change of the
// stack index. `resume` is 1 when the call was interrupted by a save and runs again.
int CallLibraryFunction(int32_t number, int32_t* top, InterpretContext* context, int* resume);

// What the library keeps for the functions that read it later.
// `InstantScroll`: `Scroll` jumps instead of scrolling.
int InstantScrolling();
// An escaped `CDload` makes the next `Play` or `PlayAbove` play nothing.
int SkipPlayFlag();
// What the library keeps as at the program's start, for tests.
void ResetLibraryState();
// The resume flag the last call was given, for tests.
extern int LastLibraryResume;
