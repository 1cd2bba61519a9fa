// Key configuration texts and preferences files of any bytes, read as the game reads
// them at start-up: nothing crashes, the name taken from "Prefs.txt" is one word of at
// most 259 characters, and reading the same file twice gives the same settings.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/VantorixFuzz.h"
#include "host/testing.h"
#include "plans/AnimCameraActions.h"
#include "shell/KeyConfig.h"
#include "shell/Startup.h"
#include "world/Motion.h"

namespace {

struct Settings {
  KeyBinding bindings[kKeyBindingCount];
  float motion[9];
  BYTE impactview;
  CVector vectors[4];
};

Settings Take() {
  Settings s;
  std::memcpy(s.bindings, KeyBindings, sizeof s.bindings);
  const float motion[9] = {forceIncrement,  maximumAcceleration,  maximumSpeed,    forceRelaxationFactor, bandwidth,
                           netTrackingStiffness, stopForceFactor, speedBurstFactor, viewSteepnessFactor};
  std::memcpy(s.motion, motion, sizeof motion);
  s.impactview = impactviewOn;
  for (int i = 0; i < 4; ++i) s.vectors[i] = PlanVectors[i];
  return s;
}

bool Same(const Settings& a, const Settings& b) {
  if (std::memcmp(a.bindings, b.bindings, sizeof a.bindings) || a.impactview != b.impactview) return false;
  for (int i = 0; i < 9; ++i)
    if (!(a.motion[i] == b.motion[i]) && !(a.motion[i] != a.motion[i] && b.motion[i] != b.motion[i])) return false;
  for (int i = 0; i < 4; ++i) {
    const float x[3] = {a.vectors[i].x, a.vectors[i].y, a.vectors[i].z};
    const float y[3] = {b.vectors[i].x, b.vectors[i].y, b.vectors[i].z};
    for (int j = 0; j < 3; ++j)
      if (!(x[j] == y[j]) && !(x[j] != x[j] && y[j] != y[j])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = StartHostWithDataFile("fuzz-keycfg", "Fuzz.cfg", data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The same bytes as a configuration file, read twice from the same start.
  std::memset(KeyBindings, 0, sizeof KeyBindings);
  LoadKeyConfig(nullptr, "Data\\Fuzz.cfg", "Data\\DftKeybd.cfg", KeyBindings);
  Settings once = Take();
  std::memset(KeyBindings, 0, sizeof KeyBindings);
  LoadKeyConfig(nullptr, "Data\\Fuzz.cfg", "Data\\DftKeybd.cfg", KeyBindings);
  if (!Same(once, Take())) std::abort();
  // And as "Prefs.txt": the first word names the file; a word not found ends nothing
  // here (there is no main window), and the name stays what it was.
  std::ofstream(root + "/Data/Prefs.txt", std::ios::binary | std::ios::trunc) << bytes;
  keyConfigName = "unchanged";
  LoadPreferences(nullptr, "Prefs.txt");
  const std::string name = keyConfigName.c_str();
  if (name.size() > 259) std::abort();
  for (char c : name)
    if (std::isspace(static_cast<unsigned char>(c))) std::abort();
  return 0;
}
