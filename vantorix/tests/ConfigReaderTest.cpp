// The readers of "game.cfg", the environment and the object definition files: the
// tokenizer, the slot and bubble tables, the keyword blocks and their errors.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/DiskFile.h"
#include "world/ObjectDef.h"
#include "WorldTestFixture.h"

namespace {

// Writes small configuration files into a test folder, reads them back through the world's readers
// and compares the definitions, slots, objects and message boxes that result. Parse stops at
// definitions, taking blocks from ParseObjectBlock until it returns none, while ReadObjects goes
// through ReadConfig and fills the world's object table. Both reset the slot counters first,
// because a slot number depends on what was read before. The tests build up from the tokenizer and
// the bubble table through single blocks to whole game files. Those that provoke several errors in
// turn restart the host between them, so that each case sees its own boxes alone.
class ConfigReader : public WorldFolderTest {
 protected:
  // Reads an object definition file of these lines into the world.
  bool ReadObjects(const std::vector<std::string>& lines) {
    WriteData("Objects.txt", vxdata::Lines(lines));
    ResetSlots();
    return world->ReadConfig("Objects.txt");
  }

  // The definitions of a file, parsed one by one with the given dromer slot.
  std::vector<std::unique_ptr<CObjectDef>> Parse(const std::vector<std::string>& lines, int16_t dromerSlot = kNoSlot) {
    WriteData("Defs.txt", vxdata::Lines(lines));
    ResetSlots();
    CDiskFile file;
    EXPECT_TRUE(file.Open("C:\\Data\\Defs.txt", CDiskFile::kRead));
    std::vector<std::unique_ptr<CObjectDef>> defs;
    for (;;) {
      // The slot goes in and comes out: ParseObjectBlock starts from the given dromer slot, and
      // what it leaves in the variable is recorded. A fresh copy per block keeps one block's
      // result from becoming the next one's input.
      int16_t slot = dromerSlot;
      std::unique_ptr<CObjectDef> d = world->ParseObjectBlock(file, &slot);
      // A null result ends the list at an error as well as at the end of the file, so a test tells
      // the two apart by the boxes.
      if (!d) break;
      slots.push_back(slot);
      defs.push_back(std::move(d));
    }
    return defs;
  }

