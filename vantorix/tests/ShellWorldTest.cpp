// The world's managers come up in one order and go down in the reverse one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/InfoBar.h"
#include "graphics/Animation.h"
#include "graphics/FrameStats.h"
#include "graphics/ModelLibrary.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/SoundManager.h"
#include "shell/SoundSystem.h"
#include "shell/Startup.h"
#include "world/Sceneman.h"

namespace {

TEST(ShellWorld, ManagersAreCreatedInOrderAndDeletedInReverse) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  SetDataFolders(host::ProgramInstance());
  InitWorld(nullptr, host::ProgramInstance(), nullptr, nullptr);
  // The sample assemblies and the animations they name, read with no box.
  ASSERT_NE(theAnimList, nullptr);
  EXPECT_EQ(theAnimList->assemblyCount, 8);
  EXPECT_EQ(theAnimList->animationCount, 4);
  EXPECT_EQ(theAnimList->FindAssembly("AA_Idle"), 7);
  for (const std::string& line : host::LogLines()) EXPECT_NE(line.rfind("MessageBox", 0), 0u) << line;
  ASSERT_NE(theInfoBar, nullptr);
  EXPECT_GT(theInfoBar->count, 1);  // the sample message list read
  // The human skater's keyboard behaviour starts with the match and takes the controls.
  ASSERT_NE(theSceneman, nullptr);
  EXPECT_GE(theSceneman->controlledSlot, 0);
  EXPECT_NE(theModelLibrary, nullptr);
  ASSERT_NE(theSoundManager, nullptr);  // the sample list read, DirectSound up
  EXPECT_EQ(theSoundManager->soundList->soundCount, 16);
  EXPECT_NE(theSoundSystem.directSound, nullptr);
  ASSERT_NE(theSceneman, nullptr);
  EXPECT_EQ(theSceneman->runState, 1);  // the match started on the sample set's world
  EXPECT_EQ(theSceneman->objectCount, 30);
  ShutdownWorld();
  EXPECT_EQ(theSoundSystem.directSound, nullptr);  // DirectSound went with the sound manager
  EXPECT_EQ(theModelLibrary, nullptr);
  EXPECT_EQ(theSceneman, nullptr);
  EXPECT_EQ(theSoundManager, nullptr);
  EXPECT_EQ(theAnimList, nullptr);
  // The info bar keeps its object; only its texts went.
  ASSERT_NE(theInfoBar, nullptr);
  EXPECT_EQ(theInfoBar->count, 0);
  EXPECT_EQ(theInfoBar->texts, nullptr);
  ShutdownWorld();  // a second shut-down finds nothing more to delete
  EXPECT_EQ(theSceneman, nullptr);
  ASSERT_NE(theInfoBar, nullptr);
  delete theInfoBar;
  theInfoBar = nullptr;
}

TEST(ShellWorld, GameFrameUpdatesTheWorldThenPresents) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  theSceneman = new Sceneman;
  BYTE enabled = theFrameStats.enabled;
  theFrameStats.enabled = 1;
  uint32_t frames = theFrameStats.frames, reads = theFrameStats.clockReads;
  GameFrame();
  EXPECT_EQ(theSceneman->runningFrames, 0u);  // a world not started stays as it is
  EXPECT_EQ(theFrameStats.frames, frames + 1);
  EXPECT_EQ(theFrameStats.clockReads, reads + 3);  // frame start, after the update, after the present
  theFrameStats.enabled = 0;
  GameFrame();
  EXPECT_EQ(theFrameStats.clockReads, reads + 3);
  theFrameStats.enabled = enabled;
  delete theSceneman;
  theSceneman = nullptr;
}

}  // namespace
