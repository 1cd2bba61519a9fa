// The message queue: sent and posted messages, the quit flag, WM_PAINT, window timers,
// key translation and the default window procedure.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "host/host.h"
#include "host/wingdi.h"
#include "host/winbase.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"
#include "kernel/WindowInput.h"

namespace host {
namespace {

// One message sent from another thread. The sender and g_sent share it through a shared_ptr, so it
// outlives its removal from the queue while the sender still waits to read `result`. `result` and
// `done` are written and read under g_queueLock.
struct CrossThreadSend {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

// One SetTimer timer, identified by the pair `hwnd` and `id`. `periodUs` and `due` are
// microseconds on the backend's clock, which Retrieve compares directly with Now().
struct WindowTimer {
  HWND hwnd;
  UINT_PTR id;
  uint64_t periodUs;
  TIMERPROC proc;
  uint64_t due;
};

// Guards g_posted, g_sent, g_actions, the quit flag and its code, and the outcome of each
// CrossThreadSend. It is not recursive, so it must be released before a window procedure or action
// runs: those may post or send and would lock it again.
std::mutex g_queueLock;
std::condition_variable g_sendDone;
std::deque<MSG> g_posted;
std::deque<std::shared_ptr<CrossThreadSend>> g_sent;
std::deque<std::function<void()>> g_actions;
// Quit is a flag rather than a queued message, which is how WM_QUIT can wait until no posted
// message matches.
bool g_quit = false;
int g_quitCode = 0;
int g_sendDepth = 0;
DWORD g_messageTime = 0;

std::vector<WindowTimer> g_timers;  // main thread only
// Ids handed to timers without a window count up from here.
UINT_PTR g_nextTimerId = 0x7F01;

// DefWindowProc's Alt and F10 tracking: the menu opens when the key that went down
// alone comes up.
int g_menuKey = 0;

// Backend microseconds as a millisecond tick: 1,234,567 gives 1234. The cast keeps the low 32
// bits, so the value wraps after about 49.7 days.
DWORD TickNow() { return static_cast<DWORD>(TheBackend().Now() / 1000); }

bool g_inputTimeSet = false;  // main thread only
DWORD g_inputTime = 0;

// The window filter of GetMessage and PeekMessage. Null takes every message, -1 takes just those
// without a window, and a window takes its own messages and those of the windows below it.
bool MatchesWindow(HWND msgHwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return msgHwnd == nullptr;
  return msgHwnd == filter || IsChild(filter, msgHwnd);
}

// Both bounds 0 means no filter; otherwise the range includes both ends. WM_QUIT, WM_PAINT and
// WM_TIMER pass this test too, so a loop that reads a key range sees none of them.
bool InRange(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

LRESULT CallProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = FindWindowObject(h);
  if (!w || !w->proc) return 0;
  // Nested calls add up: a procedure that sends another message from the main thread raises this
  // to 2. The local object lowers it again on every way out, an exception included.
  ++g_sendDepth;
  struct Depth {
    ~Depth() { --g_sendDepth; }
  } depth;
  return w->proc(h, m, wp, lp);
}

// Runs the messages other threads sent and the scripted actions, on the main thread.
void RunPendingWork() {
  // Window procedures and actions run on the main thread alone; a caller on another thread leaves
  // the queues untouched.
  if (!IsMainThread()) return;
  for (;;) {
    std::shared_ptr<CrossThreadSend> s;
    std::function<void()> action;
    {
      // One item is taken per round and the lock is dropped before it runs. Because it is already
      // off its queue, a nested message loop inside the procedure cannot run it twice. Sent
      // messages are checked first each round, so one that arrives during an action goes ahead of
      // the next action.
      std::lock_guard<std::mutex> lock(g_queueLock);
      if (!g_sent.empty()) {
        s = g_sent.front();
        g_sent.pop_front();
      } else if (!g_actions.empty()) {
        action = std::move(g_actions.front());
        g_actions.pop_front();
      } else {
        return;
      }
    }
    if (s) {
      LRESULT r = CallProc(s->hwnd, s->msg, s->wParam, s->lParam);
      {
        // The result must be stored before or together with `done`, under the lock, because the
        // sender reads it as soon as it sees `done`.
        std::lock_guard<std::mutex> lock(g_queueLock);
        s->result = r;
        s->done = true;
      }
      g_sendDone.notify_all();
    } else {
      action();
    }
  }
}

// Walks each top-level window's tree depth first and returns the first window that needs painting,
// a parent before its children. A hidden or iconic window is passed over, but its children are
// still examined.
HWND FindPaintWindow(HWND filter) {
  for (HWND h : TopLevelWindows()) {
    std::vector<HWND> stack{h};
    while (!stack.empty()) {
      HWND x = stack.back();
      stack.pop_back();
      auto w = FindWindowObject(x);
      if (!w) continue;
      if (w->hasUpdate && IsWindowVisible(x) && !w->iconic && MatchesWindow(x, filter)) return x;
      // Pushed in reverse so that the first child is popped first.
      for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    }
  }
  return nullptr;
}

// The next message in Windows' order: posted (and input), quit, paint, timer.
bool Retrieve(MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  // Comes before the search, so other threads' sends are answered even on a peek that finds
  // nothing, and whatever the procedures post can be found by this same look.
  RunPendingWork();
  MSG m{};
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(g_queueLock);
    for (auto it = g_posted.begin(); it != g_posted.end();) {
      if (!MatchesWindow(it->hwnd, filter) || !InRange(it->message, lo, hi)) {
        ++it;
        continue;
      }
      // A button pressed before its window was disabled (a click whose press opened
      // a modal dialog) is read while the window is disabled: it goes nowhere.
      if (it->message >= WM_LBUTTONDOWN && it->message <= WM_MBUTTONDBLCLK && !TakesMouse(it->hwnd)) {
        // A peek steps over the message and leaves it queued; only a removing read discards it.
        it = remove ? g_posted.erase(it) : it + 1;
        continue;
      }
      m = *it;
      if (remove) g_posted.erase(it);
      found = true;
      break;
    }
    // Reached when no posted message passed the filters. A peek leaves the flag set, while a
    // removing read clears it, so one PostQuitMessage yields one WM_QUIT.
    if (!found && g_quit && InRange(WM_QUIT, lo, hi)) {
      m = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, TickNow(), {}};
      if (remove) g_quit = false;
      found = true;
    }
  }
  if (found) {
    if (remove) {
      g_messageTime = m.time;
      NoteInputMessageRead(m);
    }
    if (out) *out = m;
    return true;
  }
  if (InRange(WM_PAINT, lo, hi)) {
    // Nothing is dequeued here, even with `remove`: WM_PAINT is made from the window's update
    // state and comes back on each look until that state is validated, as BeginPaint does.
    if (HWND p = FindPaintWindow(filter)) {
      if (out) *out = MSG{p, WM_PAINT, 0, 0, TickNow(), CursorScreenPos()};
      return true;
    }
  }
  if (InRange(WM_TIMER, lo, hi)) {
    uint64_t now = TheBackend().Now();
    WindowTimer* best = nullptr;
    // Picks the matching timer that has been due longest; on a tie the earlier entry in the list
    // wins.
    for (WindowTimer& t : g_timers)
      if (t.due <= now && MatchesWindow(t.hwnd, filter) && (!best || t.due < best->due)) best = &t;
    if (best) {
      if (out)
        *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), TickNow(), CursorScreenPos()};
      if (remove) {
        // Counted from now, not from the old due time, so missed ticks are not made up. With a
        // 10,000 us period, due at 50,000 and read at 85,000, the program gets one WM_TIMER and
        // the next is due at 95,000.
        best->due = now + best->periodUs;
        g_messageTime = TickNow();
      }
      return true;
    }
  }
  return false;
}

