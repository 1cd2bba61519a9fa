// Inventory objects and windows: the records, adding and removing, the held object, and
// the layout, hit zones, scrolling, moving and resizing of the open window.
#include "runtime/Inventory.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/Bytes.h"
#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/ConfigWindows.h"
#include "runtime/Cursor.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Films.h"
#include "runtime/Interpret.h"
#include "runtime/LanguageTexts.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "runtime/SystemVars.h"
#include "runtime/Tags.h"
#include "runtime/Text.h"
#include "runtime/UserEvents.h"

namespace {

// Each window takes 169 words of the saved state: six sizes, the contents array and thirteen
// further values, in the order InventoryState writes them. The two asserts tie the record's size
// to that layout, so a new field in the record stops the build until the saved form is changed
// with it.
constexpr int kWindowWords = kInventoryStateBytes / 4 / kInventoryWindows;
static_assert(kWindowWords == 169);
static_assert(sizeof(InventoryWindow) == kInventoryStateBytes / kInventoryWindows);
constexpr int kIconPitch = 52;  // drawing
constexpr int kCellPitch = 51;  // hit testing, and the resize step
constexpr int kIconSize = 50;
constexpr int kIconLeft = 12, kIconTop = 40;
constexpr int kMaxColumns = 10, kMaxRows = 6;
constexpr int kMaxSliderEntries = 150;
constexpr int kKnobHeight = 11;
constexpr int kSliderTop = 52;  // below the window's top, under the up arrow
// Sixty is ten columns by six rows, the largest inventory. It is also the length of g_icons, so
// MakeIcons and RestoreInventoryState both hold a window to this many cells.
constexpr int kConversationIcons = 60;
constexpr int32_t kOffScreen = 4096;  // the furthest a saved window may stand off the screen

std::vector<InventoryObjectRecord> g_objects;
// The ids that fill the conversation window when it opens: the ordinary permanent ones in record
// order, then those flagged OBJECT_PERMANENT_LAST.
int32_t g_permanent[kMaxPermanentIcons];
int g_permanentCount;
InventoryWindow g_windows[kInventoryWindows];
// g_open names a window on show just while g_state is not kNoWindow; after a close it keeps the
// old number. Most code here therefore tests g_state before it calls Open().
int g_state = kNoWindow;
int g_open;
// Set by Redraw and cleared by RedrawInventoryNow. Several changes within one tick thus cost a
// single rebuild in InventoryProcess.
int g_redraw;
// A held object may still stand in an inventory's contents. It keeps its place there and is left
// out when the icons are drawn.
int32_t g_held = -1;
DataHandle g_windowFilm;
// During a resize this holds the zone number of the edge or corner that was grabbed, so the resize
// modes and the edge zones must keep the same numbers.
int g_drag;
int g_pointerShape = -1;  // the resize pointer shown over an edge, -1 the cursor film's own
// Pixels dragged but not yet turned into whole columns or rows. Positive means growth, whichever
// edge is being pulled.
int32_t g_accumX, g_accumY;
int g_dragTop, g_dragBottom, g_dragLeft, g_dragRight;
int32_t g_knob;  // offset below the window's top
// A position the slider can take: the contents index shown first there, and the knob's offset
// below the window's top.
struct SliderEntry {
  int32_t first, knob;
};
std::vector<SliderEntry> g_slider;
// An index and not an id, so it can go stale when the contents change; ActedObject checks it
// against the count. AddToInventory also uses it as the place for an object added to the open
// inventory.
int g_acted = -1;  // index of the icon last acted on
int32_t g_pointed = -1;
// Numbers the pointings. A pointed-on process keeps the value it was started with and gives up
// once this one differs.
int32_t g_pointingCounter;
POINT g_pointer;  // where the pointer last moved, on the screen

// Screen cell size of a window: the frame around its icons and the slider column.
int32_t FrameWidth(const InventoryWindow& w) { return kIconPitch * w.columns + 36; }
int32_t FrameHeight(const InventoryWindow& w) { return kIconPitch * w.rows + 52; }

bool ValidWindow(int32_t window) { return window >= 0 && window < kInventoryWindows; }
// The two ordinary inventories are 1 and 2, which lets callers write 3 - window for the other one.
bool IsInventory(int32_t window) { return window == 1 || window == 2; }

int IndexIn(const InventoryWindow& w, int32_t id) {
  for (int i = 0; i < w.count; ++i)
    if (w.contents[i] == id) return i;
  return -1;
}

// Shifts the later entries up by one and puts the id in the gap. The bound is the array's size,
// not the window's own maxContents, and duplicates are not looked for; both are left to the
// callers.
void InsertAt(InventoryWindow& w, int index, int32_t id) {
  if (w.count >= kMaxContents) {
    FatalError(27, "Inventory holds as many objects as it can");
    return;
  }
  index = std::clamp(index, 0, w.count);
  for (int i = w.count; i > index; --i) w.contents[i] = w.contents[i - 1];
  w.contents[index] = id;
  ++w.count;
}

// Refuses an index outside the contents, so the -1 of a failed IndexIn can be passed straight in.
bool RemoveAt(InventoryWindow& w, int index) {
  if (index < 0 || index >= w.count) return false;
  for (int i = index; i + 1 < w.count; ++i) w.contents[i] = w.contents[i + 1];
  --w.count;
  return true;
}

// Walks back over the run of OBJECT_PERMANENT_LAST entries at the end and answers where it starts.
// With five entries of which the last two carry the flag, the answer is 3, and an insertion there
// keeps those two at the end.
int FirstPermanentLast(const InventoryWindow& w) {
  int i = w.count;
  while (i > 0) {
    const InventoryObjectRecord* o = InventoryObject(w.contents[i - 1]);
    if (!o || !(o->flags & OBJECT_PERMANENT_LAST)) break;
    --i;
  }
  return i;
}

void Redraw() { g_redraw = 1; }

// The held object's icon film as the pointer's second image.
void ShowHeldOnPointer() {
  if (g_held == -1) return;
  if (const InventoryObjectRecord* o = InventoryObject(g_held)) ShowHeldImage(o->film);
}
InventoryWindow& Open() { return g_windows[g_open]; }
int Columns(const InventoryWindow& w) { return std::max<int32_t>(w.columns, 1); }

// The indices of the icons drawn, from the first shown, skipping the held object.
std::vector<int> DrawnIcons(const InventoryWindow& w) {
  // The answer holds contents indices, and a skipped object leaves no empty cell. With the first
  // shown at 0 and the object at index 1 held, the cells show 0, 2, 3 and so on. Drawing and hit
  // testing both use this list, so that a click finds the icon that is seen.
  std::vector<int> drawn;
  const int cells = Columns(w) * std::max<int32_t>(w.rows, 1);
  for (int i = std::max<int32_t>(w.firstShown, 0); i < w.count && static_cast<int>(drawn.size()) < cells; ++i)
    if (w.contents[i] != g_held) drawn.push_back(i);
  return drawn;
}

// The conversation and configuration windows have no slider. The held object still counts here
// although it is not drawn.
bool SliderShown(int32_t window) {
  const InventoryWindow& w = g_windows[window];
  return IsInventory(window) && w.count > w.columns * w.rows;
}
// The lowest offset the knob may take. Three rows make a frame 52 * 3 + 52 = 208 pixels high, and
// so a bottom of 166.
int32_t SliderBottom(const InventoryWindow& w) { return FrameHeight(w) - 42; }

// Works out the rows that can be shown first and where the knob stands for them. It must run again
// after a change of size, contents or first shown. When the contents fit, the table stays empty
// and SlideSlider then does nothing.
void BuildSliderTable() {
  const InventoryWindow& w = Open();
  g_slider.clear();
  if (!SliderShown(g_open)) return;
  const int cols = Columns(w);
  // One entry per reachable first row.
  int n = 0;
  // Ten objects in three columns and two rows give the first indices 0, 3 and 6: at 6 the window
  // reaches 12, past the end, and the count stops at three. Columns is at least 1, so the loop
  // moves on even for a window without columns.
  for (int32_t f = 0;; f += cols) {
    ++n;
    if (f + cols * w.rows >= w.count) break;
  }
  if (n > kMaxSliderEntries) {
    FatalError(27, "AdjustTop() safety check");
    return;
  }
  const int32_t top = kSliderTop, span = SliderBottom(w) - kSliderTop;
  // The entries spread the knob evenly from top to bottom. In the two-row window above the bottom
  // is 156 - 42 = 114, so three entries stand at 52, 83 and 114. A single entry is taken apart
  // because n - 1 would then divide by zero.
  for (int i = 0; i < n; ++i) g_slider.push_back({i * cols, n == 1 ? top : top + span * i / (n - 1)});
  g_knob = top;
  // The entries ascend, so the last one not beyond firstShown decides the knob.
  for (const SliderEntry& e : g_slider)
    if (e.first <= w.firstShown) g_knob = e.knob;
}

// ---- the open window's display objects, all in the interface playfield: the frame
// pieces and background, the title, the slider knob, the icons and the resize outline.
constexpr int kMaxFrameParts = 20;
constexpr int kMaxOutlineParts = 21;
constexpr int32_t kBackgroundDepth = 10, kFrameDepth = 15, kIconDepth = 16;
constexpr int32_t kKnobReel = 0, kOutlineAcrossReel = 6, kOutlineDownReel = 1;
constexpr int32_t kTitleTop = 11;
// Corner reels (top-left, top-right, bottom-left, bottom-right) of the conversation
// window, the inventories and the configuration window.
constexpr int32_t kCornerReels[3][4] = {{15, 37, 17, 21}, {15, 16, 17, 18}, {19, 20, 17, 21}};

// An icon on the screen with the state of its animation. The first g_iconCount places of g_icons
// are in use, without gaps.
struct WindowIcon {
  DisplayObject* object;
  AnimState anim;
};
DisplayObject* g_frameParts[kMaxFrameParts];
int g_frameCount;
DisplayObject* g_title;
DisplayObject* g_knobObject;
WindowIcon g_icons[kConversationIcons];
int g_iconCount;
DisplayObject* g_outlineParts[kMaxOutlineParts];
int g_outlineCount;

DisplayList* WindowList() { return PlayfieldList(1); }

// MoveObject takes a distance, so the wanted corner is turned into one from where the object
// stands now.
void PlaceAt(DisplayObject* o, int32_t left, int32_t top) { MoveObject(o, left - ObjectLeft(o), top - ObjectTop(o)); }
// Both edges belong to the object, hence the + 1. A missing piece counts as 0 pixels, which lets
// ConstructInventory lay out the frame when a corner reel could not be made.
int32_t WidthOf(const DisplayObject* o) { return o ? ObjectRight(o) - ObjectLeft(o) + 1 : 0; }
int32_t HeightOf(const DisplayObject* o) { return o ? ObjectBottom(o) - ObjectTop(o) + 1 : 0; }

// An object of reel `reel` of `film` (its first frame) in the interface playfield; its
// animation script and ticks per frame when asked for.
DisplayObject* ReelObject(DataHandle film, int32_t reel, int32_t depth, AnimState* anim = nullptr) {
  DataHandle description, script;
  int32_t ticks;
  // Each failure from here on returns before anything is put in the display list, so a caller
  // given null has nothing to remove, and its animation state has not been set up.
  if (!FilmReel(film, reel, &description, &script, &ticks)) return nullptr;
  ObjectDescription d;
  if (!ReadObjectDescription(description, d)) return nullptr;
  UseScenePalette(description);
  d.depth = depth;
  DisplayObject* o = CreateMultiPartObject(d);
  if (!o) return nullptr;
  SetObjectDepth(o, depth);
  InsertMultiPartObject(WindowList(), o);
  if (anim) InitAnimScript(anim, o, script, ticks);
  return o;
}

// Clears the caller's pointer as well, so a second removal of the same part does nothing.
void RemovePart(DisplayObject*& o) {
  if (o) RemoveMultiPartObject(WindowList(), o);
  o = nullptr;
}

void RemoveParts(DisplayObject** parts, int& count) {
  for (int i = 0; i < count; ++i) RemovePart(parts[i]);
  count = 0;
}

// Takes over an object that is already in the window's list, so that it moves and goes with the
// frame. When there is no room the object is removed from the list here, and the caller must not
// keep it.
DisplayObject* AddFramePart(DisplayObject* o) {
  if (!o) return nullptr;
  if (g_frameCount >= kMaxFrameParts) {
    FatalError(27, "ConstructInventory() - added more parts than we can handle!");
    RemoveMultiPartObject(WindowList(), o);
    return nullptr;
  }
  g_frameParts[g_frameCount++] = o;
  return o;
}

DisplayObject* FramePiece(int32_t reel, int32_t left, int32_t top) {
  DisplayObject* o = AddFramePart(ReelObject(g_windowFilm, reel, kFrameDepth));
  if (o) PlaceAt(o, left, top);
  return o;
}

void RemoveIcons() {
  for (int i = 0; i < g_iconCount; ++i) RemovePart(g_icons[i].object);
  g_iconCount = 0;
}

// Takes down what is on the screen and leaves the window's record and g_state alone, which is why
// ConstructInventory can begin with it.
void RemoveWindowObjects() {
  RemoveConfigObjects();
  RemoveIcons();
  RemoveParts(g_frameParts, g_frameCount);
  RemoveParts(g_outlineParts, g_outlineCount);
  RemovePart(g_knobObject);
  RemovePart(g_title);
}

int32_t KnobLeft() { return InventoryBackground(g_open).right - 12; }

// The knob follows the slider; it shows only while the contents overflow the cells.
void PlaceKnob() {
  // The knob is made when first needed and then moved about. It is taken away as soon as the
  // contents fit or no film is declared.
  if (!SliderShown(g_open) || !g_windowFilm) {
    RemovePart(g_knobObject);
    return;
  }
  if (!g_knobObject) g_knobObject = ReelObject(g_windowFilm, kKnobReel, kIconDepth);
  if (g_knobObject) PlaceAt(g_knobObject, KnobLeft(), Open().y + g_knob);
}

// The icons drawn from the first shown, row by row, each animated by its film's first reel.
void MakeIcons() {
  RemoveIcons();
  const InventoryWindow& w = Open();
  // A fatal error inside the process abandons its stack: nothing there may own memory.
  int drawn[kConversationIcons];
  size_t count = 0;
  {
    // The vector ends with this block, before the fatal error below can be raised; the indices
    // live on in the plain array.
    const std::vector<int> all = DrawnIcons(w);
    count = all.size();
    if (count <= kConversationIcons) std::copy(all.begin(), all.end(), drawn);
  }
  if (count > kConversationIcons) {
    FatalError(27, "Conversation window holds more icons than it can show");
    return;
  }
  const int cols = Columns(w);
  // An object without a film, or whose reel fails, leaves its cell empty but still uses up the
  // slot. The icons after it stay in the cells where InventoryIconAt looks for them, while g_icons
  // itself is filled without gaps.
  for (size_t slot = 0; slot < count; ++slot) {
    const InventoryObjectRecord* o = InventoryObject(w.contents[drawn[slot]]);
    if (!o || !o->film) continue;
    WindowIcon& icon = g_icons[g_iconCount];
    icon.object = ReelObject(o->film, 0, kIconDepth, &icon.anim);
    if (!icon.object) continue;
    // With three columns, slot 5 is column 2 of row 1.
    const int column = static_cast<int>(slot) % cols, row = static_cast<int>(slot) / cols;
    SetObjectPosition(icon.object, w.x + kIconLeft + kIconPitch * column, w.y + kIconTop + kIconPitch * row);
    StepAnimScript(&icon.anim);
    ++g_iconCount;
  }
  PlaceKnob();
}

// The outline of a resize in progress: the across reel on the top and bottom edges, the
// down reel on the sides, each edge's pieces at both of its ends.
void BuildOutline() {
  // Clearing first brings the count back to zero; the loops below then add at most eight pieces,
  // well within the array.
  RemoveParts(g_outlineParts, g_outlineCount);
  if (!g_windowFilm) return;
  int32_t width, height;
  InventoryOutline(&width, &height);
  const InventoryWindow& w = Open();
  // InventoryOutline has already added the unused pixels to the size. When the left or top edge is
  // pulled the start moves back by the same amount: 20 pixels of growth at the left begin 20
  // further left, and the right edge stays.
  const int32_t left = w.x - (g_dragLeft ? g_accumX : 0), top = w.y - (g_dragTop ? g_accumY : 0);
  // For an across piece `far` picks the bottom edge and `end` the right end of it; for a down
  // piece `far` picks the right edge and `end` its lower end.
  auto piece = [&](int32_t reel, bool across, bool far, bool end) {
    DisplayObject* o = ReelObject(g_windowFilm, reel, kFrameDepth);
    if (!o) return;
    g_outlineParts[g_outlineCount++] = o;
    const int32_t x = across ? (end ? left + width - WidthOf(o) : left) : (far ? left + width - WidthOf(o) : left);
    const int32_t y = across ? (far ? top + height - HeightOf(o) : top) : (end ? top + height - HeightOf(o) : top);
    PlaceAt(o, x, y);
  };
  for (bool far : {false, true})
    for (bool end : {false, true}) {
      piece(kOutlineAcrossReel, true, far, end);
      piece(kOutlineDownReel, false, far, end);
    }
}

// Shifts the existing objects without rebuilding them. The caller changes the window's x and y by
// the same distance, or later layout would not agree with the screen.
void MoveWindowObjects(int32_t dx, int32_t dy) {
  for (int i = 0; i < g_frameCount; ++i) MoveObject(g_frameParts[i], dx, dy);
  for (int i = 0; i < g_iconCount; ++i) MoveObject(g_icons[i].object, dx, dy);
  if (g_title) MoveObject(g_title, dx, dy);
  if (g_knobObject) MoveObject(g_knobObject, dx, dy);
}

// The order matters: AdjustTop settles the first icon shown, CheckPosition brings the window back
// into reach, and ConstructInventory then draws from both results.
void Rebuild() {
  if (g_state == kNoWindow) return;
  AdjustTop();
  CheckPosition();
  ConstructInventory();
  Redraw();
}

// The window is closed from outside: the conversation window reports -2 first.
void CloseFromOutside() {
  if (ConversationIsOpen()) ConvAction(-2);
  CloseInventory();
}

void Scroll(int zone) {
  InventoryWindow& w = Open();
  const int cols = Columns(w);
  // A page is one row less than the window shows, so one row stays in sight as a guide; a window
  // of one row still moves by one.
  const int pageRows = std::max(1, w.rows - 1);
  switch (zone) {
    case ZONE_SLIDE_UP: w.firstShown = std::max(0, w.firstShown - cols); break;
    case ZONE_ABOVE_KNOB: w.firstShown = std::max(0, w.firstShown - pageRows * cols); break;
    case ZONE_BELOW_KNOB:
      // The test is made again before each row, so a page down stops as soon as the last object is
      // in view. With ten objects in three columns by two rows the first shown goes 0, 3, 6 and
      // then stays, as 6 + 6 is not below 10.
      for (int i = 0; i < pageRows; ++i)
        if (cols * w.rows + w.firstShown < w.count) w.firstShown += cols;
      break;
    case ZONE_SLIDE_DOWN:
      if (cols * w.rows + w.firstShown < w.count) w.firstShown += cols;
      break;
  }
  BuildSliderTable();
  Redraw();
}

// Drops the held object at contents index `index` of the open inventory.
void DropHeld(int index) {
  const InventoryObjectRecord* o = InventoryObject(g_held);
  if (!o) return;
  // Set before the object's code is started, so that this code can ask which icon it was dropped
  // on.
  g_acted = index;
  // Such an object is used on the icon and not put down: its own code runs with EVENT_DROP and it
  // stays held. The refusals below leave it held too.
  if (o->flags & OBJECT_USED_ON_ICON) {
    ObjectEvent(g_held, EVENT_DROP, 0, index);
    return;
  }
  if ((o->flags & OBJECT_ONLY_INV1) && g_open != 1) return;
  if ((o->flags & OBJECT_ONLY_INV2) && g_open != 2) return;
  InventoryWindow& w = Open();
  int at = IndexIn(w, g_held);
  if (at < 0) {
    // An object that comes from elsewhere must fit the window's own limit. It is then taken out of
    // the other inventory and put at the end, which leaves just a move within one list to do.
    if (w.count >= w.maxContents) return;
    RemoveFromInventory(3 - g_open, g_held);
    InsertAt(w, w.count, g_held);
    at = w.count - 1;
  }
  const int32_t id = g_held;
  RemoveAt(w, at);
  // `index` was found before the removal, so it is held to the shortened count. Moving A of A, B,
  // C, D onto index 2 gives B, C, D and then B, C, A, D.
  InsertAt(w, std::min(index, static_cast<int>(w.count)), id);
  g_held = -1;
  RemoveHeldImage();
  Redraw();
}

// A choice in the conversation window is the icon acted on, for the code told of it.
void ConversationClick(POINT point) {
  const int index = InventoryIconAt(point);
  // A miss keeps the icon acted on before, but ConvAction is still told of the click with -1.
  if (index >= 0) g_acted = index;
  ConvAction(index);
}

void IconClick(POINT point) {
  if (ConversationIsOpen()) return ConversationClick(point);
  if (!IsInventory(g_open)) return;
  int index = InventoryIconAt(point);
  // Cells are 50 pixels in a pitch of 51, so a drop can fall in the one-pixel gap. The nearby
  // points get across it: at 49 across and 50 down, the first is still in the gap between rows,
  // the second falls in the gap between columns, and the third lands in the next cell.
  if (g_held != -1 && index < 0) {
    const POINT nudges[] = {{1, 0}, {1, 1}, {2, 1}};
    for (POINT n : nudges) {
      index = InventoryIconAt(POINT{point.x + n.x, point.y + n.y});
      if (index >= 0) break;
    }
  }
  // With nothing held, a click just runs the object's EVENT_TAKE code; the object is not picked up
  // here.
  if (g_held == -1) {
    if (index < 0) return;
    g_acted = index;
    ObjectEvent(Open().contents[index], EVENT_TAKE, 0, index);
    return;
  }
  // A drop that hits no icon goes to the end of the contents.
  DropHeld(index < 0 ? Open().count : index);
}

void IconEvent(POINT point, int32_t event) {
  const int index = InventoryIconAt(point);
  if (index < 0) return;
  const int32_t id = Open().contents[index];
  if (id == g_held) return;
  g_acted = index;
  ObjectEvent(id, event, 0, index);
}

// Switches between the maximum size and the size before it. The two positions are exchanged both
// ways, so a fresh inventory at 100, 100 goes to 21, 15 and comes back to where it was.
void ToggleSize() {
  InventoryWindow& w = Open();
  if (!w.toggled) {
    w.savedColumns = w.columns;
    w.savedRows = w.rows;
    w.columns = w.maxColumns;
    w.rows = w.maxRows;
    w.toggled = 1;
  } else {
    w.columns = w.savedColumns;
    w.rows = w.savedRows;
    w.toggled = 0;
  }
  std::swap(w.x, w.otherX);
  std::swap(w.y, w.otherY);
  Rebuild();
}

void StartDrag(POINT point) {
  const InventoryWindow& w = Open();
  const int zone = InventoryZone(point);
  if (zone == ZONE_TITLE && w.movable) {
    g_drag = DRAG_MOVE;
  } else if (zone >= ZONE_TOP_LEFT && zone <= ZONE_RIGHT && w.resizable) {
    g_drag = zone;
    g_accumX = g_accumY = 0;
    // A corner sets two of these flags, so both directions of motion then change the size.
    g_dragTop = zone == ZONE_TOP_LEFT || zone == ZONE_TOP_RIGHT || zone == ZONE_TOP;
    g_dragBottom = zone == ZONE_BOTTOM_LEFT || zone == ZONE_BOTTOM_RIGHT || zone == ZONE_BOTTOM;
    g_dragLeft = zone == ZONE_TOP_LEFT || zone == ZONE_BOTTOM_LEFT || zone == ZONE_LEFT;
    g_dragRight = zone == ZONE_TOP_RIGHT || zone == ZONE_BOTTOM_RIGHT || zone == ZONE_RIGHT;
  } else if (zone == ZONE_KNOB) {
    g_drag = DRAG_SLIDER;
  }
}

bool Resizing() { return g_drag >= DRAG_RESIZE_FIRST && g_drag <= DRAG_RESIZE_LAST; }

// Whole 51-pixel steps of `accum` change `size` within its limits; a left or top edge
// moves the position so that the opposite edge stays.
void ResizeSteps(int32_t* accum, int32_t* size, int32_t minimum, int32_t maximum, int32_t* position, bool leading) {
  // With 120 pixels gathered, three columns and a maximum of five, two steps give five columns and
  // leave 18. At a limit the pixels stay in `accum`, so the pointer must come back over them
  // before the size changes the other way.
  while (*accum >= kCellPitch && *size < maximum) {
    ++*size;
    *accum -= kCellPitch;
    if (leading) *position -= kCellPitch;
  }
  while (*accum <= -kCellPitch && *size > minimum) {
    --*size;
    *accum += kCellPitch;
    if (leading) *position += kCellPitch;
  }
}

void EndDrag() {
  if (g_drag == DRAG_NONE) return;
  InventoryWindow& w = Open();
  // The mode is kept and g_drag cleared first, so that the slider code and the rebuild below find
  // no drag under way.
  const int mode = g_drag;
  g_drag = DRAG_NONE;
  if (mode == DRAG_SLIDER) return;
  if (mode == DRAG_LIST_SLIDER) return ListSlider(0, SLIDER_END);
  if (mode == DRAG_BOX_SLIDER) return ConfigSlider(0, SLIDER_END);
  if (mode >= DRAG_RESIZE_FIRST && mode <= DRAG_RESIZE_LAST) {
    // Whole steps were taken during the motion. A remainder of 26 pixels or more rounds up to one
    // further column or row, a smaller one is dropped.
    if (g_accumX > 25 && w.columns < w.maxColumns) {
      ++w.columns;
      if (g_dragLeft) w.x -= kCellPitch;
    }
    if (g_accumY > 25 && w.rows < w.maxRows) {
      ++w.rows;
      if (g_dragTop) w.y -= kCellPitch;
    }
    g_accumX = g_accumY = 0;
    RemoveParts(g_outlineParts, g_outlineCount);
  }
  // A window moved or resized at its full size becomes an ordinary one there, and the next toggle
  // starts from this place.
  if (w.toggled) {
    w.toggled = 0;
    w.otherX = w.x;
    w.otherY = w.y;
  }
  Rebuild();
}

// The object's code for one event, run (and run again when pointed off) in its process.
struct EventParams {
  // The four words ObjectEvent packs into the process parameters; order and size must agree on
  // both sides.
  int32_t id, event, context, counter;
};

void ObjectEventProcess() {
  ProcessRecord* self = CurrentProcess();
  EventParams p;
  const uint8_t* raw = ProcessParameters(self);
  p.id = static_cast<int32_t>(ReadU32(raw));
  p.event = static_cast<int32_t>(ReadU32(raw + 4));
  p.context = static_cast<int32_t>(ReadU32(raw + 8));
  p.counter = static_cast<int32_t>(ReadU32(raw + 12));
  if (p.context >= 0 && p.context < kNumInterpretContexts) Interpret(&InterpretContexts()[p.context], 0);
  if (p.event == EVENT_POINTED_ON) {
    // The pointed-on process lives on and looks once a tick. A newer pointing or a closed window
    // ends it without further code. A pointer over no icon keeps it waiting, and just another
    // object's icon brings the pointed-off run.
    for (;;) {
      ProcessSleep(self, 1);
      if (g_pointingCounter != p.counter || g_state != kWindowOpen) break;
      if (ConversationHidden()) continue;
      const int index = InventoryIconAt(g_pointer);
      if (index >= 0 && Open().contents[index] != p.id) {
        const InventoryObjectRecord* o = InventoryObject(p.id);
        if (o && o->code)
          if (InterpretContext* c = InitInterpretContext(CONTEXT_OBJECT, o->code, EVENT_POINTED_OFF, -1, 0, p.id, 0)) {
            // The second run has a context of its own, attached to this same process.
            AttachInterpretContext(c, self);
            Interpret(c, 0);
          }
        break;
      }
    }
  }
  ProcessKill(self);
}

}  // namespace

