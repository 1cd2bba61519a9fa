// The inventory windows through the player's events: adding, holding, dropping,
// scrolling, moving and resizing, and the icons' events.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "glim2dx/tests/InventoryTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "platform/Bytes.h"
#include "platform/DataWords.h"
#include "platform/Input.h"
#include "runtime/Background.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Films.h"
#include "runtime/Text.h"
#include "tools/glim2dx/Art.h"
#include "runtime/Inventory.h"
#include "runtime/LanguageTexts.h"
#include "runtime/SceneEvents.h"
#include "runtime/Speech.h"
#include "runtime/SystemVars.h"
#include "runtime/Tags.h"
#include "runtime/UserEvents.h"

using interptest::InterpretFixture;

namespace {

using namespace invtest;


TEST_F(Inventories, AddingMovesAnObjectBetweenTheInventoriesAndLeavesItWhereItIs) {
  Fill(2, {1});
  AddToInventory(1, 1);
  EXPECT_EQ(Contents(1), (std::vector<int32_t>{1}));
  EXPECT_EQ(Contents(2), (std::vector<int32_t>{}));
  Fill(1, {2, 1});
  EXPECT_EQ(Contents(1), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(InventoryOfObject(2), 1);
  EXPECT_EQ(InventoryOfObject(9), -1);
  SetHeldObject(9);
  EXPECT_EQ(InventoryOfObject(9), -4);
}

TEST_F(Inventories, EachTargetOfAddingFindsItsWindow) {
  struct Case {
    const char* what;
    int32_t target, id;
    int32_t window;  // where it lands, -1 nowhere
    const char* fatal;
  } cases[] = {
      {"home with bit 4: INV_2", 6, 22, 2, ""},
      {"home with bits 3 and 4: bit 4 first", 6, 23, 2, ""},
      {"home without bits: system variable 0", 6, 1, 1, ""},
      {"the conversation window", 0, 1, 0, ""},
      {"the open inventory when none is open", 5, 1, -1, "AddOpenInv() with inventry not open"},
      {"window 3", 3, 1, -1, "Trying to add to illegal inventory"},
      {"an undefined object", 6, 99, -1, "Trying to manipulate undefined inventory icon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Declare(0, 1, 1);
    const std::string fatal = FatalOf([&] { AddToInventory(c.target, c.id); });
    EXPECT_NE(fatal.find(c.fatal), std::string::npos) << fatal;
    for (int w = 0; w <= 2; ++w) EXPECT_EQ(ObjectInWindow(c.id, w), w == c.window ? 1 : 0) << w;
  }
}

TEST_F(Inventories, TheOpenInventoryTakesAnObjectAtTheIconLastActedOn) {
  Fill(1, {1, 2, 3});
  OpenInvWindow(1);
  Click(Cell(1, 1, 0));  // nothing held: takes icon 1 (no code, so nothing runs)
  EXPECT_EQ(ActedObject(), 2);
  AddToInventory(5, 4);
  EXPECT_EQ(Contents(1), (std::vector<int32_t>{1, 4, 2, 3}));
}

TEST_F(Inventories, TheConversationWindowEndsWithItsLastPermanentIcons) {
  Objects({{1, 0}, {2, 0}, {30, OBJECT_PERMANENT | OBJECT_PERMANENT_LAST}, {31, OBJECT_PERMANENT}});
  ASSERT_EQ(PermanentIconCount(), 2);
  EXPECT_EQ(PermanentIcon(0), 31);
  EXPECT_EQ(PermanentIcon(1), 30);
  Declare(0, 1, 1);
  OpenInvWindow(0);
  EXPECT_EQ(Contents(0), (std::vector<int32_t>{31, 30}));
  EXPECT_EQ(InventoryWindowRecord(0)->columns, 2);
  Fill(0, {1, 2});
  EXPECT_EQ(Contents(0), (std::vector<int32_t>{31, 1, 2, 30}));
  EXPECT_EQ(InventoryWindowRecord(0)->columns, 4);
  RemoveFromInventory(0, 1);
  EXPECT_EQ(InventoryWindowRecord(0)->columns, 3);
}

TEST_F(Inventories, TablesPastTheirPlacesStopWithAFatalError) {
  std::vector<Object> permanent;
  for (int i = 0; i < 11; ++i) permanent.push_back({100 + i, OBJECT_PERMANENT});
  EXPECT_NE(FatalOf([&] { Objects(permanent); }).find("Too many permanent icons!"), std::string::npos);
  // Adding does not check the maximum contents, but the 151st object has no place.
  std::vector<Object> many;
  for (int i = 0; i < 151; ++i) many.push_back({1000 + i, 0});
  Objects(many);
  Declare(1, 3, 2, 10);
  for (int i = 0; i < 150; ++i) AddToInventory(1, 1000 + i);
  EXPECT_EQ(InventoryWindowRecord(1)->count, 150);
  EXPECT_NE(FatalOf([] { AddToInventory(1, 1150); }).find("Inventory holds as many objects as it can"),
            std::string::npos);
  EXPECT_EQ(InventoryWindowRecord(1)->count, 150);
  EXPECT_EQ(InventoryWindowRecord(1)->firstShown, 0);
}

TEST_F(Inventories, ALetGoHeldObjectReturnsByItsFlags) {
  struct Case {
    int32_t id;
    int32_t home;
  } cases[] = {{1, 1}, {22, 2}, {23, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SetUp();
    SetHeldObject(c.id);
    EXPECT_EQ(GetHeldObject(), c.id);
    SetHeldObject(2);
    EXPECT_EQ(ObjectInWindow(c.id, c.home), 1);
    EXPECT_EQ(ObjectInWindow(c.id, 3 - c.home), 0);
  }
  // One that lies in a window already stays where it is.
  SetUp();
  Fill(2, {1});
  SetHeldObject(1);
  SetHeldObject(-1);
  EXPECT_EQ(Contents(1), (std::vector<int32_t>{}));
  EXPECT_EQ(Contents(2), (std::vector<int32_t>{1}));
}

TEST_F(Inventories, DroppingTheHeldObjectOnACellPlacesItThere) {
  struct Case {
    const char* what;
    int32_t window;
    std::vector<int32_t> before;
    int32_t limit;
    int32_t held;
    POINT (*cell)();
    std::vector<int32_t> after;
    bool dropped;
  } cases[] = {
      // 6 is held and not drawn, so the third cell shows index 2.
      {"onto index 2 from 5", 1, {1, 2, 3, 4, 5, 6, 7}, 150, 6, [] { return Cell(1, 2, 0); },
       {1, 2, 6, 3, 4, 5, 7}, true},
      {"onto an empty cell: the end", 1, {1, 2}, 150, 3, [] { return Cell(1, 0, 1); }, {1, 2, 3}, true},
      {"one pixel left of a cell: nudged onto it", 1, {1, 2}, 150, 3,
       [] { return POINT{Cell(1, 1, 0).x - 26, Cell(1, 1, 0).y}; }, {1, 3, 2}, true},
      {"a full INV_1 refuses a new one", 1, {1, 2}, 2, 3, [] { return Cell(1, 0, 0); }, {1, 2}, false},
      {"INV_1-only into INV_2", 2, {}, 150, 20, [] { return Cell(2, 0, 0); }, {}, false},
      {"INV_2-only into INV_1", 1, {}, 150, 21, [] { return Cell(1, 0, 0); }, {}, false},
      {"INV_2-only into INV_2", 2, {}, 150, 21, [] { return Cell(2, 0, 0); }, {21}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Declare(c.window, 3, 3, c.limit);
    Fill(c.window, c.before);
    SetHeldObject(c.held);
    OpenInvWindow(c.window);
    Click(c.cell());
    EXPECT_EQ(Contents(c.window), c.after);
    EXPECT_EQ(GetHeldObject(), c.dropped ? -1 : c.held);
  }
  // A full window refuses a drop; adding still adds.
  SetUp();
  Declare(1, 3, 2, 2);
  Fill(1, {1, 2});
  SetHeldObject(3);
  OpenInvWindow(1);
  Click(Cell(1, 2, 0));
  EXPECT_EQ(GetHeldObject(), 3);
  AddToInventory(1, 4);
  EXPECT_EQ(Contents(1), (std::vector<int32_t>{1, 2, 4}));
}

TEST_F(Inventories, HitZonesOfAWindowWithItsSlider) {
  Fill(1, {1, 2, 3, 4, 5, 6, 7});
  OpenInvWindow(1);
  ASSERT_TRUE(InventoryHasSlider());
  // 3 x 2 at (100, 100): the background's right edge R is 282, its bottom B 246.
  EXPECT_EQ(InventoryBackground(1).right, 282);
  EXPECT_EQ(InventoryBackground(1).bottom, 246);
  struct Case {
    POINT p;
    int zone;
  } cases[] = {
      {{103, 150}, ZONE_OUTSIDE}, {{104, 150}, ZONE_LEFT},        {{108, 150}, ZONE_LEFT},
      {{283, 150}, ZONE_RIGHT},   {{287, 150}, ZONE_RIGHT},       {{288, 150}, ZONE_OUTSIDE},
      {{150, 103}, ZONE_OUTSIDE}, {{105, 105}, ZONE_TOP_LEFT},    {{285, 105}, ZONE_TOP_RIGHT},
      {{150, 108}, ZONE_TOP},     {{150, 109}, ZONE_TITLE},       {{150, 132}, ZONE_TITLE},
      {{150, 133}, ZONE_CONTENTS}, {{269, 150}, ZONE_CONTENTS},   {{270, 145}, ZONE_SLIDE_UP},
      {{270, 137}, ZONE_CONTENTS}, {{275, 152}, ZONE_KNOB},       {{275, 162}, ZONE_KNOB},
      {{275, 163}, ZONE_BELOW_KNOB}, {{275, 230}, ZONE_SLIDE_DOWN}, {{105, 247}, ZONE_BOTTOM_LEFT},
      {{285, 251}, ZONE_BOTTOM_RIGHT}, {{150, 250}, ZONE_BOTTOM}, {{150, 252}, ZONE_OUTSIDE},
  };
  for (const Case& c : cases) EXPECT_EQ(InventoryZone(c.p), c.zone) << c.p.x << "," << c.p.y;
  // Hit cells are 50 pixels at a pitch of 51.
  EXPECT_EQ(InventoryIconAt(POINT{112, 140}), 0);
  EXPECT_EQ(InventoryIconAt(POINT{161, 189}), 0);
  EXPECT_EQ(InventoryIconAt(POINT{162, 150}), -1);
  EXPECT_EQ(InventoryIconAt(POINT{163, 150}), 1);
  EXPECT_EQ(InventoryIconAt(POINT{112, 191}), 3);
}

TEST_F(Inventories, ScrollingKeepsTheFirstShownWithinTheContents) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> steps;  // event, and the zone's point (0: none)
    std::vector<int32_t> firsts;
  } cases[] = {
      {"page down twice", {{8, 0}, {8, 0}}, {3, 3}},
      {"below the knob twice", {{1, 14}, {1, 14}}, {3, 3}},
      {"down a row, twice, then up", {{1, 15}, {1, 15}, {1, 11}, {1, 11}}, {3, 3, 0, 0}},
      {"end, home", {{10, 0}, {9, 0}}, {1, 0}},
      {"page up from the end", {{10, 0}, {7, 0}}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Fill(1, {1, 2, 3, 4, 5, 6, 7});
    OpenInvWindow(1);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const POINT zones[] = {{0, 0}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {270, 145}, {}, {}, {275, 225}, {275, 240}};
      PlayerEvent(c.steps[i].first, zones[c.steps[i].second]);
      EXPECT_EQ(InventoryWindowRecord(1)->firstShown, c.firsts[i]) << i;
    }
    EXPECT_EQ(InventoryIsOpen(), 1);
  }
}

TEST_F(Inventories, TheSliderKnobPicksTheNearestRow) {
  Fill(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 20});
  OpenInvWindow(1);
  const int32_t top = InventoryKnob();
  Drag(POINT{275, 100 + top + 5}, 0, 1000);
  EXPECT_EQ(InventoryWindowRecord(1)->firstShown, 6);  // the last row that shows the rest
  InventoryMotionY(-1000);
  EXPECT_EQ(InventoryWindowRecord(1)->firstShown, 0);
  PlayerEvent(12, POINT{0, 0});
  EXPECT_EQ(InventoryDragMode(), DRAG_NONE);
}

TEST_F(Inventories, AMovedWindowStaysOnScreen) {
  struct Case {
    int32_t dx, dy;
    int32_t left, top;  // of the background afterwards
  } cases[] = {
      {600, 0, 635, 109},      // past 636 on the left edge
      {527, 0, 636 - 1, 109},  // left edge at exactly 636
      {526, 0, 635, 109},      // 635 stays
      {-500, 0, 3 - 173, 109},
      {0, -200, 109, -13},
      {0, 400, 109, 427},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    SetUp();
    OpenInvWindow(1);
    Drag(Title(1), c.dx, c.dy);
    ASSERT_EQ(InventoryDragMode(), DRAG_MOVE);
    PlayerEvent(12, POINT{0, 0});
    EXPECT_EQ(InventoryBackground(1).left, c.left);
    EXPECT_EQ(InventoryBackground(1).top, c.top);
  }
}

TEST_F(Inventories, ResizingStepsBy51PixelsWithinTheLimits) {
  struct Case {
    const char* what;
    POINT (*from)();
    int32_t dx, dy;
    int32_t columns, rows, outlineExtra;  // while dragging
    int32_t releasedColumns, releasedRows, x, y;
  } cases[] = {
      {"110 to the right: two columns", [] { return POINT{283, 150}; }, 110, 0, 5, 2, 8, 5, 2, 100, 100},
      {"a left-over above 25 counts on release", [] { return POINT{283, 150}; }, 80, 0, 4, 2, 29, 5, 2, 100, 100},
      {"the left edge keeps the right one", [] { return POINT{105, 150}; }, -102, 0, 5, 2, 0, 5, 2, -2, 100},
      {"the bottom edge down a row", [] { return POINT{150, 250}; }, 0, 51, 3, 3, 0, 3, 3, 100, 100},
      {"not below the minimum", [] { return POINT{283, 150}; }, -500, 0, 1, 2, -398, 1, 2, 100, 100},
      {"not above the maximum", [] { return POINT{285, 251}; }, 900, 900, 10, 6, 543, 10, 6, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    OpenInvWindow(1);
    Drag(c.from(), c.dx, c.dy);
    ASSERT_GE(InventoryDragMode(), DRAG_RESIZE_FIRST);
    const InventoryWindow* w = InventoryWindowRecord(1);
    EXPECT_EQ(w->columns, c.columns);
    EXPECT_EQ(w->rows, c.rows);
    int32_t width = 0, height = 0;
    InventoryOutline(&width, &height);
    EXPECT_EQ(width, 52 * c.columns + 36 + (c.dx ? c.outlineExtra : 0));
    PlayerEvent(12, POINT{0, 0});
    EXPECT_EQ(w->columns, c.releasedColumns);
    EXPECT_EQ(w->rows, c.releasedRows);
    EXPECT_EQ(w->x, c.x);
    EXPECT_EQ(w->y, c.y);
  }
}

TEST_F(Inventories, ADoubleClickOnTheTitleTogglesTheSize) {
  OpenInvWindow(1);
  PlayerEvent(3, Title(1));
  const InventoryWindow* w = InventoryWindowRecord(1);
  EXPECT_EQ(w->columns, 10);
  EXPECT_EQ(w->rows, 6);
  EXPECT_EQ(w->x, 21);
  EXPECT_EQ(w->y, 15);
  EXPECT_EQ(w->toggled, 1);
  PlayerEvent(3, Title(1));
  EXPECT_EQ(w->columns, 3);
  EXPECT_EQ(w->rows, 2);
  EXPECT_EQ(w->x, 100);
  EXPECT_EQ(w->otherX, 21);
  // A window that is not resizable keeps its size.
  const int32_t fixed[] = {-1, 150, 3, 2, 3, 2, 3, 2};
  CloseInventory();
  DeclareInventory(2, fixed);
  OpenInvWindow(2);
  PlayerEvent(3, Title(2));
  EXPECT_EQ(InventoryWindowRecord(2)->columns, 3);
}

// The window keeps its toggle when it closes: the saved block holds it, and the window
// opens again at its toggled size until toggled back or moved.
TEST_F(Inventories, AToggledWindowClosesAndReopensToggled) {
  const InventoryWindow* w = InventoryWindowRecord(1);
  OpenInvWindow(1);
  PlayerEvent(3, Title(1));
  PlayerEvent(1, POINT{600, 460});
  ASSERT_EQ(InventoryIsOpen(), 0);
  uint8_t saved[kInventoryStateBytes];
  InventoryState(saved);
  const uint8_t* inv1 = saved + 676;
  EXPECT_EQ(ReadU32(inv1 + 4 * 4), 10u);    // columns
  EXPECT_EQ(ReadU32(inv1 + 4 * 158), 21u);  // x
  EXPECT_EQ(ReadU32(inv1 + 4 * 160), 100u);  // other x
  EXPECT_EQ(ReadU32(inv1 + 4 * 166), 3u);   // saved columns
  EXPECT_EQ(ReadU32(inv1 + 4 * 167), 2u);   // saved rows
  EXPECT_EQ(ReadU32(inv1 + 4 * 168), 1u);   // toggled
  OpenInvWindow(1);
  EXPECT_EQ(w->columns, 10);
  EXPECT_EQ(w->x, 21);
  PlayerEvent(3, Title(1));
  EXPECT_EQ(w->columns, 3);
  EXPECT_EQ(w->rows, 2);
  EXPECT_EQ(w->x, 100);
  PlayerEvent(1, POINT{600, 460});
  OpenInvWindow(1);
  EXPECT_EQ(w->toggled, 0);
  EXPECT_EQ(w->columns, 3);

  // Moved while toggled, it closes untoggled where it stands, and a toggle from there
  // remembers that place.
  PlayerEvent(3, Title(1));
  Drag(Title(1), 30, 40);
  PlayerEvent(12, POINT{0, 0});
  PlayerEvent(1, POINT{630, 470});
  OpenInvWindow(1);
  EXPECT_EQ(w->toggled, 0);
  EXPECT_EQ(w->x, 51);
  EXPECT_EQ(w->y, 55);
  EXPECT_EQ(w->columns, 10);
  PlayerEvent(3, Title(1));
  EXPECT_EQ(w->toggled, 1);
  EXPECT_EQ(w->otherX, 51);
  EXPECT_EQ(w->otherY, 55);
}

TEST_F(Inventories, OutsideClicksAndEscapeClose) {
  for (int event : {1, 2, 3, 4}) {
    SCOPED_TRACE(event);
    SetUp();
    OpenInvWindow(1);
    PlayerEvent(event, POINT{20, 20});
    EXPECT_EQ(InventoryIsOpen(), 0);
  }
  // The conversation window reports -2 first, and gives the music back.
  SetUp();
  Declare(0, 1, 1);
  OpenInvWindow(0);
  PlayerEvent(1, POINT{600, 400});
  // Then the trailers and the pointer's own animation come back.
  EXPECT_EQ(CursorState().trailsOff, 0);
  EXPECT_EQ(ConversationChoice(), -1);
  EXPECT_EQ(ConversationIsOpen(), 0);
}

TEST_F(Inventories, TheWindowRecordsRoundTripAndABadOneIsRefused) {
  Fill(1, {1, 2, 3});
  Fill(2, {4});
  uint8_t saved[kInventoryStateBytes];
  InventoryState(saved);
  EXPECT_EQ(ReadU32(saved + 676 + 4 * 5), 2u);    // INV_1's rows come sixth
  EXPECT_EQ(ReadU32(saved + 676 + 4 * 6), 1u);    // INV_1's first object
  EXPECT_EQ(ReadU32(saved + 676 + 4 * 156), 3u);  // and its count
  // The windows as declared again, the object table as the game loaded it.
  SetUp();
  ASSERT_TRUE(RestoreInventoryState(saved, sizeof saved));
  EXPECT_EQ(Contents(1), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Contents(2), (std::vector<int32_t>{4}));
  struct Case {
    int word;
    uint32_t value;
  } bad[] = {{156, 151}, {156, 0xFFFFFFFF}, {157, 4}, {162, 151}, {4, 61}, {5, 7},
             // a maximum past a declaration's, a negative minimum, a position no
             // layout sum can take, more cells than icon places
             {2, 11}, {0, 0xFFFFFFFF}, {158, 0x7FFFFFF0}, {4, 40}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.word);
    uint8_t copy[kInventoryStateBytes];
    std::copy(saved, saved + sizeof saved, copy);
    PutU32(copy + 676 + 4 * c.word, c.value);
    EXPECT_FALSE(RestoreInventoryState(copy, sizeof copy));
    EXPECT_EQ(Contents(1), (std::vector<int32_t>{1, 2, 3}));
  }
  EXPECT_FALSE(RestoreInventoryState(saved, kInventoryStateBytes - 1));
}


TEST_F(Inventories, IconEventsRunTheObjectsCode) {
  struct Case {
    const char* what;
    int event;
    int32_t held;
    int32_t expected;  // global 1
  } cases[] = {
      {"a click with nothing held takes", 1, -1, EVENT_TAKE},
      {"a right click", 2, -1, EVENT_RIGHT_CLICK},
      {"a double click", 3, -1, EVENT_DOUBLE_CLICK},
      {"the held object used on an icon runs its own drop", 1, 2, EVENT_DROP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    LoadRecorder();
    Objects({{1, 0, interptest::kCode}, {2, OBJECT_USED_ON_ICON, interptest::kCode}});
    Declare(1, 3, 2);
    Fill(1, {1});
    SetHeldObject(c.held);
    OpenInvWindow(1);
    PlayerEvent(c.event, Cell(1, 0, 0));
    for (int i = 0; i < 3; ++i) Scheduler();
    EXPECT_EQ(Global(1), c.expected);
    EXPECT_EQ(Contents(1), (std::vector<int32_t>{1}));
  }
}

TEST_F(Inventories, PointingAtAnIconRunsItsCodeAndLeavingItForAnotherRunsItAgain) {
  LoadRecorder();
  Objects({{1, 0, interptest::kCode}, {2, 0}});
  Declare(1, 3, 2);
  Fill(1, {1, 2});
  OpenInvWindow(1);
  InventoryPointing(Cell(1, 0, 0));
  InventoryPointing(Cell(1, 0, 0));  // pointed already: nothing new
  for (int i = 0; i < 3; ++i) Scheduler();
  EXPECT_EQ(Global(1), EVENT_POINTED_ON);
  // Off the icons it waits; over another icon the code runs for the pointing off.
  InventoryPointing(POINT{20, 20});
  for (int i = 0; i < 3; ++i) Scheduler();
  EXPECT_EQ(Global(1), EVENT_POINTED_ON);
  InventoryPointing(Cell(1, 1, 0));  // object 2 has no code
  for (int i = 0; i < 3; ++i) Scheduler();
  EXPECT_EQ(Global(1), EVENT_POINTED_ON * 16 + EVENT_POINTED_OFF);
  // A later pointing ends the earlier one's wait.
  InventoryPointing(Cell(1, 0, 0));
  for (int i = 0; i < 2; ++i) Scheduler();
  InventoryPointing(Cell(1, 1, 0));
  InventoryPointing(Cell(1, 0, 0));
  for (int i = 0; i < 3; ++i) Scheduler();
  const int32_t before = Global(1);
  InventoryPointing(Cell(1, 1, 0));
  for (int i = 0; i < 3; ++i) Scheduler();
  EXPECT_EQ(Global(1), before * 16 + EVENT_POINTED_OFF);
}

// The line object 1's code prints (text 1), in the tag font.
void LoadPrinter() {
  static std::vector<uint8_t> texts;
  texts = glimdata::LanguageFileBytes({{1, glimdata::LanguageText{{"Rope"}}}});
  UseLanguageBytes(texts.data(), static_cast<uint32_t>(texts.size()));
}

TEST_F(Inventories, AnObjectsLineStandsAtItsIconForItsTimeOrWhileThePointerStaysOnIt) {
  struct Case {
    const char* what;
    bool pointerOn;  // pointed at, else clicked
    POINT pointer;   // where the pointer is, {0, 0} on the icon
    int ticks;       // the line's ticks when the pointer stays
  } cases[] = {
      {"a click: the line's time, 4 bytes and 24", false, {0, 0}, 4 + 24},
      {"pointed at: for as long as the pointer stays", true, {0, 0}, 200},
      {"the pointer on no icon: no line", false, {20, 20}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    LoadSource("code\n PUSH_LIT 1\n CALL_LIBRARY PrintObj\n PUSH_ONE\n STORE_GLOBAL 1\n HALT\nend\n" +
               interptest::TalkFontSource());
    GlobalsBlock().address[1] = 0;
    SetTagFont(static_cast<DataHandle>(codeLabels.at("talk_font")));
    LoadPrinter();
    ASSERT_TRUE(glimtest::StartPointer());  // the one before went with the old pool
    Objects({{1, 0, interptest::kCode}, {2, 0}});
    Declare(1, 3, 2);
    Fill(1, {1, 2});
    const POINT icon = Cell(1, 0, 0);
    const POINT pointer = c.pointer.x ? c.pointer : icon;
    // The pointer held where the case puts it while the system mouse is away, so that
    // only the case's own pointing or click reaches the icon.
    glimtest::MovePointer(pointer.x, pointer.y);
    FreezeCursor(1);
    SetCursorPos(600, 400);
    PollMousePosition();
    OpenInvWindow(1);
    for (int i = 0; i < 2; ++i) Scheduler();
    const int before = FreeObjectCount();
    ASSERT_EQ(Cell(1, 0, 0).x, icon.x);
    if (c.pointerOn)
      InventoryPointing(icon);
    else
      Click(icon);
    int shown = 0;
    for (int t = 0; t < 400 && (shown == 0 || before - FreeObjectCount() > 0) && (c.ticks || t < 5); ++t) {
      Scheduler();
      if (before - FreeObjectCount() == 4) {
        if (shown == 0) {
          // Centred on the icon, at its top edge.
          int32_t left = 10000, right = -1;
          for (DisplayObject* o = *PlayfieldList(1); o; o = o->link)
            if (o->width == 6 && o->height == 10) {
              left = std::min(left, ObjectLeft(o));
              right = std::max(right, ObjectRight(o));
            }
          EXPECT_NEAR((left + right) / 2, icon.x, 3);
          EXPECT_EQ(ObjectTextFlag(), c.pointerOn ? 0 : 1);
        }
        ++shown;
      }
      // The pointer leaves the icon.
      if (c.pointerOn && t == c.ticks) {
        FreezeCursor(0);
        SetCursorPos(20, 20);
        PollMousePosition();
      }
    }
    EXPECT_NEAR(shown, c.ticks, 2);
    EXPECT_EQ(Global(1), 1);
    EXPECT_EQ(ObjectTextFlag(), 0);
    EXPECT_EQ(TakeFatal(), "");
  }
}


TEST_F(DrawnInventories, TheOpenWindowIsItsFrameBackgroundTitleAndIcons) {
  const size_t before = WindowObjects().size();
  Fill(1, {1, 2});
  OpenInvWindow(1);
  // The frame, 3 x 2 icons: 192 x 156 from (100, 100), in eight pieces.
  const std::vector<Drawn> frame = WindowObjects(15);
  EXPECT_EQ(frame.size(), 8u);
  const Drawn f = Bounds(frame);
  EXPECT_EQ(f.left, 100);
  EXPECT_EQ(f.top, 100);
  EXPECT_EQ(f.right, 100 + 52 * 3 + 36 - 1);
  EXPECT_EQ(f.bottom, 100 + 52 * 2 + 52 - 1);
  // The background 18 pixels smaller, at (109, 109).
  const std::vector<Drawn> background = WindowObjects(10);
  ASSERT_EQ(background.size(), 1u);
  EXPECT_EQ(background[0].left, 109);
  EXPECT_EQ(background[0].top, 109);
  EXPECT_EQ(background[0].right, 100 + 192 - 10);
  EXPECT_EQ(background[0].bottom, 100 + 156 - 10);
  // Two icons at 52-pixel pitch from (112, 140).
  const std::vector<Drawn> icons = WindowObjects(16);
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].left + icons[1].left, 112 + 164);
  EXPECT_EQ(std::min(icons[0].left, icons[1].left), 112);
  EXPECT_EQ(icons[0].top, 140);
  EXPECT_EQ(icons[0].right - icons[0].left + 1, glimdata::kIconSize);
  // "SATCHEL": seven letters of 5 and a spacing of 1, centred on the frame, at y + 11.
  const std::vector<Drawn> title = WindowObjects(17);
  ASSERT_EQ(title.size(), 7u);
  const Drawn t = Bounds(title);
  EXPECT_EQ(t.top, 111);
  EXPECT_EQ(t.left, 100 + 192 / 2 - (7 * 5 + 6) / 2);
  // Held: the key leaves the window and goes onto the pointer.
  SetHeldObject(1);
  ASSERT_NE(CursorState().heldImage, nullptr);
  EXPECT_EQ(CursorState().heldImage->image, GetPim(key));
  for (int i = 0; i < 2; ++i) Scheduler();
  EXPECT_EQ(WindowObjects(16).size(), 1u);
  // Closed: every window object goes; the held key stays on the pointer.
  Click(POINT{500, 400});
  EXPECT_FALSE(InventoryIsOpen());
  EXPECT_EQ(WindowObjects().size(), before + 1);
  ASSERT_NE(CursorState().heldImage, nullptr);
}

// An unknown object is refused before the held one is let go: it stays held, on the
// pointer, and out of its window.
TEST_F(DrawnInventories, HoldingAnUndefinedObjectIsFatalAndLeavesTheHeldObjectAsItWas) {
  Fill(1, {2});
  SetHeldObject(1);
  const DisplayObject* image = CursorState().heldImage;
  ASSERT_NE(image, nullptr);
  const std::string fatal = FatalOf([] { SetHeldObject(99); });
  EXPECT_NE(fatal.find("Trying to manipulate undefined inventory icon"), std::string::npos) << fatal;
  EXPECT_EQ(GetHeldObject(), 1);
  EXPECT_EQ(CursorState().heldImage, image);
  EXPECT_EQ(InventoryOfObject(1), -4);
  EXPECT_EQ(Contents(1), (std::vector<int32_t>{2}));
}

TEST_F(DrawnInventories, MovingDragsTheWindowsObjectsAndResizingShowsTheOutline) {
  Fill(1, {1, 2});
  OpenInvWindow(1);
  const Drawn frame = Bounds(WindowObjects(15));
  Drag(Title(1), 30, 20);
  const Drawn moved = Bounds(WindowObjects(15));
  EXPECT_EQ(moved.left, frame.left + 30);
  EXPECT_EQ(moved.top, frame.top + 20);
  EXPECT_EQ(Bounds(WindowObjects(16)).left, 112 + 30);
  PlayerEvent(12, POINT{0, 0});
  EXPECT_EQ(Bounds(WindowObjects(15)).left, 130);
  // 110 pixels right from the right edge: two more columns, the outline 8 wider still.
  const InventoryWindow* w = InventoryWindowRecord(1);
  const POINT right{InventoryBackground(1).right + 2, w->y + 60};
  Drag(right, 110, 0);
  ASSERT_EQ(w->columns, 5);
  const std::vector<Drawn> pieces = WindowObjects(15);
  EXPECT_EQ(pieces.size(), 8u + 8u);
  EXPECT_EQ(Bounds(pieces).right, 130 + 52 * 5 + 36 + 8 - 1);
  PlayerEvent(12, POINT{0, 0});
  EXPECT_EQ(WindowObjects(15).size(), 8u);
  EXPECT_EQ(Bounds(WindowObjects(15)).right, 130 + 52 * 5 + 36 - 1);
}

TEST_F(DrawnInventories, ScrollingShowsTheKnobAndTheIconsFromTheFirstShown) {
  Fill(1, {1, 2, 3, 4, 5, 6, 7});
  OpenInvWindow(1);
  EXPECT_EQ(WindowObjects(16).size(), 6u + 1u);  // six icons and the knob
  PlayerEvent(8, POINT{0, 0});  // page down: from 3, one row of one icon
  for (int i = 0; i < 2; ++i) Scheduler();
  EXPECT_EQ(InventoryWindowRecord(1)->firstShown, 3);
  EXPECT_EQ(WindowObjects(16).size(), 4u + 1u);
}

TEST_F(DrawnInventories, BadFramesAndTitlesStopWithAFatalError) {
  // An interface film of one reel: the frame's corners are missing.
  const DataHandle film = SampleLabel("objects.chunks", 1, "key_film");
  DeclareWindowFilm(film);
  EXPECT_NE(FatalOf([] { OpenInvWindow(1); }).find("objects.dat"), std::string::npos);
  CloseInventory();
  SetUp();
  SetTagFont(0);
  EXPECT_NE(FatalOf([] { OpenInvWindow(1); }).find("Inventory title string produced NULL text"), std::string::npos);
}

TEST_F(Inventories, AConversationWindowPastItsSixtyPlacesStops) {
  std::vector<Object> many;
  for (int i = 0; i < 61; ++i) many.push_back({100 + i, 0});
  Objects(many);
  Declare(0, 1, 1);
  ProcessCreate(PID_INVENTORY, InventoryProcess, nullptr, 0);
  OpenInvWindow(0);
  for (int i = 0; i < 60; ++i) AddToInventory(0, 100 + i);
  for (int i = 0; i < 2; ++i) Scheduler();
  EXPECT_EQ(InventoryWindowRecord(0)->columns, 60);
  EXPECT_NE(FatalOf([] {
              AddToInventory(0, 160);
              for (int i = 0; i < 2; ++i) Scheduler();
            }).find("Conversation window holds more icons than it can show"),
            std::string::npos);
}

// An icon's event runs the object's code in a process of its own, with a context of the
// inventory object's kind; an object without code starts nothing.
TEST_F(Inventories, AnIconsEventRunsInAProcessOfItsOwnOnTheObjectsCode) {
  LoadRecorder();
  Objects({{1, 0, interptest::kCode}, {2, 0}});
  Declare(1, 3, 2);
  Fill(1, {1, 2});
  OpenInvWindow(1);
  PlayerEvent(2, Cell(1, 1, 0));
  EXPECT_TRUE(interptest::ContextsOfId(PID_EVENT_CODE).empty());
  PlayerEvent(2, Cell(1, 0, 0));
  const std::vector<InterpretContext*> running = interptest::ContextsOfId(PID_EVENT_CODE);
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0]->kind, CONTEXT_OBJECT);
  EXPECT_EQ(running[0]->codeHandle, interptest::kCode);
  for (int i = 0; i < 3; ++i) Scheduler();
  EXPECT_EQ(Global(1), EVENT_RIGHT_CLICK);
  EXPECT_TRUE(interptest::ContextsOfId(PID_EVENT_CODE).empty());
}

