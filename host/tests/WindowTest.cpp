// Windows, the message queue, timers and input on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host/windows.h"
#include "host/mmsystem.h"

namespace {

// Runs real window calls against the host and compares the messages that reach a window procedure
// with exact expected lists. The classes made through the fixture share one procedure, which
// appends each call to a global record and then lets an optional hook answer in place of the
// default handling. A test typically opens a window, pumps the queue empty, clears the record,
// acts and reads the record back, with input coming from scripts played against the host's clock.
// Record and hook are globals, so they have to be reset between tests.
struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;
// Returning true makes the last argument the answer to the message. Returning false drops it and
// lets DefWindowProc answer, so a hook can also just watch.
std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> g_hook;

// The call is recorded before the hook runs, so messages that a hook or DefWindowProc sends from
// inside come after the outer one in the record.
LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back(Seen{h, m, wp, lp});
  LRESULT r = 0;
  if (g_hook && g_hook(h, m, wp, lp, r)) return r;
  return DefWindowProc(h, m, wp, lp);
}

// A null window takes the messages of all windows, in the order they arrived.
std::vector<UINT> Messages(HWND only = nullptr) {
  std::vector<UINT> out;
  for (const Seen& s : g_seen)
    if (!only || s.hwnd == only) out.push_back(s.msg);
  return out;
}

// Both ends are included and the choice goes by message number, so WM_KEYDOWN to WM_SYSCHAR takes
// the plain and the Alt key messages along with their characters.
std::vector<Seen> Only(UINT lo, UINT hi) {
  std::vector<Seen> out;
  for (const Seen& s : g_seen)
    if (s.msg >= lo && s.msg <= hi) out.push_back(s);
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Start(host::test::TempDir("window"));
    g_seen.clear();
    g_hook = nullptr;
  }
  // Drops the hook so that no message arriving after the test body runs that test's lambda.
  void TearDown() override { g_hook = nullptr; }

  ATOM Register(const char* name, UINT style = 0) {
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = host::ProgramInstance();
    wc.lpszClassName = name;
    return RegisterClassA(&wc);
  }

  // The default window is a frameless pop-up at 0,0, so its client coordinates equal screen
  // coordinates and a scripted click at 100 50 arrives with those same numbers.
  HWND Open(const char* cls = "Test", DWORD style = WS_POPUP | WS_VISIBLE, UINT classStyle = 0) {
    Register(cls, classStyle);
    return CreateWindowExA(0, cls, "Title", style, 0, 0, 640, 480, nullptr, nullptr, host::ProgramInstance(), nullptr);
  }

  // Runs the message loop until the queue is empty.
  void Pump() {
    MSG m;
    // PeekMessage answers false on an empty queue where GetMessage would wait, so this returns
    // even when nothing more is due.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Makes the WM_CHAR and WM_SYSCHAR messages from key presses; without it the tests that look
      // for typed characters would find none.
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
};

