// Saved games and pushed scenes on the sample game, run as the main loop runs it: the
// master script enters the harbour and counts global 0 up every tick, the harbour's
// entrance stands the lead actor on the quay and two seconds later walks him away, and
// its scene process flies a gull over the sky.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <signal.h>
#include <sys/resource.h>

#include "glim2dx/tests/GlimTest.h"
#include "glim2dx/tests/InterpretTest.h"
#include "platform/Bytes.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Palettes.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/Movers.h"
#include "runtime/SaveFiles.h"
#include "runtime/SavedScenes.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/Speech.h"
#include "runtime/Timers.h"

using glimtest::Catch;
namespace fs = std::filesystem;

namespace {

constexpr DataHandle kHarbour = 2u << 23;
constexpr DataHandle kFen = 7u << 23;
// The cat's close-up: a scene without scene code, whose end event has nothing to run, so
// a pop called from outside any process changes the scene at the next tick.
constexpr DataHandle kCloseUp = 8u << 23;

class Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = glimtest::StartOnSample("saves");
    saveDir_ = dir_ + "/Marrowick/SAVE";
    auto e = Catch([] {
      StartPlatform();
      // Nothing of the test before: its objects went with the old pool.
      ForgetBackground();
      InitPlayfields();
      ResetInventories();  // a window it left open, on objects that are gone
      ClearMovers();
      ResetTimers();
      SceneEndingEvent = 0;
      SceneSaving = 0;
      ReadIndexFile();
      ReadMasterChunks();
      CheckSceneChange(1);
      SetSceneHandle(0);
      StartSystemProcesses();
    });
    ASSERT_FALSE(e.ended) << e.box;
    MarkSaveListStale();
    // The master script's scene change and the lead actor standing on the quay.
    ASSERT_GT(TicksUntil([] { return Stands(40, 410); }, 40), 0);
    ASSERT_EQ(GetSceneHandle(), kHarbour);
  }
  // Ticks as the main loop runs them, the file work after each.
  void Tick(int n) {
    auto e = Catch([&] {
      for (int i = 0; i < n; ++i) {
        EngineTick();
        CheckFatalError();
        ServiceSaveRestore();
      }
    });
    ASSERT_FALSE(e.ended) << e.box;
  }
  int TicksUntil(const std::function<bool()>& done, int limit) {
    for (int tick = 1; tick <= limit; ++tick) {
      Tick(1);
      if (done()) return tick;
    }
    return 0;
  }
  static bool Stands(int32_t x, int32_t y) {
    MoverRecord* m = GetMover(LeadActor());
    if (!m || !m->object) return false;
    int32_t mx = 0, my = 0;
    GetMoverPosition(m, &mx, &my);
    return mx == x && my == y && !MoverIsWalking(m);
  }
  static int32_t& Global(int i) { return GlobalsBlock().address[i]; }
  void Save(const char* name, const char* description) {
    RequestSave(name, description);
    Tick(2);  // written, then the request is done
  }
  std::vector<uint8_t> SaveBytes(const std::string& name) { return glimdata::ReadBytes(saveDir_ + "/" + name); }
  std::string dir_, saveDir_;
};

}  // namespace