// ---- objects

void SetInventoryObjects(const uint8_t* records, int count) {
  g_objects.clear();
  g_permanentCount = 0;
  // Collected apart and appended after the loop, so that these ids end up last whatever their
  // place in the records. The limit below counts both groups together.
  std::vector<int32_t> last;
  for (int i = 0; i < count; ++i) {
    const uint8_t* r = records + i * 16;
    InventoryObjectRecord o{static_cast<int32_t>(ReadU32(r)), ReadU32(r + 4), ReadU32(r + 8),
                            static_cast<int32_t>(ReadU32(r + 12))};
    g_objects.push_back(o);
    if (!(o.flags & OBJECT_PERMANENT)) continue;
    if (g_permanentCount + static_cast<int>(last.size()) >= kMaxPermanentIcons) {
      FatalError(27, "Too many permanent icons!");
      return;
    }
    if (o.flags & OBJECT_PERMANENT_LAST)
      last.push_back(o.id);
    else
      g_permanent[g_permanentCount++] = o.id;
  }
  for (int32_t id : last) g_permanent[g_permanentCount++] = id;
}

// A search through the records. The pointer holds until SetInventoryObjects or ResetInventories
// clears them. Callers still test for null, as an unknown id is answered that way if the fatal
// error returns.
const InventoryObjectRecord* InventoryObject(int32_t id) {
  for (const InventoryObjectRecord& o : g_objects)
    if (o.id == id) return &o;
  FatalError(28, "Trying to manipulate undefined inventory icon");
  return nullptr;
}

