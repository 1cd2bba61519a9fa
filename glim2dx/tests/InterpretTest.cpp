/*
 * Runs small blocks of byte code through the interpreter and checks values, stack layout, library
 * calls, escapes and fatal errors. LoadScript assembles a block into file 4 and restarts the
 * engine, StartBlock creates a process for it, and the block first runs in the next Scheduler
 * call. Answers come back through the globals. BlockProcess reads the shared Next only when it
 * runs, so a test changes Next after SetUp and before that pass. Errors inside a process stay
 * pending until TakeFatal collects and clears them, while errors raised outside one are thrown and
 * need Catch.
 */
#include <climits>
#include <string>

#include "glim2dx/tests/InterpretTest.h"

using interptest::InterpretFixture;
using interptest::Next;

namespace {

class Opcodes : public InterpretFixture {};

// Runs a block that leaves its answer in global 0 and halts.
struct ValueCase {
  // Shown by SCOPED_TRACE when a case fails, as all cases share one test body.
  const char* what;
  const char* script;
  int32_t global0;
};

}  // namespace

// Cases written with `byte` give the opcode and operand raw, so they test the decoding without
// relying on the assembler's choice of width; 5 to 8 and 43 act like the four-byte literal 1. In
// two-operand instructions the value pushed first is the left one: 2, 40, SUB gives -38.
// Arithmetic wraps at 32 bits, so 0x10000 times 0x10000 leaves 0. Locals count from fp, which
// starts at 1, so LOAD_LOCAL 0 reads the first value pushed.
TEST_F(Opcodes, EachInstructionComputesItsValue) {
  // The sample's gdata gives global 1 the value 5 and global 3 the value -7.
  const ValueCase cases[] = {
      {"1-byte literal 0xFF is -1", "byte 65 0xFF\n STORE_GLOBAL 0\n HALT", -1},
      {"1-byte literal 0x7F", "byte 65 0x7F\n STORE_GLOBAL 0\n HALT", 127},
      {"2-byte literal 0x8000 is -32768", "byte 129 0x00 0x80\n STORE_GLOBAL 0\n HALT", -32768},
      {"2-byte literal 0x7FFF", "byte 129 0xFF 0x7F\n STORE_GLOBAL 0\n HALT", 32767},
      {"4-byte literal", "byte 1 0xA0 0x86 0x01 0x00\n STORE_GLOBAL 0\n HALT", 100000},
      {"4-byte literal 0x80000000", "PUSH_LIT 0x80000000\n STORE_GLOBAL 0\n HALT", INT_MIN},
      {"literal alias 5", "byte 5 9 0 0 0\n STORE_GLOBAL 0\n HALT", 9},
      {"literal alias 6", "byte 6 8 0 0 0\n STORE_GLOBAL 0\n HALT", 8},
      {"literal alias 7", "byte 7 7 0 0 0\n STORE_GLOBAL 0\n HALT", 7},
      {"literal alias 8", "byte 8 6 0 0 0\n STORE_GLOBAL 0\n HALT", 6},
      {"literal alias 43", "byte 43 0xFE 0xFF 0xFF 0xFF\n STORE_GLOBAL 0\n HALT", -2},
      {"zero", "PUSH_ONE\n PUSH_ZERO\n STORE_GLOBAL 0\n HALT", 0},
      {"one", "PUSH_ONE\n STORE_GLOBAL 0\n HALT", 1},
      {"minus one", "PUSH_MINUS_ONE\n STORE_GLOBAL 0\n HALT", -1},
      {"global, 1-byte index", "LOAD_GLOBAL.1 1\n STORE_GLOBAL 0\n HALT", 5},
      {"global, 2-byte index", "LOAD_GLOBAL.2 1\n STORE_GLOBAL.2 0\n HALT", 5},
      {"global, 4-byte index", "LOAD_GLOBAL.4 3\n STORE_GLOBAL.4 0\n HALT", -7},
      {"local at the frame", "PUSH_LIT 9\n LOAD_LOCAL 0\n STORE_GLOBAL 0\n HALT", 9},
      {"store local", "PUSH_ZERO\n PUSH_LIT 4\n STORE_LOCAL.4 0\n LOAD_LOCAL.2 0\n STORE_GLOBAL 0\n HALT", 4},
      {"local above the frame", "PUSH_ONE\n PUSH_LIT 6\n LOAD_LOCAL 1\n STORE_GLOBAL 0\n HALT", 6},
      {"add", "PUSH_LIT 40\n PUSH_LIT 2\n ADD\n STORE_GLOBAL 0\n HALT", 42},
      {"add wraps", "PUSH_LIT 0x7FFFFFFF\n PUSH_ONE\n ADD\n STORE_GLOBAL 0\n HALT", INT_MIN},
      {"sub: a - b", "PUSH_LIT 2\n PUSH_LIT 40\n SUB\n STORE_GLOBAL 0\n HALT", -38},
      {"sub wraps", "PUSH_LIT 0x80000000\n PUSH_ONE\n SUB\n STORE_GLOBAL 0\n HALT", INT_MAX},
      {"mul", "PUSH_LIT -6\n PUSH_LIT 7\n MUL\n STORE_GLOBAL 0\n HALT", -42},
      {"mul wraps", "PUSH_LIT 0x10000\n PUSH_LIT 0x10000\n MUL\n STORE_GLOBAL 0\n HALT", 0},
      {"div -7 / 2 truncates", "PUSH_LIT -7\n PUSH_LIT 2\n DIV\n STORE_GLOBAL 0\n HALT", -3},
      {"mod -7 % 2 has a's sign", "PUSH_LIT -7\n PUSH_LIT 2\n MOD\n STORE_GLOBAL 0\n HALT", -1},
      {"mod 7 % -2", "PUSH_LIT 7\n PUSH_LIT -2\n MOD\n STORE_GLOBAL 0\n HALT", 1},
      {"div of the least by -1 wraps", "PUSH_LIT 0x80000000\n PUSH_MINUS_ONE\n DIV\n STORE_GLOBAL 0\n HALT", INT_MIN},
      {"mod of the least by -1", "PUSH_LIT 0x80000000\n PUSH_MINUS_ONE\n MOD\n STORE_GLOBAL 0\n HALT", 0},
      {"eq", "PUSH_LIT 3\n PUSH_LIT 3\n CMP_EQ\n STORE_GLOBAL 0\n HALT", 1},
      {"lt is signed", "PUSH_MINUS_ONE\n PUSH_ONE\n CMP_LT\n STORE_GLOBAL 0\n HALT", 1},
      {"lt false", "PUSH_ONE\n PUSH_MINUS_ONE\n CMP_LT\n STORE_GLOBAL 0\n HALT", 0},
      {"le equal", "PUSH_LIT 4\n PUSH_LIT 4\n CMP_LE\n STORE_GLOBAL 0\n HALT", 1},
      {"ne", "PUSH_LIT 4\n PUSH_LIT 4\n CMP_NE\n STORE_GLOBAL 0\n HALT", 0},
      {"ge", "PUSH_LIT 5\n PUSH_LIT 4\n CMP_GE\n STORE_GLOBAL 0\n HALT", 1},
      {"gt is signed", "PUSH_LIT 0x80000000\n PUSH_ZERO\n CMP_GT\n STORE_GLOBAL 0\n HALT", 0},
      {"logic or", "PUSH_ZERO\n PUSH_LIT -5\n LOGIC_OR\n STORE_GLOBAL 0\n HALT", 1},
      {"logic or of zeros", "PUSH_ZERO\n PUSH_ZERO\n LOGIC_OR\n STORE_GLOBAL 0\n HALT", 0},
      {"logic and", "PUSH_LIT 7\n PUSH_LIT -5\n LOGIC_AND\n STORE_GLOBAL 0\n HALT", 1},
      {"logic and with zero", "PUSH_LIT 7\n PUSH_ZERO\n LOGIC_AND\n STORE_GLOBAL 0\n HALT", 0},
      {"logic not", "PUSH_LIT 9\n LOGIC_NOT\n STORE_GLOBAL 0\n HALT", 0},
      {"logic not of zero", "PUSH_ZERO\n LOGIC_NOT\n STORE_GLOBAL 0\n HALT", 1},
      {"bit and", "PUSH_LIT 0xC\n PUSH_LIT 0xA\n BIT_AND\n STORE_GLOBAL 0\n HALT", 8},
      {"bit or", "PUSH_LIT 0xC\n PUSH_LIT 0xA\n BIT_OR\n STORE_GLOBAL 0\n HALT", 14},
      {"bit xor", "PUSH_LIT 0xC\n PUSH_LIT 0xA\n BIT_XOR\n STORE_GLOBAL 0\n HALT", 6},
      {"bit not", "PUSH_LIT 5\n BIT_NOT\n STORE_GLOBAL 0\n HALT", -6},
      {"negate", "PUSH_LIT 5\n NEGATE\n STORE_GLOBAL 0\n HALT", -5},
      {"negate the least wraps", "PUSH_LIT 0x80000000\n NEGATE\n STORE_GLOBAL 0\n HALT", INT_MIN},
      {"duplicate", "PUSH_LIT 6\n DUPLICATE\n MUL\n STORE_GLOBAL 0\n HALT", 36},
      {"jump", "PUSH_LIT 1\n JUMP over\n PUSH_LIT 2\n over: STORE_GLOBAL 0\n HALT", 1},
      {"jump if zero taken, and it pops",
       "PUSH_LIT 10\n PUSH_ZERO\n JUMP_IF_ZERO over\n PUSH_LIT 2\n over: STORE_GLOBAL 0\n HALT", 10},
      {"jump if zero not taken, and it pops",
       "PUSH_LIT 10\n PUSH_ONE\n JUMP_IF_ZERO over\n PUSH_LIT 2\n over: STORE_GLOBAL 0\n HALT", 2},
      {"jump if nonzero taken",
       "PUSH_LIT 10\n PUSH_LIT -3\n JUMP_IF_NONZERO over\n PUSH_LIT 2\n over: STORE_GLOBAL 0\n HALT", 10},
      {"jump if nonzero not taken",
       "PUSH_LIT 10\n PUSH_ZERO\n JUMP_IF_NONZERO over\n PUSH_LIT 2\n over: STORE_GLOBAL 0\n HALT", 2},
      {"a loop: 1 + ... + 10",
       "PUSH_ZERO\n PUSH_LIT 10\n"
       "loop: DUPLICATE\n JUMP_IF_ZERO done\n DUPLICATE\n LOAD_LOCAL 0\n ADD\n STORE_LOCAL 0\n PUSH_ONE\n SUB\n"
       " JUMP loop\n done: ADJUST_SP -1\n STORE_GLOBAL 0\n HALT",
       55},
      {"adjust sp in three widths", "PUSH_LIT 3\n ADJUST_SP.1 2\n ADJUST_SP.2 -1\n ADJUST_SP.4 -1\n STORE_GLOBAL 0\n HALT",
       3},
  };
  // In the loop case, slot 1 holds the sum and slot 2 the counter. The sum goes 10, 19, 27 and so
  // on to 55; at counter 0 the jump leaves the loop, ADJUST_SP -1 drops the counter and the sum is
  // on top to be stored. In the last case sp goes 1, 3, 2, 1, which brings the 3 back to the top.
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework calls SetUp once per test, so the loop calls it again to give each case a new
    // folder, a default Next and its own engine start.
    SetUp();
    LoadScript(c.script);
    StartBlock();
    // One pass is enough, as none of these blocks waits.
    Scheduler();
    // Checked first, because a fatal error would leave global 0 unset and make the next comparison
    // misleading.
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(Global(0), c.global0);
    EXPECT_EQ(ContextsInUse(), 0);  // the block halted and its context is free
    // Load starts no system processes, so the block's own process was the only one, and it kills
    // itself once Interpret returns.
    EXPECT_EQ(LiveProcessCount(), 0);
  }
}

