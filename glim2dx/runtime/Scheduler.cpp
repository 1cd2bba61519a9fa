#include "runtime/Scheduler.h"

#include <boost/context/detail/fcontext.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "platform/Fatal.h"

// AddressSanitizer must be told of every stack switch, or it takes the other stack's
// frames for overflows and loses its fake frames.
#if defined(__SANITIZE_ADDRESS__)
#define GLIM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIM_ASAN 1
#endif
#endif

#ifdef GLIM_ASAN
extern "C" {
void __sanitizer_start_switch_fiber(void** fakeStackSave, const void* bottom, size_t size);
void __sanitizer_finish_switch_fiber(void* fakeStackSave, const void** bottomOld, size_t* sizeOld);
void __asan_unpoison_memory_region(void const volatile* addr, size_t size);
}
#endif

// Boost.Context's low-level pair: make_fcontext starts a context on a given stack,
// jump_fcontext switches to one and hands back the context that was left.
namespace ctx = boost::context::detail;

// The pass walks the run list on the caller's stack; a process that gives up control
// switches back to it. So no walk ever runs on the stack of a process that has just
// been killed, whose record a later creation in the same pass may take.

namespace {

ProcessRecord g_records[kMaxProcesses];
bool g_stacksMade;
// The scheduler's own record: its next is the head of the run list.
ProcessRecord g_runHead;
ProcessRecord* g_freeList;
ProcessRecord* g_current;
ProcessEndCallback g_endCallback;

// The pass's own context while a process runs, and where the pass goes on.
ctx::fcontext_t g_passContext;
ProcessRecord* g_resumeFrom;
std::exception_ptr g_escaped;

#ifdef GLIM_ASAN
const void* g_passStackBottom;
size_t g_passStackSize;
#endif

void MakeStacks() {
  boost::context::protected_fixedsize_stack allocator(kProcessStackSize);
  for (ProcessRecord& r : g_records) {
    boost::context::stack_context stack = allocator.allocate();
    r.stackTop = static_cast<uint8_t*>(stack.sp);
    r.stackLimit = r.stackTop - stack.size;
  }
}

// The record whose next is `process`, or none when it is not in the run list.
ProcessRecord* Predecessor(const ProcessRecord* process) {
  for (ProcessRecord* p = &g_runHead; p->next; p = p->next)
    if (p->next == process) return p;
  return nullptr;
}

bool Unlink(ProcessRecord* process) {
  ProcessRecord* p = Predecessor(process);
  if (!p) return false;
  p->next = process->next;
  process->next = nullptr;
  return true;
}

void LinkAfter(ProcessRecord* at, ProcessRecord* process) {
  process->next = at->next;
  at->next = process;
}

void LinkAtEnd(ProcessRecord* process) {
  ProcessRecord* p = &g_runHead;
  while (p->next) p = p->next;
  LinkAfter(p, process);
}

void PushFree(ProcessRecord* process) {
  process->next = g_freeList;
  g_freeList = process;
}

// From a running process back to the pass. `record` is the process that will be
// resumed here later, or none when it has ended.
void SwitchToPass(ProcessRecord* record) {
#ifdef GLIM_ASAN
  __sanitizer_start_switch_fiber(record ? &record->sanitizerStack : nullptr, g_passStackBottom, g_passStackSize);
#endif
  ctx::transfer_t back = ctx::jump_fcontext(g_passContext, record);
#ifdef GLIM_ASAN
  if (record) __sanitizer_finish_switch_fiber(record->sanitizerStack, &g_passStackBottom, &g_passStackSize);
#endif
  g_passContext = back.fctx;
}

[[noreturn]] void EndRunningProcess() {
  SwitchToPass(nullptr);
  std::terminate();  // an ended process is never resumed
}

void ProcessEntry(ctx::transfer_t from) {
#ifdef GLIM_ASAN
  __sanitizer_finish_switch_fiber(nullptr, &g_passStackBottom, &g_passStackSize);
#endif
  g_passContext = from.fctx;
  ProcessRecord* self = static_cast<ProcessRecord*>(from.data);
  try {
    self->body();
  } catch (...) {
    // Nothing may unwind across a stack switch: the pass rethrows it on its own stack.
    g_escaped = std::current_exception();
  }
  // A body that returns ends as if it had killed itself.
  ProcessKill(self);
  EndRunningProcess();
}

void RunProcess(ProcessRecord* process) {
#ifdef GLIM_ASAN
  void* passFake = nullptr;
  __sanitizer_start_switch_fiber(&passFake, process->stackLimit, static_cast<size_t>(process->stackTop - process->stackLimit));
#endif
  ctx::transfer_t back = ctx::jump_fcontext(process->context, process);
#ifdef GLIM_ASAN
  __sanitizer_finish_switch_fiber(passFake, nullptr, nullptr);
#endif
  if (back.data) static_cast<ProcessRecord*>(back.data)->context = back.fctx;
}

// Gives up control: the pass goes on from the process's successor.
void GiveUp(ProcessRecord* process) {
  g_resumeFrom = process->next;
  SwitchToPass(process);
}

}  // namespace

void InitScheduler() {
  if (!g_stacksMade) {
    try {
      MakeStacks();
    } catch (const std::bad_alloc&) {
      FatalError(7, "processes");
      return;
    }
    g_stacksMade = true;
  }
  g_runHead.next = nullptr;
  g_current = nullptr;
  g_freeList = nullptr;
  for (int i = kMaxProcesses - 1; i >= 0; --i) {
    g_records[i].state = PROCESS_FREE;
    PushFree(&g_records[i]);
  }
}

