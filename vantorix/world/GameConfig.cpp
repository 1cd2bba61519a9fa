// The readers of "game.cfg", the environment and the object definition files.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/crt.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {

constexpr int kWord = 256;  // longer than any line
// A plan name of 79 characters is the longest accepted; ParsePlans refuses 80 and up.
constexpr size_t kPlanNameLimit = 80;

// Lets a null remainder of a line go to a %s in the error messages as an empty string.
const char* Text(const char* p) { return p ? p : ""; }

// count floats separated by blanks; false when one does not scan or is not finite.
bool ScanFloats(const char* text, int count, float* out, const char** end) {
  // strtof skips leading blanks itself, so p can stay right behind the previous number. On failure
  // the values scanned so far are already in out, but *end is untouched.
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    char* stop = nullptr;
    float v = std::strtof(p, &stop);
    if (stop == p || !std::isfinite(v)) return false;
    out[i] = v;
    p = stop;
  }
  *end = p;
  return true;
}

// A definition the factory refused (its slot taken, its kind full) is lost: say so.
void ReportRefusedObject(const CObjectDef& definition, const char* fileName) {
  AppPrintf(&theApp, "Object %s of %s was not created!", definition.name.c_str(), fileName);
}

// Scans one decimal number within low..high. Both out and end are written on success alone, and
// end is left on the first character after the digits, so the caller can go on from there.
bool ScanInt(const char* text, long low, long high, long* out, const char** end) {
  char* stop = nullptr;
  long v = std::strtol(text, &stop, 10);
  if (stop == text || v < low || v > high) return false;
  *out = v;
  *end = stop;
  return true;
}

}  // namespace

// The name is joined straight onto dataFolder with nothing between them, so dataFolder has to end
// in its own separator.
bool OpenDataFile(CDiskFile& file, const char* name) {
  return file.Open((std::string(theApp.dataFolder) + name).c_str(), CDiskFile::kRead);
}

// Picks the parser by name, ignoring case: "game.cfg" names an environment and teams, while
// anything else is read as a list of object blocks.
bool Sceneman::ReadConfig(const char* fileName) {
  if (_stricmp(fileName, "game.cfg") == 0) return ParseGameCfg(fileName);
  return ReadObjectFile(fileName);
}

// Acts on the lines in file order as it meets them, so what loaded before a bad line stays loaded
// when this returns false. A file that does not open shuts the application down.
bool Sceneman::ParseGameCfg(const char* fileName) {
  CDiskFile file;
  if (!OpenDataFile(file, fileName)) {
    theApp.ShowLastError();
    theApp.Shutdown();
    return false;
  }
  static const char* const kKeys[] = {"Environment", "HomeTeam", "AwayTeam"};
  char* line = nullptr;
  while (file.ReadLine(&line) > 0) {
    char word[kWord], name[kWord];
    const char* rest = nullptr;
    if (!GetToken(line, word, nullptr, " \t", kWord, &rest)) continue;
    int k = FindKeyword(kKeys, word, 3);
    // Lines that start with any other word are passed over without a message.
    if (k < 0) continue;
    const char* value = SkipSeparator(rest, '=');
    if (!value || !GetToken(value, name, nullptr, " \t\r\n", kWord, nullptr)) {
      if (k == 0) AppPrintf(&theApp, "Badly formed Game Config file Environment declaration %s!", Text(rest));
      if (k == 1) AppPrintf(&theApp, "Badly formed Game Config file HomeTeam declaration %s!", Text(rest));
      if (k == 2) AppPrintf(&theApp, "Badly formed Game Config file AwayTeam declaration %s!", Text(rest));
      return false;
    }
    // A failed environment stops the read. The two team loads have no result looked at here, so
    // the lines after them are still read.
    if (k == 0 && !LoadEnvironment(name)) return false;
    if (k == 1) LoadHomeTeam(name);
    if (k == 2) LoadAwayTeam(name);
  }
  return true;
}