TEST_F(WindowTest, CreateShowDestroyMessageOrder) {
  Register("Order");
  // The CREATESTRUCT is checked inside the hook because its pointer is good only while WM_CREATE
  // is being handled.
  g_hook = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT&) {
    if (m == WM_CREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      EXPECT_EQ(cs->lpCreateParams, reinterpret_cast<void*>(0x1234));
      EXPECT_EQ(cs->cx, 320);
    }
    return false;
  };
  // Without WS_VISIBLE, creation sends only its own four messages, and showing and activation can
  // be checked apart from them.
  HWND h = CreateWindowExA(0, "Order", "Hello", WS_POPUP, 10, 20, 320, 200, nullptr, nullptr, nullptr,
                           reinterpret_cast<void*>(0x1234));
  ASSERT_TRUE(h);
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  EXPECT_FALSE(IsWindowVisible(h));
  g_seen.clear();
  ShowWindow(h, SW_SHOWNORMAL);
  // The application hears of the activation before the window does: entry 1 is WM_ACTIVATEAPP with
  // TRUE and entry 3 is WM_ACTIVATE.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
                                           WM_QUERYNEWPALETTE}));
  EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(LOWORD(g_seen[3].wParam), WA_ACTIVE);
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(h));
  // Going away runs the other way round: the window is deactivated before the application, and the
  // focus is lost before WM_DESTROY. Entry 2 is WM_ACTIVATEAPP, now with FALSE.
  EXPECT_EQ(Messages(),
            (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(g_seen[2].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, TheActivatedWindowIsForegroundWhileItHearsOfIt) {
  // Static, so the lambda can reach it without a capture; it outlives the test and is therefore
  // cleared first.
  static std::vector<std::pair<UINT, HWND>> seenForeground;
  seenForeground.clear();
  g_hook = [](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_ACTIVATEAPP || m == WM_ACTIVATE) seenForeground.emplace_back(m, GetForegroundWindow());
    return false;
  };
  HWND h = Open();
  host::test::LoadScript("0 deactivate\n");
  // A script event at time 0 is played once the clock moves, so a single millisecond is enough.
  host::test::AdvanceMs(1);
  Pump();
  // While activating, the window is already foreground at the first message. While deactivating,
  // it still is during WM_ACTIVATE and no longer is by WM_ACTIVATEAPP.
  EXPECT_EQ(seenForeground, (std::vector<std::pair<UINT, HWND>>{
                                {WM_ACTIVATEAPP, h}, {WM_ACTIVATE, h}, {WM_ACTIVATE, h}, {WM_ACTIVATEAPP, nullptr}}));
}

TEST_F(WindowTest, CreateFailsWhenWmCreateAnswersMinusOne) {
  Register("Fails");
  g_hook = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
    if (m != WM_CREATE) return false;
    // An answer of -1 to WM_CREATE refuses the window. The destroy messages still come, but
    // WM_SIZE, WM_MOVE and the showing messages do not, although the style asks for a visible
    // window.
    r = -1;
    return true;
  };
  HWND h = CreateWindowExA(0, "Fails", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, DestroyingFromWmDestroyDoesNothingMore) {
  HWND h = Open();
  // The inner DestroyWindow reports success without sending WM_DESTROY again, otherwise this hook
  // would recurse without end. Only after the outer call has finished does the handle count as
  // invalid and the call fail.
  g_hook = [](HWND hw, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_DESTROY) {
      EXPECT_TRUE(DestroyWindow(hw));
    }
    return false;
  };
  g_seen.clear();
  EXPECT_TRUE(DestroyWindow(h));
  auto msgs = Messages();
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), WM_DESTROY), 1);
  EXPECT_EQ(std::count(msgs.begin(), msgs.end(), WM_NCDESTROY), 1);
  EXPECT_FALSE(DestroyWindow(h));
}

