// Films played by scripts: reels in processes of their own, their actors' bookkeeping,
// escapes and sound columns.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "glim2dx/tests/FilmTest.h"
#include "platform/ClipRects.h"
#include "platform/Sound.h"
#include "runtime/Actors.h"
#include "runtime/Movers.h"

using filmtest::FilmFixture;
using filmtest::FilmText;

namespace {

// The 1 is a jump whose offset counts from the offset's own place: it stands in word 3, and -3
// leads back to word 0, @f0.
const std::string kLoop = "@f0 @f1 1 -3";  // two frames for ever
// The closing 0 ends the script, and the reel's process goes with it.
const std::string kOnce = "@f0 @f1 @f2 0";

class Films : public FilmFixture {};

// Empty slots are skipped and the depths sorted, so the tests do not depend on which slot a reel's
// object took.
std::vector<int32_t> ReelDepths(int32_t actor) {
  std::vector<int32_t> d;
  for (DisplayObject* o : ActorRecordOf(actor)->reelObjects)
    if (o) d.push_back(o->depth);
  std::sort(d.begin(), d.end());
  return d;
}

}  // namespace

TEST_F(Films, ThreeReelsForOneActorStartLastFirstAndStandJustAboveTheFirst) {
  Build(FilmText("three", 24, {{2, -1, 0, kLoop}, {2, -1, 0, kLoop}, {2, -1, 0, kLoop}}));
  // The reels carry a Z factor of -1, which makes them use the actor's own, so it has to be set
  // before the film starts.
  SetActorZfactor(2, 3);
  Play("three", 100, 200);
  Ticks(1);
  // Made from the last to the first, each new one ahead of those made before it.
  EXPECT_EQ(Reels("three"), (std::vector<int>{0, 1, 2}));
  Ticks(1);
  EXPECT_EQ(TakeFatal(), "");
  // The door frame's bottom row is 200 + 44; 1024 for each step of the Z factor.
  const int32_t depth = 244 + 1024 * 3;
  // This gives 3316, 3317 and 3318: reels of one actor at the same place still get different
  // depths, and so a fixed drawing order.
  EXPECT_EQ(ReelDepths(2), (std::vector<int32_t>{depth, depth + 1, depth + 2}));
  EXPECT_EQ(GetActorPresFilm(2), static_cast<int32_t>(Handle("three")));
  EXPECT_EQ(Global(4), 1);  // Play without wait went on at once
}

