// The conversation window's choices and placing, and the configuration windows' boxes:
// the save and restore lists with their typed description, the buttons, sliders, check
// boxes and toggles, on the frame and input of the inventory machinery.
#include "runtime/ConfigWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Cursor.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Polygons.h"
#include "runtime/SaveFiles.h"
#include "runtime/SavedScenes.h"
#include "runtime/SystemVars.h"
#include "runtime/TaggedActors.h"
#include "runtime/Text.h"

namespace {

// ---- the window and box tables

constexpr ConfigBox Slot(int32_t n, int32_t action) {
  // Row n starts 50 + 32n pixels down and is 26 high, so row 2 covers 114 to 139 and six pixels
  // stay free before row 3. n is also the index into g_slotText, which TEXT_OWN reads.
  return {BOX_SLOT, action, TEXT_OWN, n, 56, 50 + 32 * n, 322, 26, SET_NONE, 0};
}
// The one reel number stands for a run of looks: image is the plain button, image + 1 its pressed
// look and image + 2 the look under the mouse.
constexpr ConfigBox Image(int32_t type, int32_t action, int32_t image, int32_t x, int32_t y) {
  return {type, action, TEXT_NONE, 0, x, y, 44, 41, SET_NONE, image};
}
constexpr ConfigBox Slider(int32_t action, int32_t slot, int32_t x, int32_t y, int32_t maximum, int32_t step,
                           ConfigSetting value) {
  // For a slider the width and height fields hold the largest value and the arrow step, not
  // pixels. Code that handles boxes by their size must therefore treat BOX_SLIDER separately, as
  // ConfigHitTest() does with fixed offsets.
  return {BOX_SLIDER, action, TEXT_SLOT, slot, x, y, maximum, step, value, 0};
}
// Check boxes and toggles are as big as the image buttons.
constexpr ConfigBox Check(int32_t type, int32_t slot, int32_t x, int32_t y, ConfigSetting value, int32_t image) {
  // The action is 0 because ActivateBox() changes the setting itself and has nothing to pass to
  // DoAction().
  return {type, 0, TEXT_SLOT, slot, x, y, 44, 41, value, image};
}
constexpr ConfigBox Menu(int32_t n, int32_t action) {
  return {BOX_TEXT3, action, TEXT_SLOT, n, 33, 30 + 33 * n, 290, 26, SET_NONE, 0};
}

constexpr ConfigBox kOptions[] = {Menu(0, 5), Menu(1, 6), Menu(2, 7), Menu(3, 8),
                                  Menu(4, 9), Menu(5, 10), Menu(6, 11), Menu(7, 4)};
// The nine slots must come first and in order: g_selected is used both as a box index into this
// table and as a slot index into g_slotText. Action 1 stands on the slots for a double click and
// on the button for a single one.
constexpr ConfigBox kSave[] = {Slot(0, 1), Slot(1, 1), Slot(2, 1), Slot(3, 1), Slot(4, 1), Slot(5, 1),
                               Slot(6, 1), Slot(7, 1), Slot(8, 1), Image(BOX_IMAGE4, 1, 33, 460, 100),
                               Image(BOX_IMAGE5, 4, 30, 460, 200)};
constexpr ConfigBox kRestore[] = {Slot(0, 2), Slot(1, 2), Slot(2, 2), Slot(3, 2), Slot(4, 2), Slot(5, 2),
                                  Slot(6, 2), Slot(7, 2), Slot(8, 2), Image(BOX_IMAGE4, 2, 33, 460, 100),
                                  Image(BOX_IMAGE5, 4, 30, 460, 200)};
constexpr ConfigBox kQuit[] = {Image(BOX_IMAGE5, 3, 33, 140, 78), Image(BOX_IMAGE5, 4, 30, 60, 78)};
constexpr ConfigBox kSaveFailed[] = {Image(BOX_IMAGE5, 4, 33, 100, 78)};
constexpr ConfigBox kRestart[] = {Image(BOX_IMAGE5, 12, 33, 140, 78), Image(BOX_IMAGE5, 4, 30, 60, 78)};
// Action 13 has no case in DoAction(); SliderValue() looks for it to know that a change must also
// go to SetMusicVolume().
constexpr ConfigBox kSound[] = {Slider(13, 12, 240, 50, 100, 2, SET_MUSIC), Slider(0, 13, 240, 130, 100, 2, SET_EFFECTS),
                                Slider(0, 14, 240, 210, 100, 2, SET_VOICE)};
constexpr ConfigBox kControls[] = {Slider(0, 15, 240, 40, 18, 1, SET_CONTROL_SLIDER),
                                   Check(BOX_TOGGLE, 16, 240, 110, SET_CONTROL_TOGGLE, 28),
                                   Check(BOX_CHECK, 17, 240, 230, SET_SWAP_BUTTONS, 30)};
constexpr ConfigBox kText[] = {Slider(0, 18, 280, 50, 100, 2, SET_TEXT_DELAY),
                               Check(BOX_CHECK, 19, 280, 130, SET_SUBTITLES, 30)};

// Takes the length from the array's type, so a box added to a table is counted without touching
// kWindows.
template <size_t N>
constexpr int32_t Count(const ConfigBox (&)[N]) {
  return static_cast<int32_t>(N);
}
// The position in this table is the window number that CloseAndOpen(), g_window and the tests for
// windows 1, 2, 3, 4 and 7 rely on, so entries can't be reordered freely. The last entry is the
// notice of a failed save: OpenConfigWindow() refuses its number, and ShowSaveFailed() opens it. A
// title of -1 means none.
const ConfigWindowDescriptor kWindows[kConfigWindows + 1] = {
    {6, 5, 144, 30, 0, kOptions, Count(kOptions), -1},
    {10, 6, 40, 16, 1, kSave, Count(kSave), 9},
    {10, 6, 40, 16, 1, kRestore, Count(kRestore), 8},
    {4, 2, 196, 53, 0, kQuit, Count(kQuit), 11},
    {4, 2, 196, 53, 0, kRestart, Count(kRestart), 10},
    {10, 5, 40, 16, 0, kSound, Count(kSound), -1},
    {10, 5, 40, 16, 0, kControls, Count(kControls), -1},
    {10, 3, 40, 16, 0, kText, Count(kText), -1},
    {6, 5, 72, 23, 0, nullptr, 0, -1},
    {4, 2, 196, 53, 0, kSaveFailed, Count(kSaveFailed), -1},
};
// The save and restore tables fill all eleven. g_sliders is indexed by box number, so a longer
// table needs a larger value here.
constexpr int kMaxBoxes = 11;
constexpr int kMaxBoxObjects = 60;
constexpr int kEditBytes = 41;  // the typed description with its cursor
// A screen column, not relative to the window: with the save window at x 40, a slot starts at 40 +
// 56 = 96 and its last column is 96 + 322 - 1 = 417.
constexpr int32_t kEditRightEdge = 417;
constexpr int32_t kSliderTrack = 120;
// The range of the list knob's top edge. At 311 the knob, 11 high, ends at 321, the last row
// ConfigHitTest() counts as track.
constexpr int32_t kListTop = 65, kListBottom = 311;
constexpr int32_t kKnobHeight = 11;
// Larger depths lie in front. While a description is typed, the selection at 996 lies over the
// slot's listed text at 995 and the edited text at 997 lies over both.
constexpr int32_t kBoxDepth = 11, kHighlightDepth = 17, kTrackDepth = 20, kKnobDepth = 21, kTextDepth = 995,
                  kSelectedEntryDepth = 996, kEditDepth = 997, kListFrameDepth = 15, kPressedDepth = 18;
// A pressed button or check box shows the reel after its image (its pressed look) for
// this many ticks.
constexpr int kPressTicks = 3;
constexpr int32_t kTrackReel = 26, kSliderKnobReel = 27, kCheckOnReel = 33, kCheckOffReel = 30, kListKnobReel = 0;

// ---- the conversation

int32_t g_mode;
// -1 means no polygon; for g_actor it is 0 that means none. ConvAction() tests the polygon first.
int32_t g_polygon = -1;
int32_t g_actor;
// An object number from the window's contents, or -1 or -2 for the two special answers
// ConvAction() maps.
int32_t g_choice;
// A request to place the window, carried out by the next HideConversation(0) while the
// conversation is open.
int g_reposition;
int g_hidden;

// ---- the configuration window shown

int32_t g_window = -1;
int32_t g_selected = -1;
int32_t g_pointed = -1;
int32_t g_firstListed;
// 1 while slot 0 of the save list is the blank line for a new save, which shifts the listed saves
// down by one slot; otherwise 0.
int32_t g_newSaveOffset;
int32_t g_saveCount;
int g_textEntry;
char g_edit[kEditBytes + 1];
std::string g_slotText[kListSlots];
// Set by ConfigEscape() and used up by ConfigWindowClosed(), which then returns to window 0.
int g_reopenOptions;
int32_t g_keptBox;  // what window 7 selects, and system variable 7
int32_t g_controlSlider = 6, g_controlToggle;

struct SliderRecord {
  DisplayObject* knob;
  int32_t start, end;  // the knob's track, relative to the window
};
// Indexed by box number, not by slider number; entries of other boxes keep a null knob.
SliderRecord g_sliders[kMaxBoxes];
// The slider being dragged: its box, where its knob is (relative to the window), and the
// arrow held (-1 left, 1 right, 0 the knob).
int32_t g_dragBox = -1;
int32_t g_dragKnob;
int g_dragArrow;
int32_t g_listKnob = kListTop;  // relative to the window

DisplayObject* g_boxObjects[kMaxBoxObjects];
int g_boxObjectCount;
DisplayObject* g_highlight;
DisplayObject* g_selection;
DisplayObject* g_editText;
DisplayObject* g_listKnobObject;
// The box animation: the pressed reel, the ticks it has still to show, and the action
// that follows it (0 none).
DisplayObject* g_pressed;
int g_pressTicks;
int32_t g_pressAction;

DisplayList* WindowList() { return PlayfieldList(1); }
const InventoryWindow& Record() { return *InventoryWindowRecord(kConfigWindow); }
const ConfigWindowDescriptor& Shown() { return kWindows[g_window >= 0 ? g_window : 0]; }
bool ListWindow() { return g_window == 1 || g_window == 2; }

void PlaceAt(DisplayObject* o, int32_t left, int32_t top) {
  // MoveObject() takes a distance, so the target is turned into the difference from where the
  // object is now.
  if (o) MoveObject(o, left - ObjectLeft(o), top - ObjectTop(o));
}

// A rectangle of the background's colours, none before there is a background.
DisplayObject* Rectangle(int32_t colour, int32_t width, int32_t height, int32_t left, int32_t top, int32_t depth) {
  if (!BackgroundPaletteHandle()) return nullptr;
  DisplayObject* o = CreateSolidRectangle(BackgroundPaletteHandle(), static_cast<uint32_t>(colour), width, height);
  if (!o) return nullptr;
  SetObjectDepth(o, depth);
  InsertObject(WindowList(), o);
  PlaceAt(o, left, top);
  return o;
}

DisplayObject* WindowText(const char* text, int32_t x, int32_t y, int mode, int32_t depth) {
  if (!TagFont() || !text || !*text) return nullptr;
  DisplayObject* t = ObjectTextOut(WindowList(), text, GetTagColour(), x, y, TagFont(), mode);
  if (!t) return nullptr;
  // The text may consist of several linked parts, and each needs the depth. The list is sorted
  // afterwards because the parts were already in it when their depths changed.
  for (DisplayObject* o = t; o; o = o->nextPart) SetObjectDepth(o, depth);
  SortObjectList(WindowList());
  return t;
}

// The rightmost column over all parts of a text, or -1 when there is no text object.
int32_t RightEdge(const DisplayObject* text) {
  int32_t right = -1;
  for (const DisplayObject* o = text; o; o = o->nextPart) right = std::max(right, ObjectRight(o));
  return right;
}

void Remove(DisplayObject*& o) { RemoveWindowObject(o); }

// The text a box shows, in the shared text buffer for the language texts.
const char* BoxText(const ConfigBox& b) {
  // For TEXT_SLOT and TEXT_ID the result points into the shared buffer, which the next LoadText()
  // into it overwrites; AddBoxes() draws each text before it asks for another.
  switch (b.textKind) {
    case TEXT_OWN: return b.text >= 0 && b.text < kListSlots ? g_slotText[b.text].c_str() : "";
    case TEXT_SLOT: LoadText(SystemString(b.text), GetTextBuffer(), kTextBufferSize); return GetTextBuffer();
    case TEXT_ID: LoadText(b.text, GetTextBuffer(), kTextBufferSize); return GetTextBuffer();
  }
  return "";
}

// Stores the value only. A change of the music volume must also be applied, which SliderValue()
// does after calling this.
void SetSetting(ConfigSetting s, int32_t v) {
  switch (s) {
    case SET_MUSIC: Settings.musicVolume = v; break;
    case SET_EFFECTS: Settings.effectsVolume = v; break;
    case SET_VOICE: Settings.voiceVolume = v; break;
    case SET_CONTROL_SLIDER: g_controlSlider = v; break;
    case SET_CONTROL_TOGGLE: g_controlToggle = v; break;
    case SET_SWAP_BUTTONS: SwapButtons = v; break;
    case SET_TEXT_DELAY: SetTextSpeed(v); break;
    case SET_SUBTITLES: Settings.subtitles = v; break;
    case SET_NONE: break;
  }
}

// Takes over the object if there is room and says whether it did. An object beyond the limit is
// removed from the list at once, since no record would remain to remove it by later. At most 59
// are kept.
bool AddBoxObject(DisplayObject* o) {
  if (!o) return false;
  if (g_boxObjectCount >= kMaxBoxObjects - 1) {
    FatalError(27, "AddBoxes() - added too many icons");
    RemoveMultiPartObject(WindowList(), o);
    return false;
  }
  g_boxObjects[g_boxObjectCount++] = o;
  return true;
}

void RemoveBoxObjects() {
  for (int i = 0; i < g_boxObjectCount; ++i) Remove(g_boxObjects[i]);
  g_boxObjectCount = 0;
  // The knobs are also in g_boxObjects and went with the loop above, so here only the second
  // pointers to them are dropped.
  for (SliderRecord& s : g_sliders) s.knob = nullptr;
  Remove(g_highlight);
  // Without this, ConfigPointing() would take the mouse to be still on the same box and not draw
  // the removed highlight again.
  g_pointed = -1;
}

void RemoveSelection() {
  Remove(g_selection);
  Remove(g_editText);
}

// Scales a value to the 120-pixel track: 50 of 100 gives 60 pixels, and 6 of 18 gives 40. A
// maximum of 0 gives 0 instead of a division by zero.
int32_t KnobOffset(const ConfigBox& b, int32_t value) {
  return b.width > 0 ? value * kSliderTrack / b.width : 0;
}

void PlaceListKnob() {
  const InventoryWindow& w = Record();
  if (g_listKnobObject) PlaceAt(g_listKnobObject, w.x + 412, w.y + g_listKnob);
}

// The edit buffer drawn again at the selected slot.
void DrawEdit() {
  Remove(g_editText);
  if (g_selected < 0) return;
  const ConfigBox& b = Shown().boxes[g_selected];
  g_editText = WindowText(g_edit, Record().x + b.x + 2, Record().y + b.y + 4, TEXT_LEFT, kEditDepth);
}

// Closing must come first, as OpenWindow() does nothing while an inventory window is open.
void CloseAndOpen(int32_t window) {
  CloseInventory();
  OpenConfigWindow(window);
}

// Carries out a box's action number: 1 to 4 act on the window shown, 5 to 11 change to another
// window and 12 restarts. Other numbers, such as the sliders' 0 and 13, do nothing.
void DoAction(int32_t action) {
  switch (action) {
    case 1:
      SaveFromMenu();
      return;
    case 2: return RestoreFromMenu();
    case 3: Loop.quitRequest = 1; return;
    case 4: return CloseInventory();
    case 5: return CloseAndOpen(2);
    case 6: return CloseAndOpen(1);
    case 7: return CloseAndOpen(4);
    case 8: return CloseAndOpen(5);
    case 9: return CloseAndOpen(6);
    case 10: return CloseAndOpen(7);
    case 11: return CloseAndOpen(3);
    case 12:
      CloseInventory();
      Loop.restartRequest = 1;
      return;
  }
}

// The box animation starts: `reel` over box `b`, and `action` once it has shown.
void ShowPressed(const ConfigBox& b, int32_t reel, int32_t action) {
  Remove(g_pressed);
  g_pressed = WindowReelObject(reel, kPressedDepth, Record().x + b.x, Record().y + b.y);
  g_pressTicks = kPressTicks;
  g_pressAction = action;
}

void EndPress() {
  Remove(g_pressed);
  g_pressTicks = 0;
  g_pressAction = 0;
}

// The list starts at `first`; the boxes shown again and the selection moved by `select`.
void Relist(int32_t first, int32_t select) {
  FillSaveList(first);
  AddBoxes(1);
  SelectBox(std::clamp<int32_t>(select, 0, kListSlots - 1), 1);
}

// A box's value changed while its slider moves: the music hears it at once.
void SliderValue(int box, int32_t value) {
  const ConfigBox& b = Shown().boxes[box];
  // The box's width is the slider's largest value, so a held arrow stops at 0 or at that maximum.
  value = std::clamp<int32_t>(value, 0, b.width);
  if (value == ConfigSettingValue(b.value)) return;
  SetSetting(b.value, value);
  if (b.action == 13) SetMusicVolume();
}

}  // namespace