TEST_F(WindowTest, ChildrenGetDestroyAfterTheirParent) {
  HWND top = Open();
  // For a child window the menu argument carries its identifier, which is why GWL_ID gives back
  // 77. Its class is the one that Open registered.
  HWND child = CreateWindowExA(0, "Test", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, top,
                               reinterpret_cast<HMENU>(77), nullptr, nullptr);
  ASSERT_TRUE(child);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetWindowLong(child, GWL_ID), 77);
  g_seen.clear();
  DestroyWindow(top);
  std::vector<std::pair<HWND, UINT>> destroys;
  for (const Seen& s : g_seen)
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) destroys.emplace_back(s.hwnd, s.msg);
  // WM_DESTROY goes from parent to child and WM_NCDESTROY from child to parent, so a parent's
  // WM_DESTROY handler still finds its children alive.
  EXPECT_EQ(destroys, (std::vector<std::pair<HWND, UINT>>{
                          {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, SendMessageIsSynchronousAndReentrant) {
  HWND h = Open();
  static int depth = 0, deepest = 0;
  depth = deepest = 0;
  g_hook = [](HWND hw, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
    if (m != WM_USER + 1) return false;
    ++depth;
    deepest = std::max(deepest, depth);
    // Each level sends the next lower number to the same window: 5 leads down to 0, which answers
    // 100, and the five levels above add one each to give 105. That is six calls open at once, the
    // deepest count.
    r = wp == 0 ? 100 : SendMessage(hw, WM_USER + 1, wp - 1, 0) + 1;
    --depth;
    return true;
  };
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 5, 0), 105);
  EXPECT_EQ(deepest, 6);
  // A null window answers 0 without reaching the hook, which would have answered 100.
  EXPECT_EQ(SendMessage(nullptr, WM_USER + 1, 0, 0), 0);
  // A broadcast reaches every top-level window, a handle fitting in 32 bits as its argument.
  g_seen.clear();
  HWND other = CreateWindowExA(0, "Test", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  PostMessage(HWND_BROADCAST, 77, static_cast<WPARAM>(static_cast<DWORD>(reinterpret_cast<uintptr_t>(h))), 0);
  Pump();
  std::vector<HWND> got;
  for (const Seen& s : g_seen)
    if (s.msg == 77) {
      got.push_back(s.hwnd);
      EXPECT_EQ(reinterpret_cast<HWND>(s.wParam), h);
    }
  // The second window was never shown, yet it gets the broadcast too, after the one created before
  // it.
  EXPECT_EQ(got, (std::vector<HWND>{h, other}));
}

TEST_F(WindowTest, OtherThreadsPostAndSendThroughTheMainLoop) {
  HWND h = Open();
  Pump();
  static std::thread::id ranOn;
  g_hook = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT& r) {
    if (m != WM_USER + 5) return false;
    ranOn = std::this_thread::get_id();
    r = static_cast<LRESULT>(wp * 2);
    return true;
  };
  LRESULT answer = 0;
  bool done = false;
  // SendMessage from this thread blocks until the window's own thread handles the message, so the
  // code after it runs only once the main loop has answered.
  std::thread t([&] {
    PostMessage(h, WM_USER + 6, 1, 0);
    answer = SendMessage(h, WM_USER + 5, 21, 0);
    // Set before the last post and read by the main thread only after the join, which makes the
    // plain bool and the answer visible there.
    done = true;
    PostMessage(h, WM_USER + 7, 0, 0);
  });
  MSG m;
  // The loop has to run before the join: joining first would leave the other thread waiting for an
  // answer that nobody gives. WM_USER + 7 is posted after the send has returned, so it marks a
  // safe point to stop.
  while (GetMessage(&m, nullptr, 0, 0)) {
    DispatchMessage(&m);
    if (m.message == WM_USER + 7) break;
  }
  t.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  auto msgs = Messages(h);
  EXPECT_NE(std::find(msgs.begin(), msgs.end(), WM_USER + 6u), msgs.end());
}

TEST_F(WindowTest, PostedMessagesComeInOrderAndPeekCanLeaveThem) {
  HWND h = Open();
  Pump();
  PostMessage(h, WM_USER + 1, 1, 0);
  PostMessage(h, WM_USER + 2, 2, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  // The filter reaches past the first message and takes the second, leaving the first in the queue
  // for the next GetMessage.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_EQ(m.hwnd, h);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  PostQuitMessage(3);
  // GetMessage answers FALSE for WM_QUIT, which is what ends a message loop, and the exit code
  // comes in wParam.
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowTest, PaintComesAfterPostedMessagesAndStopsOnceValidated) {
  HWND h = Open();
  Pump();  // the first paint after showing
  g_seen.clear();
  InvalidateRect(h, nullptr, TRUE);
  PostMessage(h, WM_USER, 0, 0);
  Pump();
  // The window was invalidated before the post, yet the posted message comes first. The erase
  // follows WM_PAINT because it is sent while the default handling paints.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER, WM_PAINT, WM_ERASEBKGND}));
  g_seen.clear();
  RECT r{10, 10, 20, 20};
  InvalidateRect(h, &r, FALSE);
  g_hook = [](HWND hw, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    // BeginPaint marks the area as valid. A handler that answers WM_PAINT without it would be
    // asked again, and the queue would not be empty below.
    EXPECT_TRUE(BeginPaint(hw, &ps));
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 20);
    // The area was invalidated with FALSE, so no erase is wanted and no WM_ERASEBKGND joins the
    // record.
    EXPECT_FALSE(ps.fErase);
    EndPaint(hw, &ps);
    return true;
  };
  UpdateWindow(h);  // sends WM_PAINT at once
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_PAINT}));
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  InvalidateRect(h, nullptr, FALSE);
  // Validating the whole window cancels the pending paint, since WM_PAINT depends on there being
  // an invalid area and is not stored like a posted message.
  ValidateRect(h, nullptr);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, TimersFireWhenTheQueueIsEmptyOnTheVirtualClock) {
  HWND h = Open();
  Pump();
  ASSERT_EQ(SetTimer(h, 7, 41, nullptr), 7u);
  DWORD start = timeGetTime();
  MSG m;
  std::vector<DWORD> at;
  while (at.size() < 3 && GetMessage(&m, nullptr, 0, 0)) {
    if (m.message == WM_TIMER) {
      EXPECT_EQ(m.wParam, 7u);
      at.push_back(timeGetTime() - start);
    }
    DispatchMessage(&m);
  }
  ASSERT_EQ(at.size(), 3u);
  // Counted from the SetTimer call, the expected times are multiples of the 41 ms period; the
  // tolerance grows from 2 to 4 ms because small delays may add up.
  EXPECT_NEAR(at[0], 41, 2);
  EXPECT_NEAR(at[1], 82, 3);
  EXPECT_NEAR(at[2], 123, 4);
  // A posted message goes first even when the timer is due.
  Sleep(100);
  PostMessage(h, WM_USER, 0, 0);
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_TRUE(KillTimer(h, 7));
  // The first call removed the timer, so the second finds none and fails.
  EXPECT_FALSE(KillTimer(h, 7));
}

