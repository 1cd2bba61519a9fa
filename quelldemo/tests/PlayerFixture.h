// A level played through the real level start and game tick: the controls of each
// frame either given as an InputMask or read from keys sent through the input pump,
// with the sounds, the weapon shapes, the status bar and the map set beside it.
#pragma once

#include <string>

#include "LevelFixture.h"
#include "game/MapScreen.h"
#include "game/StatusBar.h"
#include "game/Weapons.h"
#include "host/testing.h"
#include "lib/Sound.h"
#include "tools/quelldemo/SampleArt.h"

// Two rooms, both 512 high: west (floor 0) and east (floor 24, a step up), joined by
// an open line at x = 256; the player starts in the west room facing east.
inline const char* const kPlayerRooms = R"(
vertex a 0 0
vertex b 0 256
vertex c 256 256
vertex d 256 0
vertex e 512 256
vertex f 512 0
sector west 0 512 floor ceiling 160
sector east 24 512 floor ceiling 160
line a b front west middle wall
line b c front west middle wall
line c d front west lower wall back east
line d a front west middle wall
line c e front east middle wall
line e f front east middle wall
line f d front east middle wall
thing 1 64 128 angle 0 difficulty 7
)";

class PlayerTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    OpenGameWindow();
    Play(kPlayerRooms);
  }

  void TearDown() override {
    StopAllSounds();
    LevelTest::TearDown();
  }

  // Starts a new game on the level, as the title does, with the effects playing;
  // pictures of the sample set may be replaced.
  void Play(const std::string& text, const std::map<uint32_t, rez::Bytes>& replaced = {}) {
    UnloadLevel();
    CloseAllResourceFiles();
    auto all = sample::SampleResources();
    std::map<uint32_t, rez::Resource> pictures;
    for (uint32_t id : {3u, 4u, 18u, 19u, 20u, 24u, 101u, 102u, 103u, 104u}) {
      pictures[id] = all[sample::kTypePicture][id];
      pictures[id].slot = 0;  // stored plainly: quicker to write for every test
    }
    for (const auto& [id, bytes] : replaced) pictures[id].data = bytes;
    sample::AddLevel(pictures, 1, Build(text));
    std::vector<rez::Group> groups = rez::GroupByIds(kTypeGraphics, pictures);
    std::map<uint32_t, rez::Resource> sounds;
    for (uint32_t id : soundIds_) sounds[id] = all[kTypeSound][id];
    for (const rez::Group& g : rez::GroupByIds(kTypeSound, sounds)) groups.push_back(g);
    rez::Bytes file = rez::BuildFile(groups);
    WriteFile("QuelDemo.Rez", std::string(file.begin(), file.end()));
    ASSERT_EQ(OpenDefaultResourceFile(), 0);
    if (!(SoundState & kSoundEffectsStarted)) {
      SetErrorsFatal(false);
      StartSoundEffects();
      SetErrorsFatal(true);
    }
    ASSERT_TRUE(SoundState & kSoundEffectsStarted) << LastLibraryError;
    StartNewGame(1, 1);
    StartLevel();
    ASSERT_NE(Player.thing, nullptr);
    ElapsedTicks = 0;
    InputMask = PreviousInputMask = PressedMask = 0;
  }

  // One frame of play with the given controls held.
  void Frame(uint32_t mask, uint32_t step = 1) {
    PreviousInputMask = InputMask;
    InputMask = mask;
    PressedMask = InputMask & ~PreviousInputMask;
    TickStep = step;
    ElapsedTicks += step;
    result_ = GameTick();
  }

  // One frame of play with the controls read from the keys: the script's events are
  // pumped first (times on the program clock; those already due run at once).
  void KeyFrame(const std::string& script = "", uint32_t step = 1) {
    if (!script.empty()) host::test::LoadScript(script);
    host::test::AdvanceMs(1);
    PreviousInputMask = InputMask;
    InputMask = ReadInput();
    PressedMask = InputMask & ~PreviousInputMask;
    TickStep = step;
    ElapsedTicks += step;
    result_ = GameTick();
  }

  static bool Playing(uint32_t id) {
    for (int ch = 0; ch < kEffectChannels; ++ch)
      if (SoundChannels[ch].id == static_cast<int32_t>(id)) return true;
    return false;
  }

  // Moves the body to a spot of the level (map units, degrees).
  static void Place(double x, double y, double degrees) {
    Thing* body = Player.thing;
    UnlinkThing(body);
    body->x = F(x);
    body->y = F(y);
    LinkThing(body);
    body->floorZ = body->z = body->sector->floorHeight;
    body->ceilingZ = body->sector->ceilingHeight;
    body->angle = static_cast<Angle>(std::llround(degrees / 360.0 * 4294967296.0) & 0xFFFFFFFF);
    body->momentumX = body->momentumY = body->momentumZ = 0;
  }

  static Angle Degrees(double d) { return static_cast<Angle>(std::llround(d / 360.0 * 4294967296.0) & 0xFFFFFFFF); }

  uint32_t result_ = 0;
  std::vector<uint32_t> soundIds_ = {15, 16, 17, 65, 82, 93};  // the effects the file holds
};
