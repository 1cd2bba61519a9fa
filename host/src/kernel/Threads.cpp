// Threads, events, waits, critical sections and priorities.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/testing.h"
#include "host/winbase.h"
#include "kernel/Backend.h"
#include "kernel/Handles.h"
#include "kernel/Internal.h"

namespace host {
namespace {

// Provides Windows threads, events, waits, critical sections and priorities on C++ threads and
// Linux calls. Handles resolve to shared Waitable objects, each with its own mutex and condition
// variable; setting an event or finishing a thread changes the object under that mutex and
// notifies. A wait on one object sleeps on its condition variable, while a wait on several polls
// them. Timed waits ask the backend how long to wait in real time and tell it when they run out.
// The last error, thread id and a thread's own priority are thread-local.
thread_local DWORD t_lastError = 0;

// Signalled, Consume and TryAcquire must run with m held, so that testing a signal and taking it
// are one step for competing waiters.
struct Waitable : KernelObject {
  std::mutex m;
  std::condition_variable cv;
  virtual bool Signalled() const = 0;
  // By default a signal outlasts the wait, so a finished thread satisfies every later wait on it.
  virtual void Consume() {}
  // True when the object is signalled; consumes the signal of an auto-reset event.
  bool TryAcquire() {
    if (!Signalled()) return false;
    Consume();
    return true;
  }
};

struct EventObject : Waitable {
  bool manual = false;
  bool signalled = false;
  bool Signalled() const override { return signalled; }
  void Consume() override {
    if (!manual) signalled = false;
  }
};

struct ThreadObject : Waitable {
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID param = nullptr;
  bool started = false;
  bool done = false;
  // Stays STILL_ACTIVE until RunThread stores the real code, including while a suspended thread
  // has yet to start.
  DWORD exitCode = STILL_ACTIVE;
  int priority = THREAD_PRIORITY_NORMAL;
  DWORD id = 0;
  bool Signalled() const override { return done; }
};

// Thrown by ExitThread and caught in RunThread, so the thread's stack unwinds and its destructors
// run before it is marked done.
struct ThreadExit {
  DWORD code;
};

// Starts at 2 because 1 is the default t_threadId, which a thread not started by RunThread keeps.
std::atomic<DWORD> g_nextThreadId{2};
thread_local DWORD t_threadId = 1;
thread_local int t_threadPriority = THREAD_PRIORITY_NORMAL;
std::atomic<int> g_priorityClass{NORMAL_PRIORITY_CLASS};
std::atomic<int> g_lastThreadPriority{THREAD_PRIORITY_NORMAL};
// Read once at start-up, so each class is an offset from the same base and repeated changes do not
// add up.
int g_startNice = ::getpriority(PRIO_PROCESS, 0);

// Holds its own reference, which keeps the object alive when the program closes the handle while
// the thread runs.
void RunThread(std::shared_ptr<ThreadObject> t) {
  t_threadId = t->id;
  DWORD code = 0;
  try {
    code = t->start(t->param);
  } catch (const ThreadExit& e) {
    code = e.code;
  }
  // done changes under the mutex so that a waiter between its test and its sleep cannot miss the
  // notification.
  std::lock_guard<std::mutex> lock(t->m);
  t->exitCode = code;
  t->done = true;
  t->cv.notify_all();
}

void Launch(const std::shared_ptr<ThreadObject>& t) {
  t->started = true;
  // Nothing joins the thread; waiters learn of its end through done.
  std::thread(RunThread, t).detach();
}

// Applies a priority class as a nice value where Linux lets us return from it later:
// raising needs privileges, and lowering would be a one-way step without them.
void ApplyNice(DWORD cls) {
  int want = g_startNice;
  if (cls == IDLE_PRIORITY_CLASS) want = g_startNice + 10;
  if (cls == HIGH_PRIORITY_CLASS) want = g_startNice - 5;
  if (cls == REALTIME_PRIORITY_CLASS) want = g_startNice - 10;
  struct rlimit rl;
  // RLIMIT_NICE gives the lowest reachable nice value as 20 minus the limit. With a start of 0, a
  // limit of 25 reaches -5 and allows the high class; a limit of 0 reaches just 20, so even the
  // idle class is refused, as there would be no way back.
  bool canReturn = ::geteuid() == 0 ||
                   (::getrlimit(RLIMIT_NICE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
                    20 - static_cast<int>(rl.rlim_cur) <= std::min(want, g_startNice));
  if (canReturn) ::setpriority(PRIO_PROCESS, 0, want);
}

}  // namespace

// Resets the recorded values alone; the nice value stays as it is.
void ResetPriorities() {
  g_priorityClass = NORMAL_PRIORITY_CLASS;
  g_lastThreadPriority = THREAD_PRIORITY_NORMAL;
}

namespace test {
int LastPriorityClass() { return g_priorityClass; }
int LastThreadPriority() { return g_lastThreadPriority; }
}  // namespace test

}  // namespace host

using host::EventObject;
using host::ThreadObject;
using host::Waitable;

DWORD GetLastError() { return host::t_lastError; }
void SetLastError(DWORD code) { host::t_lastError = code; }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto t = std::make_shared<ThreadObject>();
  t->start = start;
  t->param = param;
  t->id = host::g_nextThreadId++;
  // Stored before the launch, so the new thread can already find its id there.
  if (threadId) *threadId = t->id;
  HANDLE h = host::AddObject(t);
  if (!(flags & CREATE_SUSPENDED)) host::Launch(t);
  return h;
}

