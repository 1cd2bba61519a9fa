// The script library through the interpreter: each case is a block that pushes a
// marker and the arguments, calls one number and parks in a loop of WaitTick, so that
// its stack shows what the call left.
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "glim2dx/tests/InterpretTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "platform/Bytes.h"
#include "platform/ClipRects.h"
#include "platform/Input.h"
#include "platform/Palettes.h"
#include "platform/Sprites.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/ConfigWindows.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Polygons.h"
#include "runtime/SavedScenes.h"
#include "runtime/Scene.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scrolling.h"
#include "runtime/Speech.h"
#include "runtime/SystemVars.h"
#include "runtime/Tags.h"
#include "runtime/Text.h"
#include "runtime/Timers.h"
#include "tools/glim2dx/Art.h"
#include "tools/glim2dx/GlimChunks.h"

using interptest::InterpretFixture;
using interptest::Next;

namespace {

constexpr int32_t kMarker = 777;
constexpr int32_t kAnswer = 40;
// The block every case runs in: an object block of a polygon and an actor, in event 5.
constexpr int32_t kEvent = 5, kPolygon = 7, kActor = 8, kObject = 9;

// One polygon of each kind of ID 11 (handles 0-4), two more blocking ones, and the
// block's own polygon 7, a tag of ID 40. Both tags stand at (40, 41) with their node.
const std::string kPolygons = R"(
polygon blocking id=11 corners=0,0,9,0,9,9,0,9
polygon effect id=11 corners=0,0,9,0,9,9,0,9
polygon path id=11 corners=0,0,9,0,9,9,0,9
polygon referral id=11 referral=2 corners=0,0,9,0,9,9,0,9
polygon tag id=11 tag=40,41 node=40,41 text=42 code=@event_code corners=0,0,9,0,9,9,0,9
polygon blocking id=12 corners=0,0,9,0,9,9,0,9
polygon blocking id=13 corners=0,0,9,0,9,9,0,9
polygon tag id=40 tag=40,41 node=40,41 corners=0,0,9,0,9,9,0,9
)";

// Code that adds its event to global 0 (tag 11 runs it for its start-up event 1 too).
const std::string kEventCode =
    "label event_code\ncode\n PUSH_ZERO\n CALL_LIBRARY Event\n LOAD_GLOBAL 0\n ADD\n STORE_GLOBAL 0\n HALT\nend\n";

// Tagged actors 3, the block's own 8 and 11, noting their events in globals 2, 4 and 5.
const std::string kTaggedActors = interptest::EventLogCode("actor_3", 2) + interptest::EventLogCode("actor_8", 4) +
                                  interptest::EventLogCode("actor_11", 5) +
                                  interptest::TaggedActorSource("tagged", {{3, "actor_3", 0, 0x30008}, {8, "actor_8"},
                                                                           {11, "actor_11"}}) +
                                  // Actor 11 again, on code that calls tag 40, which has none, and so ends.
                                  "label ended_by_call\ncode\n PUSH_LIT 40\n PUSH_LIT 12\n CALL_LIBRARY CallTag\n HALT\nend\n" +
                                  interptest::TaggedActorSource("killed_11", {{11, "ended_by_call"}});
int32_t ActorLog(int32_t actor) { return GlobalsBlock().address[actor == 3 ? 2 : actor == 8 ? 4 : 5]; }
void NoTaggedActors() { RegisterTaggedActors(0, 0, 0); }

// A window of 3 x 2 holding up to 5.
constexpr int32_t kDeclared[] = {-1, 5, 1, 1, 3, 2, 3, 2};

std::string Pushes(const std::vector<int32_t>& args) {
  std::string s;
  for (int32_t a : args) s += " PUSH_LIT " + std::to_string(a) + "\n";
  return s;
}
std::string Parked(int32_t number, const std::vector<int32_t>& args) {
  return " PUSH_LIT " + std::to_string(kMarker) + "\n" + Pushes(args) + " CALL_LIBRARY " + std::to_string(number) +
         "\npark:\n CALL_LIBRARY WaitTick\n JUMP park\n";
}
// 11, 12, ... for each slot the function reads.
std::vector<int32_t> DefaultArgs(int32_t number) {
  std::vector<int32_t> a;
  for (int i = 0; i < LibraryTable[number].arguments; ++i) a.push_back(11 + i);
  return a;
}

class Library : public InterpretFixture {
 protected:
  void SetUp() override {
    InterpretFixture::SetUp();
    glimdata::ChunkFileBytes(glimtest::SampleSource() + "/scene1.chunks", 2, &labels, [](const std::string&) { return 0u; });
    scene = MakeHandle(2, 0);
    InitSystemVars();
    SceneSaving = 0;  // a PushScene before left it set
    SceneEndingEvent = 0;  // and a scene end left running before
    CheckSceneChange(1);
    // Actors 3 and 11 walk; 12 does not.
    RegisterMover(3);
    RegisterMover(11);
  }
  // The block at byte 0 of file 4, the eight polygons of kPolygons after it.
  void Load(const std::string& script) {
    LoadSource("code\n" + script + "\nend\n" + kEventCode + "label polygons\n" + kPolygons + interptest::TalkFontSource() +
               kTaggedActors);
    InitPolygons(codeLabels.at("polygons"), 8, 0);
    RegisterTaggedActors(codeLabels.at("tagged"), 3, 0);
    // Inventory objects 11 and 12, without code; both inventories hold up to 5.
    uint8_t objects[32] = {11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12};
    SetInventoryObjects(objects, 2);
    DeclareInventory(1, kDeclared);
    DeclareInventory(2, kDeclared);
    // A known request stands, so that a new one shows.
    SetNewScene(scene, 7, 1);
  }
  // Object 11 runs event_code.
  void GiveObjectCode() {
    uint8_t objects[32] = {11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12};
    PutU32(objects + 8, codeLabels.at("event_code"));
    SetInventoryObjects(objects, 2);
  }
  // Loads and starts the block, as an object block of kPolygon, kActor and kObject.
  ProcessRecord* Start(const std::string& script, int32_t escape = 0) {
    Load(script);
    Next.kind = CONTEXT_OBJECT;
    Next.event = kEvent;
    Next.polygon = kPolygon;
    Next.actor = kActor;
    Next.object = kObject;
    Next.escape = escape;
    return StartBlock();
  }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) Scheduler();
  }
  // The block's stack above the marker, when it is parked.
  std::vector<int32_t> Above(ProcessRecord* p) {
    InterpretContext* c = ContextOf(p);
    if (!c) return {-1};
    std::vector<int32_t> s(c->stack + 2, c->stack + c->sp + 1);
    if (c->stack[1] != kMarker) s.insert(s.begin(), -2);
    return s;
  }
  // The talk font, and text 1 to speak or print.
  void SpeakingSetup() {
    SetTalkFont(static_cast<DataHandle>(codeLabels.at("talk_font")));
    static std::vector<uint8_t> texts;
    texts = glimdata::LanguageFileBytes({{1, glimdata::LanguageText{{"Hello"}}}});
    UseLanguageBytes(texts.data(), static_cast<uint32_t>(texts.size()));
  }
  std::map<std::string, uint32_t> labels;
  DataHandle scene = 0;
};

// What a conversation window needs of its source: the tag texts of the block's own
// polygon (text 0) and of tag 11 (text 42) to title it.
void ConversationSetup() {
  static std::vector<uint8_t> texts;
  texts = glimdata::LanguageFileBytes({{0, glimdata::LanguageText{{"Tag"}}}, {42, glimdata::LanguageText{{"Tag"}}}});
  UseLanguageBytes(texts.data(), static_cast<uint32_t>(texts.size()));
  DeclareInventory(0, kDeclared);
}

struct Row {
  int32_t number;
  std::vector<int32_t> args;  // empty: DefaultArgs
  std::optional<int32_t> result;
  std::function<void()> setup = {};
  std::function<void(int32_t result)> check = {};
  std::function<void()> between = {};  // after the first pass
};


