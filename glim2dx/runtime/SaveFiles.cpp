/*
 * Writes and reads the saved-game file and keeps the list of saves to pick from. SetSaveRequest
 * sets up a save, which WriteSaveFile builds in memory from the live state; SetRestoreIndex picks
 * a listed save, which ReadSaveFile checks and then copies back. HeadBytes and SaveFileBytes give
 * the layout both sides share, so a change to what is written must be made in the reader and in
 * these sizes too. Paths depend on the drive's current directory, so SetHardDriveDirectory comes
 * before the files are opened.
 */
#include "runtime/SaveFiles.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/crt.h"
#include "host/windows.h"
#include "platform/Bytes.h"
#include "platform/Fatal.h"
#include "platform/Settings.h"
#include "runtime/Actors.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/SavedScenes.h"
#include "runtime/Scene.h"
#include "runtime/Timers.h"

namespace {

// Both texts have a spare byte, so a full-length name or description still ends in zero.
struct SaveEntry {
  char name[kSaveNameBytes + 1];
  char description[kSaveDescriptionBytes + 1];
  uint64_t time;
};

// Only the first g_count entries hold saves.
SaveEntry g_list[kMaxSaveFiles];
int g_count;
// Starts true so that the first call of ListSaveFiles reads the folder.
bool g_stale = true;

// Empty means that WriteSaveFile picks a free name.
std::string g_saveName;
char g_saveDescription[kSaveDescriptionBytes + 1];
// -1 picks no save: SaveDescription gives null for it and ReadSaveFile returns false.
int g_restoreIndex = -1;

// Three 32-bit words, as WriteSceneRequest lays them out.
constexpr int kSceneRequestBytes = 12;
// A file in "SAVE\" that the listing passes over, written first and renamed over the save.
constexpr const char* kNewSaveName = "NEW.TMP";

// There is no backslash after the colon, so Windows resolves the path against the drive's current
// directory. For drive C it is "C:SAVE".
std::string SaveFolder() { return std::string(1, GetHardDriveLetter()) + ":SAVE"; }

// Everything ahead of the pushed-scene count, which therefore sits at this offset. It varies with
// GlobalCount, so a save fits a game with the same number of globals.
uint32_t HeadBytes() {
  return kSaveDescriptionBytes + kSavedSceneBytes + 4 * static_cast<uint32_t>(GlobalCount()) + kInventoryStateBytes +
         4 + kTimersBlockSize + 2 * kSceneRequestBytes;
}

void Put(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  out.insert(out.end(), b, b + 4);
}

void Append(std::vector<uint8_t>& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }

// A saved-scene record whose counts its owners could not take.
bool RecordFits(const uint8_t* record) {
  // Read as signed, so a stored 0xFFFFFFFF becomes -1 and is refused, as are counts above
  // kMaxSavedActors.
  const int32_t actors = static_cast<int32_t>(ReadU32(record + saved_scene::kActorCount));
  return actors >= 0 && actors <= kMaxSavedActors;
}

// Returns false so that a check in ReadSaveFile can report and leave in one statement.
bool Incompatible() {
  FatalError(16, nullptr);
  return false;
}

// Names the listing keeps: "SG..." that fit the 12-character field and name no folder.
bool ListedName(const WIN32_FIND_DATAA& fd) {
  if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  const size_t n = std::strlen(fd.cFileName);
  if (n < 2 || n > kSaveNameBytes || _strnicmp(fd.cFileName, "SG", 2) != 0) return false;
  return !std::strpbrk(fd.cFileName, "\\/:");
}

}  // namespace

// Entering the folder is the test for its existence, and it is created when that fails. The second
// SetHardDriveDirectory goes back out, since the relative save paths would otherwise point inside
// SAVE.
void MakeSaveDirectory() {
  SetHardDriveDirectory();
  if (!SetCurrentDirectoryA((SaveFolder() + "\\").c_str())) CreateDirectoryA(SaveFolder().c_str(), nullptr);
  SetHardDriveDirectory();
}

// Takes the lowest free number: with SG.1 and SG.3 listed it gives SG.2. The compare ignores case,
// as Windows file names do. The loop ends because the list holds at most 30 names, so SG.31 is
// free at the latest.
std::string NewSaveName() {
  ListSaveFiles();
  for (int n = 1;; ++n) {
    const std::string name = "SG." + std::to_string(n);
    bool used = false;
    for (int i = 0; i < g_count && !used; ++i) used = _stricmp(g_list[i].name, name.c_str()) == 0;
    if (!used) return name;
  }
}