// The tags are not pointed at while a window is open; closing it gives them back.
TEST_F(Inventories, AnOpenWindowTakesTheTagDisplayOffUntilItCloses) {
  TagDisplayOn();
  OpenInvWindow(1);
  EXPECT_EQ(TagDisplayIsOn(), 0);
  Click(POINT{20, 20});
  EXPECT_EQ(InventoryIsOpen(), 0);
  EXPECT_EQ(TagDisplayIsOn(), 1);
}

// A scrolled window whose last row empties (icons taken out of it) comes back by rows on
// its next redraw.
TEST_F(Inventories, AScrolledWindowComesBackARowWhenItsLastRowEmpties) {
  struct Case {
    int removed;
    int32_t first;
  } cases[] = {{0, 6}, {1, 3}, {4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    SetUp();
    ProcessCreate(PID_INVENTORY, InventoryProcess, nullptr, 0);
    Fill(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 20});
    OpenInvWindow(1);
    PlayerEvent(8, POINT{0, 0});
    PlayerEvent(8, POINT{0, 0});
    Scheduler();
    ASSERT_EQ(InventoryWindowRecord(1)->firstShown, 6);
    const int32_t bottomKnob = InventoryKnob();
    for (int i = 0; i < c.removed; ++i) RemoveFromInventory(1, InventoryWindowRecord(1)->contents[0]);
    Scheduler();
    EXPECT_EQ(InventoryWindowRecord(1)->firstShown, c.first);
    // Still scrolled to its last row: the knob stays at the end of its track.
    if (c.first == 3) EXPECT_EQ(InventoryKnob(), bottomKnob);
  }
}