void SetObjectIcon(int32_t id, DataHandle film) {
  const InventoryObjectRecord* o = InventoryObject(id);
  if (!o) return;
  const_cast<InventoryObjectRecord*>(o)->film = film;
  // A held object is not drawn in the window, so its new film changes nothing there.
  if (id != g_held) Redraw();
}

int PermanentIconCount() { return g_permanentCount; }
int32_t PermanentIcon(int i) { return i >= 0 && i < g_permanentCount ? g_permanent[i] : -1; }

// ---- windows

namespace {
// `six`: minimum columns and rows, start columns and rows, maximum columns and rows.
void SetSize(InventoryWindow& w, const int32_t* six) {
  w.minColumns = six[0];
  w.minRows = six[1];
  // The script's maximum is cut to what the frame reels and icon places allow, 10 by 6, and the
  // starting size to that maximum.
  w.maxColumns = std::min<int32_t>(six[4], kMaxColumns);
  w.maxRows = std::min<int32_t>(six[5], kMaxRows);
  w.columns = std::min(six[2], w.maxColumns);
  w.rows = std::min(six[3], w.maxRows);
  // Both directions must have room to change; a window fixed in either one cannot be resized at
  // all.
  w.resizable = w.minColumns != w.maxColumns && w.minRows != w.maxRows;
}
}  // namespace

