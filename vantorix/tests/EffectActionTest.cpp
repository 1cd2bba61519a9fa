// The sound, palette, explosion and detachable-piece actions in the sample world,
// called through IDTable as a plan's DO_ACTION calls them, with the sample sounds
// played on the headless mix.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "graphics/GPalette.h"
#include "plans/EffectActions.h"
#include "plans/IDTable.h"
#include "plans/Plan.h"
#include "shell/SoundManager.h"
#include "shell/SoundSystem.h"
#include "world/ControlProcesses.h"
#include "world/ObjectKinds.h"
#include "WorldTestFixture.h"

namespace {

// Runs single actions against a started sample world and checks what they leave behind: playing
// channels, processes in an object's chain, queued messages or a model component's flags. SetUp
// builds the world, lets its first behaviours start and loads the sound list. Each test then goes
// through Do, which packs the words into an Instruction and hands it to IDTable with the owner's
// current behaviour and no message. World, sound manager and sound system are shared by all the
// cases of a test, so the loops clear channels or the message queue before each case.
class EffectActions : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    // The base SetUp has to run first, since the copy goes into its folder; overwrite_existing
    // keeps a file already there from failing the copy.
    std::filesystem::copy(std::string(DX_PROGRAM_DIR) + "/Data", dir + "/Data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(world->Init("game.cfg"));
    world->StartMatch();
    world->NewGame();
    world->runState = 1;
    world->ResetForNewGame();
    world->Update();  // the first behaviours start
    // Messages left by the first Update are dropped, so a test starts with an empty queue.
    world->MessagesToProcess.count = 0;
    theSoundManager = new CSoundManager;
    theSoundManager->Init(nullptr);
    ASSERT_NE(theSoundManager->soundList, nullptr);
    // The tests use entries up to index 15, and with a shorter list Entry's at() would throw.
    ASSERT_GE(theSoundManager->soundList->soundCount, 16);
  }
  void TearDown() override {
    delete theSoundManager;
    // The global is cleared as well as deleted, so nothing later can reach the old manager through
    // it.
    theSoundManager = nullptr;
    theSoundSystem.Shutdown();
    WorldFolderTest::TearDown();
  }
  // DO_ACTION's words: the action number, then its arguments.
  static std::unique_ptr<Instruction> Words(const std::vector<uint32_t>& words) {
    auto in = std::make_unique<Instruction>();
    // The count takes in the action number, so {7, 15} gives a count of 2 with the sound's index
    // in arguments[1].
    in->count = static_cast<int16_t>(words.size());
    in->arguments = std::make_unique<PlanCell[]>(words.size());
    for (size_t k = 0; k < words.size(); ++k) in->arguments[k].value = words[k];
    return in;
  }
  // The action run from the set-up of the owner's current behaviour.
  void Do(int slot, const std::vector<uint32_t>& words, uint32_t value = 0) {
    CGameObject* owner = world->ObjectAt(slot);
    ActionSource source{nullptr, owner->GetPlan()->currentBehavior};
    auto in = Words(words);
    IDTable.CallAction(static_cast<int>(words[0]), source, *in, nullptr, value);
  }
  SoundEntry* Entry(int n) { return theSoundManager->soundList->entries.at(static_cast<size_t>(n)); }
  static int Channels() {
    int n = 0;
    // A state of 0 is a free channel; whatever else it holds counts as playing.
    for (const CSoundChannel& c : theSoundSystem.channels) n += c.state != 0;
    return n;
  }
  static void StopAll() {
    for (CSoundChannel& c : theSoundSystem.channels) c.Stop();
  }
  static bool InChain(CGameObject* o, int type) {
    for (CProcess* p = o->GetProcessChain(); p; p = p->next)
      if (p->typeId == type) return true;
    return false;
  }
};

