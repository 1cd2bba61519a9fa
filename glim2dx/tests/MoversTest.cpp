// The movers: their table, reels, films, depth, brightness and saved records.
#include <string>
#include <vector>

#include "glim2dx/tests/MoverTest.h"
#include "platform/Bytes.h"
#include "platform/Palettes.h"

using movertest::MoverFixture;

namespace {

// The scale runs from 4 at the top edge, y 100, to 1 at the bottom, y 199, so a mover's y decides
// its scale. Brightness is 7 throughout, and the z factor of 2 adds 2 * 1024 to the depth.
const std::string kPath =
    "polygon path id=1 scale=4,1 bright=7,7 zfactor=2 corners=0,100,299,100,299,199,0,199\n";

class Movers : public MoverFixture {
 protected:
  // The script label that `FilmSource` makes for a film, which is what a mover's `anim.script`
  // holds while that film plays.
  DataHandle Script(const std::string& film) { return codeLabels.at(film + "_s"); }
};

}  // namespace

TEST_F(Movers, TheLeadActorHasSlotZeroAndASeventhMoverIsFatal) {
  Build(kPath);
  // Actor -2 stands for the lead actor, whoever that is, and slot 0 is kept for it even while no
  // lead is set.
  EXPECT_EQ(GetMover(-2), MoverSlot(0));  // before the lead actor registered
  SetLeadActor(3);
  EXPECT_EQ(GetMover(3), MoverSlot(0));
  RegisterMover(-2);
  EXPECT_EQ(MoverActor(MoverSlot(0)), 3);
  for (int32_t actor = 10; actor < 15; ++actor) RegisterMover(actor);
  RegisterMover(12);  // already there
  // Actors 10 to 14 fill slots 1 to 5. Registering 12 twice takes no second slot, or 14 would not
  // have fitted.
  EXPECT_EQ(GetMover(14), MoverSlot(5));
  EXPECT_EQ(GetMover(15), nullptr);
  EXPECT_EQ(FatalOf([] { RegisterMover(15); }), "Fatal Message: Too many moving actors");
  EXPECT_EQ(FatalOf([] { GetLiveMover(6); }), "Assert Message: GetLiveMover() - out of range");
  EXPECT_EQ(FatalOf([] { SetMoverInEffect(-1, 1); }), "Assert Message: SetMoverInEffect() - out of range");
  EXPECT_EQ(FatalOf([] { MoverInEffect(6); }), "Assert Message: MoverInEffect() - out of range");
  // The lead is registered but was never stood, so its slot is in range and still gives no live
  // mover.
  EXPECT_EQ(GetLiveMover(0), nullptr);
}

TEST_F(Movers, StandMakesTheObjectOnThePathAtItsScaleAndDepth) {
  Build(kPath);
  MoverRecord* m = StandAt(1, 50, 190);
  ASSERT_TRUE(MoverIsLive(m));
  EXPECT_EQ(GetLiveMover(1), m);
  // The path is held as 0, not as the `id=1` of its polygon line.
  EXPECT_EQ(m->path, 0);
  EXPECT_EQ(MoverScale(m), 1);  // the foot of the path
  EXPECT_EQ(m->object->depth, 190 + 1024 * 2);
  EXPECT_EQ(m->film, Film("stand"));
  // The picture is 16 wide with its anchor 8 from the left, so x 50 puts the left edge at 42.
  EXPECT_EQ(ObjectLeft(m->object), 42);
  EXPECT_EQ(ObjectBottom(m->object), 190);
  HideMover(m);
  EXPECT_EQ(m->object->depth, -1);
  UnHideMover(m);
  EXPECT_EQ(m->object->depth, 190 + 1024 * 2);
  // Stood again while live: placed, at the scale of its new place.
  Run("stand_code", {1, 60, 102, 0});
  EXPECT_EQ(m->x, 60);
  EXPECT_EQ(m->y, 102);
  EXPECT_EQ(MoverScale(m), 4);
  EXPECT_EQ(TakeFatal(), "");
  // Without walk reels no process can start.
  RegisterMover(2);
  // Actor 2 is registered without `GiveReels`, so the fatal comes up inside the scheduled
  // processes and is picked up with `TakeFatal` after the ticks.
  Begin("stand_code", {2, 50, 150, 0});
  Ticks(3);
  EXPECT_EQ(TakeFatal(), "Assert Message: Starting actor process without walk reels");
}

