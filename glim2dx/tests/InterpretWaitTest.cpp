#include <cstring>
#include <string>
#include <vector>

#include "glim2dx/tests/InterpretTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "runtime/ConfigWindows.h"
#include "runtime/Inventory.h"
#include "runtime/Polygons.h"

using interptest::InterpretFixture;
using interptest::Next;

namespace {

// File 4: the waiter's code at 0 (it only sleeps), the polygon's code at 32.
constexpr const char* kWaiterCode = "loop: PUSH_ZERO\n PUSH_ONE\n CALL_LIBRARY WaitTime\n JUMP loop\n";

struct Waiter {
  int32_t polygonEvent = 12;
  int answered = 0;
  int result = -1;
  int passes = 0;  // passes that have started, counted by the test
  int answeredInPass = 0;
};
Waiter W;
int g_pass;

// A process with a context of its own that starts the polygon's code and waits for it.
void WaiterProcess() {
  ProcessRecord* self = CurrentProcess();
  InterpretContext* c = InitInterpretContext(CONTEXT_SCENE, interptest::kCode, 0, -1, 0, 0, 0);
  AttachInterpretContext(c, self);
  W.result = PolygonEvent(7, W.polygonEvent, 3, 1, 0);
  W.answered = 1;
  W.answeredInPass = g_pass;
  for (;;) ProcessSleep(self, 1);
}

ProcessRecord* g_victim;
// Stands at the end of the pass (it gives way first), then kills the victim.
void KillerProcess() {
  ProcessRecord* self = CurrentProcess();
  ProcessGiveWay(self);
  ProcessKill(g_victim);
  ProcessKill(self);
}

class Waits : public InterpretFixture {
 protected:
  // Polygon 7 (of eight) runs `polygonScript`, or nothing without one.
  void LoadPolygon(const std::string& polygonScript, bool withCode = true) {
    std::string source = std::string("code\n") + kWaiterCode + "end\nlabel polygon_code\ncode\n" + polygonScript +
                         "\nend\nlabel polygons\n";
    for (int i = 0; i < 7; ++i) source += "polygon blocking corners=0,0,9,0,9,9,0,9\n";
    source += std::string("polygon effect corners=0,0,9,0,9,9,0,9") + (withCode ? " code=@polygon_code" : "") + "\n";
    LoadSource(source);
    InitPolygons(codeLabels.at("polygons"), 8, 0);
    W = Waiter{};
    g_pass = 0;
  }
  void Pass() {
    ++g_pass;
    Scheduler();
  }
  ProcessRecord* PolygonProcess() {
    for (ProcessRecord* p = FirstProcess(); p; p = p->next)
      if (GetProcessId(p) == PID_EVENT_CODE) return p;
    return nullptr;
  }
};

}  // namespace

TEST_F(Waits, ABlockThatHaltsAtOnceReportsEnded) {
  LoadPolygon("HALT");
  ProcessCreate(1, WaiterProcess, nullptr, 0);
  Pass();
  EXPECT_EQ(TakeFatal(), "");
  EXPECT_EQ(W.answered, 1);
  EXPECT_EQ(W.result, 1);
  EXPECT_EQ(W.answeredInPass, 1);  // the started block ran first, in the same tick
  EXPECT_EQ(ContextsInUse(), 1);   // the waiter's own
  EXPECT_EQ(InterpretContexts()[0].waitingFor, 0);
}