// Each row gives the words and the one entry that should sound. The MESSAGE_DATA row passes no
// group of its own: the 6 given to Do takes its place, and entry 11 plays.
TEST_F(EffectActions, SoundsPlayByIndexOrGroupOnlyFromTheListAndWhileSoundIsOn) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    int played;  // the entry that plays; -1 none
  } cases[] = {
      {"flat: the last sound", {7, 15}, 15},
      {"flat: one past the list", {7, 16}, -1},
      {"flat: a negative index", {7, static_cast<uint32_t>(-1)}, -1},
      {"if on: as it is", {51, 14}, 14},
      {"if on: a negative index", {51, static_cast<uint32_t>(-3)}, -1},
      {"a group", {12, 10}, 15},  // group 10 holds only "Thud"
      {"a group, if on", {13, 9}, 14},
      {"the message value's group", {12, MESSAGE_DATA}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopAll();
    // Entries are put back to loaded because some play in more than one row, such as 15 by index
    // and again by group 10.
    for (SoundEntry* e : theSoundManager->soundList->entries) e->state = kSoundLoaded;
    // An odd volume and pan are planted so that the zeros checked for action 7 must have been
    // written by the action.
    Entry(15)->volume = Entry(15)->pan = -500;
    Do(24, c.words, 6);  // value 6: the buzzer's group
    EXPECT_EQ(Channels(), c.played >= 0 ? 1 : 0);
    if (c.played >= 0) {
      // With every channel just stopped, the new sound is expected in the first one.
      EXPECT_EQ(theSoundSystem.channels[0].entry, Entry(c.played));
      if (c.words[0] == 7) {
        EXPECT_EQ(Entry(c.played)->volume, 0);
        EXPECT_EQ(Entry(c.played)->pan, 0);
      }
    }
  }
  // Sound off: nothing plays, whichever way.
  StopAll();
  theSoundManager->soundOff = 1;
  for (const std::vector<uint32_t>& words : std::vector<std::vector<uint32_t>>{{7, 1}, {12, 2}, {13, 2}, {51, 1}, {55, 1}})
    Do(24, words);
  EXPECT_EQ(Channels(), 0);
}

