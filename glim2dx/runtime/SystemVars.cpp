/*
 * Keeps the script-tunable values in one table, beside the actor and polygon now under the
 * pointer. Writes go straight to the table, but reads of 7 and 8 are answered from the
 * configuration box and the subtitle setting, so a value written there is never read back through
 * SystemVar. Saving and restoring cover only the start of the table; the rest keeps its current
 * values over a restore.
 */
#include "runtime/SystemVars.h"

#include "platform/Bytes.h"
#include "platform/Fatal.h"
#include "platform/Settings.h"
#include "runtime/ConfigWindows.h"

namespace {

struct Vars {
  int32_t v[kSystemVars];
};
constexpr Vars kInitial{{1, 10, 320, 15, 10, 115, 10, 0, 0, 1, 1, 1, 1, 100, 320, 16, 40, 40, 216, 16, 2, 2, 0, 0}};
Vars g_vars = kInitial;
int32_t g_pointedActor;
int32_t g_pointedPolygon = -1;

}  // namespace

void SetSystemVar(int number, int32_t value) {
  if (number < 0 || number >= kSystemVars) {
    FatalError(27, "SetSystemVar(): out of range identifier");
    return;
  }
  g_vars.v[number] = value;
}

int32_t SystemVar(int number) {
  if (number < 0 || number >= kSystemVars) {
    FatalError(27, "SystemVar(): out of range identifier");
    return 0;
  }
  if (number == 7) return ConfigurationBox();
  if (number == 8) return Settings.subtitles;
  return g_vars.v[number];
}

void SaveSystemVars(uint8_t* destination) {
  for (int i = 0; i < kSavedSystemVarBytes / 4; ++i) PutU32(destination + 4 * i, static_cast<uint32_t>(g_vars.v[i]));
}

void RestoreSystemVars(const uint8_t* source) {
  for (int i = 0; i < kSavedSystemVarBytes / 4; ++i) g_vars.v[i] = static_cast<int32_t>(ReadU32(source + 4 * i));
}

void InitSystemVars() {
  g_vars = kInitial;
  g_pointedActor = 0;
  // No polygon is -1, not 0, because 0 is a valid polygon handle.
  g_pointedPolygon = -1;
}

void SetPointedActor(int32_t actor) { g_pointedActor = actor; }
int32_t PointedActor() { return g_pointedActor; }
void SetPointedPolygon(int32_t polygon) { g_pointedPolygon = polygon; }
int32_t PointedPolygon() { return g_pointedPolygon; }