TEST_F(Films, ANewFilmStopsTheOldReelsAtTheirNextTickAndAPlayingReelIsNotStartedTwice) {
  Build(FilmText("a", 24, {{2, 0, 0, kLoop}}) + FilmText("b", 24, {{2, 0, 0, kLoop}}));
  Play("a");
  Ticks(2);
  // The baseline with one reel showing. Playing the same film again must take no further object,
  // and changing films must give back the old reel's object for the new one's.
  const int objects = FreeObjectCount();
  Play("a");
  Ticks(2);
  EXPECT_EQ(Reels("a").size(), 1u);
  EXPECT_EQ(FreeObjectCount(), objects);
  Play("b");
  Ticks(1);
  EXPECT_EQ(GetActorPresFilm(2), static_cast<int32_t>(Handle("b")));
  // The actor names the new film after one pass, but the old reel only stops when it next runs, so
  // its process is looked for after a second pass.
  Ticks(1);
  EXPECT_EQ(Reels("a").size(), 0u);
  EXPECT_EQ(Reels("b").size(), 1u);
  EXPECT_EQ(FreeObjectCount(), objects);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Films, ATalkingActorKeepsItsTalkFilmAndOnlyRemembersOthers) {
  struct Case {
    const char* what;
    bool talking;
    const char* played;
    const char* present;  // "" none
    const char* playFilm;
  } cases[] = {
      {"talking, its talk film", true, "talk", "talk", ""},
      {"talking, another film", true, "other", "", "other"},
      {"not talking", false, "other", "other", "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The test framework calls SetUp once for a whole test, so each case calls it again to start
    // from a fresh engine.
    SetUp();
    Build(FilmText("talk", 24, {{2, 0, 0, kLoop}}) + FilmText("other", 24, {{2, 0, 0, kLoop}}));
    // The talking state and the talk film must be in place before the block runs, because they
    // decide what becomes of the film. While the actor talks, another film is stored only as its
    // play film and the present film stays 0; the talk film itself becomes present without being
    // stored as the play film.
    SetActorTalking(2, c.talking);
    SetActorTalkFilm(2, static_cast<int32_t>(Handle("talk")));
    Play(c.played);
    Ticks(2);
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(GetActorPresFilm(2), *c.present ? static_cast<int32_t>(Handle(c.present)) : 0);
    EXPECT_EQ(GetActorPlayFilm(2), *c.playFilm ? static_cast<int32_t>(Handle(c.playFilm)) : 0);
  }
}

TEST_F(Films, PlayWithWaitReturnsAfterOneLoopOrWhenAnotherFilmReplacesIt) {
  Build(FilmText("loop", 12, {{2, 0, 0, kLoop}}) + FilmText("other", 24, {{2, 0, 0, kLoop}}));
  // Two frames of two ticks: the loop is done when the reel stands at its jump.
  Play("loop", 10, 10, 1);
  int ticks = 0;
  // The limit of 50 turns a wait that does not end into a failed check rather than a hang.
  while (Global(4) == 0 && ticks < 50) {
    Ticks(1);
    ++ticks;
  }
  // At 24 ticks a second, a rate of 12 gives two ticks a frame: f0 comes in tick 1, f1 in tick 3,
  // and the jump is reached in tick 5.
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(GetLoopCount(2), 1);
  EXPECT_EQ(GetActorPresFilm(2), static_cast<int32_t>(Handle("loop")));
  // Waiting again, another film for the actor ends the wait at the next tick.
  Play("loop", 10, 10, 1);
  Ticks(2);
  EXPECT_EQ(Global(4), 0);
  ProcessRecord* other = Play("other");
  (void)other;
  Ticks(1);
  EXPECT_EQ(GetActorPresFilm(2), static_cast<int32_t>(Handle("other")));
  Ticks(1);
  EXPECT_EQ(Global(4), 1);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Films, WhereAReelStandsAndHowItShows) {
  // A place of -1, -1 means that the film was given none. The setup runs after the film is built
  // and before it is played, and the check once the reel has its object.
  struct Case {
    const char* what;
    uint32_t word6;
    int32_t x, y;
    std::function<void()> setup;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a following reel takes the actor's place", REEL_FOLLOWS_ACTOR, -1, -1, [] { StoreActorPos(2, 30, 40); },
       [] {
         int32_t x = 0, y = 0;
         ObjectAnchorPosition(ActorRecordOf(2)->reelObjects[0], &x, &y);
         EXPECT_EQ(x, 30);
         EXPECT_EQ(y, 40);
       }},
      {"a following reel given a place stores it", REEL_FOLLOWS_ACTOR, 70, 80, [] {},
       [] {
         int32_t x = 0, y = 0;
         GetActorPos(2, &x, &y);
         EXPECT_EQ(x, 70);
         EXPECT_EQ(y, 80);
       }},
      {"another reel without a place stands at 0, 0", 0, -1, -1, [] { StoreActorPos(2, 30, 40); },
       [] {
         // Starting from 1 shows that the call really wrote the zeros.
         int32_t x = 1, y = 1;
         ObjectAnchorPosition(ActorRecordOf(2)->reelObjects[0], &x, &y);
         EXPECT_EQ(x, 0);
         EXPECT_EQ(y, 0);
       }},
      {"the ghost actor's reel is drawn as a ghost", 0, 5, 5, [] { SetGhostActor(2); },
       [] { EXPECT_EQ(ActorRecordOf(2)->reelObjects[0]->flags & 0x80u, 0x80u); }},
      {"a hidden actor's reel sits at depth -1", 0, 5, 5, [] { HideActor(2); },
       [] { EXPECT_EQ(ActorRecordOf(2)->reelObjects[0]->depth, -1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Build(FilmText("film", 24, {{2, 0, c.word6, kLoop}}));
    // Cleared before the case's own setup, so that the ghost chosen in one case does not mark the
    // reel of a later one.
    SetGhostActor(0);
    c.setup();
    Play("film", c.x, c.y);
    Ticks(3);
    EXPECT_EQ(TakeFatal(), "");
    // Stops the test here, since the checks that follow read through this pointer.
    ASSERT_NE(ActorRecordOf(2)->reelObjects[0], nullptr);
    c.check();
  }
}

TEST_F(Films, AWalkingActorsMoverHidesWhileItsFilmPlays) {
  Build(FilmText("once", 24, {{3, 0, 0, kOnce}}));
  RegisterMover(3);
  Play("once", 5, 5);
  // At one tick a frame the three frames take ticks 1 to 3, so tick 2 falls in the middle of the
  // film, while the five further ticks below reach well past its end.
  Ticks(2);
  EXPECT_EQ(MoverHidden(GetMover(3)), 1);
  Ticks(5);
  EXPECT_EQ(Reels("once").size(), 0u);
  EXPECT_EQ(MoverHidden(GetMover(3)), 0);
  EXPECT_EQ(GetActorPresFilm(3), 0);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Films, AnEscapeSendsTheReelsToTheirEndAndEndsTheSoundColumn) {
  // The door's reel holds its last frame; a frame a second.
  Build(FilmText("esc", 1, {{2, 0, 0, "@f0 @f1 @f2 1 -2"}, {-2, 0, 1, "-3 0 10 10 10 10 10 10 0"}}));
  glimtest::SetEscapeCount(1);
  Play("esc", 5, 5, 0, "escapable_play");
  Ticks(2);
  EXPECT_EQ(Reels("esc"), (std::vector<int>{0, 1}));
  EXPECT_EQ(ActorRecordOf(2)->reelObjects[0]->frame, Handle("f0"));
  // The escape arrives after the block has started the film under ESCAPE_ON, so it is the running
  // reels that have to notice it.
  PlayerEvent(4, POINT{0, 0});
  // The column sleeps out its frame before it sees the escape; the reel shows its last
  // frame when its own frame is out, not the second one.
  Ticks(24);
  // f0 came in tick 1 and lasts 24 ticks, so it gives way in tick 25, within the 26 run by now.
  // Without the escape f1 would stand here.
  EXPECT_EQ(ActorRecordOf(2)->reelObjects[0]->frame, Handle("f2"));
  // The door's reel lives on because its script jumps back to its last frame; the sound column has
  // no such hold and is gone.
  EXPECT_EQ(Reels("esc"), std::vector<int>{0});
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Films, RestoredFilmsJumpToTheirLastFrameAndKeepTheSavedDepth) {
  // The offset -2 stands in word 4 and leads to word 2, @f2, so actor 2's reel stays on its last
  // frame. Actor 3's reel is there to show that a restore for one actor leaves the film's other
  // reels alone.
  Build(FilmText("kept", 24, {{2, -1, 0, "@f0 @f1 @f2 1 -2"}, {3, -1, 0, kOnce}}));
  // A depth worked out from the place would be 8 + 44 = 52 plus a multiple of 1024, which cannot
  // come to 1234, so the check below can only pass with the saved value.
  StoreActorZPos(2, 1234);
  RestoreActorFilm(Handle("kept"), 2, 7, 8);
  // Counted before any pass: the restore makes the reel's process itself, without a script block.
  EXPECT_EQ(Reels("kept"), std::vector<int>{0});  // only actor 2's reel
  Ticks(1);
  EXPECT_EQ(TakeFatal(), "");
  ASSERT_NE(ActorRecordOf(2)->reelObjects[0], nullptr);
  EXPECT_EQ(ActorRecordOf(2)->reelObjects[0]->frame, Handle("f2"));
  EXPECT_EQ(ActorRecordOf(2)->reelObjects[0]->depth, 1234);
}

TEST_F(Films, BadFilmsAndSoundColumnsStopWithTheirTexts) {
  // Jumps in a sound column count like those of a reel. In "10 1 -5 0" the offset stands in word 2
  // and would lead to word -3, before the column. In the long column, -7 stands in word 8 and
  // leads to word 1, just behind the 10, so the column would go round without meeting a frame
  // again.
  struct Case {
    const char* what;
    std::string film;
    const char* text;  // "" for the data file's own corrupt-data stop
  } cases[] = {
      {"a frame rate of 0", "label bad\ndata 0 1 @good_d0 @good_s0\n", ""},
      {"more reels than the film holds", "label bad\ndata 24 3 @good_d0 @good_s0\n", ""},
      {"a description without its seventh word", "label bad\ndata 24 1 @short @good_s0\nlabel short\ndata @f0 1 2 0 0 0\n",
       ""},
      {"a sound column jumping forwards", FilmText("bad", 24, {{-2, 0, 0, "10 1 2 0"}}),
       "Big sound column loop problem (1)"},
      {"a sound column jumping before its start", FilmText("bad", 24, {{-2, 0, 0, "10 1 -5 0"}}),
       "Big sound column loop problem (2)"},
      {"a sound column of skipped commands and a jump back", FilmText("bad", 24, {{-2, 0, 0, "10 2 5 9 7 1 2 1 -7"}}),
       "Sound column runs on without a frame"},
      {"a sound column following a reel the film lacks", FilmText("bad", 24, {{-2, 0, 4, "10 0"}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The good film comes along in every case because the broken ones borrow its labels good_d0
    // and good_s0, so that only the intended part is wrong.
    Build(FilmText("good", 24, {{2, 0, 0, kLoop}}) + c.film);
    Play("bad");
    // Ticks stops as soon as a fatal error is pending, so four passes are only an upper limit.
    Ticks(4);
    const int code = PendingFatalCode();
    const std::string text = TakeFatal();
    // The engine's own asserts stop with code 27 and a text of their own; damage found while
    // reading the data stops with code 5.
    EXPECT_EQ(code, *c.text ? 27 : 5) << text;
    if (*c.text) EXPECT_EQ(text, std::string("Assert Message: ") + c.text);
  }
  // A film handle of 0 is the film player's own stop.
  EXPECT_EQ(FatalOf([] { PlayFilm(0, 0, 0, 0, 0); }), "Assert Message: PlayFilm(): Trying to play NULL film");
  EXPECT_EQ(FatalOf([] { PlayFilmc(0, 0, 0, 0, 0); }), "Assert Message: PlayFilmc(): Trying to play NULL film");
}

TEST_F(Films, AboveTwentyFourFramesASecondAFilmShowsAFrameEveryTick) {
  Build(FilmText("fast", 48, {{2, 0, 0, kOnce}}));
  Play("fast", 5, 5);
  // 24 / 48 is less than one tick, yet a frame lasts at least one: f0 comes in tick 1 and f1 in
  // tick 2, with none skipped to keep up the rate.
  Ticks(2);
  EXPECT_EQ(ActorRecordOf(2)->reelObjects[0]->frame, Handle("f1"));
  EXPECT_EQ(TakeFatal(), "");
}

