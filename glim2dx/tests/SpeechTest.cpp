// The script library's longer functions, run as blocks on the engine's ticks: printed
// lines, walks taken over by other walks, standing, scene changes and the view's scroll.
#include <algorithm>
#include <string>
#include <vector>

#include "glim2dx/tests/MoverTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "platform/Bytes.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "tools/glim2dx/SoundWriter.h"
#include "runtime/LanguageTexts.h"
#include "runtime/SavedScenes.h"
#include "runtime/Scene.h"
#include "runtime/Scrolling.h"
#include "runtime/Speech.h"
#include "runtime/Text.h"
#include "runtime/UserEvents.h"
#include "tools/glim2dx/TextWriter.h"

using movertest::MoverFixture;

namespace {

// The talk font; blocks that call the library with globals 0-5 as arguments and then
// set global 0 to 1.
std::string SpeechSource() {
  std::string s = interptest::TalkFontSource();
  auto block = [&](const std::string& name, int args, const std::string& function) {
    s += "label " + name + "\ncode\n";
    for (int i = 0; i < args; ++i) s += "  LOAD_GLOBAL " + std::to_string(i) + "\n";
    s += "  CALL_LIBRARY " + function + "\n  PUSH_ONE\n  STORE_GLOBAL 0\n  HALT\nend\n";
  };
  block("print_code", 5, "Print");
  block("goto_code", 3, "GoToScene");
  block("scroll_code", 6, "Scroll");
  block("speak_code", 2, "Speak");
  block("talk_code", 2, "Talk");
  return s;
}

std::vector<uint8_t> g_texts;
DataHandle g_background;

class Speech : public MoverFixture {
 protected:
  void SetUp() override {
    MoverFixture::SetUp();
    Build(kFloor, SpeechSource());
    ForgetBackground();  // the one before went with the memory pool
    SetTalkFont(static_cast<DataHandle>(Film("talk_font")));
    g_texts = glimdata::LanguageFileBytes({{0, glimdata::LanguageText{{"Marrowick"}}},
                                           {1, glimdata::LanguageText{{"Hello there.", "Good day!"}, true}}});
    UseLanguageBytes(g_texts.data(), static_cast<uint32_t>(g_texts.size()));
    SetTextSpeed(0);
  }
  void TearDown() override {
    UseLanguageBytes(nullptr, 0);
    MoverFixture::TearDown();
  }
  int32_t& Global(int i) { return GlobalsBlock().address[i]; }
  // Objects in use beyond those before the text.
  int Shown() { return before - FreeObjectCount(); }
  int before = 0;
  static inline const std::string kFloor =
      "polygon path id=1 scale=1,0 bright=10,10 corners=0,100,1279,100,1279,431,0,431\n";
};

}  // namespace