TEST_F(Saves, ASavedGameBringsBackTheActorTheGlobalsTheTimersAndTheScriptsWhereTheyWere) {
  StartTimer(3, 500, 0, 1);
  Global(2) = 1234;
  const int32_t counted = Global(0);
  const int32_t timer = TimerValue(3);
  Save(nullptr, "by the quay");
  EXPECT_EQ(SaveRestoreRequest(), SR_IDLE);
  // The new file in the hard-drive folder's SAVE, its parts in order.
  std::vector<uint8_t> bytes = SaveBytes("SG.1");
  ASSERT_EQ(bytes.size(), SaveFileBytes(0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "by the quay");
  EXPECT_EQ(ReadU32(bytes.data() + 40), kHarbour);
  const size_t globals = 40 + kSavedSceneBytes;
  EXPECT_EQ(ReadU32(bytes.data() + globals + 4 * 2), 1234u);
  EXPECT_EQ(ReadU32(bytes.data() + bytes.size() - 8), 0u);  // nothing pushed
  EXPECT_EQ(ReadU32(bytes.data() + bytes.size() - 4), kSaveTrailer);
  // The 72 bytes after system variables 0-5 are written as zero.
  const uint8_t* area = bytes.data() + 40 + saved_scene::kSystemVars + 24;
  EXPECT_TRUE(std::all_of(area, area + 72, [](uint8_t b) { return b == 0; }));

  // He walks away; the game goes on.
  ASSERT_GT(TicksUntil([] { return Stands(330, 275); }, 400), 0);
  Global(2) = 5;
  ASSERT_EQ(ListSaveFiles(), 1);
  EXPECT_STREQ(SaveDescription(0, 1), "by the quay");
  EXPECT_STREQ(SaveDescription(0, 0), "SG.1");
  EXPECT_EQ(SaveDescription(-1, 1), nullptr);
  EXPECT_EQ(SaveDescription(1, 1), nullptr);

  RequestRestore(0);
  // Read, then the restore without a fade: the scene on the tick after, the movers by
  // their process, the scripts on the tick after that.
  const int ticks = TicksUntil([] { return Stands(40, 410); }, 10);
  ASSERT_GT(ticks, 0);
  EXPECT_LE(ticks, 4);
  EXPECT_EQ(GetSceneHandle(), kHarbour);
  EXPECT_EQ(Global(2), 1234);
  EXPECT_LE(TimerValue(3), timer);
  EXPECT_GE(TimerValue(3), timer - 6);
  // The master script goes on counting from where it was saved.
  Tick(2);
  EXPECT_GE(Global(0), counted);
  EXPECT_LE(Global(0), counted + 6);
  // The entrance's script was waiting out its two seconds inside WaitTime: resumed in
  // that call, it walks him away again.
  EXPECT_GT(TicksUntil([] { return Stands(330, 275); }, 400), 0);
  EXPECT_EQ(PendingFatalCode(), 0) << PendingFatalText();
}

TEST_F(Saves, AFileThatIsNotASaveOfThisGameIsFatalBeforeAnyOfItIsTaken) {
  Save(nullptr, "good");
  const std::vector<uint8_t> good = SaveBytes("SG.1");
  const size_t count = good.size() - 8;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    unsigned code = 16;
    const char* box = "Marrowick probably incompatible saved game";
  } cases[] = {
      {"a changed trailer", [](std::vector<uint8_t>& b) { b.back() ^= 1; }},
      {"a byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"a byte long", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"only the description", [](std::vector<uint8_t>& b) { b.resize(40); }},
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"a pushed count of 5", [count](std::vector<uint8_t>& b) { PutU32(b.data() + count, 5); }},
      {"a pushed count of -1", [count](std::vector<uint8_t>& b) { PutU32(b.data() + count, 0xFFFFFFFFu); }},
      {"a pushed count of 1 and no record", [count](std::vector<uint8_t>& b) { PutU32(b.data() + count, 1); }},
      {"33 saved actors", [](std::vector<uint8_t>& b) { PutU32(b.data() + 40 + saved_scene::kActorCount, 33); }},
      // The inventory's own check of the object.
      {"an unknown held object", [count](std::vector<uint8_t>& b) { PutU32(b.data() + count - 24 - 320 - 4, 99); },
       28, "Fatal Message: Trying to manipulate undefined inventory icon"},
  };
  Global(2) = 77;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    c.change(bad);
    glimdata::WriteBytes(saveDir_ + "/SG.1", bad);
    MarkSaveListStale();
    RequestRestore(0);
    auto e = Catch([] { ServiceSaveRestore(); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
    // Nothing of it reached the game.
    EXPECT_EQ(Global(2), 77);
    EXPECT_EQ(PushedSceneCount(), 0);
  }
  // A listed file gone before it is read: the request fails and nothing changes.
  glimdata::WriteBytes(saveDir_ + "/SG.1", good);
  MarkSaveListStale();
  ASSERT_EQ(ListSaveFiles(), 1);
  fs::remove(saveDir_ + "/SG.1");
  RequestRestore(0);
  Tick(3);
  EXPECT_EQ(SaveRestoreRequest(), SR_READ_FAILED);
  EXPECT_EQ(Global(2), 77);
}

TEST_F(Saves, ARestoredTimerCountsByOneAndStopsAtItsLimit) {
  StartTimer(3, 0, 1, 1);
  Save(nullptr, "timer");
  std::vector<uint8_t> bytes = SaveBytes("SG.1");
  uint8_t* timer = bytes.data() + 40 + kSavedSceneBytes + 4 * GlobalCount() + kInventoryStateBytes + 4;
  ASSERT_EQ(ReadU32(timer), 3u);
  PutU32(timer + 4, 0x7FFFFFF0);  // ticks
  PutU32(timer + 12, 0x40000000);  // step
  glimdata::WriteBytes(saveDir_ + "/SG.1", bytes);
  MarkSaveListStale();
  RequestRestore(0);
  Tick(1);
  EXPECT_EQ(TimerValue(3), 0x7FFFFFF0);
  Tick(1);
  EXPECT_EQ(TimerValue(3), 0x7FFFFFF1);
  Tick(30);
  EXPECT_EQ(TimerValue(3), INT32_MAX);
}

TEST_F(Saves, TheListIsNewestFirstAndNamesTakeTheFirstFreeNumber) {
  fs::create_directories(saveDir_);
  const auto now = fs::file_time_type::clock::now();
  struct File {
    const char* name;
    const char* description;
    int age;  // seconds
  } files[] = {
      {"SG.3", "three", 50}, {"SG.1", "one", 100}, {"SG.7", "seven", 50}, {"README", "", 1},
      {"SG.1234567890", "too long a name", 1}, {"sg.9", "lower case", 200},
  };
  for (const File& f : files) {
    std::vector<uint8_t> bytes(40, 0);
    std::copy(f.description, f.description + std::strlen(f.description), bytes.begin());
    glimdata::WriteBytes(saveDir_ + "/" + f.name, bytes);
    fs::last_write_time(saveDir_ + "/" + f.name, now - std::chrono::seconds(f.age));
  }
  // A description that fills its 40 bytes ends there.
  glimdata::WriteBytes(saveDir_ + "/SG.8", std::vector<uint8_t>(60, 'x'));
  fs::last_write_time(saveDir_ + "/SG.8", now - std::chrono::seconds(300));
  fs::create_directories(saveDir_ + "/SG.dir");
  MarkSaveListStale();
  ASSERT_EQ(ListSaveFiles(), 5);
  std::vector<std::string> names, descriptions;
  for (int i = 0; i < 5; ++i) {
    names.push_back(SaveDescription(i, 0));
    descriptions.push_back(SaveDescription(i, 1));
  }
  // Equal times keep the folder's order by name.
  EXPECT_EQ(names, (std::vector<std::string>{"SG.3", "SG.7", "SG.1", "sg.9", "SG.8"}));
  EXPECT_EQ(descriptions[4], std::string(40, 'x'));
  EXPECT_EQ(NewSaveName(), "SG.2");
  // A save without a description is "unnamed", under the first free number, and listed first.
  Save(nullptr, "");
  ASSERT_EQ(ListSaveFiles(), 6);
  EXPECT_STREQ(SaveDescription(0, 0), "SG.2");
  EXPECT_STREQ(SaveDescription(0, 1), "unnamed");
  EXPECT_EQ(NewSaveName(), "SG.4");
  fs::last_write_time(saveDir_ + "/SG.2", now - std::chrono::seconds(20));
  // Saving over a listed file replaces it whole, and leaves nothing beside it.
  Save("SG.7", "seven again");
  EXPECT_EQ(SaveBytes("SG.7").size(), SaveFileBytes(0));
  EXPECT_EQ(ListSaveFiles(), 6);
  EXPECT_STREQ(SaveDescription(0, 1), "seven again");
  EXPECT_FALSE(fs::exists(saveDir_ + "/NEW.TMP"));
}

TEST_F(Saves, TheThirtyFirstSaveFileIsFatal) {
  fs::create_directories(saveDir_);
  for (int n = 1; n <= 30; ++n) glimdata::WriteBytes(saveDir_ + "/SG." + std::to_string(n), std::vector<uint8_t>(40, 0));
  MarkSaveListStale();
  EXPECT_EQ(ListSaveFiles(), 30);
  glimdata::WriteBytes(saveDir_ + "/SG.31", std::vector<uint8_t>(40, 0));
  MarkSaveListStale();
  auto e = Catch([] { ListSaveFiles(); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 27u);
  EXPECT_NE(e.box.find("Too many saved files!"), std::string::npos) << e.box;
}

TEST_F(Saves, PushedScenesGoIntoTheSaveAndComeBackFromIt) {
  SaveScene();  // the harbour
  SetNewScene(kFen, 1, 1);
  ASSERT_GT(TicksUntil([] { return GetSceneHandle() == kFen; }, 10), 0);
  Tick(2);
  SaveScene();  // the fen
  ASSERT_EQ(PushedSceneCount(), 2);
  Save(nullptr, "two pushed");
  std::vector<uint8_t> bytes = SaveBytes("SG.1");
  ASSERT_EQ(bytes.size(), SaveFileBytes(2));
  const size_t count = bytes.size() - 8 - 2 * kSavedSceneBytes;
  EXPECT_EQ(ReadU32(bytes.data() + count), 2u);
  // Bottom of the stack first.
  EXPECT_EQ(ReadU32(bytes.data() + count + 4), kHarbour);
  EXPECT_EQ(ReadU32(bytes.data() + count + 4 + kSavedSceneBytes), kFen);
  // Popped twice before the restore; the file brings both back.
  RestoreScene(0);
  Tick(4);
  RestoreScene(0);
  Tick(4);
  EXPECT_EQ(PushedSceneCount(), 0);
  RequestRestore(0);
  Tick(6);
  EXPECT_EQ(PushedSceneCount(), 2);
  EXPECT_EQ(GetSceneHandle(), kFen);
}

TEST_F(Saves, APopRestoresOnTheTenthTickWithAFadeAndOnTheNextWithout) {
  struct Case {
    int32_t argument;
    int restoreTick;
  } cases[] = {{2, 10}, {0, 1}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    SaveScene();
    SetNewScene(kCloseUp, 1, 1);
    ASSERT_GT(TicksUntil([] { return GetSceneHandle() == kCloseUp; }, 10), 0);
    Tick(3);
    PopScene(c.argument);
    EXPECT_EQ(TicksUntil([] { return GetSceneHandle() == kHarbour; }, 20), c.restoreTick);
    EXPECT_EQ(PushedSceneCount(), 0);
    // The lead actor stands again where he stood when the harbour was pushed.
    Tick(1);
    EXPECT_TRUE(Stands(40, 410));
    // The master script was not restarted: it counts on without a break.
    const int32_t before = Global(0);
    Tick(3);
    EXPECT_EQ(Global(0), before + 3);
  }
}

TEST_F(Saves, PushLimitsAndPoppingNothingAreFatal) {
  // Pushing the scene already on top ends the script that asked.
  SaveScene();
  static bool after;
  after = false;
  ProcessCreate(0x8123, [] {
    SaveScene();
    after = true;
    ProcessKill(CurrentProcess());
  }, nullptr, 0);
  Tick(2);
  EXPECT_FALSE(after);
  EXPECT_EQ(PushedSceneCount(), 1);
  // Four pushed; a fifth is fatal.
  for (int n = 1; n < kMaxPushedScenes; ++n) {
    SetSceneHandle(MakeHandle(20 + n, 0));
    SaveScene();
  }
  ASSERT_EQ(PushedSceneCount(), 4);
  SetSceneHandle(kFen);
  auto e = Catch([] { SaveScene(); });
  EXPECT_EQ(e.code, 27u);
  EXPECT_NE(e.box.find("SaveScene nesting limit reached"), std::string::npos) << e.box;
  SetPushedSceneCount(0);
  e = Catch([] { RestoreScene(1); });
  EXPECT_EQ(e.code, 27u);
  EXPECT_NE(e.box.find("No saved scene to restore"), std::string::npos) << e.box;
  SetSceneHandle(kHarbour);
}

TEST_F(Saves, SavedSceneAndGlobalProcessesAreRestartedByTheirKind) {
  std::map<std::string, uint32_t> labels;
  glimdata::ChunkFileBytes(glimtest::SampleSource() + "/scene1.chunks", 2, &labels, [](const std::string&) { return 0u; });
  const DataHandle gulls = labels.at("gull_code");
  const int32_t gullFilm = static_cast<int32_t>(labels.at("gull_film"));
  constexpr int32_t kGull = 5;
  // The harbour's start started its scene process 1, the gulls.
  Tick(1);
  ASSERT_EQ(SceneProcessCount(), 1);
  std::vector<InterpretContext*> found = interptest::ContextsOfId(PID_SCENE_PROCESS);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->kind, CONTEXT_SCENE_PROCESS);
  EXPECT_EQ(found[0]->codeHandle, gulls);
  EXPECT_EQ(GetActorPresFilm(kGull), gullFilm);
  struct Row {
    const char* what;
    bool global;  // the gulls' code run as global process 7 instead
    bool game;    // a saved game read back, else a pushed scene popped
    int32_t identifier;
    int32_t kind;
    size_t after = 1;  // its contexts after the restore
  } rows[] = {
      {"a scene process from a saved game", false, true, PID_SCENE_PROCESS, CONTEXT_SCENE_PROCESS},
      {"a scene process from a popped scene", false, false, PID_SCENE_PROCESS, CONTEXT_SCENE_PROCESS},
      {"a global process from a saved game", true, true, PID_GLOBAL_PROCESS, CONTEXT_GLOBAL_PROCESS},
      // Its film ended with the harbour, and so did its code; the pushed record still
      // holds it, but a pop leaves global processes as they are.
      {"a global process is not started again by a pop", true, false, PID_GLOBAL_PROCESS, CONTEXT_GLOBAL_PROCESS, 0},
  };
  uint8_t list[8];
  PutU32(list, 7);
  PutU32(list + 4, gulls);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SetGlobalProcessList(1, list);
    KillGlobalProcess(7);
    if (r.global) {
      KillSceneProcess(1);
      RunGlobalProcess(7, 1, 0, 0);
    }
    Tick(2);
    ASSERT_EQ(interptest::ContextsOfId(r.identifier).size(), 1u);
    ASSERT_EQ(interptest::ContextsOfId(r.global ? PID_SCENE_PROCESS : PID_GLOBAL_PROCESS).size(), 0u);
    if (r.game) {
      Save("SG.1", "gulls");
      Tick(3);
      RequestRestore(0);
      Tick(6);
    } else {
      SaveScene();
      SetNewScene(kCloseUp, 1, 1);
      ASSERT_GT(TicksUntil([] { return GetSceneHandle() == kCloseUp; }, 10), 0);
      Tick(2);
      // The harbour's scene processes went with it.
      EXPECT_EQ(interptest::ContextsOfId(PID_SCENE_PROCESS).size(), 0u);
      PopScene(0);
      ASSERT_GT(TicksUntil([] { return GetSceneHandle() == kHarbour; }, 10), 0);
      Tick(3);
    }
    EXPECT_EQ(GetSceneHandle(), kHarbour);
    found = interptest::ContextsOfId(r.identifier);
    ASSERT_EQ(found.size(), r.after);
    EXPECT_EQ(interptest::ContextsOfId(r.global ? PID_SCENE_PROCESS : PID_GLOBAL_PROCESS).size(), 0u);
    EXPECT_EQ(PendingFatalCode(), 0) << PendingFatalText();
    if (!r.after) continue;
    EXPECT_EQ(found[0]->kind, r.kind);
    EXPECT_EQ(found[0]->codeHandle, gulls);
    EXPECT_EQ(GetActorPresFilm(kGull), gullFilm);
  }
  // A saved global process whose code the list no longer holds cannot be restarted.
  RunGlobalProcess(7, 1, 0, 0);
  Tick(2);
  ASSERT_EQ(interptest::ContextsOfId(PID_GLOBAL_PROCESS).size(), 1u);
  Save("SG.1", "gulls");
  SetGlobalProcessList(0, nullptr);
  RequestRestore(0);
  auto e = Catch([] {
    for (int i = 0; i < 6; ++i) {
      EngineTick();
      CheckFatalError();
      ServiceSaveRestore();
    }
  });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 27u);
  EXPECT_NE(e.box.find("Global process restoration problem!"), std::string::npos) << e.box;
}