int ProcessesWithId(int32_t id) {
  int n = 0;
  for (ProcessRecord* p = FirstProcess(); p; p = p->next) n += GetProcessId(p) == id;
  return n;
}
void SleepForever() {
  for (;;) ProcessSleep(CurrentProcess(), 1);
}
// Global processes numbered 5 and 11, both on the block's own code.
void ListGlobalProcesses() {
  uint8_t list[16];
  PutU32(list, 5);
  PutU32(list + 4, interptest::kCode);
  PutU32(list + 8, 11);
  PutU32(list + 12, interptest::kCode);
  SetGlobalProcessList(2, list);
}

// The actor's mover as if its process had made an object for it, at (kAnswer, kAnswer + 1).
void PlaceFakeMover(int32_t actor) {
  MoverRecord* m = GetMover(actor);
  m->object = interptest::ShownObject(kAnswer - 5, kAnswer - 20, kAnswer + 5, kAnswer + 1);
  m->x = kAnswer;
  m->y = kAnswer + 1;
}

// Declared from the arguments 11-18: title 11, limit 12, minimum 13 x 14, start 15 x 16,
// the maximum 17 x 18 cut to 10 x 6.
void ExpectDeclared(int32_t window) {
  const InventoryWindow* w = InventoryWindowRecord(window);
  EXPECT_EQ(w->title, 11);
  EXPECT_EQ(w->maxContents, 12);
  EXPECT_EQ(w->minColumns, 13);
  EXPECT_EQ(w->minRows, 14);
  EXPECT_EQ(w->maxColumns, 10);
  EXPECT_EQ(w->maxRows, 6);
  EXPECT_EQ(w->columns, 10);
  EXPECT_EQ(w->rows, 6);
  EXPECT_EQ(w->resizable, 1);
}

void ExpectTagPoint(int32_t handle, int32_t x, int32_t y) {
  int32_t text = 0, tx = 0, ty = 0;
  GetPolyTag(handle, &text, &tx, &ty);
  EXPECT_EQ(tx, x);
  EXPECT_EQ(ty, y);
}
void ExpectActorTagText(int32_t actor, int32_t text, int follows) {
  EXPECT_EQ(ActorHasTagText(actor), 1);
  EXPECT_EQ(TaggedActorText(actor), text);
  EXPECT_EQ(ActorTextFollows(actor), follows);
}
// Actor 3's code ran for the start and the end of its talking.
void ExpectTalked(int32_t) { EXPECT_EQ(ActorLog(3), interptest::EventLog({15, 16})); }
void ExpectTagText(int32_t handle, int32_t text, int flag) {
  EXPECT_TRUE(PolyHasTagText(handle));
  EXPECT_EQ(PolyTagText(handle), text);
  EXPECT_EQ(PolyTagFlag(handle), flag);
}

// The sample pointer, made in the next pass (before the block's call) over the
// background palette `palette`.
void UsePointer(DataHandle palette) {
  AllocPalette(palette);
  SetBackgroundPalette(palette);
  glimtest::StartPointer(0);
}
// The cursor placed at a playfield point: the point saved, the mouse at its screen point.
void ExpectCursorPlaced(int32_t x, int32_t y, int32_t mouseX, int32_t mouseY) {
  EXPECT_EQ(CursorState().savedX, x);
  EXPECT_EQ(CursorState().savedY, y);
  POINT m{};
  GetMousePos(&m);
  EXPECT_EQ(m.x, mouseX);
  EXPECT_EQ(m.y, mouseY);
}

}  // namespace

