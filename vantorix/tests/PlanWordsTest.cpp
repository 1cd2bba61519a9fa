/*
 * Checks how compiled plans are kept in .pbn files and how the plan id table stores and calls its
 * handlers. The file tests write a word list with WritePlanWordsFile, then compare the raw bytes,
 * the words LoadBinaryPlan returns and the message boxes it raised. The table tests register small
 * recording functions, whose results show which cell was reached and which arguments got through.
 * The last test builds an instruction tree by hand to check its argument count and cell kinds.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>

#include "PlanTestFixture.h"
#include "host/filesizelimit.h"
#include "host/testing.h"
#include "plans/IDTable.h"
#include "plans/PlanWords.h"
#include "shell/Application.h"

namespace {

// A whole plan in word form: 0xABCDEFFF opens an instruction and is followed by its opcode word
// and argument count. Here the count 2 covers the literal 6 and a string opened by 0xABCDEFFE, and
// the closing pair 0xABCDEFFF, 0xFFFF0000 ends the plan.
const PlanWords kDefaultPlan = {0xABCDEFFF, 0x70000, 2, 6, 0xABCDEFFE, 0x78, 0, 0xABCDEFFF, 0xFFFF0000};

// Puts the low byte first by shifting, so the expected file bytes don't depend on the byte order
// of the machine: 9 becomes 09 00 00 00.
std::string Bytes(const std::vector<uint32_t>& words) {
  std::string s;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) s += static_cast<char>(w >> (8 * i));
  return s;
}

class PlanFileTest : public PlanFolderTest {
 protected:
  std::string Path(const char* name) { return std::string("C:\\Data\\Plans\\") + name + ".pbn"; }
  // Goes past the host and the loader to the real file. A file that can't be opened gives an empty
  // string.
  std::string ReadBack(const char* name) {
    std::ifstream in(dir + "/Data/Plans/" + name + ".pbn", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(PlanFileTest, DefaultPlanRoundTrips) {
  ASSERT_TRUE(WritePlanWordsFile(Path("Default"), kDefaultPlan.data(), kDefaultPlan.size()));
  // On disk the words follow one count word, here 9, which counts the plan words but not itself.
  std::vector<uint32_t> header = {9};
  header.insert(header.end(), kDefaultPlan.begin(), kDefaultPlan.end());
  EXPECT_EQ(ReadBack("Default"), Bytes(header));
  EXPECT_EQ(LoadBinaryPlan("Default"), kDefaultPlan);
  EXPECT_TRUE(BoxTexts().empty());
}

// The 0xFFFF0000 at index 4 falls within the two arguments announced by the count, so all seven
// words must come back. A search for the bare value would stop after five.
TEST_F(PlanFileTest, LiteralEqualToEndOpcodeDoesNotCutThePlan) {
  // DO_ACTION _2_ 5 -65536, then END_PLAN: the literal is an argument, not the end.
  PlanWords words = {0xABCDEFFF, 0x180000, 2, 5, 0xFFFF0000, 0xABCDEFFF, 0xFFFF0000};
  ASSERT_TRUE(WritePlanWordsFile(Path("Literal"), words.data(), words.size()));
  EXPECT_EQ(LoadBinaryPlan("Literal"), words);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PlanFileTest, WriterKeepsTheWordsUpToTheEndingInstruction) {
  // The field kept is how many leading words survive. With count word 0x8003 the top bit is not
  // part of the number, so three arguments follow: 3 words of head, 3 arguments and the 2 words of
  // END_PLAN make 8. A plan that breaks off early is kept up to its last word.
  struct Case {
    const char* what;
    PlanWords words;
    size_t kept;
  } cases[] = {
      {"trailing words after END_PLAN", {0xABCDEFFF, 0xFFFF0000, 7, 8}, 2},
      {"no END_PLAN", {0xABCDEFFF, 0x180000, 1, 4}, 4},
      {"string holding the end opcode's low bytes", {0xABCDEFFF, 0x180000, 1, 0xABCDEFFE, 0x41, 0, 0xABCDEFFF, 0xFFFF0000}, 8},
      {"count word 0x8003 brings three arguments", {0xABCDEFFF, 0x180000, 0x8003, 1, 0xFFFF0000, 3, 0xABCDEFFF, 0xFFFF0000}, 8},
      {"truncated instruction", {0xABCDEFFF, 0x180000, 5, 1}, 4},
      {"top-level literal", {12, 0xABCDEFFF, 0xFFFF0000}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlanWordsToWrite(c.words.data(), c.words.size()), c.kept);
    // Each case writes to the same name, so a shorter plan must also fully replace a longer one
    // before it.
    ASSERT_TRUE(WritePlanWordsFile(Path("Case"), c.words.data(), c.words.size()));
    EXPECT_EQ(LoadBinaryPlan("Case"), PlanWords(c.words.begin(), c.words.begin() + c.kept));
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PlanFileTest, AFailedWriteLeavesTheOldPlanWhole) {
  ASSERT_TRUE(WritePlanWordsFile(Path("Kept"), kDefaultPlan.data(), kDefaultPlan.size()));
  const std::string old = ReadBack("Kept");
  // Files that cannot grow past a few bytes, as on a full disk: the header goes out, the
  // words do not, and the plan on disk stays the old one, without a temporary file beside it.
  for (uint64_t limit : {0, 6}) {
    SCOPED_TRACE(limit);
    PlanWords other = {0xABCDEFFF, 0x180000, 1, 4};
    bool written;
    {
      // The limit lives only in this block, so it covers the write and not the checks after it.
      host::test::FileSizeLimit full(limit);
      written = WritePlanWordsFile(Path("Kept"), other.data(), other.size());
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBack("Kept"), old);
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/Data/Plans"))
      EXPECT_EQ(entry.path().extension(), ".pbn") << entry.path();
  }
  EXPECT_EQ(LoadBinaryPlan("Kept"), kDefaultPlan);
}

TEST_F(PlanFileTest, PlansAreReadFromTheApplicationsPlansFolder) {
  std::filesystem::create_directories(dir + "/Elsewhere");
  // The file is written by full path but loaded by bare name, so only the changed plansFolder can
  // lead the loader to it.
  ASSERT_TRUE(WritePlanWordsFile("C:\\Elsewhere\\Moved.pbn", kDefaultPlan.data(), kDefaultPlan.size()));
  theApp.plansFolder = "C:\\Elsewhere";
  EXPECT_EQ(LoadBinaryPlan("Moved"), kDefaultPlan);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PlanFileTest, MissingFileIsReportedAndGivesNoWords) {
  EXPECT_TRUE(LoadBinaryPlan("Nowhere").empty());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Binary Plan Nowhere could not be opened!"});
}

TEST_F(PlanFileTest, BadFilesAreReported) {
  // An unreadable count, or one that is zero or negative as a signed number, gives no words and
  // two boxes. If the count is merely too large, the whole words present are still returned with
  // one box; the two stray bytes after the last word of the huge case are dropped.
  struct Case {
    const char* what;
    std::string bytes;
    PlanWords words;
    std::vector<std::string> boxes;
  } cases[] = {
      {"empty file", "", {}, {"Misread binary plan", "Inability to read plan Bad"}},
      {"count cut short", std::string("\x09\x00", 2), {}, {"Misread binary plan", "Inability to read plan Bad"}},
      {"negative count", Bytes({0xFFFFFFFF, 1}), {}, {"Misread binary plan", "Inability to read plan Bad"}},
      {"zero count", Bytes({0}), {}, {"Misread binary plan", "Inability to read plan Bad"}},
      {"fewer words than the count", Bytes({9, 0xABCDEFFF, 0x70000}), {0xABCDEFFF, 0x70000}, {"Misread binary plan"}},
      {"huge count", Bytes({0x7FFFFFFF, 0xABCDEFFF}) + "\x01\x02", {0xABCDEFFF}, {"Misread binary plan"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting the host again gives each case a fresh log; otherwise boxes from earlier cases
    // would be compared too.
    host::test::Start(dir, "vantorix");
    WriteFile("Data/Plans/Bad.pbn", c.bytes);
    EXPECT_EQ(LoadBinaryPlan("Bad"), c.words);
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
}

// Returns the opcode plus the extra argument, so one result proves that both were passed on. The
// choice pointer may be null here, unlike in RecordingDecider.
uint32_t RecordingAction(ActionSource, const Instruction& i, int16_t* choice, uint32_t a) {
  if (choice) *choice = 1;
  return i.opcode + a;
}
void RecordingDecider(Interactor*, const Instruction&, int16_t* choice, uint32_t a) { *choice = static_cast<int16_t>(a); }
uint32_t RecordingSetter(CGameObject*, const Instruction& i, Behavior*) { return i.opcode; }
uint16_t RecordingSelector(CGameObject*, const Instruction*) { return 42; }

TEST(IDTableTest, RangesSitAtTheirFixedCells) {
  PlanIDTable table;
  // The table's own address serves as a non-null pool pointer that is only stored and compared. It
  // must never be dereferenced.
  auto* pool = reinterpret_cast<CProcessPool*>(&table);
  EXPECT_TRUE(table.SetProcessPool(33, pool));
  EXPECT_TRUE(table.SetAction(127, RecordingAction));
  EXPECT_TRUE(table.SetDecider(0, RecordingDecider));
  EXPECT_TRUE(table.SetParamSetter(273, RecordingSetter));
  EXPECT_TRUE(table.SetRunEvaluator(5, RecordingSelector));
  EXPECT_EQ(table[33].kind, IDCellKind::ProcessPool);
  // A cell index is the start of the range plus the id: actions start at 322, so ids 0 to 127 fill
  // cells 322 to 449.
  EXPECT_EQ(table[322 + 127].kind, IDCellKind::Action);
  EXPECT_EQ(table[482].kind, IDCellKind::Decider);
  EXPECT_EQ(table[887].kind, IDCellKind::ParamSetter);
  EXPECT_EQ(table[199].kind, IDCellKind::RunEvaluator);
  EXPECT_EQ(table[888].kind, IDCellKind::Empty);
  EXPECT_EQ(table[-1].kind, IDCellKind::Empty);
  // Out of a range is refused instead of spilling into the next one.
  EXPECT_FALSE(table.SetAction(128, RecordingAction));
  EXPECT_FALSE(table.SetProcessPool(64, pool));
  EXPECT_FALSE(table.SetInteractorAction(32, nullptr));
  // Action 128 would have landed here, at 322 + 128.
  EXPECT_EQ(table[450].kind, IDCellKind::Empty);
  EXPECT_EQ(table.ProcessPool(33), pool);

  Instruction instruction;
  instruction.opcode = DO_ACTION;
  int16_t choice = -1;
  EXPECT_EQ(table.CallAction(127, {}, instruction, &choice, 3), DO_ACTION + 3);
  EXPECT_EQ(choice, 1);
  table.CallDecider(0, nullptr, instruction, &choice, 2);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(table.CallParamSetter(273, nullptr, instruction, nullptr), DO_ACTION);
  EXPECT_EQ(table.CallRunEvaluator(5, nullptr, nullptr), 42);
}

TEST(IDTableTest, EmptyOrOutOfRangeCellsAreRefused) {
  PlanIDTable table;
  table.SetAction(4, RecordingAction);
  Instruction instruction;
  int16_t choice = -1;
  // A decider number that lands on an action's cell is still no decider.
  EXPECT_THROW(table.CallDecider(-160, nullptr, instruction, &choice, 0), std::string);
  // Id 5 is in range but was never set, while 128 and -1 lie outside the range; all three throw a
  // std::string.
  EXPECT_THROW(table.CallAction(5, {}, instruction, nullptr, 0), std::string);
  EXPECT_THROW(table.CallAction(128, {}, instruction, nullptr, 0), std::string);
  EXPECT_THROW(table.CallAction(-1, {}, instruction, nullptr, 0), std::string);
  EXPECT_THROW(table.CallInteractorAction(0, nullptr, instruction, nullptr, nullptr), std::string);
  EXPECT_THROW(table.CallParamSetter(17, nullptr, instruction, nullptr), std::string);
  EXPECT_THROW(table.CallDecodeEvaluator(0, nullptr, nullptr, nullptr), std::string);
  EXPECT_THROW(table.CallRunEvaluator(128, nullptr, nullptr), std::string);
  EXPECT_THROW(table.RequireProcessPool(34), std::string);
  // Reading an unset collision pool gives null, whereas RequireProcessPool throws.
  EXPECT_EQ(table.CollisionPool(), nullptr);
  try {
    table.CallAction(5, {}, instruction, nullptr, 0);
  } catch (const std::string& text) {
    // The message names the action id, not its cell number 327.
    EXPECT_EQ(text, "No action for plan id 5.\n");
  }
  // Setting a null handler empties the cell again: action 4 sits at 322 + 4.
  table.SetAction(4, nullptr);
  EXPECT_EQ(table[326].kind, IDCellKind::Empty);
  auto* pool = reinterpret_cast<InteractorPool*>(&table);
  table.SetCollisionPool(pool);
  table.SetMessagePool(pool);
  EXPECT_EQ(table.CollisionPool(), pool);
  EXPECT_EQ(table.MessagePool(), pool);
  table.Clear();
  EXPECT_EQ(table.MessagePool(), nullptr);
}

TEST(IDTableTest, ANewTableStartsEmpty) {
  auto table = std::make_unique<PlanIDTable>();
  // The assertion stops at the first cell that isn't empty and prints its index.
  for (int i = 0; i < PlanIDTable::kCells; ++i) ASSERT_EQ((*table)[i].kind, IDCellKind::Empty) << i;
  EXPECT_EQ(table->CollisionPool(), nullptr);
  EXPECT_EQ(table->MessagePool(), nullptr);
}

TEST(PlanWordsTest, InstructionTreeOwnsItsCells) {
  Instruction root;
  root.opcode = DO_ACTION;
  // As a signed 16-bit value 0x8003 is negative, so code that walks the arguments must take the
  // size from ArgumentCells, which gives 3, and not from count itself.
  root.count = static_cast<int16_t>(0x8003);
  EXPECT_EQ(root.ArgumentCells(), 3);
  EXPECT_EQ(ArgumentCount(0x8003), 3);
  // The array must have as many cells as ArgumentCells reports. Cells, nested instructions and
  // text are held by unique_ptr, so they are all freed with the root.
  root.arguments = std::make_unique<PlanCell[]>(3);
  root.arguments[0].value = 5;
  root.arguments[1].kind = PlanCell::Kind::SubInstruction;
  root.arguments[1].instruction = std::make_unique<Instruction>();
  root.arguments[2].kind = PlanCell::Kind::String;
  root.arguments[2].text = std::make_unique<char[]>(2);
  EXPECT_TRUE(root.arguments[1].IsInstruction());
  EXPECT_TRUE(root.arguments[2].IsString());
  EXPECT_FALSE(root.arguments[0].IsInstruction());
  EXPECT_LT(root.count, 0);
}

}  // namespace