void Post(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool front, DWORD time = TickNow()) {
  MSG m{h, msg, wp, lp, time, CursorScreenPos()};
  {
    std::lock_guard<std::mutex> lock(g_queueLock);
    if (front)
      g_posted.push_front(m);
    else
      g_posted.push_back(m);
  }
  // Called after the lock is released, so the woken main thread need not wait for it.
  WakeMessageLoop();
}

void Validate(Window& w) {
  w.hasUpdate = false;
  w.eraseNeeded = false;
  w.update = RECT{};
}

// Adds `r`, or the whole client area when null, to the window's update rectangle. The update is a
// single bounding rectangle: {0,0,10,10} joined with {50,50,60,60} becomes {0,0,60,60}.
void Invalidate(Window& w, const RECT* r, bool erase) {
  RECT c;
  GetClientRect(w.hwnd, &c);
  RECT add = c;
  // A rectangle entirely outside the client area changes nothing, the erase flag included.
  if (r && !IntersectRect(&add, r, &c)) return;
  if (w.hasUpdate)
    UnionRect(&w.update, &w.update, &add);
  else
    w.update = add;
  w.hasUpdate = true;
  // Once set, the erase request stays until Validate; a later call without `erase` does not
  // withdraw it.
  if (erase) w.eraseNeeded = true;
}

}  // namespace