TEST_F(Library, EveryNumberTakesItsArgumentsLeavesItsResultAndReachesItsOperation) {
  const DataHandle film = labels.at("harbour_film");
  const DataHandle palette = labels.at("harbour_palette");
  const DataHandle bright = labels.at("harbour_bright");
  const int32_t door = static_cast<int32_t>(labels.at("door_film"));
  const DataHandle cursorFilm = glimtest::SampleMasterLabel("cursor_film");
  int palettesQueued = 0;
  const std::vector<Row> rows = {
      {0, {3, 7}, {}, [&] {
         AllocPalette(palette);
         SetBackgroundPalette(palette);
         SetMoverPalette(GetMover(3), 10, 2);
       },
       [&](int32_t) {
         int32_t n = 0;
         uint32_t colours[256];
         ASSERT_TRUE(ReadPaletteData(palette, n, colours));
         EXPECT_EQ(FindPalette(palette)->colours[8], colours[8]);
         EXPECT_EQ(FindPalette(palette)->colours[9], ScaleColour(colours[9], 7));
         EXPECT_EQ(FindPalette(palette)->colours[10], ScaleColour(colours[10], 7));
         EXPECT_EQ(FindPalette(palette)->colours[11], colours[11]);
       }},
      {1, {}, 3, [] { SetMoverDirection(GetMover(11), 3); }},
      {2, {}, {}, {}, [](int32_t) {
         EXPECT_EQ(GetMover(11)->paletteStart, 12);
         EXPECT_EQ(GetMover(11)->paletteCount, 13);
       }},
      {3, {3, 12}, {}, {}, [](int32_t) { EXPECT_EQ(GetActorZfactor(3), 12); }},
      {5, {3, 12}, {}, {}, [](int32_t) { EXPECT_EQ(GetActorRGB(3), 12); }},
      {6, {}, 5, [] { GetMover(11)->scale = 5; }},
      {7, {3}, kAnswer, [] { PlaceFakeMover(3); }},  // the mover's position
      {8, {3}, kAnswer + 1, [] { PlaceFakeMover(3); }},
      {9, {}, {}},
      // An object without home flags goes home to the window system variable 0 names.
      {10, {}, {}, [] { SetSystemVar(0, 2); }, [](int32_t) { EXPECT_EQ(ObjectInWindow(11, 2), 1); }},
      {11, {}, {}, {}, [](int32_t) { EXPECT_EQ(ObjectInWindow(11, 1), 1); }},
      {12, {}, {}, {}, [](int32_t) { EXPECT_EQ(ObjectInWindow(11, 2), 1); }},
      {13, {}, {}, [] { OpenInvWindow(2); }, [](int32_t) { EXPECT_EQ(ObjectInWindow(11, 2), 1); }},
      {14, {}, {}, {}, [](int32_t) { EXPECT_EQ(ObjectInWindow(11, 0), 1); }},
      {15, {static_cast<int32_t>(film)}, {}, {}, [&](int32_t) { EXPECT_EQ(BackgroundFilm(), film); }},
      {16, {}, {}, {}, [](int32_t) { EXPECT_EQ(ActorLog(11), interptest::EventLog({12})); }},
      // 17 and 19 call a process the (empty) list lacks, which ends the caller: the Call test.
      {18, {}, {}, [this] { GiveObjectCode(); }, [](int32_t) { EXPECT_EQ(GlobalsBlock().address[0], 1 + 12); }},
      {21, {}, {}, {}, [](int32_t) { EXPECT_EQ(GlobalsBlock().address[0], 1 + 12); }},
      {22, {}, {}, {}, [](int32_t) { EXPECT_EQ(ScrollFocus(), 11); }},
      {23, {static_cast<int32_t>(scene)}, {}, {},
       [&](int32_t) {
         // A scene on the other disc now goes through the declared one.
         SetNewScene(MakeHandle(3, 0), 1, 1);
         EXPECT_EQ(PendingScene().scene, static_cast<int32_t>(scene));
       }},
      {25, {}, {}, [] { SetCdPlayFile(5, "cdplay.dat"); }},
      {27, {}, {}, [&] { HookScene(scene, 1, 1); },
       [](int32_t) { EXPECT_EQ(SceneHookRecords(0)->scene, 0); }},
      {28, {}, {}, [] {
         OpenInvWindow(1);
         FreezeCursor(1);
       },
       [](int32_t) {
         EXPECT_EQ(InventoryIsOpen(), 0);
         EXPECT_EQ(CursorState().trailsOff, 0);
         EXPECT_EQ(CursorState().frozen, 0);  // its animation started again
       }},
      {29, {1}, {}, {}, [](int32_t) {
         EXPECT_EQ(ControlIsOn(), 1);
         EXPECT_EQ(CursorState().hidden, 0);
       }},
      {29, {0}, {}, [&] {
         UsePointer(palette);
         ResetControl();
         ControlOn();
       },
       [](int32_t) {
         EXPECT_EQ(ControlIsOn(), 0);
         EXPECT_EQ(CursorState().hidden, 1);
         EXPECT_EQ(TagDisplayIsOn(), 0);
       }},
      // The window opens for the block's polygon and actor; a tag polygon's block without
      // an actor gives actor 0 unless the tag carries an actor's number.
      // Placed near the block's actor, which must be one of the actors drawn.
      {30, {0}, {}, [] {
         ConversationSetup();
         Next.actor = 3;
         PlaceFakeMover(3);
       },
       [](int32_t) {
         EXPECT_EQ(ConversationIsOpen(), 1);
         EXPECT_EQ(ConversationChoice(), -2);
         EXPECT_EQ(CursorState().trailsOff, 1);
       }},
      {30, {3}, {}, [] {
         ConversationSetup();
         OpenInvWindow(1);  // closed first
         Next.polygon = 4;
         Next.actor = 0;
       },
       [](int32_t) {
         EXPECT_EQ(ConversationIsOpen(), 1);
         // Titled by the tag's text; its code heard the opening's choice -2.
         EXPECT_EQ(InventoryWindowRecord(0)->title, 42);
         EXPECT_EQ(ConversationChoice(), -2);
         EXPECT_EQ(GlobalsBlock().address[0], 1 + 12);
         EXPECT_EQ(CursorState().trailsOff, 1);
       }},
      {30, {1}, {}, [] {
         DeclareInventory(0, kDeclared);
         OpenInvWindow(0);
       }},
      {30, {2}, {}, [] {
         DeclareInventory(0, kDeclared);
         OpenInvWindow(0);
       },
       [](int32_t) {
         EXPECT_EQ(InventoryIsOpen(), 0);
         EXPECT_EQ(CursorState().trailsOff, 0);
       }},
      {30, {2}, {}, [] { OpenInvWindow(1); }, [](int32_t) { EXPECT_EQ(InventoryIsOpen(), 1); }},
      {31, {1}, {}, [] { HideCursor(); }, [](int32_t) { EXPECT_EQ(CursorState().hidden, 0); }},
      {31, {0}, {}, {}, [](int32_t) { EXPECT_EQ(CursorState().hidden, 1); }},
      {32, {}, {}, [&] { UsePointer(palette); }, [](int32_t r) {
         int x, y;
         GetCursorPosition(&x, &y, 1);
         EXPECT_EQ(r, x);
       }},
      {33, {}, {}, [&] { UsePointer(palette); }, [](int32_t r) {
         int x, y;
         GetCursorPosition(&x, &y, 1);
         EXPECT_EQ(r, y);
       }},
      {34, {}, {}, {}, [](int32_t) { ExpectDeclared(0); }},
      {35, {static_cast<int32_t>(cursorFilm)}, {}, {}, [&](int32_t) { EXPECT_EQ(CursorState().film, cursorFilm); }},
      {36, {}, {}},
      {37, {}, {}, {}, [](int32_t) { ExpectDeclared(1); }},
      {38, {}, {}, {}, [](int32_t) { ExpectDeclared(2); }},
      {39, {}, {}, {}, [](int32_t) { EXPECT_EQ(WindowFilm(), 11u); }},
      {40, {12}, {}, {}, [](int32_t) {
         EXPECT_EQ(LeadActor(), 12);
         EXPECT_EQ(GetMover(12), MoverSlot(0));
         EXPECT_EQ(MoverActor(MoverSlot(0)), 12);
       }},
      {41, {}, {}, {}, [](int32_t) {
         for (int d = 0; d < 4; ++d) {
           EXPECT_EQ(GetMover(11)->walkReels[11][d], 13 + d);
           EXPECT_EQ(GetMover(11)->standReels[11][d], 17 + d);
           EXPECT_EQ(GetMover(11)->talkReels[11][d], 21 + d);
         }
       }},
      {42, {}, {}, {}, [](int32_t) { EXPECT_EQ(TagFont(), 11u); }},
      {43, {}, {}, {}, [](int32_t) { EXPECT_EQ(TalkFont(), 11u); }},
      {44, {}, {}, [] { AddToInventory(0, 11); }, [](int32_t) { EXPECT_EQ(ObjectInWindow(11, 0), 0); }},
      {45, {}, {}},  // the music itself: its own tests
      {46, {}, {}, [] { AddToInventory(1, 11); }, [](int32_t) { EXPECT_EQ(InventoryOfObject(11), -1); }},
      {46, {}, {}, [] { AddToInventory(2, 11); }, [](int32_t) { EXPECT_EQ(InventoryOfObject(11), -1); }},
      {46, {-1}, {}, [] { SetHeldObject(11); }, [](int32_t) {
         EXPECT_EQ(GetHeldObject(), -1);
         EXPECT_EQ(CursorState().heldImage, nullptr);
       }},
      {47, {}, {}},
      {48, {}, kActor},
      // The next F1 gives the player control back first, and is not counted.
      {49, {}, {}, [] { glimtest::SetPlayerControl(false); }, [](int32_t) {
         const int32_t events = PlayerEventCount();
         PlayerEvent(5, POINT{0, 0});
         EXPECT_EQ(ControlIsOn(), 1);
         EXPECT_EQ(PlayerEventCount(), events);
       }},
      {50, {3}, {}, {}, [](int32_t) { EXPECT_EQ(GetActorFilmNumber(3), 1); }},
      {53, {}, kEvent},
      {54, {}, {}, [] { HideMover(GetMover(11)); }},
      {55, {}, {}},
      {56, {}, {}},
      {57, {}, {}},
      {58, {}, {}, {}, [](int32_t) { EXPECT_EQ(CursorState().frozen, 11); }},
      {59, {2}, 5},
      {60, {}, {}, [&] { SetBackgroundPalette(palette); },
       [](int32_t) {
         EXPECT_TRUE(IsGhostActor(11));
         EXPECT_EQ(GhostKeyColour, 12);
         EXPECT_EQ(GetGhostColour(), 13);
       }},
      {62, {}, 0},
      {63, {}, 0},
      {63, {}, 1, [] { AddToInventory(2, 11); }},
      {63, {}, 1, [] { SetHeldObject(11); }},
      {64, {}, 11, [] { SetHeldObject(11); }},
      {65, {3}, {}, [] { SetActorTagText(3, 1, 0, 7); }, [](int32_t) {
         EXPECT_EQ(ActorHidden(3), 1);
         EXPECT_EQ(MoverHidden(GetMover(3)), 1);
         EXPECT_EQ(ActorLog(3), interptest::EventLog({EVENT_HIDDEN}));
         EXPECT_EQ(ActorHasTagText(3), 0);
       }},
      // Switched off: the type plus 5.
      {66, {}, {}, {}, [](int32_t) { EXPECT_EQ(PolygonType(0), 6); }},
      {67, {}, {}, {}, [](int32_t) { EXPECT_EQ(PolygonType(1), 7); }},
      {68, {}, {}, {}, [](int32_t) { EXPECT_EQ(PolygonType(2), 8); }},
      {69, {}, {}, {}, [](int32_t) { EXPECT_EQ(PolygonType(3), 9); }},
      {70, {}, {}, {}, [](int32_t) { EXPECT_EQ(PolygonType(4), 10); }},
      {70, {0}, {}, {}, [](int32_t) { EXPECT_EQ(PolygonType(7), 10); }},
      // Object 11 has no icon film: nothing to show on the pointer.
      {71, {}, {}, {}, [](int32_t) {
         EXPECT_EQ(GetHeldObject(), 11);
         EXPECT_EQ(CursorState().heldImage, nullptr);
       }},
      {72, {static_cast<int32_t>(scene), 12, 13}, {}, {},
       [&](int32_t) {
         const SceneRequest* h = SceneHookRecords(0);
         EXPECT_EQ(h->scene, static_cast<int32_t>(scene));
         EXPECT_EQ(h->entrance, 12);
         EXPECT_EQ(h->transition, 13);
       }},
      // Without control the idle clock first restarts; with it, whole seconds since.
      {73, {}, 0, [] { Loop.tickCounter += 5 * 24; }},
      {73, {}, 2, [] {
         glimtest::SetPlayerControl(true);
         ResetIdleClock();
         Loop.tickCounter += 2 * 24 + 23;
       }},
      {74, {1}, {}, {}, [](int32_t) { EXPECT_EQ(InstantScrolling(), 1); }},
      {74, {0}, {}, {}, [](int32_t) { EXPECT_EQ(InstantScrolling(), 0); }},
      {75, {1}, {}, {}, [](int32_t) {
         EXPECT_EQ(OpenWindowNumber(), 1);
         EXPECT_EQ(CursorState().trailsOff, 1);
       }},
      {75, {2}, {}, {}, [](int32_t) {
         EXPECT_EQ(OpenWindowNumber(), 2);
         EXPECT_EQ(CursorState().trailsOff, 1);
       }},
      {76, {}, {}, {}, [](int32_t) { EXPECT_EQ(InventoryObject(11)->film, 12u); }},
      {77, {}, -1},
      {77, {}, 0, [] { SetHeldObject(11); }},
      {77, {}, 1, [] { AddToInventory(1, 11); }},
      {77, {}, 2, [] { AddToInventory(2, 11); }},
      // Number 11 is the second entry: its process is 0x111, and only that one ends.
      {79, {}, {}, [] {
         ListGlobalProcesses();
         ProcessCreate(PID_GLOBAL_PROCESS, SleepForever, nullptr, 0);
         ProcessCreate(PID_GLOBAL_PROCESS + 1, SleepForever, nullptr, 0);
       }, [](int32_t) {
         EXPECT_EQ(ProcessesWithId(PID_GLOBAL_PROCESS), 1);
         EXPECT_EQ(ProcessesWithId(PID_GLOBAL_PROCESS + 1), 0);
       }},
      // The scene lists no process 11: nothing ends.
      {80, {}, {}, [] {
         SetSceneProcessList(0, 0);
         ProcessCreate(PID_SCENE_PROCESS, SleepForever, nullptr, 0);
       }, [](int32_t) { EXPECT_EQ(ProcessesWithId(PID_SCENE_PROCESS), 1); }},
      {82, {}, {}, {}, [](int32_t) { ExpectCursorPlaced(11, 12, 11, 12); }},
      {83, {}, {}, {}, [](int32_t) { ExpectTagPoint(4, 52, 54); }},
      {83, {0, 12, 13}, {}, {}, [](int32_t) { ExpectTagPoint(7, 52, 54); }},
      {84, {}, {}, [] { MovePolygon(POLY_TAG, 11, 5, 5); }, [](int32_t) { ExpectTagPoint(4, 52, 54); }},
      {86, {}, {}, {}, [](int32_t) { EXPECT_EQ(MoverAvoidanceOff(), 1); }},
      {87, {}, {}, {}, [](int32_t) { EXPECT_EQ(TalkEscapeFlag(), 1); }},
      {88, {5, 0, 5, 431}, {}, {}, [](int32_t) {
         uint8_t saved[kScrollStateBytes];
         SaveScrollState(saved);
         EXPECT_EQ(ReadU32(saved + 240), 0u);  // horizontal lines
         EXPECT_EQ(ReadU32(saved + 244), 1u);  // vertical lines
         EXPECT_EQ(ReadU32(saved + 120), 5u);
       }},
      {89, {}, {}, [] { InitPlayfields(); }, [](int32_t) {
         int32_t x = 0, y = 0;
         GetPlayfieldPosition(0, &x, &y);
         EXPECT_EQ(x, 12);
         EXPECT_EQ(y, 13);
       }},
      {90, {}, -1, [] {
         Next.object = 11;
         SetHeldObject(11);
       }},
      {91, {}, {}},
      // The door's film for actor 2 at (12, 13): its bottom row 57 is its depth, 100 more
      // above the other playfield.
      {92, {door, 12, 13, 0}, {}, [] {
         InitObjectPool();
         InitPlayfields();
       },
       [&](int32_t) {
         EXPECT_EQ(GetActorZPos(2), 57);
         EXPECT_EQ(GetActorPresFilm(2), door);
       }},
      {93, {}, {}},
      {95, {}, {}},
      // The tag point is on the screen; the cursor goes to it in the playfield: the middle
      // of actor 3's box (35-45, 20-41) and the top of its tag area, from the third eighth.
      {96, {3}, {},
       [] {
         InitPlayfields();
         SetPlayfieldPosition(0, 30, 40);
         PlaceFakeMover(3);
       },
       [](int32_t) { ExpectCursorPlaced(40, 25, 10, -15); }},
      {96, {}, {}, [] { SetSystemVar(11, 0); }},
      {97, {}, {}, {}, [](int32_t) { ExpectCursorPlaced(40, 41, 40, 41); }},
      {97, {0}, {}, {}, [](int32_t) { ExpectCursorPlaced(40, 41, 40, 41); }},
      {97, {}, {}, [] { SetSystemVar(11, 0); }},
      {98, {}, {}, {}, [](int32_t) { EXPECT_EQ(ActorLog(11), interptest::EventLog({12})); }},
      {99, {}, {}},
      {100, {}, {}, [this] { GiveObjectCode(); }, [](int32_t) { EXPECT_EQ(GlobalsBlock().address[0], 1 + 12); }},
      {101, {}, {}},
      {102, {}, {}, {}, [](int32_t) { EXPECT_EQ(GlobalsBlock().address[0], 1 + 12); }},
      {103, {11, 12, 1, 0, 0}, {}, [this] { SpeakingSetup(); }, {}, [] { PlayerEvent(1, POINT{5, 5}); }},
      {104, {}, {}, {}, [](int32_t) { ExpectTagText(7, 11, 1); }},
      {104, {}, {}, [] { Next.polygon = -1; }, [](int32_t) { ExpectActorTagText(8, 11, 1); }},
      // No window open: no icon under the pointer, no line.
      {105, {}, {}, [&] { UsePointer(palette); }, [](int32_t) { EXPECT_EQ(ObjectTextFlag(), 0); }},
      {105, {-1}, {}, {}, [](int32_t) { EXPECT_EQ(ObjectTextFlag(), 1); }},
      {106, {}, {}, {}, [](int32_t) { ExpectTagText(7, 11, 0); }},
      {106, {}, {}, [] { Next.polygon = -1; }, [](int32_t) { ExpectActorTagText(8, 11, 0); }},
      {107, {}, {}, {}, [](int32_t) { EXPECT_EQ(Loop.quitRequest, 1); }},
      {108, {20, 22, 0}, {}, {}, [](int32_t r) {
         EXPECT_GE(r, 20);
         EXPECT_LE(r, 22);
       }},
      {109, {}, {}, [] { Loop.tickCounter += 48; }, [](int32_t) { EXPECT_EQ(IdleTicks(), 0u); }},
      {110, {}, {}, {}, [](int32_t) { EXPECT_EQ(Loop.restartRequest, 1); }},
      {111, {}, {}, [] { SaveScene(); }, [](int32_t) { EXPECT_EQ(PushedSceneCount(), 0); }},
      {112, {}, 0},
      {113, {}, {}, {}, [](int32_t) { EXPECT_EQ(PushedSceneCount(), 1); }},
      {114, {3, 1}, {}, [this] {
         SpeakingSetup();
         PlaceFakeMover(3);
       },
       ExpectTalked, [] { PlayerEvent(1, POINT{5, 5}); }},
      {115, {3, 12, 13, 1, 0}, {}, [this] { SpeakingSetup(); }, ExpectTalked,
       [] { PlayerEvent(1, POINT{5, 5}); }},
      {116, {11, 10, 1, 14, 15, 16, 17}, {}},
      {117, {}, 30, [] {
         InitPlayfields();
         SetPlayfieldPosition(0, 30, 40);
       }},
      {118, {}, 40, [] {
         InitPlayfields();
         SetPlayfieldPosition(0, 30, 40);
       }},
      {119, {0, 12, 13, 14, 15, 0}, {}, [] { InitPlayfields(); },
       [](int32_t) { EXPECT_EQ(IsScrolling(), 1); }},
      {120, {}, {}, {}, [](int32_t) {
         for (int i = 0; i < SCROLL_PARAMETERS; ++i) EXPECT_EQ(GetScrollParameter(i), 11 + i);
       }},
      {121, {}, 1, {}, [](int32_t) { EXPECT_EQ(ActorLog(11), interptest::EventLog({12})); }},
      {122, {}, 0},  // a process the list lacks: not ended normally
      {123, {}, 1, [this] { GiveObjectCode(); }, [](int32_t) { EXPECT_EQ(GlobalsBlock().address[0], 1 + 12); }},
      {124, {}, 0},
      {125, {}, 1, {}, [](int32_t) { EXPECT_EQ(GlobalsBlock().address[0], 1 + 12); }},
      {126, {}, {}},
      {127, {1, 12}, {}, {}, [](int32_t) { EXPECT_EQ(GetInvLimit(1), 12); }},
      {128, {1, 1, 1, 2, 2, 4, 3}, {}, {}, [](int32_t) {
         const InventoryWindow* w = InventoryWindowRecord(1);
         EXPECT_EQ(w->columns, 2);
         EXPECT_EQ(w->rows, 2);
         EXPECT_EQ(w->maxColumns, 4);
         EXPECT_EQ(w->maxRows, 3);
         EXPECT_EQ(w->resizable, 1);
       }},
      {129, {1}, {}, {}, [](int32_t) {
         char text[32];
         LoadText(1, text, sizeof text);
         EXPECT_STREQ(text, "La porte du port");
       }},
      {130, {static_cast<int32_t>(bright), 0, 0}, {}, [&] { SetBackgroundPalette(palette); },
       [&](int32_t) { EXPECT_EQ(BackgroundPaletteHandle(), static_cast<int32_t>(bright)); }},
      {131, {}, {}, {}, [](int32_t) { EXPECT_EQ(SystemString(11), 12); }},
      {132, {}, {}, {}, [](int32_t) { EXPECT_EQ(SystemVar(11), 12); }},
      {134, {3}, {}, [] { HideActor(3); }, [](int32_t) {
         EXPECT_EQ(ActorHidden(3), 0);
         EXPECT_EQ(MoverHidden(GetMover(3)), 0);
         EXPECT_EQ(ActorLog(3), interptest::EventLog({EVENT_HIDDEN, EVENT_SHOWN}));
       }},
      {135, {}, {}, [] { DisablePolygon(1, 11); }, [](int32_t) { EXPECT_EQ(PolygonType(0), 1); }},
      {136, {}, {}, [] { DisablePolygon(2, 11); }, [](int32_t) { EXPECT_EQ(PolygonType(1), 2); }},
      {137, {}, {}, [] { DisablePolygon(3, 11); }, [](int32_t) { EXPECT_EQ(PolygonType(2), 3); }},
      {138, {}, {}, [] { DisablePolygon(4, 11); }, [](int32_t) { EXPECT_EQ(PolygonType(3), 4); }},
      {139, {}, {}, [] { DisablePolygon(5, 11); }, [](int32_t) { EXPECT_EQ(PolygonType(4), 5); }},
      {139, {0}, {}, [] { DisablePolygon(5, 40); }, [](int32_t) { EXPECT_EQ(PolygonType(7), 5); }},
      // Film code 2 faces the viewer; (12, 13) is on no path.
      {140, {11, 12, 13, 2}, {}, [] { PlaceFakeMover(11); }, [](int32_t) {
         EXPECT_EQ(MoverDirection(GetMover(11)), DIR_DOWN);
         EXPECT_EQ(GetMover(11)->x, 12);
         EXPECT_EQ(GetMover(11)->y, 13);
         EXPECT_EQ(GetMover(11)->offPath, 1);
       }},
      {141, {3}, {}, [] {
         PlaceFakeMover(3);
         GetMover(3)->x = 5;
       },
       [](int32_t) {
         int32_t x = 0, y = 0;
         GetMoverPosition(GetMover(3), &x, &y);
         EXPECT_EQ(x, 40);  // the polygon's node
         EXPECT_EQ(y, 41);
       }},
      // The list holds numbers 5 and 11 (below); without 11 nothing starts.
      {142, {}, {}, [] {
         uint8_t list[8];
         PutU32(list, 5);
         PutU32(list + 4, interptest::kCode);
         SetGlobalProcessList(1, list);
       }, [](int32_t) {
         EXPECT_EQ(ProcessesWithId(PID_GLOBAL_PROCESS), 0);
         EXPECT_EQ(ProcessesWithId(PID_GLOBAL_PROCESS + 1), 0);
       }},
      // An unknown number starts nothing.
      {143, {}, {}, [] { SetSceneProcessList(0, 0); }, [](int32_t) {
         EXPECT_EQ(ProcessesWithId(PID_SCENE_PROCESS), 0);
       }},
      {144, {11, 12, 1, 1}, {}, {}, [](int32_t) { EXPECT_EQ(TimerValue(11), 12); }},
      {145, {}, {}, {}, [](int32_t) { EXPECT_EQ(GetMover(11)->stopRequest, 1); }},
      {145, {}, {}, [] { HideMover(GetMover(11)); }, [](int32_t) { EXPECT_EQ(GetMover(11)->stopRequest, 0); }},
      {146, {1}, {}, {}, [](int32_t) { EXPECT_EQ(Settings.subtitles, 1); }},
      {147, {11, 5, 5, -1, -1, 0}, {}, [] { HideMover(GetMover(11)); }},
      {148, {13}, 100},  // the scroll margin's start-up value
      {149, {}, 40},  // the tag points and nodes of polygons 4 and 7
      {149, {0}, 40},
      {150, {}, 41},
      {151, {}, 40},
      {152, {0}, 41},
      // The lead actor speaking for itself: a Speak.
      {153, {3, 1}, {}, [&] {
         SpeakingSetup();
         SetLeadActor(3);  // first: the lead actor's mover is the first mover
         PlaceFakeMover(3);
         SetSystemVar(23, 1);
         glimtest::SetPlayerControl(true);
         UsePointer(palette);
       },
       [](int32_t r) {
         ExpectTalked(r);
         EXPECT_EQ(ControlIsOn(), 1);  // taken for the line, given back
       },
       [] {
         EXPECT_EQ(ControlIsOn(), 0);
         PlayerEvent(1, POINT{5, 5});
       }},
      {154, {3, 12, 13, 1, 0}, {}, [this] { SpeakingSetup(); }, {}, [] { PlayerEvent(1, POINT{5, 5}); }},
      {155, {233}, {}, {}, [](int32_t) { EXPECT_EQ(GetTalkPaletteIndex(), 233); }},
      // The sample fonts' palettes may be queued already: the colour adds one update.
      {156, {11, 12, 0xA0FFFF}, {}, [&] { palettesQueued = QueuedPaletteUpdates(); },
       [&](int32_t) {
         EXPECT_EQ(GetTalkColour(), 0xA0FFFFu);
         EXPECT_EQ(QueuedPaletteUpdates(), palettesQueued + 1);
       }},
      {157, {}, {}, {}, [](int32_t) { EXPECT_EQ(SystemVar(23), 11); }},
      {158, {}, kObject},
      {159, {}, 40},
      {160, {}, 30, [] { StartTimer(11, 30, 1, 1); }},
      {161, {}, -1},
      // A click on INV_1's first icon acts on it.
      {161, {}, 11, [] {
         AddToInventory(1, 11);
         OpenInvWindow(1);
         InventoryInput(1, POINT{120, 150});
       }},
      {162, {door, 12, 13, 0}, {}, [] {
         InitObjectPool();
         InitPlayfields();
       },
       [&](int32_t) {
         EXPECT_EQ(GetActorZPos(2), 157);
         EXPECT_EQ(GetActorPresFilm(2), door);
       }},
      {163, {0}, {}, [] { OpenInvWindow(1); }, [](int32_t) { 
         EXPECT_EQ(InventoryIsOpen(), 0);
         EXPECT_EQ(CursorState().trailsOff, 0);
       }},
      {163, {1}, {}, [] { OpenInvWindow(1); }, [](int32_t) {
         EXPECT_EQ(InventoryIsOpen(), 0);
         EXPECT_EQ(CursorState().trailsOff, 0);
         EXPECT_EQ(InventoryWindowState(), kConfigFrameShown);
         EXPECT_EQ(ConfigWindowNumber(), 8);
       }},
      {163, {2}, {}},
      {164, {228}, {}, {}, [](int32_t) { EXPECT_EQ(GetTranslucentIndex(), 228); }},
      {165, {}, {}},
      {166, {}, {}, [&] {
         HookScene(scene, 1, 1);
         SetNewScene(scene, 2, 1);
       },
       [&](int32_t) {
         EXPECT_EQ(PendingScene().scene, static_cast<int32_t>(scene));
         EXPECT_EQ(PendingScene().entrance, 2);
       }},
      {167, {3, 0}, {}},
      {168, {}, {}, {}, {}, [] { PlayerEvent(16, POINT{0, 0}); }},
      {169, {}, {}},
      {170, {2, 1}, {}},
      // A hidden mover does not walk; the walks themselves: their own tests.
      {171, {}, {}, [] { HideMover(GetMover(11)); }, [](int32_t) { EXPECT_EQ(GetMover(11)->walkCount, 0); }},
      {172, {}, 0, [] { HideMover(GetMover(11)); }},
      {173, {}, {}},
      {174, {}, {}},
      {175, {12}, {}, {}, [](int32_t) { EXPECT_EQ(MoverActor(GetMover(12)), 12); }},
      {176, {}, {}, [] { HideMover(GetMover(11)); }},
      {177, {}, {}, [] { HideMover(GetMover(11)); }},
      {178, {}, kAnswer, [] { SetLastDestination(kAnswer, kAnswer + 1); }},
      {179, {}, kAnswer + 1, [] { SetLastDestination(kAnswer, kAnswer + 1); }},
      {180, {}, 1},
      {181, {}, 0},
      {181, {}, 2, [] { OpenInvWindow(2); }},
      {182, {}, {}},
  };
  std::set<int32_t> covered;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.number) + " " + (LibraryTable[r.number].name ? LibraryTable[r.number].name : ""));
    covered.insert(r.number);
    SetUp();
    const std::vector<int32_t> args = r.args.empty() ? DefaultArgs(r.number) : r.args;
    ASSERT_EQ(static_cast<int>(args.size()), LibraryTable[r.number].arguments);
    ProcessRecord* p = nullptr;
    auto e = glimtest::Catch([&] {
      p = Start(Parked(r.number, args));
      if (r.setup) r.setup();
      Passes(1);
      if (r.between) r.between();
      Passes(5);
    });
    ASSERT_FALSE(e.ended) << e.box;
    EXPECT_EQ(TakeFatal(), "");
    // The stack: the marker, then what the call left.
    std::vector<int32_t> left = Above(p);
    const LibraryFunction& f = LibraryTable[r.number];
    EXPECT_EQ(static_cast<int>(left.size()), f.arguments + f.stackChange);
    if (r.result && !left.empty()) EXPECT_EQ(left[0], *r.result);
    if (r.check) r.check(left.empty() ? 0 : left[0]);
  }
  // Every number is here, among the refused ones, or (17, 19) in the Call test.
  for (int32_t n : {4, 17, 19, 20, 24, 26, 51, 52, 61, 78, 81, 85, 94, 133}) covered.insert(n);
  EXPECT_EQ(covered.size(), static_cast<size_t>(kLibraryFunctions));
}

