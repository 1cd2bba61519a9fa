#include "runtime/Interpret.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "host/crt.h"
#include "platform/Bytes.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "runtime/Chunks.h"
#include "runtime/ConfigWindows.h"
#include "runtime/Cursor.h"
#include "runtime/Library.h"
#include "runtime/Polygons.h"
#include "runtime/SceneEvents.h"
#include "runtime/Speech.h"
#include "runtime/UserEvents.h"

namespace {

constexpr int kEventConversation = 12;
constexpr int kTopSlot = kInterpretStackSlots - 1;

InterpretContext* g_contexts;
int32_t* g_globals;
int32_t g_globalCount;
DataHandle g_masterCode;
uint32_t g_stepLimit;

// Beside the block: what a saved record cannot hold.
ProcessRecord* g_process[kNumInterpretContexts];
const uint8_t* g_code[kNumInterpretContexts];
uint32_t g_codeLength[kNumInterpretContexts];
// Made from a saved record, whose wait links may have outlived the other block.
bool g_restored[kNumInterpretContexts];

int IndexOf(const InterpretContext* context) { return static_cast<int>(context - g_contexts); }

// The game makes its pool once; a test that makes a new one makes the blocks again.
bool IsLiveBlock(const void* block, uint32_t size) {
  MemNode* node = FindMemNode(block);
  return node && (node->flags & MEM_FIXED) && node->size >= size;
}

// The pool the contexts were made in: a block of a newer pool may lie at the same place.
uint32_t g_contextsPool;
bool ContextsLive() {
  return g_contexts && g_contextsPool == PoolGeneration() && IsLiveBlock(g_contexts, kSavedContextsBytes);
}

void ClearContext(InterpretContext* context) {
  int i = IndexOf(context);
  *context = InterpretContext{};
  g_process[i] = nullptr;
  g_code[i] = nullptr;
  g_codeLength[i] = 0;
  g_restored[i] = false;
}

InterpretContext* ContextOfProcess(const ProcessRecord* process) {
  if (!g_contexts || !process) return nullptr;
  for (int i = 0; i < kNumInterpretContexts; ++i)
    if (g_contexts[i].kind != CONTEXT_FREE && g_process[i] == process) return &g_contexts[i];
  return nullptr;
}

bool IsWaitId(int32_t id) {
  for (int i = 0; i < kNumInterpretContexts; ++i)
    if (g_contexts[i].waitingFor == id || g_contexts[i].waitedBy == id) return true;
  return false;
}

// The block this one waits for lets go of it: it will end without reporting.
void CutWaitingLink(InterpretContext* context) {
  if (!context->waitingFor) return;
  for (int i = 0; i < kNumInterpretContexts; ++i)
    if (g_contexts[i].waitedBy == context->waitingFor) g_contexts[i].waitedBy = 0;
  context->waitingFor = 0;
}

// The waiter gets the result and runs again in this pass. `required`: a waited-by link
// without its waiter is the engine's own error, unless the link came from a saved
// record (the waiter may have died while the scene was away).
void ReleaseWaiter(InterpretContext* context, int32_t result, bool required) {
  if (context->waitedBy) {
    InterpretContext* waiter = nullptr;
    for (int i = 0; i < kNumInterpretContexts; ++i)
      if (g_contexts[i].waitingFor == context->waitedBy) waiter = &g_contexts[i];
    if (waiter) {
      waiter->waitingFor = 0;
      waiter->waitResult = result;
      if (ProcessRecord* p = g_process[IndexOf(waiter)]) ProcessRunNext(p);
    } else if (required && !g_restored[IndexOf(context)]) {
      context->waitedBy = 0;
      FatalError(27, "Dying waitee had no waiter!");
      return;
    }
    context->waitedBy = 0;
  }
  CutWaitingLink(context);
}

// Each opcode byte: the instruction it is and its operand's width (0 none); base -1 for
// the values that are no instruction.
struct Decoded {
  int16_t base;
  int8_t width;
};

constexpr std::array<Decoded, 256> MakeDecodeTable() {
  std::array<Decoded, 256> t{};
  for (Decoded& d : t) d = {-1, 0};
  for (int op : {OP_HALT, OP_PUSH_ZERO, OP_PUSH_ONE, OP_PUSH_MINUS_ONE, OP_RETURN}) t[op] = {static_cast<int16_t>(op), 0};
  for (int op = OP_CMP_EQ; op <= OP_ESCAPE_OFF; ++op) t[op] = {static_cast<int16_t>(op), 0};
  for (int op : {5, 6, 7, 8, 43}) t[op] = {OP_PUSH_LIT, 4};
  for (int op : {OP_PUSH_LIT, OP_LOAD_LOCAL, OP_LOAD_GLOBAL, OP_STORE_LOCAL, OP_STORE_GLOBAL, OP_CALL_CODE,
                 OP_CALL_LIBRARY, OP_ADJUST_SP}) {
    t[op] = {static_cast<int16_t>(op), 4};
    t[op + kOperand1Byte] = {static_cast<int16_t>(op), 1};
    t[op + kOperand2Byte] = {static_cast<int16_t>(op), 2};
  }
  for (int op : {OP_JUMP, OP_JUMP_IF_ZERO, OP_JUMP_IF_NONZERO}) t[op] = {static_cast<int16_t>(op), 2};
  return t;
}
constexpr std::array<Decoded, 256> kDecode = MakeDecodeTable();

int32_t ReadOperand(const uint8_t* p, int width) {
  if (width == 1) return static_cast<int8_t>(p[0]);
  if (width == 2) return static_cast<int16_t>(ReadU16(p));
  return static_cast<int32_t>(ReadU32(p));
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

bool Stop(const char* text) {
  FatalError(28, text);
  return false;
}

// One context's run: the checks that keep byte code inside its stack, its globals and
// its code, each a fatal error rather than a wild access.
class Machine {
 public:
  Machine(InterpretContext* c, int i) : c_(*c), index_(i) {}

  bool Push(int32_t v) {
    if (c_.sp < 0 || c_.sp >= kTopSlot) return Stop("Interpret() - stack overflow");
    c_.stack[++c_.sp] = v;
    return true;
  }
  bool Pop(int32_t& v) {
    if (c_.sp < 1 || c_.sp > kTopSlot) return Stop("Interpret() - stack underflow");
    v = c_.stack[c_.sp--];
    return true;
  }
  // The `count` top slots must be there.
  bool Need(int count) {
    if (c_.sp < count || c_.sp > kTopSlot) return Stop("Interpret() - stack underflow");
    return true;
  }
  bool Slot(int64_t at, int32_t*& slot) {
    if (at < 0 || at > kTopSlot) return Stop("Interpret() - local variable outside the stack");
    slot = &c_.stack[at];
    return true;
  }
  bool Global(int32_t at, int32_t*& global) {
    if (at < 0 || at >= g_globalCount) return Stop("Interpret() - global variable out of range");
    global = &g_globals[at];
    return true;
  }
  // The operand at ip, of `width` bytes; ip is not moved.
  bool Operand(int width, int32_t& v) {
    const uint32_t length = g_codeLength[index_];
    if (c_.ip < 0 || static_cast<uint32_t>(c_.ip) + static_cast<uint32_t>(width) > length || !g_code[index_])
      return Stop("Interpret() - instruction pointer outside its code");
    v = ReadOperand(g_code[index_] + c_.ip, width);
    return true;
  }
  bool Fetch(uint8_t& op) {
    const uint32_t length = g_codeLength[index_];
    if (c_.ip < 0 || static_cast<uint32_t>(c_.ip) >= length || !g_code[index_])
      return Stop("Interpret() - instruction pointer outside its code");
    op = g_code[index_][c_.ip++];
    return true;
  }
  bool Binary(uint8_t op) {
    int32_t b;
    if (!Need(2) || !Pop(b)) return false;
    int32_t& a = c_.stack[c_.sp];
    switch (op) {
      case OP_CMP_EQ: a = a == b; break;
      case OP_CMP_LT: a = a < b; break;
      case OP_CMP_LE: a = a <= b; break;
      case OP_CMP_NE: a = a != b; break;
      case OP_CMP_GE: a = a >= b; break;
      case OP_CMP_GT: a = a > b; break;
      case OP_ADD: a = Wrap(static_cast<int64_t>(a) + b); break;
      case OP_SUB: a = Wrap(static_cast<int64_t>(a) - b); break;
      case OP_MUL: a = Wrap(static_cast<int64_t>(a) * b); break;
      case OP_DIV:
      case OP_MOD:
        if (b == 0) return Stop("Interpret() - division by zero");
        // The one quotient that does not fit wraps round, as the rest of the arithmetic.
        if (op == OP_DIV) a = Wrap(static_cast<int64_t>(a) / b);
        else a = static_cast<int32_t>(static_cast<int64_t>(a) % b);
        break;
      case OP_LOGIC_OR: a = a != 0 || b != 0; break;
      case OP_BIT_AND: a &= b; break;
      case OP_BIT_OR: a |= b; break;
      case OP_BIT_XOR: a ^= b; break;
      case OP_LOGIC_AND: a = a != 0 && b != 0; break;
    }
    return true;
  }

  InterpretContext& c_;
  int index_;
};

}  // namespace

void InitInterpretContexts(int count) {
  if (!ContextsLive() || !g_globals || !IsLiveBlock(g_globals, static_cast<uint32_t>(g_globalCount) * 4) ||
      count != g_globalCount) {
    g_contexts = nullptr;
    g_globals = nullptr;
    g_globalCount = 0;
    g_masterCode = 0;
    ChunkData code;
    if (!FindChunkData(kMasterChain, CHUNK_GLOBAL_CODE, code)) {
      FatalError(27, "Can't find CHUNK_GLOBAL_CODE");
      return;
    }
    if (code.size < 4) {
      FatalError(5, IndexRecord(0) ? IndexRecord(0)->name : "");
      return;
    }
    g_masterCode = ReadU32(code.data);
    const uint32_t globalBytes = static_cast<uint32_t>(count > 0 ? count : 1) * 4;
    auto* globals = static_cast<int32_t*>(MemoryAllocate(MEM_FIXED | MEM_ZEROFILL, globalBytes));
    if (!globals) {
      FatalError(7, "globals");
      return;
    }
    void* block = MemoryAllocate(MEM_FIXED | MEM_ZEROFILL, kSavedContextsBytes);
    if (!block) {
      FatalError(7, "interpret contexts");
      return;
    }
    g_globals = globals;
    g_globalCount = count;
    g_contexts = static_cast<InterpretContext*>(block);
    g_contextsPool = PoolGeneration();
    for (int i = 0; i < kNumInterpretContexts; ++i) new (&g_contexts[i]) InterpretContext();
    SetProcessEndCallback(ContextProcessEnded);
  }
  for (int i = 0; i < kNumInterpretContexts; ++i) ClearContext(&g_contexts[i]);

  SetDataDirectory();
  FILE* f = fopen("gdata", "rb");
  if (!f) {
    FatalError(4, "gdata");
    return;
  }
  uint8_t word[4];
  std::vector<int32_t> values;
  bool ok = std::fread(word, 1, 4, f) == 4 && static_cast<int32_t>(ReadU32(word)) == count;
  for (int i = 0; ok && i < count; ++i) {
    ok = std::fread(word, 1, 4, f) == 4;
    values.push_back(static_cast<int32_t>(ReadU32(word)));
  }
  std::fclose(f);
  if (!ok) {
    FatalError(5, "gdata");
    return;
  }
  for (int i = 0; i < count; ++i) g_globals[i] = values[static_cast<size_t>(i)];
}

InterpretContext* InterpretContexts() { return g_contexts; }
DataHandle MasterCodeHandle() { return g_masterCode; }
int32_t GlobalCount() { return g_globalCount; }
GlobalsBlockInfo GlobalsBlock() { return {g_globals, static_cast<uint32_t>(g_globalCount) * 4}; }
void SetInterpretStepLimit(uint32_t steps) { g_stepLimit = steps; }

InterpretContext* AllocInterpretContext(int32_t kind) {
  for (int i = 0; g_contexts && i < kNumInterpretContexts; ++i) {
    if (g_contexts[i].kind == CONTEXT_FREE) {
      // A fresh context carries nothing of the block that had it before.
      ClearContext(&g_contexts[i]);
      g_contexts[i].kind = kind;
      return &g_contexts[i];
    }
  }
  FatalError(28, "Out of interpret contexts");
  return nullptr;
}

InterpretContext* InitInterpretContext(int32_t kind, DataHandle code, int32_t event, int32_t polygon, int32_t actor,
                                       int32_t object, int32_t escape) {
  InterpretContext* c = AllocInterpretContext(kind);
  if (!c) return nullptr;
  c->codeHandle = code;
  c->event = event;
  c->polygon = polygon;
  c->actor = actor;
  c->object = object;
  c->escape = escape;
  LockCode(c);
  c->halt = 0;
  c->sp = 0;
  c->fp = 1;
  c->ip = 0;
  return c;
}

void AttachInterpretContext(InterpretContext* context, ProcessRecord* process) {
  if (context) g_process[IndexOf(context)] = process;
}

ProcessRecord* ContextProcess(const InterpretContext* context) {
  return context ? g_process[IndexOf(context)] : nullptr;
}

void LockCode(InterpretContext* context) {
  int i = IndexOf(context);
  DataHandle handle = context->kind == CONTEXT_MASTER ? g_masterCode : context->codeHandle;
  g_code[i] = LockMem(handle);
  // The code may run to the end of the data it lies in, and no further.
  g_codeLength[i] = g_code[i] ? LockedLength(handle) : 0;
}

void Interpret(InterpretContext* context, int resumed) {
  const int index = IndexOf(context);
  ProcessRecord* self = g_process[index];
  if (!self) {
    FatalError(27, "Interpret() with unattached context!");
    return;
  }
  int resume = resumed ? 1 : 0;
  Machine m(context, index);
  InterpretContext& c = *context;
  uint32_t steps = 0;
  LockCode(context);
  for (;;) {
    if (g_stepLimit && ++steps > g_stepLimit) {
      Stop("Interpret() - step limit reached");
      return;
    }
    uint8_t op;
    if (!m.Fetch(op)) return;
    const Decoded d = kDecode[op];
    if (d.base < 0) {
      Stop("Interpret() - Unknown opcode");
      return;
    }
    const uint8_t base = static_cast<uint8_t>(d.base);
    const int width = d.width;
    const bool hasOperand = width != 0;
    int32_t v = 0, *slot = nullptr;
    bool ok = true;
    if (hasOperand && !m.Operand(width, v)) return;
    // The library call moves ip past its operand only afterwards: a saved context then
    // points one byte past the opcode, which a restore steps back to.
    if (hasOperand && base != OP_CALL_LIBRARY) c.ip += width;
    switch (base) {
      case OP_HALT: c.halt = 1; break;
      case OP_PUSH_LIT: ok = m.Push(v); break;
      case OP_PUSH_ZERO: ok = m.Push(0); break;
      case OP_PUSH_ONE: ok = m.Push(1); break;
      case OP_PUSH_MINUS_ONE: ok = m.Push(-1); break;
      case OP_LOAD_LOCAL: ok = m.Slot(static_cast<int64_t>(c.fp) + v, slot) && m.Push(*slot); break;
      case OP_LOAD_GLOBAL: ok = m.Global(v, slot) && m.Push(*slot); break;
      case OP_STORE_LOCAL: {
        int32_t value;
        ok = m.Pop(value) && m.Slot(static_cast<int64_t>(c.fp) + v, slot);
        if (ok) *slot = value;
        break;
      }
      case OP_STORE_GLOBAL: {
        int32_t value;
        ok = m.Pop(value) && m.Global(v, slot);
        if (ok) *slot = value;
        break;
      }
      case OP_CALL_CODE:
        if (c.sp < 0 || c.sp + 3 > kTopSlot) {
          ok = Stop("Interpret() - stack overflow");
          break;
        }
        c.stack[c.sp + 1] = 0;
        c.stack[c.sp + 2] = c.fp;
        c.stack[c.sp + 3] = c.ip;
        c.fp = c.sp + 1;
        c.ip = v;
        break;
      case OP_CALL_LIBRARY: {
        // A number outside the table is the dispatcher's to refuse.
        const bool known = v >= 0 && v < kLibraryFunctions;
        if (!m.Need(known ? LibraryTable[v].arguments : 0)) {
          ok = false;
          break;
        }
        int delta = CallLibraryFunction(v, &c.stack[c.sp], context, &resume);
        // Only the call that was interrupted by a save runs resumed; a 2 is a message
        // from one library call to a later one and stays.
        if (resume == 1) resume = 0;
        if (PendingFatalCode() || g_process[index] != self) return;
        const int64_t sp = static_cast<int64_t>(c.sp) + delta;
        if (sp < 0) {
          ok = Stop("Interpret() - stack underflow");
          break;
        }
        if (sp > kTopSlot) {
          ok = Stop("Interpret() - stack overflow");
          break;
        }
        c.sp = static_cast<int32_t>(sp);
        c.ip += width;
        LockCode(context);
        break;
      }
      case OP_RETURN: {
        int32_t* link = nullptr;
        int32_t* back = nullptr;
        if (c.fp < 1) ok = Stop("Interpret() - stack underflow");
        else ok = m.Slot(static_cast<int64_t>(c.fp) + 1, link) && m.Slot(static_cast<int64_t>(c.fp) + 2, back);
        if (!ok) break;
        c.sp = c.fp - 1;
        c.ip = *back;
        c.fp = *link;
        break;
      }
      case OP_ADJUST_SP: {
        const int64_t sp = static_cast<int64_t>(c.sp) + v;
        if (sp < 0) ok = Stop("Interpret() - stack underflow");
        else if (sp > kTopSlot) ok = Stop("Interpret() - stack overflow");
        else c.sp = static_cast<int32_t>(sp);
        break;
      }
      case OP_JUMP: c.ip = v; break;
      case OP_JUMP_IF_ZERO:
      case OP_JUMP_IF_NONZERO: {
        int32_t value;
        ok = m.Pop(value);
        // The operand is skipped already; only a taken jump moves ip again.
        if (ok && (value == 0) == (base == OP_JUMP_IF_ZERO)) c.ip = v;
        break;
      }
      case OP_CMP_EQ:
      case OP_CMP_LT:
      case OP_CMP_LE:
      case OP_CMP_NE:
      case OP_CMP_GE:
      case OP_CMP_GT:
      case OP_ADD:
      case OP_SUB:
      case OP_LOGIC_OR:
      case OP_MUL:
      case OP_DIV:
      case OP_MOD:
      case OP_BIT_AND:
      case OP_BIT_OR:
      case OP_BIT_XOR:
      case OP_LOGIC_AND: ok = m.Binary(base); break;
      case OP_LOGIC_NOT:
        ok = m.Need(1);
        if (ok) c.stack[c.sp] = c.stack[c.sp] == 0;
        break;
      case OP_BIT_NOT:
        ok = m.Need(1);
        if (ok) c.stack[c.sp] = ~c.stack[c.sp];
        break;
      case OP_NEGATE:
        ok = m.Need(1);
        if (ok) c.stack[c.sp] = Wrap(-static_cast<int64_t>(c.stack[c.sp]));
        break;
      case OP_DUPLICATE:
        ok = m.Need(1) && m.Push(c.stack[c.sp]);
        break;
      case OP_ESCAPE_ON:
        SetTalkEscape();
        c.escape = EscapeCount();
        break;
      case OP_ESCAPE_OFF: c.escape = 0; break;
      default:
        Stop("Interpret() - Unknown opcode");
        return;
    }
    if (!ok) return;
    if (c.halt) {
      EndInterpretContext(context);
      return;
    }
  }
}

void EndInterpretContext(InterpretContext* context) {
  FreeWaitLinks(context, 1);
  ClearContext(context);
}

void ContextProcessEnded(ProcessRecord* process) {
  if (!ContextsLive()) return;
  if (InterpretContext* c = ContextOfProcess(process)) {
    FreeWaitLinks(c, 0);
    ClearContext(c);
  }
}

// A master or global block that waits for a scene block keeps waiting: when the scene
// was pushed, the block comes back with its link at the pop and reports when it ends.
// A scene block that waits for a global one lets go of it, as a waiter that dies first.
void FreeSceneContexts() {
  if (!ContextsLive()) return;
  for (int i = 0; i < kNumInterpretContexts; ++i) {
    int32_t kind = g_contexts[i].kind;
    if (kind == CONTEXT_FREE || kind == CONTEXT_MASTER || kind == CONTEXT_GLOBAL_PROCESS) continue;
    CutWaitingLink(&g_contexts[i]);
    ClearContext(&g_contexts[i]);
  }
}

// At a restore the master and global blocks go for good: a block that waits for one
// learns that it was killed.
void FreeMasterContexts() {
  for (int i = 0; g_contexts && i < kNumInterpretContexts; ++i) {
    int32_t kind = g_contexts[i].kind;
    if (kind != CONTEXT_MASTER && kind != CONTEXT_GLOBAL_PROCESS) continue;
    ReleaseWaiter(&g_contexts[i], WAIT_KILLED, false);
    ClearContext(&g_contexts[i]);
  }
}

void SaveInterpretContexts(uint8_t* destination) {
  for (int i = 0; i < kNumInterpretContexts; ++i) {
    uint8_t* out = destination + i * kInterpretContextBytes;
    if (!g_contexts) {
      std::memset(out, 0, kInterpretContextBytes);
      continue;
    }
    const InterpretContext& c = g_contexts[i];
    const int32_t head[] = {0, c.kind, static_cast<int32_t>(c.codeHandle), 0, c.event, c.polygon, c.actor, c.object};
    const int32_t tail[] = {c.sp, c.fp, c.ip, c.halt, c.escape, c.waitingFor, c.waitedBy, c.waitResult};
    int w = 0;
    for (int32_t v : head) PutU32(out + 4 * w++, static_cast<uint32_t>(v));
    for (int32_t v : c.stack) PutU32(out + 4 * w++, static_cast<uint32_t>(v));
    for (int32_t v : tail) PutU32(out + 4 * w++, static_cast<uint32_t>(v));
  }
}

InterpretContext* RestoreInterpretContext(const uint8_t* saved) {
  auto word = [saved](int w) { return static_cast<int32_t>(ReadU32(saved + 4 * w)); };
  // Saved games come from outside: a context of no kind would sit in the table as free.
  int32_t kind = word(1);
  if (kind < CONTEXT_ACTOR || kind > CONTEXT_GLOBAL_PROCESS) {
    FatalError(16, nullptr);
    return nullptr;
  }
  InterpretContext* c = AllocInterpretContext(kind);
  if (!c) return nullptr;
  c->codeHandle = static_cast<DataHandle>(word(2));
  c->event = word(4);
  c->polygon = word(5);
  c->actor = word(6);
  c->object = word(7);
  for (int s = 0; s < kInterpretStackSlots; ++s) c->stack[s] = word(8 + s);
  const int t = 8 + kInterpretStackSlots;
  c->sp = word(t);
  c->fp = word(t + 1);
  c->ip = word(t + 2);
  c->halt = word(t + 3);
  c->escape = word(t + 4);
  c->waitingFor = word(t + 5);
  c->waitedBy = word(t + 6);
  c->waitResult = word(t + 7);
  g_restored[IndexOf(c)] = true;
  LockCode(c);
  // Back to the opcode of the library call that was running when the scene was saved.
  c->ip -= 1;
  return c;
}

void RestartSavedContext(const uint8_t* saved) {
  uint8_t params[sizeof saved];
  std::memcpy(params, &saved, sizeof saved);
  ProcessCreate(PID_EVENT_CODE, RestoredContextProcess, params, sizeof params);
}

void RestoredContextProcess() {
  ProcessRecord* self = CurrentProcess();
  const uint8_t* saved;
  std::memcpy(&saved, ProcessParameters(self), sizeof saved);
  if (InterpretContext* c = RestoreInterpretContext(saved)) {
    AttachInterpretContext(c, self);
    Interpret(c, 1);
  }
  ProcessKill(self);
}

int32_t NewWaitId() {
  uint32_t id = CurrentTick();
  if (id == 0) id = 0xFFFFFFFFu;
  // 0 means no link: counting down passes over it.
  while (id == 0 || IsWaitId(static_cast<int32_t>(id))) --id;
  return static_cast<int32_t>(id);
}

void FreeWaitLinks(InterpretContext* context, int endedNormally) {
  ReleaseWaiter(context, endedNormally ? WAIT_ENDED : WAIT_KILLED, true);
}

bool WaitForContext(ProcessRecord* process) {
  ProcessRecord* self = CurrentProcess();
  InterpretContext* caller = ContextOfProcess(self);
  InterpretContext* target = ContextOfProcess(process);
  if (!caller || !target || caller == target) {
    FatalError(27, "WaitForContext() - no context to wait for");
    return false;
  }
  const int32_t id = NewWaitId();
  caller->waitingFor = id;
  target->waitedBy = id;
  caller->waitResult = WAIT_PENDING;
  ProcessGiveWay(self);
  return WaitForResult(caller);
}

bool WaitForResult(InterpretContext* context) {
  ProcessRecord* self = CurrentProcess();
  while (context->waitResult == WAIT_PENDING) {
    ProcessSleep(self, 1);
    if (PendingFatalCode()) return false;
  }
  return context->waitResult == WAIT_ENDED;
}

int PolygonEvent(int32_t polygon, int32_t event, int32_t actor, int wait, int32_t escape) {
  // Handle 0 is no code; it would run the master file's chunk headers.
  DataHandle code = PolyCode(polygon);
  if (!code) return 0;
  InterpretContext* c = InitInterpretContext(CONTEXT_POLYGON, code, event, polygon, actor, 0, escape);
  return c ? StartEventCode(c, PID_EVENT_CODE, PolygonEventProcess, event, wait) : 0;
}

int StartEventCode(InterpretContext* c, int32_t identifier, ProcessBody body, int32_t event, int wait) {
  uint8_t params[8];
  PutU32(params, static_cast<uint32_t>(event));
  PutU32(params + 4, static_cast<uint32_t>(IndexOf(c)));
  ProcessRecord* p = ProcessCreate(identifier, body, params, sizeof params);
  if (!p) {
    ClearContext(c);
    return 0;
  }
  AttachInterpretContext(c, p);
  return wait ? WaitForContext(p) : 0;
}

void PolygonEventProcess() { RunEventCode(); }

void RunEventCode() {
  ProcessRecord* self = CurrentProcess();
  const uint8_t* params = ProcessParameters(self);
  const int32_t event = static_cast<int32_t>(ReadU32(params));
  const uint32_t index = ReadU32(params + 4);
  int tookControl = 0;
  if (event == kEventConversation) {
    tookControl = TakeControlIfOn();
    HideConversation(1);
  }
  if (index < kNumInterpretContexts) Interpret(&g_contexts[index], 0);
  if (event == kEventConversation) {
    HideConversation(0);
    if (tookControl) ControlOn();
  }
  ProcessKill(self);
}