const ConfigWindowDescriptor& ConfigDescriptor(int32_t n) { return kWindows[std::clamp<int32_t>(n, 0, kConfigWindows - 1)]; }

int32_t ConfigSettingValue(ConfigSetting s) {
  switch (s) {
    case SET_MUSIC: return Settings.musicVolume;
    case SET_EFFECTS: return Settings.effectsVolume;
    case SET_VOICE: return Settings.voiceVolume;
    case SET_CONTROL_SLIDER: return g_controlSlider;
    case SET_CONTROL_TOGGLE: return g_controlToggle;
    case SET_SWAP_BUTTONS: return SwapButtons;
    case SET_TEXT_DELAY: return TextSpeed();
    case SET_SUBTITLES: return Settings.subtitles;
    case SET_NONE: break;
  }
  return 0;
}

// ---- the conversation window

void SetConversation(int32_t mode, int32_t polygon, int32_t actor) {
  // The title comes from the polygon's tag if there is a polygon, otherwise from the tagged actor.
  // The window itself isn't moved here; that waits for HideConversation(0).
  g_mode = mode;
  g_polygon = polygon;
  g_actor = actor;
  int32_t title = -1;
  if (polygon != -1) {
    int32_t x, y;
    GetPolyTag(polygon, &title, &x, &y);
  } else {
    title = TaggedActorText(actor);
  }
  SetInventoryTitle(kConversationWindow, title);
  g_reposition = 1;
}

