/*
 * Compiles short plan texts and compares the emitted words, thrown error texts and name tables
 * with expected values written out by hand. The fixture starts each test with a compiler that has
 * loaded the identifier files; its helpers hand over a text, run the compiler and read the words
 * back. Failures arrive as thrown std::string values, which CompileError turns into return values
 * that a table row can hold. One compiler serves many texts in a row, so the tables also depend on
 * nothing carrying over. Later tests swap the identifier files, round-trip plans through binary
 * files and try the line reader alone.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <memory>

#include "PlanTestFixture.h"
#include "plans/PlanCompiler.h"
#include "plans/PlanWords.h"

namespace {

constexpr uint32_t I = PLAN_INSTRUCTION;
constexpr uint32_t S = PLAN_STRING;

class PlanCompilerTest : public PlanFolderTest {
 protected:
  void SetUp() override {
    PlanFolderTest::SetUp();
    compiler = std::make_unique<PlanCompiler>();
    compiler->LoadIDFiles();
  }

  // SetText replaces the previous source, so one compiler can be used again and again. An error
  // leaves here as a std::string exception; use CompileError where one is expected.
  PlanWords Compile(const std::string& source) {
    compiler->SetText(source.data(), source.size());
    compiler->Compile();
    return compiler->CompiledWords();
  }

  // The text thrown while compiling source, or "" when it compiled.
  std::string CompileError(const std::string& source) {
    // Catches std::string only, so another kind of exception still fails the test. After a clean
    // run the compiler keeps its words, and a caller can read them without compiling again.
    try {
      Compile(source);
    } catch (const std::string& text) {
      return text;
    }
    return "";
  }

  // An unknown name has the value -1 and comes out here as 0xFFFFFFFF.
  uint32_t Id(const char* name) { return static_cast<uint32_t>(compiler->FindSymbol(name).value); }

  std::unique_ptr<PlanCompiler> compiler;
};

// A string takes one word for each character between the marker and a closing 0, so "x" becomes S,
// 0x78, 0. The cast to unsigned char keeps a character above 127 from being sign-extended into a
// large word.
PlanWords StringWords(const std::string& s) {
  PlanWords w = {S};
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  w.push_back(0);
  return w;
}

TEST_F(PlanCompilerTest, DefaultMinimalPlanCompilesToItsWords) {
  // Reading the words in order: the instruction DECLARE_BEHAVIOR, its argument count 2, the class
  // id 6, the string "x" with its marker and terminator, then the instruction END_PLAN, which has
  // no count after it.
  EXPECT_EQ(Compile("DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"x\" END_PLAN"),
            (PlanWords{I, 0x70000, 2, 6, S, 0x78, 0, I, 0xFFFF0000}));
}

TEST_F(PlanCompilerTest, EdgeTable) {
  uint32_t kick = Id("id_ACT_KickRok");
  ASSERT_EQ(kick, 3u);
  // The quoted row holds 40 characters between its quotes. The last row drops one 'a' and puts an
  // underscore in front, which makes a token of exactly 39 characters.
  std::string forty(40, 'a'), thirtyNine(39, 'a');
  struct Case {
    const char* what;
    std::string source;
    PlanWords words;
  } cases[] = {
      {"keyword, count, identifier, real", "DO_ACTION _2_ id_ACT_KickRok 1.5", {I, 0x180000, 2, kick, 0x3FC00000}},
      {"hex, underscore number, no point", "0x1F _7_ 1e5", {31, 7, 1}},
      {"_50_ is a special value", "_50_ _0_", {50, 0}},
      {"named specials", "_BROADCAST_ _STRAIGHTAHEAD_ _TEMPORARILY_ _MESSAGE_DATA_ _NO_BEH_CHANGE_ _PREVIOUS_BEH_",
       {0xFFFF, 0xABCDABCD, 0xABCDABCC, 0xABCDABCE, 0xABCDABCB, 0xABCDABCA}},
      {"signed and real numbers", "-1 +5 -0.25 .5 4294967295", {0xFFFFFFFF, 5, std::bit_cast<uint32_t>(-0.25f), 0x3F000000, 0xFFFFFFFF}},
      {"PRN identifiers are indirect", "id_PRN_Mate id_PRN_OwnGoal", {0xFEDC0001, 0xFEDC0004}},
      {"identifier symbols ignore case", "id_beh_setinplace id_BEH_SETINPLACE", {6, 6}},
      {"misspelled keyword emits nothing", "DO_ACTON _2_ 5", {2, 5}},
      {"braces are layout", "{ Block _1_ { END_PLAN } }", {I, 0x40000000, 1, I, 0xFFFF0000}},
      {"a closing brace ends a token", "Enable _1_ { END_PLAN}", {I, 0x80000000, 1, I, 0xFFFF0000}},
      {"an opening brace does not", "Enable _1_ {END_PLAN }", {I, 0x80000000, 1}},
      {"slash-star comments the rest of its line only", "DO_ACTION /* _1_ */ _9_\r\n_2_", {I, 0x180000, 2}},
      {"other comment starts", "_1_ // _2_\n_3_ # _4_\n_5_ ( _6_ )\n_7_", {1, 3, 5, 7}},
      {"separators", "_1_,_2_&_3_\t_4_", {1, 2, 3, 4}},
      {"blank and comment lines", "\r\n\r\n// x\r\n\r\n_1_\r\n\r\n", {1}},
      {"underscore in a string is a blank", "\"a_b\"", StringWords("a b")},
      {"string of 40 characters", "\"" + forty + "\"", StringWords(forty)},
      {"keywords compare with case in the token pass", "end_plan Enable", {I, 0x80000000}},
      {"every keyword", "SET_COLLISION_INTERACTOR SET_LOC_COLLISION_INTERACTOR SET_NET_COLLISION_INTERACTOR "
                        "SET_LOC_MESSAGE_INTERACTOR SET_NET_MESSAGE_INTERACTOR SET_DEBUG SET_TRACE "
                        "CHANGE_TO_BEHAVIOR SET_BEHAVIOR_PARAM DECIDE_BY_AMONG DECIDE_BY_WITH_AMONG DO_LOCAL_ACTION "
                        "DO_NET_ACTION ADD_AGENDA_ITEM SET_TIMEOUTMSG REMOVE_AGENDA_ITEM GLOBAL_INTERACTORS DataBlock",
       {I, 0x30000, I, 0x30001, I, 0x30002, I, 0x50001, I, 0x50002, I, 0x60001, I, 0x60002, I, 0x70002,
        I, 0x70003, I, 0x170000, I, 0x170001, I, 0x180002, I, 0x180003, I, 0x1A0001, I, 0x1A0002, I, 0x1A0003,
        I, 0x1B0000, I, 0x20000000}},
      {"local reals", "DECLARE_LOCAL_REALS _2_ \"a\" \"b\" DO_ACTION _3_ id_ACT_SetLocalReal \"b\" 1.0",
       {I, 0x160001, 2, 0xEDCB0000, 0xEDCB0001, I, 0x180000, 3, 70, 0xEDCB0001, 0x3F800000}},
      {"named interactors", "SET_INTERACTOR_PARAM _2_ id_SET_InteractorName \"one\" "
                            "SET_INTERACTOR_PARAM _3_ id_SET_InteractorState \"one\" _1_",
       {I, 0x180001, 2, 0, 0xDCBA0000, I, 0x180001, 3, 1, 0xDCBA0000, 1}},
      {"behaviour names differ by case",
       "DECLARE_BEHAVIOR _2_ id_BEH_Fly \"Run\" DECLARE_BEHAVIOR _2_ id_BEH_Fly \"run\" CHANGE_TO_BEHAVIOR _1_ \"run\"",
       [] {
         // Both declarations keep their own spelling, and the final 1 is the index of "run". A
         // lookup that ignored case would have stopped at "Run" and given 0.
         PlanWords w = {I, 0x70000, 2, 3};
         PlanWords r = StringWords("Run"), r2 = StringWords("run");
         w.insert(w.end(), r.begin(), r.end());
         w.insert(w.end(), {I, 0x70000, 2, 3});
         w.insert(w.end(), r2.begin(), r2.end());
         w.insert(w.end(), {I, 0x70002, 1, 1});
         return w;
       }()},
      {"sound, text and assembly identifiers", "id_SND_GoalHorn id_TXT_Finisher AA_QuikDuck", {5, 5, 1}},
      {"token of 39 characters", "_" + thirtyNine.substr(1), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This row is picked out by its label because it has to throw. The token is short enough to be
    // read and fails as an unknown name, and the message shows just its first 20 characters.
    if (std::string(c.what) == "token of 39 characters") {
      EXPECT_EQ(CompileError(c.source), "Bad plan id value: _aaaaaaaaaaaaaaaaaaa");
      continue;
    }
    // This call does the compiling; the next line reads the words it left in the compiler.
    EXPECT_EQ(CompileError(c.source), "");
    EXPECT_EQ(compiler->CompiledWords(), c.words);
  }
}