TEST_F(WindowTest, WindowlessTimerRunsItsCallbackFromDispatch) {
  static std::vector<UINT_PTR> fired;
  fired.clear();
  // Without a window the host picks the timer's identifier, and only the returned value can later
  // stop it. The callback is a plain function pointer, so the lambda may not capture and writes to
  // a static vector.
  UINT_PTR id = SetTimer(nullptr, 0, 54, [](HWND hw, UINT msg, UINT_PTR tid, DWORD) {
    EXPECT_EQ(hw, nullptr);
    EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
    fired.push_back(tid);
  });
  ASSERT_NE(id, 0u);
  MSG m;
  while (fired.size() < 2 && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  EXPECT_EQ(fired, (std::vector<UINT_PTR>{id, id}));
  // Two periods of 54 ms make 108 ms at the least.
  EXPECT_GE(timeGetTime(), 108u);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(WindowTest, AnIdleLoopEndsThroughTheExitDeadline) {
  // Set before Start is called again, and emptied right after it so that the deadline does not
  // carry over to later tests.
  host::SetSetting("EXIT_AFTER_MS", "250");
  host::test::Start(host::test::TempDir("window-exit"));
  host::SetSetting("EXIT_AFTER_MS", "");
  Open();
  MSG m;
  try {
    while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    FAIL() << "the loop ended without the deadline";
  } catch (const host::test::ProcessExit& e) {
    EXPECT_EQ(e.code, 0u);
  }
  EXPECT_GE(timeGetTime(), 250u);
}

TEST_F(WindowTest, KeyMessagesCarryWindowsLParamBits) {
  Open();
  Pump();
  host::test::LoadScript(
      "0 keydown A\n"
      "0 keydown A\n"  // auto-repeat
      "0 keyup A\n"
      "0 key VK_LEFT\n"
      "0 keydown MENU\n"
      "0 key X\n"
      "0 keyup ALT\n"
      "0 key F10\n");
  host::test::AdvanceMs(1);
  g_seen.clear();
  Pump();
  auto keys = Only(WM_KEYDOWN, WM_SYSCHAR);
  struct Want {
    UINT msg;
    WPARAM wp;
    // The low word is the repeat count and the next byte the scan code. In 0x401E0001, bit 30 says
    // that A was already down; a release adds bit 31 and gives 0xC01E0001. The arrow key's 0x014B
    // has the extended bit 24, and X under Alt has bit 29, 0x202D0001. F10 and the release of Alt
    // itself are system messages without bit 29.
    DWORD lp;
  } want[] = {
      {WM_KEYDOWN, 'A', 0x001E0001},     {WM_CHAR, 'a', 0x001E0001},         {WM_KEYDOWN, 'A', 0x401E0001},
      {WM_CHAR, 'a', 0x401E0001},        {WM_KEYUP, 'A', 0xC01E0001},        {WM_KEYDOWN, VK_LEFT, 0x014B0001},
      {WM_KEYUP, VK_LEFT, 0xC14B0001},   {WM_SYSKEYDOWN, VK_MENU, 0x20380001}, {WM_SYSKEYDOWN, 'X', 0x202D0001},
      {WM_SYSCHAR, 'x', 0x202D0001},     {WM_SYSKEYUP, 'X', 0xE02D0001},     {WM_SYSKEYUP, VK_MENU, 0xC0380001},
      {WM_SYSKEYDOWN, VK_F10, 0x00440001}, {WM_SYSKEYUP, VK_F10, 0xC0440001},
  };
  ASSERT_EQ(keys.size(), std::size(want));
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys[i].msg, want[i].msg);
    EXPECT_EQ(keys[i].wParam, want[i].wp);
    // Only the low 32 bits are compared, because LPARAM is signed and may be wider than the DWORD
    // that is expected.
    EXPECT_EQ(static_cast<DWORD>(keys[i].lParam), want[i].lp);
  }
}