  // Slots in step with the definitions Parse returns. Nothing empties the vector between calls, so
  // after a second Parse in one test the earlier slots still stand in front.
  std::vector<int16_t> slots;
};

TEST(ConfigTokens, GetTokenSeparatorsAndKeywords) {
  // Eight characters including the terminator, the same as the maximum passed below: ABCDEFG fits
  // as 7 + 1, while ABCDEFGH is refused rather than cut short.
  char token[8];
  const char* rest = nullptr;
  ASSERT_TRUE(GetToken("  \tname = Vipers", token, nullptr, " =\t", 8, &rest));
  EXPECT_STREQ(token, "name");
  // The rest begins at the separator itself, not after it, so that SkipSeparator can check that
  // the equals sign really comes next.
  EXPECT_STREQ(rest, " = Vipers");
  EXPECT_STREQ(SkipSeparator(rest, '='), " Vipers");
  EXPECT_EQ(SkipSeparator("x = 1", '='), nullptr);  // something else stands first
  EXPECT_EQ(FindSeparator(nullptr, '='), nullptr);
  // A token at the end of the line leaves no rest.
  ASSERT_TRUE(GetToken("Vipers", token, nullptr, " \t", 8, &rest));
  EXPECT_EQ(rest, nullptr);
  // Too long (maximum or more), empty, or no lead character: no token.
  EXPECT_FALSE(GetToken("ABCDEFGH", token, nullptr, " ", 8, &rest));
  EXPECT_TRUE(GetToken("ABCDEFG", token, nullptr, " ", 8, &rest));
  EXPECT_FALSE(GetToken("   ", token, nullptr, " ", 8, &rest));
  // The third argument gives the characters a token may begin with. "abc" holds no #, so nothing
  // is found; in "abc #x y" the search passes over abc and starts at the #.
  EXPECT_FALSE(GetToken("abc", token, "#", " ", 8, &rest));
  ASSERT_TRUE(GetToken("abc #x y", token, "#", " ", 8, &rest));
  EXPECT_STREQ(token, "#x");
  static const char* const keys[] = {"Environment", "HomeTeam", "AwayTeam"};
  EXPECT_EQ(FindKeyword(keys, "hometeam", 3), 1);
  EXPECT_EQ(FindKeyword(keys, "AWAYTEAM", 2), -1);  // only the first count
  // The whole word must match: a mere beginning such as Home does not stand for HomeTeam.
  EXPECT_EQ(FindKeyword(keys, "Home", 3), -1);
}

TEST(ConfigTables, BubbleIdsFollowKindAndSlot) {
  struct Case {
    int kind;
    int slot;
    int id;  // -1: refused
  } cases[] = {
      {0, 3, 44},    {1, 5, 15},    {2, 0, 2},     {4, 12, 29},   {4, 18, 35},  {4, 19, -1}, {4, 10, -1},
      {5, 6, 27},    {6, 7, 21},    {6, 8, 25},    {7, 7, 18},    {8, 8, 23},   {9, 7, 20},  {6, 9, -1},
      {10, 9, 28},   {11, 25, 48},  {12, 27, 49},  {12, 10, -1},  {13, 39, 61}, {14, 26, 47}, {15, 51, 73},
      {16, 53, 75},  {17, 40, 62},  {18, 57, 79},  {19, 60, 82},  {20, 71, 93}, {21, 73, 96}, {22, 81, 104},
      {23, 59, 81},  {24, 54, 76},  {25, 55, 77},  {26, 101, 116}, {26, 93, -1}, {1, 6, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kBubbleKindNames[c.kind]) + " on " + std::to_string(c.slot));
    CBubbleDesc d;
    // The id field goes in as the bubble kind and comes out as the bubble id; on refusal the kind
    // must still be there. Kind 4 shows the rule: slot 12 gives 29 and slot 18 gives 35, each the
    // slot plus 17, while slots 10 and 19 lie outside its range and are refused.
    d.id = static_cast<int16_t>(c.kind);
    EXPECT_EQ(SetUpGameObjectAssignment(c.slot, &d), c.id >= 0);
    EXPECT_EQ(d.id, c.id >= 0 ? c.id : c.kind);
  }
  // The scoop carries its owner's slot in its attach record, and needs one.
  CBubbleDesc scoop;
  scoop.id = kDromerScoopBubbleKind;
  EXPECT_FALSE(SetUpGameObjectAssignment(2, &scoop));
  scoop.attach = std::make_unique<CAttachRecord>();
  ASSERT_TRUE(SetUpGameObjectAssignment(2, &scoop));
  // The dromer rows fit three ids to a slot: 3 x 2 + 1 = 7 here, beside 3 x 5 + 0 = 15 for kind 1
  // on slot 5 and 3 x 0 + 2 = 2 for kind 2 on slot 0.
  EXPECT_EQ(scoop.id, 7);
  EXPECT_EQ(scoop.attach->slot, 2);
}