TEST_F(PlanCompilerTest, NumbersParse) {
  // A number without a point is read as an integer, so 1e5 gives 1 and not 100000, while 1.5 gives
  // the bits of a float. Underscores around a number are dropped, as in _-3_, which gives
  // 0xFFFFFFFD. The characters 0x with no digits count as 0, but 12z and the empty token are
  // refused.
  struct Case {
    const char* token;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"0x1F", true, 31},   {"0XfF", true, 255},      {"_7_", true, 7},   {"1e5", true, 1},
      {"1.5", true, 0x3FC00000}, {"-2", true, 0xFFFFFFFE}, {"_-3_", true, 0xFFFFFFFD}, {"0", true, 0},
      {"12z", false, 0},    {"", false, 0},           {"1 2", false, 0},  {"0x", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    // A start value that no row expects, so a parse that reports success without storing a result
    // is noticed. What v holds after a refusal is not checked.
    uint32_t v = 12345;
    EXPECT_EQ(ParsePlanNumber(c.token, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST_F(PlanCompilerTest, EachErrorText) {
  // One character more than the 40 that EdgeTable accepts in a string.
  std::string fortyOne(41, 'q');
  std::string longName(32, 'n');
  std::string manyBehaviors;
  // Makes 61 declarations, b0 to b60, to go past the room for behaviours; the next loop puts 21
  // message interactors into one behaviour for the same reason.
  for (int i = 0; i < 61; ++i) manyBehaviors += "DECLARE_BEHAVIOR _2_ id_BEH_Fly \"b" + std::to_string(i) + "\"\n";
  std::string manyMessages = "DECLARE_BEHAVIOR _2_ id_BEH_Fly \"b\"\n";
  for (int i = 0; i < 21; ++i) manyMessages += "SET_MESSAGE_INTERACTOR _1_ id_MSG_" + std::to_string(i) + "\n";
  std::string overflow;
  // Each quoted string becomes 42 words, a marker, 40 characters and a terminator, so 800 of them
  // ask for 33600 words.
  for (int i = 0; i < 800; ++i) overflow += "\"" + std::string(40, 'w') + "\" ";
  struct Case {
    std::string source;
    std::string error;
  } cases[] = {
      {"DECLARE_LOCAL_REALS \"a\"", "Expected an argument enumerator.  First two args are id and string name.\n"},
      {"DECLARE_LOCAL_REALS _2_ \"a\" 5", "Expected a string name in LocalVar Declaration.\n"},
      {"DECLARE_LOCAL_REALS _1_", "Expected a string name in LocalVar Declaration.\n"},
      {"DECLARE_BEHAVIOR \"x\"", "Expected an argument enumerator.\n"},
      {"DECLARE_BEHAVIOR _2_ 6 \"x\"", "Expected an id_BEH_ type id.\n"},
      {"DECLARE_BEHAVIOR _2_ id_BEH_Fly x", "Expected a string name in Behavior Declaration.\n"},
      {"SET_MESSAGE_INTERACTOR \"m\"", "Expected an argument enumerator.\n"},
      {"SET_MESSAGE_INTERACTOR _2_ \"m\"", "Expected an id_MSG_ type id.\n"},
      {"SET_INTERACTOR_PARAM Enable", "Expected an argument enumerator.\n"},
      {"SET_INTERACTOR_PARAM _2_ id_SET_InteractorName 5", "Expected a string name in Behavior Declaration.\n"},
      {"declare_behavior _2_ id_BEH_Fly", "Expected a string name in Behavior Declaration.\n"},
      {"id_Nothing", "Bad plan id value: id_Nothing"},
      {"_51_", "Bad plan id value: _51_"},
      {"_broadcast_", "Bad plan id value: _broadcast_"},
      {"id_ThisNameIsLongerThanTwenty", "Bad plan id value: id_ThisNameIsLongerT"},
      {"12z", "Bad number in plan: 12z"},
      {"-123456789012345678901234z", "Bad number in plan: -1234567890123456789"},
      {"\"" + fortyOne + "\"", "Inability to read string: \"" + fortyOne + "\""},
      {"DECLARE_LOCAL_REALS id_BEH_Fly", "expected arg enumeration of localvars."},
      {"CHANGE_TO_BEHAVIOR _1_ \"nobody\"", "Could not find behavior named: nobody"},
      {"SET_INTERACTOR_PARAM _3_ id_SET_InteractorState \"ghost\" _1_", "Could not find interactor named: ghost"},
      {"CHANGE_OF_PLAN _2_ \"NoSuchPlan\" \"x\"", "Plan file could not be opened.\n"},
      {"CHANGE_OF_PLAN _2_ \"Other\" \"Missing\"", "Could not find behavior named: Missing"},
      {overflow, "Aborting Plan Parse.\n"},
      // Beyond the fixed capacities and field sizes.
      {"_" + std::string(39, 'a'), "Plan token too long: _aaaaaaaaaaaaaaaaaaa"},
      {"DECLARE_BEHAVIOR _2_ id_BEH_Fly \"" + longName + "\"", "Behavior name too long: " + longName},
      {"DECLARE_LOCAL_REALS _1_ \"" + longName + "\"", "Local real name too long: " + longName},
      {"SET_INTERACTOR_PARAM _2_ id_SET_InteractorName \"" + longName + "\"", "Interactor name too long: " + longName},
      {"DECLARE_LOCAL_REALS _61_", "Too many local reals in LocalVar Declaration.\n"},
      {manyBehaviors, "Too many behaviors in plan.\n"},
      {manyMessages, "Too many message interactors in one behavior.\n"},
  };
  // The CHANGE_OF_PLAN rows need this file: "Missing" has to fail inside a plan that opens,
  // whereas "NoSuchPlan" has to fail because there is none.
  WritePlan("Other", "DECLARE_BEHAVIOR _2_ id_BEH_Fly \"There\"\r\nEND_PLAN\r\n");
  for (const Case& c : cases) {
    // The trace is cut to 80 characters since the overflow source alone is 34400 long.
    SCOPED_TRACE(c.source.substr(0, 80));
    // All rows share one compiler, so a row that threw halfway must not change the outcome of the
    // next.
    EXPECT_EQ(CompileError(c.source), c.error);
  }
  // A count of 50 passes the check that refuses 61, so the complaint is about the missing name.
  // The 200 blanks after it yield no token.
  EXPECT_EQ(CompileError("DECLARE_LOCAL_REALS _50_" + std::string(50 * 4, ' ')), "Expected a string name in LocalVar Declaration.\n");
}

TEST_F(PlanCompilerTest, FileErrors) {
  try {
    // ADD_FAILURE is reached only if the load returns, so the test fails both on a missing
    // exception and on a wrong text.
    compiler->LoadTextPlan(3, "Absent");
    ADD_FAILURE();
  } catch (const std::string& text) {
    EXPECT_EQ(text, "Plan file could not be opened.\n");
  }
  // The two sizes stand on either side of the limit: 59998 characters load and 59999 are refused.
  // The blanks hold no token, so the loaded plan compiles to zero words and still counts as a
  // success.
  WritePlan("Big", std::string(59998, ' '));
  EXPECT_TRUE(compiler->LoadTextPlan(3, "Big"));
  EXPECT_EQ(compiler->OwnerIndex(), 3);
  EXPECT_TRUE(compiler->Compile());
  EXPECT_EQ(compiler->WordCount(), 0);
  WritePlan("TooBig", std::string(59999, ' '));
  try {
    compiler->LoadTextPlan(0, "TooBig");
    ADD_FAILURE();
  } catch (const std::string& text) {
    EXPECT_EQ(text, "This plan file is too large.  Why not break it up into separate plans?\n");
  }
  // Gives the compiler words to write, after which the open fails because the folder in the path
  // does not exist.
  Compile("END_PLAN");
  try {
    compiler->WriteBinaryPlan("NoFolder\\Plan");
    ADD_FAILURE();
  } catch (const std::string& text) {
    EXPECT_EQ(text, "Cannot open binary plan file. Is it locked?\n");
  }
}

TEST_F(PlanCompilerTest, ChangeOfPlanFindsTheOtherPlansBehaviour) {
  WritePlan("Other", "DECLARE_BEHAVIOR _2_ id_BEH_Fly \"First\"\r\nDECLARE_BEHAVIOR _2_ id_BEH_Fly \"Second\"\r\nEND_PLAN\r\n");
  PlanWords words = Compile("CHANGE_OF_PLAN _2_ \"Other\" \"Second\"");
  PlanWords expect = {I, 0x160000, 2};
  PlanWords name = StringWords("Other");
  expect.insert(expect.end(), name.begin(), name.end());
  // "Second" is looked up in the file of the other plan and replaced by its index there, 1. The
  // plan's own name stays in the words as a string.
  expect.push_back(1);
  EXPECT_EQ(words, expect);
}

TEST_F(PlanCompilerTest, DeclarationPassIsCaseBlindTheTokenPassIsNot) {
  // The lower-case declaration names a behaviour but emits no instruction.
  PlanWords words = Compile(
      "declare_behavior _2_ id_BEH_Fly \"a\"\n"
      "DECLARE_BEHAVIOR _2_ id_BEH_Fly \"b\"\n"
      "CHANGE_TO_BEHAVIOR _1_ \"b\"");
  // Both spellings are counted as declarations, so "a" takes index 0 and "b" index 1, and the last
  // word, the target of the change, is 1.
  ASSERT_EQ(compiler->BehaviorCount(), 2);
  EXPECT_STREQ(compiler->BehaviorName(0), "a");
  EXPECT_EQ(words.back(), 1u);
  EXPECT_EQ(words[0], 2u);  // the count of the lower-case word stands alone
}

TEST_F(PlanCompilerTest, PositionCountersStartAfreshForEachPlan) {
  // A plan that ends right after CHANGE_TO_BEHAVIOR does not make the next plan's
  // second token a behaviour name.
  Compile("CHANGE_TO_BEHAVIOR");
  // Had the position counter survived, "free" would be looked up as a behaviour and the compile
  // would throw that it could not be found.
  EXPECT_EQ(CompileError("_1_ \"free\""), "");
  PlanWords expect = {1};
  PlanWords free = StringWords("free");
  expect.insert(expect.end(), free.begin(), free.end());
  EXPECT_EQ(compiler->CompiledWords(), expect);
}

TEST_F(PlanCompilerTest, DeclarationsFillTheNameTables) {
  compiler->SetText("", 0);
  std::string human = vxdata::SamplePlanText(vxdata::SamplePlans()[1]);
  compiler->SetText(human.data(), human.size());
  // Runs the declaration pass alone, which is enough to fill the name tables.
  ASSERT_TRUE(compiler->CollectDeclarations());
  EXPECT_EQ(compiler->BehaviorCount(), 2);
  EXPECT_STREQ(compiler->BehaviorName(1), "Carry");
  EXPECT_EQ(compiler->LocalRealCount(), 2);
  EXPECT_STREQ(compiler->LocalRealName(1), "lag");
  EXPECT_EQ(compiler->InteractorCount(), 1);
  EXPECT_STREQ(compiler->InteractorName(0), "rokTouch");
  // Two behaviours give three rows of message names: row 0 for interactors ahead of the first
  // declaration, then one row for each behaviour, so behaviour 1 has row 2. An empty name ends a
  // row.
  EXPECT_STREQ(compiler->MessageName(0, 0), "id_MSG_40");
  EXPECT_STREQ(compiler->MessageName(0, 1), "id_MSG_73");
  EXPECT_STREQ(compiler->MessageName(0, 2), "id_MSG_15");
  EXPECT_STREQ(compiler->MessageName(1, 0), "id_MSG_43");
  EXPECT_STREQ(compiler->MessageName(1, 1), "id_MSG_76");
  EXPECT_STREQ(compiler->MessageName(1, 2), "id_MSG_3");
  EXPECT_STREQ(compiler->MessageName(1, 3), "id_MSG_12");
  EXPECT_STREQ(compiler->MessageName(1, 4), "");
  EXPECT_STREQ(compiler->MessageName(2, 0), "id_MSG_2");
  EXPECT_STREQ(compiler->MessageName(2, 1), "id_MSG_45");
  EXPECT_STREQ(compiler->MessageName(2, 2), "id_MSG_76");
  EXPECT_STREQ(compiler->MessageName(2, 3), "id_MSG_42");
  EXPECT_STREQ(compiler->MessageName(2, 4), "id_MSG_35");
  EXPECT_STREQ(compiler->MessageName(2, 5), "id_MSG_43");
  EXPECT_STREQ(compiler->MessageName(2, 6), "id_MSG_57");
  EXPECT_STREQ(compiler->MessageName(2, 7), "");
  // The LOC and NET forms are not listed.
  compiler->SetText("SET_LOC_MESSAGE_INTERACTOR _1_ id_MSG_1", 39);
  // Row 0 held id_MSG_40 from the plan before, so the empty name also shows that a new pass clears
  // the old entries.
  compiler->CollectDeclarations();
  EXPECT_STREQ(compiler->MessageName(0, 0), "");
}

TEST_F(PlanCompilerTest, SampleIdentifierFiles) {
  struct Case {
    const char* name;
    int value;
  } cases[] = {
      {"id_BEH_GlideToObject", 0}, {"id_BEH_SetInPlace", 6},    {"id_BEH_CoachTheTeam", 21},
      {"id_PRC_UpdateAttached", 0}, {"id_PRC_TimedMessage", 18}, {"id_PRC_PassThrough", 33},
      {"id_PRN_Self", 0},          {"id_PRN_Selector55", 55},    {"id_ACT_ShowInfoText", 112},
      {"id_ACT_Action2", 2},       {"id_SET_InteractorName", 0}, {"id_SET_InteractorState", 1},
      {"id_DEC_TakeHit", 52},      {"id_DEC_HolderIsValueCheck", 99}, {"id_DEC_ValueBranch34", 34},
      {"id_BPS_RemovalMask", 16},  {"id_RAT_Damage", 15},        {"id_RAT_ShotPower", 5},
      {"id_GRT_Overall", 15},      {"id_MSG_0", 0},              {"id_MSG_121", 121},
      {"AA_Skate", 0},             {"AA_Idle", 7},               {"id_SND_Bounce", 0},
      {"id_SND_GoalHorn", 5},    {"id_TXT_Goal0", 0},          {"id_TXT_Finisher", 5},
      {"id_SND_sounds", -1},       {"id_TXT_#", -1},             {"BehaviorClassIDs", -1},
      {"typedef", -1},             {"_50_", 50},                 {"_51_", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compiler->FindSymbol(c.name).value, c.value);
  }
}

TEST_F(PlanCompilerTest, IdentifierFileDialects) {
  // Numbering starts again at 0 with each opening brace, so id_D is 0 just as id_A is. Names
  // outside braces, such as id_Between, get no value.
  WriteFile("Data/enumIDs.h",
            "id_Outside, // nothing before the first brace counts\n"
            "enum { id_A, id_B,\n id_C }; id_Between\n"
            "enum {\n  id_D, // a comment\n  id_E\n};\n");
  // The first line is skipped, and a line counts only when it starts with an AA_ name. Numbers run
  // on across lines, so AA_Three on the last line becomes 2.
  WriteFile("Data/AnimData/AnimAssm.txt",
            "AA_Header is skipped\n"
            "\tAA_One\tone\t\n"
            "# AA_Commented\n"
            "junk AA_NotFirst\n"
            "AA_Two AA_Three\n");
  // The count line and the comment give no names. "Gamma Delta 5" gives two, numbered 2 and 3, so
  // a sound's number need not match its line.
  WriteFile("Data/SndFiles.lst",
            "3 sounds\n"
            "# comment\n"
            "Alpha 100 2 1\n"
            "Beta 200 3\n"
            "Gamma Delta 5\n");
  WriteFile("Data/infobtxt.lst",
            "# comment\n"
            "First 1 some text\n"
            "\n"
            "Second 2 more (text)\n");
  // The fixture's compiler has already loaded the sample files, so a new one is made to read
  // these.
  compiler = std::make_unique<PlanCompiler>();
  compiler->LoadIDFiles();
  struct Case {
    const char* name;
    int value;
  } cases[] = {
      {"id_Outside", -1}, {"id_A", 0},      {"id_C", 2},        {"id_Between", -1},   {"id_D", 0},
      {"id_E", 1},        {"AA_Header", -1}, {"AA_One", 0},     {"AA_Commented", -1}, {"AA_NotFirst", -1},
      {"AA_Two", 1},      {"AA_Three", 2},  {"id_SND_Alpha", 0}, {"id_SND_Beta", 1},  {"id_SND_sounds", -1},
      {"id_SND_Gamma", 2}, {"id_SND_Delta", 3}, {"id_TXT_First", 0}, {"id_TXT_Second", 1}, {"id_TXT_some", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compiler->FindSymbol(c.name).value, c.value);
  }
  // The 14 are five from the enums, three assemblies, four sounds and two texts, which shows that
  // no stray word slipped in unnoticed.
  EXPECT_EQ(compiler->SymbolCount(), 14);
}

TEST_F(PlanCompilerTest, MissingIdentifierFilesContributeNothing) {
  std::filesystem::remove_all(dir + "/Data/AnimData");
  std::filesystem::remove(dir + "/Data/SndFiles.lst");
  compiler = std::make_unique<PlanCompiler>();
  compiler->LoadIDFiles();
  EXPECT_EQ(compiler->FindSymbol("AA_Skate").value, -1);
  EXPECT_EQ(compiler->FindSymbol("id_SND_Bounce").value, -1);
  EXPECT_EQ(compiler->FindSymbol("id_TXT_Goal0").value, 0);
  EXPECT_EQ(compiler->FindSymbol("id_BEH_SetInPlace").value, 6);
}

TEST_F(PlanCompilerTest, IdentifierCapacityIsChecked) {
  std::string many = "{";
  for (int i = 0; i < 2101; ++i) many += " id_N" + std::to_string(i);
  WriteFile("Data/enumIDs.h", many + " }");
  compiler = std::make_unique<PlanCompiler>();
  try {
    compiler->LoadIDFiles();
    ADD_FAILURE();
  } catch (const std::string& text) {
    EXPECT_EQ(text, "Too many identifiers in the identifier files.\n");
  }
  // The first name here has 35 characters and passes; the second has 36 and is the one the error
  // quotes. The compiler is the one whose last load ran out of room, so a new load has to start
  // with an empty table.
  std::string name36 = "id_" + std::string(33, 'x');
  WriteFile("Data/enumIDs.h", "{ id_" + std::string(32, 'x') + " " + name36 + " }");
  try {
    compiler->LoadIDFiles();
    ADD_FAILURE();
  } catch (const std::string& text) {
    EXPECT_EQ(text, "Identifier name too long: " + name36);
  }
}

TEST_F(PlanCompilerTest, SamplePlansCompileAndLoadBackFromTheBuildersFiles) {
  std::vector<PlanWords> compiled;
  // All texts are written before any is compiled, because a plan that changes to another has the
  // other's file opened during its own compile.
  for (const vxdata::SamplePlan& plan : vxdata::SamplePlans()) WritePlan(plan.name, vxdata::SamplePlanText(plan));
  for (const vxdata::SamplePlan& plan : vxdata::SamplePlans()) {
    SCOPED_TRACE(plan.name);
    PlanCompiler c;
    c.LoadIDFiles();
    ASSERT_TRUE(c.LoadTextPlan(0, plan.name));
    ASSERT_NO_THROW(c.Compile());
    ASSERT_NO_THROW(c.WriteBinaryPlan(plan.name));
    EXPECT_EQ(c.Words()[c.WordCount() - 1], END_PLAN);
    // Reading the binary file back has to give the very words that the compiler holds in memory.
    EXPECT_EQ(LoadBinaryPlan(plan.name), c.CompiledWords());
    compiled.push_back(c.CompiledWords());
  }
  EXPECT_EQ(compiled[0], (PlanWords{I, 0x70000, 2, 6, S, 0x78, 0, I, 0xFFFF0000}));
  // The builder wrote the same words into the program's data set.
  host::test::Start(DX_PROGRAM_DIR, "vantorix");
  for (size_t i = 0; i < compiled.size(); ++i) {
    SCOPED_TRACE(vxdata::SamplePlans()[i].name);
    EXPECT_EQ(LoadBinaryPlan(vxdata::SamplePlans()[i].name), compiled[i]);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST(ReadTextLineTest, LinesEndAtCrLfOrTheEnd) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("ab\r\ncd\nlast", f);
  std::rewind(f);
  char line[256];
  // The result is the number of characters kept. CR and LF each end a line, so a CR LF pair
  // produces an empty line in between, and -1 tells the end of the file apart from an empty line,
  // which gives 0.
  EXPECT_EQ(ReadTextLine(f, line), 2);
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(ReadTextLine(f, line), 0);
  EXPECT_EQ(ReadTextLine(f, line), 2);
  EXPECT_STREQ(line, "cd");
  EXPECT_EQ(ReadTextLine(f, line), 4);
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(ReadTextLine(f, line), -1);
  std::fclose(f);

  // A byte of 0xFF ends a line too, so the first read gives just "x". The next line has 301
  // characters; a buffer of 8 takes 7 of them and a terminator, and the rest is dropped, since the
  // read after it reports the end.
  f = std::tmpfile();
  std::fputs("x\xffy", f);
  std::fputs(std::string(300, 'z').c_str(), f);
  std::rewind(f);
  EXPECT_EQ(ReadTextLine(f, line), 1);
  EXPECT_EQ(ReadTextLine(f, line, 8), 7);  // a long line is cut to the buffer
  EXPECT_STREQ(line, "yzzzzzz");
  EXPECT_EQ(ReadTextLine(f, line), -1);
  std::fclose(f);
}

}  // namespace