// `a` holds eight values: the title, the limit of contents and the six sizes of SetSize. Declaring
// a window also empties it.
void DeclareInventory(int32_t window, const int32_t* a) {
  if (window < 0 || window > 2) {
    FatalError(27, "Trying to declare illegal inventory");
    return;
  }
  InventoryWindow& w = g_windows[window];
  w = InventoryWindow{};
  w.title = a[0];
  w.maxContents = std::min<int32_t>(a[1], kMaxContents);
  SetSize(w, a + 2);
  w.x = window == kConversationWindow ? 20 : 100;
  w.y = window == kConversationWindow ? 8 : 100;
  w.otherX = 21;
  w.otherY = 15;
  w.movable = 1;
  g_state = kNoWindow;
}

void SetInvSize(int32_t window, const int32_t* a) {
  if (!IsInventory(window)) {
    FatalError(27, "SetInvSize(): only INV_1 and INV_2 supported");
    return;
  }
  InventoryWindow& w = g_windows[window];
  SetSize(w, a);
  // The size saved by an earlier toggle no longer applies; the next toggle will save the new one.
  w.toggled = 0;
}

int32_t GetInvLimit(int32_t window) {
  if (!IsInventory(window)) {
    FatalError(27, "GetInvLimit(): only INV_1 and INV_2 supported");
    return 0;
  }
  return g_windows[window].maxContents;
}

void SetInvLimit(int32_t window, int32_t limit) {
  if (!IsInventory(window)) {
    FatalError(27, "SetInvLimit(): only INV_1 and INV_2 supported");
    return;
  }
  InventoryWindow& w = g_windows[window];
  limit = std::min<int32_t>(limit, kMaxContents);
  // A limit equal to the present count is allowed.
  if (limit < w.count) {
    FatalError(27, "SetInvLimit(): can't reduce maximum contents below current contents");
    return;
  }
  w.maxContents = limit;
}