TEST_F(Waits, TheWaiterLearnsWhenTheBlockEndsLater) {
  // Event 12 takes control and hides the open conversation window while it runs.
  glimtest::SetPlayerControl(true);
  LoadPolygon("PUSH_LIT 2\n PUSH_ONE\n CALL_LIBRARY WaitTime\n PUSH_ZERO\n CALL_LIBRARY Event\n STORE_GLOBAL 0\n HALT");
  const int32_t declared[] = {-1, 5, 1, 1, 1, 1, 3, 2};
  DeclareInventory(kConversationWindow, declared);
  OpenInvWindow(kConversationWindow);
  // Taking control notes where the pointer is, so the pointer must exist.
  glimtest::UseSampleBackgroundPalette();
  ASSERT_TRUE(glimtest::StartPointer());
  ProcessCreate(1, WaiterProcess, nullptr, 0);
  Pass();
  ProcessRecord* polygon = PolygonProcess();
  ASSERT_NE(polygon, nullptr);
  InterpretContext* block = ContextOf(polygon);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->kind, CONTEXT_POLYGON);
  EXPECT_EQ(block->polygon, 7);
  EXPECT_EQ(block->actor, 3);
  EXPECT_EQ(ControlIsOn(), 0);
  EXPECT_EQ(ConversationHidden(), 1);
  InterpretContext* waiter = &InterpretContexts()[0];
  EXPECT_NE(waiter->waitingFor, 0);
  EXPECT_EQ(waiter->waitingFor, block->waitedBy);
  Pass();
  Pass();
  EXPECT_EQ(W.answered, 0);
  Pass();
  EXPECT_EQ(W.answered, 1);
  EXPECT_EQ(W.result, 1);
  EXPECT_EQ(W.answeredInPass, 4);
  EXPECT_EQ(Global(0), 12);
  EXPECT_EQ(ControlIsOn(), 1);
  EXPECT_EQ(ConversationHidden(), 0);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Waits, AKilledBlockReportsKilledAndTheWaiterRunsInThatPass) {
  LoadPolygon("PUSH_LIT 100\n PUSH_ONE\n CALL_LIBRARY WaitTime\n HALT");
  ProcessCreate(1, WaiterProcess, nullptr, 0);
  Pass();
  g_victim = PolygonProcess();
  ASSERT_NE(g_victim, nullptr);
  Pass();
  // The killer stands behind the waiter; the kill moves the waiter behind it again.
  ProcessCreate(2, KillerProcess, nullptr, 0);
  Pass();
  EXPECT_EQ(W.answered, 1);
  EXPECT_EQ(W.result, 0);  // WaitForContext's answer: it did not end normally
  EXPECT_EQ(W.answeredInPass, 3);
  EXPECT_EQ(ContextsInUse(), 1);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Waits, WaitResultsAreOneAndTwo) {
  for (bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "killed" : "ended");
    SetUp();
    LoadPolygon("PUSH_LIT 1\n PUSH_ONE\n CALL_LIBRARY WaitTime\n HALT");
    ProcessCreate(1, WaiterProcess, nullptr, 0);
    Pass();
    InterpretContext* waiter = &InterpretContexts()[0];
    if (kill) ProcessKill(PolygonProcess());
    else {
      Pass();
      Pass();
    }
    EXPECT_EQ(waiter->waitResult, kill ? WAIT_KILLED : WAIT_ENDED);
    EXPECT_EQ(waiter->waitingFor, 0);
  }
}

TEST_F(Waits, WhenTheWaiterDiesFirstTheBlockEndsWithoutReporting) {
  LoadPolygon("PUSH_LIT 1\n PUSH_ONE\n CALL_LIBRARY WaitTime\n HALT");
  ProcessRecord* waiter = ProcessCreate(1, WaiterProcess, nullptr, 0);
  Pass();
  InterpretContext* block = ContextOf(PolygonProcess());
  ASSERT_NE(block, nullptr);
  ProcessKill(waiter);
  EXPECT_EQ(block->waitedBy, 0);
  Pass();
  Pass();
  EXPECT_EQ(TakeFatal(), "");
  EXPECT_EQ(ContextsInUse(), 0);
}

TEST_F(Waits, AWaitedByLinkWithoutItsWaiterIsTheEnginesError) {
  LoadScript("HALT");
  ProcessRecord* p = StartBlock();
  InterpretContext* c = InitInterpretContext(CONTEXT_SCENE, interptest::kCode, 0, -1, 0, 0, 0);
  ProcessKill(p);  // the block process goes; this context runs in a new one
  c->waitedBy = 1234;
  ProcessRecord* runner = ProcessCreate(PID_EVENT_CODE, [] {
    Interpret(&InterpretContexts()[0], 0);
    ProcessKill(CurrentProcess());
  }, nullptr, 0);
  AttachInterpretContext(c, runner);
  Scheduler();
  EXPECT_EQ(TakeFatal(), "Assert Message: Dying waitee had no waiter!");
}

TEST_F(Waits, APolygonWithoutCodeStartsNothing) {
  LoadPolygon("HALT", false);
  ProcessCreate(1, WaiterProcess, nullptr, 0);
  Pass();
  EXPECT_EQ(W.answered, 1);
  EXPECT_EQ(W.result, 0);
  EXPECT_EQ(LiveProcessCount(), 1);
}

TEST_F(Waits, NewWaitIdsCountDownFromTheTickAndSkipLinksInUse) {
  LoadScript("HALT");
  InterpretContext* a = AllocInterpretContext(CONTEXT_SCENE);
  InterpretContext* b = AllocInterpretContext(CONTEXT_SCENE);
  Loop.tickCounter = 500;
  EXPECT_EQ(NewWaitId(), 500);
  a->waitingFor = 500;
  b->waitedBy = 499;
  EXPECT_EQ(NewWaitId(), 498);
  Loop.tickCounter = 0;
  EXPECT_EQ(NewWaitId(), -1);
  // 0 is never an identifier: it means no link.
  Loop.tickCounter = 2;
  a->waitingFor = 2;
  b->waitedBy = 1;
  EXPECT_EQ(NewWaitId(), -1);
}