TEST_F(Movers, AScaleChangeTakesTheScalingReelWhereOneWasDeclared) {
  Build(kPath);
  MoverRecord* m = StandAt(1, 50, 150);
  // The array is indexed by direction and its last entry, for `DIR_UP`, is 0, so walking up falls
  // back to the ordinary walk reel.
  const int32_t b[4] = {Film("walk_b"), Film("walk_b"), Film("walk_b"), 0};
  ScalingReels(1, 4, 1, b);  // leaving 4 for a smaller scale
  struct Row {
    int32_t from, to, direction;
    const char* script;
  } rows[] = {
      {4, 3, DIR_RIGHT, "walk_b"},  {4, 3, DIR_UP, "walk_a"},  // no reel for that direction
      {4, 5, DIR_RIGHT, "walk_a"},                             // upwards: none declared
      {3, 2, DIR_RIGHT, "walk_a"},  {12, 11, DIR_RIGHT, "walk_a"}, {4, 12, DIR_RIGHT, "walk_a"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.from) + " to " + std::to_string(r.to));
    m->filmOnce = 0;
    // The scale being left is written straight into the mover, since the call compares it with
    // `r.to` to choose a scaling reel. Going from 4 to 3 matches the declared entry; from 4 to 5
    // or from 3 to 2 does not.
    m->scale = r.from;
    SetMoverWalkReel(m, r.direction, r.to, 0);
    EXPECT_EQ(m->anim.script, Script(r.script));
    EXPECT_EQ(MoverScale(m), r.to);
    EXPECT_EQ(MoverDirection(m), r.direction);
  }
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Movers, ANewWalkReelKeepsTheStridesPhase) {
  Build(kPath);
  MoverRecord* m = StandAt(1, 50, 150);
  for (int32_t phase : {0, 3, 5}) {
    SCOPED_TRACE(phase);
    m->stepCounter = phase;
    const int32_t b[4] = {Film("walk_b"), Film("walk_b"), Film("walk_b"), Film("walk_b")};
    SetMoverWalkReels(m, 2, b);
    // The previous round left the mover at scale 2; going back to 1 makes the next call a real
    // change of reel.
    m->scale = 1;
    SetMoverWalkReel(m, DIR_RIGHT, 2, 0);
    StepAnimScript(&m->anim);
    // The new reel starts at the stride's step, not at its beginning: with `stepCounter` 3 the
    // first frame shown is `fb3`.
    EXPECT_EQ(m->object->frame, codeLabels.at("fb" + std::to_string(phase)));
  }
  // Facing left takes the mirrored reel's description.
  SetMoverWalkReel(m, DIR_LEFT, 1, 1);
  // `walk_left` uses the same frames as `walk_a`; only its description flags differ, 0x11 against
  // 0x01, so the flip has to come from the description.
  EXPECT_TRUE(m->object->flags & OBJECT_FLIPPED_X);
  SetMoverWalkReel(m, DIR_RIGHT, 1, 1);
  EXPECT_FALSE(m->object->flags & OBJECT_FLIPPED_X);
}