// Replaces the running environment with the objects of a file. Blocks are read until
// ParseObjectBlock returns null, which it does both at the end of the file and after a reported
// error, so true means that the file was opened and not that every block was good.
bool Sceneman::LoadEnvironment(const char* fileName) {
  // The file is opened before the old environment goes, so a missing one changes nothing.
  CDiskFile file;
  if (!OpenDataFile(file, fileName)) {
    theApp.ShowLastError();
    return false;
  }
  if (environment) UnloadEnvironment();
  environment = std::make_unique<EnvironmentRecord>();
  environment->surface = &fieldEllipsoid;
  for (;;) {
    int16_t slot = kNoSlot;
    std::unique_ptr<CObjectDef> definition = ParseObjectBlock(file, &slot);
    if (!definition) break;
    if (!CreateObject(*definition, slot)) {
      ReportRefusedObject(*definition, fileName);
      // A refused object is not written into the environment's slots, so UnloadEnvironment won't
      // touch a slot that this file did not fill.
      continue;
    }
    // Kept in creation order, which UnloadEnvironment walks backwards.
    environment->slots.push_back(slot);
    ++environment->count;
  }
  return true;
}

// Takes the objects down in the reverse of their creation order, so a later object goes before the
// ones that were there when it was made. Without an environment it does nothing.
void Sceneman::UnloadEnvironment() {
  if (!environment) return;
  for (auto it = environment->slots.rbegin(); it != environment->slots.rend(); ++it) {
    int slot = *it;
    // The pointer is fetched before the slot is given up, because the delete below still needs it.
    CGameObject* object = ObjectAt(slot);
    Deactivate(slot);
    RemoveObject(slot);
    delete object;
  }
  environment.reset();
}

// Creates objects as LoadEnvironment does, but without noting their slots in the environment, so a
// later UnloadEnvironment leaves them standing. Here a file that does not open shuts the
// application down.
bool Sceneman::ReadObjectFile(const char* fileName) {
  CDiskFile file;
  if (!OpenDataFile(file, fileName)) {
    theApp.ShowLastError();
    theApp.Shutdown();
    return false;
  }
  for (;;) {
    int16_t slot = kNoSlot;
    std::unique_ptr<CObjectDef> definition = ParseObjectBlock(file, &slot);
    if (!definition) break;
    if (!CreateObject(*definition, slot)) ReportRefusedObject(*definition, fileName);
  }
  return true;
}

// Reads one block, from "DefineObject" to "EndObjectDefinition", and leaves the file just behind
// it, so repeated calls give the blocks in turn. The slot works both ways: the caller's value
// matters to a dromer, and the chosen slot comes back in it. Null means the end of the file or an
// error already reported.
std::unique_ptr<CObjectDef> Sceneman::ParseObjectBlock(CDiskFile& file, int16_t* slot) {
  static const char* const kBlockKeys[] = {"DefineObject", "EndObjectDefinition", "SetMotionParams", "SetRatings",
                                           "SetGoalieRatings", "SetCollisionObject", "SetPlans"};
  // Kept aside because *slot is overwritten by a "DefineObject" line; a second such line in the
  // block starts again from the caller's slot.
  const int16_t givenSlot = *slot;
  std::unique_ptr<CObjectDef> definition;
  char* line = nullptr;
  while (file.ReadLine(&line) > 0) {
    char word[kWord];
    const char* rest = nullptr;
    if (!GetToken(line, word, nullptr, " \t", kWord, &rest)) continue;
    int k = FindKeyword(kBlockKeys, word, 7);
    if (k < 0) continue;
    // From here on k is 0 or a definition exists, so the cases below may dereference it and case 1
    // can't return null.
    if (k != 0 && !definition) {
      AppErrorf(&theApp, "Game Config file error: missing DefineObject before other parameters %s!", line);
      return nullptr;
    }
    bool good = true;
    switch (k) {
      case 0: {
        int16_t s = givenSlot;
        definition = ParseModelObjDef(rest, &s);
        if (!definition) return nullptr;
        *slot = s;
        break;
      }
      case 1: return definition;
      case 2: good = ParseMotionParams(rest, *definition); break;
      case 3: good = ParseRatings(rest, *definition, 1); break;
      case 4: good = ParseRatings(rest, *definition, 2); break;
      case 5: good = ParseCollisionObject(rest, *definition, *slot); break;
      case 6: good = ParsePlans(rest, *definition); break;
    }
    // One bad line drops the whole block, and the definition goes with its pointer.
    if (!good) return nullptr;
  }
  // Running out of lines is the normal end between blocks, and an error when a block is still
  // open.
  if (definition)
    AppErrorf(&theApp, "Game Config file error: missing of EndOfDefinition for %s!", definition->name.c_str());
  return nullptr;
}