TEST_F(Speech, PrintShowsItsTextForItsTimeUntilAnUnsustainedClick) {
  struct Row {
    const char* what;
    int32_t time, sustain;
    int clickAt;  // tick of a click, -1 none
    int ticks;    // ticks the text is shown
  } rows[] = {
      {"time 2: 48 ticks and two", 2, 0, -1, 50},
      {"time 0: the text's time", 0, 0, -1, 9 + 24 + 2},
      {"a click ends it", 2, 0, 10, 11},
      {"sustained, a click does not", 2, 1, 10, 50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    before = FreeObjectCount();
    Begin("print_code", {320, 200, 0, r.time, r.sustain});
    Tick();  // the block takes its context and shows the text
    EXPECT_EQ(Shown(), 9);
    int shown = 0;
    for (int t = 0; t < 80 && Shown() > 0; ++t) {
      if (t == r.clickAt) PlayerEvent(1, POINT{5, 5});
      Tick();
      ++shown;
    }
    EXPECT_EQ(shown, r.ticks);
    EXPECT_EQ(Global(0), 1);
    EXPECT_EQ(TakeFatal(), "");
  }
}

TEST_F(Speech, PrintCutsAnOverlongTextToItsBuffer) {
  g_texts = glimdata::LanguageFileBytes({{0, glimdata::LanguageText{{std::string(255, 'A')}}}});
  UseLanguageBytes(g_texts.data(), static_cast<uint32_t>(g_texts.size()));
  before = FreeObjectCount();
  Begin("print_code", {0, 0, 0, 1, 0});
  Tick();
  EXPECT_EQ(Shown(), 255);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Speech, AWalkOnAHiddenMoverReturnsAtOnceAndAnEscapedOneStandsAtItsEnd) {
  MoverRecord* m = StandAt(1, 300, 300);
  HideMover(m);
  Run("walk_code", {1, 500, 300, 0, 0}, 3);
  EXPECT_EQ(MoverIsWalking(m), 0);
  EXPECT_EQ(m->x, 300);
  UnHideMover(m);
  // Escaped before it starts: stood at the destination.
  glimtest::SetEscapeCount(4);
  interptest::Next = interptest::BlockSetup{};
  interptest::Next.code = codeLabels.at("walk_code");
  interptest::Next.escape = 3;
  for (int i = 0; i < 5; ++i) GlobalsBlock().address[i] = std::vector<int32_t>{1, 500, 300, 0, 0}[i];
  StartBlock();
  Ticks(3);
  EXPECT_EQ(MoverIsWalking(m), 0);
  EXPECT_EQ(m->x, 500);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Speech, AWalkTakenOverByAnotherEndsItsBlock) {
  MoverRecord* m = StandAt(1, 100, 300);
  ProcessRecord* first = Begin("walk_code", {1, 600, 300, 0, 0});
  Ticks(5);
  ASSERT_NE(ContextOf(first), nullptr);
  ProcessRecord* second = Begin("walk_code", {1, 50, 300, 0, 0});
  Ticks(2);
  EXPECT_EQ(ContextOf(first), nullptr);
  EXPECT_NE(ContextOf(second), nullptr);
  Ticks(200);
  EXPECT_EQ(ContextOf(second), nullptr);
  EXPECT_EQ(m->x, 50);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Speech, StandFilmCodesFaceTheirDirectionAndZeroKeepsIt) {
  struct Row {
    int32_t code, before, after;
  } rows[] = {
      {3, DIR_RIGHT, DIR_LEFT},
      {1, DIR_LEFT, DIR_UP},
      {0, DIR_RIGHT, DIR_RIGHT},
  };
  MoverRecord* m = StandAt(1, 300, 300);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    SetMoverDirection(m, r.before);
    Run("stand_code", {1, 320, 310, r.code});
    EXPECT_EQ(MoverDirection(m), r.after);
    EXPECT_EQ(m->x, 320);
    EXPECT_EQ(m->y, 310);
  }
}

TEST_F(Speech, GoToSceneEndsAScenesProcessButTheMasterScriptGoesOn) {
  struct Row {
    int32_t identifier;
    int32_t after;  // global 0 after the call
  } rows[] = {
      {0x8100, static_cast<int32_t>(MakeHandle(2, 0))},  // never set: the process ended
      {PID_EVENT_CODE, static_cast<int32_t>(MakeHandle(2, 0))},
      {PID_MASTER, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.identifier);
    SetUp();
    glimtest::SetPlayerControl(true);
    glimtest::SetSampleBackgroundPalette();
    ASSERT_TRUE(glimtest::StartPointer());
    for (int i = 0; i < 3; ++i) Global(i) = std::vector<int32_t>{static_cast<int32_t>(MakeHandle(2, 0)), 3, 1}[i];
    interptest::Next = interptest::BlockSetup{};
    interptest::Next.code = codeLabels.at("goto_code");
    ProcessRecord* p = StartBlock(r.identifier);
    Ticks(2);
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(Global(0), r.after);
    EXPECT_EQ(ContextOf(p), nullptr);
    EXPECT_EQ(PendingScene().scene, static_cast<int32_t>(MakeHandle(2, 0)));
    EXPECT_EQ(PendingScene().entrance, 3);
    // Control goes with the request and the pointer hides; its film stays declared, so
    // the next scene has a pointer.
    EXPECT_EQ(ControlIsOn(), 0);
    EXPECT_EQ(CursorState().hidden, 1);
    EXPECT_NE(CursorState().film, 0u);
    EXPECT_NE(CursorState().cursor, nullptr);
  }
}