// The stack has slots 0 to 127 and sp starts at 0, so 127 pushes fit. A call needs three free
// slots above sp: at 125 it would reach slot 128 and is refused. In the endless recursion each
// level claims three slots, so the call made at sp 126 fails. Locals are checked as fp plus index:
// 1 + 127 is past the end and 1 - 2 is below the start. The sample has ten globals, so index 10 is
// the first one out of range.
TEST_F(Opcodes, BadCodeIsAFatalErrorNeverAWildAccess) {
  std::string deep, deeper;
  // The longest run of pushes that still fits; one more instruction that pushes overflows.
  for (int i = 0; i < 127; ++i) deep += "PUSH_ONE\n";
  deeper = deep + "PUSH_ONE\n";
  struct Case {
    const char* what;
    std::string script;
    const char* text;  // "": the block ends normally
  } cases[] = {
      {"127 slots fill the stack", deep + "HALT", ""},
      {"the 128th push overflows", deeper + "HALT", "Fatal Message: Interpret() - stack overflow"},
      {"duplicate on a full stack", deep + "DUPLICATE\n HALT", "Fatal Message: Interpret() - stack overflow"},
      {"a pop of the empty stack", "STORE_GLOBAL 0\n HALT", "Fatal Message: Interpret() - stack underflow"},
      {"two operands, one slot", "PUSH_ONE\n ADD\n HALT", "Fatal Message: Interpret() - stack underflow"},
      {"negate on the empty stack", "NEGATE\n HALT", "Fatal Message: Interpret() - stack underflow"},
      {"a jump test on the empty stack", "JUMP_IF_ZERO 0\n HALT", "Fatal Message: Interpret() - stack underflow"},
      {"adjust past the top", "ADJUST_SP 128\n HALT", "Fatal Message: Interpret() - stack overflow"},
      {"adjust to the top", "ADJUST_SP 127\n HALT", ""},
      {"adjust below empty", "ADJUST_SP -1\n HALT", "Fatal Message: Interpret() - stack underflow"},
      {"a call without room for its frame", "ADJUST_SP 125\n CALL_CODE 0\n HALT",
       "Fatal Message: Interpret() - stack overflow"},
      {"endless recursion", "self: ADJUST_SP 3\n CALL_CODE self\n", "Fatal Message: Interpret() - stack overflow"},
      {"a return without a frame", "RETURN\n", "Fatal Message: Interpret() - stack underflow"},
      {"a local beyond the stack", "LOAD_LOCAL 127\n HALT", "Fatal Message: Interpret() - local variable outside the stack"},
      {"a local below the stack", "LOAD_LOCAL -2\n HALT", "Fatal Message: Interpret() - local variable outside the stack"},
      {"a store to a local beyond", "PUSH_ONE\n STORE_LOCAL 0x7FFFFFFF\n HALT",
       "Fatal Message: Interpret() - local variable outside the stack"},
      {"global 10 of 10", "LOAD_GLOBAL 10\n HALT", "Fatal Message: Interpret() - global variable out of range"},
      {"global -1", "PUSH_ONE\n STORE_GLOBAL -1\n HALT", "Fatal Message: Interpret() - global variable out of range"},
      {"a jump beyond the code", "JUMP 5000\n", "Fatal Message: Interpret() - instruction pointer outside its code"},
      {"running off the end", "PUSH_ONE\n PUSH_ONE\n ADD\n", "Fatal Message: Interpret() - instruction pointer outside its code"},
      {"an operand cut by the end", "byte 1 5", "Fatal Message: Interpret() - instruction pointer outside its code"},
      {"a call to a negative offset", "CALL_CODE -4\n", "Fatal Message: Interpret() - instruction pointer outside its code"},
      {"division by zero", "PUSH_ONE\n PUSH_ZERO\n DIV\n HALT", "Fatal Message: Interpret() - division by zero"},
      {"remainder by zero", "PUSH_ONE\n PUSH_ZERO\n MOD\n HALT", "Fatal Message: Interpret() - division by zero"},
      {"an endless loop meets the step limit", "loop: JUMP loop\n", "Fatal Message: Interpret() - step limit reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    LoadScript(c.script);
    StartBlock();
    // The endless loop comes back from this call only because SetUp set a limit of 100000 steps.
    Scheduler();
    // An empty text stands for a block that reached its HALT, which is how the two cases at the
    // exact limit show they are still allowed.
    EXPECT_EQ(TakeFatal(), c.text);
  }
}

// The gaps follow from the width flags, 64 for one byte and 128 for two. Instructions without an
// operand have no flagged form, so 79 and 143, which would be RETURN with a width, are unknown.
// Jumps exist only with the two-byte flag, so 17 to 19 and 81 to 83 are unknown but 145 to 147 are
// not. A new instruction or width has to be taken out of these lists.
TEST_F(Opcodes, EveryValueThatIsNoInstructionIsUnknown) {
  std::vector<int> unknown = {17, 18, 19, 42, 79, 143};
  for (int op = 44; op <= 64; ++op) unknown.push_back(op);
  for (int op = 66; op <= 72; ++op) unknown.push_back(op);
  for (int op = 81; op <= 128; ++op) unknown.push_back(op);
  for (int op = 130; op <= 136; ++op) unknown.push_back(op);
  for (int op = 148; op <= 255; ++op) unknown.push_back(op);
  // One file: each value followed by five zero bytes, a block of its own.
  std::vector<uint8_t> code;
  // Five zeros leave room for the widest operand, four bytes, and then a HALT, so a value wrongly
  // accepted does not simply run on into the next block.
  for (int op : unknown) code.insert(code.end(), {static_cast<uint8_t>(op), 0, 0, 0, 0, 0});
  Load(code);
  for (size_t i = 0; i < unknown.size(); ++i) {
    SCOPED_TRACE(unknown[i]);
    // Block i starts at byte 6 * i, so the third is at 12. All blocks share one Load; only the
    // handle changes, and it must be set before the pass in which the process reads it.
    Next.code = MakeHandle(interptest::kCodeFile, static_cast<uint32_t>(6 * i));
    StartBlock();
    Scheduler();
    // Also clears the error, so that the next block starts with none pending.
    EXPECT_EQ(TakeFatal(), "Fatal Message: Interpret() - Unknown opcode");
  }
}

TEST_F(Opcodes, CallAndReturnPutTheCallerBackAsItWas) {
  // The callee sleeps (WaitTime 0 ticks: one tick) so that its frame can be looked at;
  // so does the caller after the return.
  LoadScript(R"(
      PUSH_LIT 7          # slot 1: the argument
      CALL_CODE sub
    back:
      PUSH_ZERO
      PUSH_ONE
      CALL_LIBRARY WaitTime
      STORE_GLOBAL 1      # the caller's slot 1 is still there
      HALT
    sub:
      ADJUST_SP 3
      LOAD_LOCAL -1
      STORE_GLOBAL 0      # the argument, below the frame
      PUSH_ZERO
      PUSH_ONE
      CALL_LIBRARY WaitTime
      RETURN
  )");
  // The offset of `back`, 5, which the call has to keep as its return address.
  const int32_t backOffset = 2 + 3;  // PUSH_LIT.1 7, CALL_CODE.2
  ProcessRecord* p = StartBlock();
  // Runs through the call and stops in the callee's wait, with the callee's frame in place.
  Scheduler();
  InterpretContext* c = ContextOf(p);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Global(0), 7);
  // sp was 1 at the call, with only the argument pushed, so the callee's LOAD_LOCAL -1 reads slot
  // 1, the 7.
  EXPECT_EQ(c->fp, 2);  // fp = sp + 1 at the call
  EXPECT_EQ(c->stack[2], 0);
  EXPECT_EQ(c->stack[3], 1);  // the caller's fp
  EXPECT_EQ(c->stack[4], backOffset);
  // The call writes its three frame slots above sp without moving it; the callee's ADJUST_SP 3
  // claims them, taking sp from 1 to 4. Without that adjustment its own pushes would overwrite the
  // caller's fp and the return offset.
  EXPECT_EQ(c->sp, 4 + 2);  // the frame and WaitTime's two arguments
  // The callee wakes and returns, and the caller runs on into its own wait.
  Scheduler();
  EXPECT_EQ(c->fp, 1);
  // The frame is gone: what is left is the caller's argument slot and the two arguments of its
  // WaitTime.
  EXPECT_EQ(c->sp, 1 + 2);
  // 5 + 2 + 1 = 8: the two one-byte pushes after `back`, then the opcode of the call.
  EXPECT_EQ(c->ip, backOffset + 2 + 1);  // inside the caller's library call, past its opcode
  EXPECT_EQ(c->stack[1], 7);
  Scheduler();
  EXPECT_EQ(TakeFatal(), "");
  // Global 1 began as 5 from gdata, so 7 can only come from the caller's store after its wait.
  EXPECT_EQ(Global(1), 7);
  EXPECT_EQ(ContextsInUse(), 0);
}

