// Shared by the inventory and window tests: object tables, declared windows, the
// cells and title bars of an open window, and the window playfield's objects drawn from
// the sample set's interface film and title font.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "glim2dx/tests/InterpretTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "platform/Bytes.h"
#include "platform/Input.h"
#include "runtime/Background.h"
#include "runtime/ConfigWindows.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Films.h"
#include "runtime/Inventory.h"
#include "runtime/LanguageTexts.h"
#include "runtime/SystemVars.h"
#include "runtime/Text.h"
#include "runtime/UserEvents.h"

namespace invtest {

using interptest::InterpretFixture;

// An object's code adds 16 x global 1 to its event, in global 1.
inline const char* const kRecorder = R"(
  LOAD_GLOBAL 1
  PUSH_LIT 16
  MUL
  PUSH_ZERO
  CALL_LIBRARY Event
  ADD
  STORE_GLOBAL 1
  HALT
)";

struct Object {
  int32_t id;
  int32_t flags;
  DataHandle code = 0;
  DataHandle film = 0;
};

inline void Objects(const std::vector<Object>& objects) {
  std::vector<uint8_t> bytes(objects.size() * 16);
  for (size_t i = 0; i < objects.size(); ++i) {
    PutU32(&bytes[i * 16], static_cast<uint32_t>(objects[i].id));
    PutU32(&bytes[i * 16 + 4], objects[i].film);
    PutU32(&bytes[i * 16 + 8], objects[i].code);
    PutU32(&bytes[i * 16 + 12], static_cast<uint32_t>(objects[i].flags));
  }
  SetInventoryObjects(bytes.data(), static_cast<int>(objects.size()));
}

// A window of `columns` x `rows` (resizable from 1 x 1 to 10 x 6) holding up to `limit`.
inline void Declare(int32_t window, int32_t columns, int32_t rows, int32_t limit = 150) {
  const int32_t declared[] = {-1, limit, 1, 1, columns, rows, 10, 6};
  DeclareInventory(window, declared);
}

inline std::vector<int32_t> Contents(int32_t window) {
  const InventoryWindow* w = InventoryWindowRecord(window);
  return std::vector<int32_t>(w->contents, w->contents + w->count);
}

// The centre of cell (column, row) of the open window, as hit testing places it.
inline POINT Cell(int32_t window, int column, int row) {
  const InventoryWindow* w = InventoryWindowRecord(window);
  return POINT{w->x + 12 + 51 * column + 25, w->y + 40 + 51 * row + 25};
}
inline POINT Title(int32_t window) {
  const InventoryWindow* w = InventoryWindowRecord(window);
  return POINT{w->x + 60, w->y + 20};
}

class Inventories : public InterpretFixture {
 protected:
  // The code file's source; by default a script that only halts.
  virtual std::string Source() { return ""; }
  void SetUp() override {
    InterpretFixture::SetUp();
    if (Source().empty())
      LoadScript("HALT");
    else
      LoadSource(Source());
    InitUserEvents();
    InitSystemVars();
    InitPlayfields();
    SetPlayfieldPosition(0, 0, 0);
    // The drags start where the pointer is, over the game's window.
    glimtest::OpenGameWindow(DefWindowProcA);
    glimtest::SetPlayerControl(true);
    // The pointer, whose place the clicks and drags take.
    glimtest::UseSampleBackgroundPalette();
    ASSERT_TRUE(glimtest::StartPointer());
    ResetInventories();
    // 1-9 plain objects, 20 INV_1 only, 21 INV_2 only, 22 home INV_2, 23 home INV_1
    // and INV_2.
    Objects({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0},
             {20, OBJECT_ONLY_INV1}, {21, OBJECT_ONLY_INV2}, {22, OBJECT_HOME_INV2},
             {23, OBJECT_HOME_INV1 | OBJECT_HOME_INV2}});
    Declare(1, 3, 2);
    Declare(2, 3, 2);
  }
  void Fill(int32_t window, std::vector<int32_t> ids) {
    for (int32_t id : ids) AddToInventory(window, id);
  }
  // Every object's code: kRecorder.
  void LoadRecorder() {
    LoadScript(kRecorder);
    GlobalsBlock().address[1] = 0;
  }
  void Click(POINT p) { PlayerEvent(1, p); }
  void Drag(POINT from, int32_t dx, int32_t dy) {
    SetCursorPos(from.x, from.y);
    PollMousePosition();
    Scheduler();  // the pointer follows the mouse on the next tick
    PlayerEvent(11, POINT{0, 0});
    InventoryMotionX(dx);
    InventoryMotionY(dy);
  }
};

// ---- the open window drawn: the sample set's interface film, title font and icons.

// The data handle of a label of a sample chunk file (file `file` of the index).
inline DataHandle SampleLabel(const char* source, uint32_t file, const char* label) {
  std::map<std::string, uint32_t> labels;
  glimdata::ChunkFileBytes(glimtest::SampleSource() + "/" + source, file, &labels, [](const std::string&) { return 0u; });
  return labels.at(label);
}

struct Drawn {
  int32_t left, top, right, bottom, depth;
};
// The objects of the interface playfield at `depth` (all depths when -1), each by its
// bounds.
inline std::vector<Drawn> WindowObjects(int32_t depth = -1) {
  std::vector<Drawn> v;
  for (DisplayObject* o = *PlayfieldList(1); o; o = o->link)
    if (depth == -1 || o->depth == depth)
      v.push_back({ObjectLeft(o), ObjectTop(o), ObjectRight(o), ObjectBottom(o), o->depth});
  return v;
}
inline Drawn Bounds(const std::vector<Drawn>& v) {
  Drawn b = v.empty() ? Drawn{0, 0, 0, 0, 0} : v[0];
  for (const Drawn& d : v) {
    b.left = std::min(b.left, d.left);
    b.top = std::min(b.top, d.top);
    b.right = std::max(b.right, d.right);
    b.bottom = std::max(b.bottom, d.bottom);
  }
  return b;
}

class DrawnInventories : public Inventories {
 protected:
  void SetUp() override {
    Inventories::SetUp();
    ChangeLanguage(0);
    DeclareWindowFilm(SampleLabel("master.chunks", 0, "interface_film"));
    SetTagFont(SampleLabel("master.chunks", 0, "title_font"));
    key = SampleLabel("objects.chunks", 1, "key_film");
    map = SampleLabel("objects.chunks", 1, "map_film");
    Objects({{1, 0, 0, key}, {2, 0, 0, map}, {3, 0, 0, key}, {4, 0, 0, map}, {5, 0, 0, key}, {6, 0, 0, map},
             {7, 0, 0, key}});
    const int32_t satchel[] = {6, 10, 2, 2, 3, 2, 6, 4};  // "SATCHEL"
    DeclareInventory(1, satchel);
    ProcessCreate(PID_INVENTORY, InventoryProcess, nullptr, 0);
  }
  DataHandle key = 0, map = 0;
};

}  // namespace invtest