TEST_F(Speech, AWaitingScrollGlidesToItsCornerAndAnotherScrollEndsIt) {
  g_background = static_cast<DataHandle>(Film("walk_a"));
  // A background wider than the screen: the harbour's from the sample set's art.
  Build(kFloor, SpeechSource() +
                    "palette bgpal harbour\nimage bg harbour 0 0 @bgpal\nlabel bg_frame\ndata @bg 0\nlabel bg_film\n"
                    "data 24 1 @bg_d @bg_s\nlabel bg_d\ndata @bg_frame 0x01 -1 0 0 0\nlabel bg_s\ndata @bg_frame 1 -2\n");
  g_background = static_cast<DataHandle>(Film("bg_film"));
  ProcessCreate(7, [] {
    StartBackground(g_background);
    ProcessKill(CurrentProcess());
  }, nullptr, 0);
  ProcessCreate(0x8070, ScrollProcess, nullptr, 0);
  Ticks(2);
  // Corner 5: the right edge, keeping y; speed 40.
  ProcessRecord* first = Begin("scroll_code", {5, 0, 0, 40, 0, 1});
  Ticks(8);
  int32_t x = 0, y = 0;
  GetPlayfieldPosition(0, &x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(Global(0), 5);  // still its first argument: waiting
  Ticks(9);
  GetPlayfieldPosition(0, &x, &y);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(Global(0), 1);
  EXPECT_EQ(ContextOf(first), nullptr);
  // A second Scroll while one waits ends the waiting block.
  first = Begin("scroll_code", {7, 0, 0, 16, 0, 1});
  Ticks(3);
  ProcessRecord* second = Begin("scroll_code", {0, 600, 0, 16, 0, 0});
  Ticks(2);
  EXPECT_EQ(ContextOf(first), nullptr);
  EXPECT_EQ(ContextOf(second), nullptr);
  EXPECT_EQ(Global(0), 1);
  Ticks(20);
  GetPlayfieldPosition(0, &x, &y);
  EXPECT_EQ(x, 600);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Speech, TalkWithADirectionSpeaksAsTheLeadActorWithItsTalkReelAboveIt) {
  SetLeadActor(1);
  MoverRecord* m = StandAt(1, 300, 300);
  // The talk reels differ from the stand reels: walk_b.
  const int32_t talk[4] = {Film("walk_b"), Film("walk_b"), Film("walk_b"), Film("walk_b")};
  for (int32_t sc = 1; sc <= kMoverScales; ++sc) SetMoverTalkReels(m, sc, talk);
  SetMoverDirection(m, DIR_LEFT);
  glimtest::SetPlayerControl(true);
  // Taking control for the line notes where the pointer is.
  glimtest::SetSampleBackgroundPalette();
  ASSERT_TRUE(glimtest::StartPointer());
  before = FreeObjectCount();
  ProcessRecord* p = Begin("talk_code", {3, 0});
  Ticks(3);
  EXPECT_EQ(MoverDirection(m), 3);
  EXPECT_EQ(m->film, Film("walk_b"));
  EXPECT_EQ(ControlIsOn(), 0);  // taken for the line
  // The text stands 2 pixels above the actor's head, centred on it.
  ASSERT_GT(Shown(), 1);
  int32_t mx = 0, my = 0;
  GetActorMidTop(1, &mx, &my);
  int32_t bottom = -1;
  for (DisplayObject* o = *PlayfieldList(1); o; o = o->link) bottom = std::max(bottom, ObjectBottom(o));
  EXPECT_EQ(bottom, my - 2);
  Ticks(40);
  EXPECT_EQ(ContextOf(p), nullptr);
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(ControlIsOn(), 1);
  EXPECT_NE(m->film, Film("walk_b"));  // back to its stand reel
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Speech, AClickEndsOnlyThePartOfTheLineItCameIn) {
  StandAt(2, 300, 300);
  struct Row {
    const char* what;
    int clickAt;
    int ticks;  // until the block ends
  } rows[] = {
      {"no click: both parts for their time", -1, (12 + 24) + (9 + 24)},
      {"a click in the first part", 5, 5 + (9 + 24)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ProcessRecord* p = Begin("speak_code", {2, 1});
    Tick();  // takes its context, raises the talking-start event and gives way
    int ticks = 0;
    for (; ticks < 200 && ContextOf(p); ++ticks) {
      if (ticks == r.clickAt) PlayerEvent(1, POINT{5, 5});
      Tick();
    }
    EXPECT_NEAR(ticks, r.ticks, 2);
    EXPECT_EQ(TakeFatal(), "");
  }
}

TEST_F(Speech, TheSendFamilyRunsEachKindOfTargetAndAnswersHowItsBlockEnded) {
  // event_code keeps its event in global 4; ended_by_call ends its own process by a
  // call to a tag without code.
  std::string source = SpeechSource() + R"(
label event_code
code
  PUSH_ZERO
  CALL_LIBRARY Event
  STORE_GLOBAL 4
  HALT
end
label ended_by_call
code
  PUSH_LIT 7
  PUSH_ZERO
  CALL_LIBRARY CallTag
  HALT
end
)";
  // Each block: target and event from globals 0 and 1, a send's answer in global 2,
  // global 3 set when the caller goes on.
  for (const char* kind : {"Send", "Call", "Post"})
    for (const char* target : {"Actor", "GlobalProcess", "Object", "SceneProcess", "Tag"}) {
      const std::string f = std::string(kind) + target;
      source += "label " + f + "\ncode\n  LOAD_GLOBAL 0\n  LOAD_GLOBAL 1\n  CALL_LIBRARY " + f + "\n" +
                (kind[0] == 'S' ? "  STORE_GLOBAL 2\n" : "") + "  PUSH_ONE\n  STORE_GLOBAL 3\n  HALT\nend\n";
    }
  const std::string square = "corners=0,0,9,0,9,9,0,9\n";
  // Handles: the floor 0, tag 5 1, tag 6 2, tag 7 (no code) 3, actor 3's tag 4.
  Build(kFloor + "polygon tag id=5 code=@event_code " + square + "polygon tag id=6 code=@ended_by_call " + square +
            "polygon tag id=7 " + square + "polygon tag id=0x1000003 code=@event_code " + square,
        source + interptest::TaggedActorSource("tagged", {{4, "event_code"}}));
  Ticks(2);  // the tags' start-up events
  uint8_t objects[32] = {21};
  PutU32(objects + 8, static_cast<uint32_t>(codeLabels.at("event_code")));
  objects[16] = 22;
  SetInventoryObjects(objects, 2);
  constexpr int32_t kEvent = 6;
  struct Row {
    const char* what;
    const char* function;
    int32_t target;
    int tagged;               // actor 4 is a tagged actor
    int32_t polygon, actor;   // the calling block's
    int32_t ran;              // global 4: the event when the target's code ran, else -1
    int32_t answer;           // a send's: 1 ended normally, 0 not; -1 no send
    int32_t goesOn;           // the caller after the call
  } rows[] = {
      {"a tag runs its code", "SendTag", 5, 0, -1, 0, kEvent, 1, 1},
      {"tag 0 is the block's polygon", "SendTag", 0, 0, 1, 0, kEvent, 1, 1},
      {"a tag whose code's process ends", "SendTag", 6, 0, -1, 0, -1, 0, 1},
      {"a call to it ends the caller", "CallTag", 6, 0, -1, 0, -1, -1, 0},
      {"a tag without code: not ended normally", "CallTag", 7, 0, -1, 0, -1, -1, 0},
      {"a call that ends normally goes on", "CallTag", 5, 0, -1, 0, kEvent, -1, 1},
      {"a post starts the code", "PostTag", 5, 0, -1, 0, kEvent, -1, 1},
      {"an actor not tagged: the tag of its number", "SendActor", 3, 0, -1, 0, kEvent, 1, 1},
      {"a call to one goes on the same", "CallActor", 3, 0, -1, 0, kEvent, -1, 1},
      {"a tagged actor: its code", "SendActor", 4, 1, -1, 0, kEvent, 1, 1},
      {"a call to it goes on", "CallActor", 4, 1, -1, 0, kEvent, -1, 1},
      {"a post to the block's own tagged actor", "PostActor", -1, 1, -1, 4, kEvent, -1, 1},
      {"an object runs its code", "SendObject", 21, 0, -1, 0, kEvent, 1, 1},
      {"an object without code: not ended normally", "SendObject", 22, 0, -1, 0, -1, 0, 1},
      {"a call to it ends the caller", "CallObject", 22, 0, -1, 0, -1, -1, 0},
      {"a post to it starts nothing", "PostObject", 22, 0, -1, 0, -1, -1, 1},
      {"a global process the list lacks", "SendGlobalProcess", 9, 0, -1, 0, -1, 0, 1},
      {"a call to a scene process the list lacks", "CallSceneProcess", 9, 0, -1, 0, -1, -1, 0},
      {"a post to a scene process the list lacks starts nothing", "PostSceneProcess", 9, 0, -1, 0, -1, -1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.function) + ": " + r.what);
    RegisterTaggedActors(r.tagged ? codeLabels.at("tagged") : 0, r.tagged, 0);
    ProcessRecord* p = Begin(r.function, {r.target, kEvent, -1, 0, -1});
    interptest::Next.polygon = r.polygon;
    interptest::Next.actor = r.actor;
    interptest::Next.escape = 1;  // the escape count: not escaped, handed on
    Ticks(8);
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(ContextOf(p), nullptr);
    EXPECT_EQ(Global(4), r.ran);
    if (r.answer >= 0) {
      EXPECT_EQ(Global(2), r.answer);
    }
    EXPECT_EQ(Global(3), r.goesOn);
  }
}