// A call's result replaces its first argument, or the top slot when it takes none, so a script
// must push a slot before a call like Event. Here 42 is overwritten by 12. Library function 182
// takes its 4 away and leaves the 9 beneath it for the next store. Function 108 turns three slots
// into one.
TEST_F(Opcodes, LibraryCallsFollowTheStackConvention) {
  // BlockProcess passes this on to the block's context, where the Event call finds it.
  Next.event = 12;
  LoadScript(R"(
      PUSH_LIT 42
      CALL_LIBRARY.1 Event    # no arguments, a result: the top slot is overwritten
      STORE_GLOBAL 0
      PUSH_LIT 9
      PUSH_LIT 4
      CALL_LIBRARY.2 182      # one argument, no result: it goes
      STORE_GLOBAL 1
      PUSH_LIT 3
      PUSH_LIT 3
      PUSH_ZERO
      CALL_LIBRARY.4 108      # three arguments, a result in the first one's slot
      STORE_GLOBAL 2
      PUSH_LIT 0x55
      CALL_LIBRARY 62
      STORE_GLOBAL 3
      HALT
  )");
  StartBlock();
  Scheduler();
  EXPECT_EQ(TakeFatal(), "");
  EXPECT_EQ(Global(0), 12);
  EXPECT_EQ(Global(1), 9);
  EXPECT_EQ(Global(2), 3);
  EXPECT_EQ(Global(3), 0);
}