TEST_F(ConfigReader, DefinitionFieldsFromEveryKeyword) {
  auto defs = Parse({
      "# a comment, then a line of no keyword",
      "Nothing here",
      "DefineObject type=RedRandomizer modfile=Cube mat=Reds name=Red1 UseMyPallette",
      "SetMotionParams name = Red1 pos = 1.5 -2.0 3.25 accel = 4 speed = 5.5 azim = 90 elev = -10 fric = 0.25 elas = 0.75",
      "SetCollisionObject type=RandomizerBubble radius=2.0 centroid=0 0 1 component=3 attachPoint=1 2 3",
      "SetCollisionObject type=RandomizerBubble radius=1.0 centroid=0 0 2 useDetail",
      "SetCollisionObject type=RandomizerBubble radius=0.5 centroid=0 0 3",
      "SetPlans Default  Defense",
      "SetPlans\tHuman",
      "EndObjectDefinition",
      "DefineObject type=GreenRandomizer modfile=NULL name=Green1",
      "EndObjectDefinition",
      "DefineObject type=greenrandomizer modfile=Cube name=Green2",
      "SetCollisionObject type=RandomizerBubble radius=1.0 centroid=0 0 0",
      "EndObjectDefinition",
  });
  // The comment and the line of no keyword before the first block raise no box. A known keyword in
  // that place does, as the first case of ErrorsOfTheBlocks shows.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  ASSERT_EQ(defs.size(), 3u);
  // Red and green randomizers count in ranges of their own, so the red one in between does not
  // shift the green ones. The lower-case type of the third block still counts as green and takes
  // the slot after 72.
  EXPECT_EQ(slots, (std::vector<int16_t>{80, 72, 73}));
  const CObjectDef& red = *defs[0];
  EXPECT_EQ(red.name, "Red1");
  EXPECT_EQ(red.typeKeyword, 14);
  EXPECT_EQ(red.typeId, 12);
  EXPECT_EQ(red.modelFile, "Cube");
  EXPECT_TRUE(red.hasMaterialList);
  EXPECT_EQ(red.materialList, "Reds");
  EXPECT_TRUE(red.usePalette);
  EXPECT_EQ(red.ratingsKind, 0);  // no ratings lines: no ratings
  EXPECT_TRUE(red.ratings.empty());
  EXPECT_FLOAT_EQ(red.x, 1.5f);
  EXPECT_FLOAT_EQ(red.y, -2.0f);
  EXPECT_FLOAT_EQ(red.z, 3.25f);
  EXPECT_FLOAT_EQ(red.accel, 4.0f);
  EXPECT_FLOAT_EQ(red.speed, 5.5f);
  EXPECT_FLOAT_EQ(red.azim, 90.0f);
  EXPECT_FLOAT_EQ(red.elev, -10.0f);
  EXPECT_FLOAT_EQ(red.fric, 0.25f);
  EXPECT_FLOAT_EQ(red.elas, 0.75f);
  // Two SetPlans lines make one list in file order.
  EXPECT_EQ(red.planNames, (std::vector<std::string>{"Default", "Defense", "Human"}));
  // Three descriptions in a chain, each the one child of the one before; on a red
  // randomizer in slot 80 the randomizer bubble is the red kind's id 103.
  const CBubbleDesc* d = red.collision.get();
  // The two positions of the first line go to different records: attachPoint=1 2 3 to the attach
  // record, whose z is 3, and centroid=0 0 1 to the sphere, whose z is 1. The component reaches
  // both.
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->id, 103);
  EXPECT_EQ(d->bubbleType, 1);
  EXPECT_EQ(d->childCount, 1);
  ASSERT_NE(d->attach, nullptr);
  EXPECT_EQ(d->attach->component, 3);
  EXPECT_FLOAT_EQ(d->attach->z, 3.0f);
  ASSERT_NE(d->sphere, nullptr);
  EXPECT_EQ(d->sphere->component, 3);
  EXPECT_FLOAT_EQ(d->sphere->radius, 2.0f);
  EXPECT_FLOAT_EQ(d->sphere->z, 1.0f);
  d = d->children.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->attach, nullptr);
  // A null attach pointer alone does not tell a useDetail line from a plain one. The marker does:
  // it is set here and 0 on the next description.
  EXPECT_EQ(d->attachMarker, kUseDetailMarker);  // useDetail without an attach point
  EXPECT_EQ(d->sphere->component, -1);           // the default: the owner itself
  EXPECT_EQ(d->childCount, 1);
  d = d->children.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->attach, nullptr);
  EXPECT_EQ(d->attachMarker, 0u);
  EXPECT_EQ(d->childCount, 0);
  EXPECT_EQ(d->children, nullptr);
  // "null" in any case is kept as written; the second green randomizer is in slot 73.
  EXPECT_EQ(defs[1]->modelFile, "NULL");
  EXPECT_FALSE(defs[1]->hasMaterialList);
  EXPECT_EQ(defs[1]->collision, nullptr);
  // Slot 73 + 23 = 96, the same sum that gives the red one on slot 80 its 103. The one keyword
  // RandomizerBubble thus ends in different ids according to its owner.
  EXPECT_EQ(defs[2]->collision->id, 96);
}