// Reads the "DefineObject" line, whose pairs may come in any order. The type, modfile and name are
// required; mat and UseMyPallette are optional. It also settles the slot: a dromer keeps the
// caller's, another type takes the next one of its range.
std::unique_ptr<CObjectDef> Sceneman::ParseModelObjDef(const char* rest, int16_t* slot) {
  static const char* const kKeys[] = {"type", "modfile", "name", "mat", "UseMyPallette"};
  auto definition = std::make_unique<CObjectDef>();
  bool haveType = false, haveModel = false, haveName = false;
  const char* p = rest;
  char key[kWord], value[kWord];
  const char* next = nullptr;
  while (p && GetToken(p, key, nullptr, " =\t", kWord, &next)) {
    int k = FindKeyword(kKeys, key, 5);
    // An unknown key ends the line without a message. What was read up to there still has to pass
    // the check for the three required keys.
    if (k < 0) break;
    // This key is a bare flag, so the next key is looked for right after it and no '=' is
    // expected.
    if (k == 4) {
      definition->usePalette = true;
      p = next;
      continue;
    }
    const char* v = SkipSeparator(next, '=');
    const char* after = nullptr;
    bool got = v && GetToken(v, value, nullptr, " \t\r\n", kWord, &after);
    switch (k) {
      case 0: {
        int t = got ? FindKeyword(kTypeKeywordNames, value, kTypeKeywords) : -1;
        // "Null" has slot 102, which the object table does not have.
        if (t <= 0) {
          AppErrorf(&theApp, "Game Config file error: bad type keyword %s!", got ? value : Text(v ? v : next));
          return nullptr;
        }
        definition->typeKeyword = t;
        definition->typeId = kSlotRanges[t].typeId;
        if (t == kDromerKeyword) {
          // A dromer's slot is chosen by the caller and merely checked against the range here; it
          // is not drawn from nextSlot.
          if (*slot < kSlotRanges[t].first || *slot > kSlotRanges[t].last) {
            AppErrorf(&theApp, "ERROR: ParseModelObjDef: dromer model ID is NULL!");
            return nullptr;
          }
        } else {
          // With a range that ends at 12, an object that finds nextSlot at 12 gets slot 12 and
          // leaves 13 behind, at which the next object of that type is refused.
          if (nextSlot[t] > kSlotRanges[t].last) {
            AppErrorf(&theApp, "Error: Too many %s objects!", kTypeKeywordNames[t]);
            return nullptr;
          }
          *slot = nextSlot[t]++;
        }
        haveType = true;
        break;
      }
      case 1:
        if (!got) {
          AppErrorf(&theApp, "Game Config file error: Bad model name: %s!", Text(v ? v : next));
          return nullptr;
        }
        definition->modelFile = value;
        haveModel = true;
        break;
      case 2:
        if (!got) {
          AppErrorf(&theApp, "Game Config file error: Bad object name: %s!", Text(v ? v : next));
          return nullptr;
        }
        definition->name = value;
        haveName = true;
        break;
      case 3:
        if (!got) {
          AppErrorf(&theApp, "Game Config file error: Bad matXref name: %s!", Text(v ? v : next));
          return nullptr;
        }
        definition->materialList = value;
        definition->hasMaterialList = true;
        break;
    }
    p = after;
  }
  if (!haveType || !haveModel || !haveName) {
    AppErrorf(&theApp, "Incomplete Game Object def: %s!", Text(rest));
    return nullptr;
  }
  return definition;
}