TEST_F(Movers, TheBrightnessStepsOnceATickTowardsTheFloors) {
  Build(kPath);
  const DataHandle palette = codeLabels.at("pal");
  AllocPalette(palette);
  SetBackgroundPalette(palette);
  int32_t n = 0;
  uint32_t colours[256];
  // An unscaled copy of the colours, against which the scaled palette entries are compared below.
  ASSERT_TRUE(ReadPaletteData(palette, n, colours));
  RegisterMover(1);
  // Eight colours from 237 on. The array starts at colour 1, so they are entries 236 to 243, and
  // the checks below use both ends and the entry just under them.
  SetMoverPalette(GetMover(1), 237, 8);
  MoverRecord* m = StandAt(1, 50, 150);
  EXPECT_EQ(m->brightness, 7);  // taken at once the first time
  // The floor asks for 7, so from 3 the ticks give 4, 5, 6 and 7, and then it stays there.
  m->brightness = 3;
  std::vector<int32_t> seen;
  for (int i = 0; i < 5; ++i) {
    Tick();
    seen.push_back(m->brightness);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{4, 5, 6, 7, 7}));
  EXPECT_EQ(FindPalette(palette)->colours[236], ScaleColour(colours[236], 7));
  EXPECT_EQ(FindPalette(palette)->colours[235], colours[235]);  // below the range
  SetMoverBrightness(m, 2);
  EXPECT_EQ(FindPalette(palette)->colours[243], ScaleColour(colours[243], 2));
  // The call scales the palette at once but leaves the mover's own brightness alone, so the two
  // can differ.
  EXPECT_EQ(m->brightness, 7);
}

TEST_F(Movers, FilmsReplaceTheWalkReelAndGiveWayToItAgain) {
  Build(kPath);
  MoverRecord* m = StandAt(1, 50, 150);
  SetMoverFilm(m, Film("walk_b"), 1);  // saving the stand reel
  EXPECT_EQ(m->savedFilm, Film("stand"));
  EXPECT_EQ(m->filmPlaying, 1);
  // The first frame is on the object as soon as the film is set, without waiting for a tick.
  EXPECT_EQ(m->object->frame, codeLabels.at("fb0"));
  SetMoverFilm(m, 0, 2);  // the saved film back
  EXPECT_EQ(m->film, Film("stand"));
  // With no film and mode 0 nothing saved is brought back; the reel for the current scale and
  // direction is.
  SetMoverFilm(m, 0, 0);  // no film: the walk reel
  EXPECT_EQ(m->filmPlaying, 0);
  EXPECT_EQ(m->anim.script, Script("walk_a"));
  // Mode 3 plays once while walking, then the walk reel comes back.
  SetMoverFilm(m, Film("once"), 3);
  EXPECT_EQ(m->filmOnce, 1);
  // The film has two frames and then its end mark, so three moves are enough to play it out and
  // bring the walk reel back.
  for (int i = 0; i < 3; ++i) MoveMoverTo(m, 50 + i, 150, 0);
  EXPECT_EQ(m->filmOnce, 0);
  EXPECT_EQ(m->anim.script, Script("walk_a"));
  EXPECT_EQ(TakeFatal(), "");
  // Nothing was registered in this slot, so it has no object to animate.
  MoverRecord* none = MoverSlot(3);
  EXPECT_EQ(FatalOf([&] { SetMoverFilm(none, Film("stand"), 0); }),
            "Assert Message: Altering null moving actor's animation script");
}

