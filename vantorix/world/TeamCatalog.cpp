// The team catalogue, the team files' DefineTeam line, and the world's loading,
// unloading and selection of the home and away teams.
#include "world/TeamCatalog.h"

#include <cstring>

#include "graphics/DDBitMap.h"
#include "graphics/Display.h"
#include "host/crt.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "world/Sceneman.h"

namespace {
// Turns team files into loaded teams. The catalogue walks a list of file names and keeps one
// record per file until the list ends or an entry fails. The same parser serves loading, where it
// reads the team line and leaves the open file at the object blocks that follow. Loading stores
// the record as the home or away team and puts its objects in alternate slots of the object table,
// so the old team must be unloaded first. Selection joins the steps: read the catalogue, drop both
// teams, load both, compile the objects' plans.
constexpr int kWord = 256;
}  // namespace

std::unique_ptr<TeamRecord> Sceneman::ParseTeamDef(CDiskFile& file) {
  // The order matters: the index FindKeyword returns also picks the entry in fields and the case
  // in the error switch. A new key needs the same place in all three, and the count of 7 raised.
  static const char* const kKeys[] = {"name", "idlogo", "tslogo", "tstext", "tstitle", "tsanim", "environment"};
  char* line = nullptr;
  while (file.ReadLine(&line) > 0) {
    char word[kWord];
    const char* rest = nullptr;
    // Lines before the first DefineTeam, matched in any letter case, are passed over.
    if (!GetToken(line, word, nullptr, " \t", kWord, &rest) || _stricmp(word, "DefineTeam") != 0) continue;
    auto team = std::make_unique<TeamRecord>();
    std::string* const fields[] = {&team->name,       &team->logo,           &team->selectLogo, &team->selectText,
                                   &team->selectTitle, &team->selectAnimation, &team->environment};
    const char* p = rest;
    char key[kWord], value[kWord];
    const char* next = nullptr;
    while (p && GetToken(p, key, nullptr, " =\t", kWord, &next)) {
      int k = FindKeyword(kKeys, key, 7);
      // An unknown key ends the reading of the line but does not refuse the team; the values
      // already stored stand.
      if (k < 0) break;
      const char* v = SkipSeparator(next, '=');
      if (!v) break;
      // A value is one word of at most 31 characters; a longer one is refused.
      if (!GetToken(v, value, nullptr, " \t\r\n", static_cast<int>(TeamRecord::kFieldSize), &p)) {
        switch (k) {
          case 0: AppPrintf(&theApp, "Team asgn error: Team name: %s!", v); break;
          case 1: AppPrintf(&theApp, "Team asgn error: Team LogoBMPname: %s!", v); break;
          case 2: AppPrintf(&theApp, "Team asgn error: Team select logo: %s!", v); break;
          case 3: AppPrintf(&theApp, "Team asgn error: Team select text: %s!", v); break;
          case 4: AppPrintf(&theApp, "Team asgn error: Team select title: %s!", v); break;
          case 5: AppPrintf(&theApp, "Team asgn error: Team select animation name: %s!", v); break;
          case 6: AppPrintf(&theApp, "Team asgn error: Team environment name: %s!", v); break;
        }
        return nullptr;
      }
      *fields[k] = value;
    }
    // Only the name is required. Any other key that is left out leaves its field empty.
    if (team->name.empty()) {
      AppPrintf(&theApp, "Incomplete Team def:\n%s!", line);
      return nullptr;
    }
    // Returning at the first DefineTeam leaves the file just past that line, which is where
    // LoadTeam goes on with ParseObjectBlock.
    return team;
  }
  return nullptr;
}

CTeamCatalog::CTeamCatalog() {
  CDiskFile list;
  if (!OpenDataFile(list, "teams.cat")) {
    theApp.ShowLastError();
    theApp.Shutdown();
    // count is still 0 here, so Entry answers null for every index.
    return;
  }
  char* line = nullptr;
  while (list.ReadLine(&line) > 0) {
    char word[kWord];
    if (!GetToken(line, word, nullptr, " \t\r\n", kWord, nullptr) || word[0] == '#') continue;
    // Tested before the file is opened: with 30 records held, the next listed name ends the
    // reading and the 30 are kept.
    if (records.size() >= kMaxTeams) {
      AppPrintf(&theApp, "More than max allowed teams ( %d ) in catalog!", kMaxTeams);
      break;
    }
    if (std::strlen(word) >= TeamRecord::kFieldSize) {
      AppErrorf(&theApp, "Team filename to long %s!", word);
      break;
    }
    CDiskFile teamFile;
    if (!OpenDataFile(teamFile, word)) {
      AppErrorf(&theApp, "team definition file could not be opened while building catalog %s!", word);
      break;
    }
    std::unique_ptr<TeamRecord> team = Sceneman::ParseTeamDef(teamFile);
    if (!team) {
      AppErrorf(&theApp, "Team definition error in file %s!", word);
      break;
    }
    // The parser sees only the open file, so the name is added here; SelectTeams later reopens the
    // team by it.
    team->fileName = word;
    records.push_back(std::move(team));
  }
  if (records.empty()) AppErrorf(&theApp, "Error: empty team catalog!");
  // The limit of 30 records keeps this cast from losing anything.
  count = static_cast<int16_t>(records.size());
}

CTeamCatalog::~CTeamCatalog() {
  while (!records.empty()) records.pop_back();
}