TEST_F(Inventories, SizesAndLimitsStayWithinTheirBounds) {
  const int32_t big[] = {6, 200, 1, 1, 12, 8, 12, 8};
  DeclareInventory(1, big);
  const InventoryWindow* w = InventoryWindowRecord(1);
  EXPECT_EQ(w->maxColumns, 10);
  EXPECT_EQ(w->maxRows, 6);
  EXPECT_EQ(w->columns, 10);
  EXPECT_EQ(w->rows, 6);
  EXPECT_EQ(w->maxContents, 150);
  EXPECT_EQ(w->resizable, 1);
  EXPECT_EQ(w->x, 100);
  EXPECT_EQ(w->otherX, 21);
  EXPECT_EQ(w->otherY, 15);
  // Fixed columns: not resizable. The conversation window starts at (20, 8).
  const int32_t fixed[] = {-1, 10, 3, 1, 3, 2, 3, 4};
  DeclareInventory(0, fixed);
  EXPECT_EQ(InventoryWindowRecord(0)->resizable, 0);
  EXPECT_EQ(InventoryWindowRecord(0)->x, 20);
  EXPECT_EQ(InventoryWindowRecord(0)->y, 8);
  SetInvLimit(1, 200);
  EXPECT_EQ(GetInvLimit(1), 150);
  Fill(1, {1, 2, 3});
  SetInvLimit(1, 3);
  EXPECT_EQ(GetInvLimit(1), 3);
  // A toggled window given a new size is no longer toggled.
  const int32_t small[] = {3, 2, 3, 2, 6, 4};
  Declare(2, 3, 2);
  OpenInvWindow(2);
  PlayerEvent(3, Title(2));
  ASSERT_EQ(InventoryWindowRecord(2)->toggled, 1);
  CloseInventory();
  SetInvSize(2, small);
  EXPECT_EQ(InventoryWindowRecord(2)->toggled, 0);
  EXPECT_EQ(InventoryWindowRecord(2)->columns, 3);
  EXPECT_EQ(InventoryWindowRecord(2)->maxColumns, 6);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* fatal;
  } cases[] = {
      {"a limit below the contents", [] { SetInvLimit(1, 2); },
       "SetInvLimit(): can't reduce maximum contents below current contents"},
      {"the conversation window's limit", [] { SetInvLimit(0, 5); }, "SetInvLimit(): only INV_1 and INV_2 supported"},
      {"the configuration window's limit", [] { GetInvLimit(3); }, "GetInvLimit(): only INV_1 and INV_2 supported"},
      {"the conversation window's size", [small] { SetInvSize(0, small); },
       "SetInvSize(): only INV_1 and INV_2 supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(FatalOf(c.call).find(c.fatal), std::string::npos);
  }
  EXPECT_EQ(GetInvLimit(1), 3);
}