void InitProcessRecord(ProcessRecord* record, int32_t identifier, ProcessBody start, const void* parameters,
                       int length) {
  record->sleepCount = 1;
  if (record->state != PROCESS_FREE) {
    FatalError(27, "New sched error (1)");
    return;
  }
  record->state = PROCESS_SLEEPING;
  if (identifier) record->identifier = identifier;
  if (length > 0) std::memcpy(record->parameters, parameters, static_cast<size_t>(length));
  if (start) {
    record->body = start;
    // The stack may hold the poisoned frames of a process that was killed on it.
#ifdef GLIM_ASAN
    __asan_unpoison_memory_region(record->stackLimit, static_cast<size_t>(record->stackTop - record->stackLimit));
#endif
    record->sanitizerStack = nullptr;
    record->context = ctx::make_fcontext(record->stackTop, static_cast<size_t>(record->stackTop - record->stackLimit),
                                         ProcessEntry);
  }
}

void Scheduler() {
  ProcessRecord* p = g_runHead.next;
  while (p) {
    if (p->state == PROCESS_SLEEPING && --p->sleepCount <= 0) p->state = PROCESS_READY;
    if (p->state != PROCESS_READY) {
      p = p->next;
      continue;
    }
    p->state = PROCESS_RUNNING;
    g_current = p;
    RunProcess(p);
    p = g_resumeFrom;
    if (g_escaped) {
      g_current = nullptr;
      std::rethrow_exception(std::exchange(g_escaped, nullptr));
    }
  }
  g_current = nullptr;
}

ProcessRecord* ProcessCreate(int32_t identifier, ProcessBody body, const void* parameters, int length) {
  if (length < 0 || length > kProcessParamBytes) {
    FatalError(27, "ProcessCreate(): parameter block too long");
    return nullptr;
  }
  ProcessRecord* record = g_freeList;
  if (!record) {
    FatalError(27, "Out of processes");
    return nullptr;
  }
  g_freeList = record->next;
  LinkAfter(g_current ? g_current : &g_runHead, record);
  InitProcessRecord(record, identifier, body, parameters, length);
  return record;
}

void ReleaseProcess(ProcessRecord* process) {
  if (g_endCallback) g_endCallback(process);
  if (process->state == PROCESS_FREE) {
    FatalError(27, "New sched error (3)");
    return;
  }
  process->state = PROCESS_FREE;
}

void ProcessKill(ProcessRecord* process) {
  if (!process || !Predecessor(process)) {
    FatalError(28, "ProcessKill(): formerly 'Assert(0)!'");
    return;
  }
  if (process != g_current) {
    Unlink(process);
    ReleaseProcess(process);
    PushFree(process);
    return;
  }
  // The end callback may release a waiter (ProcessRunNext): it must still find the
  // dying process in its place, and the pass goes on from its successor after that.
  ReleaseProcess(process);
  g_resumeFrom = process->next;
  Unlink(process);
  PushFree(process);
  EndRunningProcess();
}

void AbortProcess(ProcessRecord* process) { ProcessKill(process); }

void ProcessSleep(ProcessRecord* process, int ticks) {
  if (!process || process->state != PROCESS_RUNNING || process != g_current) {
    FatalError(27, "New sched error (5)");
    return;
  }
  process->sleepCount = ticks;
  process->state = PROCESS_SLEEPING;
  GiveUp(process);
}

void ProcessGiveWay(ProcessRecord* process) {
  if (!process || !process->next) return;
  ProcessRecord* successor = process->next;
  if (!Unlink(process)) {
    FatalError(28, "ProcessGiveWay(): formerly 'Assert(0)!'");
    return;
  }
  LinkAtEnd(process);
  if (process == g_current) {
    process->sleepCount = 1;
    process->state = PROCESS_SLEEPING;
    g_resumeFrom = successor;
    SwitchToPass(process);
  }
}

void ProcessRunNext(ProcessRecord* process) {
  if (!g_current || process == g_current) return;
  for (ProcessRecord* p = g_runHead.next; p && p != g_current; p = p->next) {
    if (p == process) {
      Unlink(process);
      LinkAtEnd(process);
      return;
    }
  }
}

void ProcessRunFirst() {
  if (!g_current || g_runHead.next == g_current) return;
  Unlink(g_current);
  LinkAfter(&g_runHead, g_current);
}

int KillMatchingProcesses(int32_t value, int32_t mask) {
  int killed = 0;
  ProcessRecord* p = &g_runHead;
  while (p->next) {
    ProcessRecord* q = p->next;
    if (q == g_current || (q->identifier & mask) != value) {
      p = q;
      continue;
    }
    // Off the list before the end callback, which may move other processes (a waiter
    // it releases): the walk then starts again from the head.
    p->next = q->next;
    q->next = nullptr;
    ReleaseProcess(q);
    PushFree(q);
    ++killed;
    p = &g_runHead;
  }
  return killed;
}

ProcessRecord* CurrentProcess() { return g_current; }
int32_t GetProcessId(const ProcessRecord* process) { return process->identifier; }
uint8_t* ProcessParameters(ProcessRecord* process) { return process->parameters; }
void SetProcessEndCallback(ProcessEndCallback callback) { g_endCallback = callback; }

ProcessRecord* FirstProcess() { return g_runHead.next; }

int LiveProcessCount() {
  int n = 0;
  for (ProcessRecord* p = g_runHead.next; p; p = p->next) ++n;
  return n;
}