// Reads motion settings into the definition; a setting that the line does not name keeps its
// value. An unknown key or a key without a value ends the line and still counts as success,
// whereas a number that does not scan fails the block.
bool Sceneman::ParseMotionParams(const char* rest, CObjectDef& definition) {
  static const char* const kKeys[] = {"name", "pos", "accel", "speed", "azim", "elev", "fric", "elas"};
  // Runs parallel to kKeys. The first two entries are null because "name" and "pos" are dealt with
  // before the table is used.
  float* const values[] = {nullptr, nullptr, &definition.accel, &definition.speed, &definition.azim,
                           &definition.elev, &definition.fric, &definition.elas};
  const char* p = rest;
  char key[kWord], word[kWord];
  const char* next = nullptr;
  while (p && GetToken(p, key, nullptr, " =\t", kWord, &next)) {
    int k = FindKeyword(kKeys, key, 8);
    if (k < 0) break;
    const char* v = SkipSeparator(next, '=');
    if (!v) break;
    if (k == 0) {
      // The name is stepped over and not stored. When no token follows, p becomes null and ends
      // the loop.
      if (!GetToken(v, word, nullptr, " \t\r\n", kWord, &p)) p = nullptr;
      continue;
    }
    // For "pos=1 2 -3.5 speed=4" the three floats give x 1, y 2 and z -3.5, and p is left before
    // "speed", which the next round reads.
    if (k == 1) {
      float xyz[3];
      if (!ScanFloats(v, 3, xyz, &p)) {
        AppErrorf(&theApp, "%s", v);
        return false;
      }
      definition.x = xyz[0];
      definition.y = xyz[1];
      definition.z = xyz[2];
      continue;
    }
    if (!ScanFloats(v, 1, values[k], &p)) {
      AppErrorf(&theApp, "Game Config file error: accel param %s!", v);
      return false;
    }
  }
  return true;
}

bool Sceneman::ParseRatings(const char* rest, CObjectDef& definition, int kind) {
  // Zero means that no ratings line has been seen in this block. The table is sized and filled
  // with its defaults, 0 for a player and 5 for a goalie, just this once, so further lines add to
  // what earlier ones set.
  if (definition.ratingsKind == 0) {
    definition.ratingsKind = kind;
    if (kind == 1)
      definition.ratings.assign(kPlayerRatings, 0);
    else
      definition.ratings.assign(kGoalieRatings, 5);
  }
  // Names follow the kind of the block's first ratings line.
  const bool player = definition.ratingsKind == 1;
  const char* const* names = player ? kPlayerRatingNames : kGoalieRatingNames;
  // The name table holds one entry more than there are ratings, the closing "EndRatings", so its
  // index equals the size of the ratings table.
  const int count = (player ? kPlayerRatings : kGoalieRatings) + 1;
  const char* p = rest;
  char key[kWord];
  const char* next = nullptr;
  while (p && GetToken(p, key, nullptr, " =\t", kWord, &next)) {
    int index = FindKeyword(names, key, count);
    if (index < 0) break;
    const char* v = SkipSeparator(next, '=');
    if (!v) break;
    long value = 0;
    if (!ScanInt(v, INT32_MIN, INT32_MAX, &value, &p)) {
      AppErrorf(&theApp, "Game Config file error: ratings for object %s!", definition.name.c_str());
      return false;
    }
    // "EndRatings" with a value names no rating: the line ends there.
    if (index >= static_cast<int>(definition.ratings.size())) break;
    definition.ratings[static_cast<size_t>(index)] = static_cast<int16_t>(value);
  }
  return true;
}