TEST_F(Speech, AListedProcessStartedByItsNumberRunsItsEntrysCodeUnderItsIndexsIdentifier) {
  // Each entry's code keeps its event in its own global (4 or 5) and then stays, so that
  // its process can be seen.
  std::string source = SpeechSource();
  for (int g : {4, 5})
    source += "label stay_" + std::to_string(g) + "\ncode\n  PUSH_ZERO\n  CALL_LIBRARY Event\n  STORE_GLOBAL " +
              std::to_string(g) + "\nstay:\n  CALL_LIBRARY WaitTick\n  JUMP stay\nend\n";
  for (const char* f : {"StartGlobalProcess", "StartSceneProcess"})
    source += "label " + std::string(f) + "\ncode\n  LOAD_GLOBAL 0\n  CALL_LIBRARY " + f + "\n  HALT\nend\n";
  for (const char* f : {"PostGlobalProcess", "PostSceneProcess"})
    source += "label " + std::string(f) + "\ncode\n  LOAD_GLOBAL 0\n  LOAD_GLOBAL 1\n  CALL_LIBRARY " + f +
              "\n  HALT\nend\n";
  // Scene processes numbered 3 (stay_5) and 8 (stay_4).
  source += "label scene_processes\ndata 3 @stay_5 8 @stay_4\n";
  Build(kFloor, source);
  const DataHandle stay4 = codeLabels.at("stay_4"), stay5 = codeLabels.at("stay_5");
  // Global processes numbered 5 (stay_4) and 11 (stay_5).
  uint8_t globals[16];
  PutU32(globals, 5);
  PutU32(globals + 4, stay4);
  PutU32(globals + 8, 11);
  PutU32(globals + 12, stay5);
  SetGlobalProcessList(2, globals);
  SetSceneProcessList(2, codeLabels.at("scene_processes"));
  constexpr int32_t kEvent = 6;
  struct Row {
    const char* what;
    const char* function;
    int32_t number;
    int32_t identifier;  // of the started process; 0 none
    int32_t kind;
    DataHandle code;
    int32_t event;
  } rows[] = {
      {"the first global entry", "StartGlobalProcess", 5, PID_GLOBAL_PROCESS, CONTEXT_GLOBAL_PROCESS, stay4, 1},
      {"the second global entry", "StartGlobalProcess", 11, PID_GLOBAL_PROCESS + 1, CONTEXT_GLOBAL_PROCESS, stay5, 1},
      {"a posted global process takes the event", "PostGlobalProcess", 11, PID_GLOBAL_PROCESS + 1,
       CONTEXT_GLOBAL_PROCESS, stay5, kEvent},
      {"a global number the list lacks", "StartGlobalProcess", 3, 0, 0, 0, -1},
      {"the first scene entry", "StartSceneProcess", 3, PID_SCENE_PROCESS, CONTEXT_SCENE_PROCESS, stay5, 1},
      {"the second scene entry", "StartSceneProcess", 8, PID_SCENE_PROCESS + 1, CONTEXT_SCENE_PROCESS, stay4, 1},
      {"a posted scene process takes the event", "PostSceneProcess", 8, PID_SCENE_PROCESS + 1,
       CONTEXT_SCENE_PROCESS, stay4, kEvent},
      {"a scene number the list lacks", "StartSceneProcess", 5, 0, 0, 0, -1},
  };
  const int32_t identifiers[] = {PID_GLOBAL_PROCESS, PID_GLOBAL_PROCESS + 1, PID_SCENE_PROCESS, PID_SCENE_PROCESS + 1};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.function) + ": " + r.what);
    Global(4) = Global(5) = -1;
    ProcessRecord* p = Begin(r.function, {r.number, kEvent});
    Ticks(3);
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(ContextOf(p), nullptr);
    for (int32_t id : identifiers) {
      const std::vector<InterpretContext*> found = interptest::ContextsOfId(id);
      if (id != r.identifier) {
        EXPECT_TRUE(found.empty()) << std::hex << id;
        continue;
      }
      ASSERT_EQ(found.size(), 1u) << std::hex << id;
      EXPECT_EQ(found[0]->kind, r.kind);
      EXPECT_EQ(found[0]->codeHandle, r.code);
      EXPECT_EQ(found[0]->polygon, -1);
    }
    EXPECT_EQ(Global(r.code == stay5 ? 5 : 4), r.event);
    EXPECT_EQ(Global(r.code == stay5 ? 4 : 5), -1);
    // Killed by its number, it is gone.
    KillGlobalProcess(r.number);
    KillSceneProcess(r.number);
    Ticks(1);
    for (int32_t id : identifiers) EXPECT_TRUE(interptest::ContextsOfId(id).empty()) << std::hex << id;
  }
}