// The time that PostInputMessage stamps: the one set by the innermost ScopedInputTime, or the
// current tick outside any.
DWORD InputTime() { return g_inputTimeSet ? g_inputTime : TickNow(); }

// Saves the previous override so that scopes can nest; the destructor puts it back.
ScopedInputTime::ScopedInputTime(DWORD ms) : wasSet(g_inputTimeSet), was(g_inputTime) {
  g_inputTimeSet = true;
  g_inputTime = ms;
}

ScopedInputTime::~ScopedInputTime() {
  g_inputTimeSet = wasSet;
  g_inputTime = was;
}

void PostInputMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEMOVE) {
    // Moves not yet read fold into the newest one, as on Windows.
    std::lock_guard<std::mutex> lock(g_queueLock);
    // Only the newest queued message is considered, so a move never folds across a click or a key
    // and their order is kept. A different `wParam`, meaning other buttons or modifier keys held,
    // also starts a new message.
    if (!g_posted.empty() && g_posted.back().message == WM_MOUSEMOVE && g_posted.back().hwnd == hwnd &&
        g_posted.back().wParam == wParam) {
      g_posted.back().lParam = lParam;
      g_posted.back().time = InputTime();
      g_posted.back().pt = CursorScreenPos();
      return;
    }
  }
  Post(hwnd, msg, wParam, lParam, false, InputTime());
}

void QueueHostAction(std::function<void()> action) {
  {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_actions.push_back(std::move(action));
  }
  WakeMessageLoop();
}

namespace {
// Wakes from other threads, counted for the tests that wait for one.
std::mutex g_wakeLock;
std::condition_variable g_woken;
uint64_t g_wakes = 0;
}  // namespace

void WakeMessageLoop() {
  // The main thread runs the message loop itself, so it is not waiting while it posts.
  if (IsMainThread()) return;
  // Comes before the count, so a test that sees the count rise knows the backend has already been
  // woken.
  TheBackend().WakeInput();
  {
    std::lock_guard<std::mutex> lock(g_wakeLock);
    ++g_wakes;
  }
  g_woken.notify_all();
}

namespace test {

uint64_t MessageLoopWakes() {
  std::lock_guard<std::mutex> lock(g_wakeLock);
  return g_wakes;
}

// Pass the count read from MessageLoopWakes before starting the other thread's work. A wake that
// arrives before this call is then still noticed, because the condition compares counts. Returns
// false if the limit runs out.
bool AwaitMessageLoopWake(uint64_t after) {
  std::unique_lock<std::mutex> lock(g_wakeLock);
  // The limit only keeps a broken build from hanging the suite.
  return g_woken.wait_for(lock, std::chrono::seconds(60), [after] { return g_wakes > after; });
}

}  // namespace test

// UINT64_MAX when there are no timers, which the waiting loops hand to the backend as the due
// time.
uint64_t NextWindowTimerDue() {
  uint64_t next = UINT64_MAX;
  for (const WindowTimer& t : g_timers) next = std::min(next, t.due);
  return next;
}

// Covers posted and sent messages, actions and quit; pending paints and due timers are not
// counted.
bool AnyQueuedMessage() {
  std::lock_guard<std::mutex> lock(g_queueLock);
  return !g_posted.empty() || !g_sent.empty() || !g_actions.empty() || g_quit;
}

// Besides the timers, this drops the window's posted messages, so none of them is read later for
// this handle.
void KillTimersOf(HWND h) {
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [h](const WindowTimer& t) { return t.hwnd == h; }),
                 g_timers.end());
  std::lock_guard<std::mutex> lock(g_queueLock);
  g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [h](const MSG& m) { return m.hwnd == h; }),
                 g_posted.end());
}