int32_t ConversationChoice() { return g_choice; }

// Turns the index of an icon into the choice and tells the source of the conversation. Index -3
// becomes choice -2 and -2 becomes -1; -1 and indexes past the contents are dropped without an
// event. The choice is stored before the event is sent, so ConversationChoice() already gives the
// new one to code the event runs.
void ConvAction(int32_t index) {
  if (!ConversationIsOpen()) {
    FatalError(27, "ConvAction() - not conv. window!");
    return;
  }
  if (index == -3) {
    g_choice = -2;
  } else if (index == -2) {
    g_choice = -1;
  } else if (index == -1) {
    return;
  } else {
    const InventoryWindow* w = InventoryWindowRecord(kConversationWindow);
    if (index < 0 || index >= w->count) return;
    g_choice = w->contents[index];
  }
  // A window opened without a source has no code to tell.
  if (g_polygon != -1)
    PolygonEvent(g_polygon, EVENT_CONVERSATION, g_actor, 0, 0);
  else if (g_actor)
    ActorEvent(g_actor, EVENT_CONVERSATION, 0, 0);
}

int ConversationHidden() { return g_hidden; }
void RepositionConversation() { g_reposition = 1; }

namespace {
// The window near its source: above or below the actor, or at the mode's height, kept
// within the margins.
void PlaceConversation() {
  const InventoryWindow& w = *InventoryWindowRecord(kConversationWindow);
  // The reference point when there is no actor: the middle column of the 640-pixel screen. An
  // actor's own position is in playfield coordinates, so the scroll offset is taken off.
  int32_t refX = 320, refY = 216;
  if (g_actor) {
    int32_t vx = 0, vy = 0;
    GetPlayfieldPosition(0, &vx, &vy);
    GetActorMidTop(g_actor, &refX, &refY);
    refX -= vx;
    refY -= vy;
  }
  int32_t y = w.y;
  // Mode 0 goes above the reference point, modes 1 and 3 to fixed heights from the system
  // variables; another mode keeps the present height.
  switch (g_mode) {
    case 0: y = refY - SystemVar(5); break;
    case 1: y = SystemVar(2); break;
    case 3: y = SystemVar(1); break;
  }
  const RECT bg = InventoryBackground(kConversationWindow);
  // Shifts the window so that its background is centred on refX. With w.x 100 and a background
  // from 100 to 299, whose middle is 199, a refX of 320 gives x = 221 and a background from 221 to
  // 420.
  int32_t x = w.x + refX - (bg.left + bg.right) / 2;
  // The background's edges as offsets from the window's origin, which stay right for whatever x
  // and y are chosen below.
  const int32_t left = bg.left - w.x, right = bg.right - w.x, bottom = bg.bottom - w.y;
  const int32_t margin = SystemVar(3), edge = SystemVar(4);
  if (x + right > 640 - margin) x = 640 - margin - right;
  // Tested after the right side, so a background too wide for both margins keeps the left one.
  if (x + left < margin) x = margin - left;
  // No room above the actor: the window goes below its feet instead, SystemVar(6) pixels down.
  if (g_mode == 0 && g_actor && y < edge) {
    int32_t vx = 0, vy = 0;
    GetPlayfieldPosition(0, &vx, &vy);
    y = GetActorBottom(g_actor) - vy + SystemVar(6);
  }
  // The last word on the height, for every mode, so the bottom edge is kept even if the choice
  // above went lower.
  if (y + bottom > kTextScreenHeight - edge) y = kTextScreenHeight - edge - bottom;
  // The distances are measured from the recorded position, so the objects move before the record
  // gets the new one.
  MoveInventoryObjects(x - w.x, y - w.y);
  SetInventoryPosition(kConversationWindow, x, y);
}
}  // namespace

