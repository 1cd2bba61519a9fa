// The keyboard, timer, burst, goalie-placement, palette-effect and meter processes on
// objects made by hand, each frame 55 ms on the virtual clock, and the pass-partner
// test on a table of headings.
#include <gtest/gtest.h>

#include <string>

#include "graphics/Camera.h"
#include "graphics/GPalette.h"
#include "host/testing.h"
#include "plans/Selectors.h"
#include "shell/KeyboardController.h"
#include "world/ControlProcesses.h"
#include "MotionProcessTestFixture.h"

namespace {

// Runs processes frame by frame on hand-made objects and checks what they post, how they move
// their owner and when they leave its chain. A test takes a process from its pool, hooks or sets
// it up and attaches it, and Frame then moves the clock and calls the head of the chain. Messages
// are read from the world's queue, which the tests clear themselves, so a count covers the frames
// since the last clearing. The pass-partner test at the end needs no frames and calls the selector
// directly on a table of positions, headings and velocities.
class Control : public MotionWorld {
 protected:
  // The monitor's idle start and counters are static and outlive any one test. Without this reset
  // a test would start in the middle of the repeat cycle the last one left.
  void SetUp() override {
    MotionWorld::SetUp();
    CMonitorKeyboard::idleStart = -1;
    CMonitorKeyboard::movementCounter = 0;
    CMonitorKeyboard::forwardCounter = 0;
  }
  // One frame: the clock on, the world's frame timing, then the owner's chain.
  void Frame(CGameObject* o, int ms = 55) {
    // The clock must move before the timing is updated, and the timing before the chain runs;
    // otherwise the processes would work with the time of the frame before.
    host::test::AdvanceMs(ms);
    world->UpdateFrameTiming();
    // Only the head is called, so a process further down gets its frame from the one before it.
    // The chain may be empty, as a process can take itself off.
    if (CProcess* chain = o->GetMotion()->processChain) chain->Process(0);
  }
  CKeyboardController* MakeKeyboard() {
    CObjectDef d = NullDefinition("keyboard", kTypeKeyboard);
    auto* keyboard = dynamic_cast<CKeyboardController*>(world->CreateObject(d, 86));
    for (uint8_t& m : keyboard->messageMask) m = 1;
    return keyboard;
  }
  // Index 0 is Up, 1 Down, 2 Left and 3 Right, as the held-key cases below use them.
  static int Key(int index) { return GetDefaultKeyMap()[index]; }
};

// ---- the goalie's gain table and placement

TEST_F(Control, TheGainTableFollowsTheFrameRateInStepsOfFour) {
  struct Case {
    float rate, gain;
  } cases[] = {{0, 0.75f},     {3.9f, 0.75f},   {4, 0.29f},     {18.5f, 0.0829f},
               {51.9f, 0.0285f}, {52, 0.0263f}, {500, 0.0263f}, {1e12f, 0.0263f}};
  // A rate picks the entry of its whole quarter: 18.5 / 4 = 4.6 gives entry 4, and 3.9 still gives
  // entry 0. From 52 on the last entry holds, even for 1e12, which no int could take, so the limit
  // has to apply before any conversion.
  for (const Case& c : cases) EXPECT_EQ(TableStepGain(c.rate), c.gain) << c.rate;
}

TEST_F(Control, TheTableStepPlacesTheGoalieByItsArgumentsAndFacesTheObject) {
  // Filled before the table of cases, which copies reference point 3 while it is being built.
  InitFieldReferencePoints();
  CGameObject* rok = Make(6, 20, -100);
  // Each case gets a goalie in a new slot, so no step of an earlier case is left in its chain.
  int slot = 40;
  struct Case {
    const char* what;
    std::vector<uint32_t> words;  // type, then the arguments
    CVector target;
    bool faces;
  } cases[] = {
      {"a point by whole numbers", {15, 0, 10, static_cast<uint32_t>(-140), 6}, {10, -140, 0}, true},
      {"a field reference point", {15, 0, 3, 6}, *FieldReferencePoint(3), true},
      {"another count: the centre", {15, 0, 3}, {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameObject* goalie = Make(slot++, 0, -150);
    CMotion& m = *goalie->GetMotion();
    m.baseSpeed = 100000;  // no speed limit on this step
    m.ScaleForFrame();
    m.heading = {1, 0, 0};
    // The number of words decides their meaning: five give x, y and the slot to face, four a
    // reference point and the slot to face, three neither. The -140 travels as an unsigned word
    // and has to be read back as signed.
    auto in = Words(c.words);
    auto* step = static_cast<CTableStep*>(IDTable.ProcessPool(15)->Acquire());
    step->Hook(goalie, nullptr, in.get(), 0);
    step->Attach();
    const CVector start = m.position;
    Frame(goalie);
    // Read after the frame, because the frame's own timing update came before the step. The goalie
    // covers this fraction of the remaining way, not the whole of it.
    const float g = TableStepGain(world->frameRate);
    const CVector expected = start + (c.target - start) * g;
    EXPECT_NEAR(m.position.x, expected.x, 1e-3f);
    EXPECT_NEAR(m.position.y, expected.y, 1e-3f);
    if (c.faces) {
      CVector toward = rok->GetPosition() - m.position;
      Normalize(toward);
      EXPECT_NEAR(m.heading.x, toward.x, 1e-3f);
      EXPECT_NEAR(m.heading.y, toward.y, 1e-3f);
    } else {
      EXPECT_EQ(m.heading.x, 1.0f);
    }
    // The normal belongs to the new position, so it is looked up on the field's ellipsoid after
    // the move.
    const CVector* n = fieldEllipsoid.NormalAt(m.position);
    EXPECT_NEAR(m.normal.z, n->z, 1e-5f);
    EXPECT_TRUE(step->DropOnBehaviorChange());
  }
}

TEST_F(Control, TheTableStepNeverStepsFurtherThanTheSpeed) {
  CGameObject* goalie = Make(4, 0, 0);
  CMotion& m = *goalie->GetMotion();
  m.baseSpeed = 18;  // one unit a frame
  m.ScaleForFrame();
  // The target is 100 units off. At about 18 frames a second the gain is 0.0829, which asks for
  // some 8.3 units, well over the one unit allowed, so the limit decides.
  auto in = Words({15, 0, 100, 0, 102});
  auto* step = static_cast<CTableStep*>(IDTable.ProcessPool(15)->Acquire());
  step->Hook(goalie, nullptr, in.get(), 0);
  step->Attach();
  const CVector start = m.position;
  Frame(goalie);
  EXPECT_NEAR(Length(m.position - start), m.speed, 1e-4f);
  // The length alone would also fit a step in the wrong direction; this pins it to the side of the
  // target.
  EXPECT_GT(m.position.x, 0.5f * m.speed);
}

// ---- timers

TEST_F(Control, ATimerFiresOnTheFirstFrameLaterThanItsTimeToItsReceiver) {
  CGameObject* owner = Make(40, 0, 0);
  Make(41, 10, 0);
  struct Case {
    const char* what;
    std::vector<uint32_t> words;  // hundredths, message, receiver [, argument]
    // Worked for 25 hundredths: after four frames 220 ms have passed, not yet 250, and the fifth
    // frame at 275 ms fires.
    int framesBefore;             // frames that pass before it fires
    int receiver, message, value;
  } cases[] = {
      {"argument 0: the next later frame", {0, 30, 41}, 0, 41, 30, 0},
      {"a quarter second", {25, 31, 41, 7}, 4, 41, 31, 7},
      {"the message value", {0, 32, 41, MESSAGE_DATA}, 0, 41, 32, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto in = Words(c.words);
    CProcess* timer = IDTable.ProcessPool(18)->Acquire();
    // The last argument is the value of the message that started the process. A timer passes on
    // the 99 only where its own argument is MESSAGE_DATA; otherwise it sends its argument, or 0 if
    // it has none.
    timer->Hook(owner, nullptr, in.get(), 99);
    timer->Attach();
    ClearPosted();
    // The chain runs here without the clock moving. Even a timer of 0 waits for a later time, so
    // it cannot fire in the frame that made it.
    owner->GetMotion()->processChain->Process(0);  // same time: not yet
    EXPECT_EQ(Posted(c.receiver, c.message), 0);
    for (int f = 0; f < c.framesBefore; ++f) Frame(owner);
    EXPECT_EQ(Posted(c.receiver, c.message), 0);
    Frame(owner);
    EXPECT_EQ(Posted(c.receiver, c.message), 1);
    EXPECT_EQ(PostedValue(c.receiver, c.message), c.value);
    EXPECT_FALSE(InChain(owner, 18));  // it ends itself
  }
}

TEST_F(Control, ABroadcastTimerSendsToEveryoneElseWithTheOwnerAsSender) {
  CGameObject* owner = Make(40, 0, 0);
  Make(41, 10, 0);
  Make(42, 20, 0);
  // The owner is activated along with the others, so that its getting nothing is due to its being
  // the sender and not to its being inactive.
  for (int k = 40; k <= 42; ++k) world->Activate(k);
  auto in = Words({0, 0, BROADCAST});
  CProcess* timer = IDTable.ProcessPool(18)->Acquire();
  timer->Hook(owner, nullptr, in.get(), 0);
  timer->Attach();
  ClearPosted();
  Frame(owner);
  EXPECT_EQ(Posted(41, 0), 1);
  EXPECT_EQ(Posted(42, 0), 1);
  EXPECT_EQ(Posted(40, 0), 0);
  const FrameMessages& q = world->MessagesToProcess;
  for (int i = 0; i < q.count; ++i) EXPECT_EQ(q.sender[i], 40);
  EXPECT_EQ(world->clockState, 1);  // message 0 runs the clock
}

TEST_F(Control, TwoTimersStayInTheChainAndEachFiresOnce) {
  CGameObject* owner = Make(40, 0, 0);
  Make(41, 10, 0);
  // The first is due on frame 1. The second waits 200 ms: three frames make 165, the fourth 220,
  // so six frames are enough for both.
  auto soon = Words({0, 30, 41});
  auto later = Words({20, 31, 41});
  for (auto* in : {soon.get(), later.get()}) {
    CProcess* timer = IDTable.ProcessPool(18)->Acquire();
    timer->Hook(owner, nullptr, in, 0);
    timer->Attach();
  }
  int timers = 0;
  for (CProcess* p = owner->GetProcessChain(); p; p = p->next) timers += p->typeId == 18;
  EXPECT_EQ(timers, 2);
  ClearPosted();
  // The queue is not cleared between these frames, so a count of 1 also shows that neither timer
  // fired a second time.
  for (int f = 0; f < 6; ++f) Frame(owner);
  EXPECT_EQ(Posted(41, 30), 1);
  EXPECT_EQ(Posted(41, 31), 1);
  EXPECT_FALSE(InChain(owner, 18));
}

TEST_F(Control, ATimerToNoObjectOrWithAMessageOutsideTheTableSendsNothing) {
  CGameObject* owner = Make(40, 0, 0);
  Make(41, 10, 0);
  world->Activate(41);
  struct Case {
    const char* what;
    // Each row breaks one thing: the receiver's slot is empty, stands for nobody or lies past the
    // table, or the message number is outside its table, where 122 is refused as well as 200. The
    // timer must still end itself in each case.
    std::vector<uint32_t> words;
  } cases[] = {
      {"an empty slot", {0, 30, 50}},
      {"no receiver", {0, 30, 102}},
      {"a slot past the table", {0, 30, 5000}},
      {"message 122", {0, 122, 41}},
      {"a broadcast of message 200", {0, 200, BROADCAST}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto in = Words(c.words);
    CProcess* timer = IDTable.ProcessPool(18)->Acquire();
    timer->Hook(owner, nullptr, in.get(), 0);
    timer->Attach();
    ClearPosted();
    Frame(owner);
    EXPECT_EQ(world->MessagesToProcess.count, 0);
    EXPECT_FALSE(InChain(owner, 18));
  }
  // One only set up, never hooked, has no message at all.
  CProcess* bare = IDTable.ProcessPool(18)->Acquire();
  bare->Init(owner, nullptr);
  bare->Attach();
  ClearPosted();
  Frame(owner);
  EXPECT_EQ(world->MessagesToProcess.count, 0);
}

TEST_F(Control, ATimerThatIsItsOwnNextReportsAndLeaves) {
  CGameObject* owner = Make(40, 0, 0);
  // At 100 hundredths the timer is not due on this frame, so it is the broken chain and not its
  // firing that takes it off.
  auto in = Words({100, 30, 40});
  CProcess* timer = IDTable.ProcessPool(18)->Acquire();
  timer->Hook(owner, nullptr, in.get(), 0);
  timer->Attach();
  // Passing the frame on to the next process would now call the timer itself without end, so it
  // has to notice this first. It leaves the owner with an empty chain and goes back to its pool.
  timer->next = timer;  // a broken chain
  Frame(owner);
  EXPECT_EQ(owner->GetProcessChain(), nullptr);
  EXPECT_EQ(timer->pooled, 1);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Timer Chasing Tail will be Terminated.");
}

// ---- the keyboard

TEST_F(Control, HeldKeysPostForwardAndTurnMessagesThatRepeatEveryEightFrames) {
  CKeyboardController* keyboard = MakeKeyboard();
  CGameObject* dromer = Make(0, 0, 0, kTypeDromer);
  Take<CMonitorKeyboard>(dromer)->Attach();
  struct Case {
    const char* what;
    // Each key sets the flag bit of its index: Down is 0x02 and Left 0x04, together 0x06. Left or
    // Right, alone or with Down, gives message 64 with the direction as its value, and Up alone
    // gives 67.
    std::vector<int> keys;  // key indexes pressed
    int message, value;
    uint16_t flags;
  } cases[] = {
      {"Up", {0}, 67, 0, 0x01},
      {"Left", {2}, 64, 1, 0x04},
      {"Right", {3}, 64, 2, 0x08},
      {"Down and Left", {1, 2}, 64, 3, 0x06},
      {"Down and Right", {1, 3}, 64, 4, 0x0A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With the counters at zero the first frame of a case posts at once, which puts the repeats on
    // frames 9 and 17.
    CMonitorKeyboard::movementCounter = CMonitorKeyboard::forwardCounter = 0;
    for (int k : c.keys) keyboard->KeyDown(Key(k));
    ClearPosted();
    int posted = 0, toKeyboard = 0;
    for (int f = 0; f < 17; ++f) {
      Frame(dromer);
      for (int i = 0; i < world->MessagesToProcess.count; ++i) {
        const FrameMessages& q = world->MessagesToProcess;
        if (q.slot[i] == 0 && q.message[i] == c.message) {
          ++posted;
          EXPECT_EQ(q.value[i], c.value);
        }
        // Message 72 to the keyboard's own slot 86 goes with the forward message only: three times
        // for Up and not at all for the turns.
        toKeyboard += q.slot[i] == 86 && q.message[i] == 72;
      }
      ClearPosted();
      EXPECT_EQ(dromer->GetMotion()->stateFlags, c.flags);
      EXPECT_EQ(dromer->GetMotion()->previousStateFlags, c.flags);
    }
    EXPECT_EQ(posted, 3);  // frames 1, 9 and 17
    EXPECT_EQ(toKeyboard, c.message == 67 ? 3 : 0);
    // A key left down would add its bit to the flags of the next case.
    for (int k : c.keys) keyboard->KeyUp(Key(k));
  }
}

TEST_F(Control, IdleForAHundredAndOneMillisecondsPostsTheIdleMessageAndItsRepeat) {
  MakeKeyboard();
  CGameObject* dromer = Make(0, 0, 0, kTypeDromer);
  Take<CMonitorKeyboard>(dromer)->Attach();
  dromer->GetMotion()->surfaceSpeedFactor = 1.0f;
  std::vector<int> idleFrames;
  for (int f = 1; f <= 20; ++f) {
    ClearPosted();
    Frame(dromer);
    // Idling uses the same message 64 as turning; the value 0 tells it from the turns, which carry
    // 1 to 4.
    if (Posted(0, 64)) {
      EXPECT_EQ(PostedValue(0, 64), 0);
      idleFrames.push_back(f);
    }
  }
  // The first frame starts the wait, 110 ms later it is due; then seven frames of
  // the counter running round (4-10), and the wait begins again (11, due at 13).
  EXPECT_EQ(idleFrames, (std::vector<int>{3, 13}));
}

TEST_F(Control, WithoutAKeyboardControllerNoKeyIsHeld) {
  CGameObject* dromer = Make(0, 0, 0, kTypeDromer);
  dromer->GetMotion()->stateFlags = 0x0F;
  auto* monitor = Take<CMonitorKeyboard>(dromer);
  monitor->Attach();
  EXPECT_EQ(dromer->GetMotion()->stateFlags, 0);
  // Attaching has already cleared the flags once. They are set again so that the frame has to
  // clear them by itself.
  dromer->GetMotion()->stateFlags = 0x0F;
  Frame(dromer);
  EXPECT_EQ(dromer->GetMotion()->stateFlags, 0);
}

// ---- the speed burst

TEST_F(Control, ABurstRisesToItsTargetAndSettlesAtExactlyOne) {
  CGameObject* dromer = Make(0, 0, 0, kTypeDromer);
  CMotion& m = *dromer->GetMotion();
  CRatings* ratings = RatingsOf(dromer);
  ratings->SetRating(kBurstReserveRating, 1.0f);
  auto* burst = Take<CSpeedFactor>(dromer);
  burst->targetFactor = 1.3f;
  burst->Attach();
  // Written after Attach, so the climb starts from 1.01 whatever attaching left there.
  m.surfaceSpeedFactor = 1.01f;
  float highest = 0;
  int frames = 0;
  // The process ends the loop by leaving the chain. The limit of 1000 frames turns a burst that
  // never settles into a failed test instead of a hang.
  while (InChain(dromer, 10) && frames < 1000) {
    Frame(dromer);
    highest = std::max(highest, m.surfaceSpeedFactor);
    ++frames;
  }
  EXPECT_LT(frames, 1000);
  // The factor climbs in steps and may pass the target by part of one, so the peak is held between
  // 1.3 and 1.36, not compared exactly.
  EXPECT_GE(highest, 1.3f);
  EXPECT_LT(highest, 1.3f + 0.06f);
  // Compared exactly: coming down in steps would end near 1, so the factor has to be set to 1
  // outright or each burst would leave a little behind.
  EXPECT_EQ(m.surfaceSpeedFactor, 1.0f);
  EXPECT_EQ(ratings->GetRating(kBurstReserveRating), 0.05f);  // drained to its floor
  EXPECT_EQ(burst->pooled, 1);

  // Taken off early, the factor is put back too.
  auto* again = Take<CSpeedFactor>(dromer);
  again->Attach();
  m.surfaceSpeedFactor = 1.2f;
  again->Detach();
  EXPECT_EQ(m.surfaceSpeedFactor, 1.0f);
}

// ---- palette effects

TEST_F(Control, APaletteEffectIsMadeOnlyForAKnownKindOnABand) {
  CGameObject* owner = Make(40, 0, 0);
  struct Case {
    const char* what;
    int kind, range;
    bool made;
    int effectKind;  // 2 blinker, 3 fader
  } cases[] = {
      {"kind 0", 0, kRangeTheRok, false, 0},    {"kind 5", 5, kRangeTheRok, false, 0},
      {"an empty range", 2, 25, false, 0},      {"kind 1 fades", 1, kRangeTheRok, true, 3},
      {"kind 2 blinks", 2, kRangeTheRok, true, 2}, {"kind 4 fades", 4, kRangeOpen, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* step = Take<CPaletteEffectStep>(owner);
    EXPECT_EQ(step->SetEffect(c.kind, c.range, RGB(255, 0, 0), 1000), c.made);
    // A refusal must leave no effect object behind, so the return value and the pointer have to
    // agree.
    EXPECT_EQ(step->effect != nullptr, c.made);
    if (c.made) {
      EXPECT_EQ(step->effect->kind, c.effectKind);
      if (c.kind == 2) EXPECT_EQ(step->effect->intervalMs, 500);
      EXPECT_EQ(step->endTime, world->currentTime + 1000);
    }
    // The step was never attached, so there is no chain to take it from; it is released directly,
    // whether or not an effect was made.
    step->Release();
  }
}

TEST_F(Control, APaletteEffectRunsForItsTimeThenGivesTheBandBack) {
  CGameObject* owner = Make(40, 0, 0);
  const CPaletteRange band = thePalette->GetRange(kRangeTheRok);
  PALETTEENTRY before[8], during[8], after[8];
  GetPaletteEntries(thePalette->hpalette, band.first, 8, before);
  auto* blink = Take<CPaletteEffectStep>(owner);
  ASSERT_TRUE(blink->SetEffect(2, kRangeTheRok, RGB(255, 0, 0), 700));
  blink->Attach();
  auto* second = Take<CPaletteEffectStep>(owner);
  // The second effect works on another band, so the colours compared below are changed by the
  // blinker alone.
  ASSERT_TRUE(second->SetEffect(3, kRangeOpen, RGB(0, 255, 0), 700));
  second->Attach();
  int effects = 0;
  for (CProcess* p = owner->GetProcessChain(); p; p = p->next) effects += p->typeId == 27;
  EXPECT_EQ(effects, 2);  // both kept
  bool changed = false;
  for (int f = 0; f < 11; ++f) {
    Frame(owner);
    GetPaletteEntries(thePalette->hpalette, band.first, 8, during);
    // One changed frame is enough. A blinker may be back at the old colours on any single frame,
    // so the result is gathered over all of them.
    changed = changed || std::memcmp(before, during, sizeof before) != 0;
  }
  EXPECT_TRUE(changed);
  EXPECT_TRUE(InChain(owner, 27));
  Frame(owner);
  // The eleven frames above make 605 ms, short of 700, and the two here bring it to 715. Both
  // effects were given the same time, so both are gone now.
  Frame(owner);
  EXPECT_FALSE(InChain(owner, 27));
  GetPaletteEntries(thePalette->hpalette, band.first, 8, after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

// ---- the shot camera's charge

TEST_F(Control, TheShotChargeGrowsWithTheRatingAndAimsWhenTheGoalIsInReach) {
  CObjectDef d = NullDefinition("shotcam", kTypeCamera);
  auto* camera = dynamic_cast<CCamera*>(world->CreateObject(d, 25));
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(ShotCamera(), camera);
  CGameObject* shooter = Make(0, 0, -100, kTypeDromer);
  // Rating 5 is the one the charge reads: with 5.0 it grows by (5 + 10) x 55 / 300 = 2.75 a frame.
  RatingsOf(shooter)->SetRating(5, 5.0f);
  world->controlledSlot = 0;
  camera->chargeEnabled = 1;
  camera->reticleMode = 0;
  auto* charge = Take<CShotCharge>(camera);
  charge->Attach();
  EXPECT_EQ(camera->charge, 1);
  // (5 + 10) x elapsed / 300, at most 100; the goal line it attacks is in reach once
  // 10 x charge x 0.12333 + 30 passes the distance to it.
  const CVector& p = shooter->GetPosition();
  // From y = -100 the goal line at -185 is about 85 away when z is near 0, so the charge needed
  // below is about 55 / 1.2333 = 44.6.
  const float toGoal = std::sqrt(p.x * p.x + (p.y + 185) * (p.y + 185) + p.z * p.z);
  const float needed = (toGoal - 30) / (10 * 0.12333f);
  int frames = 0;
  while (camera->reticleMode != 2 && frames < 60) {
    Frame(camera);
    ++frames;
    // Until the aim switches on the charge must still be too small, and after the loop it must be
    // large enough. Together the two checks pin the switch to the first frame that reaches the
    // goal: frame 16 gives 44, frame 17 gives 46.
    if (camera->reticleMode != 2) EXPECT_LE(camera->charge, needed);
  }
  const int elapsed = frames * 55;
  EXPECT_EQ(camera->charge, static_cast<int>(15.0f * static_cast<float>(elapsed) * 0.0033333334f));
  EXPECT_GT(camera->charge, needed);
  for (int f = 0; f < 30; ++f) Frame(camera);
  // Thirty frames more would give well over 100 by the formula, so this shows the upper limit.
  EXPECT_EQ(camera->charge, 100);

  auto* display = Take<CShotPowerDisplay>(camera);
  // Taking the display process from its pool already puts the charge back to 1, before it is
  // attached.
  EXPECT_EQ(camera->charge, 1);
  display->Attach();
  Frame(camera);  // without a heads-up display it only passes on
  EXPECT_TRUE(InChain(camera, 28));
}

// ---- the pass-partner test

TEST_F(Control, ThePassPartnerIsANearNeighbourAheadOnAMeetingLine) {
  // In the first row the owner at (0, 0) and the partner at (10, 0) head for (5, 5), ahead of
  // both, and at equal speeds. In the last row the lines meet at the same point, but behind the
  // owner. A heading along y is refused although its lines do meet, at (0, 15).
  struct Case {
    const char* what;
    CVector hO, vO, at, hC, vC;
    bool found;
    int column, row;
  } cases[] = {
      {"crossing paths", {1, 1, 0}, {0.5f, 0.5f, 0}, {10, 0, 0}, {-1, 1, 0}, {-0.5f, 0.5f, 0}, true, 3, 3},
      {"the partner early, closing fast", {1, 1, 0}, {0.5f, 0.5f, 0}, {10, 0, 0}, {-1, 1, 0}, {-4, 1, 0}, true, 1, 4},
      {"the heading along y", {0, 1, 0}, {0, 0.5f, 0}, {5, 10, 0}, {-1, 1, 0}, {-0.5f, 0.5f, 0}, false, 0, 0},
      {"parallel headings", {1, 1, 0}, {0.5f, 0.5f, 0}, {10, 5, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, false, 0, 0},
      {"no y velocity", {1, 1, 0}, {0.5f, 0, 0}, {10, 0, 0}, {-1, 1, 0}, {-0.5f, 0.5f, 0}, false, 0, 0},
      {"the partner has none", {1, 1, 0}, {0.5f, 0.5f, 0}, {10, 0, 0}, {-1, 1, 0}, {-0.5f, 0, 0}, false, 0, 0},
      {"too far", {1, 1, 0}, {0.5f, 0.5f, 0}, {40, 0, 0}, {-1, 1, 0}, {-0.5f, 0.5f, 0}, false, 0, 0},
      {"behind", {-1, -1, 0}, {-0.5f, -0.5f, 0}, {10, 0, 0}, {-1, 1, 0}, {-0.5f, 0.5f, 0}, false, 0, 0},
  };
  CGameObject* o = Make(0, 0, 0, kTypeDromer);
  CGameObject* n = Make(1, 0, 0, kTypeDromer);
  Make(3, 100, 100, kTypeDromer);  // the other neighbour, far off
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The partner takes the owner's z, so the distance expected below can be worked out from x and
    // y alone.
    n->GetMotion()->position = {c.at.x, c.at.y, o->GetPosition().z};
    CVector h = c.hO;
    Normalize(h);
    o->GetMotion()->heading = h;
    o->GetMotion()->velocity = c.vO;
    h = c.hC;
    Normalize(h);
    n->GetMotion()->heading = h;
    n->GetMotion()->velocity = c.vC;
    // The selector reports its table cell through these two globals. The -1 shows afterwards
    // whether it wrote to them, which it must not do when it finds nobody.
    hitColumn = hitRow = -1;
    float distance = -1;
    CGameObject* partner = PickNearerNeighbour(o, &distance);
    EXPECT_EQ(partner, c.found ? n : nullptr);
    if (c.found) {
      EXPECT_NEAR(distance, std::sqrt(c.at.x * c.at.x + c.at.y * c.at.y), 1e-3f);
      EXPECT_EQ(hitColumn, c.column);
      EXPECT_EQ(hitRow, c.row);
    } else {
      EXPECT_EQ(hitColumn, -1);  // left as it was
    }
  }
}

}  // namespace