// A lost object leaves the pointer and goes into no window; one not held is not lost.
TEST_F(Inventories, ALostHeldObjectGoesNowhere) {
  SetHeldObject(1);
  LoseObject(2);
  EXPECT_EQ(GetHeldObject(), 1);
  LoseObject(1);
  EXPECT_EQ(GetHeldObject(), -1);
  EXPECT_EQ(InventoryOfObject(1), -1);
  SetHeldObject(2);
  EXPECT_EQ(InventoryOfObject(1), -1);
}

// A new icon film asks for the window's icons again, unless the object is held and so not
// drawn in it.
TEST_F(DrawnInventories, ANewIconFilmRedrawsTheWindowUnlessTheObjectIsHeld) {
  Fill(1, {1, 2});
  SetHeldObject(3);
  OpenInvWindow(1);
  for (int i = 0; i < 2; ++i) Scheduler();
  ASSERT_EQ(InventoryRedrawRequested(), 0);
  SetObjectIcon(3, map);
  EXPECT_EQ(InventoryObject(3)->film, map);
  EXPECT_EQ(InventoryRedrawRequested(), 0);
  SetObjectIcon(1, map);
  EXPECT_EQ(InventoryRedrawRequested(), 1);
  Scheduler();
  EXPECT_EQ(InventoryRedrawRequested(), 0);
  EXPECT_EQ(WindowObjects(16).size(), 2u);
  EXPECT_EQ(TakeFatal(), "");
}

}  // namespace