// Collects the whole line first and checks it afterwards, so the keys may come in any order. Then
// it builds the description and hangs it into the definition's chain as the last step, so a
// refused line leaves the chain as it was.
bool Sceneman::ParseCollisionObject(const char* rest, CObjectDef& definition, int slot) {
  static const char* const kKeys[] = {"type", "component", "radius", "centroid", "attachPoint", "useDetail"};
  int kind = -1;
  // With no "component" key the sphere and the attach point belong to the owner, which is what -1
  // stands for.
  long component = -1;
  float radius = 0, centroid[3] = {}, attach[3] = {};
  bool haveRadius = false, haveCentroid = false, haveAttach = false, useDetail = false;
  const char* p = rest;
  char key[kWord], value[kWord];
  const char* next = nullptr;
  while (p && GetToken(p, key, nullptr, " =\t", kWord, &next)) {
    int k = FindKeyword(kKeys, key, 6);
    if (k < 0) break;
    if (k == 5) {
      useDetail = true;
      p = next;
      continue;
    }
    const char* v = SkipSeparator(next, '=');
    if (!v) break;
    switch (k) {
      case 0: {
        bool got = GetToken(v, value, nullptr, " \t\r\n", kWord, &p);
        kind = got ? FindKeyword(kBubbleKindNames, value, kBubbleKinds) : -1;
        if (kind < 0) {
          AppErrorf(&theApp, "Game Config file error: bad collision object type keyword %s!", got ? value : v);
          return false;
        }
        break;
      }
      case 1:
        // -2 a world point, -1 the owner, 0 and up a model component.
        if (!ScanInt(v, -2, INT16_MAX, &component, &p)) {
          AppErrorf(&theApp, "%s", v);
          return false;
        }
        break;
      case 2:
        if (!ScanFloats(v, 1, &radius, &p)) {
          AppErrorf(&theApp, "Game Config file error: collision radius %s!", v);
          return false;
        }
        haveRadius = true;
        break;
      case 3:
        if (!ScanFloats(v, 3, centroid, &p)) {
          AppErrorf(&theApp, "Game Config file error: collision centroid %s!", v);
          return false;
        }
        haveCentroid = true;
        break;
      case 4:
        if (!ScanFloats(v, 3, attach, &p)) {
          AppErrorf(&theApp, "Game Config file error: collision attachPoint %s!", v);
          return false;
        }
        haveAttach = true;
        break;
    }
  }
  // The limit is tested before the red randomizer's kind is swapped in below, so the swapped kind
  // is not held to it.
  if (kind < 0 || kind > 26) {
    AppErrorf(&theApp, "Game Config error: collision object type missing: %s!", Text(rest));
    return false;
  }
  if (!haveRadius) {
    AppErrorf(&theApp, "Game Config error: collision radius missing: %s!", Text(rest));
    return false;
  }
  if (!haveCentroid) {
    AppErrorf(&theApp, "Game Config error: collision centroid missing: %s!", Text(rest));
    return false;
  }
  // The files name one randomizer kind for both; the type of the object decides which one it
  // becomes.
  if (kind == kRandomizerBubbleKind && definition.typeKeyword == kRedRandomizerKeyword) kind = kRedRandomizerBubbleKind;
  // The scoop holds its owner's slot in its attach record, so it needs one.
  if (kind == kDromerScoopBubbleKind && !haveAttach) {
    AppErrorf(&theApp, "Game Config error: collision attachPoint missing: %s!", Text(rest));
    return false;
  }
  auto description = std::make_unique<CBubbleDesc>();
  description->id = static_cast<int16_t>(kind);
  description->bubbleType = kBubbleKindTypes[kind];
  // An attach point wins over "useDetail": when a line has both, the marker is not set.
  if (haveAttach) {
    description->attach = std::make_unique<CAttachRecord>();
    description->attach->component = static_cast<int16_t>(component);
    description->attach->x = attach[0];
    description->attach->y = attach[1];
    description->attach->z = attach[2];
  } else if (useDetail) {
    // CGameObject::InitCollision recognises this marker by its upper 16 bits and then gives the
    // bubble a face record.
    description->attachMarker = kUseDetailMarker;
  }
  // Called once the kind and the attach data are in place but before the sphere exists. On refusal
  // the description is freed by its own pointer.
  if (!SetUpGameObjectAssignment(slot, description.get())) {
    AppErrorf(&theApp, "Game Config error: collision object type %s does not fit object %s!", kBubbleKindNames[kind],
              definition.name.c_str());
    return false;
  }
  description->sphere = std::make_unique<CSphereRecord>();
  description->sphere->component = static_cast<int16_t>(component);
  description->sphere->radius = radius;
  description->sphere->x = centroid[0];
  description->sphere->y = centroid[1];
  description->sphere->z = centroid[2];
  // The first collision line of a block becomes the definition's own collision; a later one
  // becomes a child of the last in the chain. The parent takes ownership, so the whole chain is
  // freed with the definition.
  if (CBubbleDesc* last = definition.LastCollision()) {
    last->children = std::move(description);
    ++last->childCount;
  } else {
    definition.collision = std::move(description);
  }
  return true;
}

bool Sceneman::ParsePlans(const char* rest, CObjectDef& definition) {
  const char* p = rest;
  char name[kWord];
  // p is both the input and the place where the remainder goes, so each round starts behind the
  // name just read. Several "SetPlans" lines add up, and the order of the names becomes the plans'
  // index.
  while (p && GetToken(p, name, nullptr, " \t\r\n", kWord, &p)) {
    if (std::strlen(name) >= kPlanNameLimit) {
      AppErrorf(&theApp, "Game Config file error: plan name too long %s!", name);
      return false;
    }
    definition.planNames.emplace_back(name);
  }
  return true;
}
