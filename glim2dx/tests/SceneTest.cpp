// Scene changes on the sample data: the ticks each road takes, hooks, the disc-change
// scene, entrances, and what a scene's end resets.
#include <algorithm>
#include <filesystem>

#include "glim2dx/tests/GlimTest.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Palettes.h"
#include "platform/Sprites.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Interpret.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/SystemProcessesStandIn.h"
#include "runtime/SystemVars.h"

using glimtest::Catch;
namespace fs = std::filesystem;

namespace {

constexpr DataHandle kHarbour = 2 << 23;  // scene1.dat, disc 1
constexpr DataHandle kDisc2 = 3 << 23;    // scene2.dat, disc 2 only

int Logged(const std::string& name) {
  return static_cast<int>(std::count(StandInCalls.begin(), StandInCalls.end(), name));
}

class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = glimtest::StartOnSample("scene");
    ASSERT_FALSE(Catch([] {
      SetupDrives();
      Settings = GameSettings{};
      InitMemory();
      InitDrawBuffers();
      InitEngineTables();
      ReadIndexFile();
      ReadMasterChunks();
    }).ended);
    CheckSceneChange(1);
    SetSceneHandle(0);
    SceneEndingEvent = 0;
    SceneSaving = 0;
    StandInCalls.clear();
    StandInRecording = true;
  }
  void TearDown() override {
    StandInRecording = false;
    StandInCalls.clear();
    SetSceneHandle(0);
    SetDiscChangeScene(0);
  }
  // One tick's scene check and scheduler pass; the tick on which the scene changed.
  int TicksUntilChange(int limit) {
    for (int tick = 1; tick <= limit; ++tick) {
      const DataHandle before = GetSceneHandle();
      const int starts = Logged("SetSceneProcessList");
      CheckSceneChange(0);
      Scheduler();
      if (Logged("SetSceneProcessList") != starts || GetSceneHandle() != before) return tick;
    }
    return 0;
  }
  std::string dir_;
};

}  // namespace

