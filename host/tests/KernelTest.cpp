/*
 * Exercises the host's versions of the C runtime, clock, timers, threads, atoms, memory, resources
 * and message boxes against what a Windows program expects of them. Many tests call Start with a
 * fresh folder and then run on a virtual clock, which moves when it is read, slept on, waited on
 * or advanced, so several elapsed times are compared with some slack. Ending the process throws an
 * exception here, which lets a test go on and look at what the exit left behind. Settings and
 * registered resources belong to the whole process, so the order of setting, starting and
 * restoring them matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "host/crt.h"
#include "host/dsetup.h"
#include "host/mmsystem.h"
#include "host/resources.h"
#include "host/testing.h"
#include "host/windows.h"
#include "kernel/Backend.h"

// The eight values are what Microsoft's C runtime returns after srand(1), so a program that
// depends on the sequence for a given seed gets the same one.
TEST(Rand, ClassicSequenceAndRange) {
  srand(1);
  int want[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int w : want) EXPECT_EQ(rand(), w);
  srand(12345);
  for (int i = 0; i < 10000; ++i) {
    int r = rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, RAND_MAX);
  }
  EXPECT_EQ(RAND_MAX, 32767);
}

TEST(VirtualClock, MovesOnlyWhenReadSleptOrAdvanced) {
  host::test::Start(host::test::TempDir("clock"));
  DWORD t0 = timeGetTime();
  EXPECT_LT(t0, 2u);
  host::test::AdvanceMs(1000);
  EXPECT_GE(timeGetTime(), 1000u);
  DWORD before = GetTickCount();
  Sleep(250);
  EXPECT_GE(GetTickCount() - before, 250u);
  // The slack is for the reads themselves, which each move the clock by a fraction of a
  // millisecond.
  EXPECT_LT(GetTickCount() - before, 252u);
  // A loop that polls the clock ends.
  DWORD start = timeGetTime();
  // The empty body is enough because the read in the condition moves the clock: at 100 µs a read,
  // 3000 ms takes about 30,000 turns.
  while (timeGetTime() - start < 3000) {
  }
  SYSTEMTIME st;
  GetLocalTime(&st);
  EXPECT_EQ(st.wYear, 1997);
}

// A script sets how far each read moves the clock: a tight polling loop (a game's
// frame loop) then spends its frames at that pace.
TEST(VirtualClock, AScriptedPollStepPacesEveryReadFromItsTime) {
  host::test::Start(host::test::TempDir("clock-step"));
  // Measures ten reads: the first one is the baseline, then come nine in the loop and the one in
  // the return. At 5000 µs each that makes 50 ms.
  auto step = [] {
    DWORD a = timeGetTime();
    for (int i = 0; i < 9; ++i) timeGetTime();
    return timeGetTime() - a;
  };
  EXPECT_LE(step(), 1u);  // ten reads of 100 µs
  host::test::LoadScript("100 pollstep 5000\n");
  host::test::AdvanceMs(200);
  EXPECT_EQ(step(), 50u);
  // A step that is no count of microseconds changes nothing; then back to 100 µs.
  host::test::LoadScript("300 pollstep -5\n320 pollstep 5ms\n600 pollstep 100\n");
  // The clock is near 256 by now, from the two advances and the reads in between, so this passes
  // the bad lines at 300 and 320 but stops short of 600. The 400 ms advance below then passes 600.
  host::test::AdvanceMs(140);
  EXPECT_EQ(step(), 50u);
  host::test::AdvanceMs(400);
  EXPECT_LE(step(), 1u);
}

namespace {
std::atomic<int> g_ticks{0};
// The user value is the address of an int that receives the virtual time of the latest tick.
void CALLBACK CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  ++g_ticks;
  *reinterpret_cast<int*>(user) = static_cast<int>(timeGetTime());
}
}  // namespace

TEST(VirtualClock, MultimediaTimersFireAsTimeMoves) {
  host::test::Start(host::test::TempDir("mmtimer"));
  g_ticks = 0;
  int lastAt = 0;
  UINT id = timeSetEvent(16, 1, CountTick, reinterpret_cast<DWORD_PTR>(&lastAt), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  host::test::AdvanceMs(160);
  // Ticks fall at 16, 32 and so on up to 160, so a timer due exactly where the advance ends still
  // fires.
  EXPECT_EQ(g_ticks, 10);
  EXPECT_EQ(lastAt, 160);
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);
  host::test::AdvanceMs(100);
  EXPECT_EQ(g_ticks, 10);
}

namespace {
// Shared by the timer callback, the killer thread and the test. The test has to join the killer
// before this goes out of scope, since destroying a joinable std::thread ends the program.
struct KillRace {
  UINT id = 0;
  std::thread killer;
  std::atomic<bool> killerStarted{false}, callbackDone{false}, killedWhileRunning{false};
  std::promise<void> killReturned;
  std::atomic<int> calls{0};
};

// Only the first call sets up the race. Later calls are just counted, because a promise gives out
// its future once and a joinable thread must not be assigned over.
void CALLBACK KilledFromAnotherThread(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* race = reinterpret_cast<KillRace*>(user);
  if (race->calls++ > 0) return;
  std::future<void> returned = race->killReturned.get_future();
  race->killer = std::thread([race, id] {
    race->killerStarted = true;
    timeKillEvent(id);
    // Runs after the kill has returned, so a callbackDone that is still false means the kill did
    // not wait.
    race->killedWhileRunning = !race->callbackDone;
    race->killReturned.set_value();
  });
  // A kill that does not wait for this callback returns within this time; one that waits
  // cannot return before it, so the test never fails by the clock, it only needs the time
  // to see a fault.
  while (!race->killerStarted) std::this_thread::yield();
  // Timing out is the passing outcome. The 200 ms are real time, since a std::future knows nothing
  // of the virtual clock.
  if (returned.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready) race->killedWhileRunning = true;
  race->callbackDone = true;
}

void CALLBACK KillsItself(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  ++*reinterpret_cast<int*>(user);
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);  // returns: it cannot wait for itself
}
}  // namespace

TEST(VirtualClock, KillingATimerWaitsForItsCallbackInFlight) {
  host::test::Start(host::test::TempDir("mmkill"));
  KillRace race;
  race.id = timeSetEvent(16, 1, KilledFromAnotherThread, reinterpret_cast<DWORD_PTR>(&race), TIME_PERIODIC);
  ASSERT_NE(race.id, 0u);
  host::test::AdvanceMs(16);
  // The killer writes its verdict after the callback has finished, so the flags are final only
  // once it is joined.
  race.killer.join();
  EXPECT_FALSE(race.killedWhileRunning);
  EXPECT_TRUE(race.callbackDone);
  // Room for six more periods of 16 ms, none of which may reach the callback.
  host::test::AdvanceMs(100);
  EXPECT_EQ(race.calls, 1);  // killed for good

  int calls = 0;
  UINT self = timeSetEvent(10, 1, KillsItself, reinterpret_cast<DWORD_PTR>(&calls), TIME_PERIODIC);
  host::test::AdvanceMs(50);
  // A 10 ms timer would fire five times in 50 ms; killing itself in the first call stops the other
  // four.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timeKillEvent(self), (MMRESULT)MMSYSERR_INVALPARAM);
}

TEST(Backends, TheTestClockLetsGoOfABackendThatIsGone) {
  host::test::Start(host::test::TempDir("backends"));
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  host::SelectBackend("sdl");  // the headless backend is gone
  // Remembered rather than acted on at once, so that a skip comes only after the host is started
  // again and the environment variable is removed.
  bool sdl = std::string(host::BackendName()) == "sdl";
  host::test::AdvanceMs(5);  // has no headless clock to move now
  host::test::Start(host::test::TempDir("backends-again"));
  ::unsetenv("SDL_VIDEODRIVER");
  if (!sdl) GTEST_SKIP() << "SDL cannot start here";
  DWORD before = timeGetTime();
  host::test::AdvanceMs(5);
  EXPECT_GE(timeGetTime() - before, 5u);
}

TEST(Exit, HooksRunInOrderAndTheCodeIsCaught) {
  host::test::Start(host::test::TempDir("exit"));
  // Filled by the hooks, which hold it by reference; the numbers show that hooks run in the order
  // they were added.
  std::vector<int> order;
  host::AddExitHook([&] { order.push_back(1); });
  host::AddExitHook([&] { order.push_back(2); });
  try {
    ExitProcess(7);
    FAIL() << "ExitProcess returned";
  } catch (const host::test::ProcessExit& e) {
    EXPECT_EQ(e.code, 7u);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Exit, RunControlEndsTheProgramAfterVirtualTime) {
  host::SetSetting("EXIT_AFTER_MS", "500");
  host::test::Start(host::test::TempDir("exitafter"));
  // Start has already taken the limit, so changing the setting here does not lift it for this run.
  host::SetSetting("EXIT_AFTER_MS", "");
  bool hooked = false;
  host::AddExitHook([&] { hooked = true; });
  try {
    // The loop has no exit of its own: the exception comes out of a Sleep once the virtual clock
    // reaches the limit, after about 50 turns.
    for (;;) Sleep(10);
  } catch (const host::test::ProcessExit& e) {
    EXPECT_EQ(e.code, 0u);
  }
  EXPECT_TRUE(hooked);
  EXPECT_GE(timeGetTime(), 500u);
}

TEST(Threads, EventsWaitsAndThreads) {
  host::test::Start(host::test::TempDir("threads"));
  // The second argument selects manual reset and the third the initial state, so this event starts
  // unset and lets one wait through per set, while the next one starts set and stays so.
  HANDLE autoEv = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE manualEv = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);  // stays set
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
  DWORD before = timeGetTime();
  EXPECT_EQ(WaitForSingleObject(autoEv, 1000), WAIT_TIMEOUT);
  EXPECT_GE(timeGetTime() - before, 1000u);  // a timed-out wait moves the virtual clock

  // Lives on this test's stack and is handed to the thread by address, so the thread must have
  // ended before the test returns.
  struct Ctx {
    HANDLE ev;
    CRITICAL_SECTION cs;
    int value = 0;
  } ctx{autoEv, {}};
  InitializeCriticalSection(&ctx.cs);
  auto body = [](LPVOID p) -> DWORD {
    auto* c = static_cast<Ctx*>(p);
    EnterCriticalSection(&c->cs);
    EnterCriticalSection(&c->cs);  // recursive
    c->value = 42;
    LeaveCriticalSection(&c->cs);
    LeaveCriticalSection(&c->cs);
    SetEvent(c->ev);
    return 9;
  };
  DWORD id;
  HANDLE t = CreateThread(nullptr, 0, body, &ctx, 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoEv, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);  // auto reset
  // Once the thread's handle is signalled, its exit code and ctx.value are final, and the critical
  // section can be deleted without the thread still using it.
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(ctx.value, 42);
  DeleteCriticalSection(&ctx.cs);
  CloseHandle(t);
  CloseHandle(autoEv);
  CloseHandle(manualEv);

  EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS));
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(host::test::LastPriorityClass(), HIGH_PRIORITY_CLASS);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
  // The priority class belongs to the process, so it is put back for the tests that follow.
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}

TEST(Threads, WaitAllTakesEveryObjectOrNone) {
  host::test::Start(host::test::TempDir("waitall"));
  HANDLE autoEv = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE manualEv = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[] = {autoEv, manualEv};
  // Only the auto-reset event is set. The wait must fail without consuming it, both when it polls
  // and when it runs out of time.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 40), static_cast<DWORD>(WAIT_TIMEOUT));
  // This wait does consume the event, which is why the wait for either one on the next line finds
  // nothing set.
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);  // still set after the failed waits
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // Another thread waits for both while this one sets them one after the other.
  struct Ctx {
    HANDLE* both;
    DWORD result = 0;
  } ctx{both};
  auto body = [](LPVOID p) -> DWORD {
    auto* c = static_cast<Ctx*>(p);
    c->result = WaitForMultipleObjects(2, c->both, TRUE, INFINITE);
    return 0;
  };
  HANDLE t = CreateThread(nullptr, 0, body, &ctx, 0, nullptr);
  ASSERT_NE(t, nullptr);
  // The result does not depend on when the thread gets to its wait: with one event set it has to
  // keep waiting, and it takes both only when the second is set too.
  SetEvent(manualEv);
  SetEvent(autoEv);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ctx.result, WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // taken by the wait
  EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);                   // a manual one stays set
  HANDLE twice[] = {manualEv, manualEv};
  // One set manual-reset event satisfies both entries, as a wait does not use it up.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_OBJECT_0);
  CloseHandle(t);
  CloseHandle(autoEv);
  CloseHandle(manualEv);
}

TEST(Atoms, HeldWhileAddedAndGoneWhenDeleted) {
  // A fresh folder keeps atoms held elsewhere out of the lookups below.
  host::SetSetting("ATOM_DIR", host::test::TempDir("atoms"));
  EXPECT_EQ(GlobalFindAtom("Vantorix Atom String"), 0);
  ATOM a = GlobalAddAtom("Vantorix Atom String");
  EXPECT_NE(a, 0);
  // Lookup ignores case and gives the same atom.
  EXPECT_EQ(GlobalFindAtom("VANTORIX ATOM STRING"), a);
  GlobalDeleteAtom(a);
  EXPECT_EQ(GlobalFindAtom("Vantorix Atom String"), 0);
  host::SetSetting("ATOM_DIR", "");
}

TEST(Atoms, NamesWithTheSameShortHashStayApart) {
  std::string dir = host::test::TempDir("atoms-hash");
  host::SetSetting("ATOM_DIR", dir);
  // Counts this process's open descriptors through Linux's /proc. The one opened to read the
  // folder is in both counts, so it cancels out.
  auto open = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
  auto before = open();
  ATOM a = GlobalAddAtom("atom 89"), b = GlobalAddAtom("atom 215");  // one short hash
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  // Adding the name again in another case returns the same atom and raises its count to two, hence
  // the two deletes of b below.
  EXPECT_EQ(GlobalAddAtom("ATOM 215"), b);
  EXPECT_EQ(GlobalFindAtom("atom 89"), a);
  EXPECT_EQ(GlobalFindAtom("atom 215"), b);
  GlobalDeleteAtom(a);
  EXPECT_EQ(GlobalFindAtom("atom 89"), 0);
  // Removing one of two names that share a hash must not hide the other from a lookup.
  EXPECT_EQ(GlobalFindAtom("atom 215"), b);
  GlobalDeleteAtom(b);
  EXPECT_EQ(GlobalFindAtom("atom 215"), b);  // added twice, deleted once
  GlobalDeleteAtom(b);
  EXPECT_EQ(GlobalFindAtom("atom 215"), 0);
  EXPECT_EQ(open(), before);  // no descriptor left behind
  host::SetSetting("ATOM_DIR", "");
}

// The in-process exit tests catch goes on in the same process: it lets go of the atoms
// as the process's end does, so the next start there finds none held.
TEST(Atoms, AnExitLetsGoOfEveryAtomTheProcessHolds) {
  host::test::Start(host::test::TempDir("exit-atoms"));
  host::SetSetting("ATOM_DIR", host::test::TempDir("exit-atoms-held"));
  auto open = [] { return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}); };
  auto before = open();
  ATOM a = GlobalAddAtom("Vantorix Atom String");
  ASSERT_NE(a, 0);
  // The exit has to drop both of these references, not just one.
  EXPECT_EQ(GlobalAddAtom("Vantorix Atom String"), a);  // added twice
  ASSERT_NE(GlobalAddAtom("Another Atom"), 0);
  try {
    ExitProcess(0);
    FAIL() << "ExitProcess returned";
  } catch (const host::test::ProcessExit&) {
  }
  EXPECT_EQ(GlobalFindAtom("Vantorix Atom String"), 0);
  EXPECT_EQ(GlobalFindAtom("Another Atom"), 0);
  EXPECT_EQ(open(), before);
  ATOM again = GlobalAddAtom("Vantorix Atom String");  // free to be taken again
  EXPECT_NE(again, 0);
  GlobalDeleteAtom(again);
  host::SetSetting("ATOM_DIR", "");
}

TEST(Atoms, TheFolderIsTheUsersAlone) {
  std::string parent = host::test::TempDir("atoms-owner");
  std::string mine = parent + "/mine", theirs = parent + "/theirs", link = parent + "/link";
  // Nothing exists at this path yet; the first add creates the folder with its owner-only mode.
  host::SetSetting("ATOM_DIR", mine);
  ATOM a = GlobalAddAtom("Owner Only");
  ASSERT_NE(a, 0);
  struct stat st;
  ASSERT_EQ(stat(mine.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  GlobalDeleteAtom(a);

  chmod(mine.c_str(), 0777);  // loosened: tightened again
  a = GlobalAddAtom("Owner Only");
  ASSERT_NE(a, 0);
  ASSERT_EQ(stat(mine.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  GlobalDeleteAtom(a);

  std::filesystem::create_directory(theirs);
  std::filesystem::create_directory_symlink(mine, link);
  // Picks a user id that is certainly not the one running the test.
  uid_t other = geteuid() == 65534 ? 65533 : 65534;
  // A group of -1 leaves the group as it is, so only the owner changes.
  bool chowned = chown(theirs.c_str(), other, static_cast<gid_t>(-1)) == 0;
  for (const std::string& dir : {theirs, link}) {
    if (dir == theirs && !chowned) continue;  // only root can hand a folder to someone else
    SCOPED_TRACE(dir);
    host::SetSetting("ATOM_DIR", dir);
    // The link leads to the folder that was accepted above, so it is refused for being a link and
    // not for its target's owner or mode.
    EXPECT_EQ(GlobalAddAtom("Owner Only"), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GlobalFindAtom("Owner Only"), 0);
  }
  host::SetSetting("ATOM_DIR", "");
}

TEST(Memory, MovableAndFixedBlocks) {
  HGLOBAL m = GlobalAlloc(GHND, 100);
  ASSERT_NE(m, nullptr);
  // A movable block's handle is small and only GlobalLock turns it into a pointer, unlike the
  // fixed block further down.
  EXPECT_LT(reinterpret_cast<uintptr_t>(m), 0x80000000u);  // an id, not an address
  auto* p = static_cast<unsigned char*>(GlobalLock(m));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[99], 0);
  GlobalUnlock(m);
  // Unlocked first, because resizing may move the block and leave p dangling. The handle is
  // assigned again since the call returns the one to use from then on.
  m = GlobalReAlloc(m, 200, GMEM_MOVEABLE | GMEM_ZEROINIT);
  EXPECT_EQ(GlobalSize(m), 200u);
  EXPECT_EQ(GlobalFree(m), nullptr);
  HGLOBAL f = GlobalAlloc(GPTR, 16);
  EXPECT_EQ(GlobalLock(f), static_cast<void*>(f));  // a fixed block's handle is its address
  GlobalFree(f);
}

namespace {
// The tables below give each array's length as a separate number, so adding an entry means
// changing its count as well.
const host::StringResource kStrings[] = {{1, "Out of memory"}, {23, "fonts\\hud.ttf"}};
const host::VersionString kVersionStrings[] = {{"ProductVersion", "1.0"}, {"CompanyName", "Test Co"}};
const host::VersionResource kVersion{{1, 2, 3, 4}, {1, 0, 0, 0}, "040904E4", kVersionStrings, 2};
const host::ProgramResources kTables{"test", kStrings, 2, &kVersion};
}  // namespace

TEST(Resources, StringsAndVersion) {
  // The tables are global to the process; the ones in place are kept and registered again at the
  // end.
  const host::ProgramResources* saved = host::ProgramResourceTables();
  host::RegisterProgramResources(&kTables);
  char buf[8];
  // Eight bytes hold seven characters and the terminator, so the text is cut and the result counts
  // the characters copied.
  EXPECT_EQ(LoadString(nullptr, 1, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "Out of ");
  EXPECT_EQ(LoadString(nullptr, 99, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  DWORD handle;
  DWORD size = GetFileVersionInfoSize("C:\\test.exe", &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfo("C:\\test.exe", handle, size, block.data()));
  void* value;
  UINT len;
  ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &len));
  // The high word is the first part and the low word the second, so 1, 2, 3, 4 gives 0x00010002.
  // The product version would give 0x00010000.
  EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(value)->dwFileVersionMS, 0x00010002u);
  // The table spells the key with a capital E, so this lookup also shows that case does not
  // matter.
  ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040904e4\\CompanyName", &value, &len));
  // The value points into the block, which therefore has to outlive it.
  EXPECT_STREQ(static_cast<char*>(value), "Test Co");
  EXPECT_FALSE(VerQueryValue(block.data(), "\\StringFileInfo\\040904E4\\Missing", &value, &len));
  host::RegisterProgramResources(saved);
}

TEST(Boxes, ScriptedAnswersDefaultsAndLog) {
  host::test::Start(host::test::TempDir("boxes"));
  EXPECT_EQ(MessageBox(nullptr, "Quit?", "Vantorix", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "Quit?", "Vantorix", MB_YESNO | MB_DEFBUTTON2), IDNO);
  // A queued answer is used up by one box and wins over the default, which would be yes here.
  host::test::QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Quit?", "Vantorix", MB_YESNO), IDNO);
  host::test::LoadScript("0 msgbox cancel\n");
  // The script line is due at 0, and reading the clock is what makes the host run it and queue the
  // answer before the box opens.
  timeGetTime();
  EXPECT_EQ(MessageBox(nullptr, "Go?", "Box", MB_OKCANCEL), IDCANCEL);
  // A default answer says it was no one's choice; a queued one is the script's.
  const std::vector<std::string> expected = {
      "message box \"Vantorix\" answered yes by default, not by the player: no answer queued on the headless backend",
      "MessageBox caption=\"Vantorix\" type=0x4 answer=yes text=\"Quit?\"",
      "message box \"Vantorix\" answered no by default, not by the player: no answer queued on the headless backend",
      "MessageBox caption=\"Vantorix\" type=0x104 answer=no text=\"Quit?\"",
      "MessageBox caption=\"Vantorix\" type=0x4 answer=no text=\"Quit?\"",
      "MessageBox caption=\"Box\" type=0x1 answer=cancel text=\"Go?\""};
  // Compares the entire log, so the order counts too: the notice of a default answer comes before
  // the line for its box. Type 0x104 is 0x4 for yes/no plus 0x100 for the second button as
  // default.
  EXPECT_EQ(host::LogLines(), expected);
}

TEST(Strings, RuntimeHelpers) {
  // Larger than the limit tested below, so the cut comes from wsprintf and not from the size of
  // the buffer.
  char buf[2048];
  EXPECT_EQ(_stricmp("Data", "DATA"), 0);
  EXPECT_LT(_stricmp("abc", "abd"), 0);
  // Only the first four letters are compared, so the differing fifth one is not reached.
  EXPECT_EQ(_strnicmp("PlanX", "planY", 4), 0);
  EXPECT_STREQ(_itoa(-42, buf, 10), "-42");
  EXPECT_STREQ(_itoa(255, buf, 16), "ff");
  std::string big(3000, 'x');
  EXPECT_EQ(wsprintf(buf, "%s", big.c_str()), 1024);  // Windows' limit
  // The terminator comes on top of the 1024 characters, so a caller's buffer needs 1025 bytes.
  EXPECT_EQ(std::strlen(buf), 1024u);
}
