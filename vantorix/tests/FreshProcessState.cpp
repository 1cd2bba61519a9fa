// Every test starts from the process-wide tables a fresh program start has. World
// start-up fills some of them once a process and plans move them afterwards, so a
// suite run whole would otherwise hand one test's arena to the next.
#include <gtest/gtest.h>

#include "frontend/ScreenManager.h"
#include "graphics/RenderState.h"
#include "plans/Selectors.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"

namespace {

class FreshProcessState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    ForgetFieldReferencePoints();
    // A fatal box of an earlier test would make this one's quit end with 1.
    theApp.fatalEnd = false;
    // The set-up screens' arena choice, which a network game's name carries.
    SelectedArena = 0;
    // The frame an earlier test rendered into: its surface went with that test.
    RenderState.pixels = nullptr;
    RenderState.currentCamera = nullptr;
  }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
  return true;
}();

}  // namespace