// Targets 0 to 2 name a window, 5 means the open inventory and 6 the object's home. For 6 the flag
// for inventory 2 is looked at first, then that for 1, and without either SystemVar(0) decides.
void AddToInventory(int32_t target, int32_t id) {
  const bool open = target == 5;
  if (open) {
    if (g_state != kWindowOpen || !IsInventory(g_open)) {
      FatalError(27, "AddOpenInv() with inventry not open");
      return;
    }
    target = g_open;
  } else if (target == 6) {
    const InventoryObjectRecord* o = InventoryObject(id);
    if (!o) return;
    target = (o->flags & OBJECT_HOME_INV2) ? 2 : (o->flags & OBJECT_HOME_INV1) ? 1 : SystemVar(0);
  }
  if (target < 0 || target > 2) {
    FatalError(27, "Trying to add to illegal inventory");
    return;
  }
  // An object is in one of the two inventories at most, so it leaves the other before it is added.
  // One already in the target keeps its place.
  if (IsInventory(target)) RemoveFromInventory(3 - target, id);
  InventoryWindow& w = g_windows[target];
  if (IndexIn(w, id) < 0) {
    // Into the open inventory the object goes where the last icon was acted on, and that icon
    // moves up by one. The index is held to the count because the contents may have shrunk since.
    if (open)
      InsertAt(w, g_acted < 0 ? w.count : std::min(g_acted, static_cast<int>(w.count)), id);
    else if (target == kConversationWindow) {
      // A new icon goes before the permanent ones that must stay last. The window grows by a
      // column for it, and so has to be placed and built anew.
      InsertAt(w, FirstPermanentLast(w), id);
      ++w.columns;
      RepositionConversation();
      if (ConversationIsOpen() && !ConversationHidden()) Rebuild();
    } else {
      InsertAt(w, w.count, id);
    }
  }
  Redraw();
}

// Answers 1 when the object was there and 0 when it was not, in which case nothing is redrawn. The
// conversation window shrinks by a column, as it grew by one in AddToInventory.
int RemoveFromInventory(int32_t window, int32_t id) {
  if (window < 0 || window > 2) {
    FatalError(27, "Trying to delete from illegal inventory");
    return 0;
  }
  InventoryWindow& w = g_windows[window];
  if (!RemoveAt(w, IndexIn(w, id))) return 0;
  if (window == kConversationWindow) {
    w.columns = std::max(w.columns - 1, 0);
    RepositionConversation();
    if (ConversationIsOpen() && !ConversationHidden()) Rebuild();
  }
  Redraw();
  return 1;
}

// Answers the index within the contents and not the window's number. A held object still listed in
// an inventory gives its index there; -4 means held and in neither, -1 not found.
int32_t InventoryOfObject(int32_t id) {
  for (int window = 1; window <= 2; ++window) {
    const int i = IndexIn(g_windows[window], id);
    if (i >= 0) return i;
  }
  return id == g_held ? -4 : -1;
}

int ObjectInWindow(int32_t id, int32_t window) {
  return ValidWindow(window) && IndexIn(g_windows[window], id) >= 0 ? 1 : 0;
}

const InventoryWindow* InventoryWindowRecord(int32_t window) {
  return ValidWindow(window) ? &g_windows[window] : nullptr;
}

// ---- the held object

void SetHeldObject(int32_t id) {
  if (id == g_held) return;
  // An unknown object is fatal before anything changes.
  if (id != -1 && !InventoryObject(id)) return;
  // The object held until now may be in no inventory. Without this step it would be lost when the
  // new one takes its place.
  if (g_held != -1 && !ObjectInWindow(g_held, 1) && !ObjectInWindow(g_held, 2)) {
    const InventoryObjectRecord* o = InventoryObject(g_held);
    const int32_t flags = o ? o->flags : 0;
    // Inventory 1 is the home unless the flags name 2 alone.
    const int home = (flags & OBJECT_HOME_INV2) && !(flags & OBJECT_HOME_INV1) ? 2 : 1;
    InsertAt(g_windows[home], g_windows[home].count, g_held);
  }
  if (g_held != -1) RemoveHeldImage();
  g_held = id;
  ShowHeldOnPointer();
  Redraw();
}

int32_t GetHeldObject() { return g_held; }

// Lets go of the object without putting it anywhere; a listing in an inventory is not touched.
void LoseObject(int32_t id) {
  if (id != g_held || id == -1) return;
  g_held = -1;
  RemoveHeldImage();
  Redraw();
}

// ---- the open window

void DeclareWindowFilm(DataHandle film) { g_windowFilm = film; }
DataHandle WindowFilm() { return g_windowFilm; }

void OpenInvWindow(int32_t window) {
  if (!ValidWindow(window)) {
    FatalError(27, "Trying to open illegal inventory");
    return;
  }
  // A window that is open, or a configuration frame on show, must be closed first; until then the
  // request is ignored.
  if (g_state != kNoWindow) return;
  if (window == kConversationWindow) {
    DimMusic();
    InventoryWindow& w = g_windows[window];
    // A conversation starts again from the permanent icons, and icons added during the last one
    // are gone. One column for each icon puts them in a single row when the window has one.
    w.count = 0;
    for (int i = 0; i < g_permanentCount; ++i) w.contents[w.count++] = g_permanent[i];
    w.columns = w.count;
    g_acted = -1;
  }
  // Number and state are set before the calls below, since Rebuild and what it uses read both.
  g_open = window;
  g_state = kWindowOpen;
  g_drag = DRAG_NONE;
  g_pointerShape = -1;
  if (window == kConfigWindow) ConfigWindowOpened();
  HideConversation(0);
  g_pointed = -1;
  TagDisplayOff();
  TrailsOff();
  BuildSliderTable();
  Rebuild();
}

void CloseInventory() {
  if (g_state == kNoWindow) return;
  RemoveWindowObjects();
  if (g_state == kConfigFrameShown) {
    // The frame alone changed nothing else.
    g_state = kNoWindow;
    return;
  }
  SetTextInputHandler(nullptr);
  g_state = kNoWindow;
  g_drag = DRAG_NONE;
  // Ends a waiting pointed-on process even if another window opens before its next look, when
  // g_state alone would seem unchanged to it.
  ++g_pointingCounter;
  TrailsOn();
  TagDisplayOn();
  if (g_open == kConfigWindow) ShowHeldOnPointer();
  if (g_open == kConversationWindow) UndimMusic();
  RestartCursorAnimation();
  // Last, so that the options menu asked for by an escape opens over all of it.
  if (g_open == kConfigWindow) ConfigWindowClosed();
}

int InventoryIsOpen() { return g_state == kWindowOpen; }
int ConversationIsOpen() { return g_state == kWindowOpen && g_open == kConversationWindow; }
int ConfigIsOpen() { return g_state == kWindowOpen && g_open == kConfigWindow; }
int32_t OpenWindowNumber() { return g_state == kWindowOpen ? g_open : 0; }
int32_t ActedObject() {
  if (g_state != kWindowOpen || g_acted < 0 || g_acted >= Open().count) return -1;
  return Open().contents[g_acted];
}
int InventoryDragMode() { return g_drag; }

// The right and bottom edges belong to the area. At x 100 with three columns the frame is 192 wide
// and this runs from 109 to 282, which is 174 pixels, the W - 18 of the drawn background. An
// unknown number is answered for window 1.
RECT InventoryBackground(int32_t window) {
  const InventoryWindow& w = g_windows[ValidWindow(window) ? window : 1];
  return RECT{w.x + 9, w.y + 9, w.x + FrameWidth(w) - 10, w.y + FrameHeight(w) - 10};
}