// Hiding shifts the window's objects 1280 pixels, two screen widths, to the right instead of
// removing them. g_hidden keeps a repeated call from shifting them again. Showing undoes the
// shift, then carries out a waiting reposition, and last tells the pointing code where the mouse
// is, as the window under it has changed.
void HideConversation(int hide) {
  if (!ConversationIsOpen()) {
    g_hidden = 0;
    return;
  }
  if (hide) {
    if (!g_hidden) MoveInventoryObjects(1280, 0);
    g_hidden = 1;
    return;
  }
  const bool was = g_hidden;
  g_hidden = 0;
  if (was) {
    // A redraw asked for in the meantime takes the place of the shift back; doing both would move
    // the objects once too often.
    if (InventoryRedrawRequested())
      RedrawInventoryNow();
    else
      MoveInventoryObjects(-1280, 0);
  }
  if (g_reposition) {
    g_reposition = 0;
    PlaceConversation();
  }
  POINT mouse;
  if (GetMousePos(&mouse)) InventoryPointing(mouse);
}

// ---- the configuration windows

namespace {
// Does nothing while an inventory window is open. g_window is set before FillSaveList(), which
// looks at it to decide on the new-save line, and the list is filled before the window opens,
// because AddBoxes() draws from it.
void OpenWindow(int32_t n) {
  if (InventoryWindowState() != kNoWindow) return;
  const ConfigWindowDescriptor& d = kWindows[n];
  const int32_t title = n == kSaveFailedWindow ? kSaveFailedText : d.title >= 0 ? SystemString(d.title) : -1;
  DeclareConfigWindow(d.columns, d.rows, d.x, d.y, title);
  g_window = n;
  g_textEntry = n == 1;
  if (ListWindow()) FillSaveList(0);
  // Puts the cursor on the first button of the quit and restart windows: with the window at 196,
  // 53 the point is 164, 100 inside it, and that button covers 140 to 184 across and 78 to 119
  // down.
  if (n == 3 || n == 4) SetCursorScreenPosition(360, 153);
  if (n == kConfigFrameWindow) {
    OpenConfigFrame();
    return;
  }
  if (GetHeldObject() != -1) RemoveHeldImage();
  OpenInvWindow(kConfigWindow);
  // Comes after the opening, since ConfigWindowOpened() clears the selection and the rectangle is
  // drawn at the window's place.
  if (ListWindow()) SelectBox(0, 1);
  if (n == 7) SelectBox(g_keptBox, 1);
  POINT mouse;
  if (GetMousePos(&mouse)) InventoryPointing(mouse);
}
}  // namespace