// The refusals come from different places: 183 and -1 lie outside the known numbers, some known
// numbers only lead to a fatal message, Control rejects its argument, and WaitTime without
// arguments is stopped as a stack underflow. Assert messages are kept pending in the same way as
// fatal ones, so TakeFatal returns both.
TEST_F(Opcodes, LibraryNumbersTheDispatcherRefuses) {
  struct Case {
    const char* script;
    const char* text;
  } cases[] = {
      {"CALL_LIBRARY 183", "Fatal Message: Unsupported library function"},
      {"CALL_LIBRARY -1", "Fatal Message: Unsupported library function"},
      {"CALL_LIBRARY 4", "Fatal Message: ActorRef isn't a real function!"},
      {"CALL_LIBRARY 52", "Fatal Message: EscapeOn isn't a real function!"},
      {"CALL_LIBRARY 78", "Fatal Message: KillActor() was not expected to be required!"},
      {"CALL_LIBRARY 94", "Fatal Message: playrtf only applies to cdi!"},
      {"PUSH_LIT 2\n CALL_LIBRARY Control", "Assert Message: Control() invalid parameter"},
      {"CALL_LIBRARY 170", "Fatal Message: Interpret() - stack underflow"},  // WaitTime without arguments
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SetUp();
    LoadScript(std::string(c.script) + "\n HALT");
    StartBlock();
    Scheduler();
    EXPECT_EQ(TakeFatal(), c.text);
  }
}