void ResetMessageQueue() {
  {
    std::lock_guard<std::mutex> lock(g_queueLock);
    g_posted.clear();
    g_actions.clear();
    // Senders still blocked in SendMessageA are released with the default result 0; without this,
    // clearing the queue would leave them waiting for good.
    for (auto& s : g_sent) s->done = true;
    g_sent.clear();
    g_quit = false;
    g_quitCode = 0;
  }
  g_sendDone.notify_all();
  g_timers.clear();
  g_nextTimerId = 0x7F01;
  g_menuKey = 0;
}

// Input comes stamped with its millisecond: a loop that looks at the queue more often
// than that pumps the backend once a millisecond.
void PumpInputOncePerMs(uint64_t now) {
  static uint64_t pumpedMs = UINT64_MAX;  // main thread only
  // `now` is in microseconds: looks at 5,000,700 and 5,000,950 share millisecond 5000, so the
  // second does not pump.
  if (!IsMainThread() || now / 1000 == pumpedMs) return;
  pumpedMs = now / 1000;
  TheBackend().PumpInput();
}

// One round of a message loop that waits: pending work, input from the backend, and
// when nothing is there, a wait until the next due time.
bool WaitForMessage(HWND filter, UINT lo, UINT hi) {
  NowMicros();
  TheBackend().PumpInput();
  // Looks without removing, so the message stays for the caller's own read.
  if (Retrieve(nullptr, filter, lo, hi, false)) return true;
  // The wait can end for a wake or a due timer as well as for input, so false means "look again",
  // not "nothing came".
  TheBackend().WaitInput(NextWindowTimerDue());
  TheBackend().PumpInput();
  return false;
}

}  // namespace host

using host::FindWindowObject;

LRESULT SendMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h == HWND_BROADCAST) {
    // A broadcast reaches top-level windows only, and the individual results are discarded.
    for (HWND t : host::TopLevelWindows()) SendMessageA(t, msg, wp, lp);
    return 0;
  }
  if (!FindWindowObject(h)) return 0;
  // On the main thread a send is a plain call that passes by the queue, ahead of anything already
  // posted.
  if (host::IsMainThread()) return host::CallProc(h, msg, wp, lp);
  auto s = std::make_shared<host::CrossThreadSend>();
  s->hwnd = h;
  s->msg = msg;
  s->wParam = wp;
  s->lParam = lp;
  std::unique_lock<std::mutex> lock(host::g_queueLock);
  host::g_sent.push_back(s);
  // Released around the wake so that the main thread can take the queue at once. It may finish the
  // message before the lock is retaken; the wait tests `done` first, so that notification is not
  // missed.
  lock.unlock();
  host::TheBackend().WakeInput();
  lock.lock();
  host::g_sendDone.wait(lock, [&] { return s->done; });
  return s->result;
}

BOOL InSendMessage() { return host::g_sendDepth > 0 ? TRUE : FALSE; }

BOOL PostMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h == HWND_BROADCAST) {
    for (HWND t : host::TopLevelWindows()) host::Post(t, msg, wp, lp, false);
    return TRUE;
  }
  if (h && !FindWindowObject(h)) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
    return FALSE;
  }
  host::Post(h, msg, wp, lp, false);
  return TRUE;
}

// The thread id is ignored: the message joins the one queue without a window, so only a null or -1
// window filter finds it and DispatchMessageA does not pass it to a procedure.
BOOL PostThreadMessageA(DWORD, UINT msg, WPARAM wp, LPARAM lp) {
  host::Post(nullptr, msg, wp, lp, false);
  return TRUE;
}

void PostQuitMessage(int code) {
  std::lock_guard<std::mutex> lock(host::g_queueLock);
  host::g_quit = true;
  host::g_quitCode = code;
}

