// Tagged actors: the scene's table of them, their code run for events, their tag areas
// and tag points in the actor's box, and which of them the pointer can point at now.
#include <functional>
#include <string>
#include <vector>

#include "glim2dx/tests/MoverTest.h"
#include "runtime/Background.h"
#include "runtime/TaggedActors.h"

using interptest::EventLog;
using interptest::TaggedRecord;
using movertest::MoverFixture;

namespace {

// log_2 and log_3 note their events in globals 5 and 4; park_code waits for ever;
// post_code posts event global 1 to actor global 0.
const std::string kCodes = interptest::EventLogCode("log_2", 5) + interptest::EventLogCode("log_3", 4) + R"(
label park_code
code
park:
  CALL_LIBRARY WaitTick
  JUMP park
end
label post_code
code
  LOAD_GLOBAL 0
  LOAD_GLOBAL 1
  CALL_LIBRARY PostActor
  HALT
end
)";
// The path polygon the actors stand and walk on, x 0 to 299 and y 100 to 199. The spots used with
// StandAt and walk_code below, such as (20, 150) and (250, 150), lie inside it.
const std::string kFloor = "polygon path id=1 scale=1,0 bright=10,10 corners=0,100,299,100,299,199,0,199\n";

// A test first calls Register, which builds the data and hands over the table, and only then
// places actors: with Box where the exact edges matter, with StandAt where an ordinary standing
// actor will do.
class TaggedActors : public MoverFixture {
 protected:
  // The records, at the end of the data, as the scene's tagged actors, registered as a
  // scene start does, with or without the start events; `count` kAll: as many as there
  // are records.
  static constexpr int32_t kAll = 1000;
  // Build has to come first, as it fills in the label that the registration looks up. A count
  // other than kAll is handed on unchanged, even -1, so that the table's own checks can be tested.
  void Register(const std::vector<TaggedRecord>& records, int fresh = 0, int32_t count = kAll) {
    Build(kFloor + interptest::TaggedActorSource("tagged", records), kCodes);
    // Empties both event logs, so that a second Register within one test does not see the events
    // of the first.
    GlobalsBlock().address[4] = GlobalsBlock().address[5] = 0;
    RegisterTaggedActors(codeLabels.at("tagged"), count == kAll ? static_cast<int32_t>(records.size()) : count, fresh);
  }
  // Actor `actor` walks, its mover's object over x0..x1, y0..y1.
  void Box(int32_t actor, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // The mover must exist before its object can be set; the object's edges are then the actor's
    // box.
    RegisterMover(actor);
    GetMover(actor)->object = interptest::ShownObject(x0, y0, x1, y1);
  }
};

}  // namespace

