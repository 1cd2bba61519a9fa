/*
 * Checks how a fatal error ends the program, along with small helpers for resource strings,
 * warning boxes, random numbers and system string slots. Outside a process, FatalError shows its
 * box and exits at once. Inside one, it only records the code and text, and CheckFatalError,
 * called after the Scheduler pass, shows them and exits. Catch runs a piece of code and reports
 * whether it ended the program, with what exit code and with what box text. The tests begin with
 * StartEmpty, since the pending error, the clock and the string slots are shared state.
 */
#include <cstring>

#include "glim2dx/tests/GlimTest.h"
#include "host/mmsystem.h"
#include "platform/Fatal.h"

using glimtest::Catch;

// The code picks the text and is also the exit code. The argument goes in where the text has a
// place for it: "index" appears in text 4, "ignored" is dropped by text 6, and a null argument
// leaves nothing before the colon of text 20.
TEST(Fatal, OutsideAProcessShowsTheResourceTextAndExitsWithTheCode) {
  struct Case {
    int code;
    const char* arg;
    const char* box;
  } cases[] = {
      {27, "LockMem(): Invalid data handle", "Assert Message: LockMem(): Invalid data handle"},
      {20, nullptr, ": out of memory nodes"},
      {4, "index", "Cannot find the file index!"},
      {6, "ignored", "Cannot allocate enough memory!"},
      {28, "Yo", "Fatal Message: Yo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    glimtest::StartEmpty("fatal-outside");
    auto e = Catch([&] { FatalError(c.code, c.arg); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, static_cast<unsigned>(c.code));
    EXPECT_EQ(e.box, c.box);
    bool captioned = false;
    for (const std::string& l : host::LogLines())
      if (l.rfind("MessageBox caption=\"Marrowick 2\" type=0x30 ", 0) == 0) captioned = true;
    EXPECT_TRUE(captioned);
  }
}

TEST(Fatal, LongTextIsCutTo255Characters) {
  glimtest::StartEmpty("fatal-long");
  std::string arg(400, 'x');
  auto e = Catch([&] { FatalError(28, arg.c_str()); });
  // "Fatal Message: " is 15 characters, so the whole would be 415; 240 of the 400 x's remain.
  EXPECT_EQ(e.box.size(), 255u);
  EXPECT_EQ(e.box.rfind("Fatal Message: xxx", 0), 0u);
}

TEST(Fatal, InsideAProcessTheTextIsKeptAndTheLoopEndsTheProgram) {
  glimtest::StartEmpty("fatal-inside");
  // Static, because the process functions are lambdas without captures; it is set to 0 apart from
  // its definition so that a repeated run starts afresh.
  static int carriedOn;
  carriedOn = 0;
  // Made outside a pass, each goes to the head: the later one runs first.
  ProcessCreate(0x80, [] {
    FatalError(5, "index");
    for (;;) ProcessSleep(CurrentProcess(), 1);
  }, nullptr, 0);
  ProcessRecord* first = ProcessCreate(0x60, [] {
    FatalError(21, "D:\\zq2");
    ++carriedOn;
    for (;;) ProcessSleep(CurrentProcess(), 1);
  }, nullptr, 0);
  auto e = Catch([] { Scheduler(); });
  EXPECT_FALSE(e.ended);
  // FatalError does not return to the process but leaves it asleep, so the increment after the
  // call is not reached in this pass.
  EXPECT_EQ(first->state, PROCESS_SLEEPING);
  EXPECT_EQ(first->sleepCount, 10);
  EXPECT_EQ(carriedOn, 0);
  EXPECT_EQ(PendingFatalCode(), 21);
  EXPECT_STREQ(PendingFatalText(), "Cannot change directory to D:\\zq2");
  // The later error in the same tick followed from the first: the first is what is shown.
  e = Catch([] { CheckFatalError(); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 21u);
  EXPECT_EQ(e.box, "Cannot change directory to D:\\zq2");
  EXPECT_EQ(PendingFatalCode(), 0);
  // The first check cleared the pending error, so a second one returns normally.
  EXPECT_FALSE(Catch([] { CheckFatalError(); }).ended);
}

TEST(Fatal, LoadResStringHoldsAtMost256Characters) {
  glimtest::StartEmpty("resstring");
  EXPECT_STREQ(LoadResString(26, 1000), "&About Marrowick...");
  EXPECT_STREQ(LoadResString(26, 0), "&About Marrowick...");
  // The size counts the closing zero: 7 leaves room for the six characters of "&About". Sizes of 0
  // and 1000 both give the whole text.
  EXPECT_STREQ(LoadResString(26, 7), "&About");
  EXPECT_STREQ(LoadResString(3, 256), "");
  char* a = LoadResString(1, 0);
  EXPECT_EQ(a, LoadResString(2, 0));  // one shared buffer
  // The pointer came from loading string 1 but now reads as string 2, so a caller must copy a text
  // before it loads another.
  EXPECT_STREQ(a, "Window creation failed!");
}

TEST(Fatal, WarningBoxShowsTheTextAndReturnsTheCode) {
  glimtest::StartEmpty("warning");
  auto e = Catch([] { EXPECT_EQ(WarningBox(nullptr, 1), 1); });
  EXPECT_FALSE(e.ended);
  EXPECT_EQ(e.box, "Error registering window class!");
}

TEST(Fatal, GetRandomStaysInItsRange) {
  glimtest::StartEmpty("random");
  struct Case {
    // A high of -1 means the range from 0 to low, so (3, -1) gives 0 to 3. Bounds in the wrong
    // order are swapped: (5, 2) gives 2 to 5.
    int low, high, min, max;
  } cases[] = {{3, -1, 0, 3}, {5, 2, 2, 5}, {2, 5, 2, 5}, {-5, 5, -5, 5}, {7, 7, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + "," + std::to_string(c.high));
    bool seenMin = false, seenMax = false;
    for (int i = 0; i < 400; ++i) {
      // The numbers come from the clock, so it has to move between draws for both ends of the
      // range to turn up.
      host::test::AdvanceMs(7);
      int r = GetRandom(c.low, c.high, 0);
      ASSERT_GE(r, c.min);
      ASSERT_LE(r, c.max);
      seenMin |= r == c.min;
      seenMax |= r == c.max;
    }
    EXPECT_TRUE(seenMin && seenMax);
  }
  host::test::AdvanceMs(5000);
  // After 5000 ms the clock is far above 9, so a raw reading cannot be mistaken for a number from
  // the range.
  int before = static_cast<int>(timeGetTime());
  int raw = GetRandom(-1, 9, 0);  // the clock itself
  EXPECT_GE(raw, before);
  EXPECT_LE(raw, before + 2);
}

TEST(Fatal, GetRandomNoRepeat) {
  glimtest::StartEmpty("random-norepeat");
  host::test::AdvanceMs(1000);
  EXPECT_EQ(GetRandom(4, 4, 1), 4);
  EXPECT_EQ(GetRandom(4, 4, 1), 4);  // one value only: the tenth try takes it
  // A wide range: shifting the clock gives a different value at once.
  int first = GetRandom(0, 1000000, 0);
  // The last argument asks for a value other than the previous one, which is remembered even
  // though it was drawn without that argument.
  int second = GetRandom(0, 1000000, 1);
  EXPECT_NE(first, second);
}

TEST(Fatal, SystemStringSlots) {
  glimtest::StartEmpty("sysstrings");
  EXPECT_EQ(SetSystemString(19, 1234), 19);
  EXPECT_EQ(SystemString(19), 1234);
  EXPECT_EQ(SetSystemString(0, 5), 0);
  EXPECT_EQ(SystemString(0), 5);
  // Slots run from 0 to 19; these two lie just outside, and both stop with the assert code.
  for (int slot : {-1, 20}) {
    auto e = Catch([&] { SetSystemString(slot, 1); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, 27u);
  }
}
