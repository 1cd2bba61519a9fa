// Processes that end while a wait link joins their blocks: the run list, the waiter's
// answer and the fatal errors that must not come.
#include <cstring>
#include <string>
#include <vector>

#include "glim2dx/tests/InterpretTest.h"
#include "glim2dx/tests/StepProcesses.h"

using interptest::InterpretFixture;

namespace {

using steptest::g_byName;
using steptest::g_log;

// Each test process owns an interpret context on file 4's code, made with it (lower-case
// name: a global process's block, which survives the scene as the master's does; upper
// case: a scene block). Besides the common steps:
//   wX   wait for X's block; logs 1 when it ended normally, else 0
//   i    interpret its own block to its end; logs '.'
void Steps() {
  ProcessRecord* self = CurrentProcess();
  char program[kProcessParamBytes];
  std::memcpy(program, ProcessParameters(self), sizeof program);
  const char name = program[0];
  InterpretContext* c = nullptr;
  for (int i = 0; i < kNumInterpretContexts; ++i)
    if (InterpretContexts()[i].kind != CONTEXT_FREE && ContextProcess(&InterpretContexts()[i]) == self)
      c = &InterpretContexts()[i];
  g_log += name;
  for (const char* s = program + 1; *s; ++s) {
    if (steptest::CommonStep(s, name, self)) continue;
    if (*s == 'w') {
      g_log += WaitForContext(g_byName[static_cast<unsigned char>(*++s)]) ? '1' : '0';
    } else if (*s == 'i') {
      Interpret(c, 0);
      g_log += '.';
    }
  }
  steptest::SleepOn(name, self);
}

class ProcessEnds : public InterpretFixture {
 protected:
  // Made outside a pass, so that they stand in the order given.
  void MakeAll(const std::vector<std::string>& processes) {
    for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
      ProcessRecord* p = steptest::Make(*it, Steps);
      ASSERT_NE(p, nullptr);
      const bool scene = (*it)[0] >= 'A' && (*it)[0] <= 'Z';
      AttachInterpretContext(
          InitInterpretContext(scene ? CONTEXT_SCENE : CONTEXT_GLOBAL_PROCESS, interptest::kCode, 0, -1, 0, 0, 0), p);
    }
  }

  // Between passes, as the main loop's tick does it:
  //   digit  that many passes, each logged with '|'
  //   P  push: the contexts go into a saved-scene record
  //   E  scene end: the scene's contexts are freed, then its processes killed
  //   R  pop: every saved scene block resumes in a process of its own
  //   KX kill X
  std::string Run(const std::string& road) {
    for (size_t i = 0; i < road.size(); ++i) {
      const char a = road[i];
      if (a >= '0' && a <= '9') {
        for (int n = 0; n < a - '0'; ++n) {
          Scheduler();
          g_log += '|';
        }
      } else if (a == 'P') {
        SaveInterpretContexts(saved.data());
      } else if (a == 'E') {
        FreeSceneContexts();
        KillMatchingProcesses(PID_SCENE, PID_SCENE);
      } else if (a == 'R') {
        for (int c = 0; c < kNumInterpretContexts; ++c) {
          const uint8_t* record = saved.data() + c * kInterpretContextBytes;
          const int32_t kind = record[4];
          if (kind != CONTEXT_FREE && kind != CONTEXT_MASTER && kind != CONTEXT_GLOBAL_PROCESS)
            RestartSavedContext(record);
        }
      } else if (a == 'K') {
        ProcessKill(g_byName[static_cast<unsigned char>(road[++i])]);
      }
    }
    return g_log;
  }

  std::string RunListNames() {
    std::string names;
    for (ProcessRecord* p = FirstProcess(); p; p = p->next)
      names += p->body == Steps ? static_cast<char>(ProcessParameters(p)[0]) : '+';
    return names;
  }

  std::vector<uint8_t> saved = std::vector<uint8_t>(kSavedContextsBytes);
};

}  // namespace

TEST_F(ProcessEnds, WaitLinksAndTheRunListWhenAProcessEnds) {
  constexpr const char* kWaitThenHalt = "PUSH_LIT 2\n PUSH_ONE\n CALL_LIBRARY WaitTime\n HALT";
  struct Case {
    const char* what;
    const char* script;  // file 4
    std::vector<std::string> processes;
    const char* road;
    const char* log;
    const char* listAfter;  // '+': a process that is not a test process
    const char* fatal;
  } cases[] = {
      // w gives way into Q's wait and stands behind C; Q and C give way, so w stands
      // just before Q when C kills the scene: w learns it at once and runs after C.
      {"kill by mask with the waiter just before its waitee", kWaitThenHalt,
       {"wwQ", "Qgs9", "Cgm"}, "2", "wQCQC10|Cw|", "Cw", ""},
      // X gives way behind w, so A, w and X stand in that order when A kills itself.
      {"a waited-for block that kills itself", kWaitThenHalt,
       {"wwA", "As1k", "Xg"}, "2", "wAXX|A0X|", "wX", ""},
      // The scene is pushed with Q in its wait; w waits on through the scene's end and
      // hears from the restored Q when it halts.
      {"push and pop of a waited-for block", kWaitThenHalt,
       {"wwQ", "Qi"}, "1PE2R4", "wQ||||||1|", "w", ""},
      {"plain scene end: the surviving waiter keeps waiting", kWaitThenHalt,
       {"wwQ", "Qi"}, "1E3", "wQ||||", "w", ""},
      {"push, the waiter killed while the scene is away, pop", kWaitThenHalt,
       {"wwQ", "Qi"}, "1PE1Kw1R4", "wQ|||||||", "", ""},
      {"a scene block waiting for a surviving block lets go at scene end", kWaitThenHalt,
       {"Wwq", "qi"}, "1E4", "Wq|||.|q|", "q", ""},
      {"a library call without its arguments", "PUSH_ONE\n CALL_LIBRARY 0\n HALT",
       {"Ai"}, "1", "A|", "A", "Fatal Message: Interpret() - stack underflow"},
      {"a result with no slot reserved for it", "CALL_LIBRARY Event\n HALT",
       {"Ai"}, "1", "A|", "A", "Fatal Message: Interpret() - stack underflow"},
      {"the arguments there: the call is made", "PUSH_ONE\n PUSH_LIT 11\n CALL_LIBRARY 0\n HALT",
       {"Ai"}, "1", "A|", "A", "Assert Message: ActorBrightness() - dodgy brightness!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    LoadScript(c.script);
    glimtest::DeclareSampleLeadActor();  // the harbour's entrance stands him
    g_log.clear();
    std::memset(g_byName, 0, sizeof g_byName);
    MakeAll(c.processes);
    auto e = glimtest::Catch([&] { Run(c.road); });
    EXPECT_FALSE(e.ended) << e.box;
    EXPECT_EQ(g_log, c.log);
    EXPECT_EQ(RunListNames(), c.listAfter);
    EXPECT_EQ(TakeFatal(), c.fatal);
  }
}
