/*
 * Exercises the control tokens, numbered 0 to 3, and the switch of the tag display. Small
 * processes run scripted token steps, one for each scheduler pass, and the tests then ask which
 * processes are still listed and which tokens are free. The passes are made by hand, so the order
 * in which two processes reach a token is fixed.
 */
#include <string>

#include "glim2dx/tests/GlimTest.h"
#include "runtime/Scheduler.h"
#include "runtime/Tags.h"

namespace {

// A process that does one token step each pass and notes how far it got.
// Parameters: the steps as letters (g get, k get with keep, f free) each with a digit.
std::string g_done;

void TokenSteps() {
  ProcessRecord* self = CurrentProcess();
  const char* steps = reinterpret_cast<const char*>(ProcessParameters(self));
  const char name = steps[0];
  // A letter with nothing after it stops the loop, so "Bs" makes a process that takes no step and
  // just stays alive.
  for (const char* s = steps + 1; *s && s[1]; s += 2) {
    const int token = s[1] == '-' ? -1 : s[1] - '0';
    if (*s == 'f')
      FreeControlToken(token);
    else
      GetControlToken(token, *s == 'k');
    g_done += name;
    ProcessSleep(self, 1);
  }
  // Without this a process would end after its last step, and Live could not tell that from being
  // ended over a token.
  for (;;) ProcessSleep(self, 1);
}

ProcessRecord* Steps(const std::string& nameAndSteps) {
  char p[kProcessParamBytes] = {};
  // copy adds no terminating zero; the zeroed buffer, filled to at most one byte short of its end,
  // supplies it.
  nameAndSteps.copy(p, sizeof p - 1);
  return ProcessCreate(1, TokenSteps, p, sizeof p);
}

bool Live(ProcessRecord* p) {
  // Only addresses are compared, so p may be a process that has already ended.
  for (ProcessRecord* q = FirstProcess(); q; q = q->next)
    if (q == p) return true;
  return false;
}

class Tokens : public ::testing::Test {
 protected:
  void SetUp() override {
    glimtest::StartEmpty("tokens");
    FreeAllTokens();
    g_done.clear();
  }
};

}  // namespace

TEST_F(Tokens, TakingAClaimedTokenEndsItsHolderOrTheTaker) {
  struct Case {
    const char* what;
    std::string first, second;  // the second starts one pass later
    bool firstLives, secondLives;
    int token, free;  // TestControlToken(token) at the end
  } cases[] = {
      {"a held token: its holder ends", "Ag1", "Bg1", false, true, 1, 0},
      {"a kept token: the taker ends", "Ak3", "Bk3", true, false, 3, 0},
      {"a kept token taken without keep: the taker ends", "Ak3", "Bg3", true, false, 3, 0},
      {"freed by a process that does not hold it: that process ends", "Ag2", "Bf2", true, false, 2, 0},
      {"freed by its holder", "Ag2f2", "Bs", true, true, 2, 1},
      {"a number outside 0-3 ends the caller", "Ag4", "Bg-", false, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ProcessRecord* a = Steps(c.first);
    Scheduler();
    ProcessRecord* b = Steps(c.second);
    for (int i = 0; i < 3; ++i) Scheduler();
    EXPECT_EQ(Live(a), c.firstLives);
    EXPECT_EQ(Live(b), c.secondLives);
    EXPECT_EQ(TestControlToken(c.token), c.free);
  }
}

TEST_F(Tokens, EndingAHolderThroughTheTokensFreesWhatItHeld) {
  ProcessRecord* a = Steps("Ag0g2");
  Scheduler();
  // The first pass took token 0; token 2 is taken only in this one.
  Scheduler();
  EXPECT_EQ(TestControlToken(0) + TestControlToken(2), 0);
  KillTokenProcess(a);
  EXPECT_FALSE(Live(a));
  EXPECT_EQ(TestControlToken(0) + TestControlToken(2), 2);
  // A number outside the range answers 0, the same as a held token.
  EXPECT_EQ(TestControlToken(4), 0);
  EXPECT_EQ(TestControlToken(-1), 0);
}

TEST_F(Tokens, OutsideAnyProcessTokensAreTakenAndFreedAndNobodyEnds) {
  GetControlToken(1, 1);
  EXPECT_EQ(TestControlToken(1), 0);
  GetControlToken(1, 0);  // kept: the caller would end, but there is none
  FreeControlToken(1);
  EXPECT_EQ(TestControlToken(1), 1);
  GetControlToken(7, 0);
  FreeControlToken(7);
}

TEST(TagDisplay, TakeOffAnswersWhetherItWasOn) {
  TagDisplayOn();
  EXPECT_EQ(TagDisplayTakeOff(), 1);
  EXPECT_EQ(TagDisplayIsOn(), 0);
  EXPECT_EQ(TagDisplayTakeOff(), 0);
  TagDisplayOn();
  EXPECT_EQ(TagDisplayIsOn(), 1);
  TagDisplayOff();
  EXPECT_EQ(TagDisplayIsOn(), 0);
}
