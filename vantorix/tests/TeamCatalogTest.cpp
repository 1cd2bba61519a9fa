// The team catalogue, the DefineTeam line, and loading, unloading and selecting teams.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/DiskFile.h"
#include "world/TeamCatalog.h"
#include "WorldTestFixture.h"

namespace {

class Teams : public WorldFolderTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the sample files and the slots belong to the world folder
    // that it prepares.
    WorldFolderTest::SetUp();
    WriteSampleConfig();
    ResetSlots();
  }

  // A team file: the DefineTeam line and n skater blocks.
  std::string TeamText(const std::string& defineLine, int blocks) {
    std::vector<std::string> lines = {"# a team", defineLine};
    for (int i = 0; i < blocks; ++i) {
      lines.push_back("DefineObject type=Dromer modfile=Dromer name=P" + std::to_string(i));
      lines.push_back("SetPlans Human Defense");
      lines.push_back("EndObjectDefinition");
    }
    return vxdata::Lines(lines);
  }
};

TEST_F(Teams, CatalogueOfTheSampleSet) {
  CTeamCatalog catalog;
  // The constructor reads the catalogue, so any complaint would already be in the log here.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  ASSERT_EQ(catalog.Count(), 3);
  const TeamRecord* t = catalog.Entry(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fileName, "Vipers.tea");
  EXPECT_EQ(t->name, "Vipers");
  EXPECT_EQ(t->logo, "VIPLOGO");
  EXPECT_EQ(t->selectLogo, "VIPSEL");
  EXPECT_EQ(t->selectText, "VIPTXT");
  EXPECT_EQ(t->selectTitle, "VIPTTL");
  EXPECT_EQ(t->selectAnimation, "AA_Celebrate");
  EXPECT_EQ(t->environment, "Drome.env");
  EXPECT_EQ(t->objects[0], nullptr);  // only the DefineTeam line is read
  EXPECT_EQ(catalog.Entry(1)->name, "Ravens");
  EXPECT_EQ(catalog.Entry(2)->name, "Jammers");
  // Indexes past either end give null, not a neighbouring record.
  EXPECT_EQ(catalog.Entry(3), nullptr);
  EXPECT_EQ(catalog.Entry(-1), nullptr);
}

TEST_F(Teams, ThirtyTeamsAtMost) {
  std::vector<std::string> lines;
  // One file more than fits: the last, T30.tea, causes the box, and the thirty before it stay
  // usable, up to Team29.
  for (int i = 0; i < 31; ++i) {
    std::string file = "T" + std::to_string(i) + ".tea";
    WriteData(file, TeamText("DefineTeam name=Team" + std::to_string(i), 0));
    lines.push_back(file + "   # trailing words are not read");
  }
  WriteData("teams.cat", vxdata::Lines(lines));
  CTeamCatalog catalog;
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"More than max allowed teams ( 30 ) in catalog!"});
  ASSERT_EQ(catalog.Count(), 30);
  EXPECT_EQ(catalog.Entry(29)->name, "Team29");
}

TEST_F(Teams, CatalogueErrors) {
  // It has a logo but no name, which makes the definition incomplete.
  WriteData("Bad.tea", TeamText("DefineTeam idlogo=X", 0));
  struct Case {
    std::vector<std::string> lines;
    std::string box;
  } cases[] = {
      {{"# only", "  # comments"}, "Error: empty team catalog!"},
      {{std::string(32, 'n')}, "Team filename to long " + std::string(32, 'n') + "!"},
      {{"Missing.tea"}, "team definition file could not be opened while building catalog Missing.tea!"},
      {{"Vipers.tea", "Bad.tea"}, "Team definition error in file Bad.tea!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // Starts the host again for each row, so that a box from the row before cannot satisfy this
    // one.
    host::test::Start(dir, "vantorix");
    WriteData("teams.cat", vxdata::Lines(c.lines));
    CTeamCatalog catalog;
    std::vector<std::string> boxes = BoxTexts();
    // The expected box may stand anywhere in the log, since one error can bring others after it.
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), c.box), boxes.end());
  }
}

