// The world's managers come up in one order and go down in the reverse one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/FrameStats.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Seams.h"
#include "shell/SoundManager.h"
#include "shell/SoundSystem.h"
#include "shell/Startup.h"

namespace {

TEST(ShellWorld, ManagersAreCreatedInOrderAndDeletedInReverse) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  std::vector<std::string> trace;
  SetDataFolders(host::ProgramInstance());
  seamTrace = &trace;
  InitWorld(nullptr, host::ProgramInstance(), nullptr, nullptr);
  EXPECT_EQ(trace, (std::vector<std::string>{"CAnimList::Load animdata\\AnimAssm.txt",
                                             "CInfoBar::Load infobtxt.lst"}));
  // The human skater's keyboard behaviour starts with the match and takes the controls.
  ASSERT_NE(theSceneman, nullptr);
  EXPECT_GE(theSceneman->controlledSlot, 0);
  EXPECT_NE(theModelLibrary, nullptr);
  ASSERT_NE(theSoundManager, nullptr);  // the sample list read, DirectSound up
  EXPECT_EQ(theSoundManager->soundList->soundCount, 16);
  EXPECT_NE(theSoundSystem.directSound, nullptr);
  ASSERT_NE(theSceneman, nullptr);
  EXPECT_EQ(theSceneman->runState, 1);  // the match started on the sample set's world
  EXPECT_EQ(theSceneman->objectCount, 26);
  trace.clear();
  ShutdownWorld();
  EXPECT_EQ(trace, (std::vector<std::string>{"CInfoBar::Destroy", "delete animation list"}));
  EXPECT_EQ(theSoundSystem.directSound, nullptr);  // DirectSound went with the sound manager
  EXPECT_EQ(theModelLibrary, nullptr);
  EXPECT_EQ(theSceneman, nullptr);
  EXPECT_EQ(theSoundManager, nullptr);
  EXPECT_EQ(theAnimList, nullptr);
  // The info bar keeps its object; only its texts went.
  EXPECT_NE(theInfoBar, nullptr);
  trace.clear();
  ShutdownWorld();  // a second shut-down finds nothing more to delete
  EXPECT_EQ(trace, (std::vector<std::string>{"CInfoBar::Destroy"}));
  delete theInfoBar;
  theInfoBar = nullptr;
  seamTrace = nullptr;
}

TEST(ShellWorld, GameFrameUpdatesTheWorldThenPresents) {
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  std::vector<std::string> trace;
  theSceneman = new Sceneman;
  seamTrace = &trace;
  BYTE enabled = theFrameStats.enabled;
  theFrameStats.enabled = 1;
  uint32_t frames = theFrameStats.frames, reads = theFrameStats.clockReads;
  GameFrame();
  EXPECT_TRUE(trace.empty());  // a world not started stays as it is, and no display presents
  EXPECT_EQ(theFrameStats.frames, frames + 1);
  EXPECT_EQ(theFrameStats.clockReads, reads + 3);  // frame start, after the update, after the present
  theFrameStats.enabled = 0;
  trace.clear();
  GameFrame();
  EXPECT_EQ(theFrameStats.clockReads, reads + 3);
  theFrameStats.enabled = enabled;
  seamTrace = nullptr;
  delete theSceneman;
  theSceneman = nullptr;
}

}  // namespace