void OpenConfigWindow(int32_t n) {
  if (n >= 0 && n < kConfigWindows) OpenWindow(n);
}

void ShowSaveFailed() { OpenWindow(kSaveFailedWindow); }

int32_t ConfigWindowNumber() { return InventoryWindowState() == kNoWindow ? -1 : g_window; }

// Reads the save list again and fills the slots from save number `first` on. In the save window,
// at the top of the list and with room for another file, slot 0 is left blank for a new save: slot
// 1 then shows save 0. With first 3 there is no blank line and slot 0 shows save 3.
void FillSaveList(int32_t first) {
  g_saveCount = ListSaveFiles();
  first = std::clamp<int32_t>(first, 0, kMaxListFirst);
  g_firstListed = first;
  g_newSaveOffset = first == 0 && g_saveCount < kMaxSaveFiles && g_window == 1 ? 1 : 0;
  for (int slot = 0; slot < kListSlots; ++slot) {
    const char* d = SaveDescription(first + slot - g_newSaveOffset, 1);
    g_slotText[slot] = d && !(g_newSaveOffset && slot == 0) ? d : "";
  }
}

// Everything needed is copied before CloseInventory(), because closing resets g_selected. The
// selected slot maps to a save by the same rule as in FillSaveList(): slot 3 at the top of a list
// with a blank line is save 2. When no name is found, null is passed for it.
void SaveFromMenu() {
  const bool selected = g_selected >= 0;
  std::string description = g_edit;
  // Takes off the cursor, and only that one character, so an underscore the player typed at the
  // end stays.
  if (!description.empty() && description.back() == '_') description.pop_back();
  const char* listed = selected ? SaveDescription(g_selected + g_firstListed - g_newSaveOffset, 0) : nullptr;
  const std::string name = listed ? listed : "";
  CloseInventory();
  if (selected) RequestSave(name.empty() ? nullptr : name.c_str(), description.c_str());
}

void RestoreFromMenu() {
  // No new-save offset is needed, as that line exists only in the save window. An empty slot or no
  // selection just closes the window.
  const int32_t number = g_selected + g_firstListed;
  if (g_selected < 0 || number >= ListSaveFiles()) return CloseInventory();
  RemoveSelection();
  g_selected = -1;
  RequestRestore(number);
}

// The old selection and the text input handler go first, so an index that isn't a slot leaves
// nothing selected and no typing active. `force` redraws the same slot after its text or the
// window has changed.
void SelectBox(int32_t index, int force) {
  if (index == g_selected && !force) return;
  RemoveSelection();
  SetTextInputHandler(nullptr);
  g_selected = -1;
  // Kept before the test of the box type, so the number is remembered although window 7 has no
  // slots to select.
  if (g_window == 7) g_keptBox = index;
  const ConfigWindowDescriptor& d = Shown();
  if (index < 0 || index >= d.boxCount || d.boxes[index].type != BOX_SLOT) return;
  g_selected = index;
  const ConfigBox& b = d.boxes[index];
  const InventoryWindow& w = Record();
  g_selection = Rectangle(GetTranslucentTopIndex(), b.width, b.height, w.x + b.x, w.y + b.y,
                          g_textEntry ? kSelectedEntryDepth : kHighlightDepth);
  if (!g_textEntry) return;
  // The text is cut to 40 characters; with the cursor and the terminating zero it fills the 42
  // bytes of g_edit exactly.
  const std::string text = g_newSaveOffset && index == 0 ? "" : g_slotText[index].substr(0, kEditBytes - 1);
  std::snprintf(g_edit, sizeof g_edit, "%s_", text.c_str());
  DrawEdit();
  SetTextInputHandler(ConfigTextInput);
}

int32_t SelectedBox() { return g_selected; }
int32_t FirstListed() { return g_firstListed; }
int32_t NewSaveOffset() { return g_newSaveOffset; }
const char* ListSlotText(int slot) { return slot >= 0 && slot < kListSlots ? g_slotText[slot].c_str() : ""; }
const char* EditBuffer() { return g_edit; }

// Edits the description in place, with '_' as its last character for the cursor. It returns 1 for
// the two keys it leaves to others and 0 for the rest, including characters it refuses.
int ConfigTextInput(int character) {
  if (character == 13 || character == 27) return 1;  // Enter and Escape are the player's events
  if (character == 0 || !g_textEntry || g_selected < 0) return 0;
  size_t length = std::strlen(g_edit);  // the cursor included
  if (character == 8) {
    // A length of 1 is the cursor alone, so there is nothing to delete. Otherwise the cursor moves
    // back over the last character: "ab_" becomes "a_".
    if (length > 1) {
      g_edit[length - 2] = '_';
      g_edit[length - 1] = 0;
    }
  } else {
    // A space is taken only after another character, so a description can't begin with one; other
    // characters need an image in the tag font.
    const bool drawable = character == ' ' ? length > 1 : CharacterHasImage(TagFont(), character) != 0;
    if (!drawable || length >= kEditBytes) return 0;
    g_edit[length - 1] = static_cast<char>(character);
    g_edit[length] = '_';
    g_edit[length + 1] = 0;
    DrawEdit();
    // Widths differ by character, so the new one is drawn and measured first, and taken back if
    // the text passes the slot's edge. The DrawEdit() below then shows the shortened text.
    if (g_editText && RightEdge(g_editText) > kEditRightEdge) {
      g_edit[length - 1] = '_';
      g_edit[length] = 0;
    }
  }
  DrawEdit();
  return 0;
}