std::string SaveGamePath(const std::string& name) { return SaveFolder() + "\\" + name; }

// Copies both texts, so the caller's strings need not live until the write. A null name counts as
// empty, and a description is cut at 40 characters, with the zeroed last byte ending it.
void SetSaveRequest(const char* name, const char* description) {
  g_saveName = name ? name : "";
  std::memset(g_saveDescription, 0, sizeof g_saveDescription);
  if (description) std::memcpy(g_saveDescription, description, strnlen(description, kSaveDescriptionBytes));
}

void SetRestoreIndex(int index) { g_restoreIndex = index; }

// With two pushed scenes this is HeadBytes() + 4 for the count + 71328 for the records + 4 for the
// trailer.
uint32_t SaveFileBytes(int pushed) {
  return HeadBytes() + 4 + static_cast<uint32_t>(pushed) * kSavedSceneBytes + 4;
}

bool WriteSaveFile() {
  // Marked before naming so that NewSaveName sees the folder as it is now, and again below because
  // that listing clears the mark while the new file is still to come.
  MarkSaveListStale();
  MakeSaveDirectory();
  const std::string name = g_saveName.empty() ? NewSaveName() : g_saveName;
  MarkSaveListStale();
  const char* description = g_saveDescription[0] ? g_saveDescription : "unnamed";

  std::vector<uint8_t> out;
  out.reserve(SaveFileBytes(PushedSceneCount()));
  // The field is padded with zeros. A 40-character description fills it with no terminator, so
  // ListSaveFiles adds one when it reads the field.
  uint8_t text[kSaveDescriptionBytes] = {};
  std::memcpy(text, description, strnlen(description, kSaveDescriptionBytes));
  Append(out, text, sizeof text);
  Append(out, MainSavedScene(), kSavedSceneBytes);
  const GlobalsBlockInfo globals = GlobalsBlock();
  for (int32_t i = 0; i < GlobalCount(); ++i) Put(out, static_cast<uint32_t>(globals.address[i]));
  uint8_t inventory[kInventoryStateBytes];
  InventoryState(inventory);
  Append(out, inventory, sizeof inventory);
  Put(out, static_cast<uint32_t>(GetHeldObject()));
  uint8_t timers[kTimersBlockSize];
  WriteTimersBlock(timers);
  Append(out, timers, sizeof timers);
  // Record 0 is the hooked scene and record 1 the delayed one; ReadSaveFile relies on this order.
  for (int which = 0; which < 2; ++which) {
    uint8_t request[kSceneRequestBytes];
    WriteSceneRequest(*SceneHookRecords(which), request);
    Append(out, request, sizeof request);
  }
  Put(out, static_cast<uint32_t>(PushedSceneCount()));
  for (int i = 0; i < PushedSceneCount(); ++i) Append(out, PushedScene(i), kSavedSceneBytes);
  Put(out, kSaveTrailer);

  // Written beside the save and renamed over it once whole: a failed write keeps the
  // old save of that name.
  SetHardDriveDirectory();
  const std::string temporary = SaveGamePath(kNewSaveName);
  FILE* f = fopen(temporary.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose flushes what is still buffered, so a full disk may show up here first. The rename waits
  // for both results.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || !MoveFileExA(temporary.c_str(), SaveGamePath(name).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

bool ReadSaveFile() {
  SetHardDriveDirectory();
  // This may rebuild a stale list first, so the index counts in the list as it stands now.
  const char* name = SaveDescription(g_restoreIndex, 0);
  if (!name) return false;
  FILE* f = fopen(SaveGamePath(name).c_str(), "rb");
  if (!f) return false;
  // One byte more than the largest save shows a file that is too long.
  const size_t most = SaveFileBytes(kMaxPushedScenes) + 1;
  std::vector<uint8_t> bytes(most);
  // A failed or short read just leaves fewer bytes, which the size checks below turn down.
  bytes.resize(std::fread(bytes.data(), 1, most, f));
  std::fclose(f);

  // Everything is checked before any of it reaches the game.
  const uint32_t head = HeadBytes();
  // The count must lie inside the file before it is read, and within 0 to kMaxPushedScenes before
  // it goes into the size sum. The exact size match then keeps the pointers below inside the
  // buffer.
  if (bytes.size() < head + 4) return Incompatible();
  const int32_t pushed = static_cast<int32_t>(ReadU32(bytes.data() + head));
  if (pushed < 0 || pushed > kMaxPushedScenes) return Incompatible();
  if (bytes.size() != SaveFileBytes(pushed)) return Incompatible();
  if (ReadU32(bytes.data() + bytes.size() - 4) != kSaveTrailer) return Incompatible();
  const uint8_t* at = bytes.data() + kSaveDescriptionBytes;
  const uint8_t* scene = at;
  at += kSavedSceneBytes;
  const uint8_t* globals = at;
  at += 4 * GlobalCount();
  const uint8_t* inventory = at;
  at += kInventoryStateBytes;
  const int32_t held = static_cast<int32_t>(ReadU32(at));
  at += 4;
  const uint8_t* timers = at;
  at += kTimersBlockSize;
  const SceneRequest hooked = ReadSceneRequest(at);
  const SceneRequest delayed = ReadSceneRequest(at + kSceneRequestBytes);
  const uint8_t* stack = bytes.data() + head + 4;
  // The held object is either -1 for none or one that InventoryObject knows.
  bool fits = RecordFits(scene) && (held == -1 || InventoryObject(held));
  for (int32_t i = 0; i < pushed; ++i) fits = fits && RecordFits(stack + static_cast<size_t>(kSavedSceneBytes) * i);
  if (!fits) return Incompatible();
  // Nothing held first, so that the object held now goes back among the windows the
  // file replaces rather than into the restored ones. The inventory checks its own
  // records and takes them only when they fit.
  SetHeldObject(-1);
  if (!RestoreInventoryState(inventory, kInventoryStateBytes)) return Incompatible();

  std::memcpy(MainSavedScene(), scene, kSavedSceneBytes);
  const GlobalsBlockInfo live = GlobalsBlock();
  for (int32_t i = 0; i < GlobalCount(); ++i) live.address[i] = static_cast<int32_t>(ReadU32(globals + 4 * i));
  SetHeldObject(held);
  ReadTimersBlock(timers);
  *SceneHookRecords(0) = hooked;
  *SceneHookRecords(1) = delayed;
  for (int32_t i = 0; i < pushed; ++i)
    std::memcpy(PushedScene(i), stack + static_cast<size_t>(kSavedSceneBytes) * i, kSavedSceneBytes);
  SetPushedSceneCount(pushed);
  return true;
}

int ListSaveFiles() {
  if (!g_stale) return g_count;
  g_count = 0;
  SetHardDriveDirectory();
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA((SaveFolder() + "\\*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!ListedName(fd)) continue;
      // Tested before inserting, because the memmove below needs a free slot at the end. Leaving
      // here keeps g_stale true, so the next call starts over.
      if (g_count == kMaxSaveFiles) {
        FindClose(find);
        FatalError(27, "Too many saved files!");
        return g_count;
      }
      FILE* f = fopen(SaveGamePath(fd.cFileName).c_str(), "rb");
      if (!f) {
        FindClose(find);
        FatalError(27, "Heck");
        return g_count;
      }
      const uint64_t time = (static_cast<uint64_t>(fd.ftLastWriteTime.dwHighDateTime) << 32) |
                            fd.ftLastWriteTime.dwLowDateTime;
      // Inserts by write time, and a file with an equal time goes after those already in. With
      // times 90, 70 and 50 listed, another 70 lands at index 2.
      int at = 0;
      while (at < g_count && g_list[at].time >= time) ++at;
      std::memmove(&g_list[at + 1], &g_list[at], sizeof(SaveEntry) * static_cast<size_t>(g_count - at));
      SaveEntry& e = g_list[at];
      std::memset(&e, 0, sizeof e);
      std::memcpy(e.name, fd.cFileName, std::strlen(fd.cFileName));
      e.time = time;
      // A file shorter than the field gives a shorter text, ended at the number of bytes read.
      const size_t got = std::fread(e.description, 1, kSaveDescriptionBytes, f);
      e.description[got] = 0;
      std::fclose(f);
      ++g_count;
    } while (FindNextFileA(find, &fd));
    FindClose(find);
  }
  g_stale = false;
  return g_count;
}

// The pointer leads into g_list, so its text can change when the list is next rebuilt.
const char* SaveDescription(int index, int wantDescription) {
  if (index < 0 || index >= ListSaveFiles()) return nullptr;
  return wantDescription ? g_list[index].description : g_list[index].name;
}

void MarkSaveListStale() { g_stale = true; }
