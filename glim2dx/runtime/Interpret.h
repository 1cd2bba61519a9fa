// The script interpreter: compiled byte code runs in interpret contexts, each a block
// of code with its own evaluation stack, always inside a process. A library call that
// waits puts the process to sleep in the middle of the instruction, so the script goes
// on exactly where it stopped. Also the script's global variables ("gdata") and the
// wait links by which one block waits for a block it started.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"
#include "runtime/Scheduler.h"

constexpr int kNumInterpretContexts = 54;
constexpr int kInterpretStackSlots = 128;
constexpr int kInterpretContextBytes = 576;

// Context kinds. Master code and global processes survive a scene change.
constexpr int32_t CONTEXT_FREE = 0;
constexpr int32_t CONTEXT_ACTOR = 1;
constexpr int32_t CONTEXT_MASTER = 2;
constexpr int32_t CONTEXT_POLYGON = 3;
constexpr int32_t CONTEXT_OBJECT = 4;
constexpr int32_t CONTEXT_SCENE = 5;
constexpr int32_t CONTEXT_SCENE_PROCESS = 6;
constexpr int32_t CONTEXT_GLOBAL_PROCESS = 7;

// Wait results.
constexpr int32_t WAIT_PENDING = 0;
constexpr int32_t WAIT_ENDED = 1;
constexpr int32_t WAIT_KILLED = 2;

// Opcodes: the base form takes a 4-byte operand, base + 64 a 1-byte and base + 128 a
// 2-byte one (both signed). Jumps exist only in the 2-byte form.
enum Opcode : uint8_t {
  OP_HALT = 0,
  OP_PUSH_LIT = 1,
  OP_PUSH_ZERO = 2,
  OP_PUSH_ONE = 3,
  OP_PUSH_MINUS_ONE = 4,
  OP_LOAD_LOCAL = 9,
  OP_LOAD_GLOBAL = 10,
  OP_STORE_LOCAL = 11,
  OP_STORE_GLOBAL = 12,
  OP_CALL_CODE = 13,
  OP_CALL_LIBRARY = 14,
  OP_RETURN = 15,
  OP_ADJUST_SP = 16,
  OP_JUMP = 145,
  OP_JUMP_IF_ZERO = 146,
  OP_JUMP_IF_NONZERO = 147,
  OP_CMP_EQ = 20,
  OP_CMP_LT = 21,
  OP_CMP_LE = 22,
  OP_CMP_NE = 23,
  OP_CMP_GE = 24,
  OP_CMP_GT = 25,
  OP_ADD = 26,
  OP_SUB = 27,
  OP_LOGIC_OR = 28,
  OP_MUL = 29,
  OP_DIV = 30,
  OP_MOD = 31,
  OP_BIT_AND = 32,
  OP_BIT_OR = 33,
  OP_BIT_XOR = 34,
  OP_LOGIC_AND = 35,
  OP_LOGIC_NOT = 36,
  OP_BIT_NOT = 37,
  OP_NEGATE = 38,
  OP_DUPLICATE = 39,
  OP_ESCAPE_ON = 40,
  OP_ESCAPE_OFF = 41,
};
constexpr uint8_t kOperand1Byte = 64;
constexpr uint8_t kOperand2Byte = 128;

// One context, 144 words in the order a saved scene keeps them. The process and the
// locked code are pointers, which a saved record cannot carry: their words stay 0 and
// the live pointers are kept beside the block (ContextProcess).
struct InterpretContext {
  uint32_t processWord;
  int32_t kind;
  DataHandle codeHandle;
  uint32_t codeWord;
  int32_t event;
  int32_t polygon;  // -1 none
  int32_t actor;    // 0 none
  int32_t object;   // the inventory object's number, for kind 4
  int32_t stack[kInterpretStackSlots];
  int32_t sp;  // top slot; 0 when empty
  int32_t fp;
  int32_t ip;  // byte offset in the code block
  int32_t halt;
  int32_t escape;
  int32_t waitingFor;
  int32_t waitedBy;
  int32_t waitResult;
};
static_assert(sizeof(InterpretContext) == kInterpretContextBytes);

// At start-up and restart, with the master data's count of global variables: makes the
// blocks the first time, zeroes every context and reads "gdata".
void InitInterpretContexts(int count);

InterpretContext* AllocInterpretContext(int32_t kind);
InterpretContext* InitInterpretContext(int32_t kind, DataHandle code, int32_t event, int32_t polygon, int32_t actor,
                                       int32_t object, int32_t escape);
void AttachInterpretContext(InterpretContext* context, ProcessRecord* process);
ProcessRecord* ContextProcess(const InterpretContext* context);
void LockCode(InterpretContext* context);
void Interpret(InterpretContext* context, int resumed);
void EndInterpretContext(InterpretContext* context);
void ContextProcessEnded(ProcessRecord* process);
void FreeSceneContexts();
void FreeMasterContexts();

// The 54 contexts, for saved scenes and tests; none before the first InitInterpretContexts.
InterpretContext* InterpretContexts();
DataHandle MasterCodeHandle();

// Saved scenes: all 54 contexts as 31,104 little-endian bytes, and one back.
constexpr int kSavedContextsBytes = kNumInterpretContexts * kInterpretContextBytes;
void SaveInterpretContexts(uint8_t* destination);
InterpretContext* RestoreInterpretContext(const uint8_t* saved);
// A process (0x80B0) that restores the saved context and resumes it; `saved` must stay
// where it is until the process has run.
void RestartSavedContext(const uint8_t* saved);
void RestoredContextProcess();

// The global variables, saved with games.
struct GlobalsBlockInfo {
  int32_t* address;
  uint32_t bytes;
};
GlobalsBlockInfo GlobalsBlock();
int32_t GlobalCount();

// Waits between a caller and the block it started.
bool WaitForContext(ProcessRecord* process);
bool WaitForResult(InterpretContext* context);
int32_t NewWaitId();
void FreeWaitLinks(InterpretContext* context, int endedNormally);

// Runs a polygon's code for an event in a process of its own (0x80B0); with `wait`,
// answers whether that code ended normally.
int PolygonEvent(int32_t polygon, int32_t event, int32_t actor, int wait, int32_t escape);
// Body of an event's process: parameters {event, context index}; for a conversation the
// player's control and the conversation window are held off during the run.
void PolygonEventProcess();
// That body, shared by the tagged actors' event processes.
void RunEventCode();
// A process `identifier` running `body` on the context, which is attached to it; with
// `wait`, whether the run ended normally.
int StartEventCode(InterpretContext* c, int32_t identifier, ProcessBody body, int32_t event, int wait);

// Test control: an Interpret call that runs more instructions than this stops with a
// fatal error (0, the default: no limit). Tests and fuzzing run code that may loop.
void SetInterpretStepLimit(uint32_t steps);