const TeamRecord* CTeamCatalog::Entry(int index) const {
  // The catalogue keeps ownership, so the pointer is good only while the catalogue lives.
  return index >= 0 && index < count ? records[static_cast<size_t>(index)].get() : nullptr;
}

bool Sceneman::LoadHomeTeam(const char* fileName) { return LoadTeam(fileName, 0); }
bool Sceneman::LoadAwayTeam(const char* fileName) { return LoadTeam(fileName, 1); }
bool Sceneman::UnloadHomeTeam() { return UnloadTeam(0); }
bool Sceneman::UnloadAwayTeam() { return UnloadTeam(1); }

// team 0 is the home team (slots 0, 2, 4), 1 the away team (slots 1, 3, 5).
bool Sceneman::LoadTeam(const char* fileName, int team) {
  const bool home = team == 0;
  if (std::strlen(fileName) >= TeamRecord::kFieldSize) {
    AppErrorf(&theApp, "Team filename to long %s!", fileName);
    return false;
  }
  CDiskFile file;
  if (!OpenDataFile(file, fileName)) {
    if (home)
      AppErrorf(&theApp, "Can't Open home team file %s!", fileName);
    else
      AppErrorf(&theApp, "Can't Open away team file %s!", fileName);
    return false;
  }
  // Parsed before the old team is unloaded, so a file with a bad team line leaves the current team
  // in place.
  std::unique_ptr<TeamRecord> record = ParseTeamDef(file);
  if (!record) {
    if (home)
      AppErrorf(&theApp, "Home team definition error in file %s!", fileName);
    else
      AppErrorf(&theApp, "Away team definition error in file %s!", fileName);
    return false;
  }
  // A team already in these slots gives them up first.
  UnloadTeam(team);
  record->fileName = fileName;
  // The record is moved into the member next, which empties the local pointer; the slot loop still
  // needs to reach it.
  TeamRecord* loaded = record.get();
  (home ? homeTeam : awayTeam) = std::move(record);

  const int goalieSlot = 4 + team;
  int16_t slot = static_cast<int16_t>(team);
  while (slot <= goalieSlot) {
    int16_t given = slot;
    // The parser gets a copy of the slot number, so whatever it writes there cannot disturb the
    // loop's own count.
    std::unique_ptr<CObjectDef> definition = ParseObjectBlock(file, &given);
    if (!definition) break;
    if (definition->typeKeyword != kDromerKeyword) {
      if (home)
        AppErrorf(&theApp, "Home team definition error in file %s!", fileName);
      else
        AppErrorf(&theApp, "Away team definition error in file %s!", fileName);
      return false;
    }
    // Halving maps either team's slots onto 0 to 2: slots 4 and 5 both give index 2.
    loaded->objects[slot / 2] = CreateObject(*definition, slot);
    slot = static_cast<int16_t>(slot + 2);
  }
  if (slot < goalieSlot) {
    if (home)
      AppErrorf(&theApp, "home team definition file incomplete %s!", fileName);
    else
      AppErrorf(&theApp, "Away team definition file incomplete %s!", fileName);
    return false;
  }
  CDDSurface* logo = team == 0 ? DisplayState.hud.LogoA : DisplayState.hud.LogoB;
  // The cast is unchecked, so both HUD logos have to be CDDBitMap objects when they are set.
  if (logo) static_cast<CDDBitMap*>(logo)->ChangeBitMap(loaded->logo.c_str(), true);
  return true;
}

bool Sceneman::UnloadTeam(int team) {
  std::unique_ptr<TeamRecord>& record = team == 0 ? homeTeam : awayTeam;
  if (!record) return false;
  for (int slot = team; slot < 6; slot += 2) {
    // The pointer is fetched before the slot is cleared, because the comparisons and the delete
    // below still need it.
    CGameObject* object = objectTable[static_cast<size_t>(slot)];
    Deactivate(slot);
    RemoveObject(slot);
    // Both human player pointers are dropped before the delete so that neither is left pointing at
    // a destroyed object.
    if (humanPlayer1 == object) humanPlayer1 = nullptr;
    if (humanPlayer2 == object) humanPlayer2 = nullptr;
    delete object;
  }
  record.reset();
  return true;
}

bool Sceneman::SelectTeams(int homeIndex, int awayIndex) {
  // The catalogue is read and the choices checked before the old teams go.
  std::unique_ptr<CTeamCatalog> catalog = std::make_unique<CTeamCatalog>();
  const TeamRecord* home = catalog->Entry(homeIndex);
  const TeamRecord* away = catalog->Entry(awayIndex);
  // The same index given twice is accepted: the one file is then loaded once for each side.
  if (!home || !away) {
    AppPrintf(&theApp, "No teams %d and %d in the catalog of %d!", homeIndex, awayIndex, catalog->Count());
    return false;
  }
  std::string homeFile = home->fileName, awayFile = away->fileName;
  UnloadHomeTeam();
  UnloadAwayTeam();
  // Home goes first, and if it fails the away file is not tried.
  if (!LoadHomeTeam(homeFile.c_str()) || !LoadAwayTeam(awayFile.c_str())) return false;
  for (int i = 0; i < 3; ++i) {
    // Reached only when both loads succeeded. An entry can still be null, as objects starts out
    // empty.
    if (homeTeam->objects[i]) homeTeam->objects[i]->CompilePlans();
    if (awayTeam->objects[i]) awayTeam->objects[i]->CompilePlans();
  }
  // The human players were the old slot-0 object.
  humanPlayer1 = humanPlayer2 = objectTable[0];
  return true;
}