// x and y are relative to the window. The result is a box number, with a HIT_ flag added for a
// slider's part, or one of the list slider's codes, or -1. With `sliders` 0 the box sliders are
// never hit, so plain clicks and pointing pass them by and only ConfigStartDrag() finds them.
int32_t ConfigHitTest(int32_t x, int32_t y, int sliders) {
  const ConfigWindowDescriptor& d = Shown();
  const InventoryWindow& w = Record();
  // Knobs come before the arrows because they can touch: at value 0 a knob is placed at b.x + 25,
  // which is also the left arrow's last column.
  if (sliders)
    for (int i = 0; i < d.boxCount; ++i) {
      const DisplayObject* k = d.boxes[i].type == BOX_SLIDER ? g_sliders[i].knob : nullptr;
      if (k && x + w.x >= ObjectLeft(k) && x + w.x <= ObjectRight(k) && y + w.y >= ObjectTop(k) &&
          y + w.y <= ObjectBottom(k))
        return i | HIT_KNOB;
    }
  for (int i = 0; i < d.boxCount; ++i) {
    const ConfigBox& b = d.boxes[i];
    switch (b.type) {
      case BOX_IMAGE4:
      case BOX_IMAGE5:
      case BOX_CHECK:
      case BOX_TOGGLE:
        if (x > b.x && x < b.x + b.width && y > b.y && y < b.y + b.height) return i;
        break;
      case BOX_SLIDER:
        if (!sliders || y < b.y + 2 || y > b.y + 15) break;
        if (x >= b.x + 4 && x <= b.x + 25) return i | HIT_LEFT_ARROW;
        if (x >= b.x + 173 && x <= b.x + 194) return i | HIT_RIGHT_ARROW;
        break;
      default:
        if (b.textKind != TEXT_NONE && x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return i;
    }
  }
  if (d.listSlider && x >= 412 && x <= 424) {
    if (y >= 47 && y <= 64) return HIT_LIST_UP;
    if (y >= 65 && y <= 321) {
      // The track is split by the knob's present place. With the knob at 65, rows 65 to 75 are the
      // knob, 76 to 321 page down, and no row pages up.
      if (y < g_listKnob) return HIT_LIST_PAGE_UP;
      if (y < g_listKnob + kKnobHeight) return HIT_LIST_KNOB;
      return HIT_LIST_PAGE_DOWN;
    }
    if (y >= 322 && y <= 338) return HIT_LIST_DOWN;
  }
  return -1;
}

void ActivateBox(int32_t code, int doubleClick) {
  const ConfigWindowDescriptor& d = Shown();
  switch (code) {
    case HIT_LIST_PAGE_DOWN:
      // A page is eight lines of the nine, so one line of the old page stays in view.
      // FillSaveList() clamps a step past the end.
      if (ListWindow() && g_firstListed <= kMaxListFirst - 1) Relist(g_firstListed + 8, 8);
      return;
    case HIT_LIST_PAGE_UP:
      if (ListWindow() && g_firstListed > 0) Relist(g_firstListed - 8, 0);
      return;
    case HIT_LIST_DOWN:
      // The selection moves against the scroll to stay on its entry: in the restore list, slot 4
      // from first 2 and slot 3 from first 3 are both save 6. Relist() clamps it when the entry
      // leaves the list.
      if (ListWindow() && g_firstListed < kMaxListFirst) Relist(g_firstListed + 1, g_selected - 1);
      return;
    case HIT_LIST_UP:
      if (ListWindow() && g_firstListed > 0) Relist(g_firstListed - 1, g_selected + 1);
      return;
  }
  if (code < 0 || code >= d.boxCount) return;
  const ConfigBox& b = d.boxes[code];
  switch (b.type) {
    case BOX_SLOT:
      if (!doubleClick) return SelectBox(code, 0);
      // Selecting must come before the action, since saving and restoring work from g_selected.
      SelectBox(code, 0);
      return DoAction(b.action);
    case BOX_TEXT1:
    case BOX_TEXT2:
    case BOX_TEXT3: return DoAction(b.action);
    case BOX_IMAGE4:
    case BOX_IMAGE5:
      // The action waits for the press to show.
      if (g_pressTicks) return;
      ShowPressed(b, b.image + 1, b.action);
      return;
    case BOX_CHECK: {
      if (g_pressTicks) return;
      // Taken before the setting changes, so the pressed look belongs to the image that was
      // clicked.
      const int32_t pressed = (ConfigSettingValue(b.value) ? kCheckOnReel : kCheckOffReel) + 1;
      SetSetting(b.value, ConfigSettingValue(b.value) ? 0 : 1);
      const int32_t kept = g_selected;
      AddBoxes(0);
      if (kept >= 0) SelectBox(kept, 1);
      // The old image's pressed look covers the new image until the press is over.
      ShowPressed(b, pressed, 0);
      return;
    }
    case BOX_TOGGLE:
      if (!doubleClick) return;
      SetSetting(b.value, ConfigSettingValue(b.value) == 1 ? 0 : 1);
      AddBoxes(0);
      return;
  }
}

// Builds the boxes' objects again from the present settings and list texts, so callers change
// those first. Mode 1 also sets the list knob from g_firstListed; mode 0 leaves it alone, which
// ListSlider() needs while the player drags it.
void AddBoxes(int mode) {
  RemoveBoxObjects();
  const ConfigWindowDescriptor& d = Shown();
  const InventoryWindow& w = Record();
  for (int i = 0; i < d.boxCount; ++i) {
    const ConfigBox& b = d.boxes[i];
    const int32_t x = w.x + b.x, y = w.y + b.y;
    auto label = [&] { AddBoxObject(WindowText(BoxText(b), x - 4, y - 1, TEXT_RIGHT, kTextDepth)); };
    switch (b.type) {
      case BOX_IMAGE4:
      case BOX_IMAGE5: AddBoxObject(WindowReelObject(b.image, kBoxDepth, x, y)); break;
      case BOX_SLIDER: {
        AddBoxObject(WindowReelObject(kTrackReel, kTrackDepth, x, y));
        DisplayObject* knob =
            WindowReelObject(kSliderKnobReel, kKnobDepth, x + KnobOffset(b, ConfigSettingValue(b.value)) + 25, y);
        // Recorded only if AddBoxObject() kept it; otherwise the knob was removed and the pointer
        // would be stale.
        if (AddBoxObject(knob)) g_sliders[i].knob = knob;
        g_sliders[i].start = b.x + 25;
        g_sliders[i].end = b.x + 25 + kSliderTrack;
        label();
        break;
      }
      case BOX_CHECK:
        AddBoxObject(WindowReelObject(ConfigSettingValue(b.value) ? kCheckOnReel : kCheckOffReel, kBoxDepth, x, y));
        label();
        break;
      case BOX_TOGGLE:
        AddBoxObject(WindowReelObject(ConfigSettingValue(b.value) == 1 ? b.image : b.image + 1, kBoxDepth, x, y));
        label();
        break;
      default:
        if (b.textKind == TEXT_NONE) break;
        AddBoxObject(Rectangle(GetTranslucentIndex(), b.width, b.height, x, y, kBoxDepth));
        if (b.type == BOX_SLOT)
          AddBoxObject(WindowText(BoxText(b), x + 2, y + 4, TEXT_LEFT, kTextDepth));
        else
          AddBoxObject(WindowText(BoxText(b), x + b.width / 2, y + 4, TEXT_CENTRE, kTextDepth));
    }
  }
  if (d.listSlider && mode == 1) {
    // Spreads the first line's range over the 246 pixels of travel: 0 gives 65 and kMaxListFirst
    // gives 311.
    g_listKnob = kListTop + g_firstListed * (kListBottom - kListTop) / kMaxListFirst;
    PlaceListKnob();
  }
}

// `motion` means two things: at the start it is the code from ConfigHitTest(), a box number in the
// low 16 bits with a flag for the part hit; while moving it is the distance in pixels since the
// last call.
void ConfigSlider(int32_t motion, int phase) {
  const ConfigWindowDescriptor& d = Shown();
  switch (phase) {
    case SLIDER_START: {
      const int32_t box = motion & 0xFFFF;
      if (box < 0 || box >= d.boxCount || d.boxes[box].type != BOX_SLIDER || !g_sliders[box].knob) return;
      g_dragBox = box;
      g_dragArrow = motion & HIT_LEFT_ARROW ? -1 : motion & HIT_RIGHT_ARROW ? 1 : 0;
      g_dragKnob = ObjectLeft(g_sliders[box].knob) - Record().x;
      SetInventoryDrag(DRAG_BOX_SLIDER);
      return;
    }
    case SLIDER_MOVE: {
      // A held arrow doesn't follow the mouse; ConfigWindowTick() steps it.
      if (g_dragBox < 0 || g_dragArrow) return;
      const SliderRecord& s = g_sliders[g_dragBox];
      const int32_t knob = std::clamp(g_dragKnob + motion, s.start, s.end);
      if (knob == g_dragKnob) return;
      g_dragKnob = knob;
      if (s.knob) PlaceAt(s.knob, Record().x + knob, ObjectTop(s.knob));
      // The reverse of KnobOffset(), rounded down: 60 pixels along a track for 0 to 100 give 50.
      SliderValue(g_dragBox, (knob - s.start) * d.boxes[g_dragBox].width / kSliderTrack);
      return;
    }
    case SLIDER_END:
      g_dragBox = -1;
      g_dragArrow = 0;
      // Sets the knob where its value belongs. On a track for 0 to 18, a knob let go at 45 pixels
      // stands for 6 and jumps back to 40.
      AddBoxes(0);
      if (g_window == 7) SelectBox(g_keptBox, 1);
      return;
  }
}

void ListSlider(int32_t motion, int phase) {
  if (phase == SLIDER_START) {
    SetInventoryDrag(DRAG_LIST_SLIDER);
    return;
  }
  if (phase != SLIDER_MOVE) return;
  g_listKnob = std::clamp(g_listKnob + motion, kListTop, kListBottom);
  PlaceListKnob();
  // The reverse of the placing in AddBoxes(), rounded down, so several knob positions share one
  // first line and the list is rebuilt only when that line changes.
  const int32_t first = (g_listKnob - kListTop) * kMaxListFirst / (kListBottom - kListTop);
  if (first == g_firstListed) return;
  const int32_t moved = first - g_firstListed;
  const int32_t selected = g_selected;
  FillSaveList(first);
  AddBoxes(0);
  // Moves the selection against the scroll: when the first line goes from 2 to 5, slot 6 becomes
  // slot 3. An entry that leaves the list gives way to the nearest slot.
  if (selected >= 0) SelectBox(std::clamp<int32_t>(selected - moved, 0, kListSlots - 1), 1);
}

int32_t ConfigurationBox() { return g_keptBox; }

// ---- what the inventory machinery asks

void ConfigWindowInput(int event, POINT point) {
  const InventoryWindow& w = Record();
  switch (event) {
    case 1:
    case 3: return ActivateBox(ConfigHitTest(point.x - w.x, point.y - w.y, 0), event == 3);
    case 7: return ActivateBox(HIT_LIST_PAGE_UP, 0);
    case 8: return ActivateBox(HIT_LIST_PAGE_DOWN, 0);
    case 9:
    case 10:
      if (ListWindow()) Relist(event == 9 ? 0 : kMaxListFirst, g_selected);
      return;
  }
}

void ConfigPointing(POINT point) {
  const InventoryWindow& w = Record();
  const int32_t box = ConfigHitTest(point.x - w.x, point.y - w.y, 0);
  // The highlight is replaced only when the mouse changes boxes, not on every movement.
  if (box == g_pointed) return;
  Remove(g_highlight);
  g_pointed = box;
  const ConfigWindowDescriptor& d = Shown();
  if (box < 0 || box >= d.boxCount) return;
  const ConfigBox& b = d.boxes[box];
  const int32_t x = w.x + b.x, y = w.y + b.y;
  switch (b.type) {
    case BOX_TEXT1:
      // This kind of box lights up only while a slot is selected.
      if (g_selected < 0) break;
      [[fallthrough]];
    case BOX_TEXT2:
    case BOX_TEXT3: g_highlight = Rectangle(GetTranslucentTopIndex(), b.width, b.height, x, y, kHighlightDepth); break;
    case BOX_IMAGE4:
    case BOX_IMAGE5: g_highlight = WindowReelObject(b.image + 2, kHighlightDepth, x, y); break;
    case BOX_CHECK:
      g_highlight =
          WindowReelObject((ConfigSettingValue(b.value) ? kCheckOnReel : kCheckOffReel) + 2, kHighlightDepth, x, y);
      break;
  }
}

void ConfigStartDrag(POINT point) {
  const InventoryWindow& w = Record();
  const int32_t code = ConfigHitTest(point.x - w.x, point.y - w.y, 1);
  if (code == HIT_LIST_KNOB) return ListSlider(0, SLIDER_START);
  // The sign is tested first, because in a negative code such as -1 the flag bits would be set
  // too.
  if (code >= 0 && code & (HIT_KNOB | HIT_LEFT_ARROW | HIT_RIGHT_ARROW)) ConfigSlider(code, SLIDER_START);
}

namespace {
void ShowAcross(DisplayObject* piece, int32_t width) {
  if (piece) piece->shownWidth = width;
}
void ShowDown(DisplayObject* piece, int32_t height) {
  if (piece) piece->shownHeight = height;
}
}  // namespace

void ConfigWindowBuilt() {
  const InventoryWindow& w = Record();
  if (Shown().listSlider && WindowFilm()) {
    // The first corner is measured to place the rest: the others lie W + 312 to the right and H +
    // 208 down, so 246 is the top offset of 38 plus the gap of 208.
    DisplayObject* corner = AddWindowFramePiece(19, w.x + 30, w.y + 38);
    const int32_t W = corner ? ObjectRight(corner) - ObjectLeft(corner) + 1 : 0;
    const int32_t H = corner ? ObjectBottom(corner) - ObjectTop(corner) + 1 : 0;
    AddWindowFramePiece(36, w.x + 30 + W + 312, w.y + 38);
    AddWindowFramePiece(17, w.x + 30, w.y + H + 246);
    AddWindowFramePiece(18, w.x + 30 + W + 312, w.y + H + 246);
    // The edges' reels are those of a seven-column, five-row frame, longer than the
    // gaps between these corners: each is cut off where the far corner starts.
    for (int32_t top : {w.y + 38, w.y + H + 246}) ShowAcross(AddWindowFramePiece(11, w.x + 30 + W, top), 312);
    for (int32_t left : {w.x + 30, w.x + 30 + W + 312}) ShowDown(AddWindowFramePiece(4, left, w.y + 38 + H), 208);
    AddWindowFramePiece(4, w.x + 412, w.y + kListTop);
    // The knob must exist before AddBoxes(1) below, which moves it to the place for the first line
    // listed.
    Remove(g_listKnobObject);
    g_listKnobObject = WindowReelObject(kListKnobReel, kListFrameDepth, w.x + 412, w.y + g_listKnob);
  }
  AddBoxes(1);
}

void RemoveConfigObjects() {
  Remove(g_pressed);  // a rebuilt window still carries out the pressed button's action
  RemoveBoxObjects();
  RemoveSelection();
  Remove(g_listKnobObject);
}

void ConfigWindowTick() {
  if (g_pressTicks && --g_pressTicks == 0) {
    const int32_t action = g_pressAction;
    // Clears the press before acting, since the action may open another window; that is why the
    // action was copied first.
    EndPress();
    if (action) DoAction(action);
    // The action may have closed the window, and the drag below needs its boxes.
    if (!ConfigIsOpen()) return;
  }
  if (InventoryDragMode() != DRAG_BOX_SLIDER || g_dragBox < 0 || !g_dragArrow) return;
  const ConfigBox& b = Shown().boxes[g_dragBox];
  // A held arrow changes the value by one step each tick, the step being in the box's height:
  // music at 50 goes to 52, and its knob to 62 pixels along the track.
  SliderValue(g_dragBox, ConfigSettingValue(b.value) + g_dragArrow * b.height);
  const SliderRecord& s = g_sliders[g_dragBox];
  if (s.knob) PlaceAt(s.knob, Record().x + s.start + KnobOffset(b, ConfigSettingValue(b.value)), ObjectTop(s.knob));
}

void ConfigWindowOpened() {
  EndPress();
  g_selected = -1;
  g_pointed = -1;
  g_dragBox = -1;
  g_reopenOptions = 0;
}

void ConfigWindowClosed() {
  EndPress();
  g_selected = -1;
  g_dragBox = -1;
  if (!g_reopenOptions) return;
  // Cleared before the options open, so closing those later doesn't open them again.
  g_reopenOptions = 0;
  OpenConfigWindow(0);
}

void ConfigEscape() {
  // Only notes the wish; the window opens from ConfigWindowClosed(). Leaving window 0 itself sets
  // nothing, otherwise the options could not be left this way.
  if (g_window != 0) g_reopenOptions = 1;
}

void ResetConfigWindows() {
  // The display objects went with the pool; only their records are forgotten.
  g_boxObjectCount = 0;
  for (SliderRecord& s : g_sliders) s = SliderRecord{};
  g_highlight = g_selection = g_editText = g_listKnobObject = g_pressed = nullptr;
  g_pressTicks = 0;
  g_pressAction = 0;
  g_mode = 0;
  g_polygon = -1;
  g_actor = 0;
  g_choice = 0;
  g_reposition = 0;
  g_hidden = 0;
  g_window = -1;
  g_selected = g_pointed = g_dragBox = -1;
  g_firstListed = g_newSaveOffset = g_saveCount = 0;
  g_textEntry = 0;
  g_edit[0] = 0;
  for (std::string& s : g_slotText) s.clear();
  g_reopenOptions = 0;
  g_keptBox = 0;
  // The same starting values as at the definitions, which must be changed together. The volumes
  // and subtitles in Settings are left as they are.
  g_controlSlider = 6;
  g_controlToggle = 0;
  g_listKnob = kListTop;
}