// A save that cannot be written whole leaves the listed save of that name as it was: the
// folder cannot take a new file, or the disk fills while the parts are written.
TEST_F(Saves, ASaveThatCannotBeWrittenKeepsTheOldSaveOfItsName) {
  Save(nullptr, "the old one");
  const std::vector<uint8_t> old = SaveBytes("SG.1");
  ASSERT_EQ(old.size(), SaveFileBytes(0));
  struct Case {
    const char* what;
    std::function<void()> fail, mend;
  } cases[] = {
      {"no new file can be made", [this] { fs::create_directories(saveDir_ + "/NEW.TMP"); },
       [this] { fs::remove(saveDir_ + "/NEW.TMP"); }},
      {"the disk fills partway",
       [] {
         signal(SIGXFSZ, SIG_IGN);
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = 20000;
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       [] {
         rlimit limit{};
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = limit.rlim_max;
         setrlimit(RLIMIT_FSIZE, &limit);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.fail();
    Save("SG.1", "the new one");
    c.mend();
    EXPECT_EQ(SaveBytes("SG.1"), old);
    EXPECT_FALSE(fs::is_regular_file(saveDir_ + "/NEW.TMP"));
    ASSERT_EQ(ListSaveFiles(), 1);
    EXPECT_STREQ(SaveDescription(0, 1), "the old one");
  }
  // Once the disk has room again the same save goes through.
  Save("SG.1", "the new one");
  ASSERT_EQ(ListSaveFiles(), 1);
  EXPECT_STREQ(SaveDescription(0, 1), "the new one");
}

// A listed process runs under the identifier of its place in the list, found by its
// process number; an unknown number starts nothing and kills nothing.
TEST_F(Saves, AListedProcessRunsUnderTheIdentifierOfItsPlaceInTheList) {
  std::map<std::string, uint32_t> labels;
  glimdata::ChunkFileBytes(glimtest::SampleSource() + "/scene1.chunks", 2, &labels, [](const std::string&) { return 0u; });
  const DataHandle gulls = labels.at("gull_code");
  KillSceneProcess(1);
  uint8_t list[16];
  PutU32(list, 9);
  PutU32(list + 4, gulls);
  PutU32(list + 8, 7);
  PutU32(list + 12, gulls);
  SetGlobalProcessList(2, list);
  RunGlobalProcess(7, 1, 0, 0);
  RunGlobalProcess(5, 1, 0, 0);
  Tick(2);
  EXPECT_EQ(interptest::ContextsOfId(PID_GLOBAL_PROCESS + 1).size(), 1u);
  EXPECT_EQ(interptest::ContextsOfId(PID_GLOBAL_PROCESS).size(), 0u);
  EXPECT_EQ(interptest::ContextsOfId(PID_GLOBAL_PROCESS + 2).size(), 0u);
  KillGlobalProcess(9);
  KillGlobalProcess(5);
  Tick(1);
  EXPECT_EQ(interptest::ContextsOfId(PID_GLOBAL_PROCESS + 1).size(), 1u);
  KillGlobalProcess(7);
  Tick(1);
  EXPECT_EQ(interptest::ContextsOfId(PID_GLOBAL_PROCESS + 1).size(), 0u);
  EXPECT_EQ(PendingFatalCode(), 0) << PendingFatalText();
}

// The four pushed-scene records come from the pool with the master data; a pool without
// room for them ends the start-up.
TEST(SavedSceneStore, APoolWithoutRoomForThePushedScenesIsFatal13) {
  glimtest::StartEmpty("ss-memory");
  Settings = GameSettings{};
  Settings.memoryMaximumKb = 1;  // the smallest pool there is
  InitMemory();
  for (uint32_t size = PoolSize(); size >= 64;)
    if (!MemoryAllocate(MEM_FIXED, size)) size /= 2;
  auto e = Catch([] { InitSavedSceneStore(); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 13u);
  EXPECT_NE(e.box.find("Marrowick no SS memory"), std::string::npos) << e.box;
}

// An object in a saved window that the game does not know is the inventory's own fatal
// error, before any of the file reaches the game.
TEST_F(Saves, AnUnknownObjectInASavedWindowIsFatalBeforeAnyOfItIsTaken) {
  ASSERT_EQ(InventoryWindowRecord(1)->count, 2);  // the key and the map
  const int32_t live = InventoryWindowRecord(1)->contents[1];
  Save(nullptr, "good");
  std::vector<uint8_t> bytes = SaveBytes("SG.1");
  uint8_t* inv1 = bytes.data() + 40 + kSavedSceneBytes + 4 * GlobalCount() + 676;
  ASSERT_EQ(ReadU32(inv1 + 4 * 156), 2u);
  PutU32(inv1 + 4 * 7, 99);
  glimdata::WriteBytes(saveDir_ + "/SG.1", bytes);
  MarkSaveListStale();
  Global(2) = 77;
  RequestRestore(0);
  auto e = Catch([] { ServiceSaveRestore(); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 28u);
  EXPECT_EQ(e.box, "Fatal Message: Trying to manipulate undefined inventory icon");
  EXPECT_EQ(Global(2), 77);
  EXPECT_EQ(InventoryWindowRecord(1)->contents[1], live);
}

// A name with a separator in it names no file of the folder the game could open again:
// the listing passes over it.
TEST_F(Saves, ANameHoldingASeparatorIsNotListed) {
  fs::create_directories(saveDir_);
  glimdata::WriteBytes(saveDir_ + "/SG.1", std::vector<uint8_t>(40, 0));
  glimdata::WriteBytes(saveDir_ + "/SG\\2", std::vector<uint8_t>(40, 0));
  MarkSaveListStale();
  auto e = Catch([] { ASSERT_EQ(ListSaveFiles(), 1); });
  EXPECT_FALSE(e.ended) << e.box;
  EXPECT_STREQ(SaveDescription(0, 0), "SG.1");
}

// A pop with a fade brings the scene's background in by a fade; without one it shows at
// once.
TEST_F(Saves, OnlyAFadedPopFadesTheSceneBackIn) {
  static auto fading = [] {
    for (ProcessRecord* p = FirstProcess(); p; p = p->next)
      if (GetProcessId(p) == PID_FADER) return true;
    return false;
  };
  struct Case {
    int32_t argument;
    bool fadesIn;
  } cases[] = {{2, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    SaveScene();
    SetNewScene(kCloseUp, 1, 1);
    ASSERT_GT(TicksUntil([] { return GetSceneHandle() == kCloseUp; }, 10), 0);
    ASSERT_GT(TicksUntil([] { return !fading(); }, 40), 0);
    PopScene(c.argument);
    // The fade out (if any) runs out before the scene changes.
    bool pause = false;
    for (int t = 0; t < 20 && GetSceneHandle() != kHarbour; ++t) {
      Tick(1);
      if (GetSceneHandle() != kHarbour) pause = pause || !fading();
    }
    ASSERT_EQ(GetSceneHandle(), kHarbour);
    EXPECT_TRUE(pause || !c.fadesIn);
    EXPECT_EQ(fading() || TicksUntil(fading, 4) > 0, c.fadesIn);
  }
}
