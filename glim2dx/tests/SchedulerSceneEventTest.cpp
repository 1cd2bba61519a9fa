/*
 * Fires scene events at one scene whose record names event code and at another without any. The
 * fixture puts both into file 4 and writes the disc before the engine starts up and reads its
 * tables. Each test selects a scene by its handle, fires an event and checks the process list and
 * SceneEndingEvent, the global flag that stays up while an end event's code has yet to finish.
 */
#include <filesystem>

#include "glim2dx/tests/GlimTest.h"
#include "platform/DataHandles.h"
#include "platform/Memory.h"
#include "runtime/Chunks.h"
#include "runtime/Interpret.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "tools/glim2dx/GlimChunks.h"

using glimtest::Catch;
namespace fs = std::filesystem;

namespace {

// File 4 holds two scene chains: one whose record names event code, one without.
class SceneEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = glimtest::StartOnSample("scene-events");
    auto files = glimdata::ReadSampleList(glimtest::SampleSource());
    std::vector<uint8_t> withCode = glimdata::ChainBytes({{CHUNK_SCENE, std::vector<uint8_t>(52, 0)}});
    // The chunk header takes 8 bytes and the code handle is the record's second word, so it goes
    // in at byte 12.
    glimdata::SetU32(withCode, 8 + 4, MakeHandle(4, 100));
    std::vector<uint8_t> without = glimdata::ChainBytes({{CHUNK_SCENE, std::vector<uint8_t>(52, 0)}});
    files[4].bytes = withCode;
    files[4].bytes.insert(files[4].bytes.end(), without.begin(), without.end());
    files[4].bytes.resize(120, 0);
    // The scene code stores its event in global 0 and halts.
    auto code = glimdata::AssembleScript("PUSH_ZERO\n CALL_LIBRARY Event\n STORE_GLOBAL 0\n HALT\n");
    // Each chain is 8 + 52 = 60 bytes, so byte 100 lies in the second record, beyond its own code
    // handle at byte 72, which stays zero. The code must fit in the 20 bytes left before 120.
    std::copy(code.bytes.begin(), code.bytes.end(), files[4].bytes.begin() + 100);
    glimdata::WriteDisc(fs::path(dir) / "disc1" / "zq2", files, 1);
    ASSERT_FALSE(Catch([] {
      SetupDrives();
      Settings = GameSettings{};
      InitMemory();
      InitEngineTables();
      ReadIndexFile();
      ReadMasterChunks();
    }).ended);
    SceneEndingEvent = 0;
  }
  void TearDown() override { SetSceneHandle(0); }
  static constexpr DataHandle kWithCode = 4 << 23;
  static constexpr DataHandle kWithout = (4 << 23) + 60;
};

}  // namespace

TEST_F(SceneEvents, EventCodeRunsInAProcessOfItsOwn) {
  SetSceneHandle(kWithCode);
  RunEndSceneEvent();
  EXPECT_EQ(SceneEndingEvent, 1);
  ProcessRecord* p = FirstProcess();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetProcessId(p), PID_EVENT_CODE);
  EXPECT_EQ(LiveProcessCount(), 1);
  Scheduler();
  EXPECT_EQ(GlobalsBlock().address[0], EVENT_ENDSCENE);
  EXPECT_EQ(InterpretContexts()[0].kind, CONTEXT_FREE);
  EXPECT_EQ(SceneEndingEvent, 0);  // the code finished
  EXPECT_EQ(LiveProcessCount(), 0);
  // Any other event leaves the flag alone.
  RunSceneEvent(5);
  EXPECT_EQ(SceneEndingEvent, 0);
  // The event's process exists but waits for a scheduler pass.
  EXPECT_EQ(LiveProcessCount(), 1);
}

// With no process to lower the flag later, it must be down when the call returns; left up, it
// would make the next EndScene fatal.
TEST_F(SceneEvents, WithoutEventCodeTheEndingFlagDoesNotStay) {
  for (DataHandle scene : {kWithout, DataHandle{0}}) {
    SetSceneHandle(scene);
    for (int event : {EVENT_ENDSCENE, EVENT_LEAVE, 1}) {
      SCOPED_TRACE(std::to_string(scene) + " event " + std::to_string(event));
      RunSceneEvent(event);
      EXPECT_EQ(SceneEndingEvent, 0);
      EXPECT_EQ(LiveProcessCount(), 0);
    }
  }
}