TEST_F(ConfigReader, RatingsKindsNamesAndEnd) {
  auto defs = Parse({
      "DefineObject type=Dromer modfile=D name=Skater",
      "SetRatings id_RAT_WeightClass=3 id_rat_speed=-7 EndRatings id_RAT_Stamina=9",
      "SetGoalieRatings id_RAT_LoseAggressionOnOthers=58 id_GRT_Strength=4",
      "SetRatings id_RAT_Damage=70000 EndRatings=5 id_RAT_Gender=1",
      "EndObjectDefinition",
      "DefineObject type=Dromer modfile=D name=Keeper",
      "SetGoalieRatings id_GRT_Overall=9 id_RAT_Speed=3 id_GRT_Speed=8",
      "SetRatings id_GRT_WeightClass=1 EndRatings=2",
      "EndObjectDefinition",
  }, 4);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  ASSERT_EQ(defs.size(), 2u);
  const CObjectDef& skater = *defs[0];
  // The first ratings line of a block settles the kind, and with it the names and the table size
  // for the lines after it. The skater's later SetGoalieRatings line therefore still looks up
  // player names, and the unknown id_GRT_Strength ends that line.
  EXPECT_EQ(skater.ratingsKind, 1);
  ASSERT_EQ(skater.ratings.size(), 59u);
  EXPECT_EQ(skater.ratings[0], 3);
  EXPECT_EQ(skater.ratings[4], -7);
  EXPECT_EQ(skater.ratings[1], 0);    // after the bare EndRatings nothing more is read
  EXPECT_EQ(skater.ratings[58], 58);  // a goalie line after a player line takes player names
  // The value is stored in 16 bits and wraps: 70000 - 65536 = 4464.
  EXPECT_EQ(skater.ratings[15], static_cast<int16_t>(70000));
  EXPECT_EQ(skater.ratings[16], 0);   // EndRatings with a value names no rating and ends the line
  const CObjectDef& keeper = *defs[1];
  EXPECT_EQ(keeper.ratingsKind, 2);
  // A goalie table has 16 entries that start at 5, where the player table has 59 that start at 0.
  // An unread entry therefore looks different in the two.
  ASSERT_EQ(keeper.ratings.size(), 16u);
  EXPECT_EQ(keeper.ratings[15], 9);
  EXPECT_EQ(keeper.ratings[4], 5);  // an unknown name ends the line; the rest stay 5
  EXPECT_EQ(keeper.ratings[0], 1);
}

TEST_F(ConfigReader, SeventhRampTakesSlot18AndAnEighthEndsTheProgram) {
  WriteSampleModels();
  std::vector<std::string> lines;
  for (int i = 1; i <= 8; ++i) {
    lines.push_back("DefineObject type=Ramp modfile=Ramp name=Ramp" + std::to_string(i));
    lines.push_back("EndObjectDefinition");
  }
  // Seven ramps fill slots 12 to 18 and the eighth finds none left. ReadConfig still returns true,
  // so the box and the count of 7 are what show the refusal.
  EXPECT_TRUE(ReadObjects(lines));
  ASSERT_NE(world->objectTable[18], nullptr);
  EXPECT_EQ(world->objectTable[18]->name, "Ramp7");
  EXPECT_EQ(world->objectTable[19], nullptr);
  EXPECT_EQ(world->objectCount, 7);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error: Too many Ramp objects!"});
}