TEST_F(Waits, SceneEndFreesTheSceneKindsAndCutsTheirLinksToSurvivingBlocks) {
  LoadScript("HALT");
  InterpretContext* byKind[8];
  for (int32_t kind = CONTEXT_ACTOR; kind <= CONTEXT_GLOBAL_PROCESS; ++kind)
    byKind[kind] = InitInterpretContext(kind, interptest::kCode, 0, -1, 0, 0, 0);
  // The master context waits for a scene process's block.
  byKind[CONTEXT_MASTER]->waitingFor = 77;
  byKind[CONTEXT_SCENE_PROCESS]->waitedBy = 77;
  // A scene block waits for a global process's block.
  byKind[CONTEXT_SCENE]->waitingFor = 88;
  byKind[CONTEXT_GLOBAL_PROCESS]->waitedBy = 88;
  FreeSceneContexts();
  for (int32_t kind = CONTEXT_ACTOR; kind <= CONTEXT_GLOBAL_PROCESS; ++kind) {
    SCOPED_TRACE(kind);
    bool kept = kind == CONTEXT_MASTER || kind == CONTEXT_GLOBAL_PROCESS;
    EXPECT_EQ(byKind[kind]->kind, kept ? kind : CONTEXT_FREE);
  }
  // The master block waits on: a pushed scene's block comes back and reports to it.
  EXPECT_EQ(byKind[CONTEXT_MASTER]->waitResult, WAIT_PENDING);
  EXPECT_EQ(byKind[CONTEXT_MASTER]->waitingFor, 77);
  EXPECT_EQ(byKind[CONTEXT_GLOBAL_PROCESS]->waitedBy, 0);  // no stale waiter to report to
  FreeMasterContexts();
  EXPECT_EQ(ContextsInUse(), 0);
}

TEST_F(Waits, ASavedBlockResumesInsideItsLibraryCall) {
  glimtest::SetEscapeCount(3);
  LoadScript(R"(
      PUSH_LIT 21
      STORE_GLOBAL 0
      ESCAPE_ON
      PUSH_LIT 5
    call:
      PUSH_ZERO
      PUSH_ONE
      CALL_LIBRARY WaitTime
      PUSH_ONE
      ADD
      STORE_GLOBAL 1
      PUSH_ZERO
      CALL_LIBRARY Event
      STORE_GLOBAL 2
      HALT
  )");
  const int32_t callOpcode = 2 + 2 + 1 + 2 + 2;  // PUSH_LIT, STORE_GLOBAL, ESCAPE_ON, PUSH_LIT, PUSH_ZERO, PUSH_ONE
  Next.event = 9;
  ProcessRecord* p = StartBlock();
  Scheduler();
  std::vector<uint8_t> saved(kSavedContextsBytes);
  SaveInterpretContexts(saved.data());
  auto word = [&](int w) {
    int32_t v;
    std::memcpy(&v, &saved[4 * w], 4);
    return v;
  };
  EXPECT_EQ(word(1), CONTEXT_SCENE);
  EXPECT_EQ(static_cast<DataHandle>(word(2)), interptest::kCode);
  EXPECT_EQ(word(4), 9);
  EXPECT_EQ(word(8 + 1), 5);
  EXPECT_EQ(word(8 + 128), 3);                // sp
  EXPECT_EQ(word(8 + 128 + 1), 1);            // fp
  EXPECT_EQ(word(8 + 128 + 2), callOpcode + 1);  // ip: one past the library call's opcode
  EXPECT_EQ(word(8 + 128 + 4), 3);            // escape value
  EXPECT_EQ(word(kInterpretContextBytes / 4), 0);  // the next context is free
  // The scene goes, and with it the block and its process.
  FreeSceneContexts();
  ProcessKill(p);
  GlobalsBlock().address[0] = 0;
  RestartSavedContext(saved.data());
  Scheduler();
  // The call runs again, resumed: WaitTime sleeps once more.
  EXPECT_EQ(LastLibraryResume, 1);
  ProcessRecord* restored = FirstProcess();
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(GetProcessId(restored), PID_EVENT_CODE);
  InterpretContext* c = ContextOf(restored);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ip, callOpcode + 1);
  EXPECT_EQ(c->escape, 3);
  Scheduler();
  EXPECT_EQ(TakeFatal(), "");
  EXPECT_EQ(Global(0), 0);  // what ran before the save does not run again
  EXPECT_EQ(Global(1), 6);
  EXPECT_EQ(Global(2), 9);
  EXPECT_EQ(LastLibraryResume, 0);  // only the interrupted call ran resumed
  EXPECT_EQ(ContextsInUse(), 0);
}

TEST_F(Waits, ASavedContextOfNoKindIsRefused) {
  LoadScript("HALT");
  std::vector<uint8_t> saved(kInterpretContextBytes, 0);
  for (uint8_t kind : {0, 8, 0xFF}) {
    SCOPED_TRACE(kind);
    saved[4] = kind;
    auto e = glimtest::Catch([&] { RestoreInterpretContext(saved.data()); });
    EXPECT_EQ(e.code, 16u);
  }
}
