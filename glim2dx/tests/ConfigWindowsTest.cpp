// The conversation window's placing and choices, and the configuration windows through
// the player's keys, characters and mouse buttons: the options menu, the save and
// restore lists with a typed description, the sliders, check box and toggle, and the
// quit question.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "glim2dx/tests/InventoryTest.h"
#include "platform/Fatal.h"
#include "platform/Palettes.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "runtime/Actors.h"
#include "runtime/ConfigWindows.h"
#include "runtime/Movers.h"
#include "runtime/SaveFiles.h"
#include "runtime/SavedScenes.h"
#include "runtime/TaggedActors.h"
#include "runtime/Speech.h"
#include "tools/glim2dx/TextWriter.h"

namespace fs = std::filesystem;
using namespace invtest;

namespace {

// The texts of system string slots 0-19 are texts 100-119, each "SLOT" and letters.
void LoadSlotTexts() {
  static std::vector<uint8_t> texts;
  std::map<int32_t, glimdata::LanguageText> t;
  for (int i = 0; i < kSystemStringSlots; ++i) {
    t[100 + i] = glimdata::LanguageText{{std::string("SLOT ") + static_cast<char>('A' + i)}};
    SetSystemString(i, 100 + i);
  }
  texts = glimdata::LanguageFileBytes(t);
  UseLanguageBytes(texts.data(), static_cast<uint32_t>(texts.size()));
}

class ConfigWindows : public DrawnInventories {
 protected:
  void SetUp() override {
    DrawnInventories::SetUp();
    ResetInput();  // nothing of the case before: no held buttons, no skipped poll
    LoadSlotTexts();
    const DataHandle palette = SampleLabel("scene1.chunks", 2, "harbour_palette");
    AllocPalette(palette);
    SetBackgroundPalette(palette);
    Settings.musicVolume = Settings.effectsVolume = Settings.voiceVolume = 0;
    Loop.quitRequest = Loop.restartRequest = 0;
    SwapButtons = 0;
  }
  void TearDown() override {
    Loop.quitRequest = Loop.restartRequest = 0;
    SwapButtons = 0;
    DrawnInventories::TearDown();
  }
  void MoveTo(POINT p) { glimtest::MovePointer(p.x, p.y); }
  // A press and release of the left button at a point.
  void Press(POINT p) {
    MoveTo(p);
    MouseButton(WM_LBUTTONDOWN);
    MouseButton(WM_LBUTTONUP);
  }
  void DoubleClick(POINT p) {
    Press(p);
    MouseButton(WM_LBUTTONDBLCLK);
    MouseButton(WM_LBUTTONUP);
  }
  void Key(WPARAM key) {
    KeyInput(WM_KEYDOWN, key);
    KeyInput(WM_KEYUP, key);
  }
  void Type(const std::string& text) {
    for (char c : text) CharInput(static_cast<unsigned char>(c));
  }
  // The middle of box `box` of the configuration window shown.
  POINT BoxPoint(int box) {
    const InventoryWindow* w = InventoryWindowRecord(kConfigWindow);
    const ConfigBox& b = ConfigDescriptor(ConfigWindowNumber()).boxes[box];
    return POINT{w->x + b.x + b.width / 2, w->y + b.y + b.height / 2};
  }
  // `count` saves "G1" ... newest first.
  void MakeSaves(int count) {
    const std::string saveDir = dir + "/Marrowick/SAVE";
    fs::remove_all(saveDir);
    fs::create_directories(saveDir);
    const auto now = fs::file_time_type::clock::now();
    for (int i = 1; i <= count; ++i) {
      std::vector<uint8_t> bytes(40, 0);
      const std::string d = "G" + std::to_string(i);
      std::copy(d.begin(), d.end(), bytes.begin());
      const std::string file = saveDir + "/SG." + std::to_string(i);
      glimdata::WriteBytes(file, bytes);
      fs::last_write_time(file, now - std::chrono::seconds(i));
    }
    MarkSaveListStale();
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Scheduler();
  }
  // The image of reel `reel` of the sample's interface film.
  static DataHandle ReelImage(int reel) {
    return SampleLabel("master.chunks", 0, ("interface_" + std::to_string(reel)).c_str());
  }
  // The images shown at `depth` in the interface playfield, with their left and top.
  struct Shown {
    DataHandle image;
    int32_t left, top;
    bool operator==(const Shown& o) const { return image == o.image && left == o.left && top == o.top; }
  };
  static std::vector<Shown> ImagesAt(int32_t depth) {
    std::vector<Shown> v;
    for (DisplayObject* o = *PlayfieldList(1); o; o = o->link)
      if (o->depth == depth) v.push_back({o->image, ObjectLeft(o), ObjectTop(o)});
    return v;
  }
};

TEST_F(ConfigWindows, F1OpensTheOptionsMenuWhoseButtonsLeadToTheOtherWindows) {
  struct Case {
    int button;
    int32_t window;  // -1 none
  } cases[] = {{0, 2}, {1, 1}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 3}, {7, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    SetUp();
    Key(VK_F1);
    ASSERT_EQ(ConfigWindowNumber(), 0);
    ASSERT_TRUE(ConfigIsOpen());
    // Eight buttons: their rectangles, and "SLOT A" ... "SLOT H" over them.
    EXPECT_EQ(WindowObjects(11).size(), 8u);
    EXPECT_EQ(WindowObjects(995).size(), 8u * 5u);
    Press(BoxPoint(c.button));
    EXPECT_EQ(ConfigWindowNumber(), c.window);
    EXPECT_EQ(InventoryIsOpen(), c.window != -1);
    EXPECT_EQ(TakeFatal(), "");
  }
}

TEST_F(ConfigWindows, EscapeFromAWindowOtherThanTheOptionsMenuReopensTheMenu) {
  struct Case {
    int32_t window;
    int32_t after;
  } cases[] = {{5, 0}, {1, 0}, {3, 0}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    SetUp();
    OpenConfigWindow(c.window);
    ASSERT_EQ(ConfigWindowNumber(), c.window);
    CharInput(27);
    EXPECT_EQ(ConfigWindowNumber(), c.after);
    EXPECT_EQ(ConfigIsOpen(), c.after != -1);
  }
}

TEST_F(ConfigWindows, TheSaveWindowListsANewSlotFirstBelowThirtySaves) {
  struct Case {
    int saves;
    int32_t window;
    std::vector<std::string> slots;
  } cases[] = {
      {5, 1, {"", "G1", "G2", "G3", "G4", "G5", "", "", ""}},
      {30, 1, {"G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8", "G9"}},
      {5, 2, {"G1", "G2", "G3", "G4", "G5", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saves) + " in window " + std::to_string(c.window));
    SetUp();
    MakeSaves(c.saves);
    OpenConfigWindow(c.window);
    EXPECT_EQ(NewSaveOffset(), c.window == 1 && c.saves < 30 ? 1 : 0);
    for (int i = 0; i < kListSlots; ++i) EXPECT_EQ(ListSlotText(i), c.slots[static_cast<size_t>(i)]) << i;
    // Slot 0 is selected; in the save window its description is typed over.
    EXPECT_EQ(SelectedBox(), 0);
    if (c.window == 1) EXPECT_EQ(std::string(EditBuffer()), c.slots[0] + "_");
  }
  // Page down lists from save 8 with slot 8 selected; end from the last first, 21; home
  // from save 0 again.
  SetUp();
  MakeSaves(30);
  OpenConfigWindow(2);
  Key(VK_NEXT);
  EXPECT_EQ(FirstListed(), 8);
  EXPECT_EQ(SelectedBox(), 8);
  EXPECT_EQ(std::string(ListSlotText(0)), "G9");
  Key(VK_END);
  EXPECT_EQ(FirstListed(), 21);
  EXPECT_EQ(std::string(ListSlotText(8)), "G30");
  Key(VK_HOME);
  EXPECT_EQ(FirstListed(), 0);
}

TEST_F(ConfigWindows, TheListSliderAndItsArrowsMoveTheListAndTheSelectionTheOtherWay) {
  MakeSaves(30);
  OpenConfigWindow(2);
  const InventoryWindow* w = InventoryWindowRecord(kConfigWindow);
  // The knob's track runs from y 65 to 311 of the window: 117 pixels down lists from
  // save 117 x 21 / 246 = 9.
  MoveTo(POINT{w->x + 418, w->y + 65 + 5});
  MouseButton(WM_LBUTTONDOWN);
  ASSERT_EQ(InventoryDragMode(), DRAG_LIST_SLIDER);
  InventoryMotionY(117);
  MouseButton(WM_LBUTTONUP);
  EXPECT_EQ(InventoryDragMode(), DRAG_NONE);
  EXPECT_EQ(FirstListed(), 9);
  EXPECT_STREQ(ListSlotText(0), "G10");
  EXPECT_EQ(SelectedBox(), 0);
  EXPECT_EQ(Bounds(WindowObjects(15)).right, w->x + 52 * 10 + 36 - 1);
  // The up arrow lists one save earlier, the selection one slot later; the down arrow
  // the other way.
  Press(POINT{w->x + 418, w->y + 56});
  EXPECT_EQ(FirstListed(), 8);
  EXPECT_EQ(SelectedBox(), 1);
  Press(POINT{w->x + 418, w->y + 330});
  Press(POINT{w->x + 418, w->y + 330});
  EXPECT_EQ(FirstListed(), 10);
  EXPECT_EQ(SelectedBox(), 0);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(ConfigWindows, ADescriptionTakesFortyCharactersTheFontCanDraw) {
  MakeSaves(5);
  OpenConfigWindow(1);
  ASSERT_EQ(SelectedBox(), 0);
  Type(" ");  // a space does not start a description
  EXPECT_STREQ(EditBuffer(), "_");
  Type(std::string(39, 'A') + "7B");  // the sample font draws no digits
  EXPECT_EQ(std::string(EditBuffer()), std::string(39, 'A') + "B_");
  Type("C");  // the 41st character
  EXPECT_EQ(std::string(EditBuffer()), std::string(39, 'A') + "B_");
  CharInput(8);
  CharInput(8);
  Type(" D");
  EXPECT_EQ(std::string(EditBuffer()), std::string(38, 'A') + " D_");
  for (int i = 0; i < 45; ++i) CharInput(8);
  EXPECT_STREQ(EditBuffer(), "_");
  // The text is drawn at the slot, from x 40 + 56 + 2, its cursor a letter and a pixel
  // after it.
  Type("A");
  const std::vector<Drawn> typed = WindowObjects(997);
  ASSERT_EQ(typed.size(), 2u);
  EXPECT_EQ(Bounds(typed).left, 98);
  EXPECT_EQ(Bounds(typed).right, 98 + 6 + 4);
  // Selecting another slot takes its own description.
  Press(BoxPoint(2));
  EXPECT_EQ(SelectedBox(), 2);
  EXPECT_STREQ(EditBuffer(), "G2_");
}

TEST_F(ConfigWindows, ACharacterThatWouldPassX417IsTakenAwayAgain) {
  // A font of glyphs 20 wide, spaced 1: from x 98, the 16th glyph would end at 432.
  std::string font = "image glyph plain_20_10 0 9 @none\nlabel wide_font\ndata 1 2 0 0 4 @glyph 0x01 0 0 0 17";
  for (int c = 0; c < 256; ++c) font += c > 32 && c < 127 ? " @glyph" : " 0";
  LoadSource(font + "\n");
  InitUserEvents();
  InitSystemVars();
  glimtest::OpenGameWindow(DefWindowProcA);
  glimtest::SetPlayerControl(true);
  LoadSlotTexts();
  SetTagFont(codeLabels.at("wide_font"));
  MakeSaves(0);
  OpenConfigWindow(1);
  Type(std::string(20, 'W'));
  EXPECT_EQ(std::string(EditBuffer()), std::string(14, 'W') + "_");
  EXPECT_LE(Bounds(WindowObjects(997)).right, 417);
}

TEST_F(ConfigWindows, AClickSelectsASlotAndADoubleClickSavesOrRestoresAtOnce) {
  MakeSaves(5);
  OpenConfigWindow(1);
  Press(BoxPoint(3));
  EXPECT_EQ(SelectedBox(), 3);
  EXPECT_TRUE(ConfigIsOpen());
  EXPECT_EQ(SaveRestoreRequest(), SR_IDLE);
  // The selection's rectangle lies under the typed text.
  EXPECT_EQ(WindowObjects(996).size(), 1u);
  // A double click on slot 1, whose save is the newest: saved over it.
  DoubleClick(BoxPoint(1));
  EXPECT_FALSE(InventoryIsOpen());
  EXPECT_EQ(SaveRestoreRequest(), SR_WRITE_REQUESTED);
  // The restore window: a double click on slot 2 restores the third save.
  SetUp();
  MakeSaves(5);
  OpenConfigWindow(2);
  DoubleClick(BoxPoint(2));
  EXPECT_FALSE(InventoryIsOpen());
  EXPECT_EQ(SaveRestoreRequest(), SR_READ_REQUESTED);
  // A slot without a save restores nothing.
  SetUp();
  MakeSaves(5);
  OpenConfigWindow(2);
  DoubleClick(BoxPoint(7));
  EXPECT_FALSE(InventoryIsOpen());
  EXPECT_EQ(SaveRestoreRequest(), SR_IDLE);
}

TEST_F(ConfigWindows, SlidersFollowTheirKnobAndTheirArrowsAndTheMusicHearsAtOnce) {
  struct Case {
    const char* what;
    int box;
    int32_t start;
    int32_t dx;     // a drag of the knob
    int arrow;      // or an arrow held for five ticks: -1 left, 1 right
    int32_t music, voice;
  } cases[] = {
      {"the music slider dragged halfway", 0, 0, 60, 0, 50, 0},
      {"dragged past the track's end", 0, 0, 500, 0, 100, 0},
      {"the voice slider changes only its setting", 2, 0, 60, 0, 0, 50},
      {"the left arrow held five ticks", 0, 40, 0, -1, 30, 40},
      {"the right arrow stops at the maximum", 2, 96, 0, 1, 96, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Settings.musicVolume = Settings.voiceVolume = c.start;
    SetMusicVolume();
    OpenConfigWindow(5);
    const InventoryWindow* w = InventoryWindowRecord(kConfigWindow);
    const ConfigBox& b = ConfigDescriptor(5).boxes[c.box];
    const POINT knob{w->x + b.x + c.start * 120 / 100 + 25 + 5, w->y + b.y + 5};
    const POINT arrow{w->x + b.x + (c.arrow < 0 ? 10 : 180), w->y + b.y + 8};
    MoveTo(c.arrow ? arrow : knob);
    MouseButton(WM_LBUTTONDOWN);
    ASSERT_EQ(InventoryDragMode(), DRAG_BOX_SLIDER);
    if (c.arrow)
      Ticks(5);
    else
      InventoryMotionX(c.dx);
    EXPECT_EQ(Settings.musicVolume, c.music);
    EXPECT_EQ(Settings.voiceVolume, c.voice);
    // With sound on, the music channel has heard the music slider at once.
    if (SoundIsOn()) EXPECT_EQ(ChannelVolume(0), SoundVolume(c.music));
    MouseButton(WM_LBUTTONUP);
    EXPECT_EQ(InventoryDragMode(), DRAG_NONE);
    // Rebuilt: the knob stands at the value's place on the track.
    const std::vector<Drawn> knobs = WindowObjects(21);
    ASSERT_EQ(knobs.size(), 3u);
    const int32_t value = c.box == 0 ? c.music : c.voice;
    EXPECT_EQ(knobs[static_cast<size_t>(c.box == 0 ? 0 : 2)].left, w->x + b.x + value * 120 / 100 + 25);
  }
}

TEST_F(ConfigWindows, TheCheckBoxSwapsTheButtonsAndTheToggleTakesADoubleClick) {
  OpenConfigWindow(6);
  Press(BoxPoint(2));
  EXPECT_EQ(SwapButtons, 1);
  Ticks(5);  // its press has shown
  // The buttons have changed roles: the right one selects now.
  MoveTo(BoxPoint(2));
  MouseButton(WM_RBUTTONDOWN);
  MouseButton(WM_RBUTTONUP);
  EXPECT_EQ(SwapButtons, 0);
  const int32_t toggle = ConfigSettingValue(SET_CONTROL_TOGGLE);
  Press(BoxPoint(1));
  EXPECT_EQ(ConfigSettingValue(SET_CONTROL_TOGGLE), toggle);
  DoubleClick(BoxPoint(1));
  EXPECT_EQ(ConfigSettingValue(SET_CONTROL_TOGGLE), 1 - toggle);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(ConfigWindows, TheQuitQuestionsLeftButtonClosesItAndItsRightOneQuits) {
  struct Case {
    int box;
    bool open;
    int quit;
  } cases[] = {{1, false, 0}, {0, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    SetUp();
    MoveTo(POINT{600, 400});
    CharInput(0);  // nothing
    AltKey('X');
    ASSERT_EQ(ConfigWindowNumber(), 3);
    // The pointer was put between the buttons: it reads there at once, the next tick's
    // poll is skipped, and the one after finds the system pointer there.
    POINT mouse;
    GetMousePos(&mouse);
    EXPECT_EQ(mouse.x, 360);
    EXPECT_EQ(mouse.y, 153);
    PollMousePosition();
    PollMousePosition();
    GetMousePos(&mouse);
    EXPECT_EQ(mouse.x, 360);
    EXPECT_EQ(mouse.y, 153);
    EXPECT_EQ(ConfigDescriptor(3).boxes[c.box].x, c.box ? 60 : 140);
    Press(BoxPoint(c.box));
    Ticks(5);  // the button's press shows first
    EXPECT_EQ(ConfigIsOpen(), c.open);
    EXPECT_EQ(Loop.quitRequest, c.quit);
  }
}

TEST_F(ConfigWindows, TheFrameWindowIsShownAloneUntilTheWindowIsClosed) {
  OpenConfigWindow(kConfigFrameWindow);
  EXPECT_EQ(InventoryWindowState(), kConfigFrameShown);
  EXPECT_FALSE(InventoryIsOpen());
  EXPECT_EQ(WindowObjects(15).size(), 8u);
  // Nothing else opens over it.
  OpenConfigWindow(0);
  EXPECT_EQ(ConfigWindowNumber(), kConfigFrameWindow);
  CloseInventory();
  EXPECT_EQ(InventoryWindowState(), kNoWindow);
  EXPECT_TRUE(WindowObjects(15).empty());
  // System variable 7 is the box the engine keeps for the text window.
  EXPECT_EQ(SystemVar(7), 0);
}

// ---- the conversation window

class Conversations : public DrawnInventories {
 protected:
  // Actor 3 is tagged, its tag text 100, its code noting its events in global 0.
  std::string Source() override {
    return interptest::EventLogCode("log", 0) + interptest::TaggedActorSource("tagged", {{3, "log", 100}});
  }
  void SetUp() override {
    DrawnInventories::SetUp();
    LoadSlotTexts();
    InitActors(9);
    RegisterTaggedActors(codeLabels.at("tagged"), 1, 0);
    RegisterMover(3);
    Objects({{1, OBJECT_PERMANENT, 0, key}, {2, OBJECT_PERMANENT, 0, map}});
    Declare(kConversationWindow, 1, 1);
    GlobalsBlock().address[0] = 0;
  }
  // Actor 3 drawn from (left, top) to (right, bottom) on the screen.
  void Stand(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    GetMover(3)->object = interptest::ShownObject(left, top, right, bottom);
  }
  // The script's Conversation from the actor's own code.
  void Converse(int32_t mode) {
    InterpretContext c{};
    c.polygon = -1;
    c.actor = 3;
    Conversation(mode, &c);
  }
};

TEST_F(Conversations, TheWindowIsPlacedByItsModeNearTheActorWithinTheMargins) {
  // Two icons: a frame of 140 x 104, its background from x + 9 to x + 130.
  struct Case {
    const char* what;
    int32_t mode;
    RECT actor;
    int32_t x, y;
    int32_t var2 = 320;  // the window's y in mode 1
  } cases[] = {
      {"mode 0: centred 115 above the actor's top", 0, {300, 200, 320, 260}, 310 - 69, 200 - 115},
      {"mode 0 near the top: below the actor", 0, {300, 40, 320, 100}, 310 - 69, 100 + 10},
      {"mode 1 at variable 2", 1, {300, 200, 320, 260}, 310 - 69, 320},
      {"kept 10 above the play area's bottom", 1, {300, 200, 320, 260}, 310 - 69, 432 - 10 - (104 - 10), 400},
      {"mode 3 at variable 1", 3, {300, 200, 320, 260}, 310 - 69, 10},
      {"at the right edge: 15 from it", 0, {620, 200, 639, 260}, 640 - 15 - 130, 200 - 115},
      {"at the left edge: 15 from it", 0, {0, 200, 10, 260}, 15 - 9, 200 - 115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SetSystemVar(2, c.var2);
    Stand(c.actor.left, c.actor.top, c.actor.right, c.actor.bottom);
    Converse(c.mode);
    ASSERT_TRUE(ConversationIsOpen());
    const InventoryWindow* w = InventoryWindowRecord(kConversationWindow);
    EXPECT_EQ(w->columns, 2);
    EXPECT_EQ(w->x, c.x);
    EXPECT_EQ(w->y, c.y);
    // The frame stands there, and the actor's tag text titles it.
    EXPECT_EQ(Bounds(WindowObjects(15)).left, c.x);
    EXPECT_EQ(w->title, 100);
    EXPECT_EQ(TakeFatal(), "");
  }
}

TEST_F(Conversations, EscapeOrAClickOutsideGivesTheChoiceMinusOneFirstAndAnIconItsObject) {
  struct Case {
    const char* what;
    std::function<void(POINT icon)> act;
    int32_t choice;
    bool open;
  } cases[] = {
      {"escape", [](POINT) { CharInput(27); }, -1, false},
      {"a click outside", [](POINT) { PlayerEvent(1, POINT{5, 420}); }, -1, false},
      {"a click on the second icon", [](POINT icon) { PlayerEvent(1, POINT{icon.x + 51, icon.y}); }, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Stand(300, 200, 320, 260);
    Converse(0);
    // Opening reports -2 to the actor's code.
    EXPECT_EQ(ConversationChoice(), -2);
    Scheduler();
    EXPECT_EQ(Global(0), interptest::EventLog({EVENT_CONVERSATION}));
    const InventoryWindow* w = InventoryWindowRecord(kConversationWindow);
    SetCursorPos(20, 420);
    PollMousePosition();
    c.act(POINT{w->x + 12 + 25, w->y + 40 + 25});
    EXPECT_EQ(ConversationChoice(), c.choice);
    // The choice goes to the actor's code.
    Scheduler();
    EXPECT_EQ(Global(0), interptest::EventLog({EVENT_CONVERSATION, EVENT_CONVERSATION}));
    EXPECT_EQ(ConversationIsOpen(), c.open);
    // The chosen icon is the one acted on, for the code to ask.
    if (c.open) EXPECT_EQ(ActedObject(), c.choice);
  }
}

TEST_F(Conversations, HiddenWhileItsCodeRunsAndPlacedAgainWhenShown) {
  Stand(300, 200, 320, 260);
  Converse(0);
  const int32_t left = Bounds(WindowObjects(15)).left;
  HideConversation(1);
  EXPECT_EQ(Bounds(WindowObjects(15)).left, left + 1280);
  // A third icon while hidden: shown again, the window is rebuilt wider and centred.
  Objects({{1, OBJECT_PERMANENT, 0, key}, {2, OBJECT_PERMANENT, 0, map}, {3, 0, 0, key}});
  AddToInventory(kConversationWindow, 3);
  EXPECT_EQ(Bounds(WindowObjects(15)).left, left + 1280);
  HideConversation(0);
  const InventoryWindow* w = InventoryWindowRecord(kConversationWindow);
  EXPECT_EQ(w->columns, 3);
  EXPECT_EQ(w->x, 310 - (9 + (52 * 3 + 36 - 10)) / 2);
  EXPECT_EQ(Bounds(WindowObjects(15)).left, w->x);
  EXPECT_EQ(WindowObjects(16).size(), 3u);
  // Outside a conversation ConvAction is refused.
  CloseInventory();
  EXPECT_NE(FatalOf([] { ConvAction(0); }).find("ConvAction() - not conv. window!"), std::string::npos);
}

}  // namespace

TEST_F(ConfigWindows, APressedButtonShowsItsNextReelBeforeItActsAndTakesNoOtherPressMeanwhile) {
  MoveTo(POINT{600, 400});
  AltKey('X');
  ASSERT_EQ(ConfigWindowNumber(), 3);
  PollMousePosition();  // the poll after the pointer was put between the buttons
  PollMousePosition();
  // The left button (reel 30, at 196 + 60, 53 + 78): its pressed reel 31 over it, the
  // window still open; the right one meanwhile does nothing.
  Press(BoxPoint(1));
  EXPECT_EQ(ImagesAt(18), (std::vector<Shown>{{ReelImage(31), 256, 131}}));
  EXPECT_TRUE(ConfigIsOpen());
  Press(BoxPoint(0));
  EXPECT_EQ(Loop.quitRequest, 0);
  int ticks = 0;
  while (ConfigIsOpen() && ticks < 20) {
    Ticks(1);
    ++ticks;
  }
  EXPECT_FALSE(ConfigIsOpen());
  EXPECT_GT(ticks, 1);
  EXPECT_TRUE(ImagesAt(18).empty());
  EXPECT_EQ(Loop.quitRequest, 0);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(ConfigWindows, TheCheckBoxShowsItsPressedReelAndThenItsOtherState) {
  Settings.subtitles = 0;
  OpenConfigWindow(7);
  const POINT at{40 + 280, 16 + 130};
  EXPECT_EQ(ImagesAt(11), (std::vector<Shown>{{ReelImage(30), at.x, at.y}}));
  struct Step {
    int32_t value, pressed, image;
  } steps[] = {{1, 31, 33}, {0, 34, 30}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    Press(BoxPoint(1));
    // The setting flips at once and the box shows its new image, under the old one's
    // pressed reel until the press has shown.
    EXPECT_EQ(Settings.subtitles, s.value);
    EXPECT_EQ(ImagesAt(11), (std::vector<Shown>{{ReelImage(s.image), at.x, at.y}}));
    EXPECT_EQ(ImagesAt(18), (std::vector<Shown>{{ReelImage(s.pressed), at.x, at.y}}));
    Ticks(5);
    EXPECT_TRUE(ImagesAt(18).empty());
    EXPECT_EQ(ImagesAt(11), (std::vector<Shown>{{ReelImage(s.image), at.x, at.y}}));
  }
  EXPECT_EQ(TakeFatal(), "");
}
