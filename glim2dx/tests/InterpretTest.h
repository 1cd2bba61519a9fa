// Shared by the interpreter's tests: the sample set with file 4 replaced by byte code,
// the engine started as far as the master data, and blocks run in processes.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "glim2dx/tests/GlimTest.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/Memory.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/Library.h"
#include "runtime/Movers.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "runtime/Scrolling.h"
#include "runtime/Speech.h"
#include "runtime/TaggedActors.h"
#include "runtime/Text.h"
#include "runtime/Walking.h"
#include "tools/glim2dx/GlimChunks.h"
#include "tools/glim2dx/GlimScript.h"

namespace interptest {

constexpr uint32_t kCodeFile = 4;
inline const DataHandle kCode = MakeHandle(kCodeFile, 0);

// What the block processes below run.
struct BlockSetup {
  DataHandle code = kCode;
  int32_t kind = CONTEXT_SCENE;
  int32_t event = 0;
  int32_t escape = 0;
  int32_t polygon = -1;
  int32_t actor = 0;
  int32_t object = 0;
};
inline BlockSetup Next;

// An object of the pool showing a frame over x0..x1, y0..y1.
inline DisplayObject* ShownObject(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  DisplayObject* o = AllocObject();
  o->x = x0 * 65536;
  o->y = y0 * 65536;
  o->width = x1 - x0 + 1;
  o->height = y1 - y0 + 1;
  o->frame = 1;
  return o;
}

// The contexts run by processes of identifier `id`.
inline std::vector<InterpretContext*> ContextsOfId(int32_t id) {
  std::vector<InterpretContext*> found;
  for (int i = 0; i < kNumInterpretContexts; ++i) {
    InterpretContext* c = &InterpretContexts()[i];
    if (c->kind != CONTEXT_FREE && ContextProcess(c) && GetProcessId(ContextProcess(c)) == id) found.push_back(c);
  }
  return found;
}

// A process body: a context for Next's code, attached to itself, run to its end.
inline void BlockProcess() {
  ProcessRecord* self = CurrentProcess();
  if (InterpretContext* c = InitInterpretContext(Next.kind, Next.code, Next.event, Next.polygon, Next.actor, Next.object,
                                                   Next.escape)) {
    AttachInterpretContext(c, self);
    Interpret(c, 0);
  }
  ProcessKill(self);
}

// A talk font ("talk_font") whose every printable character is one 6 x 10 box.
inline std::string TalkFontSource() {
  std::string s = "image glyph plain_6_10 0 9 @none\nlabel talk_font\ndata 2 3 0 0 5 @glyph 0x01 0 0 0 990";
  for (int c = 0; c < 256; ++c) s += c > 32 && c < 127 ? " @glyph" : " 0";
  return s + "\n";
}

// A scene's tagged-actor record: the actor, the label of its code ("" for none), its default tag text
// and its tag rows and columns in eighths (top or left << 16 | bottom or right).
struct TaggedRecord {
  int32_t actor;
  std::string code;
  int32_t text = 0;
  int32_t rows = 0x10008, columns = 0x10008;  // the whole box
};
inline std::string TaggedActorSource(const std::string& label, const std::vector<TaggedRecord>& records) {
  std::string s = "label " + label + "\n";
  for (const TaggedRecord& r : records)
    s += "data " + std::to_string(r.actor) + " " + std::to_string(r.text) + " " + std::to_string(r.rows) + " " +
         std::to_string(r.columns) + (r.code.empty() ? " 0" : " @" + r.code) + "\n";
  return s;
}
// Code that notes each event it runs for in global `global`: the global times 32 plus the
// event, so that EventLog of the events in order is what it holds.
inline std::string EventLogCode(const std::string& label, int global) {
  const std::string g = std::to_string(global);
  return "label " + label + "\ncode\n LOAD_GLOBAL " + g + "\n PUSH_LIT 32\n MUL\n PUSH_ZERO\n CALL_LIBRARY Event\n ADD\n" +
         " STORE_GLOBAL " + g + "\n HALT\nend\n";
}
inline int32_t EventLog(std::initializer_list<int32_t> events) {
  int32_t v = 0;
  for (int32_t e : events) v = v * 32 + e;
  return v;
}

class InterpretFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = glimtest::StartOnSample("interpret");
    files = glimdata::ReadSampleList(glimtest::SampleSource());
    Next = BlockSetup{};
    glimtest::SetEscapeCount(1);
    ResetSpeechFlags();
    glimtest::SetPlayerControl(false);
    ResetInput();  // no held buttons and no skipped poll from the test before
    RegisterTaggedActors(0, 0, 0);
    ClearMovers();
    ClearScalingReels();
    SetLeadActor(0);
    SetMoverAvoidance(0);
    SetReferralDirection(0);
    ClearRouteSearch();
    SetScrollFocus(0);
    ResetScroll();
    StopPointerFollow();
    ResetInventories();
    SetInterpretStepLimit(100000);
  }
  void TearDown() override { SetInterpretStepLimit(0); }

  // File 4 becomes `code` (a file of 8 bytes would count as empty); the engine starts.
  void Load(std::vector<uint8_t> code) {
    if (code.size() == 8) code.push_back(0);
    files[kCodeFile].bytes = code;
    glimdata::WriteDisc(std::filesystem::path(dir) / "disc1" / "zq2", files, 1);
    const bool control = ControlIsOn();
    auto e = glimtest::Catch([] {
      SetupDrives();
      Settings = GameSettings{};
      InitMemory();
      InitEngineTables();
      InitPlayfields();  // the new object pool holds none of the old lists' objects
      ReadIndexFile();
      ReadMasterChunks();
    });
    // The pointer went with the old pool; the player keeps control.
    glimtest::SetPlayerControl(control);
    ASSERT_FALSE(e.ended) << e.box;
    // The fonts, as the sample master script declares them before any background.
    static const std::map<std::string, uint32_t> master = [] {
      std::map<std::string, uint32_t> labels;
      glimdata::ChunkFileBytes(glimtest::SampleSource() + "/master.chunks", 0, &labels,
                               [](const std::string&) { return 0u; });
      return labels;
    }();
    SetTagFont(master.at("title_font"));
    SetTalkFont(master.at("talk_font"));
  }
  void LoadScript(const std::string& text) { Load(glimdata::AssembleScript(text).bytes); }
  // File 4 from a chunk source without chunks, so that its first item is at byte 0
  // (kCode); the handles of its labels in codeLabels.
  void LoadSource(const std::string& source) {
    codeLabels.clear();
    Load(glimdata::ChunkSourceBytes(source, kCodeFile, {}, &codeLabels));
  }

  // A process running Next's block; it first runs in the next pass.
  ProcessRecord* StartBlock(int32_t identifier = PID_EVENT_CODE) {
    return ProcessCreate(identifier, BlockProcess, nullptr, 0);
  }
  int32_t Global(int i) { return GlobalsBlock().address[i]; }
  // The pending fatal error, which is then cleared.
  std::string TakeFatal() {
    std::string text = PendingFatalCode() ? PendingFatalText() : "";
    if (PendingFatalCode()) glimtest::Catch([] { CheckFatalError(); });
    return text;
  }
  // What `f` stopped with outside a process (the box of the program's end) or inside one
  // (the kept text, then cleared); "" when nothing.
  std::string FatalOf(const std::function<void()>& f) {
    auto e = glimtest::Catch(f);
    return e.ended ? e.box : TakeFatal();
  }
  InterpretContext* ContextOf(ProcessRecord* p) {
    for (int i = 0; i < kNumInterpretContexts; ++i)
      if (InterpretContexts()[i].kind != CONTEXT_FREE && ContextProcess(&InterpretContexts()[i]) == p)
        return &InterpretContexts()[i];
    return nullptr;
  }
  int ContextsInUse() {
    int n = 0;
    for (int i = 0; i < kNumInterpretContexts; ++i) n += InterpretContexts()[i].kind != CONTEXT_FREE;
    return n;
  }

  std::string dir;
  std::vector<glimdata::SampleFile> files;
  std::map<std::string, uint32_t> codeLabels;
};

}  // namespace interptest
