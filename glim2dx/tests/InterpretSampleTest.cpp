/*
 * Checks the interpreter against the sample data and the assembler that feeds its tests. The Gdata
 * tests swap the file of initial global values and start the engine by hand, since the file has to
 * be in place before ReadMasterChunks reads it. The InterpretSample tests run the sample's own
 * master script tick by tick and watch it through the globals and its context. The ScriptAssembler
 * tests need no engine and compare assembled bytes only.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "glim2dx/tests/InterpretTest.h"
#include "tools/glim2dx/GlimChunks.h"

using interptest::InterpretFixture;
namespace fs = std::filesystem;

namespace {

class Gdata : public InterpretFixture {
 protected:
  void WriteGdata(const std::vector<uint8_t>& bytes) {
    glimdata::WriteBytes(fs::path(dir) / "disc1" / "zq2" / "gdata", bytes);
  }
  // Starts the engine on the tree as it stands, leaving file 4 alone, and hands back the ending
  // instead of asserting on it, so one helper serves both the good file and the fatal ones.
  glimtest::Ending StartEngine() {
    return glimtest::Catch([] {
      SetupDrives();
      Settings = GameSettings{};
      InitMemory();
      InitEngineTables();
      ReadIndexFile();
      ReadMasterChunks();
    });
  }
};

}  // namespace

TEST_F(Gdata, TheInitialValuesBecomeTheGlobals) {
  WriteGdata(glimdata::GdataBytes({10, -20, 30, 0x7FFFFFFF, -1, 6, 7, 8, -9, 0}));
  ASSERT_FALSE(StartEngine().ended);
  EXPECT_EQ(GlobalCount(), 10);
  EXPECT_EQ(GlobalsBlock().bytes, 40u);
  const int32_t want[] = {10, -20, 30, 0x7FFFFFFF, -1, 6, 7, 8, -9, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Global(i), want[i]);
  // A restart reads them again.
  GlobalsBlock().address[0] = 99;
  // ReadMasterChunks alone is enough to reload the values: the 99 written over global 0 becomes 10
  // again.
  ASSERT_FALSE(glimtest::Catch([] { ReadMasterChunks(); }).ended);
  EXPECT_EQ(Global(0), 10);
}

TEST_F(Gdata, AMissingOrCorruptFileIsFatal) {
  std::vector<uint8_t> shortValues = glimdata::GdataBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // The count still says ten, but the last value has lost a byte.
  shortValues.resize(shortValues.size() - 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file
    unsigned code;
    const char* box;
  } cases[] = {
      {"no file", {}, 4, "Cannot find the file gdata!"},
      {"a count that differs", glimdata::GdataBytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), 5, "File gdata is corrupt!"},
      {"a count that differs, values enough", glimdata::GdataBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 5,
       "File gdata is corrupt!"},
      {"a short count", {10, 0, 0}, 5, "File gdata is corrupt!"},
      {"short values", shortValues, 5, "File gdata is corrupt!"},
      {"an empty file", {0}, 5, "File gdata is corrupt!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds the sample tree anew, so a file removed or spoilt by one case does not reach the
    // next.
    SetUp();
    if (c.bytes.empty()) fs::remove(fs::path(dir) / "disc1" / "zq2" / "gdata");
    else WriteGdata(c.what == std::string("an empty file") ? std::vector<uint8_t>{} : c.bytes);
    auto e = StartEngine();
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
  }
}

TEST(InterpretSample, TheSampleMasterScriptComputesIntoTheGlobals) {
  glimtest::StartOnSample("interpret-sample");
  auto e = glimtest::Catch([] {
    SetupDrives();
    ReadSettings();
    InitMemory();
    InitEngineTables();
    ReadIndexFile();
    ReadMasterChunks();
    StartSystemProcesses();
  });
  ASSERT_FALSE(e.ended) << e.box;
  const int32_t* g = GlobalsBlock().address;
  // No pass has run yet, so 5 and -7 are the initial values from gdata, not results of the script.
  EXPECT_EQ(g[1], 5);
  EXPECT_EQ(g[3], -7);
  for (int tick = 1; tick <= 30; ++tick) {
    Scheduler();
    // A fatal error inside a process is kept pending rather than thrown, so it has to be asked for
    // after each pass.
    ASSERT_EQ(PendingFatalCode(), 0) << PendingFatalText();
    EXPECT_EQ(g[0], tick);
  }
  EXPECT_EQ(g[2], 120);  // factorial(5), by a recursive subroutine
  EXPECT_EQ(g[4], -3);   // -7 / 2
  EXPECT_EQ(g[5], -1);   // -7 % 2
  EXPECT_EQ(LiveProcessCount(), 3);
  // The master script's context stays, sleeping inside its WaitTime call.
  InterpretContext* master = nullptr;
  for (int i = 0; i < kNumInterpretContexts; ++i)
    if (InterpretContexts()[i].kind == CONTEXT_MASTER) master = &InterpretContexts()[i];
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(GetProcessId(ContextProcess(master)), PID_MASTER);
  // A fresh context has sp 0 and fp 1, so these values mean the script is outside any subroutine
  // with just WaitTime's two arguments on its stack.
  EXPECT_EQ(master->sp, 2);
  EXPECT_EQ(master->fp, 1);
}

// The opcode carries the operand width: the plain value takes four bytes, plus 64 one byte, plus
// 128 two. PUSH_LIT is thus 1, 65 or 129. Operands are signed, so 200 no longer fits one byte and
// becomes 129, 200, 0. Labels take two bytes unless .4 is asked for, even when the offset is 0.
TEST(ScriptAssembler, EachInstructionGetsItsOpcodeAndOperandWidth) {
  struct Case {
    const char* script;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"HALT", {0}},
      {"PUSH_LIT 5", {65, 5}},
      {"PUSH_LIT -1", {65, 0xFF}},
      {"PUSH_LIT 200", {129, 200, 0}},
      {"PUSH_LIT -32768", {129, 0x00, 0x80}},
      {"PUSH_LIT 100000", {1, 0xA0, 0x86, 0x01, 0x00}},
      {"PUSH_LIT.4 1", {1, 1, 0, 0, 0}},
      {"PUSH_LIT.2 1", {129, 1, 0}},
      {"LOAD_LOCAL -1", {73, 0xFF}},
      {"LOAD_GLOBAL 300", {138, 0x2C, 0x01}},
      {"STORE_LOCAL 2", {75, 2}},
      {"STORE_GLOBAL.4 7", {12, 7, 0, 0, 0}},
      {"CALL_LIBRARY WaitTime", {142, 170, 0}},
      {"CALL_LIBRARY Event", {78, 53}},
      {"ADJUST_SP 3", {80, 3}},
      {"RETURN", {15}},
      {"x: JUMP x", {145, 0, 0}},
      {"PUSH_ONE\n x: JUMP_IF_ZERO x\n JUMP_IF_NONZERO x", {3, 146, 1, 0, 147, 1, 0}},
      {"CALL_CODE x\n x: HALT", {141, 3, 0, 0}},
      {"CALL_CODE.4 x\n x: HALT", {13, 5, 0, 0, 0, 0}},
      {"CMP_EQ\n CMP_GT\n ADD\n MOD\n LOGIC_OR\n ESCAPE_OFF\n DUPLICATE", {20, 25, 26, 31, 28, 41, 39}},
      {"byte 17 0xFF", {17, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(glimdata::AssembleScript(c.script).bytes, c.bytes);
  }
  // Among these, JUMP.4 fails because jumps exist only in the two-byte form, and PUSH_LIT.1 300
  // because the value does not fit its forced width.
  for (const char* bad : {"FROB", "HALT 1", "PUSH_LIT", "JUMP.4 x\n x: HALT", "JUMP nowhere", "PUSH_LIT.1 300",
                          "x: HALT\n x: HALT", "LOAD_GLOBAL.1 x\n x: HALT"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(glimdata::AssembleScript(bad), std::runtime_error);
  }
}

TEST(ScriptAssembler, ChunkFilesHoldCodeWithDataHandles) {
  auto bytes = glimdata::ChunkSourceBytes(R"(
    chunk CHUNK_GLOBAL_CODE @code
    label code
    code
      PUSH_LIT @film
      HALT
    end
    label film
    data 77
  )", 2);
  // Chain: one chunk of 12 bytes; the code (6 bytes) at 12; the film at 18.
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(bytes[8], 12);
  EXPECT_EQ(bytes[11], 0x01);  // file 2 in the handle's top bits
  const std::vector<uint8_t> code(bytes.begin() + 12, bytes.begin() + 18);
  // A handle is pushed in the four-byte form: file 2 at offset 18 is 0x01000012, stored low byte
  // first, and HALT follows.
  EXPECT_EQ(code, (std::vector<uint8_t>{1, 18, 0, 0, 1, 0}));
  EXPECT_THROW(glimdata::ChunkSourceBytes("code\n HALT\n", 0), std::runtime_error);
  EXPECT_THROW(glimdata::ChunkSourceBytes("code\n PUSH_LIT @none\nend\n", 0), std::runtime_error);
}

TEST(InterpretSample, ARestoredMasterScriptGoesOnFromItsWait) {
  glimtest::StartOnSample("interpret-restore-master");
  ASSERT_FALSE(glimtest::Catch([] {
    SetupDrives();
    ReadSettings();
    InitMemory();
    InitEngineTables();
    ReadIndexFile();
    ReadMasterChunks();
    StartSystemProcesses();
  }).ended);
  for (int tick = 0; tick < 5; ++tick) Scheduler();
  int32_t* g = GlobalsBlock().address;
  ASSERT_EQ(g[0], 5);
  std::vector<uint8_t> saved(kSavedContextsBytes);
  SaveInterpretContexts(saved.data());
  const uint8_t* master = nullptr;
  // Byte 4 of a saved record is the low byte of the context's kind. The pointer found here points
  // into `saved`, which must outlive the restore.
  for (int i = 0; i < kNumInterpretContexts; ++i)
    if (saved[i * kInterpretContextBytes + 4] == CONTEXT_MASTER) master = &saved[i * kInterpretContextBytes];
  ASSERT_NE(master, nullptr);
  // The restore: the master context and its process go, and come back from the record.
  FreeMasterContexts();
  for (ProcessRecord* p = FirstProcess(); p; p = p->next)
    if (GetProcessId(p) == PID_MASTER) {
      ProcessKill(p);
      // Leaves at once, so that the next link of a killed record is not followed.
      break;
    }
  // The script's start puts 120 here, so a zero that lasts shows the start was not run again.
  g[2] = 0;
  RestoreMasterScript(master);
  // Global 0 still holds 5, and the first of the three passes goes to the repeated wait, so only
  // two are counted: 7.
  for (int tick = 0; tick < 3; ++tick) Scheduler();
  EXPECT_EQ(PendingFatalCode(), 0) << PendingFatalText();
  // The interrupted WaitTime ran again, then the loop went on; the start did not rerun.
  EXPECT_EQ(g[0], 7);
  EXPECT_EQ(g[2], 0);
  EXPECT_EQ(LiveProcessCount(), 3);
}