int InventoryZone(POINT point) {
  if (g_state != kWindowOpen) return ZONE_OUTSIDE;
  const InventoryWindow& w = Open();
  const RECT bg = InventoryBackground(g_open);
  const int32_t X = w.x, Y = w.y, R = bg.right, B = bg.bottom, x = point.x, y = point.y;
  // The outermost four pixels on each side count as outside, so a click there closes the window.
  if (x <= X + 3 || x > R + 5 || y <= Y + 3 || y > B + 5) return ZONE_OUTSIDE;
  if (y > Y + 8 && y <= B) {
    if (x <= X + 8) return ZONE_LEFT;
    if (x > R) return ZONE_RIGHT;
    if (y < Y + 33) return ZONE_TITLE;
    // The slider's column starts at R - 12, which is where KnobLeft puts the knob. Without a
    // slider it belongs to the contents.
    if (x <= R - 13 || !SliderShown(g_open)) return ZONE_CONTENTS;
    if (y > Y + 37 && y < Y + 52) return ZONE_SLIDE_UP;
    if (y > B - 17) return ZONE_SLIDE_DOWN;
    // The 11-pixel knob at its lowest still lies within this range. The track above and below it
    // scrolls by pages.
    if (y >= Y + kSliderTop && y <= Y + SliderBottom(w) + 13) {
      if (y < Y + g_knob) return ZONE_ABOVE_KNOB;
      if (y < Y + g_knob + kKnobHeight) return ZONE_KNOB;
      return ZONE_BELOW_KNOB;
    }
    return ZONE_CONTENTS;
  }
  if (y <= Y + 8) return x <= X + 8 ? ZONE_TOP_LEFT : x > R ? ZONE_TOP_RIGHT : ZONE_TOP;
  return x <= X + 8 ? ZONE_BOTTOM_LEFT : x > R ? ZONE_BOTTOM_RIGHT : ZONE_BOTTOM;
}

int InventoryIconAt(POINT point) {
  if (g_state != kWindowOpen) return -1;
  const InventoryWindow& w = Open();
  const int32_t dx = point.x - (w.x + kIconLeft), dy = point.y - (w.y + kIconTop);
  // Negative distances must go first: division rounds towards zero, so -1 would otherwise fall in
  // column 0. A remainder of 50 is the gap between two cells.
  if (dx < 0 || dy < 0 || dx % kCellPitch >= kIconSize || dy % kCellPitch >= kIconSize) return -1;
  const int column = dx / kCellPitch, row = dy / kCellPitch;
  if (column >= w.columns || row >= w.rows) return -1;
  const std::vector<int> drawn = DrawnIcons(w);
  // The cell leads to a place in the drawn list, and that to the contents index; the two differ
  // once the window is scrolled or an object is held.
  const size_t slot = static_cast<size_t>(row * w.columns + column);
  return slot < drawn.size() ? drawn[slot] : -1;
}

int32_t InventoryIconUnder(POINT point, POINT* iconPoint) {
  const int index = InventoryIconAt(point);
  if (index < 0) return -1;
  const InventoryWindow& w = Open();
  const int32_t dx = point.x - (w.x + kIconLeft), dy = point.y - (w.y + kIconTop);
  // Gives the middle of the cell's top edge: 70 pixels across is column 1, which starts at 51, so
  // the point is at 76. When no icon is hit the caller's point is left as it was.
  iconPoint->x = w.x + kIconLeft + dx / kCellPitch * kCellPitch + kIconSize / 2;
  iconPoint->y = w.y + kIconTop + dy / kCellPitch * kCellPitch;
  return w.contents[index];
}

int InventoryHasSlider() { return g_state == kWindowOpen && SliderShown(g_open); }
int32_t InventoryKnob() { return g_knob; }

namespace {
// The configuration window's boxes take the clicks and keys; its frame, the outside and
// escape behave as for every window.
void ConfigInput(int event, int zone, POINT point) {
  switch (event) {
    case 1:
    case 3:
      if (zone == ZONE_OUTSIDE) return CloseFromOutside();
      if (zone == ZONE_CONTENTS) ConfigWindowInput(event, point);
      return;
    case 4:
      // Before the close, because the last step of CloseInventory is the one that opens what the
      // escape asked for.
      ConfigEscape();
      return CloseInventory();
    case 7:
    case 8:
    case 9:
    case 10: return ConfigWindowInput(event, point);
    case 11: return ConfigStartDrag(point);
  }
}
}  // namespace

void InventoryInput(int event, POINT point) {
  if (g_state != kWindowOpen) return;
  // The select button's events carry no position: the drag starts where the pointer is.
  if (event == 11) {
    int x = 0, y = 0;
    GetCursorPosition(&x, &y, 0);
    point = POINT{x, y};
  }
  // Stands before the test for a hidden conversation, so that a drag ends even then.
  if (event == 12) {
    EndDrag();
    return;
  }
  if (event == 3) EndDrag();
  // While a drag goes on, other events are dropped.
  if (ConversationHidden() || g_drag != DRAG_NONE) return;
  if (event == 0 && ConfigIsOpen()) {
    CancelPendingClick();
    event = 1;
  }
  if (event == 2 && ConfigIsOpen()) event = 1;
  const int zone = InventoryZone(point);
  if (ConfigIsOpen()) return ConfigInput(event, zone, point);
  switch (event) {
    case 1:
      if (zone == ZONE_OUTSIDE) return CloseFromOutside();
      if (zone == ZONE_CONTENTS) return IconClick(point);
      // Relies on the slider's zones being numbered from ZONE_SLIDE_UP upwards. Scroll leaves the
      // first shown alone for a zone it has no case for.
      if (zone >= ZONE_SLIDE_UP) Scroll(zone);
      return;
    case 2:
      if (zone == ZONE_OUTSIDE) return CloseFromOutside();
      if (zone == ZONE_CONTENTS) IconEvent(point, EVENT_RIGHT_CLICK);
      return;
    case 3:
      if (zone == ZONE_OUTSIDE) return CloseFromOutside();
      if (zone == ZONE_TITLE && Open().resizable) return ToggleSize();
      if (zone == ZONE_CONTENTS) {
        if (ConversationIsOpen())
          ConversationClick(point);
        else
          IconEvent(point, EVENT_DOUBLE_CLICK);
      }
      if (zone == ZONE_SLIDE_UP || zone == ZONE_SLIDE_DOWN) Scroll(zone);
      return;
    case 4:
      return CloseFromOutside();
    case 7: return Scroll(ZONE_ABOVE_KNOB);
    case 8: return Scroll(ZONE_BELOW_KNOB);
    case 9:
    case 10: {
      InventoryWindow& w = Open();
      // The end puts the last object in the last cell: ten objects in six cells start at 4, which
      // need not be one of the slider's rows.
      w.firstShown = event == 9 ? 0 : std::max(0, w.count - w.columns * w.rows);
      BuildSliderTable();
      Redraw();
      return;
    }
    case 11: return StartDrag(point);
  }
}

namespace {
// The resize pointers of the interface film, a reel for each kind of edge: the side
// edges, the top and bottom ones, the top-left and bottom-right corners, the other two.
constexpr int32_t kResizePointerReel = 22;

int ResizeShape(int zone) {
  switch (zone) {
    case ZONE_LEFT:
    case ZONE_RIGHT: return 0;
    case ZONE_TOP:
    case ZONE_BOTTOM: return 1;
    case ZONE_TOP_LEFT:
    case ZONE_BOTTOM_RIGHT: return 2;
    case ZONE_TOP_RIGHT:
    case ZONE_BOTTOM_LEFT: return 3;
  }
  return -1;
}

void UpdatePointerShape(POINT mouse) {
  const int shape = Open().resizable ? ResizeShape(InventoryZone(mouse)) : -1;
  // The same edge again changes nothing, so the pointer's animation is not begun anew at each
  // motion.
  if (shape == g_pointerShape) return;
  g_pointerShape = shape;
  if (shape < 0) return RestartCursorAnimation();
  DataHandle description = 0, script = 0;
  int32_t ticks = 0;
  if (g_windowFilm && FilmReel(g_windowFilm, kResizePointerReel + shape, &description, &script, &ticks))
    SetCursorAnimation(script);
}

// The pointer moved over the open window without a drag.
void PointerMoved() {
  POINT mouse;
  // No new shape is chosen during a drag; a resize keeps the pointer it began with.
  if (g_drag != DRAG_NONE || !GetMousePos(&mouse)) return;
  UpdatePointerShape(mouse);
  InventoryPointing(mouse);
}
}  // namespace