TEST_F(Speech, AVoicedLineLastsAsLongAsItsSampleUnlessSubtitlesAndASpeedKeepItsText) {
  // Text 2 is the sample set's two-part spoken line: a part a sample.
  g_texts = glimdata::LanguageFileBytes(
      {{glimdata::kTwoPartLineSample, glimdata::LanguageText{{"Hello there.", "Good day!"}, true}}});
  UseLanguageBytes(g_texts.data(), static_cast<uint32_t>(g_texts.size()));
  Settings.voiceVolume = 100;
  InitSound();
  ReadSampleIndex();
  OpenSampleFile();
  ASSERT_EQ(SampleExists(1, glimdata::kTwoPartLineSample), 1);
  StandAt(2, 300, 300);
  struct Row {
    const char* what;
    int subtitles, speed;
    int ticks = 0, textTicks = 0, voicedTicks = 0;
  } rows[] = {
      {"no subtitles: no text, the samples' time", 0, 0},
      {"subtitles: the text while its sample plays", 1, 0},
      {"subtitles and a speed: the text for its time after the sample", 1, 8},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    Settings.subtitles = r.subtitles;
    SetTextSpeed(r.speed);
    before = FreeObjectCount();
    ProcessRecord* p = Begin("speak_code", {2, glimdata::kTwoPartLineSample});
    Tick();  // takes its context, raises the talking-start event and gives way
    for (; r.ticks < 400 && ContextOf(p); ++r.ticks) {
      Tick();
      ServiceSound();
      ServiceSound();
      host::test::AdvanceMs(41);
      r.textTicks += Shown() > 0;
      r.voicedTicks += SampleIsPlaying(glimdata::kTwoPartLineSample);
    }
    EXPECT_LT(r.ticks, 400);
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(SampleIsPlaying(glimdata::kTwoPartLineSample), 0);
    EXPECT_EQ(TakeFatal(), "");
  }
  // Both parts are heard whole (1.1 s of sound, 26 ticks and more), the line ending as
  // the second goes quiet.
  const Row &silent = rows[0], &subtitled = rows[1], &slow = rows[2];
  EXPECT_GE(silent.voicedTicks, 26);
  EXPECT_EQ(silent.textTicks, 0);
  EXPECT_LE(silent.ticks - silent.voicedTicks, 12);  // the pauses before each part
  EXPECT_EQ(subtitled.ticks, silent.ticks);
  EXPECT_EQ(subtitled.voicedTicks, silent.voicedTicks);
  EXPECT_GE(subtitled.textTicks, subtitled.voicedTicks);
  // With a speed the text outlasts its sample.
  EXPECT_EQ(slow.voicedTicks, silent.voicedTicks);
  EXPECT_GT(slow.ticks, subtitled.ticks + 10);
  EXPECT_GT(slow.textTicks, slow.voicedTicks + 10);
  SetTextSpeed(0);
  Settings.subtitles = 0;
}
