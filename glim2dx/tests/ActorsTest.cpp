// The actor table, on the sample set's master data (four actors) or a larger table.
#include <functional>
#include <string>
#include <vector>

#include "glim2dx/tests/FilmTest.h"
#include "glim2dx/tests/InterpretTest.h"
#include "platform/ClipRects.h"
#include "runtime/Actors.h"
#include "runtime/DisplayObjects.h"

using interptest::InterpretFixture;

namespace {

// Each test drives the actor table directly through its accessors. The set-up runs the interpreter
// fixture's own first, loads a script that only halts and then prepares the object pool from which
// Shown takes its display objects. FatalOf and TakeFatal hand back the text of a fatal message,
// and an empty text means that none was raised.
class Actors : public InterpretFixture {
 protected:
  void SetUp() override {
    InterpretFixture::SetUp();
    LoadScript("HALT");
    InitObjectPool();
  }
  // An object showing a frame over x0..x1, y0..y1.
  DisplayObject* Shown(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return interptest::ShownObject(x0, y0, x1, y1); }
};

}  // namespace

TEST_F(Actors, EveryAccessorTakesOneToNAndNamesItselfOtherwise) {
  ASSERT_EQ(ActorCount(), 9);
  const int32_t last = ActorCount();
  struct Row {
    // The message without the "Assert Message: " prefix, which is added at the comparison. It also
    // serves as the trace label and, for two rows, decides whether -2 is tried.
    const char* text;
    int32_t lowest;  // the smallest number it accepts
    std::function<void(int32_t)> call;
  };
  int32_t x = 0, y = 0;
  const std::vector<Row> rows = {
      {"SetActorRGB() - illegal actor number", 0, [](int32_t a) { SetActorRGB(a, 1); }},
      {"GetActorRGB() - illegal actor number", -1, [](int32_t a) { GetActorRGB(a); }},
      {"SetActorZfactor() - illegal actor number", 1, [](int32_t a) { SetActorZfactor(a, 1); }},
      {"GetActorZfactor() - illegal actor number", 1, [](int32_t a) { GetActorZfactor(a); }},
      {"GetActorLeft() - illegal actor number", 1, [](int32_t a) { GetActorLeft(a); }},
      {"GetActorRight() - illegal actor number", 1, [](int32_t a) { GetActorRight(a); }},
      {"GetActorTop() - illegal actor number", 1, [](int32_t a) { GetActorTop(a); }},
      {"GetActorBottom() - illegal actor number", 1, [](int32_t a) { GetActorBottom(a); }},
      {"GetActorMidTop: unkown actor", 1, [&](int32_t a) { GetActorMidTop(a, &x, &y); }},
      {"HideActor() - illegal actor number", 1, [](int32_t a) { HideActor(a); }},
      {"ShowActor() - illegal actor number", 1, [](int32_t a) { ShowActor(a); }},
      {"ActorHidden() - illegal actor number", 1, [](int32_t a) { ActorHidden(a); }},
      {"EndActor() - illegal actor number", 1, [](int32_t a) { EndActor(a); }},
      {"StoreActorPresFilm() - illegal actor number", 1, [](int32_t a) { StoreActorPresFilm(a, 1, 0, 0); }},
      {"GetActorPresFilm() - illegal actor number", 1, [](int32_t a) { GetActorPresFilm(a); }},
      {"GetActorFilmNumber() - illegal actor number", 1, [](int32_t a) { GetActorFilmNumber(a); }},
      {"StoreActorReel() - illegal actor number", 1, [](int32_t a) { StoreActorReel(a, 1, nullptr); }},
      {"NotPlayingReel() - illegal actor number", 1, [](int32_t a) { NotPlayingReel(a, 1); }},
      {"ActorReelPlaying() - illegal actor number", 1, [](int32_t a) { ActorReelPlaying(a, 1); }},
      {"SetActorPlayFilm() - illegal actor number", 1, [](int32_t a) { SetActorPlayFilm(a, 1); }},
      {"GetActorPlayFilm() - illegal actor number", 1, [](int32_t a) { GetActorPlayFilm(a); }},
      {"SetActorTalkFilm() - illegal actor number", 1, [](int32_t a) { SetActorTalkFilm(a, 1); }},
      {"GetActorTalkFilm() - illegal actor number", 1, [](int32_t a) { GetActorTalkFilm(a); }},
      {"SetActorTalking() - illegal actor number", 1, [](int32_t a) { SetActorTalking(a, 1); }},
      {"ActorIsTalking() - illegal actor number", 1, [](int32_t a) { ActorIsTalking(a); }},
      {"SetActorLatestFilm() - illegal actor number", 1, [](int32_t a) { SetActorLatestFilm(a, 1); }},
      {"GetActorLatestFilm() - illegal actor number", 1, [](int32_t a) { GetActorLatestFilm(a); }},
      {"UpdateActorEsc() - illegal actor number", 1, [](int32_t a) { UpdateActorEsc(a, 1); }},
      {"ActorEsc() - illegal actor number", 1, [](int32_t a) { ActorEsc(a); }},
      {"ActorEev() - illegal actor number", 1, [](int32_t a) { ActorEev(a); }},
      {"StoreActorSteps() - illegal actor number", 1, [](int32_t a) { StoreActorSteps(a, 1); }},
      {"GetActorSteps() - illegal actor number", 1, [](int32_t a) { GetActorSteps(a); }},
      {"StoreActorPos() - illegal actor number", 1, [](int32_t a) { StoreActorPos(a, 1, 1); }},
      {"GetActorPos: unkown actor", 1, [&](int32_t a) { GetActorPos(a, &x, &y); }},
      {"StoreActorZPos() - illegal actor number", 1, [](int32_t a) { StoreActorZPos(a, 1); }},
      {"GetActorZPos() - illegal actor number", 1, [](int32_t a) { GetActorZPos(a); }},
      {"IncLoopCount() - illegal actor number", 1, [](int32_t a) { IncLoopCount(a); }},
      {"GetLoopCount() - illegal actor number", 1, [](int32_t a) { GetLoopCount(a); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Both ends of the accepted range and 1 in between: 0, 1 and 9 for SetActorRGB, -1, 1 and 9
    // for GetActorRGB, and 1 twice and then 9 for the others.
    for (int32_t a : {r.lowest, 1, last}) {
      EXPECT_EQ(FatalOf([&] { r.call(a); }), "") << a;
      if (a == last) NotPlayingReel(last, 1);  // the reel stored above goes again
    }
    // For a row whose lowest is 1 these are 0, 10 and -2. SetActorRGB is tried at -1 and 10.
    for (int32_t a : {r.lowest - 1, last + 1, -2}) {
      // The colour calls are not tried at -2. For GetActorRGB the number below its lowest is -2 as
      // well, so 10 is the only number it has to refuse here.
      if (a == -2 && r.lowest != 1) continue;
      // GetActorMidTop and GetActorPos accept -2 as the lead actor, so it raises no message there.
      // The search relies on the spelling used in those two messages, so a changed spelling in the
      // rows would bring -2 back in.
      if (a == -2 && std::string(r.text).find("unkown") != std::string::npos) continue;
      EXPECT_EQ(FatalOf([&] { r.call(a); }), std::string("Assert Message: ") + r.text) << a;
    }
  }
}

TEST_F(Actors, TheDefaultColourStandsForActorsWithoutTheirOwn) {
  // Actor 0 is the slot for the default when setting, while -1 reads it back.
  SetActorRGB(0, 0x112233);
  SetActorRGB(2, 0x445566);
  EXPECT_EQ(GetActorRGB(-1), 0x112233);
  // Actor 1 has no colour of its own, so the default answers; actor 2 below keeps its own.
  EXPECT_EQ(GetActorRGB(1), 0x112233);
  EXPECT_EQ(GetActorRGB(2), 0x445566);
  EXPECT_EQ(ActorRecordOf(1)->colour, 0);  // setting the default touched no actor
}

TEST_F(Actors, EdgesComeFromTheReelObjectsShowingAFrameOrFromTheMover) {
  // With neither a reel nor a mover, each edge is 0 and no message is raised.
  EXPECT_EQ(GetActorLeft(1), 0);
  EXPECT_EQ(GetActorRight(1), 0);
  EXPECT_EQ(GetActorTop(1), 0);
  EXPECT_EQ(GetActorBottom(1), 0);
  StoreActorReel(1, 101, Shown(10, 20, 30, 40));
  StoreActorReel(1, 102, Shown(25, 5, 60, 35));
  DisplayObject* blank = Shown(0, 0, 100, 100);
  // Frame 0 shows nothing. If this object counted, its 0..100 box would move all four edges.
  blank->frame = 0;
  StoreActorReel(1, 103, blank);
  // The edges enclose both showing objects: left is the smaller of 10 and 25, right the larger of
  // 30 and 60, top the smaller of 20 and 5, bottom the larger of 40 and 35.
  EXPECT_EQ(GetActorLeft(1), 10);
  EXPECT_EQ(GetActorRight(1), 60);
  EXPECT_EQ(GetActorTop(1), 5);
  EXPECT_EQ(GetActorBottom(1), 40);
  int32_t x = 0, y = 0;
  GetActorMidTop(1, &x, &y);
  // Halfway between left 10 and right 60; y is the top edge.
  EXPECT_EQ(x, 35);
  EXPECT_EQ(y, 5);
  // A mover answers for its actor, and -2 reaches the lead actor's without a check.
  SetLeadActor(1);
  RegisterMover(1);
  MoverRecord* m = GetMover(1);
  // The reels stored above are still in place, so a left edge of 102 instead of 10 shows that the
  // mover's object takes precedence. The object's box differs from the mover's own position, which
  // tells the two sources apart below.
  m->object = Shown(102, 104, 103, 105);
  m->x = 100;
  m->y = 101;
  EXPECT_EQ(GetActorLeft(1), 102);
  EXPECT_EQ(GetActorBottom(1), 105);
  // The position is the mover's x and y, not a corner of its object.
  GetActorPos(-2, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 101);
  GetActorMidTop(-2, &x, &y);
  // The middle of 102 and 103 in whole numbers: 205 / 2 gives 102.
  EXPECT_EQ(x, 102);
  EXPECT_EQ(y, 104);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Actors, ReelSlotsFillAndEmptyWithThePresentFilm) {
  StoreActorPresFilm(2, 500, 7, 8);
  EXPECT_EQ(GetActorPresFilm(2), 500);
  EXPECT_EQ(GetActorFilmNumber(2), 1);
  // An actor has six reel slots, and a reel takes one even when its object is null.
  EXPECT_EQ(FatalOf([&] { for (int32_t r = 1; r <= 6; ++r) StoreActorReel(2, r, nullptr); }), "");
  EXPECT_EQ(FatalOf([&] { StoreActorReel(2, 7, nullptr); }), "Assert Message: StoreActorReel(): too many reels");
  EXPECT_EQ(ActorReelPlaying(2, 3), 1);
  // A reel that is not there changes nothing; the last one ends the film.
  NotPlayingReel(2, 99);
  EXPECT_EQ(GetActorPresFilm(2), 500);
  // The film stays present while a single reel is left; reel 6, removed next, is what ends it.
  for (int32_t r = 1; r <= 5; ++r) NotPlayingReel(2, r);
  EXPECT_EQ(GetActorPresFilm(2), 500);
  NotPlayingReel(2, 6);
  EXPECT_EQ(GetActorPresFilm(2), 0);
  EXPECT_EQ(ActorReelPlaying(2, 3), 0);
  // With no reel at all a stray one still clears the film.
  StoreActorPresFilm(2, 501, 0, 0);
  NotPlayingReel(2, 99);
  EXPECT_EQ(GetActorPresFilm(2), 0);
  EndActor(2);
  // The number was 1 after film 500. Film 501 and EndActor bring it to 3, so clearing a film
  // through its last reel does not add to it.
  EXPECT_EQ(GetActorFilmNumber(2), 3);
}

// Storing a film empties the actor's reel slots and blanks what they showed, so a film's reels
// have to be stored after the film itself. In the opposite order they would be dropped, as reel 11
// is here.
TEST_F(Actors, ANewPresentFilmBlanksTheOldReelsObjects) {
  DisplayObject* o = Shown(0, 0, 9, 9);
  StoreActorReel(3, 11, o);
  StoreActorPresFilm(3, 600, 1, 2);
  EXPECT_FALSE(ObjectShowsFrame(o));
  EXPECT_EQ(ActorReelPlaying(3, 11), 0);
  EXPECT_EQ(ActorRecordOf(3)->filmX, 1);
  EXPECT_EQ(ActorRecordOf(3)->filmY, 2);
}

TEST_F(Actors, HidingATaggedActorRaisesItsEventsAndHidesItsMover) {
  // Actor 2 is tagged with the code "log" and the default tag text 5. The log code records events
  // in global 0, which the last line reads.
  LoadSource(interptest::EventLogCode("log", 0) + interptest::TaggedActorSource("tagged", {{2, "log", 5}}));
  RegisterTaggedActors(codeLabels.at("tagged"), 1, 0);
  RegisterMover(2);
  SetActorPointed(2, 1);
  // Text 7 replaces the default 5, so the 5 read after hiding shows that the override was dropped.
  SetActorTagText(2, 1, 0, 7);
  HideActor(2);
  EXPECT_EQ(MoverHidden(GetMover(2)), 1);
  EXPECT_EQ(ActorIsPointed(2), 0);
  EXPECT_EQ(ActorHasTagText(2), 0);
  EXPECT_EQ(TaggedActorText(2), 5);  // the default again
  Scheduler();  // as a script's call gives way for the event's code
  ShowActor(2);
  EXPECT_EQ(MoverHidden(GetMover(2)), 0);
  EXPECT_EQ(ActorHidden(2), 0);
  // The second run lets the shown event's code log after the hidden one; the expected log has them
  // in that order.
  Scheduler();
  EXPECT_EQ(Global(0), interptest::EventLog({EVENT_HIDDEN, EVENT_SHOWN}));
}

TEST_F(Actors, EscapeTalkAndStepBookkeeping) {
  glimtest::SetEscapeCount(9);
  UpdateActorEsc(1, 5);
  // A non-zero count marks the actor as escapable and is kept as its escape event. With 0, below,
  // the mark goes and the current count, 9, is stored instead.
  EXPECT_EQ(ActorEsc(1), 1);
  EXPECT_EQ(ActorEev(1), 5);
  UpdateActorEsc(1, 0);
  EXPECT_EQ(ActorEsc(1), 0);
  EXPECT_EQ(ActorEev(1), 9);
  StoreActorSteps(1, 4);
  SetActorLatestFilm(1, 77);
  // Setting the latest film puts the step count back to 0, so the 4 stored just before is gone.
  EXPECT_EQ(GetActorSteps(1), 0);
  EXPECT_EQ(GetActorLatestFilm(1), 77);
  IncLoopCount(1);
  IncLoopCount(1);
  EXPECT_EQ(GetLoopCount(1), 2);
}

TEST_F(Actors, ASceneEndKeepsOnlyTheColours) {
  SetActorRGB(1, 0x10);
  SetActorRGB(0, 0x20);
  SetActorZfactor(1, 3);
  StoreActorPos(1, 4, 5);
  SetLeadActor(1);
  SetGhostActor(1);
  HideActor(1);
  ResetActors();
  EXPECT_EQ(GetActorRGB(1), 0x10);
  EXPECT_EQ(GetActorRGB(-1), 0x20);
  EXPECT_EQ(GetActorZfactor(1), 0);
  EXPECT_EQ(ActorHidden(1), 0);
  // Starting from 1 shows that GetActorPos really writes the zeros.
  int32_t x = 1, y = 1;
  GetActorPos(1, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // The lead actor outlives the reset as well, while the ghost actor does not.
  EXPECT_EQ(LeadActor(), 1);
  EXPECT_FALSE(IsGhostActor(1));
  // A restart clears the colours too.
  InitActors(4);
  // The actor's own 0x10 is gone, and the default 0x20, which InitActors leaves alone, answers for
  // it.
  EXPECT_EQ(GetActorRGB(1), 0x20);
  EXPECT_EQ(ActorRecordOf(1)->colour, 0);
}

TEST_F(Actors, TheLimitIsBelow512) {
  InitMemory();
  EXPECT_EQ(FatalOf([&] { InitActors(512); }), "Assert Message: Sorry, another arbitrary limit - please tell Osric");
  EXPECT_EQ(FatalOf([&] { InitActors(511); }), "");
  EXPECT_EQ(ActorCount(), 511);
}

TEST_F(Actors, SavedRecordsHoldOnlyActorsWithReelObjectsAtMost32) {
  // A film of a reel for each of actors 3 and 9.
  LoadSource(filmtest::PlayBlocks() + filmtest::FilmText("both", 24, {{3, -1, 0, "@f0 @f1 1 -3"}, {9, -1, 0, "@f0 1 -2"}}));
  const int32_t film = static_cast<int32_t>(codeLabels.at("both"));
  // A new pool drops all that was allocated before, so the index, actor table, object pool and
  // playfields are set up again after it. Forty actors leave room for the 33 needed at the end.
  InitMemory();
  ReadIndexFile();  // the files' memory went with the old pool
  InitActors(40);
  InitObjectPool();
  InitPlayfields();
  for (int32_t a : {3, 9}) {
    StoreActorPresFilm(a, film, -5, 300);
    StoreActorReel(a, 1, Shown(0, 0, 1, 1));
    SetActorZfactor(a, a);
    StoreActorZPos(a, 1000 + a);
  }
  HideActor(9);
  StoreActorReel(5, 1, nullptr);  // a reel without an object is not kept
  // Room for exactly the largest number of records, 16 bytes each.
  uint8_t records[kMaxSavedActors * kSavedActorBytes] = {};
  // Actors 3 and 9 are saved; actor 5 has a reel but no object and is left out.
  ASSERT_EQ(SaveActors(records), 2);
  // Low byte first: actor 9 and its Z factor 9, Z position 1009 (0x03F1), hidden 1, the film's
  // handle in four bytes, then x -5 (0xFFFB) and y 300 (0x012C).
  const uint8_t second[kSavedActorBytes] = {9,
                                            0,
                                            9,
                                            0,
                                            0xF1,
                                            0x03,
                                            1,
                                            0,
                                            static_cast<uint8_t>(film),
                                            static_cast<uint8_t>(film >> 8),
                                            static_cast<uint8_t>(film >> 16),
                                            static_cast<uint8_t>(film >> 24),
                                            0xFB,
                                            0xFF,
                                            0x2C,
                                            0x01};
  // Records follow actor order, so actor 9's comes second, at bytes 16 to 31.
  EXPECT_EQ(std::vector<uint8_t>(records + 16, records + 32), std::vector<uint8_t>(second, second + 16));
  // Back: the depths and hiding, and each film started again where it stood.
  ResetActors();
  RestoreActors(2, records);
  EXPECT_EQ(GetActorZfactor(9), 9);
  EXPECT_EQ(ActorHidden(9), 1);
  // Each actor's own reel of the film, at the saved place and depth.
  Scheduler();
  EXPECT_EQ(TakeFatal(), "");
  for (int32_t a : {3, 9}) {
    SCOPED_TRACE(a);
    EXPECT_EQ(GetActorPresFilm(a), film);
    ASSERT_NE(ActorRecordOf(a)->reelObjects[0], nullptr);
    // Actor 3's object stands at 1000 + 3. A hidden actor's object gets depth -1, while its stored
    // Z position, checked next, stays 1009.
    EXPECT_EQ(ActorRecordOf(a)->reelObjects[0]->depth, a == 9 ? -1 : 1003);  // 9 is hidden
    EXPECT_EQ(GetActorZPos(a), 1000 + a);
    EXPECT_EQ(ActorRecordOf(a)->filmX, -5);
    EXPECT_EQ(ActorRecordOf(a)->filmY, 300);
  }
  // The 33rd is one too many.
  for (int32_t a = 1; a <= 33; ++a) StoreActorReel(a, 2, Shown(0, 0, 1, 1));
  // Actors 1 to 33 now each have a reel object, one more than the buffer can take.
  EXPECT_EQ(FatalOf([&] { SaveActors(records); }), "Assert Message: Saving too many actors");
}
