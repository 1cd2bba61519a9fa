/*
 * Loads and saves the player's choice of key configuration. LoadPreferences reads one word, the
 * configuration's path, and passes it to LoadKeyConfig, which binds the joysticks and then reads
 * bindings, motion settings, the Impactview line and the plan vectors in that fixed order. The
 * values land in globals, and a field that cannot be read keeps what it held. SavePreferences
 * writes the chosen name back through a replacement file.
 */
#include "shell/KeyConfig.h"

#include <cstdio>

#include "host/crt.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "shell/JoystickManager.h"
#include "plans/AnimCameraActions.h"
#include "world/Motion.h"

KeyBinding KeyBindings[kKeyBindingCount] = {};

// Entry i belongs to KeyFunctionNames[i], so both tables must keep the same order. Flags 5 is
// bound plus Shift and 9 is bound plus Ctrl: entry 4, {5, VK_LEFT, 2}, is Shift+Left for "Spin 180
// Left".
const KeyBinding DefaultKeyBindings[kKeyBindingCount] = {
    {1, VK_UP, 0},      {1, VK_DOWN, 1},  {1, VK_LEFT, 2},     {1, VK_RIGHT, 3},   {5, VK_LEFT, 2},
    {5, VK_RIGHT, 3},   {5, VK_UP, 0},    {1, VK_RETURN, 4},   {1, VK_SPACE, 7},   {9, VK_LEFT, 2},
    {9, VK_RIGHT, 3},   {9, VK_UP, 0},    {1, 0, 58},          {1, 0, 58},         {1, 0, 58},
    {1, 0, 58},         {1, 'Q', 36},     {1, 'X', 42},        {5, 'X', 42},       {1, 'Y', 43},
    {5, 'Y', 43},       {1, 'Z', 44},     {5, 'Z', 44},        {1, VK_TAB, 6},     {1, 'A', 22},
    {1, VK_ESCAPE, 5},  {1, VK_RBUTTON, 9}, {1, 'E', 26},      {1, 'F', 27},       {1, VK_F2, 11},
    {1, VK_F4, 13},     {1, VK_F7, 16},   {1, VK_F8, 17},      {1, VK_RETURN, 4},  {1, VK_SPACE, 7},
    {1, 'C', 24},       {1, 'O', 32},     {5, VK_RETURN, 4},   {1, 'B', 23},       {5, 'B', 23},
};

const char* const KeyFunctionNames[kKeyBindingCount] = {
    "Accelerate/Forward", "Decelerate/Backwards", "Turn Left", "Turn Right", "Spin 180 Left", "Spin 180 Right",
    "Spin 180 to Forward", "Shoot Rok", "Test", "Look Left", "Look Right", "Look Forward", "GamePad A",
    "GamePad B", "GamePad C", "GamePad D", "Pause Game", "Move Eye Left", "Move Eye Right", "Move Eye Back",
    "Move Eye Forward", "Move Eye Down", "Move Eye Up", "Swap Views", "Force Attach", "Quit Game", "Pass Rok",
    "Swap Watched Obj", "Swap Tracked Obj", "Speed Burst", "Kick/Punch", "Zoom In", "Zoom Out",
    "Control Teammate", "Alternate Shoot", "Alternate Pass", "Engage Opponent", "Become Goalie",
    "Shorten Cam Bungee", "Lengthen Cam Bungee"};

CRefString SetDefaultKeyConfigName() { return CRefString(kKeyboardConfigFile); }
CRefString keyConfigName = SetDefaultKeyConfigName();
BYTE impactviewOn = 0;

namespace {

// Reads one piece of the file with the run time's formatted input; a field the
// reading does not find keeps its value.
template <size_t N>
void ReadFloats(FILE* file, const char* format, float* (&targets)[N]) {
  float v[6] = {};
  int got = 0;
  if constexpr (N == 3) got = std::fscanf(file, format, &v[0], &v[1], &v[2]);
  if constexpr (N == 4) got = std::fscanf(file, format, &v[0], &v[1], &v[2], &v[3]);
  // Copies just the fields that were read: a count of 2 changes the first two targets, and EOF,
  // being negative, changes none.
  for (int i = 0; i < got && i < static_cast<int>(N); ++i) *targets[i] = v[i];
}

}  // namespace