// The high half of a record's rows or columns is the first eighth and the low half the last,
// counted from 1. Columns 0x30006 on the box 100 to 164, with eighths 8 wide, run from 100 + 2 x 8
// = 116 to 164 - 2 x 8 = 148, both edges included.
TEST_F(TaggedActors, ATagAreaIsTheEighthsOfTheActorsBoxItsRecordNames) {
  struct Point {
    int32_t x, y, inside;
  };
  struct Case {
    const char* what;
    int32_t rows, columns;
    int32_t bottom;  // of the box from y 200; 264 is 64 high, a multiple of 8
    std::vector<Point> points;
  } cases[] = {
      {"eighths 1-8 give the whole box, edges included", 0x10008, 0x10008, 264,
       {{100, 200, 1}, {164, 264, 1}, {99, 230, 0}, {165, 230, 0}, {130, 199, 0}, {130, 265, 0}}},
      {"rows 1-4: the upper half, its middle row included", 0x10004, 0x10008, 264,
       {{130, 200, 1}, {130, 232, 1}, {130, 233, 0}}},
      {"rows 5-8: the lower half, from the middle row", 0x50008, 0x10008, 264,
       {{130, 231, 0}, {130, 232, 1}, {130, 264, 1}}},
      {"columns 3-6: a quarter in from each side", 0x10008, 0x30006, 264,
       {{115, 230, 0}, {116, 230, 1}, {148, 230, 1}, {149, 230, 0}}},
      // 20 high: the upper half ends 20 x 4 / 8 = 10 rows above the bottom.
      {"rows 1-4 of a box 20 high", 0x10004, 0x10008, 220, {{130, 210, 1}, {130, 211, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already called SetUp once before the test body; it is called again here so
    // that each case sets up its own scene. TearDown does not run in between.
    SetUp();
    Register({{2, "log_2", 0, c.rows, c.columns}});
    Box(2, 100, 200, 164, c.bottom);
    for (const Point& p : c.points) EXPECT_EQ(InTaggedActorArea(2, p.x, p.y), p.inside) << p.x << "," << p.y;
  }
}

// Across, the point is (100 + 164) / 2 = 132 less the view's x, so 112 with the view at 20. Down,
// rows 5 to 8 begin four eighths below the top: 200 + 4 x 8 = 232.
TEST_F(TaggedActors, TheTagPointIsTheMiddleOfTheBoxAndTheTopOfTheAreaOnTheScreen) {
  struct Case {
    int32_t rows;
    int32_t viewX, viewY;
    int32_t x, y;
  } cases[] = {
      {0x10008, 0, 0, 132, 200},
      {0x50008, 0, 0, 132, 232},
      {0x30008, 20, 10, 112, 206},  // less the view: 200 + 16 - 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows * 100 + c.viewX);
    SetUp();
    Register({{2, "log_2", 0, c.rows}});
    Box(2, 100, 200, 164, 264);
    SetPlayfieldPosition(0, c.viewX, c.viewY);
    // No expected coordinate is 0, so a call that left either of them unwritten would fail.
    int32_t x = 0, y = 0;
    TaggedActorTagPoint(2, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(TaggedActors, TheTableTakesNineRecordsWithCodeThatLieInTheirData) {
  std::vector<TaggedRecord> nine;
  // Actors repeat, 1 2 3 4 1 2 3 4 1: the limit is on records, not on different actors, and
  // duplicates are accepted.
  for (int32_t i = 0; i < 9; ++i) nine.push_back({1 + i % 4, "log_2"});
  std::vector<TaggedRecord> ten = nine;
  ten.push_back({4, "log_2"});
  struct Case {
    const char* what;
    std::vector<TaggedRecord> records;
    int32_t count;
    const char* fatal;
  } cases[] = {
      {"nine", nine, kAll, ""},
      {"ten", ten, kAll, "Get Osric to raise the number of tagged actors"},
      {"a record without code", {{2, "log_2"}, {3, ""}}, kAll, "Tagged actor needs some GlimmerCode!"},
      {"a count beyond the records", {{2, "log_2"}}, 2, "is corrupt"},
      {"a count below 0", {{2, "log_2"}}, -1, "is corrupt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const std::string fatal = FatalOf([&] { Register(c.records, 0, c.count); });
    if (*c.fatal) {
      EXPECT_NE(fatal.find(c.fatal), std::string::npos) << fatal;
      // Every refused table holds a sound record for actor 2, in some cases ahead of the bad one,
      // so 0 here shows that a refusal leaves none of the records in force.
      EXPECT_EQ(IsTaggedActor(2), 0);  // nothing half read
    } else {
      EXPECT_EQ(fatal, "");
      for (int32_t a = 1; a <= 4; ++a) EXPECT_EQ(IsTaggedActor(a), 1);
    }
  }
}

TEST_F(TaggedActors, ANewSceneRunsEachCodeForShownThenStartAndARestoredOneRunsNone) {
  Register({{2, "log_2"}, {3, "log_3"}}, 1);
  Ticks(2);
  EXPECT_EQ(Global(5), EventLog({EVENT_SHOWN, EVENT_START}));
  EXPECT_EQ(Global(4), EventLog({EVENT_SHOWN, EVENT_START}));
  // Registering again with fresh 0 also clears the logs; the ticks after it give any code wrongly
  // started the time to write, so the zeros mean that none ran.
  Register({{2, "log_2"}, {3, "log_3"}}, 0);
  Ticks(2);
  EXPECT_EQ(Global(5), 0);
  EXPECT_EQ(Global(4), 0);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(TaggedActors, AnEventRunsTheActorsCodeInAProcessOfItsOwn) {
  // park_code never halts, so its process and context are still there to be looked at after the
  // tick.
  Register({{2, "park_code"}});
  EXPECT_EQ(ActorEvent(2, EVENT_CLICK, 0, 7), 0);
  Tick();
  // Walks the process list to the first one running event code; p ends null if there is none,
  // which the assertion catches.
  ProcessRecord* p = FirstProcess();
  while (p && GetProcessId(p) != PID_EVENT_CODE) p = p->next;
  ASSERT_NE(p, nullptr);
  const InterpretContext* c = ContextOf(p);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, CONTEXT_ACTOR);
  EXPECT_EQ(c->codeHandle, codeLabels.at("park_code"));
  EXPECT_EQ(c->event, EVENT_CLICK);
  EXPECT_EQ(c->polygon, -1);
  EXPECT_EQ(c->actor, 2);
  EXPECT_EQ(c->escape, 7);
  // An actor the table lacks is no tagged actor; an event for it stops.
  EXPECT_EQ(IsTaggedActor(3), 0);
  EXPECT_EQ(FatalOf([] { ActorEvent(3, EVENT_CLICK, 0, 0); }),
            "Fatal Message: You may say to yourself \"this is not my tagged actor\"");
}

TEST_F(TaggedActors, ABlockThatPostsToAnActorHandsItsEscapeValueOn) {
  Register({{2, "park_code"}});
  glimtest::SetEscapeCount(5);  // the block's value: not escaped, so the actor's code waits
  // The values become globals 0 and 1, which post_code reads as the actor and the event.
  Begin("post_code", {2, EVENT_CLICK});
  interptest::Next.escape = 5;
  Ticks(2);
  const InterpretContext* actor = nullptr;
  // The posting block has a context of its own, so the actor's is picked out by kind; only one
  // event is posted, so at most one should match.
  for (int i = 0; i < kNumInterpretContexts; ++i)
    if (InterpretContexts()[i].kind == CONTEXT_ACTOR) actor = &InterpretContexts()[i];
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->actor, 2);
  EXPECT_EQ(actor->event, EVENT_CLICK);
  EXPECT_EQ(actor->escape, 5);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(TaggedActors, TheTextSetStandsForTheDefaultAndTheFirstPointedActorIsThePointedOne) {
  Register({{2, "log_2", 11}, {3, "log_3", 12}, {4, "log_2", 13}});
  EXPECT_EQ(TaggedActorText(3), 12);
  SetActorTagText(3, 1, 1, 20);
  EXPECT_EQ(ActorHasTagText(3), 1);
  EXPECT_EQ(ActorTextFollows(3), 1);
  EXPECT_EQ(TaggedActorText(3), 20);
  // Clearing the set text brings back the record's own 12, so setting 20 did not overwrite the
  // default.
  SetActorTagText(3, 0, 0, 0);
  EXPECT_EQ(ActorHasTagText(3), 0);
  EXPECT_EQ(ActorTextFollows(3), 0);
  EXPECT_EQ(TaggedActorText(3), 12);
  EXPECT_EQ(PointedTaggedActor(), 0);
  // Actor 4 is pointed before 3, so the answer 3 cannot come from the order of pointing.
  SetActorPointed(4, 1);
  SetActorPointed(3, 1);
  EXPECT_EQ(PointedTaggedActor(), 3);  // table order
  SetActorPointed(3, 0);
  EXPECT_EQ(ActorIsPointed(3), 0);
  EXPECT_EQ(PointedTaggedActor(), 4);
}

TEST_F(TaggedActors, OnlyActorsThatCanBePointedNowAreVisitedInTableOrder) {
  struct Case {
    const char* what;
    int32_t lead;
    std::function<void()> setup;
    std::vector<int32_t> visited;
  } cases[] = {
      {"all of them", 0, [] {}, {2, 3, 4}},
      {"a mover without its object yet", 0, [] { GetMover(3)->object = nullptr; }, {2, 4}},
      {"a hidden mover", 0, [] { HideMover(GetMover(3)); }, {2, 4}},
      {"a hidden actor without a mover", 0, [] { HideActor(4); }, {2, 3}},
      {"the lead actor standing", 2, [] {}, {2, 3, 4}},
      {"the lead actor walking", 2,
       [this] {
         Begin("walk_code", {2, 250, 150, 0, 0});
         Ticks(3);
         // A failed assertion leaves only this lambda, not the test: the case still goes on to
         // compare the visited actors.
         ASSERT_TRUE(MoverIsWalking(GetMover(2)));
       },
       {3, 4}},
      {"another actor walking", 0,
       [this] {
         // The same walk as above with no lead actor set: walking alone does not take an actor off
         // the list, only being the lead as well does.
         Begin("walk_code", {2, 250, 150, 0, 0});
         Ticks(3);
         ASSERT_TRUE(MoverIsWalking(GetMover(2)));
       },
       {2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Register({{2, "park_code"}, {3, "park_code"}, {4, "park_code"}});
    SetLeadActor(c.lead);
    StandAt(2, 20, 150);
    StandAt(3, 100, 150);
    // Runs after the actors are placed, since some cases change actor 3's mover, which must exist
    // by then. Actor 4 is never placed and so has no mover, yet is visited unless hidden.
    c.setup();
    std::vector<int32_t> visited;
    // 0 both starts the round and ends it. The table has three actors, so the bound of 4 turns an
    // endless round into a failed comparison instead of a hang.
    for (int32_t a = NextTaggedActor(0); a && visited.size() < 4; a = NextTaggedActor(a)) visited.push_back(a);
    EXPECT_EQ(visited, c.visited);
    // Takes the lead back, so that it does not carry over into the next case or test.
    SetLeadActor(0);
  }
}