// ESCAPE_ON stores the current escape count in the context, and a wait ends early once the count
// differs from the stored one. Pass 1 stores 5 and begins the 11-tick wait, pass 2 is still
// waiting, pass 3 sees 6 and goes on, and pass 4 ends the one-tick wait that follows ESCAPE_OFF.
TEST_F(Opcodes, EscapeOnKeepsTheCounterAndEscapedWaitsEndEarly) {
  glimtest::SetEscapeCount(5);
  LoadScript(R"(
      ESCAPE_ON
      PUSH_LIT 10
      PUSH_ONE
      CALL_LIBRARY WaitTime   # 11 ticks, unless escaped
      PUSH_ONE
      STORE_GLOBAL 0
      ESCAPE_OFF
      PUSH_ZERO
      PUSH_ONE
      CALL_LIBRARY WaitTime
      HALT
  )");
  ProcessRecord* p = StartBlock();
  Scheduler();
  InterpretContext* c = ContextOf(p);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->escape, 5);
  EXPECT_EQ(TalkEscapeFlag(), 1);
  Scheduler();
  EXPECT_EQ(Global(0), 0);
  // The helper counts up again from the start-up count, but no pass runs meanwhile, so the block
  // only sees 5 become 6.
  glimtest::SetEscapeCount(6);  // the player escapes
  Scheduler();
  EXPECT_EQ(Global(0), 1);
  // ESCAPE_OFF has already run in this pass, and 0 means that no count is kept.
  EXPECT_EQ(c->escape, 0);
  Scheduler();
  EXPECT_EQ(ContextsInUse(), 0);
}

