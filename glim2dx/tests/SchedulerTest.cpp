/*
 * Checks the scheduler with small processes whose parameter block is a one-letter name followed by
 * steps, so a string such as "acx;" describes a whole process. Processes add their names to g_log
 * as they run and Passes closes each pass with a bar, which turns the visiting order into a string
 * to compare. g_byName leads from a letter to its process record. Where steps are not enough, for
 * deep stacks, program exit and stack overflow, the tests supply process functions of their own.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "glim2dx/tests/GlimTest.h"
#include "glim2dx/tests/StepProcesses.h"
#include "host/winbase.h"
#include "platform/Fatal.h"
#include "runtime/Scheduler.h"

using glimtest::Catch;

namespace {

using steptest::g_byName;
using steptest::g_log;
using steptest::IdFor;

// Besides the common steps:
//   cX.; create X running .
void Steps();

ProcessRecord* Make(const std::string& nameAndSteps) { return steptest::Make(nameAndSteps, Steps); }

void Steps() {
  ProcessRecord* self = CurrentProcess();
  char program[kProcessParamBytes];
  // The copy sits on the process's own stack, so the steps stay readable across sleeps. The loop
  // below relies on the terminating zero being inside the block.
  std::memcpy(program, ProcessParameters(self), sizeof program);
  const char name = program[0];
  g_log += name;
  for (const char* s = program + 1; *s; ++s) {
    if (steptest::CommonStep(s, name, self) || *s != 'c') continue;
    std::string child;
    while (*++s && *s != ';') child += *s;
    Make(child);
    // A child without a closing ';' stops at the terminator. Stepping back lets the loop's own
    // increment land on the terminator again instead of running past it.
    if (!*s) --s;
  }
  steptest::SleepOn(name, self);
}

class Sched : public ::testing::Test {
 protected:
  void SetUp() override {
    glimtest::StartEmpty("scheduler");
    g_log.clear();
    std::memset(g_byName, 0, sizeof g_byName);
  }
  // Makes the processes outside a pass, so that they stand in the order given.
  void MakeAll(const std::vector<std::string>& processes) {
    // A process made outside a pass goes to the head of the run list, so making c, b, a leaves the
    // list as a, b, c.
    for (auto it = processes.rbegin(); it != processes.rend(); ++it) ASSERT_NE(Make(*it), nullptr);
  }
  // Returns the whole log since it was last cleared, not just these passes, so a second call in a
  // test must expect the earlier text too.
  std::string Passes(int n) {
    for (int i = 0; i < n; ++i) {
      Scheduler();
      g_log += '|';
    }
    return g_log;
  }
  std::string RunListNames() {
    std::string names;
    for (ProcessRecord* p = FirstProcess(); p; p = p->next) names += static_cast<char>(ProcessParameters(p)[0]);
    return names;
  }
};

}  // namespace

// Order within a pass follows from where the list is changed during the walk. With "acx;cy;" both
// children go directly behind a, the later one in front, giving a, y, x, b. With "ag" a moves to
// the tail and is met again, so the first pass logs "abca" and the next starts from b.
TEST_F(Sched, VisitOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> processes;
    int passes;
    const char* log;
    const char* listAfter;
  } cases[] = {
      {"each runs once a pass, in list order", {"a", "b", "c"}, 2, "abc|abc|", "abc"},
      {"a process made in a pass runs after its maker, in the same pass",
       {"acx;", "b"}, 2, "axb|axb|", "axb"},
      {"made while sleeping is pending: runs before the maker's successor",
       {"acx;cy;", "b"}, 1, "ayxb|", "ayxb"},
      {"give way: runs again at the end of the same pass", {"ag", "b", "c"}, 2, "abca|bca|", "bca"},
      {"give way on the last process returns at once", {"a", "bg"}, 1, "abb|", "ab"},
      {"sleep 3 resumes in the third following pass", {"as3", "b"}, 4, "ab|b|b|ab|", "ab"},
      {"sleep 0 acts as sleep 1", {"as0", "b"}, 2, "ab|ab|", "ab"},
      {"kill self: the pass goes on with the successor", {"ak", "b"}, 2, "ab|b|", "b"},
      {"kill another before it runs", {"axc", "b", "c"}, 2, "ab|ab|", "ab"},
      {"kill by mask spares the caller and counts only the others",
       {"a", "B", "Cm", "d", "E"}, 2, "aBC2d|aCd|", "aCd"},
      {"run next: one that ran already is visited again", {"a", "bna", "c"}, 1, "abca|", "bca"},
      {"run next on one behind does nothing", {"anb", "b"}, 1, "ab|", "ab"},
      {"run first: the walk goes on from the old head", {"a", "b", "cf"}, 2, "abcab|cab|", "cab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty run list and log, so the fixture is set up again inside the loop.
    SetUp();
    MakeAll(c.processes);
    EXPECT_EQ(Passes(c.passes), c.log);
    EXPECT_EQ(RunListNames(), c.listAfter);
  }
}

TEST_F(Sched, AKilledRecordIsFreeAtOnceAndTakenByTheNextCreation) {
  MakeAll({"ak", "bcx;"});
  // Fetched before the pass, because a kills itself during it and only the record's address is
  // compared afterwards.
  ProcessRecord* a = g_byName['a'];
  EXPECT_EQ(Passes(1), "abx|");
  EXPECT_EQ(g_byName['x'], a);
  EXPECT_EQ(GetProcessId(a), 'x');
  // An identifier of 0 keeps the record's old one.
  ProcessKill(a);
  ProcessRecord* again = ProcessCreate(0, Steps, "y", 2);
  EXPECT_EQ(again, a);
  EXPECT_EQ(GetProcessId(again), 'x');
}

TEST_F(Sched, ProcessesOutsideAPassGoToTheHeadAndFirstRunNextPass) {
  MakeAll({"a"});
  EXPECT_EQ(Passes(1), "a|");
  Make("b");
  EXPECT_EQ(RunListNames(), "ba");
  EXPECT_EQ(g_byName['b']->state, PROCESS_SLEEPING);
  EXPECT_EQ(g_byName['b']->sleepCount, 1);
  EXPECT_EQ(CurrentProcess(), nullptr);
  // The earlier "a|" is still in the log; the new pass adds "ba|", with b first as the new head.
  EXPECT_EQ(Passes(1), "a|ba|");
}

TEST_F(Sched, The75thProcessIsFatal) {
  for (int i = 0; i < kMaxProcesses; ++i) ASSERT_NE(Make("a"), nullptr);
  EXPECT_EQ(LiveProcessCount(), kMaxProcesses);
  auto e = Catch([] { Make("b"); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 27u);
  EXPECT_EQ(e.box, "Assert Message: Out of processes");
  // Inside a process the error is kept and the maker sleeps for 10 ticks.
  InitScheduler();
  for (int i = 0; i < kMaxProcesses - 1; ++i) ASSERT_NE(Make("a"), nullptr);
  // This fills the last record and puts b at the head, so it runs first. Its attempt to make y
  // finds no record free, and the step for z lies behind the sleep that follows.
  Make("bcy;cz;");
  EXPECT_FALSE(Catch([this] { Passes(1); }).ended);
  EXPECT_EQ(PendingFatalCode(), 27);
  EXPECT_STREQ(PendingFatalText(), "Assert Message: Out of processes");
  EXPECT_EQ(g_byName['b']->sleepCount, 10);
  EXPECT_TRUE(Catch([] { CheckFatalError(); }).ended);
}

TEST_F(Sched, SchedulerErrorsAreFatal) {
  MakeAll({"a", "b"});
  ProcessRecord* a = g_byName['a'];
  // The cases run in order on the same two processes. The sleep case needs a alive; the double
  // kill then frees it, and the give-way and release cases after it depend on a being free.
  struct Case {
    const char* what;
    std::function<void()> call;
    unsigned code;
    const char* box;
  } cases[] = {
      {"readying a record that is in use", [] { InitProcessRecord(g_byName['b'], 1, Steps, nullptr, 0); }, 27,
       "Assert Message: New sched error (1)"},
      {"sleep of a process that is not running", [a] { ProcessSleep(a, 1); }, 27,
       "Assert Message: New sched error (5)"},
      {"kill of a free record", [a] { ProcessKill(a); ProcessKill(a); }, 28,
       "Fatal Message: ProcessKill(): formerly 'Assert(0)!'"},
      {"give way of a record not in the run list", [a] { ProcessGiveWay(a); }, 28,
       "Fatal Message: ProcessGiveWay(): formerly 'Assert(0)!'"},
      {"release of a free record", [a] { ReleaseProcess(a); }, 27, "Assert Message: New sched error (3)"},
      {"a parameter block beyond 32 bytes", [] { ProcessCreate(1, Steps, "", 33); }, 27,
       "Assert Message: ProcessCreate(): parameter block too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = Catch(c.call);
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
  }
}

namespace {
int g_depthReached;
bool g_framesIntact;

// Each level keeps a frame of its own across the sleep at the bottom.
int Nest(int depth) {
  // Volatile keeps the compiler from dropping the fill or the check. The pattern starts from the
  // depth, so neighbouring levels hold different bytes, and 60 levels take at least 60 * 512 =
  // 30720 bytes of stack.
  volatile char frame[512];
  for (size_t i = 0; i < sizeof frame; ++i) frame[i] = static_cast<char>(depth + i);
  int below = 0;
  if (depth < 60) {
    below = Nest(depth + 1);
  } else {
    g_depthReached = depth;
    ProcessSleep(CurrentProcess(), 2);
  }
  for (size_t i = 0; i < sizeof frame; ++i)
    if (frame[i] != static_cast<char>(depth + i)) g_framesIntact = false;
  // The deepest level returns 1 and each caller adds one, so the outermost call returns 60 only if
  // every level came back.
  return below + 1;
}

void DeepSleeper() {
  g_log += std::to_string(Nest(1));
  ProcessKill(CurrentProcess());
}
}  // namespace

TEST_F(Sched, AProcessSleepsDeepInsideNestedCalls) {
  g_framesIntact = true;
  g_depthReached = 0;
  MakeAll({"a"});
  ProcessCreate(1, DeepSleeper, nullptr, 0);
  EXPECT_EQ(Passes(2), "a|a|");
  EXPECT_EQ(g_depthReached, 60);
  // The sleeper, made last, runs ahead of a. It sleeps 2 in the first pass, misses the second and
  // finishes in the third, logging 60 before it kills itself.
  EXPECT_EQ(Passes(1), "a|a|60a|");
  EXPECT_TRUE(g_framesIntact);
  EXPECT_EQ(LiveProcessCount(), 1);
}

namespace {
std::vector<int32_t> g_ended;
void NoteEnd(ProcessRecord* p) { g_ended.push_back(GetProcessId(p)); }
}  // namespace

TEST_F(Sched, TheEndCallbackSeesEveryEndingProcess) {
  g_ended.clear();
  SetProcessEndCallback(NoteEnd);
  // Three ways to end: a kills itself, C's mask kill takes B but spares C, and d kills e before e
  // has run. The callback must see them in that order.
  MakeAll({"ak", "B", "Cm", "dxe", "e"});
  Passes(1);
  SetProcessEndCallback(nullptr);
  EXPECT_EQ(g_ended, (std::vector<int32_t>{'a', IdFor('B'), 'e'}));
}

TEST_F(Sched, InitSchedulerEmptiesTheRunList) {
  MakeAll({"a", "b", "c"});
  Passes(1);
  InitScheduler();
  EXPECT_EQ(FirstProcess(), nullptr);
  EXPECT_EQ(CurrentProcess(), nullptr);
  for (int i = 0; i < kMaxProcesses; ++i) ASSERT_NE(Make("z"), nullptr);
  // The log still holds "abc|" from before, which is 3 + 1 characters; the new pass adds one z for
  // each record and a bar.
  EXPECT_EQ(Passes(1).size(), 3u + 1 + kMaxProcesses + 1);
}

TEST_F(Sched, TheProgramEndingInsideAProcessReachesTheMainLoop) {
  MakeAll({"a", "b"});
  ProcessCreate(1, [] { ExitProcess(3); }, nullptr, 0);
  // The exiting process is at the head, so the pass is cut short before a and b run. The scheduler
  // must still drop that process and leave none current, so that the next pass can run the other
  // two.
  auto e = Catch([this] { Passes(1); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 3u);
  EXPECT_EQ(CurrentProcess(), nullptr);
  EXPECT_EQ(RunListNames(), "ab");
  g_log.clear();
  EXPECT_EQ(Passes(1), "ab|");
}

namespace {
int Bottomless(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth > (1 << 30)) return 0;  // far beyond any stack
  // Reading the frame after the call keeps it alive and stops the recursion from becoming a loop.
  // Each frame is written to and is smaller than a 4 KB page, so the stack cannot grow past the
  // guard page without touching it.
  return Bottomless(depth + 1) + frame[0];
}
}  // namespace

TEST_F(Sched, RunningOffTheStackHitsItsGuardPage) {
  ProcessCreate(1, [] { Bottomless(0); }, nullptr, 0);
  // The death test runs the pass in a child process, so the crash does not take the test program
  // with it; the empty pattern accepts any error output.
  EXPECT_DEATH(Scheduler(), "");
}