TEST_F(Scene, EachChangeRoadTakesItsTicks) {
  struct Case {
    const char* road;
    int transition;
    int changeTick;
    int musicSteps;
    int fadeIn;
  } cases[] = {
      {"the first request after start", 0, 1, 0, 1},
      {"without a fade", 1, 2, 0, 0},
      {"faded", 0, 7, 5, 1},
      {"faded, transition 3", 3, 7, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    StandInCalls.clear();
    SetNewScene(kHarbour, 1, c.transition);
    EXPECT_EQ(TicksUntilChange(10), c.changeTick);
    EXPECT_EQ(GetSceneHandle(), kHarbour);
    EXPECT_EQ(Logged("MusicFadeStep"), c.musicSteps);
    EXPECT_EQ(Logged("FadeMusicOut"), c.musicSteps ? 1 : 0);
    EXPECT_EQ(PendingScene().scene, 0);
    // The entrance's code set the harbour as background.
    Scheduler();
    EXPECT_NE(BackgroundFilm(), 0u);
    EXPECT_EQ(PendingFatalCode(), 0) << PendingFatalText();
  }
  // No request: nothing changes.
  EXPECT_EQ(TicksUntilChange(8), 0);
}

TEST_F(Scene, AHookedSceneIsEnteredFirstAndUnhookingEntersTheRequest) {
  HookScene(kHarbour, 1, 1);
  SetNewScene(kHarbour, 1, 7);
  EXPECT_EQ(PendingScene().transition, 1);
  EXPECT_EQ(SceneHookRecords(0)->scene, 0);
  EXPECT_EQ(SceneHookRecords(1)->transition, 7);
  UnhookScene();
  EXPECT_EQ(PendingScene().transition, 7);
  EXPECT_EQ(SceneHookRecords(1)->scene, 0);
  // Saved games keep the requests as 12 bytes each.
  uint8_t bytes[12];
  WriteSceneRequest({static_cast<int32_t>(kHarbour), 1, 7}, bytes);
  SceneRequest back = ReadSceneRequest(bytes);
  EXPECT_EQ(back.scene, static_cast<int32_t>(kHarbour));
  EXPECT_EQ(back.entrance, 1);
  EXPECT_EQ(back.transition, 7);
  // A zero scene removes the hook, so a second hook is accepted.
  HookScene(kHarbour, 1, 1);
  HookScene(0, 0, 0);
  HookScene(kHarbour, 1, 1);
  auto e = Catch([] { HookScene(kHarbour, 1, 0); });
  EXPECT_TRUE(e.ended);
  EXPECT_NE(e.box.find("HookScene(): Scene already hooked"), std::string::npos) << e.box;
}

TEST_F(Scene, UnhookingWithNothingDelayedIsFatal) {
  auto e = Catch([] { UnhookScene(); });
  EXPECT_EQ(e.code, 27u);
  EXPECT_NE(e.box.find("UnhookScene() no scene delayed"), std::string::npos) << e.box;
}

TEST_F(Scene, ASceneOnTheOtherDiscGoesThroughTheDiscChangeScene) {
  SetDiscChangeScene(kHarbour);
  SetNewScene(kDisc2, 1, 0);
  EXPECT_EQ(PendingScene().scene, static_cast<int32_t>(kHarbour));
  EXPECT_EQ(PendingScene().entrance, 2);
  EXPECT_EQ(PendingScene().transition, 2);
  EXPECT_EQ(SceneHookRecords(1)->scene, static_cast<int32_t>(kDisc2));
}

TEST_F(Scene, EntrancesMissingOrWithoutCode) {
  auto e = Catch([] {
    NewScene(kHarbour, 5);
    CheckFatalError();
  });
  EXPECT_EQ(e.code, 28u);
  EXPECT_NE(e.box.find("Non-existant scene entry number"), std::string::npos) << e.box;
}

TEST_F(Scene, EndingWhileTheEndEventRunsIsFatal) {
  SceneEndingEvent = 1;
  auto e = Catch([] { EndScene(); });
  EXPECT_EQ(e.code, 27u);
  EXPECT_NE(e.box.find("The ENDSCENE or LEAVE event didn't finish!"), std::string::npos) << e.box;
  SceneEndingEvent = 0;
}

TEST_F(Scene, EndAndStartCallTheUnitsInOrder) {
  NewScene(kHarbour, 1);
  EXPECT_EQ(GetSceneHandle(), kHarbour);
  SetSystemVar(23, 9);
  StandInCalls.clear();
  EndScene();
  EXPECT_EQ(GetSceneHandle(), 0u);
  EXPECT_EQ(SystemVar(23), 0);
  EXPECT_EQ(StandInCalls, (std::vector<std::string>{"CloseInventory", "ClearPolygons", "ResetScrolling", "ResetMovers",
                                                    "CursorSceneEnd", "ResetActors", "FreeAllTokens",
                                                    "StopAllSamples"}));
  EXPECT_EQ(LiveProcessCount(), 0);
  StandInCalls.clear();
  StartSceneProcesses();
  StartScene(kHarbour, 1);
  EXPECT_EQ(StandInCalls, (std::vector<std::string>{"SetMoverAvoidance", "ResetCursorSceneFlags", "SetMusicFile",
                                                    "InitPolygons", "RegisterTaggedActors",
                                                    "SetReferralDirection", "SetSceneProcessList"}));
  int scene = 0, watcher = 0, event = 0;
  for (ProcessRecord* p = FirstProcess(); p; p = p->next) {
    scene += GetProcessId(p) == PID_SCENE_SYSTEM;
    watcher += GetProcessId(p) == PID_SCENE_WATCHER;
    event += GetProcessId(p) == PID_EVENT_CODE;
  }
  EXPECT_EQ(scene, 2);
  EXPECT_EQ(watcher, 2);
  EXPECT_EQ(event, 1);  // the entrance; the harbour has no scene code
  EndScene();
  EXPECT_EQ(LiveProcessCount(), 0);  // the scene's processes end with it
}