TEST_F(WindowTest, KeyStatesFollowInputAndMessages) {
  HWND h = Open();
  Pump();
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);
  keybd_event(VK_SPACE, 0, 0, 0);
  // Bit 0x8000 says that the key is down now, and bit 0x0001 that it was pressed since the last
  // call. Both are set as soon as the input comes, with the queue still unread.
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE) & 0x8001, 0x8001);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE) & 0x8001, 0x8000);  // pressed-since bit read once
  EXPECT_EQ(GetKeyState(VK_SPACE) & 0x8000, 0);           // not until the message is read
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
  // GetKeyState follows the messages taken from the queue, so it changes only once WM_KEYDOWN has
  // been removed; the release below behaves the same way.
  EXPECT_NE(GetKeyState(VK_SPACE) & 0x8000, 0);
  keybd_event(VK_SPACE, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE) & 0x8000, 0);
  Pump();
  EXPECT_EQ(GetKeyState(VK_SPACE) & 0x8000, 0);
  // Shift gives capitals, Caps Lock toggles.
  g_seen.clear();
  host::test::LoadScript("0 text \"Hi 2!\"\n0 key CAPITAL\n0 key B\n");
  host::test::AdvanceMs(1);
  Pump();
  std::string typed;
  for (const Seen& s : Only(WM_CHAR, WM_CHAR)) typed += static_cast<char>(s.wParam);
  // The last B is typed without Shift, so its capital comes from the Caps Lock pressed before it.
  EXPECT_EQ(typed, "Hi 2!B");
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
}