// The volume falls by 30 for each unit of distance: 100 gives -3000 and 266 gives -7980. At 267
// nothing plays. The listener is the object in the controlled slot, moved away from the owner
// along y.
TEST_F(EffectActions, ASoundAtTheOwnerFadesWithTheDistanceAndIsCutOffPast266) {
  world->controlledSlot = 0;
  CGameObject* listener = world->ObjectAt(0);
  CGameObject* owner = world->ObjectAt(24);
  struct Case {
    float distance;
    bool plays;
    int volume;
  } cases[] = {{0, true, 0}, {100, true, -3000}, {266, true, -7980}, {267, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    StopAll();
    listener->GetMotion()->position = owner->GetPosition() + CVector{0, c.distance, 0};
    // These values can come from no row, so finding 123 and 50 afterwards shows that a sound out
    // of range leaves its entry untouched.
    Entry(2)->volume = 123;
    Entry(2)->pan = 50;
    Do(24, {55, 2});
    EXPECT_EQ(Channels(), c.plays ? 1 : 0);
    EXPECT_EQ(Entry(2)->volume, c.plays ? c.volume : 123);
    EXPECT_EQ(Entry(2)->pan, c.plays ? 0 : 50);
  }
}

TEST_F(EffectActions, APaletteEffectStartsOnlyWhenItCanRun) {
  CGameObject* owner = world->ObjectAt(24);
  // A first argument of 0 starts nothing, while 2 and 3 below do with the same last two arguments.
  Do(24, {63, 0, kRangeTheRok, 255, 1000});
  EXPECT_FALSE(InChain(owner, 27));
  Do(24, {63, 2, 25, 255, 1000});  // an empty range
  EXPECT_FALSE(InChain(owner, 27));
  // Read after the two refusals, so the drop of 2 checked below belongs to the two starts alone.
  // They also show that one owner can carry two effects at once.
  const int free = IDTable.ProcessPool(27)->FreeCount();
  Do(24, {63, 2, kRangeTheRok, 255, 1000});
  Do(24, {63, 3, kRangeOpen, 255, 1000});
  int effects = 0;
  for (CProcess* p = owner->GetProcessChain(); p; p = p->next) effects += p->typeId == 27;
  EXPECT_EQ(effects, 2);
  EXPECT_EQ(IDTable.ProcessPool(27)->FreeCount(), free - 2);
}

TEST_F(EffectActions, AnExplosionNeedsASenderInTheTable) {
  CExplosion* explosion = dynamic_cast<CExplosion*>(world->ObjectAt(kExplosionSlot));
  ASSERT_NE(explosion, nullptr);
  // From a behaviour's set-up there is no message, so no sender.
  for (uint32_t n : {94u, 100u, 101u, 102u}) Do(24, {n});
  EXPECT_FALSE(InChain(explosion, 32));
  EXPECT_EQ(explosion->liveCount, 0);
}

TEST_F(EffectActions, APieceFliesOffItsOwnersModelAndComesBack) {
  CGameObject* dromer = world->ObjectAt(1);
  CGameObject* piece = world->ObjectAt(kPieceSlots + 1);
  ASSERT_NE(piece, nullptr);
  ASSERT_GT(dromer->componentCount, kPieceComponent);
  // Without this the component's world frame, from which the expected starting point is taken,
  // might not match where the dromer stands.
  dromer->Render();  // the components' world frames
  CVector origin;
  dromer->components[kPieceComponent].world.TransformPoint(0, 0, 0, origin);
  // Velocities are per frame, so the limit of 30 a second depends on the rate. At 18 frames a
  // still dromer's launch of 1 is 18 a second and passes; at 60 it would be 60, so it is halved to
  // 0.5. Skating multiplies the sideways part by four, 0.1 to 0.4. The falling row comes to 1.667
  // a frame, exactly 30 a second, and still goes upwards.
  struct Case {
    const char* what;
    CVector velocity;  // the dromer's, per frame
    float rate;
    CVector launch;    // the piece's, per frame
  } cases[] = {
      {"from a still dromer: straight up", {0, 0, 0}, 18, {0, 0, 1}},
      {"at 60 frames a second: held to 30 a second", {0, 0, 0}, 60, {0, 0, 0.5f}},
      {"from a skating dromer", {0.1f, 0.05f, 0}, 18, {0.4f, 0.2f, 1}},
      {"falling fast", {0, 0, -1}, 18, {0, 0, 3 * 30.0f / 18 / 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world->frameRate = c.rate;
    dromer->GetMotion()->velocity = c.velocity;
    world->MessagesToProcess.count = 0;
    Do(1, {105});
    EXPECT_TRUE(dromer->components[kPieceComponent].flags & kComponentOffModel);
    const CMotion& m = *piece->GetMotion();
    EXPECT_NEAR(m.position.x, origin.x, 1e-4f);
    EXPECT_NEAR(m.position.y, origin.y, 1e-4f);
    EXPECT_NEAR(m.position.z, origin.z, 1e-4f);
    EXPECT_NEAR(m.velocity.x, c.launch.x, 1e-5f);
    EXPECT_NEAR(m.velocity.y, c.launch.y, 1e-5f);
    EXPECT_NEAR(m.velocity.z, c.launch.z, 1e-5f);
    // Speed per frame times frames a second gives the speed a second; the small allowance is for
    // float rounding.
    EXPECT_LE(std::sqrt(Dot(m.velocity, m.velocity)) * c.rate, 30.0f + 1e-3f);
    // Action 105 only queues message 17 for the piece; its plan does not change until
    // DispatchMessages runs.
    ASSERT_EQ(world->MessagesToProcess.count, 1);
    EXPECT_EQ(world->MessagesToProcess.slot[0], kPieceSlots + 1);
    EXPECT_EQ(world->MessagesToProcess.message[0], 17);
    world->DispatchMessages();  // the frame's end: the piece's plan hears it
    EXPECT_EQ(piece->GetPlan()->currentIndex, 1);  // "Loose"
    // Emptied again so that the count of 1 below covers action 107 alone.
    world->MessagesToProcess.count = 0;
    Do(1, {107});
    EXPECT_FALSE(dromer->components[kPieceComponent].flags & kComponentOffModel);
    ASSERT_EQ(world->MessagesToProcess.count, 1);
    EXPECT_EQ(world->MessagesToProcess.message[0], 64);
    world->DispatchMessages();
    EXPECT_EQ(piece->GetPlan()->currentIndex, 0);  // "Worn" again
  }
  // The rok has no piece.
  world->MessagesToProcess.count = 0;
  Do(6, {105});
  Do(6, {107});
  EXPECT_EQ(world->MessagesToProcess.count, 0);
}

// The pieces are objects of the world too: a world holding more objects than the
// piece's slot number still lets the piece fly off.
TEST_F(EffectActions, APieceFliesOffInAWorldOfMoreObjectsThanItsSlot) {
  CObjectDef filler = NullDefinition("filler");
  // Only empty slots are filled, so the dromer and its piece stay as they were. The loop stops
  // once the count passes the piece's slot number, or when the slots run out, which the assertion
  // after it catches.
  for (int slot = 0; slot < kObjectSlots && world->objectCount <= kPieceSlots + 1; ++slot)
    if (!world->ObjectAt(slot)) world->AddObject(slot, new CGameObject(slot, filler));
  ASSERT_GT(world->objectCount, kPieceSlots + 1);
  CGameObject* dromer = world->ObjectAt(1);
  CGameObject* piece = world->ObjectAt(kPieceSlots + 1);
  ASSERT_NE(piece, nullptr);
  world->MessagesToProcess.count = 0;
  Do(1, {105});
  EXPECT_TRUE(dromer->components[kPieceComponent].flags & kComponentOffModel);
  ASSERT_EQ(world->MessagesToProcess.count, 1);
  EXPECT_EQ(world->MessagesToProcess.slot[0], kPieceSlots + 1);
  EXPECT_EQ(world->MessagesToProcess.message[0], 17);
}

}  // namespace
