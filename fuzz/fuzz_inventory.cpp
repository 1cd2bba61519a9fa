// glim2dx's inventory windows on arbitrary bytes: the input's first 2,704 bytes are the
// four window records of a save, read field by field, then the held object and the
// window to open; the rest is a stream of the player's events and pointer motions over
// the open window (every drag: moving, resizing by each edge and corner, the slider),
// with engine ticks between them. A bad record is refused or ends the program with one
// of its fatal codes; never a crash, a wild access or a hang, and no window ever holds
// more than its places, shows a first icon outside its contents, or lists or holds an
// object that is not in the table.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/GlimFuzz.h"
#include "host/testing.h"
#include "platform/Bytes.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Shell.h"
#include "runtime/Chunks.h"
#include "runtime/Cursor.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Inventory.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Scheduler.h"
#include "runtime/SystemVars.h"
#include "runtime/Text.h"
#include "runtime/UserEvents.h"
#include "tools/glim2dx/GlimData.h"

namespace {

void Expect(unsigned code) {
  if (code != 5 && code != 27 && code != 28) std::abort();
}

void CheckWindows() {
  for (int window = 0; window < kInventoryWindows; ++window) {
    const InventoryWindow* w = InventoryWindowRecord(window);
    if (w->count < 0 || w->count > kMaxContents || w->firstShown < 0 || w->firstShown > w->count) std::abort();
    // A restored window lists only objects of the table, and so does every one added.
    for (int i = 0; window != kConfigWindow && i < w->count; ++i)
      if (!InventoryObject(w->contents[i])) std::abort();
  }
  if (GetHeldObject() != -1 && !InventoryObject(GetHeldObject())) std::abort();
}

std::string SamplePath(const char* name) { return std::string(DX_SOURCE_DIR) + "/tools/glim2dx/sample/" + name; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<glimdata::SampleFile> files;
  static std::string root;
  static std::map<std::string, uint32_t> labels;
  if (root.empty()) {
    root = StartSampleGame("fuzz-inventory", files);
    glimdata::WriteDisc(root + "/game/CD1", files, 1);
    glimdata::WriteBytes(root + "/game/CD1/english.txt",
                         glimdata::LanguageFileBytes(glimdata::ReadLanguageSource(SamplePath("english.lang"))));
    glimdata::ChunkFileBytes(SamplePath("master.chunks"), 0, &labels, [](const std::string&) { return 0u; });
  }
  if (size < kInventoryStateBytes + 5 || size > 0x10000) return 0;
  glimtest::ForgetEarlierRun();  // each input starts as the program does
  try {
    StartPlatform();
    ChangeLanguage(0);
    ReadIndexFile();
    ResetInventories();
    ReadMasterChunks();
    InitPlayfields();
    InitUserEvents();
    InitSystemVars();
    // The pointer's state of the input before went with its memory, as at a restart.
    ResetCursor();
    ResetControl();
    ControlOn();
    DeclareWindowFilm(labels.at("interface_film"));
    SetTagFont(labels.at("title_font"));
    ProcessCreate(PID_INVENTORY, InventoryProcess, nullptr, 0);
    if (!RestoreInventoryState(data, kInventoryStateBytes)) return 0;
    CheckWindows();
    SetHeldObject(static_cast<int32_t>(ReadU32(data + kInventoryStateBytes)));
    OpenInvWindow(data[kInventoryStateBytes + 4] % 3);
    for (size_t at = kInventoryStateBytes + 5; at + 5 <= size; at += 5) {
      const uint8_t* e = data + at;
      const int32_t a = static_cast<int16_t>(ReadU16(e + 1)), b = static_cast<int16_t>(ReadU16(e + 3));
      switch (e[0] % 4) {
        case 0: PlayerEvent(e[0] / 4 % 13, POINT{a % 700, b % 500}); break;
        case 1: InventoryMotionX(a % 300); InventoryMotionY(b % 300); break;
        case 2: TickEngine(1 + e[1] % 4, false); break;
        case 3: if (!InventoryIsOpen()) OpenInvWindow(e[1] % 3); break;
      }
      CheckWindows();
      CheckFatalError();
    }
    TickEngine(2, false);
    CheckWindows();
  } catch (const host::test::ProcessExit& e) {
    Expect(e.code);
  }
  return 0;
}
