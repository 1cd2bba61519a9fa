// Compiled plans: the 32-bit word format, the special values and opcodes of the plan
// language, the decoded instruction record and the compiled plan file (".pbn").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A compiled plan: top-level instructions, the last being END_PLAN.
using PlanWords = std::vector<uint32_t>;

// Element markers.
constexpr uint32_t PLAN_INSTRUCTION = 0xABCDEFFFu;
constexpr uint32_t PLAN_STRING = 0xABCDEFFEu;

// A string element holds at most this many characters.
constexpr int PLAN_STRING_MAX = 40;

// Tags in the high half of a literal; the low half is the index.
constexpr uint32_t INDIRECT_TAG = 0xFEDCu;
constexpr uint32_t LOCAL_REAL_TAG = 0xEDCBu;
constexpr uint32_t NAMED_INTERACTOR_TAG = 0xDCBAu;

// What an action that reads a tagged local real gets when the index is out of range.
constexpr float LOCAL_REAL_MISSING = 666.666015625f;

// Special values.
constexpr uint32_t BROADCAST = 0xFFFFu;
constexpr uint32_t STRAIGHTAHEAD = 0xABCDABCDu;
constexpr uint32_t TEMPORARILY = 0xABCDABCCu;
constexpr uint32_t MESSAGE_DATA = 0xABCDABCEu;
constexpr uint32_t NO_BEH_CHANGE = 0xABCDABCBu;
constexpr uint32_t PREVIOUS_BEH = 0xABCDABCAu;

// Opcodes: class << 16 | sub-operation; the blocks use the top bits.
enum PlanOpcode : uint32_t {
  SET_COLLISION_INTERACTOR = 0x30000,
  SET_LOC_COLLISION_INTERACTOR = 0x30001,
  SET_NET_COLLISION_INTERACTOR = 0x30002,
  SET_MESSAGE_INTERACTOR = 0x50000,
  SET_LOC_MESSAGE_INTERACTOR = 0x50001,
  SET_NET_MESSAGE_INTERACTOR = 0x50002,
  SET_DEBUG = 0x60001,
  SET_TRACE = 0x60002,
  DECLARE_BEHAVIOR = 0x70000,
  CHANGE_TO_BEHAVIOR = 0x70002,
  SET_BEHAVIOR_PARAM = 0x70003,
  CHANGE_OF_PLAN = 0x160000,
  DECLARE_LOCAL_REALS = 0x160001,
  DECIDE_BY_AMONG = 0x170000,
  DECIDE_BY_WITH_AMONG = 0x170001,
  DO_ACTION = 0x180000,
  SET_INTERACTOR_PARAM = 0x180001,
  DO_LOCAL_ACTION = 0x180002,
  DO_NET_ACTION = 0x180003,
  ADD_AGENDA_ITEM = 0x1A0001,
  SET_TIMEOUTMSG = 0x1A0002,
  REMOVE_AGENDA_ITEM = 0x1A0003,
  GLOBAL_INTERACTORS = 0x1B0000,
  PLAN_ENABLE = 0x80000000u,
  PLAN_BLOCK = 0x40000000u,
  PLAN_DATABLOCK = 0x20000000u,
  END_PLAN = 0xFFFF0000u,
};

// The opcode's class (high half) and sub-operation (low half).
constexpr uint32_t OpcodeClass(uint32_t opcode) { return opcode >> 16; }
constexpr uint32_t OpcodeSub(uint32_t opcode) { return opcode & 0xFFFFu; }

// The number of argument elements that a count word brings: its low 15 bits.
constexpr int ArgumentCount(uint32_t countWord) { return static_cast<int>(countWord & 0x7FFFu); }

struct Instruction;

// One argument cell of a decoded instruction. A cell holds a literal, a
// sub-instruction, a heap copy of a string, or (for the plan-name argument of
// CHANGE_OF_PLAN) a plan index; the cell owns what it points to.
struct PlanCell {
  enum class Kind : uint8_t { Literal, SubInstruction, String, PlanIndex };
  Kind kind = Kind::Literal;
  uint32_t value = 0;  // the literal or the plan index
  std::unique_ptr<Instruction> instruction;
  std::unique_ptr<char[]> text;

  bool IsInstruction() const { return kind == Kind::SubInstruction && instruction != nullptr; }
  bool IsString() const { return kind == Kind::String && text != nullptr; }
};

// A decoded instruction: freeing it frees its sub-instructions and strings.
struct Instruction {
  uint32_t opcode = 0;
  int16_t count = 0;                     // the count word as stored (0 for END_PLAN)
  std::unique_ptr<PlanCell[]> arguments;  // count & 0x7FFF cells, or none

  int ArgumentCells() const { return count & 0x7FFF; }
};

// Reads the compiled plan "<plans folder>\<name>.pbn". Failures are reported through
// AppPrintf; a missing file gives no words, a short one the words that were read.
PlanWords LoadBinaryPlan(const char* name);

// Reads a compiled plan file at a given path with the same reports as LoadBinaryPlan.
PlanWords LoadBinaryPlanFile(const std::string& path, const char* name);

// The number of words a compiled plan file keeps of `count` emitted words: up to and
// including the opcode of the END_PLAN instruction that ends the top level, found by
// the element layout (so a literal equal to END_PLAN's opcode does not end the plan);
// all of them when no such END_PLAN is found.
size_t PlanWordsToWrite(const uint32_t* words, size_t count);

// Writes a compiled plan file: the kept word count, then those words, little-endian.
// False when the file cannot be created or written.
bool WritePlanWordsFile(const std::string& path, const uint32_t* words, size_t count);