BOOL PeekMessageA(LPMSG msg, HWND h, UINT lo, UINT hi, UINT remove) {
  host::NoteOtherHostCall();
  const uint64_t now = host::NowMicros();
  host::PumpInputOncePerMs(now);
  const bool take = (remove & PM_REMOVE) != 0;
  if (!host::Retrieve(msg, h, lo, hi, take)) {
    // A loop that only looks (a title waiting for its timer to tick) waits here a
    // little for input, then looks once more.
    if (!host::SpinEmptyLook(now)) return FALSE;
    // Pumps directly, not through PumpInputOncePerMs, which could skip input that arrived within
    // the same millisecond.
    host::TheBackend().PumpInput();
    if (!host::Retrieve(msg, h, lo, hi, take)) return FALSE;
  }
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND h, UINT lo, UINT hi) {
  host::NoteOtherHostCall();
  // Read into a local so that the WM_QUIT test below works when `msg` is null.
  MSG m{};
  for (;;) {
    host::NowMicros();
    host::TheBackend().PumpInput();
    if (host::Retrieve(&m, h, lo, hi, true)) break;
    host::TheBackend().WaitInput(host::NextWindowTimerDue());
  }
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  host::NoteOtherHostCall();
  while (!host::WaitForMessage(nullptr, 0, 0)) {
    if (host::Retrieve(nullptr, nullptr, 0, 0, false)) break;
  }
  return TRUE;
}

DWORD GetMessageTime() { return host::g_messageTime; }

DWORD GetQueueStatus(UINT flags) {
  DWORD status = 0;
  {
    std::lock_guard<std::mutex> lock(host::g_queueLock);
    // WM_MOUSEMOVE also lies within the WM_MOUSEFIRST to WM_MOUSELAST range, so it has to be
    // tested before the buttons.
    for (const MSG& m : host::g_posted) {
      if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
        status |= QS_KEY;
      else if (m.message == WM_MOUSEMOVE)
        status |= QS_MOUSEMOVE;
      else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
        status |= QS_MOUSEBUTTON;
      else
        status |= QS_POSTMESSAGE;
    }
    if (!host::g_sent.empty()) status |= QS_SENDMESSAGE;
  }
  // Paint and timer state live outside the queue, so they are checked after its lock is released.
  if (host::FindPaintWindow(nullptr)) status |= QS_PAINT;
  if (host::NextWindowTimerDue() <= host::TheBackend().Now()) status |= QS_TIMER;
  status &= flags;
  // Both words carry the same bits: a queued key (0x01) and a due timer (0x10) give 0x00110011 if
  // `flags` asks for both.
  return (status << 16) | status;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
  // Key releases are accepted with TRUE but produce no character.
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
    int ch = host::CharForKey(static_cast<int>(msg->wParam));
    // Bit 29 is the context code, set while Alt is held. A WM_SYSKEYDOWN without it, such as a
    // plain F10, gives no WM_SYSCHAR.
    bool alt = (msg->lParam & (1L << 29)) != 0;
    // The character goes to the front of the queue, so it is read before keys already waiting
    // behind this one, and it carries the key's own time and `lParam`.
    if (ch) {
      if (m == WM_KEYDOWN)
        host::Post(msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam, true, msg->time);
      else if (alt)
        host::Post(msg->hwnd, WM_SYSCHAR, static_cast<WPARAM>(ch), msg->lParam, true, msg->time);
    }
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // Here `lParam` is a function address taken from a message, so it is called only if a live timer
  // matches it together with the id and window. A WM_TIMER with `lParam` 0 goes to the window
  // procedure below.
  if (msg->message == WM_TIMER && msg->lParam) {
    TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    bool known = false;
    for (const host::WindowTimer& t : host::g_timers)
      if (t.proc == proc && t.id == msg->wParam && t.hwnd == msg->hwnd) known = true;
    if (!known) return 0;  // killed since, or not a timer callback at all
    // Called after the search loop has ended, because the callback may set or kill timers and so
    // change the list.
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  return host::CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? proc(h, msg, wp, lp) : 0;
}

// ---- timers

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (h && !FindWindowObject(h)) {
    SetLastError(1400);
    return 0;
  }
  // An elapse of 3 is raised to 10 ms and kept as 10,000 us.
  uint64_t period = static_cast<uint64_t>(std::max(elapseMs, 10u)) * 1000;  // Windows' shortest
  uint64_t due = host::TheBackend().Now() + period;
  // Without a window the caller's id counts only if it names a live windowless timer, which is
  // then replaced. Otherwise a new id is issued, and the caller needs the returned value to kill
  // the timer.
  if (!h) {
    bool reuse = false;
    for (const host::WindowTimer& t : host::g_timers)
      if (!t.hwnd && t.id == id && id) reuse = true;
    if (!reuse) id = host::g_nextTimerId++;
  }
  // Setting an existing timer again changes it in place and restarts its period from now, so a
  // window and id pair appears once in the list.
  for (host::WindowTimer& t : host::g_timers) {
    if (t.hwnd == h && t.id == id) {
      t.periodUs = period;
      t.proc = proc;
      t.due = due;
      return h ? (id ? id : 1) : id;
    }
  }
  host::g_timers.push_back(host::WindowTimer{h, id, period, proc, due});
  return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  auto& ts = host::g_timers;
  auto it = std::find_if(ts.begin(), ts.end(), [&](const host::WindowTimer& t) { return t.hwnd == h && t.id == id; });
  if (it == ts.end()) return FALSE;
  ts.erase(it);
  return TRUE;
}

