// The level order, the tick step, the tick tasks and the game tick.
#include <vector>

#include "GameFixture.h"
#include "game/Renderer.h"
#include "game/Things.h"

class FlowTest : public GameTest {};

// A normal exit leads to the next level, except that 23 ends the game and 24 goes back to 4. The
// secret exit of level 1 goes to 24; restart and teleport stay on the level.
TEST_F(FlowTest, TheLevelOrderFollowsTheExitCode) {
  struct Case {
    uint32_t level, exit, next;  // next 0: the game ends
  } cases[] = {
      {1, kExitNormal, 2},  {1, kExitSecret, 24},   {1, kExitRestart, 1},  {1, kExitTeleport, 1},
      {22, kExitNormal, 23}, {23, kExitNormal, 0},  {23, kExitSecret, 0},  {23, kExitRestart, 23},
      {23, kExitTeleport, 23}, {24, kExitNormal, 4},
      {24, kExitSecret, 24},  // could also be read as 4; the secret exit is taken first, so 24 stays
      {24, kExitRestart, 24}, {24, kExitTeleport, 24}, {7, kExitTeleport, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " exit " + std::to_string(c.exit));
    EXPECT_EQ(LevelAfter(c.level, c.exit), c.next);
  }
}

TEST_F(FlowTest, AFrameOf200MsAdvancesTheTickByEight) {
  for (uint32_t ticks : {1u, 2u, 7u, 8u, 9u, 12u, 1000u}) EXPECT_EQ(LimitTickStep(ticks), ticks < 8 ? ticks : 8u);
  ShowFrame();
  // 200 ms come to 12 ticks at 60 a second; the check below allows one more.
  host::test::AdvanceMs(200);
  ShowFrame();
  EXPECT_GE(FrameTicks, 12u);
  EXPECT_LE(FrameTicks, 13u);
  EXPECT_EQ(LimitTickStep(FrameTicks), 8u);
}

TEST_F(FlowTest, AFrameIsShownAtMostOncePerTickEvenWhileInactive) {
  ShowFrame();
  uint32_t shown = LastShownTick;
  ShowFrame();  // waits for the next tick
  EXPECT_EQ(FrameTicks, 1u);
  EXPECT_EQ(LastShownTick, shown + 1);
  EXPECT_EQ(DrawingTarget, screen_.data());
}

namespace {

// The order in which tasks ran, shared by the task functions below, so each test that reads it
// clears it first.
std::vector<int> g_runs;

// Laid over the memory that AddTickTask returns and that the task function gets back; id is filled
// in after the task is added.
struct Payload {
  int id;
  int runs;
};

void Record(void* p) {
  auto* payload = static_cast<Payload*>(p);
  g_runs.push_back(payload->id);
  ++payload->runs;
}

// Uses its payload after removing itself, so the entry has to stay valid until the function
// returns. The negative id logged last shows that the run was finished.
void RemoveSelfOnSecondRun(void* p) {
  auto* payload = static_cast<Payload*>(p);
  Record(p);
  if (payload->runs == 2) RemoveTickTask(p);
  g_runs.push_back(-payload->id);  // the run goes on to its end
}

void AddOneBehind(void* p) {
  Record(p);
  if (static_cast<Payload*>(p)->runs == 1) {
    auto* added = static_cast<Payload*>(AddTickTask(Record, sizeof(Payload)));
    added->id = 9;
  }
}

}  // namespace