TEST_F(Opcodes, AContextWithoutAProcessIsRefused) {
  LoadScript("HALT");
  // Built directly rather than through StartBlock, which would attach it to a process. The checks
  // below fix the starting state that the slot numbers in the other tests count from.
  InterpretContext* c = InitInterpretContext(CONTEXT_SCENE, interptest::kCode, 0, -1, 0, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sp, 0);
  EXPECT_EQ(c->fp, 1);
  EXPECT_EQ(c->ip, 0);
  // Called outside a process, so the error ends the program at once and is caught here instead of
  // being left for TakeFatal.
  auto e = glimtest::Catch([c] { Interpret(c, 0); });
  EXPECT_EQ(e.code, 27u);
  EXPECT_EQ(e.box, "Assert Message: Interpret() with unattached context!");
}

TEST_F(Opcodes, FiftyFourContextsAndNoMore) {
  LoadScript("HALT");
  // A context counts as taken as soon as it is allocated, with no process or code needed, so this
  // fills the pool.
  for (int i = 0; i < kNumInterpretContexts; ++i)
    ASSERT_NE(AllocInterpretContext(CONTEXT_SCENE), nullptr);
  auto e = glimtest::Catch([] { AllocInterpretContext(CONTEXT_SCENE); });
  EXPECT_EQ(e.code, 28u);
  EXPECT_EQ(e.box, "Fatal Message: Out of interpret contexts");
}

TEST_F(Opcodes, MasterContextsRunTheMasterCode) {
  // Kind 2 ignores its own code handle.
  LoadScript("PUSH_LIT 99\n STORE_GLOBAL 1\n HALT");
  Next.kind = CONTEXT_MASTER;
  // The block sets only the kind and process identifier; Next.code still points at the script that
  // would store 99.
  StartBlock(PID_MASTER);
  Scheduler();
  // Still the initial value from gdata; 99 here would mean the context had run its own code.
  EXPECT_EQ(Global(1), 5);
  EXPECT_EQ(Global(2), 120);  // the sample master script's factorial
}