TEST_F(Library, TheTablesChecksStopTheBlockWithTheirTexts) {
  struct Case {
    int32_t number;
    std::vector<int32_t> args;
    const char* text;
    std::function<void()> setup = {};
  } cases[] = {
      {0, {12, 5}, "ActorBrightness() - not a moving actor"},
      {0, {11, 11}, "ActorBrightness() - dodgy brightness!"},
      {0, {11, -1}, "ActorBrightness() - dodgy brightness!"},
      {1, {12}, "ActorDirection() - not a moving actor"},
      {2, {12, 1, 2}, "ActorPalette() - not a moving actor"},
      {6, {12}, "ActorScale() - not a moving actor"},
      {15, {11}, "You probably need to test Event() in scene script!", [] { Next.event = 2; }},
      {25, {0, 5}, "CDload() fault"},
      {25, {5, 0}, "CDload() fault"},
      {25, {5, 5}, "CDload() fault"},
      // A backwards range is the CD play file's own check: the handles got there.
      {25, {12, 11}, "SetCdPlayRange(): Invalid range", [] { SetCdPlayFile(5, "cdplay.dat"); }},
      {16, {0, 1}, "SendActor(): no actor"},
      {121, {0, 1}, "SendActor(): no actor"},
      {98, {0, 1}, "PostActor(): no actor"},
      {98, {-1, 1}, "PostActor() with no actor must be from tagged actor", NoTaggedActors},
      {98, {-1, 1}, "PostActor() with no actor must be from tagged actor", [] { Next.actor = 0; }},
      // An actor that is not tagged is reached through the tag of its number.
      {121, {11, 1}, "SendTag(): must be a tag polygon", NoTaggedActors},
      {98, {11, 1}, "PostTag(): must be a tag polygon", NoTaggedActors},
      {125, {12, 1}, "SendTag(): must be a tag polygon"},
      {21, {12, 1}, "SendTag(): must be a tag polygon"},
      {102, {12, 1}, "PostTag(): must be a tag polygon"},
      {125, {0, 1}, "SendTag() with default tag may only be called from a polygon code block", [] { Next.polygon = -1; }},
      {102, {0, 1}, "PostTag() with default tag may only be called from a polygon code block", [] { Next.polygon = -1; }},
      {29, {2}, "Control() invalid parameter"},
      {29, {-1}, "Control() invalid parameter"},
      {31, {2}, "Cursor(): invalid parameter"},
      {41, std::vector<int32_t>(14, 12), "DecScale() call for a non-moving actor"},
      // A scripted scale indexes the reel tables.
      {41, {11, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "SetMoverWalkReels() - out of range scale"},
      {41, {11, 16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "SetMoverWalkReels() - out of range scale"},
      {48, {0}, "EffectActor() must be from WalkIn/WalkOut event", [] { Next.event = 1; }},
      {74, {2}, "InstantScroll() with other than 'on' or 'off'!"},
      {75, {3}, "Trying to open illegal inventory"},
      {75, {0}, "Trying to open illegal inventory"},
      {92, {0, 1, 2, 3}, "Play(): Trying to play NULL film"},
      {162, {0, 1, 2, 3}, "Play(): Trying to play NULL film"},
      {96, {11}, "PointActor() with non-tagged actor", NoTaggedActors},
      {104, {11}, "PrintTag() may only be called from a polygon or moving actor code block", [] {
         Next.polygon = -1;
         Next.actor = 0;
       }},
      {106, {11}, "PrintTag() may only be called from a polygon or moving actor code block", [] {
         Next.polygon = -1;
         NoTaggedActors();
       }},
      {105, {11}, "PrintObj() may only be called from and object code block", [] { Next.kind = CONTEXT_POLYGON; }},
      {30, {0}, "Conversation() must be called from a polygon or tagged actor code block", [] {
         Next.polygon = -1;
         Next.actor = 0;
       }},
      {129, {5}, "SetLanguage() - Unknown language"},
      {129, {-1}, "SetLanguage() - Unknown language"},
      {130, {11, 1, 0}, "Sorry, partial SetPalette() not coded yet!"},
      {130, {11, 0, 1}, "Sorry, partial SetPalette() not coded yet!"},
      {132, {24, 0}, "SetSystemVar(): out of range identifier"},
      {145, {12}, "Trying to stop a null actor"},
      {140, {12, 0, 0, 0}, "Stand() only applies to moving actors!"},
      {171, {12, 0, 0, 0, 0}, "Can't walk a non-moving actor"},
      {116, {11, 11, 0, 1, 2, 3, 4}, "ScalingReels(): invalid scale"},
      {116, {11, 1, 1, 1, 2, 3, 4}, "ScalingReels(): illegal direction from scale"},
      {116, {11, 10, 0, 1, 2, 3, 4}, "ScalingReels(): illegal direction from scale"},
      {146, {2}, "Subtitles() problem"},
      {148, {-1}, "SystemVar(): out of range identifier"},
      {155, {256}, "TalkPaletteIndex(): invalid index"},
      {158, {0}, "ThisObj() may only be called from and object code block", [] { Next.kind = CONTEXT_POLYGON; }},
      {164, {256}, "TranslucentIndex(): invalid index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(LibraryTable[c.number].name) + " " + c.text);
    SetUp();
    ProcessRecord* p = nullptr;
    auto e = glimtest::Catch([&] {
      p = Start(Parked(c.number, c.args) + " HALT\n");
      if (c.setup) c.setup();
      Passes(2);
    });
    ASSERT_FALSE(e.ended) << e.box;
    EXPECT_EQ(TakeFatal(), std::string("Assert Message: ") + c.text);
    // The block went no further: its arguments are still on the stack.
    EXPECT_EQ(Above(p), c.args);
  }
}

TEST_F(Library, CompilerOnlyRefusedAndUnknownNumbersStopWithTheirTexts) {
  const std::pair<int32_t, const char*> cases[] = {
      {4, "ActorRef isn't a real function!"},
      {20, "CallScene isn't a real function!"},
      {26, "CdPlay isn't a real function!"},
      {51, "EscapeOff isn't a real function!"},
      {52, "EscapeOn isn't a real function!"},
      {61, "GlobalVar isn't a real function!"},
      {81, "LocalVar isn't a real function!"},
      {78, "KillActor() was not expected to be required!"},
      {94, "playrtf only applies to cdi!"},
      {183, "Unsupported library function"},
      {-1, "Unsupported library function"},
      {0x7FFFFFFF, "Unsupported library function"},
  };
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(number);
    SetUp();
    ProcessRecord* p = Start(Parked(number, {}));
    Passes(2);
    EXPECT_EQ(TakeFatal(), std::string("Fatal Message: ") + text);
    EXPECT_EQ(Above(p), std::vector<int32_t>{});
  }
}

TEST_F(Library, ShellEndsTheProgramWithItsTextNeverAFormat) {
  for (const char* text : {"dir c:\\", "%s%n%x%%"}) {
    SCOPED_TRACE(text);
    SetUp();
    static std::vector<uint8_t> file;
    file = glimdata::LanguageFileBytes({{6, glimdata::LanguageText{{text}}}});
    UseLanguageBytes(file.data(), static_cast<uint32_t>(file.size()));
    ProcessRecord* p = Start(Parked(133, {6}) + " HALT\n");
    Passes(2);
    EXPECT_EQ(Above(p), std::vector<int32_t>{6});  // it never returned: the argument stays
    auto e = glimtest::Catch([] { CheckFatalError(); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, 28u);
    EXPECT_EQ(e.box, std::string("Fatal Message: Shell(") + text + ") [printf() is confused!]");
  }
}

TEST_F(Library, EscapedAtTheStartTheWaitsAndTheEscapableFunctionsDoNothing) {
  const DataHandle palette = labels.at("harbour_palette");
  struct Case {
    int32_t number;
    std::vector<int32_t> args;
    std::function<void()> check = {};
  } cases[] = {
      {91, {}},
      {170, {5, 0}},
      {167, {11, 99}},
      {168, {}},
      {169, {}},
      {75, {1}},
      {130, {static_cast<int32_t>(labels.at("harbour_bright")), 0, 0},
       [&] { EXPECT_EQ(BackgroundPaletteHandle(), static_cast<int32_t>(palette)); }},
      {156, {0, 0, 0x123456}, [] { EXPECT_NE(GetTalkColour(), 0x123456u); }},
      {25, {5, 9}, [] { EXPECT_EQ(SkipPlayFlag(), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(LibraryTable[c.number].name);
    SetUp();
    // Escaped: the block took the counter at 3 and the player has escaped since.
    glimtest::SetEscapeCount(4);
    std::string script = " PUSH_LIT 777\n" + Pushes(c.args) + " CALL_LIBRARY " + std::to_string(c.number) +
                         "\n ESCAPE_OFF\n park:\n CALL_LIBRARY WaitTick\n JUMP park\n";
    ProcessRecord* p = Start(script, 3);
    SetBackgroundPalette(palette);
    ScrollTo(100, 0, 0, 0);
    Passes(1);
    EXPECT_EQ(TakeFatal(), "");
    // Parked after one pass: the call returned at once.
    EXPECT_EQ(Above(p), std::vector<int32_t>{});
    if (c.check) c.check();
  }
}

TEST_F(Library, AnEscapedCDloadMakesTheNextPlayPlayNothing) {
  glimtest::SetEscapeCount(4);
  ProcessRecord* p = Start(std::string(R"(
      PUSH_LIT 777
      PUSH_LIT 5
      PUSH_LIT 9
      CALL_LIBRARY CDload
      ESCAPE_OFF
      PUSH_LIT 11
      PUSH_LIT 1
      PUSH_LIT 2
      PUSH_LIT 3
      CALL_LIBRARY Play
      PUSH_LIT )") + std::to_string(labels.at("door_film")) + R"(
      PUSH_LIT 1
      PUSH_LIT 2
      PUSH_ZERO
      CALL_LIBRARY PlayAbove
    park:
      CALL_LIBRARY WaitTick
      JUMP park
  )", 3);
  InitObjectPool();
  InitPlayfields();
  Passes(1);
  EXPECT_EQ(TakeFatal(), "");
  EXPECT_EQ(Above(p), std::vector<int32_t>{});
  // Only the second film plays.
  EXPECT_EQ(GetActorPresFilm(2), static_cast<int32_t>(labels.at("door_film")));
  EXPECT_EQ(SkipPlayFlag(), 0);
}

TEST_F(Library, WaitsStopWhenEscapedWhileTheyWaitOrWhenTheirEventComes) {
  struct Case {
    const char* what;
    int32_t number;
    std::vector<int32_t> args;
    std::function<void()> end;  // what ends the wait
  } cases[] = {
      {"WaitTime, escaped", 170, {10, 0}, [] { glimtest::SetEscapeCount(4); }},
      {"WaitTick, escaped", 91, {}, [] { glimtest::SetEscapeCount(4); }},
      {"WaitSteps, escaped", 167, {3, 5}, [] { glimtest::SetEscapeCount(4); }},
      {"WaitSteps, the steps taken", 167, {3, 5}, [] { StoreActorSteps(3, 5); }},
      {"WaitScroll, escaped", 169, {}, [] { glimtest::SetEscapeCount(4); }},
      {"WaitScroll, the view still", 169, {}, [] { StopScroll(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    glimtest::SetEscapeCount(3);
    std::string script = " PUSH_LIT 777\n" + Pushes(c.args) + " CALL_LIBRARY " + std::to_string(c.number) +
                         "\n ESCAPE_OFF\n park:\n CALL_LIBRARY WaitTick\n JUMP park\n";
    ProcessRecord* p = Start(script, 3);
    ScrollTo(100, 0, 0, 0);
    Passes(1);
    EXPECT_EQ(Above(p), c.args);  // waiting
    c.end();
    Passes(2);
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(Above(p), std::vector<int32_t>{});
  }
}

TEST_F(Library, ResumedSendsAndCallsOnlyWaitAndPushSceneTellsTheNextGoToScene) {
  // A block saved inside a library call resumes in it: the saved ip is one past the
  // call's opcode, the marker and the arguments on the stack.
  const std::string send = " PUSH_LIT 777\n PUSH_LIT 11\n PUSH_LIT 12\n CALL_LIBRARY ";
  const std::string park = "\n park:\n CALL_LIBRARY WaitTick\n JUMP park\n";
  const std::string push = " PUSH_LIT 777\n CALL_LIBRARY PushScene\n PUSH_LIT " +
                           std::to_string(MakeHandle(2, 0)) + "\n PUSH_ONE\n PUSH_ONE\n CALL_LIBRARY GoToScene" + park;
  struct Case {
    const char* what;
    std::string script;
    int32_t callAt;
    std::vector<int32_t> stack;  // above the marker
    int32_t waitResult;
    std::vector<int32_t> left;  // {-1}: the block ended
  } cases[] = {
      {"SendActor, the block ended", send + "SendActor" + park, 7, {11, 12}, WAIT_ENDED, {1}},
      {"SendTag, the block killed", send + "SendTag" + park, 7, {11, 12}, WAIT_KILLED, {0}},
      {"CallObject, the block ended", send + "CallObject" + park, 7, {11, 12}, WAIT_ENDED, {}},
      {"CallActor, the block killed", send + "CallActor" + park, 7, {11, 12}, WAIT_KILLED, {-1}},
      {"PushScene", push, 3, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Load(c.script);
    std::vector<uint8_t> saved(kInterpretContextBytes, 0);
    auto put = [&](int w, int32_t v) { std::memcpy(&saved[4 * w], &v, 4); };
    put(1, CONTEXT_SCENE);
    put(2, static_cast<int32_t>(interptest::kCode));
    put(5, -1);
    put(8 + 1, kMarker);
    for (size_t i = 0; i < c.stack.size(); ++i) put(8 + 2 + static_cast<int>(i), c.stack[i]);
    put(8 + 128, 1 + static_cast<int32_t>(c.stack.size()));  // sp
    put(8 + 128 + 1, 1);                                     // fp
    put(8 + 128 + 2, c.callAt + 1);                          // ip
    put(8 + 128 + 5, 99);                                    // waiting for the block it started
    put(8 + 128 + 7, c.waitResult);
    RestartSavedContext(saved.data());
    Passes(3);
    EXPECT_EQ(TakeFatal(), "");
    // No new scene was asked for.
    EXPECT_EQ(PendingScene().entrance, 7);
    ProcessRecord* p = FirstProcess();
    EXPECT_EQ(p ? Above(p) : std::vector<int32_t>{-1}, c.left);
  }
  // Not resumed, the same PushScene pushes and GoToScene asks for the scene, which ends
  // the block.
  SetUp();
  ProcessRecord* p = Start(push);
  Passes(2);
  EXPECT_EQ(TakeFatal(), "");
  EXPECT_EQ(PushedSceneCount(), 1);
  EXPECT_EQ(PendingScene().scene, static_cast<int32_t>(MakeHandle(2, 0)));
  EXPECT_EQ(PendingScene().entrance, 1);
  EXPECT_EQ(ContextOf(p), nullptr);
  EXPECT_EQ(LiveProcessCount(), 0);
}

TEST_F(Library, ACallWhoseBlockDidNotEndNormallyEndsTheCaller) {
  // Actor 11's code ends by a call to tag 40; object 11 and tag 40 have no code, the
  // process lists lack 11.
  const struct {
    int32_t number, target;
  } cases[] = {{16, 11}, {17, 11}, {18, 11}, {19, 11}, {21, 40}};
  for (const auto& [number, target] : cases) {
    SCOPED_TRACE(LibraryTable[number].name);
    SetUp();
    ProcessRecord* p = Start(Parked(number, {target, 12}));
    RegisterTaggedActors(codeLabels.at("killed_11"), 1, 0);
    Passes(2);
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(ContextOf(p), nullptr);
    EXPECT_EQ(LiveProcessCount(), 0);
    EXPECT_EQ(ContextsInUse(), 0);
  }
}

TEST_F(Library, SwapDiscTakesTheOtherDiscAndGoesOnWithTheDelayedScene) {
  ProcessRecord* p = Start(Parked(24, {}));
  UsePointer(labels.at("harbour_palette"));  // the wait for the player watches it
  // A change to the scene on disc 2 waits behind the disc-change scene.
  SetDiscChangeScene(scene);
  SetNewScene(MakeHandle(3, 0), 1, 1);
  // The player has put the second disc in the drive.
  glimdata::WriteDisc(std::filesystem::path(dir) / "disc1" / "zq2", files, 2);
  Passes(1);
  PlayerEvent(16, POINT{0, 0});  // the player is back
  Passes(2);
  EXPECT_EQ(TakeFatal(), "");
  EXPECT_EQ(Above(p), std::vector<int32_t>{});
  EXPECT_EQ(CurrentDisc(), 2);
  EXPECT_EQ(PendingScene().scene, static_cast<int32_t>(MakeHandle(3, 0)));
}

TEST(ScriptAssembler, KnowsEveryLibraryFunctionByTheEnginesName) {
  ASSERT_EQ(std::size(glimdata::kScriptLibraryFunctions), static_cast<size_t>(kLibraryFunctions));
  for (int32_t n = 0; n < kLibraryFunctions; ++n) {
    SCOPED_TRACE(n);
    const char* a = glimdata::kScriptLibraryFunctions[n];
    const char* b = LibraryTable[n].name;
    EXPECT_EQ(a == nullptr, b == nullptr);
    if (a && b) {
      EXPECT_STREQ(a, b);
      EXPECT_EQ(glimdata::AssembleScript(std::string("CALL_LIBRARY ") + a).bytes,
                glimdata::AssembleScript("CALL_LIBRARY " + std::to_string(n)).bytes);
    }
  }
}

TEST_F(Library, TheSampleHarboursEntranceSetsItsColourIndexesTalkColourAndVariables) {
  Load("HALT");
  SetTalkFont(static_cast<DataHandle>(codeLabels.at("talk_font")));  // the master script's
  glimtest::DeclareSampleLeadActor();
  SetTranslucentIndex(0);
  SetTalkPaletteIndex(0);
  SetNewScene(scene, 1, 1);
  for (int tick = 0; tick < 4; ++tick) {
    CheckSceneChange(0);
    Scheduler();
  }
  EXPECT_EQ(PendingFatalCode(), 0) << PendingFatalText();
  EXPECT_EQ(GetSceneHandle(), scene);
  EXPECT_EQ(GetTranslucentIndex(), 228);
  EXPECT_EQ(GetTalkPaletteIndex(), glimdata::kTalkEntry);
  EXPECT_EQ(GetTalkColour(), 0xA0FFFFu);
  EXPECT_EQ(SystemVar(20), 4);
  EXPECT_EQ(SystemVar(21), 3);
  EXPECT_EQ(BackgroundFilm(), labels.at("harbour_film"));
  SetSceneHandle(0);
}
