// Scene changes on the sample data: the ticks each road takes, hooks, the disc-change
// scene, entrances, and what a scene's end resets.
#include <filesystem>

#include "glim2dx/tests/GlimTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "platform/Bytes.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Palettes.h"
#include "platform/Sound.h"
#include "platform/Sprites.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/SavedScenes.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scrolling.h"
#include "runtime/TaggedActors.h"
#include "runtime/Tags.h"
#include "runtime/UserEvents.h"
#include "runtime/SystemVars.h"
#include "runtime/Walking.h"

using glimtest::Catch;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kHarbourFile = 2;
constexpr DataHandle kHarbour = kHarbourFile << 23;  // scene1.dat, disc 1
constexpr DataHandle kDisc2 = 3 << 23;               // scene2.dat, disc 2 only
constexpr DataHandle kFen = 7 << 23;                 // fen.dat, both discs

// The disc-change scene, asked to fetch disc 2, waits for its change; the request waits
// behind it.
void ExpectDiscChange(DataHandle changeScene, DataHandle request) {
  EXPECT_EQ(PendingScene().scene, static_cast<int32_t>(changeScene));
  EXPECT_EQ(PendingScene().entrance, 2);
  EXPECT_EQ(PendingScene().transition, 2);
  EXPECT_EQ(SceneHookRecords(1)->scene, static_cast<int32_t>(request));
}

int EventProcesses() {
  int n = 0;
  for (ProcessRecord* p = FirstProcess(); p; p = p->next) n += GetProcessId(p) == PID_EVENT_CODE;
  return n;
}

class Scene : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = glimtest::StartOnSample("scene");
    StartUp();
  }
  // The program's start-up on the data in place, and a clean scene state.
  void StartUp() {
    auto e = Catch([] {
      StartPlatform();
      ReadIndexFile();
      ReadMasterChunks();
    });
    ASSERT_FALSE(e.ended) << e.box;
    CheckSceneChange(1);
    glimtest::DeclareSampleLeadActor();  // the harbour's entrance stands him
    glimtest::DeclareSampleFonts();
    SetSceneHandle(0);
    SceneEndingEvent = 0;
    SceneSaving = 0;
  }
  void TearDown() override {
    SetSceneHandle(0);
    SetDiscChangeScene(0);
  }
  // One tick's scene check and scheduler pass; the tick on which the scene changed (its
  // request was taken).
  int TicksUntilChange(int limit) {
    for (int tick = 1; tick <= limit; ++tick) {
      const DataHandle before = GetSceneHandle();
      const bool waiting = PendingScene().scene != 0;
      CheckSceneChange(0);
      const bool changed = (waiting && PendingScene().scene == 0) || GetSceneHandle() != before;
      Scheduler();
      if (changed) return tick;
    }
    return 0;
  }
  std::string dir_;
};

}  // namespace