TEST_F(WindowTest, DoubleClicksOnlyForClassesThatAskForThem) {
  for (bool dbl : {true, false}) {
    SCOPED_TRACE(dbl);
    // Starts the host afresh for each round, so that the script's times count from a new clock and
    // nothing is left over from the round before.
    SetUp();
    HWND h = Open(dbl ? "Dbl" : "NoDbl", WS_POPUP | WS_VISIBLE, dbl ? CS_DBLCLKS : 0);
    Pump();
    g_seen.clear();
    host::test::LoadScript(
        "10 click 100 50\n"
        "200 click 101 51\n"  // within the double-click time and distance
        "300 click 101 51\n"  // a third click is a plain one again
        "2000 click 101 51 right\n"
        "2100 click 140 51 right\n");  // too far away
    SetTimer(h, 1, 50, nullptr);  // so that GetMessage comes back while the queue is idle
    MSG m;
    while (timeGetTime() < 2200 && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    std::vector<UINT> buttons;
    // This range holds the presses, releases and double clicks of the left, right and middle
    // buttons, but leaves out WM_MOUSEMOVE, which lies just below it.
    for (const Seen& s : Only(WM_LBUTTONDOWN, WM_MBUTTONDBLCLK)) buttons.push_back(s.msg);
    // A class without CS_DBLCLKS gets the second press as a plain one. The right-button presses
    // are 100 ms but 39 pixels apart, so they stay single for both classes.
    std::vector<UINT> want{WM_LBUTTONDOWN, WM_LBUTTONUP, dbl ? UINT{WM_LBUTTONDBLCLK} : UINT{WM_LBUTTONDOWN},
                           WM_LBUTTONUP,   WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                           WM_RBUTTONDOWN, WM_RBUTTONUP};
    EXPECT_EQ(buttons, want);
    auto downs = Only(WM_LBUTTONDOWN, WM_LBUTTONDOWN);
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(LOWORD(downs[0].lParam), 100);
    EXPECT_EQ(HIWORD(downs[0].lParam), 50);
    EXPECT_EQ(downs[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    DestroyWindow(h);
  }
}

// Clicks that come while the program is busy (its clock moves, its queue unread) wait
// in the queue in order, each with the time it came: clicks 600 ms apart stay single
// clicks when read together, and two within the double-click time make a double click.
TEST_F(WindowTest, ClicksThatComeWhileTheProgramIsBusyWaitWithTheTimesTheyCame) {
  HWND h = Open("Busy", WS_POPUP | WS_VISIBLE, CS_DBLCLKS);
  Pump();
  // The first click must still lie ahead, or the expected times would not hold.
  ASSERT_LT(timeGetTime(), 100u);
  host::test::LoadScript("100 click 50 50\n700 click 50 50\n1300 click 50 50\n1900 click 50 50\n2000 click 50 50\n"
                         "2100 key A\n");
  host::test::AdvanceMs(2500);  // busy: nothing reads the queue meanwhile
  std::vector<std::pair<UINT, DWORD>> got;
  MSG m;
  while (PeekMessage(&m, h, 0, 0, PM_REMOVE)) {
    // Mouse moves are left out because a scripted click may also move the pointer, and only
    // presses, releases and keys are compared.
    if (m.message >= WM_KEYFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEMOVE)
      got.emplace_back(m.message, m.time);
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // By the time of reading the clock stands at 2500 or later, so the times must have been stored
  // with the input. WM_CHAR has the time of its key press, 2100, although TranslateMessage makes
  // it only now.
  const std::vector<std::pair<UINT, DWORD>> want = {
      {WM_LBUTTONDOWN, 100},  {WM_LBUTTONUP, 100},  {WM_LBUTTONDOWN, 700},   {WM_LBUTTONUP, 700},
      {WM_LBUTTONDOWN, 1300}, {WM_LBUTTONUP, 1300}, {WM_LBUTTONDOWN, 1900},  {WM_LBUTTONUP, 1900},
      {WM_LBUTTONDBLCLK, 2000}, {WM_LBUTTONUP, 2000}, {WM_KEYDOWN, 2100},    {WM_CHAR, 2100},
      {WM_KEYUP, 2100}};
  EXPECT_EQ(got, want);
}

TEST_F(WindowTest, AProgramsScriptKindRunsFromTheLoopInTimeOrderWithInput) {
  HWND h = Open();
  Pump();
  g_seen.clear();
  std::vector<std::string> heard;
  // The text holds the number of left presses recorded so far, so it shows whether the click at 20
  // was handled before the mark at 30.
  host::RegisterLoopScriptKind("mark", [&](const std::vector<std::string>& args) {
    // Whatever input came before it has already been dispatched.
    heard.push_back(args.at(0) + " after " + std::to_string(Only(WM_LBUTTONDOWN, WM_LBUTTONDOWN).size()));
  });
  host::test::LoadScript(
      "10 mark a\n"
      "20 click 10 10\n"
      "30 mark b\n");
  // Keeps GetMessage returning after the script has run out, so that the loop can see that its 200
  // ms are over.
  SetTimer(h, 1, 50, nullptr);
  MSG m;
  while (timeGetTime() < 200 && GetMessage(&m, nullptr, 0, 0)) {
    // A handler never runs inside a clock read outside the loop.
    size_t before = heard.size();
    timeGetTime();
    EXPECT_EQ(heard.size(), before);
    DispatchMessage(&m);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"a after 0", "b after 1"}));
  DestroyWindow(h);
}

// A wait holds what follows it until its condition holds (here a log line), and the
// held events then keep their spacing instead of coming at once.
TEST_F(WindowTest, EventsAfterAScriptWaitKeepTheirSpacingFromItsEnd) {
  std::vector<std::pair<std::string, DWORD>> heard;
  // Unlike the loop kind above, this kind runs while the clock is advanced, without a message
  // loop.
  host::RegisterScriptKind("heard", [&](const std::vector<std::string>& args) {
    heard.emplace_back(args.at(0), timeGetTime());
  });
  host::test::LoadScript(
      "10 heard a\n"
      "20 waitlog \"flag up\"\n"
      "30 heard b\n"
      "130 heard c\n");
  host::test::AdvanceMs(500);
  ASSERT_EQ(heard.size(), 1u);
  // The awaited words are only part of this line, and that is enough to end the wait. The clock
  // stands at 500 here, which gives the lower bound for b.
  host::Log("the flag up at %u", static_cast<unsigned>(timeGetTime()));
  host::test::AdvanceMs(500);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[1].first, "b");
  EXPECT_GE(heard[1].second, 500u);
  EXPECT_LT(heard[1].second, 530u);
  EXPECT_EQ(heard[2].first, "c");
  // In the script b is at 30 and c at 130, so c must come 100 ms after b, wherever the wait ended.
  EXPECT_NEAR(static_cast<double>(heard[2].second - heard[1].second), 100.0, 2.0);
}

// Two programs meet on a file: what follows the wait comes once the file is there.
TEST_F(WindowTest, AScriptWaitForAFileHoldsTheEventsAfterItUntilTheFileIsThere) {
  const std::string file = host::test::TempDir("script-waitfile") + "/other.bmp";
  std::vector<std::string> heard;
  host::RegisterScriptKind("heard", [&](const std::vector<std::string>& args) { heard.push_back(args.at(0)); });
  host::test::LoadScript("10 heard a\n20 waitfile \"" + file + "\"\n30 heard b\n");
  host::test::AdvanceMs(500);
  EXPECT_EQ(heard, std::vector<std::string>{"a"});
  // An empty file is enough: the wait asks only whether the file exists.
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  host::test::AdvanceMs(100);
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
}

TEST_F(WindowTest, MouseGoesToTheCaptureWindowInItsClientCoordinates) {
  Register("Cap");
  HWND a = CreateWindowExA(0, "Cap", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Cap", "", WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  Pump();
  SetCapture(b);
  EXPECT_EQ(GetCapture(), b);
  g_seen.clear();
  // The three moves come before the queue is read, so they leave one message with the last
  // position, 50,60.
  host::test::LoadScript("0 mousemove 20 20\n0 mousemove 30 30\n0 mousemove 50 60\n");  // unread moves fold
  host::test::AdvanceMs(1);
  Pump();
  auto moves = Only(WM_MOUSEMOVE, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, b);
  // The capture window starts at x 300, so the pointer at 50 is at 50 - 300 = -250 in its client
  // area. LOWORD alone would give 65286, hence the signed cast.
  EXPECT_EQ(static_cast<SHORT>(LOWORD(moves[0].lParam)), -250);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 60);
  ReleaseCapture();
  RECT clip{0, 0, 40, 40};
  ClipCursor(&clip);
  SetCursorPos(100, 100);
  GetCursorPos(&p);
  // The right and bottom edges of the clip rectangle lie outside it, so a pointer sent to 100
  // stops at 39.
  EXPECT_EQ(p.x, 39);
  EXPECT_EQ(p.y, 39);
  ClipCursor(nullptr);
  // ShowCursor returns a counter that starts at 0 here, and the pointer shows while it is 0 or
  // more.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  (void)a;
}

TEST_F(WindowTest, GeometryAndWindowData) {
  Register("Geo");
  RECT r{0, 0, 640, 480};
  // The frame adds 4 pixels on each side, so 640 becomes 648. The height is 480 + 8, plus 19 for
  // the caption and 19 for the menu bar, which makes 526.
  AdjustWindowRectEx(&r, WS_CAPTION | WS_THICKFRAME, TRUE, 0);
  EXPECT_EQ(r.right - r.left, 648);
  EXPECT_EQ(r.bottom - r.top, 526);
  // This window has no menu bar, so 526 - 19 = 507 leaves a client area 480 high.
  HWND h = CreateWindowExA(0, "Geo", "", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 100, 50, 648, 507, nullptr, nullptr,
                           nullptr, nullptr);
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 640);
  EXPECT_EQ(c.bottom, 480);
  POINT p{0, 0};
  ClientToScreen(h, &p);
  EXPECT_EQ(p.x, 104);
  EXPECT_EQ(p.y, 50 + 4 + 19);
  ScreenToClient(h, &p);
  EXPECT_EQ(p.x, 0);
  // Restyling at run time changes the client area.
  SetWindowLong(h, GWL_STYLE, WS_POPUP);
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 648);
  g_seen.clear();
  MoveWindow(h, 0, 0, 328, 286, TRUE);
  // Here the move is told before the size, the reverse of the order at creation.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
  // A full pointer survives in GWL_USERDATA.
  static int target;
  // The LongPtr call is needed because a 32-bit value would cut the pointer short on a 64-bit
  // build.
  SetWindowLongPtr(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&target));
  EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtr(h, GWL_USERDATA)), &target);
  RECT d;
  GetWindowRect(GetDesktopWindow(), &d);
  EXPECT_EQ(d.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(d.bottom, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(WindowTest, MinimiseRestoreAndActivationChanges) {
  HWND h = Open("Mini", WS_POPUP | WS_VISIBLE | WS_SYSMENU);
  Pump();
  g_seen.clear();
  host::test::LoadScript("0 minimize\n5 restore\n10 deactivate\n15 activate\n");
  SetTimer(h, 1, 5, nullptr);
  MSG m;
  while (timeGetTime() < 20 && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  std::vector<std::pair<UINT, WPARAM>> got;
  // The high word of WM_ACTIVATE's wParam tells whether the window is minimised, so only the low
  // word is kept for comparison.
  for (const Seen& s : g_seen)
    if (s.msg == WM_SIZE || s.msg == WM_ACTIVATEAPP || s.msg == WM_ACTIVATE)
      got.emplace_back(s.msg, s.msg == WM_ACTIVATE ? LOWORD(s.wParam) : s.wParam);
  // Minimising and restoring tell the size first and the activation change after it. Each
  // deactivation reaches the window before the application, each activation the application before
  // the window.
  std::vector<std::pair<UINT, WPARAM>> want{
      {WM_SIZE, SIZE_MINIMIZED}, {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, FALSE},
      {WM_SIZE, SIZE_RESTORED},  {WM_ACTIVATEAPP, TRUE},     {WM_ACTIVATE, WA_ACTIVE},
      {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, FALSE},   {WM_ACTIVATEAPP, TRUE},
      {WM_ACTIVATE, WA_ACTIVE}};
  EXPECT_EQ(got, want);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_EQ(GetActiveWindow(), h);
}

TEST_F(WindowTest, AltF4AndCloseEndThroughDestroyAndQuit) {
  Register("Closing");
  // The hook answers false for everything, so the default handling turns Alt+F4 into
  // WM_SYSCOMMAND, that into WM_CLOSE, and that into the window's destruction. The quit message
  // posted from WM_DESTROY then ends the loop.
  g_hook = [](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_DESTROY) PostQuitMessage(0);
    return false;
  };
  HWND h = CreateWindowExA(0, "Closing", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  host::test::LoadScript("50 keydown ALT\n50 key F4\n50 keyup ALT\n");
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  EXPECT_FALSE(IsWindow(h));
  EXPECT_GE(timeGetTime(), 50u);
  auto msgs = Messages();
  // Gives the position of the first such message, or the position past the end when there is none,
  // so a missing WM_SYSCOMMAND or WM_CLOSE fails the comparison it stands on the left of.
  auto at = [&](UINT x) { return std::find(msgs.begin(), msgs.end(), x) - msgs.begin(); };
  EXPECT_LT(at(WM_SYSCOMMAND), at(WM_CLOSE));
  EXPECT_LT(at(WM_CLOSE), at(WM_DESTROY));
}

}  // namespace