void InventoryMotionX(int32_t dx) {
  if (g_state != kWindowOpen || dx == 0) return;
  PointerMoved();
  InventoryWindow& w = Open();
  if (g_drag == DRAG_MOVE) {
    // The window may be dragged beyond the screen here. EndDrag brings it back through Rebuild and
    // CheckPosition.
    w.x += dx;
    MoveWindowObjects(dx, 0);
  } else if (g_drag == DRAG_BOX_SLIDER) {
    ConfigSlider(dx, SLIDER_MOVE);
  } else if (Resizing() && (g_dragLeft || g_dragRight)) {
    // Moving the left edge to the left gives a negative dx but a wider window, hence the turned
    // sign.
    g_accumX += g_dragLeft ? -dx : dx;
    ResizeSteps(&g_accumX, &w.columns, w.minColumns, w.maxColumns, &w.x, g_dragLeft);
    BuildOutline();
  }
}

void InventoryMotionY(int32_t dy) {
  if (g_state != kWindowOpen || dy == 0) return;
  PointerMoved();
  InventoryWindow& w = Open();
  if (g_drag == DRAG_MOVE) {
    w.y += dy;
    MoveWindowObjects(0, dy);
  } else if (g_drag == DRAG_LIST_SLIDER) {
    ListSlider(dy, SLIDER_MOVE);
  } else if (g_drag == DRAG_SLIDER) {
    // The knob is held to its track before SlideSlider looks for the row nearest to it.
    g_knob = std::clamp(g_knob + dy, kSliderTop, SliderBottom(w));
    SlideSlider();
    PlaceKnob();
  } else if (Resizing() && (g_dragTop || g_dragBottom)) {
    g_accumY += g_dragTop ? -dy : dy;
    ResizeSteps(&g_accumY, &w.rows, w.minRows, w.maxRows, &w.y, g_dragTop);
    BuildOutline();
  }
}

// The pixels not yet used for a step are added, so the outline follows the pointer between two
// sizes.
void InventoryOutline(int32_t* width, int32_t* height) {
  const InventoryWindow& w = Open();
  *width = FrameWidth(w) + (Resizing() ? g_accumX : 0);
  *height = FrameHeight(w) + (Resizing() ? g_accumY : 0);
}

void InventoryPointing(POINT point) {
  // Kept even when nothing else is done: the pointed-on process and RedrawInventoryNow look again
  // at this point without a new motion.
  g_pointer = point;
  if (g_state != kWindowOpen || g_drag != DRAG_NONE) return;
  if (ConfigIsOpen()) return ConfigPointing(point);
  if (InventoryZone(point) != ZONE_CONTENTS) return;
  if (!IsInventory(g_open) && !ConversationIsOpen()) return;
  const int index = InventoryIconAt(point);
  const int32_t id = index >= 0 ? Open().contents[index] : -1;
  // Leaving the icons forgets the object, so that pointing at it again runs its code again. The
  // counter stays, and the waiting process goes on.
  if (id == -1 || id == g_held) {
    g_pointed = -1;
    return;
  }
  if (id == g_pointed) return;
  g_pointed = id;
  // Only a pointing that runs code ends the wait of the one before.
  const InventoryObjectRecord* o = InventoryObject(id);
  if (!o || !o->code || ConversationHidden()) return;
  // Before ObjectEvent, which copies the counter into the parameters; counted afterwards, the new
  // process would stop at its first look.
  ++g_pointingCounter;
  ObjectEvent(id, EVENT_POINTED_ON, 0, id);
}

void ConstructInventory() {
  if (g_state == kNoWindow) return;
  RemoveWindowObjects();
  const InventoryWindow& w = Open();
  const int32_t X = w.x, Y = w.y, W = FrameWidth(w), H = FrameHeight(w);
  if (g_windowFilm) {
    const int32_t* corner = kCornerReels[g_open == kConversationWindow ? 0 : g_open == kConfigWindow ? 2 : 1];
    // The corners are made at the window's corner first, since their sizes must be known before
    // they can be set against the other edges.
    DisplayObject* topLeft = FramePiece(corner[0], X, Y);
    DisplayObject* topRight = FramePiece(corner[1], X, Y);
    DisplayObject* bottomLeft = FramePiece(corner[2], X, Y);
    DisplayObject* bottomRight = FramePiece(corner[3], X, Y);
    if (topRight) PlaceAt(topRight, X + W - WidthOf(topRight), Y);
    if (bottomLeft) PlaceAt(bottomLeft, X, Y + H - HeightOf(bottomLeft));
    if (bottomRight) PlaceAt(bottomRight, X + W - WidthOf(bottomRight), Y + H - HeightOf(bottomRight));
    // There is a reel for each length of edge: 2 to 10 columns use reels 6 to 14, 2 to 6 rows use
    // reels 1 to 5. Smaller windows take the shortest.
    const int32_t across = std::clamp<int32_t>(w.columns, 2, kMaxColumns) + 4;
    const int32_t down = std::clamp<int32_t>(w.rows, 2, kMaxRows) - 1;
    FramePiece(across, X + WidthOf(topLeft), Y);
    if (DisplayObject* bottom = FramePiece(across, X, Y))
      PlaceAt(bottom, X + WidthOf(bottomLeft), Y + H - HeightOf(bottom));
    FramePiece(down, X, Y + HeightOf(topLeft));
    if (DisplayObject* right = FramePiece(down, X, Y)) PlaceAt(right, X + W - WidthOf(right), Y + HeightOf(topRight));
  }
  if (DisplayObject* background = CreateTranslucentRectangle(W - 18, H - 18)) {
    SetObjectDepth(background, kBackgroundDepth);
    InsertObject(WindowList(), background);
    PlaceAt(background, X + 9, Y + 9);
    // Counted as a frame part, so that it moves and goes with the frame.
    AddFramePart(background);
  }
  if (w.title != -1) {
    LoadText(w.title, GetTextBuffer(), kTextBufferSize);
    g_title = TagFont() ? ObjectTextOut(WindowList(), GetTextBuffer(), GetTagColour(), X + W / 2, Y + kTitleTop,
                                        TagFont(), TEXT_CENTRE)
                        : nullptr;
    if (!g_title) {
      FatalError(27, "Inventory title string produced NULL text");
      return;
    }
  }
  MakeIcons();
  // The boxes are built for an open configuration window, not for the frame shown alone.
  if (g_open == kConfigWindow && g_state == kWindowOpen) ConfigWindowBuilt();
}

void CheckPosition() {
  if (g_state != kWindowOpen || !Open().movable) return;
  InventoryWindow& w = Open();
  const RECT bg = InventoryBackground(g_open);
  // At least a small part of the background stays within reach. A left edge at 700 is moved back
  // by 65 to 635, and a right edge at -10 forward by 13 to 3.
  if (bg.left >= 636) w.x -= bg.left - 635;
  if (bg.right <= 2) w.x += 3 - bg.right;
  if (bg.top < -13) w.y += -13 - bg.top;
  if (bg.top >= 428) w.y -= bg.top - 427;
}

void AdjustTop() {
  if (g_state != kWindowOpen) return;
  InventoryWindow& w = Open();
  // As long as the last row would be empty the view goes back by one row. Eight objects in three
  // columns by two rows, first shown 6: 8 is not above 6 + 3, so it becomes 3, and there 8 is
  // above 6 and it stays.
  const int cols = Columns(w);
  while (w.firstShown >= cols && w.count <= w.firstShown + (w.rows - 1) * cols) w.firstShown -= cols;
  if (w.firstShown < 0 || w.firstShown > w.count) w.firstShown = 0;
  BuildSliderTable();
}

void SlideSlider() {
  if (g_slider.empty()) return;
  const SliderEntry* best = &g_slider[0];
  // The nearest entry wins, and the earlier one on a tie. With knobs at 52, 83 and 114, a knob at
  // 70 picks the second.
  for (const SliderEntry& e : g_slider)
    if (std::abs(e.knob - g_knob) < std::abs(best->knob - g_knob)) best = &e;
  if (best->first < 0) {
    FatalError(27, "SlideSlider() negative first displayed");
    return;
  }
  if (Open().firstShown != best->first) Redraw();
  Open().firstShown = best->first;
}

// ---- icon events