// A file that cannot be opened leaves bindings, settings and joysticks as they were and still
// answers 1, so LoadPreferences does not count it as a failure.
int LoadKeyConfig(HWND, const char* path, const char* defaultPath, KeyBinding* bindings) {
  FILE* file = fopen(path, "r");
  if (!file) {
    AppErrorf(&theApp, "Configuration file \"%s\" is missing or cannot be opened.", path);
    return 1;
  }
  // The comparison ignores case; a path that differs from the default counts as custom.
  BindJoysticks(_stricmp(path, defaultPath) != 0);
  for (int i = 0; i < kKeyBindingCount; ++i) {
    int v[3] = {};
    // "5 37 2:" binds Shift+Left at list place 2. Text that does not match stays in the stream, so
    // later reads start at the same spot.
    int got = std::fscanf(file, "%d %d %d: ", &v[0], &v[1], &v[2]);
    int16_t* fields[3] = {&bindings[i].flags, &bindings[i].key, &bindings[i].listIndex};
    for (int f = 0; f < got && f < 3; ++f) *fields[f] = static_cast<int16_t>(v[f]);
  }
  float* motion[4] = {&forceIncrement, &maximumAcceleration, &maximumSpeed, &forceRelaxationFactor};
  ReadFloats(file, " %f %f %f %f", motion);
  int impactview = 0;
  float more[5] = {};
  int got = std::fscanf(file, "  @v02 %d %f %f %f %f %f :", &impactview, &more[0], &more[1], &more[2], &more[3],
                        &more[4]);
  float* settings[5] = {&bandwidth, &netTrackingStiffness, &stopForceFactor, &speedBurstFactor, &viewSteepnessFactor};
  if (got >= 1) impactviewOn = static_cast<BYTE>(impactview);
  // The count includes the Impactview number, so the floats start at 1: a count of 3 sets
  // impactviewOn, bandwidth and netTrackingStiffness.
  for (int i = 1; i < got && i <= 5; ++i) *settings[i - 1] = more[i - 1];
  for (int v = 0; v < 4; ++v) {
    float* vector[3] = {&PlanVectors[v].x, &PlanVectors[v].y, &PlanVectors[v].z};
    ReadFloats(file, " %f %f %f :", vector);
  }
  std::fclose(file);
  return 1;
}

bool LoadPreferences(HWND window, const char* name) {
  CRefString path = theApp.dataFolder + name;
  CRefString word;
  if (FILE* file = fopen(path, "r")) {
    char text[260] = "";
    // The width 259 leaves room for the terminator in the 260 bytes. Reading stops at white space,
    // so a name with a space would be cut there.
    int got = std::fscanf(file, "%259s", text);
    std::fclose(file);
    // An existing file without a word is a failure, while a missing file falls back to the
    // standard keyboard configuration.
    if (got != 1) {
      AppErrorf(&theApp, "Zero bytes read from %s!", path.c_str());
      return false;
    }
    word = text;
  } else {
    AppPrintf(&theApp, "Preferences file \"%s\" is missing or cannot be opened.", path.c_str());
    word = kKeyboardConfigFile;
  }
  keyConfigName = word;
  return LoadKeyConfig(window, keyConfigName, kKeyboardConfigFile, KeyBindings) != 0;
}

bool SavePreferences(HWND, const char* name) {
  CRefString path = theApp.dataFolder + "Prefs.txt";
  // Written beside the old file and put in its place only once whole: a full disk or a
  // size limit never leaves an empty file that would end every later start.
  auto write = [](CDiskFile& file, const void* data) {
    const char* text = static_cast<const char*>(data);
    int expected = 0;
    // A newline counts as two bytes, for carriage return and line feed, so "a\n" is expected to
    // give 3.
    for (const char* c = text; *c; ++c) expected += *c == '\n' ? 2 : 1;
    // An empty name also counts as not written, because expected must be above zero.
    return file.Printf("%s", text) == expected && expected > 0;
  };
  ReplaceResult result = ReplaceFile(path, write, name);
  // These two results answer false after showing the system's error; a failed write is reported
  // below and still answers true.
  if (result == ReplaceResult::kNotOpened || result == ReplaceResult::kNotReplaced) {
    theApp.ShowLastError();
    return false;
  }
  if (result == ReplaceResult::kNotWritten) AppErrorf(&theApp, "Zero bytes written to Preferences!");
  return true;
}