// ---- painting

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
  // With no window, all top-level windows are invalidated whole and `r` is not used.
  if (!h) {
    for (HWND t : host::TopLevelWindows())
      if (auto w = FindWindowObject(t)) host::Invalidate(*w, nullptr, erase != FALSE);
    return TRUE;
  }
  auto w = FindWindowObject(h);
  if (!w) return FALSE;
  host::Invalidate(*w, r, erase != FALSE);
  return TRUE;
}

// The region's shape is not used; the whole client area is invalidated.
BOOL InvalidateRgn(HWND h, HRGN, BOOL erase) { return InvalidateRect(h, nullptr, erase); }

BOOL ValidateRect(HWND h, const RECT* r) {
  if (!h) {
    for (HWND t : host::TopLevelWindows())
      if (auto w = FindWindowObject(t)) host::Validate(*w);
    return TRUE;
  }
  auto w = FindWindowObject(h);
  if (!w) return FALSE;
  if (!r) {
    host::Validate(*w);
  } else if (w->hasUpdate) {
    RECT left = w->update;
    // Only a rectangle that covers the update region's whole width or height shrinks it.
    if (r->left <= left.left && r->right >= left.right) {
      // When `r` covers everything, both edges move past each other and the rectangle comes out
      // empty: {0,0,100,100} gives top 100 and bottom 0.
      if (r->top <= left.top) left.top = std::max(left.top, r->bottom);
      if (r->bottom >= left.bottom) left.bottom = std::min(left.bottom, r->top);
    } else if (r->top <= left.top && r->bottom >= left.bottom) {
      if (r->left <= left.left) left.left = std::max(left.left, r->right);
      if (r->right >= left.right) left.right = std::min(left.right, r->left);
    }
    // An empty remainder goes through Validate, which also drops the pending erase and stops
    // WM_PAINT.
    if (IsRectEmpty(&left))
      host::Validate(*w);
    else
      w->update = left;
  }
  return TRUE;
}

BOOL ValidateRgn(HWND h, HRGN) { return ValidateRect(h, nullptr); }

BOOL GetUpdateRect(HWND h, LPRECT r, BOOL) {
  auto w = FindWindowObject(h);
  if (!w) return FALSE;
  if (r) *r = w->hasUpdate ? w->update : RECT{};
  return w->hasUpdate ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND h) {
  auto w = FindWindowObject(h);
  if (!w) return FALSE;
  // Sent directly, so the window paints now instead of when the queue runs dry.
  if (w->hasUpdate && IsWindowVisible(h)) SendMessageA(h, WM_PAINT, 0, 0);
  // Looked up again because the paint handler may have destroyed the window. The children are
  // walked in a copy, since painting one can change the list; a child gone by then fails its own
  // lookup.
  if ((w = FindWindowObject(h)))
    for (HWND c : std::vector<HWND>(w->children)) UpdateWindow(c);
  return TRUE;
}

HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  auto w = FindWindowObject(h);
  if (!w || !ps) return nullptr;
  std::memset(ps, 0, sizeof *ps);
  ps->hdc = GetDC(h);
  // Taken before Validate empties the update rectangle.
  ps->rcPaint = w->hasUpdate ? w->update : RECT{};
  bool erase = w->eraseNeeded;
  // Validated before the erase message goes out, so anything its handler invalidates stays pending
  // for the next paint instead of being wiped.
  host::Validate(*w);
  // `fErase` is TRUE when the handler returned 0, telling the program that the background is still
  // its job.
  if (erase) ps->fErase = SendMessageA(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
  return ps->hdc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  ReleaseDC(h, ps->hdc);
  return TRUE;
}