int ObjectEvent(int32_t id, int32_t event, int wait, int32_t value) {
  (void)value;
  // Answers 0 whenever no code is started. It also answers 0 without `wait`, so the result says
  // something just for a caller that waits.
  if (ConversationHidden()) return 0;
  const InventoryObjectRecord* o = InventoryObject(id);
  if (!o || !o->code) return 0;
  InterpretContext* c = InitInterpretContext(CONTEXT_OBJECT, o->code, event, -1, 0, id, 0);
  if (!c) return 0;
  uint8_t params[16];
  PutU32(params, static_cast<uint32_t>(id));
  PutU32(params + 4, static_cast<uint32_t>(event));
  // The context travels as its index, which the process checks against the number of contexts.
  PutU32(params + 8, static_cast<uint32_t>(c - InterpretContexts()));
  PutU32(params + 12, static_cast<uint32_t>(g_pointingCounter));
  ProcessRecord* p = ProcessCreate(PID_EVENT_CODE, ObjectEventProcess, params, sizeof params);
  if (!p) {
    // No process will run the context, so it is given back here.
    EndInterpretContext(c);
    return 0;
  }
  // Must come before the process first runs, since its body hands the context straight to
  // Interpret.
  AttachInterpretContext(c, p);
  return wait ? WaitForContext(p) : 0;
}

void InventoryProcess() {
  ProcessRecord* self = CurrentProcess();
  for (;;) {
    // The request stays set while the conversation is hidden and is met once it is shown again. It
    // comes before the animation step, as the redraw replaces the icons.
    if (g_state == kWindowOpen && g_redraw && !ConfigIsOpen() && !ConversationHidden()) RedrawInventoryNow();
    if (g_state == kWindowOpen && !ConfigIsOpen())
      for (int i = 0; i < g_iconCount; ++i) StepAnimScript(&g_icons[i].anim);
    if (ConfigIsOpen()) ConfigWindowTick();
    ProcessSleep(self, 1);
  }
}

// ---- saves

void InventoryState(uint8_t* out) {
  // The order of the words is the saved format; RestoreInventoryState reads them back by the same
  // lists, so both must change together.
  for (const InventoryWindow& w : g_windows) {
    const int32_t head[] = {w.minColumns, w.minRows, w.maxColumns, w.maxRows, w.columns, w.rows};
    for (int32_t v : head) PutU32(out, static_cast<uint32_t>(v)), out += 4;
    for (int32_t v : w.contents) PutU32(out, static_cast<uint32_t>(v)), out += 4;
    const int32_t tail[] = {w.count,       w.firstShown, w.x,           w.y,         w.otherX,
                            w.otherY,      w.maxContents, w.title,      w.resizable, w.movable,
                            w.savedColumns, w.savedRows,  w.toggled};
    for (int32_t v : tail) PutU32(out, static_cast<uint32_t>(v)), out += 4;
  }
}

bool RestoreInventoryState(const uint8_t* in, int length) {
  if (length < kInventoryStateBytes) return false;
  // Read into a copy, and g_windows is written after the last check. A refused state thus leaves
  // the present windows as they were.
  InventoryWindow read[kInventoryWindows];
  auto next = [&in] {
    const int32_t v = static_cast<int32_t>(ReadU32(in));
    in += 4;
    return v;
  };
  for (InventoryWindow& w : read) {
    int32_t* head[] = {&w.minColumns, &w.minRows, &w.maxColumns, &w.maxRows, &w.columns, &w.rows};
    for (int32_t* f : head) *f = next();
    for (int32_t& v : w.contents) v = next();
    int32_t* tail[] = {&w.count,  &w.firstShown, &w.x,         &w.y,       &w.otherX,       &w.otherY,   &w.maxContents,
                       &w.title, &w.resizable,   &w.movable,   &w.savedColumns, &w.savedRows, &w.toggled};
    for (int32_t* f : tail) *f = next();
    auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    // Sizes stay within what a declaration gives (the conversation window's columns grow
    // with its icons), the cells within the icon places, and the positions on a screen
    // or so, so that no layout sum can overflow.
    auto onScreen = [&](int32_t v) { return within(v, -kOffScreen, kOffScreen); };
    if (!within(w.count, 0, kMaxContents) || !within(w.maxContents, 0, kMaxContents) ||
        !within(w.columns, 0, kConversationIcons) || !within(w.rows, 0, kMaxRows) ||
        !within(w.firstShown, 0, std::max(w.count, 0)) || !within(w.maxColumns, 0, kMaxColumns) ||
        !within(w.maxRows, 0, kMaxRows) || !within(w.minColumns, 0, w.maxColumns) || !within(w.minRows, 0, w.maxRows) ||
        !within(w.savedColumns, 0, kMaxColumns) || !within(w.savedRows, 0, kMaxRows) ||
        w.columns * w.rows > kConversationIcons || !onScreen(w.x) || !onScreen(w.y) || !onScreen(w.otherX) ||
        !onScreen(w.otherY))
      return false;
  }
  // Every object a window lists must be one the game knows, as anything else of the
  // object that a window takes.
  for (int window = 0; window < kConfigWindow; ++window)
    for (int32_t i = 0; i < read[window].count; ++i)
      if (!InventoryObject(read[window].contents[i])) return false;
  std::copy(std::begin(read), std::end(read), std::begin(g_windows));
  return true;
}

void ResetInventories() {
  ResetConfigWindows();
  // The display objects went with the pool; only their records are forgotten.
  g_frameCount = g_iconCount = g_outlineCount = 0;
  g_title = g_knobObject = nullptr;
  g_objects.clear();
  g_permanentCount = 0;
  for (InventoryWindow& w : g_windows) w = InventoryWindow{};
  g_state = kNoWindow;
  g_open = 0;
  g_held = -1;
  g_drag = DRAG_NONE;
  g_acted = -1;
  g_pointed = -1;
  g_redraw = 0;
  g_windowFilm = 0;
}

// ---- for the conversation and configuration windows

void DeclareConfigWindow(int32_t columns, int32_t rows, int32_t x, int32_t y, int32_t title) {
  InventoryWindow& w = g_windows[kConfigWindow];
  w = InventoryWindow{};
  // The least and the greatest size are the same, and so are the two positions. The window's boxes
  // come from the configuration code, so its contents stay empty.
  w.minColumns = w.maxColumns = w.columns = columns;
  w.minRows = w.maxRows = w.rows = rows;
  w.x = w.otherX = x;
  w.y = w.otherY = y;
  w.title = title;
}

void OpenConfigFrame() {
  if (g_state != kNoWindow) return;
  g_open = kConfigWindow;
  // Input, motion and pointing ask for kWindowOpen, so the frame alone reacts to none of them, and
  // CloseInventory has just its objects to remove.
  g_state = kConfigFrameShown;
  g_drag = DRAG_NONE;
  ConstructInventory();
}

void SetInventoryTitle(int32_t window, int32_t title) {
  if (ValidWindow(window)) g_windows[window].title = title;
}
void SetInventoryPosition(int32_t window, int32_t x, int32_t y) {
  if (!ValidWindow(window)) return;
  // Changes the record alone; objects already on the screen stay where they are until the window
  // is built again.
  g_windows[window].x = x;
  g_windows[window].y = y;
}

int InventoryWindowState() { return g_state; }
void SetInventoryDrag(int mode) { g_drag = mode; }

// The object is not counted among the frame's parts: the caller keeps it, moves it and gives it
// back through RemoveWindowObject.
DisplayObject* WindowReelObject(int32_t reel, int32_t depth, int32_t left, int32_t top) {
  if (!g_windowFilm) return nullptr;
  DisplayObject* o = ReelObject(g_windowFilm, reel, depth);
  if (o) PlaceAt(o, left, top);
  return o;
}

// This piece belongs to the frame and goes when the window is rebuilt or closed; the caller must
// not remove it itself.
DisplayObject* AddWindowFramePiece(int32_t reel, int32_t left, int32_t top) {
  return g_windowFilm ? FramePiece(reel, left, top) : nullptr;
}

void RemoveWindowObject(DisplayObject*& object) { RemovePart(object); }
void MoveInventoryObjects(int32_t dx, int32_t dy) { MoveWindowObjects(dx, dy); }
int InventoryRedrawRequested() { return g_redraw; }

void RedrawInventoryNow() {
  if (g_state != kWindowOpen) return;
  AdjustTop();
  if (ConversationIsOpen())
    ConstructInventory();
  else
    MakeIcons();
  // The icons may have changed under a pointer that stands still, so the last position is looked
  // at again.
  InventoryPointing(g_pointer);
  g_redraw = 0;
}

void RebuildInventory() { Rebuild(); }