DWORD ResumeThread(HANDLE thread) {
  auto t = host::Lookup<ThreadObject>(thread);
  if (!t) return static_cast<DWORD>(-1);
  // Returns the earlier suspend count, as Windows does: 0 for a thread already started, 1 for one
  // created suspended.
  if (t->started) return 0;
  host::Launch(t);
  return 1;
}

void ExitThread(DWORD code) { throw host::ThreadExit{code}; }

BOOL GetExitCodeThread(HANDLE thread, LPDWORD code) {
  auto t = host::Lookup<ThreadObject>(thread);
  if (!t || !code) return FALSE;
  std::lock_guard<std::mutex> lock(t->m);
  *code = t->exitCode;
  return TRUE;
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
DWORD GetCurrentThreadId() { return host::t_threadId; }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

BOOL SetThreadPriority(HANDLE thread, int priority) {
  // Tested before any lookup, since this pseudo-handle stands for whichever thread is calling.
  if (thread == GetCurrentThread()) {
    host::t_threadPriority = priority;
  } else if (auto t = host::Lookup<ThreadObject>(thread)) {
    t->priority = priority;
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The priority is recorded and not handed to the scheduler.
  host::g_lastThreadPriority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  if (thread == GetCurrentThread()) return host::t_threadPriority;
  auto t = host::Lookup<ThreadObject>(thread);
  return t ? t->priority : 0x7FFFFFFF;
}

BOOL SetPriorityClass(HANDLE, DWORD cls) {
  if (cls != NORMAL_PRIORITY_CLASS && cls != IDLE_PRIORITY_CLASS && cls != HIGH_PRIORITY_CLASS &&
      cls != REALTIME_PRIORITY_CLASS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Recorded first and whatever ApplyNice decides, so GetPriorityClass reports the requested class
  // even when the nice value could not change.
  host::g_priorityClass = static_cast<int>(cls);
  host::ApplyNice(cls);
  return TRUE;
}

DWORD GetPriorityClass(HANDLE) { return static_cast<DWORD>(host::g_priorityClass.load()); }

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
  auto e = std::make_shared<EventObject>();
  e->manual = manualReset != FALSE;
  e->signalled = initialState != FALSE;
  return host::AddObject(e);
}

static BOOL SetEventState(HANDLE event, bool state, bool pulse) {
  auto e = host::Lookup<EventObject>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(e->m);
  e->signalled = state;
  // Wakes every waiter even for an auto-reset event: each tests again under the lock, the first
  // takes the signal and the others go back to sleep.
  if (state) e->cv.notify_all();
  if (pulse) e->signalled = false;
  return TRUE;
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true, false); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false, false); }
BOOL PulseEvent(HANDLE event) { return SetEventState(event, true, true); }

