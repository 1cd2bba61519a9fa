// The inventory objects, the four windows that show them (the conversation window,
// INV_1, INV_2 and the configuration window), the held object, and the input and
// layout of an open window.
#pragma once

#include <cstdint>

#include "host/windows.h"
#include "platform/DataHandles.h"

constexpr int kInventoryWindows = 4;
constexpr int kConversationWindow = 0;
constexpr int kConfigWindow = 3;
constexpr int kMaxContents = 150;
constexpr int kMaxPermanentIcons = 10;
constexpr int kInventoryStateBytes = 2704;
constexpr int32_t EVENT_TAKE = 7;
constexpr int32_t EVENT_DROP = 8;
// Window states.
constexpr int kNoWindow = 1;
constexpr int kWindowOpen = 2;
constexpr int kConfigFrameShown = 3;  // the full-screen configuration frame
// Flag bits of an object record.
constexpr int32_t OBJECT_USED_ON_ICON = 1 << 0;
constexpr int32_t OBJECT_ONLY_INV1 = 1 << 1;
constexpr int32_t OBJECT_ONLY_INV2 = 1 << 2;
constexpr int32_t OBJECT_HOME_INV1 = 1 << 3;
constexpr int32_t OBJECT_HOME_INV2 = 1 << 4;
constexpr int32_t OBJECT_PERMANENT = 1 << 5;
constexpr int32_t OBJECT_PERMANENT_LAST = 1 << 6;

struct InventoryObjectRecord {
  int32_t id;
  DataHandle film;
  DataHandle code;
  int32_t flags;
};

// One window record, in the order the saved block keeps its 169 words.
struct InventoryWindow {
  int32_t minColumns, minRows, maxColumns, maxRows, columns, rows;
  int32_t contents[kMaxContents];
  int32_t count;
  int32_t firstShown;
  int32_t x, y;
  int32_t otherX, otherY;
  int32_t maxContents;
  int32_t title;
  int32_t resizable, movable;
  int32_t savedColumns, savedRows;
  int32_t toggled;
};

// Drag modes.
enum InventoryDrag {
  DRAG_NONE = 0, DRAG_MOVE = 1, DRAG_SLIDER = 2, DRAG_RESIZE_FIRST = 3, DRAG_RESIZE_LAST = 10, DRAG_LIST_SLIDER = 11,
  DRAG_BOX_SLIDER = 12,
};
// Hit zones of an open window.
enum InventoryZone {
  ZONE_OUTSIDE = 0, ZONE_TITLE = 1, ZONE_CONTENTS = 2, ZONE_TOP_LEFT = 3, ZONE_TOP_RIGHT = 4, ZONE_BOTTOM_LEFT = 5,
  ZONE_BOTTOM_RIGHT = 6, ZONE_TOP = 7, ZONE_BOTTOM = 8, ZONE_LEFT = 9, ZONE_RIGHT = 10, ZONE_SLIDE_UP = 11,
  ZONE_ABOVE_KNOB = 12, ZONE_KNOB = 13, ZONE_BELOW_KNOB = 14, ZONE_SLIDE_DOWN = 15,
};

// ---- objects
// `records`: count records of 16 bytes. The windows keep their contents.
void SetInventoryObjects(const uint8_t* records, int count);
const InventoryObjectRecord* InventoryObject(int32_t id);
void SetObjectIcon(int32_t id, DataHandle film);
// The permanent icons, bit-6 ones last.
int PermanentIconCount();
int32_t PermanentIcon(int i);

// ---- windows
// `eight`: title, maximum contents, minimum columns, minimum rows, start columns, start
// rows, maximum columns, maximum rows.
void DeclareInventory(int32_t window, const int32_t* eight);
// `six`: minimum columns, minimum rows, start columns, start rows, maximum columns, rows.
void SetInvSize(int32_t window, const int32_t* six);
int32_t GetInvLimit(int32_t window);
void SetInvLimit(int32_t window, int32_t limit);
void AddToInventory(int32_t target, int32_t id);
int RemoveFromInventory(int32_t window, int32_t id);
int32_t InventoryOfObject(int32_t id);
int ObjectInWindow(int32_t id, int32_t window);
const InventoryWindow* InventoryWindowRecord(int32_t window);

// ---- the held object
void SetHeldObject(int32_t id);
int32_t GetHeldObject();
void LoseObject(int32_t id);

// ---- the open window
void DeclareWindowFilm(DataHandle film);
// The interface film the window frames come from.
DataHandle WindowFilm();
void OpenInvWindow(int32_t window);
void CloseInventory();
int InventoryIsOpen();
int ConversationIsOpen();
int ConfigIsOpen();
int32_t OpenWindowNumber();
int32_t ActedObject();
int InventoryDragMode();
// The hit zone of a screen point in the open window (0 when none is open).
int InventoryZone(POINT point);
// The contents index of the icon drawn under a screen point, -1 none.
int InventoryIconAt(POINT point);
// The object whose icon is drawn under a screen point, -1 none; `iconPoint` the middle
// of the icon's top edge.
int32_t InventoryIconUnder(POINT point, POINT* iconPoint);
// Whether the open window's slider is up, and its knob's offset below the window's top.
int InventoryHasSlider();
int32_t InventoryKnob();
void InventoryInput(int event, POINT point);
void InventoryMotionX(int32_t dx);
void InventoryMotionY(int32_t dy);
// The pointer moved without a drag, to a screen point.
void InventoryPointing(POINT point);
// The outline of a resize in progress: its width and height.
void InventoryOutline(int32_t* width, int32_t* height);
// The window's background rectangle, in screen coordinates.
RECT InventoryBackground(int32_t window);
// The open window's frame, background, title and icons, from the interface film's reels
// and the icon films, in the interface playfield.
void ConstructInventory();
void CheckPosition();
void AdjustTop();
void SlideSlider();

// ---- for the conversation and configuration windows
struct DisplayObject;
// Window record 3 takes a configuration window's fixed size, place and title.
void DeclareConfigWindow(int32_t columns, int32_t rows, int32_t x, int32_t y, int32_t title);
// Window record 3 built as a frame alone, in window state 3.
void OpenConfigFrame();
void SetInventoryTitle(int32_t window, int32_t title);
void SetInventoryPosition(int32_t window, int32_t x, int32_t y);
int InventoryWindowState();
void SetInventoryDrag(int mode);
// A reel of the interface film (its first frame) at a screen position and depth in the
// window playfield; none without the film.
DisplayObject* WindowReelObject(int32_t reel, int32_t depth, int32_t left, int32_t top);
// A frame piece of the open window, removed with the frame.
DisplayObject* AddWindowFramePiece(int32_t reel, int32_t left, int32_t top);
void RemoveWindowObject(DisplayObject*& object);
// Every frame piece, the title, the knob and the icons move by (dx, dy).
void MoveInventoryObjects(int32_t dx, int32_t dy);
int InventoryRedrawRequested();
// What the inventory process does for a redraw request, at once.
void RedrawInventoryNow();
// The open window laid out and built again.
void RebuildInventory();

// ---- icon events
int ObjectEvent(int32_t id, int32_t event, int wait, int32_t value);
void InventoryProcess();

// ---- saves: the four window records, written and read field by field.
void InventoryState(uint8_t* out);
// False, with nothing changed, when a record's counts or sizes are out of bounds, or
// when a window lists an object not in the table (fatal 28 as well).
bool RestoreInventoryState(const uint8_t* bytes, int length);

// Every window undeclared, nothing held, no object table (start-up and tests).
void ResetInventories();