namespace {

// The frames a reel's animation script shows (its words that are data handles).
std::set<uint32_t> ReelFrames(DataHandle film, int32_t reel) {
  std::set<uint32_t> frames;
  DataHandle description = 0, script = 0;
  int32_t ticks = 0;
  if (!FilmReel(film, reel, &description, &script, &ticks)) return frames;
  uint32_t word = 0;
  // The commands that end or loop a script are small numbers; handles are past the
  // file's chunk headers.
  for (int i = 0; i < 16 && DataWord(script, i, word) && word > 64u && word < 0x80000000u; ++i) frames.insert(word);
  return frames;
}

}  // namespace

TEST_F(DrawnInventories, OverAResizableWindowsEdgesThePointerTakesTheInterfaceFilmsResizeShapes) {
  const DataHandle interfaceFilm = SampleLabel("master.chunks", 0, "interface_film");
  const std::set<uint32_t> own = ReelFrames(glimtest::SampleMasterLabel("cursor_film"), 0);
  Fill(1, {1, 2});
  OpenInvWindow(1);
  const InventoryWindow* w = InventoryWindowRecord(1);
  const RECT bg = InventoryBackground(1);
  struct Case {
    const char* what;
    POINT at;
    int32_t reel;  // of the interface film; -1 the cursor film's own pointer
  } cases[] = {
      {"the right edge", {bg.right + 2, w->y + 60}, 22},
      {"the title", Title(1), -1},
      {"the left edge", {w->x + 6, w->y + 60}, 22},
      {"the top edge", {w->x + 60, w->y + 6}, 23},
      {"the bottom edge", {w->x + 60, bg.bottom + 2}, 23},
      {"the contents", Cell(1, 0, 0), -1},
      {"the top-left corner", {w->x + 6, w->y + 6}, 24},
      {"the bottom-right corner", {bg.right + 2, bg.bottom + 2}, 24},
      {"the top-right corner", {bg.right + 2, w->y + 6}, 25},
      {"the bottom-left corner", {w->x + 6, bg.bottom + 2}, 25},
      {"outside", {600, 400}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glimtest::MovePointer(c.at.x, c.at.y);
    Scheduler();
    ASSERT_NE(CursorState().cursor, nullptr);
    const std::set<uint32_t> want = c.reel < 0 ? own : ReelFrames(interfaceFilm, c.reel);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(want.count(CursorState().cursor->frame), 1u);
  }
  // A drag keeps the shape it started with; a window that cannot be resized has none.
  glimtest::MovePointer(bg.right + 2, w->y + 60);
  PlayerEvent(11, POINT{0, 0});
  glimtest::MovePointer(bg.right + 30, w->y + 60);
  Scheduler();
  EXPECT_EQ(ReelFrames(interfaceFilm, 22).count(CursorState().cursor->frame), 1u);
  PlayerEvent(12, POINT{0, 0});
  CloseInventory();
  const int32_t fixed[] = {-1, 5, 3, 2, 3, 2, 3, 2};
  DeclareInventory(2, fixed);
  OpenInvWindow(2);
  const RECT other = InventoryBackground(2);
  glimtest::MovePointer(other.right + 2, InventoryWindowRecord(2)->y + 60);
  Scheduler();
  EXPECT_EQ(own.count(CursorState().cursor->frame), 1u);
}