TEST_F(FlowTest, TickTasksRunInOrderWithZeroedPayloads) {
  g_runs.clear();
  // Asks for more than a Payload holds, so that the check of byte 39 reaches past the struct to
  // the end of the block.
  auto* a = static_cast<Payload*>(AddTickTask(Record, 40));
  EXPECT_EQ(a->id, 0);
  EXPECT_EQ(static_cast<uint8_t*>(static_cast<void*>(a))[39], 0);
  a->id = 1;
  auto* b = static_cast<Payload*>(AddTickTask(Record, sizeof(Payload)));
  b->id = 2;
  auto* c = static_cast<Payload*>(AddTickTask(nullptr, sizeof(Payload)));  // parked
  c->id = 3;
  RunTickTasks();
  EXPECT_EQ(g_runs, (std::vector<int>{1, 2}));
  SetTickTaskFunction(c, Record);
  // A null function only parks a task: a is skipped in the second pass but still counts among the
  // three.
  SetTickTaskFunction(a, nullptr);
  RunTickTasks();
  EXPECT_EQ(g_runs, (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(TickTaskCount(), 3u);
}

TEST_F(FlowTest, ATaskThatRemovesItselfFinishesItsRunAndIsGoneOneTickLater) {
  g_runs.clear();
  auto* a = static_cast<Payload*>(AddTickTask(RemoveSelfOnSecondRun, sizeof(Payload)));
  a->id = 1;
  auto* b = static_cast<Payload*>(AddTickTask(Record, sizeof(Payload)));
  b->id = 2;
  RunTickTasks();
  RunTickTasks();
  EXPECT_EQ(g_runs, (std::vector<int>{1, -1, 2, 1, -1, 2}));
  // Removal leaves the entry in the list until the next pass reaches it, so the count drops only
  // then.
  EXPECT_EQ(TickTaskCount(), 2u);
  RunTickTasks();  // the remover's run: the entry goes, and the others still run
  EXPECT_EQ(TickTaskCount(), 1u);
  EXPECT_EQ(g_runs.back(), 2);
  EXPECT_EQ(g_runs.size(), 7u);
  RunTickTasks();
  EXPECT_EQ(g_runs.size(), 8u);
}

TEST_F(FlowTest, ATaskAddedDuringAPassRunsInThatPass) {
  g_runs.clear();
  auto* a = static_cast<Payload*>(AddTickTask(AddOneBehind, sizeof(Payload)));
  a->id = 1;
  RunTickTasks();
  // The new task is put behind the running one, so the same pass still reaches it.
  EXPECT_EQ(g_runs, (std::vector<int>{1, 9}));
  ClearLevelLists();
  EXPECT_EQ(TickTaskCount(), 0u);
  RunTickTasks();
  EXPECT_EQ(g_runs.size(), 2u);
}

TEST_F(FlowTest, PausingIsRefusedWhileUseIsHeldAndFreezesTheWorld) {
  g_runs.clear();
  auto* a = static_cast<Payload*>(AddTickTask(Record, sizeof(Payload)));
  a->id = 1;
  InputMask = PressedMask = kInputPause | kInputUse;
  GameTick();
  EXPECT_EQ(Paused, 0);
  EXPECT_EQ(a->runs, 1);
  InputMask = PressedMask = kInputPause;
  GameTick();
  EXPECT_EQ(Paused, 1);
  EXPECT_EQ(a->runs, 1);  // nothing moves
  // Pause is still in InputMask but no longer in PressedMask, so it does not toggle again.
  PressedMask = 0;
  GameTick();
  EXPECT_EQ(a->runs, 1);
  // Only the first paused frame is drawn: it clears the border round a smaller view.
  ViewSize = 3;
  SetViewSize();
  // The corner pixel lies in the border: the first paused frame clears the 9, and a 9 put back
  // afterwards survives the second.
  screen_[0] = 9;
  DrawFrame();
  EXPECT_EQ(screen_[0], 0);
  uint32_t shown = LastShownTick;
  screen_[0] = 9;
  host::test::AdvanceMs(100);
  DrawFrame();
  EXPECT_EQ(screen_[0], 9);
  EXPECT_EQ(LastShownTick, shown);
  // Resuming, with use held too, unpauses.
  InputMask = PressedMask = kInputPause | kInputUse;
  GameTick();
  EXPECT_EQ(Paused, 0);
  EXPECT_EQ(a->runs, 2);
}

TEST_F(FlowTest, PulsesFireWhenTheirCountersReachTheirPeriods) {
  UseSampleResourceFile();
  StartLevel();
  // The remainder has to carry over: in steps of 8 the 60-tick counter first fires at 64 with 4
  // left, then reaches 60 again at 120. Restarting from 0 would give one pulse, not two.
  TickStep = 8;
  int fired60 = 0, fired30 = 0, fired15 = 0;
  for (int frame = 0; frame < 15; ++frame) {  // 120 ticks
    GameTick();
    fired60 += Pulse60;
    fired30 += Pulse30;
    fired15 += Pulse15;
  }
  EXPECT_EQ(fired60, 2);
  EXPECT_EQ(fired30, 4);
  EXPECT_EQ(fired15, 8);
  EndLevel();
}

TEST_F(FlowTest, ARebornPlayerRestartsTheLevel) {
  UseSampleResourceFile();
  // No exit is requested here; the tick itself turns the reborn state into the restart code.
  Player.state = kPlayerReborn;
  EXPECT_EQ(GameTick(), kExitRestart);
  Player.state = kPlayerAlive;
  EXPECT_EQ(GameTick(), kExitNone);
  ExitSecret();
  EXPECT_EQ(LevelExitCode, kExitSecret);
  EXPECT_EQ(GameTick(), kExitNone);  // each tick starts from 0
}

TEST_F(FlowTest, ANewGameStartsFromTheSettingsDifficulty) {
  Thing body{};
  // Set to a local thing so that the clearing below can be seen; the pointer must not outlive this
  // test.
  Player.thing = &body;
  StartNewGame(2, 5);
  EXPECT_EQ(Difficulty, 2u);
  EXPECT_EQ(CurrentLevel, 5u);
  EXPECT_EQ(Player.thing, nullptr);
  EXPECT_EQ(Player.state, kPlayerReborn);
}

TEST_F(FlowTest, ALevelStartKeepsOnlyPlayerFlagFive) {
  UseSampleResourceFile();
  // Sets every bit so that only the kept one can be left. The weapon request and the exit code are
  // leftovers that the level start must clear as well.
  Player.flags = 0xFFFFFFFF;
  WeaponRequest = 4;
  LevelExitCode = kExitNormal;
  StartLevel();
  EXPECT_EQ(Player.flags, kPlayerFlagKept);
  EXPECT_EQ(WeaponRequest, 0u);
  EXPECT_EQ(LevelExitCode, kExitNone);
  EndLevel();
  Player.state = kPlayerDead;
  StartLevel();
  EXPECT_EQ(Player.state, kPlayerAlive);  // dead became reborn, and the player start reset it
  EndLevel();
}
