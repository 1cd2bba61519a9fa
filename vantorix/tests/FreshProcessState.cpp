// Every test starts from the process-wide tables a fresh program start has. World
// start-up fills some of them once a process and plans move them afterwards, so a
// suite run whole would otherwise hand one test's arena to the next.
#include <gtest/gtest.h>

#include "plans/Selectors.h"

namespace {

class FreshProcessState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ForgetFieldReferencePoints(); }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
  return true;
}();

}  // namespace