TEST_F(Scene, EachChangeRoadTakesItsTicks) {
  struct Case {
    const char* road;
    int transition;
    int changeTick;
    int musicSteps;
    int fadeIn;
  } cases[] = {
      {"the first request after start", 0, 1, 0, 1},
      {"without a fade", 1, 2, 0, 0},
      {"faded", 0, 7, 5, 1},
      {"faded, transition 3", 3, 7, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    SetMusicVolume();
    SetNewScene(kHarbour, 1, c.transition);
    EXPECT_EQ(TicksUntilChange(10), c.changeTick);
    EXPECT_EQ(GetSceneHandle(), kHarbour);
    // The music of the scene before (from the second case on) faded out in steps of
    // 100 / 6 over the fade's ticks.
    EXPECT_EQ(ChannelVolume(0), c.musicSteps ? SoundVolume(100 - 16 * (c.musicSteps + 1)) : SoundVolume(100));
    EXPECT_EQ(PendingScene().scene, 0);
    // The entrance's code set the harbour as background and asked for its music.
    Scheduler();
    EXPECT_NE(BackgroundFilm(), 0u);
    EXPECT_EQ(ChannelState(0), SOUND_QUEUED);
    EXPECT_EQ(PendingFatalCode(), 0) << PendingFatalText();
  }
  // No request: nothing changes.
  EXPECT_EQ(TicksUntilChange(8), 0);
}

TEST_F(Scene, AHookedSceneIsEnteredFirstAndUnhookingEntersTheRequest) {
  HookScene(kHarbour, 1, 1);
  SetNewScene(kHarbour, 1, 7);
  EXPECT_EQ(PendingScene().transition, 1);
  EXPECT_EQ(SceneHookRecords(0)->scene, 0);
  EXPECT_EQ(SceneHookRecords(1)->transition, 7);
  UnhookScene();
  EXPECT_EQ(PendingScene().transition, 7);
  EXPECT_EQ(SceneHookRecords(1)->scene, 0);
  // Saved games keep the requests as 12 bytes each.
  uint8_t bytes[12];
  WriteSceneRequest({static_cast<int32_t>(kHarbour), 1, 7}, bytes);
  SceneRequest back = ReadSceneRequest(bytes);
  EXPECT_EQ(back.scene, static_cast<int32_t>(kHarbour));
  EXPECT_EQ(back.entrance, 1);
  EXPECT_EQ(back.transition, 7);
  // A zero scene removes the hook, so a second hook is accepted.
  HookScene(kHarbour, 1, 1);
  HookScene(0, 0, 0);
  HookScene(kHarbour, 1, 1);
  auto e = Catch([] { HookScene(kHarbour, 1, 0); });
  EXPECT_TRUE(e.ended);
  EXPECT_NE(e.box.find("HookScene(): Scene already hooked"), std::string::npos) << e.box;
}

TEST_F(Scene, UnhookingWithNothingDelayedIsFatal) {
  auto e = Catch([] { UnhookScene(); });
  EXPECT_EQ(e.code, 27u);
  EXPECT_NE(e.box.find("UnhookScene() no scene delayed"), std::string::npos) << e.box;
}

TEST_F(Scene, ASceneOnTheOtherDiscGoesThroughTheDiscChangeScene) {
  SetDiscChangeScene(kHarbour);
  SetNewScene(kDisc2, 1, 0);
  ExpectDiscChange(kHarbour, kDisc2);
}

// A developer tree, one folder a disc, with the harbour on disc 2 only: the game starts
// on disc 1, and the fen (on both) is the scene that asks for the other disc.
class SceneOnTwoDiscs : public Scene {
 protected:
  void SetUp() override {
    dir_ = glimtest::StartEmpty("scene-discs");
    const std::string ini = "[Develop]\nDrive=C\nDirectory=\\game\n";
    glimdata::WriteBytes(fs::path(dir_) / "glimmer.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    std::vector<glimdata::SampleFile> files = glimdata::ReadSampleList(glimtest::SampleSource());
    files[kHarbourFile].discs = 2;
    const auto gdata = glimdata::GdataBytes(glimdata::ReadGdataSource(glimtest::SampleSource() + "/gdata.txt"));
    for (int disc : {1, 2}) {
      const fs::path folder = fs::path(dir_) / "game" / ("CD" + std::to_string(disc));
      glimdata::WriteDisc(folder, files, disc);
      glimdata::WriteBytes(folder / "gdata", gdata);
      glimdata::WriteSoundFiles(folder);
    }
    StartUp();
  }
};

TEST_F(SceneOnTwoDiscs, TheDiscChangeSceneSwapsTheDiscsAndGoesOnToTheRequest) {
  ASSERT_EQ(CurrentDisc(), 1);
  SetDiscChangeScene(kFen);
  SetNewScene(kHarbour, 1, 0);
  ExpectDiscChange(kFen, kHarbour);
  // The fen at the next tick; its entrance shows it, waits for the player and swaps.
  EXPECT_EQ(TicksUntilChange(3), 1);
  EXPECT_EQ(GetSceneHandle(), kFen);
  EXPECT_EQ(BackgroundFilm() >> 23, kFen >> 23);
  EXPECT_EQ(CurrentDisc(), 1);  // until the player is back
  // The pointer, made over the fen's palette; the wait, which notes where it is, begins
  // on the pass after.
  ASSERT_TRUE(glimtest::StartPointer());
  Scheduler();
  EXPECT_EQ(CurrentDisc(), 1);
  PlayerEvent(16, POINT{0, 0});
  Scheduler();
  EXPECT_EQ(CurrentDisc(), 2);
  EXPECT_EQ(PendingScene().scene, static_cast<int32_t>(kHarbour));
  EXPECT_EQ(SceneHookRecords(1)->scene, 0);
  // Then the faded change to the harbour, read from disc 2's folder.
  EXPECT_EQ(TicksUntilChange(10), 7);
  EXPECT_EQ(GetSceneHandle(), kHarbour);
  Scheduler();
  EXPECT_EQ(BackgroundFilm() >> 23, kHarbourFile);
  EXPECT_EQ(PendingFatalCode(), 0) << PendingFatalText();
}

TEST_F(Scene, EntrancesMissingOrWithoutCode) {
  struct Case {
    DataHandle scene;
    int32_t entrance;
    int processes;  // entrance code started, and the code blocks the fen's start runs:
                    // its scene code, tag polygons and fisherman
    bool entranceCode;
    unsigned fatal;
  } cases[] = {
      {kFen, 1, 6, true, 0},
      {kFen, 3, 5, false, 0},  // listed with code 0: accepted, no entrance code runs
      {kHarbour, 5, 0, false, 28},
      {kFen, 5, 0, false, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "file " << (c.scene >> 23) << " entrance " << c.entrance);
    auto e = Catch([&c] {
      NewScene(c.scene, c.entrance);
      CheckFatalError();
    });
    if (c.fatal) {
      EXPECT_EQ(e.code, c.fatal);
      EXPECT_NE(e.box.find("Non-existant scene entry number"), std::string::npos) << e.box;
      StartUp();
      continue;
    }
    ASSERT_FALSE(e.ended) << e.box;
    EXPECT_EQ(GetSceneHandle(), c.scene);
    EXPECT_EQ(EventProcesses(), c.processes);
    EXPECT_EQ(SceneProcessCount(), 2);  // the fen's tide and heron
    Scheduler();
    EXPECT_EQ(BackgroundObject() != nullptr, c.entranceCode);
    EndScene();
  }
}

// A scene file of the shape the cases ask for, in the harbour's place: its record, the
// names, and an entrance table after the chain.
struct SceneShape {
  const char* what;
  int recordBytes = kSceneRecordSize;
  int32_t entrances = 1;
  int tableRecords = 1;
  int32_t cdPlayNumber = 5;
  std::string cdPlayName = std::string("cdplay.dat", 11);
  std::string musicName = std::string("harbour.mus", 12);
  bool hasRecord = true, hasNumber = true, hasCdPlayName = true, hasMusicName = true;
  unsigned fatal = 0;
  const char* text = "";
};

std::vector<uint8_t> SceneFileBytes(const SceneShape& s) {
  auto build = [&s](uint32_t tableAt) {
    std::vector<uint8_t> record;
    for (int32_t v : {0, 0, 0, s.entrances, static_cast<int32_t>(MakeHandle(kHarbourFile, tableAt)), 0, 0, 0, 0, 0, 0,
                      0, 0})
      glimdata::PutU32(record, static_cast<uint32_t>(v));
    record.resize(static_cast<size_t>(s.recordBytes));
    std::vector<glimdata::Chunk> chunks;
    if (s.hasRecord) chunks.push_back({CHUNK_SCENE, record});
    if (s.hasMusicName) chunks.push_back({CHUNK_MUSIC_FILENAME, {s.musicName.begin(), s.musicName.end()}});
    if (s.hasCdPlayName) chunks.push_back({CHUNK_CDPLAY_FILENAME, {s.cdPlayName.begin(), s.cdPlayName.end()}});
    if (s.hasNumber) chunks.push_back({CHUNK_CDPLAY_FILENUM, glimdata::I32(s.cdPlayNumber)});
    return glimdata::ChainBytes(chunks);
  };
  std::vector<uint8_t> bytes = build(static_cast<uint32_t>(build(0).size()));
  // Entrance 1 with no code, then 8 reserved bytes.
  for (int i = 0; i < s.tableRecords; ++i)
    for (uint32_t v : {1u, 0u, 0u, 0u}) glimdata::PutU32(bytes, v);
  return bytes;
}

TEST_F(Scene, ABadSceneFileEndsTheProgramWithItsName) {
  const std::string longName(100, 'm');
  SceneShape cases[] = {
      {.what = "a good scene"},
      {.what = "a music name longer than the engine keeps", .musicName = longName + '\0'},
      {.what = "the record cut short", .recordBytes = kSceneRecordSize - 4, .fatal = 5, .text = "scene1.dat"},
      {.what = "more entrances than the table holds", .entrances = 3, .fatal = 5, .text = "scene1.dat"},
      {.what = "a negative entrance count", .entrances = -1, .fatal = 5, .text = "scene1.dat"},
      {.what = "the entrance table past the end",
       .tableRecords = 0,
       .fatal = 27,
       .text = "LockMem(): Invalid data handle"},
      {.what = "the CD play name unterminated", .cdPlayName = "cdplay.dat", .fatal = 5, .text = "scene1.dat"},
      {.what = "the music name unterminated", .musicName = "harbour.mus", .fatal = 5, .text = "scene1.dat"},
      {.what = "CD play file 512", .cdPlayNumber = 512, .fatal = 27, .text = "Ludicrous CdPlay() file number!"},
      {.what = "CD play file -1", .cdPlayNumber = -1, .fatal = 27, .text = "Ludicrous CdPlay() file number!"},
      {.what = "no CD play number", .hasNumber = false, .fatal = 27, .text = "Can't find CHUNK_CDPLAY_FILENUM"},
      {.what = "no CD play name", .hasCdPlayName = false, .fatal = 27, .text = "Can't find CHUNK_CDPLAY_FILENAME"},
      {.what = "no music name", .hasMusicName = false, .fatal = 27, .text = "Can't find CHUNK_MUSIC_FILENAME"},
      {.what = "no scene record", .hasRecord = false, .fatal = 27, .text = "Can't find CHUNK_SCENE"},
  };
  std::vector<glimdata::SampleFile> files = glimdata::ReadSampleList(glimtest::SampleSource());
  for (const SceneShape& c : cases) {
    SCOPED_TRACE(c.what);
    files[kHarbourFile].bytes = SceneFileBytes(c);
    glimdata::WriteDisc(fs::path(dir_) / "disc1" / "zq2", files, 1);
    StartUp();
    auto e = Catch([] {
      NewScene(kHarbour, 1);
      CheckFatalError();
    });
    EXPECT_EQ(e.code, c.fatal) << e.box;
    if (c.fatal) EXPECT_NE(e.box.find(c.text), std::string::npos) << e.box;
    else EXPECT_EQ(GetSceneHandle(), kHarbour);
  }
}

TEST_F(Scene, EndingWhileTheEndEventRunsIsFatal) {
  SceneEndingEvent = 1;
  auto e = Catch([] { EndScene(); });
  EXPECT_EQ(e.code, 27u);
  EXPECT_NE(e.box.find("The ENDSCENE or LEAVE event didn't finish!"), std::string::npos) << e.box;
  SceneEndingEvent = 0;
}

TEST_F(Scene, EndAndStartCallTheUnitsInOrder) {
  NewScene(kHarbour, 1);
  EXPECT_EQ(GetSceneHandle(), kHarbour);
  SetSystemVar(23, 9);
  PlayMusic(1);
  EXPECT_EQ(PolygonCount(), 11);
  SetActorRGB(2, 7);
  SetActorZfactor(2, 5);
  RegisterMover(3);
  const int32_t reels[4] = {0, 0, 77, 0};
  SetMoverWalkReels(MoverSlot(1), 1, reels);
  MoverSlot(1)->targetX = 10;
  MoverSlot(1)->walkCount = 4;
  MoverSlot(1)->object = AllocObject();
  SetMoverAvoidance(1);
  SetReferralDirection(3);
  const int32_t declared[] = {-1, 5, 1, 1, 3, 2, 3, 2};
  DeclareInventory(1, declared);
  OpenInvWindow(1);
  GetControlToken(2, 1);
  AddNoScrollLine(639, 0, 639, 431);
  ScrollTo(320, 0, 0, 0);
  FreezeCursor(1);
  HideCursor();
  EndScene();
  EXPECT_EQ(InventoryIsOpen(), 0);
  EXPECT_EQ(TestControlToken(2), 1);  // the tokens are free again
  // The polygons go with the scene; the actors keep only their colours.
  EXPECT_EQ(PolygonCount(), 0);
  EXPECT_EQ(GetActorRGB(2), 7);
  EXPECT_EQ(GetActorZfactor(2), 0);
  EXPECT_EQ(ChannelState(0), SOUND_IDLE);
  EXPECT_EQ(GetSceneHandle(), 0u);
  EXPECT_EQ(SystemVar(23), 0);
  // The window closes first, giving the pointer its trailers and own animation back;
  // then the pointer is forgotten until the next scene's processes start.
  EXPECT_EQ(CursorState().trailsOff, 0);
  EXPECT_EQ(CursorState().frozen, 0);
  EXPECT_EQ(CursorState().hidden, 0);
  EXPECT_EQ(CursorState().restart, 1);
  EXPECT_EQ(CursorState().cursor, nullptr);
  // No scroll goes on into the next scene, nor its no-scroll lines.
  EXPECT_EQ(IsScrolling(), 0);
  uint8_t scroll[kScrollStateBytes];
  SaveScrollState(scroll);
  EXPECT_EQ(ReadU32(scroll + 244), 0u);
  // The movers keep their actors and reels; their walks and objects went with the scene.
  EXPECT_EQ(MoverActor(MoverSlot(1)), 3);
  EXPECT_EQ(MoverSlot(1)->walkReels[0][2], 77);
  EXPECT_EQ(MoverSlot(1)->targetX, -1);
  EXPECT_EQ(MoverSlot(1)->walkCount, 0);
  EXPECT_EQ(MoverSlot(1)->object, nullptr);
  EXPECT_EQ(LiveProcessCount(), 0);
  StartSceneProcesses();
  StartScene(kHarbour, 1);
  EXPECT_EQ(CursorState().handshake, kCursorSceneStarted);
  EXPECT_EQ(MoverAvoidanceOff(), 0);
  EXPECT_EQ(ReferralDirection(), 0);
  int scene = 0, watcher = 0, event = 0;
  for (ProcessRecord* p = FirstProcess(); p; p = p->next) {
    scene += GetProcessId(p) == PID_SCENE_SYSTEM;
    watcher += GetProcessId(p) == PID_SCENE_WATCHER;
    event += GetProcessId(p) == PID_EVENT_CODE;
  }
  EXPECT_EQ(scene, 2);
  EXPECT_EQ(watcher, 2);
  EXPECT_EQ(PolygonCount(), 11);
  // The entrance, the two tags' start, the cat's shown and start, and the harbour's
  // scene code.
  EXPECT_EQ(event, 6);
  EXPECT_EQ(IsTaggedActor(4), 1);
  EndScene();
  EXPECT_EQ(LiveProcessCount(), 0);  // the scene's processes end with it
}