// ---- the default window procedure

LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = FindWindowObject(h);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair is needed: BeginPaint validates the window, and without it Retrieve would
      // return the same WM_PAINT again and again.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // Without a class brush nothing is drawn, and the 0 makes BeginPaint set `fErase`.
      if (!w->cls || !w->cls->background) return 0;
      RECT c;
      GetClientRect(h, &c);
      FillRect(reinterpret_cast<HDC>(wp), &c, w->cls->background);
      return 1;
    }
    case WM_SETTEXT:
      w->text = lp ? reinterpret_cast<const char*>(lp) : "";
      if (host::IsTopLevel(*w)) host::TheBackend().WindowChanged(h);
      return TRUE;
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      // `wp` is the buffer size including the terminator: with 5, the text "Hello" is cut to
      // "Hell" and 4 is returned.
      size_t n = std::min(w->text.size(), static_cast<size_t>(wp - 1));
      std::memcpy(reinterpret_cast<char*>(lp), w->text.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_ACTIVATE:
      // The high word is nonzero when the window is minimized; it then does not take the focus.
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) SetFocus(h);
      return 0;
    case WM_NCACTIVATE: return TRUE;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    case WM_SETCURSOR:
      if (w->cls && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      return FALSE;
    case WM_SETFONT: w->font = reinterpret_cast<HFONT>(wp); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SYSKEYDOWN:
      // Bit 29 says Alt is held. The close command is posted, so it is handled after this key
      // message returns.
      if (wp == VK_F4 && (lp & (1L << 29))) {
        PostMessageA(h, WM_SYSCOMMAND, 0xF060, 0);  // SC_CLOSE
        host::g_menuKey = 0;
      } else if ((wp == VK_MENU || wp == VK_F10) && !(lp & (1L << 30))) {
        // Bit 30 is clear on a first press, so this arms the menu; WM_SYSKEYUP opens it if no
        // other key has reset g_menuKey in between.
        host::g_menuKey = static_cast<int>(wp);
      } else {
        host::g_menuKey = 0;
      }
      return 0;
    case WM_KEYDOWN: host::g_menuKey = 0; return 0;
    case WM_SYSKEYUP:
      if (host::g_menuKey && static_cast<int>(wp) == host::g_menuKey) {
        host::g_menuKey = 0;
        // Goes to the root window, since the focus may be in a child while the menu command
        // belongs to the top-level window.
        SendMessageA(host::RootWindowOf(h), WM_SYSCOMMAND, 0xF100, 0);  // SC_KEYMENU
      }
      return 0;
    case WM_SYSCHAR:
      // Alt with a character asks for the menu and passes that character along in `lParam`; Enter,
      // Escape and Tab are left out.
      if (wp != VK_RETURN && wp != VK_ESCAPE && wp != VK_TAB)
        SendMessageA(host::RootWindowOf(h), WM_SYSCOMMAND, 0xF100, static_cast<LPARAM>(wp));
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off before comparing, so 0xF063 still counts
      // as 0xF060.
      switch (wp & 0xFFF0) {
        // Sent as WM_CLOSE rather than destroying the window here, so the program's own procedure
        // can handle it first; the default for WM_CLOSE then destroys the window.
        case 0xF060: SendMessageA(h, WM_CLOSE, 0, 0); return 0;       // SC_CLOSE
        case 0xF020: ShowWindow(h, SW_MINIMIZE); return 0;            // SC_MINIMIZE
        case 0xF120: ShowWindow(h, SW_RESTORE); return 0;             // SC_RESTORE
        case 0xF100: host::OpenMenuBar(h, lp == ' ' || !w->menu, static_cast<int>(lp)); return 0;  // SC_KEYMENU
        case 0xF090: host::OpenMenuBar(h, false, 0); return 0;  // SC_MOUSEMENU
        default: return 0;
      }
    case WM_QUERYNEWPALETTE: return FALSE;
    default: return 0;
  }
}