TEST_F(ConfigReader, ErrorsOfTheBlocks) {
  // A complete opening line, so that in the cases using it the fault lies in what follows, or in
  // the missing end. Being a Rok, it accepts RokBubble and refuses RampBubble and GoalZoneBubble.
  const std::string def = "DefineObject type=Rok modfile=Rok name=Ball";
  struct Case {
    std::vector<std::string> lines;
    // The exact text matters: several boxes quote the unread rest of the line with its leading
    // blank, and the position and component errors show that rest with no message around it.
    std::string box;
  } cases[] = {
      {{"SetPlans Default", def, "EndObjectDefinition"},
       "Game Config file error: missing DefineObject before other parameters SetPlans Default!"},
      {{def, "SetPlans Default"}, "Game Config file error: missing of EndOfDefinition for Ball!"},
      {{"DefineObject type=Banana modfile=x name=y"}, "Game Config file error: bad type keyword Banana!"},
      {{"DefineObject type=Null modfile=x name=y"}, "Game Config file error: bad type keyword Null!"},
      {{"DefineObject type=Dromer modfile=x name=y"}, "ERROR: ParseModelObjDef: dromer model ID is NULL!"},
      {{"DefineObject type=Rok name=Ball"}, "Incomplete Game Object def:  type=Rok name=Ball!"},
      {{"DefineObject type=Rok name=Ball modfile="}, "Game Config file error: Bad model name: !"},
      {{"DefineObject type=Rok modfile=x name"}, "Game Config file error: Bad object name: !"},
      {{"DefineObject type=Rok modfile=x name=y mat ="}, "Game Config file error: Bad matXref name: !"},
      {{def, "SetMotionParams pos = 1.0 2.0 x"}, " 1.0 2.0 x"},
      {{def, "SetMotionParams pos = 1 2 3 speed = fast"}, "Game Config file error: accel param  fast!"},
      {{def, "SetMotionParams fric = nan"}, "Game Config file error: accel param  nan!"},
      {{def, "SetRatings id_RAT_Speed=quick"}, "Game Config file error: ratings for object Ball!"},
      {{def, "SetCollisionObject type=Banana radius=1 centroid=0 0 0"},
       "Game Config file error: bad collision object type keyword Banana!"},
      {{def, "SetCollisionObject type=RokBubble radius=big centroid=0 0 0"},
       "Game Config file error: collision radius big centroid=0 0 0!"},
      {{def, "SetCollisionObject type=RokBubble radius=1 centroid=0 0"}, "Game Config file error: collision centroid 0 0!"},
      {{def, "SetCollisionObject type=RokBubble radius=1 centroid=0 0 0 attachPoint=1"},
       "Game Config file error: collision attachPoint 1!"},
      {{def, "SetCollisionObject type=RokBubble component=x radius=1 centroid=0 0 0"}, "x radius=1 centroid=0 0 0"},
      {{def, "SetCollisionObject type=RokBubble component=-3 radius=1 centroid=0 0 0"}, "-3 radius=1 centroid=0 0 0"},
      {{def, "SetCollisionObject radius=1 centroid=0 0 0"},
       "Game Config error: collision object type missing:  radius=1 centroid=0 0 0!"},
      {{def, "SetCollisionObject type=RokBubble centroid=0 0 0"},
       "Game Config error: collision radius missing:  type=RokBubble centroid=0 0 0!"},
      {{def, "SetCollisionObject type=RokBubble radius=1"}, "Game Config error: collision centroid missing:  type=RokBubble radius=1!"},
      {{def, "SetCollisionObject type=RampBubble radius=1 centroid=0 0 0"},
       "Game Config error: collision object type RampBubble does not fit object Ball!"},
      {{def, "SetCollisionObject type=GoalZoneBubble radius=1 centroid=0 0 0"},
       "Game Config error: collision object type GoalZoneBubble does not fit object Ball!"},
      {{def, "SetPlans " + std::string(80, 'p')}, "Game Config file error: plan name too long " + std::string(80, 'p') + "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    // Each case expects exactly one box, so those of the case before must be gone first.
    host::test::Start(dir, "vantorix");
    // No dromer slot is passed, which is what makes the otherwise well-formed Dromer line fail.
    auto defs = Parse(c.lines);
    // An error throws away the block it occurs in: even where the DefineObject line was good, no
    // half-filled definition comes out.
    EXPECT_TRUE(defs.empty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
  }
}

TEST_F(ConfigReader, ScoopNeedsAnAttachPoint) {
  // The host is not restarted between the two halves of this test, so the box of this failure is
  // still listed during the second half, which is judged by its definition alone.
  auto defs = Parse({"DefineObject type=Dromer modfile=D name=S", "SetCollisionObject type=DromerScoopBubble radius=1 centroid=0 0 0"}, 3);
  EXPECT_TRUE(defs.empty());
  EXPECT_EQ(FirstBox(), "Game Config error: collision attachPoint missing:  type=DromerScoopBubble radius=1 centroid=0 0 0!");
  defs = Parse({"DefineObject type=Dromer modfile=D name=S",
                "SetCollisionObject type=DromerScoopBubble component=15 radius=1 centroid=0 0 0 attachPoint=0 1 0",
                "EndObjectDefinition"}, 3);
  ASSERT_EQ(defs.size(), 1u);
  // The id follows the slot given to Parse: 3 x 3 + 1 = 10, where slot 2 gives 7.
  EXPECT_EQ(defs[0]->collision->id, 10);
  EXPECT_EQ(defs[0]->collision->bubbleType, 4);
  // The slot in the attach record is the owner's, 3, and not the component=15 written on the line.
  EXPECT_EQ(defs[0]->collision->attach->slot, 3);
}

TEST_F(ConfigReader, GameFileByNameAndItsDeclarations) {
  WriteSampleConfig();
  // Any letter case names the game file; it loads the environment and both teams.
  world->Init("GAME.CFG");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  ASSERT_NE(world->homeTeam, nullptr);
  ASSERT_NE(world->awayTeam, nullptr);
  EXPECT_EQ(world->homeTeam->name, "Vipers");
  EXPECT_EQ(world->awayTeam->name, "Ravens");
  // Another name is an object definition file.
  EXPECT_TRUE(world->ReadConfig(vxdata::ObjectFileName()));
  // The object file's ramp goes on counting where the environment stopped: its two ramps hold 12
  // and 13, so this one gets 14.
  ASSERT_NE(world->objectTable[14], nullptr);
  EXPECT_EQ(world->objectTable[12]->name, "CentreRamp");  // the environment's
  EXPECT_EQ(world->objectTable[13]->name, "EastRamp");
  EXPECT_EQ(world->objectTable[14]->name, "WestRamp");

  struct Case {
    const char* line;
    // The box names the keyword as the keyword table spells it, whatever the file wrote:
    // "awayteam" is reported as AwayTeam. After the name comes the unread rest of the line.
    const char* box;
  } cases[] = {
      {"Environment Drome.env", "Badly formed Game Config file Environment declaration  Drome.env!"},
      {"HomeTeam =", "Badly formed Game Config file HomeTeam declaration  =!"},
      {"awayteam", "Badly formed Game Config file AwayTeam declaration !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    host::test::Start(dir, "vantorix");
    Sceneman other;
    // A good Environment line stands after the bad one on purpose: had reading gone on, it would
    // have put a rok in slot 6.
    WriteData("game.cfg", vxdata::Lines({"# bad", c.line, "Environment = Drome.env"}));
    other.Init("game.cfg");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_EQ(other.ObjectAt(6), nullptr);  // reading stopped at the bad line
  }
}

TEST_F(ConfigReader, MissingEnvironmentStopsTheGameFile) {
  WriteSampleConfig();
  // The environment comes first, so its failure keeps the two good team lines from being reached
  // and both teams stay null.
  WriteData("game.cfg", vxdata::Lines({"Environment = Gone.env", "HomeTeam = Vipers.tea", "AwayTeam = Ravens.tea"}));
  EXPECT_FALSE(world->Init("game.cfg"));
  EXPECT_EQ(world->homeTeam, nullptr);
  EXPECT_EQ(world->awayTeam, nullptr);
  ASSERT_NE(world->environment, nullptr);  // the empty one stays
  EXPECT_EQ(world->environment->count, 0);
  // Starting without teams must end in a box, not in use of the null team pointers.
  world->StartMatch();
  std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 2u);  // the last error text, then the match start's
  EXPECT_EQ(boxes[1], "Home team or Away Team not Assigned!");
}

TEST_F(ConfigReader, UnloadedEnvironmentLeavesItsObjectsAndTheSlotCounters) {
  WriteSampleConfig();
  ASSERT_TRUE(world->Init("game.cfg"));
  EXPECT_EQ(world->environment->count, 24);  // with the six skaters' pieces, the multiplier and the randomizers
  ASSERT_NE(world->ObjectAt(6), nullptr);
  EXPECT_EQ(world->ObjectAt(6)->name, "Rok");
  EXPECT_EQ(world->cameraCount, 2);
  EXPECT_EQ(world->inputDeviceCount, 1);
  // A copy taken before the unloading, since the comparison at the end is against the counters as
  // the load left them.
  std::vector<uint8_t> counters(world->nextSlot, world->nextSlot + kTypeKeywords);
  world->UnloadEnvironment();
  EXPECT_EQ(world->environment, nullptr);
  EXPECT_EQ(world->objectCount, 6);  // the teams stay
  EXPECT_EQ(world->cameraCount, 0);
  EXPECT_EQ(world->activeCount, 6);
  // The counters do not go back when the environment's objects go. A later load therefore takes
  // higher slots even though the lower ones are empty.
  EXPECT_EQ(std::vector<uint8_t>(world->nextSlot, world->nextSlot + kTypeKeywords), counters);
}

// Ramps of two environments with an object file's ramp between them: the second
// environment's ramps all come after the object file's.
TEST_F(ConfigReader, NextEnvironmentTakesSlotsAfterTheObjectFiles) {
  auto ramps = [](const std::string& prefix, int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
      lines.push_back("DefineObject type=Ramp modfile=Ramp name=" + prefix + std::to_string(i));
      lines.push_back("EndObjectDefinition");
    }
    return vxdata::Lines(lines);
  };
  WriteData("A.env", ramps("A", 2));
  WriteData("B.env", ramps("B", 3));
  WriteData("Objects.txt", ramps("Extra", 1));
  WriteSampleModels();
  ResetSlots();
  ASSERT_TRUE(world->LoadEnvironment("A.env"));
  ASSERT_TRUE(world->ReadConfig("Objects.txt"));
  ASSERT_TRUE(world->LoadEnvironment("B.env"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(world->environment->count, 3);
  // Slots 12 to 18 in order. A.env took 12 and 13 and the object file 14; loading B.env removes
  // the A ramps, but its own go to 15, 16 and 17. The two freed slots stay empty, and 18 was never
  // reached.
  const char* expected[] = {nullptr, nullptr, "Extra1", "B1", "B2", "B3", nullptr};
  for (int slot = 12; slot <= 18; ++slot) {
    SCOPED_TRACE(slot);
    CGameObject* object = world->ObjectAt(slot);
    if (!expected[slot - 12]) {
      EXPECT_EQ(object, nullptr);
    } else {
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(object->name, expected[slot - 12]);
    }
  }
}

TEST_F(ConfigReader, DefinitionTheFactoryRefusesIsReported) {
  WriteData("Objects.txt", vxdata::Lines({"DefineObject type=Rok modfile=Rok name=Rok", "EndObjectDefinition"}));
  WriteData("Drome.env", vxdata::Lines({"DefineObject type=Rok modfile=Rok name=Rok", "EndObjectDefinition",
                                        "DefineObject type=Ramp modfile=Ramp name=Ramp1", "EndObjectDefinition"}));
  WriteSampleModels();
  struct Case {
    bool environment;
    const char* file;
  } cases[] = {{true, "Drome.env"}, {false, "Objects.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    host::test::Start(dir, "vantorix");
    Sceneman other;
    theSceneman = &other;
    // This world is made by hand, without the fixture's ResetSlots, so its counters are put at the
    // first slot of each type's range here.
    for (int k = 0; k < kTypeKeywords; ++k) other.nextSlot[k] = static_cast<uint8_t>(kSlotRanges[k].first);
    CObjectDef holder("null");
    holder.name = "Holder";
    // The counter still points at slot 6 when the file is read, so the definition parses and gets
    // its slot, and the refusal comes only when the object is to be made.
    other.AddObject(6, new CGameObject(6, holder));  // the rok's only slot, taken
    if (c.environment)
      EXPECT_TRUE(other.LoadEnvironment(c.file));
    else
      EXPECT_TRUE(other.ReadConfig(c.file));
    // A refused object is reported by name and file but does not make the reading fail: the call
    // above returns true all the same.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("Object Rok of ") + c.file + " was not created!"});
    EXPECT_EQ(other.ObjectAt(6)->name, "Holder");
    if (c.environment) {
      // The count takes in objects really made: two definitions were read, one was refused, one
      // ramp remains.
      EXPECT_EQ(other.environment->count, 1);  // the ramp is still made
      ASSERT_NE(other.ObjectAt(12), nullptr);
    }
    // The global must point back at the fixture's world before the local one goes out of scope at
    // the end of this pass.
    theSceneman = world.get();
  }
}

}  // namespace
