// Saved games: one file "SG.n" in the hard-drive folder's "SAVE\", holding the player's
// description, the current scene's saved record, the global variables, the inventories,
// the held object, the timers, the two scene requests and the pushed scenes, closed by
// a trailer. The list of saves is kept newest first until a save makes it stale.
#pragma once

#include <cstdint>
#include <string>

constexpr int kSaveDescriptionBytes = 40;
constexpr int kSaveNameBytes = 12;
constexpr int kMaxSaveFiles = 30;
constexpr uint32_t kSaveTrailer = 0xFEEDFACE;

void MakeSaveDirectory();
std::string NewSaveName();
std::string SaveGamePath(const std::string& name);

// What the next WriteSaveFile writes: over `name` (none: a new name), with `description`.
void SetSaveRequest(const char* name, const char* description);
void SetRestoreIndex(int index);
// False when the file could not be written; the old file of that name is then kept.
bool WriteSaveFile();
// False when the chosen file does not open; a file that is not a save of this game is
// fatal 16 before anything of it reaches the game.
bool ReadSaveFile();

int ListSaveFiles();
// Entry `index`'s description (wantDescription 1) or file name (0); none for -1 and
// for any index past the list.
const char* SaveDescription(int index, int wantDescription);
// The list is built again on its next use.
void MarkSaveListStale();

// The size of a save file of this game with `pushed` pushed scenes.
uint32_t SaveFileBytes(int pushed);