TEST_F(Movers, ReelsAreCheckedAndLockedWithinTheirFiles) {
  Build(kPath);
  MoverRecord* m = StandAt(1, 50, 150);
  const uint32_t end = static_cast<uint32_t>(files[interptest::kCodeFile].bytes.size());
  // The first handle leaves eight bytes of the file, too few for a film's header of two numbers
  // and two handles. The second entry is no reel, the third names a file that does not exist.
  const int32_t bad[4] = {static_cast<int32_t>(MakeHandle(interptest::kCodeFile, end - 8)), 0,
                          static_cast<int32_t>(MakeHandle(60, 0)), 0};
  // Setting reels does not check them; a bad handle is found only when its reel is taken into use.
  SetMoverWalkReels(m, 7, bad);
  struct Row {
    int32_t direction, scale;
    const char* text;
  } rows[] = {
      {4, 1, "Assert Message: SetMoverWalkReel() - out of range scale or reel"},
      {0, 16, "Assert Message: SetMoverWalkReel() - out of range scale or reel"},
      {1, 7, "Assert Message: SetMoverWalkReel() - no reel"},
      {0, 7, "File longname.dat is corrupt!"},  // fatal 5: past the end of file 4
      // A handle of no file: the lock itself says so, before the reel can.
      {2, 7, "Assert Message: LockMem(): Invalid data handle"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Puts the mover back where it started, so that a row at scale 7 is a change of scale and
    // really looks up its reel.
    m->scale = 1;
    m->filmOnce = 0;
    const std::string text = FatalOf([&] { SetMoverWalkReel(m, r.direction, r.scale, 0); });
    EXPECT_NE(text.find(r.text), std::string::npos) << text;
  }
  const int32_t films[4] = {1, 2, 3, 4};
  EXPECT_EQ(FatalOf([&] { SetMoverStandReels(m, 0, films); }), "Assert Message: SetMoverStandReels() - out of range scale");
  EXPECT_EQ(FatalOf([&] { SetMoverTalkReels(m, 16, films); }), "Assert Message: SetMoverTalkReels() - out of range scale");
  // Identical declarations do not replace one another: each takes an entry, so `kScalingReels` of
  // them fill the table and the next is fatal.
  for (int i = 0; i < kScalingReels; ++i) ScalingReels(1, 2, 0, films);
  EXPECT_EQ(FatalOf([&] { ScalingReels(1, 2, 0, films); }), "Assert Message: Scaling reels limit reached!");
}

TEST_F(Movers, SavedMoversHoldTheReelsOfScalesElevenToFifteenOnly) {
  Build(kPath);
  MoverRecord* m = StandAt(1, 50, 150);
  HideMover(m);
  for (int32_t s = 1; s <= kMoverScales; ++s) {
    // Numbers that spell out scale and direction, such as 1503 for scale 15, direction 3. They are
    // not film handles, so nothing may play them, and no tick follows.
    const int32_t w[4] = {100 * s, 100 * s + 1, 100 * s + 2, 100 * s + 3};
    const int32_t st[4] = {200 * s, 0, 0, 0};
    const int32_t t[4] = {0, 0, 0, 300 * s};
    SetMoverWalkReels(m, s, w);
    SetMoverStandReels(m, s, st);
    SetMoverTalkReels(m, s, t);
  }
  // Filled with 0xEE so that the zero read from slot 0's record must have been written by
  // `SaveMovers`.
  std::vector<uint8_t> saved(kSavedMoverBytes * kMovers, 0xEE);
  SaveMovers(saved.data());
  const uint8_t* r = saved.data() + kSavedMoverBytes;  // actor 1 is in slot 1
  EXPECT_EQ(ReadU32(r), 1u);
  EXPECT_EQ(ReadU32(r + 4), 1u);
  EXPECT_EQ(ReadU32(r + 8), 50u);
  EXPECT_EQ(ReadU32(r + 12), 150u);
  EXPECT_EQ(ReadU32(r + 16), static_cast<uint32_t>(Film("stand")));
  EXPECT_EQ(ReadU32(r + 20), 1u);
  EXPECT_EQ(ReadU32(r + 24), 1100u);        // walk, scale 11, direction 0
  // Five scales of four 4-byte reels take 80 bytes, so the walk reels run from 24 to 103 and this
  // is their last entry, at 100. The stand reels follow at 104 and the talk reels at 184.
  EXPECT_EQ(ReadU32(r + 24 + 79 - 3), 1503u);  // walk, scale 15, direction 3
  EXPECT_EQ(ReadU32(r + 104), 2200u);
  EXPECT_EQ(ReadU32(r + 184 + 12), 3300u);
  EXPECT_EQ(ReadU32(saved.data()), 0u);  // slot 0: no object
  // The restore takes those reels back and keeps the running game's below them.
  for (int s = 0; s < kMoverScales; ++s) m->walkReels[s][0] = 7;
  RestoreMovers(saved.data());
  // `walkReels` counts scales from 0, so index 10 is scale 11, the first one saved. Index 9, scale
  // 10, keeps the 7 written just before the restore.
  EXPECT_EQ(m->walkReels[10][0], 1100);
  EXPECT_EQ(m->walkReels[14][3], 1503);
  EXPECT_EQ(m->walkReels[9][0], 7);
  EXPECT_EQ(m->talkReels[12][3], 3900);
}