DWORD WaitForSingleObject(HANDLE h, DWORD timeoutMs) {
  auto w = host::Lookup<Waitable>(h);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  std::unique_lock<std::mutex> lock(w->m);
  // Comes before the timeout test, so a timeout of 0 still takes a signal that is already there.
  if (w->TryAcquire()) return WAIT_OBJECT_0;
  if (timeoutMs == 0) return WAIT_TIMEOUT;
  if (timeoutMs == INFINITE) {
    w->cv.wait(lock, [&] { return w->TryAcquire(); });
    return WAIT_OBJECT_0;
  }
  DWORD real = host::TheBackend().RealWaitMs(timeoutMs);
  if (w->cv.wait_for(lock, std::chrono::milliseconds(real), [&] { return w->TryAcquire(); })) return WAIT_OBJECT_0;
  // Released first so that other threads can signal or wait on the object during the backend call.
  lock.unlock();
  host::TheBackend().WaitTimedOut(timeoutMs);
  return WAIT_TIMEOUT;
}

// Wait-all takes every object or none: the objects are locked together (in address
// order, so two such waits cannot deadlock) and consumed only when all are signalled.
static int TakeAll(const std::vector<std::shared_ptr<Waitable>>& objects) {
  std::vector<Waitable*> order;
  for (const auto& w : objects) order.push_back(w.get());
  std::sort(order.begin(), order.end());
  // A handle listed twice would otherwise lock the same non-recursive mutex twice.
  order.erase(std::unique(order.begin(), order.end()), order.end());
  std::vector<std::unique_lock<std::mutex>> locks;
  for (Waitable* w : order) locks.emplace_back(w->m);
  // All are tested before any is consumed: with one event set and another clear, the set one keeps
  // its signal.
  for (Waitable* w : order)
    if (!w->Signalled()) return -1;
  for (Waitable* w : order) w->Consume();
  return 0;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
  if (count == 0 || !handles) return WAIT_FAILED;
  // Makes one pass over the handles: -2 for a handle that does not resolve, -1 for not ready,
  // otherwise the index to report, which is 0 for wait-all.
  auto ready = [&]() -> int {
    std::vector<std::shared_ptr<Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
      auto w = host::Lookup<Waitable>(handles[i]);
      if (!w) return -2;
      objects.push_back(std::move(w));
    }
    if (waitAll) return TakeAll(objects);
    // The lowest ready index wins: with handles 1 and 3 signalled the result is 1, and 3 keeps its
    // signal.
    for (DWORD i = 0; i < count; ++i) {
      std::lock_guard<std::mutex> lock(objects[i]->m);
      if (objects[i]->TryAcquire()) return static_cast<int>(i);
    }
    return -1;
  };
  // For INFINITE the deadline is a placeholder, as the loop checks for INFINITE before comparing
  // times.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(timeoutMs == INFINITE ? 0 : host::TheBackend().RealWaitMs(timeoutMs));
  for (;;) {
    int r = ready();
    if (r == -2) return WAIT_FAILED;
    if (r >= 0) return WAIT_OBJECT_0 + static_cast<DWORD>(r);
    if (timeoutMs != INFINITE && std::chrono::steady_clock::now() >= deadline) break;
    // The objects share no condition variable to sleep on, so the wait looks again after about a
    // millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  host::TheBackend().WaitTimedOut(timeoutMs);
  return WAIT_TIMEOUT;
}

// Recursive because the owner of a Windows critical section may enter it again; each entry needs
// its own leave.
void InitializeCriticalSection(LPCRITICAL_SECTION cs) { cs->impl = new std::recursive_mutex; }
void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}
void EnterCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }

// Increment and decrement return the new value, while InterlockedExchange returns the old one:
// from 0, an increment gives 1, and exchanging in 5 then also gives 1.
LONG InterlockedIncrement(LONG volatile* v) { return __atomic_add_fetch(v, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* v) { return __atomic_sub_fetch(v, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* v, LONG value) { return __atomic_exchange_n(v, value, __ATOMIC_SEQ_CST); }