TEST_F(Teams, DefineTeamKeysAndTheirErrors) {
  struct Case {
    std::string line;
    // The keyword is matched without regard to case, and an unknown key such as colour is skipped.
    // An empty value is different: it rejects the whole line, even after a valid name. A name of
    // 31 characters is the longest accepted; 32 are refused.
    std::string name;  // empty: no record
    std::string box;
  } cases[] = {
      {"DefineTeam environment=E.env tsanim=A name=Hawks idlogo=L", "Hawks", ""},
      {"defineteam name=Owls tslogo", "Owls", ""},  // a key without '=' ends the line
      {"DefineTeam name=Owls colour=red idlogo=L", "Owls", ""},
      {"DefineTeam idlogo=L", "", "Incomplete Team def:\\nDefineTeam idlogo=L!"},
      {"DefineTeam name=", "", "Team asgn error: Team name: !"},
      {"DefineTeam name=N idlogo=", "", "Team asgn error: Team LogoBMPname: !"},
      {"DefineTeam name=N tslogo=", "", "Team asgn error: Team select logo: !"},
      {"DefineTeam name=N tstext=", "", "Team asgn error: Team select text: !"},
      {"DefineTeam name=N tstitle=", "", "Team asgn error: Team select title: !"},
      {"DefineTeam name=N tsanim=", "", "Team asgn error: Team select animation name: !"},
      {"DefineTeam name=N environment=", "", "Team asgn error: Team environment name: !"},
      {"DefineTeam name=" + std::string(32, 'x'), "", "Team asgn error: Team name: " + std::string(32, 'x') + "!"},
      {"DefineTeam name=" + std::string(31, 'x'), std::string(31, 'x'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    host::test::Start(dir, "vantorix");
    // The parser has to pass over a line that is not a DefineTeam line before it finds the one to
    // read.
    WriteData("One.tea", vxdata::Lines({"before the team line", c.line}));
    CDiskFile file;
    ASSERT_TRUE(file.Open("C:\\Data\\One.tea", CDiskFile::kRead));
    std::unique_ptr<TeamRecord> team = Sceneman::ParseTeamDef(file);
    // The caller owns the returned record; a null pointer is turned into an empty name here, so
    // one comparison covers both outcomes.
    EXPECT_EQ(team ? team->name : std::string(), c.name);
    EXPECT_EQ(FirstBox(), c.box);
  }
  // No DefineTeam line at all.
  WriteData("One.tea", vxdata::Lines({"DefineObject type=Dromer"}));
  CDiskFile file;
  ASSERT_TRUE(file.Open("C:\\Data\\One.tea", CDiskFile::kRead));
  // Reaching the end of the file without a team line also gives null.
  EXPECT_EQ(Sceneman::ParseTeamDef(file), nullptr);
}

TEST_F(Teams, HomeAndAwaySlots) {
  // One block more than a team has places for, to show that the surplus is dropped without a box.
  WriteData("Four.tea", TeamText("DefineTeam name=Four", 4));
  ASSERT_TRUE(world->LoadHomeTeam("Vipers.tea"));
  ASSERT_TRUE(world->LoadAwayTeam("Four.tea"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  ASSERT_NE(world->homeTeam, nullptr);
  EXPECT_EQ(world->homeTeam->fileName, "Vipers.tea");
  const char* homeNames[] = {"Kessa", "Marrow", "Dunmore"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Home skaters take the even slots 0, 2 and 4, away skaters the odd slots 1, 3 and 5. The team
    // record points at the very objects that stand in those slots.
    ASSERT_NE(world->ObjectAt(2 * i), nullptr);
    EXPECT_EQ(world->ObjectAt(2 * i)->name, homeNames[i]);
    EXPECT_EQ(world->homeTeam->objects[i], world->ObjectAt(2 * i));
    ASSERT_NE(world->ObjectAt(2 * i + 1), nullptr);
    EXPECT_EQ(world->ObjectAt(2 * i + 1)->name, "P" + std::to_string(i));
    EXPECT_EQ(world->awayTeam->objects[i], world->ObjectAt(2 * i + 1));
  }
  // The fourth definition makes no object.
  EXPECT_EQ(world->objectCount, 6);
  EXPECT_EQ(world->ObjectAt(7), nullptr);
  // Loading the home team again replaces it.
  ASSERT_TRUE(world->LoadHomeTeam("Ravens.tea"));
  // Still six: the old home skaters have left before the new ones are counted, and the new ones
  // take over the same even slots.
  EXPECT_EQ(world->objectCount, 6);
  EXPECT_EQ(world->activeCount, 6);
  EXPECT_EQ(world->ObjectAt(0)->name, "Oyelaran");

  EXPECT_TRUE(world->UnloadHomeTeam());
  EXPECT_EQ(world->homeTeam, nullptr);
  EXPECT_EQ(world->ObjectAt(0), nullptr);
  EXPECT_EQ(world->ObjectAt(4), nullptr);
  // Unloading one side removes its three objects from both counts and leaves the other side alone.
  EXPECT_EQ(world->objectCount, 3);
  EXPECT_EQ(world->activeCount, 3);
  // With no team loaded there is nothing to unload, and the call says so by returning false.
  EXPECT_FALSE(world->UnloadHomeTeam());
  EXPECT_TRUE(world->UnloadAwayTeam());
  EXPECT_FALSE(world->UnloadAwayTeam());
  EXPECT_EQ(world->objectCount, 0);
}

TEST_F(Teams, LoaderErrors) {
  WriteData("One.tea", TeamText("DefineTeam name=One", 1));
  WriteData("Two.tea", TeamText("DefineTeam name=Two", 2));
  WriteData("NoName.tea", TeamText("DefineTeam idlogo=L", 3));
  // A definition of another type than Dromer is not accepted in a team file.
  WriteData("Rok.tea", vxdata::Lines({"DefineTeam name=R", "DefineObject type=Rok modfile=R name=R", "EndObjectDefinition"}));
  struct Case {
    bool home;
    std::string file;
    bool result;
    // A failed load may post several boxes on its way out; the last one comes from the loader and
    // names the file.
    std::string box;  // the last box
  } cases[] = {
      {true, "One.tea", false, "home team definition file incomplete One.tea!"},
      {false, "One.tea", false, "Away team definition file incomplete One.tea!"},
      {true, "Two.tea", true, ""},  // two skaters are enough
      {true, "Gone.tea", false, "Can't Open home team file Gone.tea!"},
      {false, "Gone.tea", false, "Can't Open away team file Gone.tea!"},
      {true, "NoName.tea", false, "Home team definition error in file NoName.tea!"},
      {false, "NoName.tea", false, "Away team definition error in file NoName.tea!"},
      {true, "Rok.tea", false, "Home team definition error in file Rok.tea!"},
      {false, std::string(32, 'f'), false, "Team filename to long " + std::string(32, 'f') + "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    host::test::Start(dir, "vantorix");
    Sceneman other;
    // Init is not called on this scene, so the slot counters are set by hand: each type starts at
    // the first slot of its range. A new scene for each row also keeps a half-loaded team out of
    // the next one.
    for (int k = 0; k < kTypeKeywords; ++k) other.nextSlot[k] = static_cast<uint8_t>(kSlotRanges[k].first);
    EXPECT_EQ(c.home ? other.LoadHomeTeam(c.file.c_str()) : other.LoadAwayTeam(c.file.c_str()), c.result);
    std::vector<std::string> boxes = BoxTexts();
    EXPECT_EQ(boxes.empty() ? std::string() : boxes.back(), c.box);
  }
}

TEST_F(Teams, SelectTeamsSwapsBoth) {
  ASSERT_TRUE(world->Init("game.cfg"));
  world->StartMatch();
  EXPECT_EQ(world->ObjectAt(0)->name, "Kessa");
  // The arguments are catalogue indexes, home first: 1 is Ravens and 0 is Vipers. Vipers thus
  // moves from the even slots to the odd ones, and its third skater, Dunmore, ends up in slot 2 *
  // 2 + 1 = 5.
  ASSERT_TRUE(world->SelectTeams(1, 0));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(world->homeTeam->name, "Ravens");
  EXPECT_EQ(world->awayTeam->name, "Vipers");
  EXPECT_EQ(world->ObjectAt(0)->name, "Oyelaran");
  EXPECT_EQ(world->ObjectAt(5)->name, "Dunmore");
  // The swap replaces the skaters, so the player pointers must be set anew; left alone, they would
  // still refer to the old home skater. Both now point at slot 0.
  EXPECT_EQ(world->humanPlayer1, world->ObjectAt(0));
  EXPECT_EQ(world->humanPlayer2, world->ObjectAt(0));
  // Three out and three in on each side, so the total of the loaded scene stays the same.
  EXPECT_EQ(world->objectCount, 30);
  // Entries outside the catalogue change nothing.
  EXPECT_FALSE(world->SelectTeams(3, 0));
  // The home index 0 is valid here and only the away index is not, yet the home team stays Ravens:
  // both are checked before anything is unloaded.
  EXPECT_FALSE(world->SelectTeams(0, -1));
  EXPECT_EQ(world->homeTeam->name, "Ravens");
  EXPECT_EQ(world->objectCount, 30);
}

}  // namespace
