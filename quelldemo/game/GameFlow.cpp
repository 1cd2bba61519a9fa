/*
 * Runs the program from the intro through an endless cycle of title, new game and levels.
 * RunLevelLoop starts a level, plays it and picks the next one from LevelExitCode, which anything
 * running inside a tick may set. PlayLevel pairs each simulation step with one drawn frame,
 * scaling the step by the timer ticks the last frame took. Timed work hangs on a circular list of
 * tick tasks whose owners see only the payload behind each header, and a removed task is freed by
 * the list walk rather than at once.
 */
#include "game/GameFlow.h"

#include <algorithm>

#include "game/Level.h"
#include "game/MapScreen.h"
#include "game/Movers.h"
#include "game/Player.h"
#include "game/Settings.h"
#include "game/Shell.h"
#include "game/Renderer.h"
#include "game/Specials.h"
#include "game/StatusBar.h"
#include "game/Things.h"
#include "lib/Display.h"
#include "lib/Input.h"
#include "lib/Memory.h"
#include "lib/Numbers.h"
#include "lib/Palette.h"
#include "lib/Sound.h"

uint32_t CurrentLevel = 1;
uint32_t Difficulty = 1;
uint32_t LevelExitCode = 0;
uint32_t TickStep = 1;
uint32_t ElapsedTicks = 0;
uint32_t InputMask = 0, PreviousInputMask = 0, PressedMask = 0;
bool Pulse60 = false, Pulse30 = false, Pulse15 = false;
uint8_t Paused = 0;

namespace {

constexpr uint32_t kGamePalette = 4;
constexpr uint32_t kIntroPalette = 5;
constexpr uint32_t kLastSoundId = 299;
constexpr uint32_t kIntroSound = 75;
constexpr uint32_t kTitleMusic = 4;
constexpr uint32_t kLevelMusic = 3;
constexpr int kEscape = 27;

uint8_t g_drawnWhilePaused = 0;
// Ticks gathered towards each pulse. The remainder is carried over, so uneven frame times do not
// make the pulses drift.
uint32_t g_pulseCount[3] = {};
constexpr uint32_t kPulsePeriod[3] = {60, 30, 15};

// The list's sentinel: its next is the first entry, its previous the last.
TickTask g_tasks = {&g_tasks, &g_tasks, nullptr};

// Valid only for pointers that AddTickTask returned: the header lies directly in front of the
// payload in the same block.
TickTask* HeaderOf(void* payload) { return static_cast<TickTask*>(payload) - 1; }
void* PayloadOf(TickTask* task) { return task + 1; }

void Unlink(TickTask* task) {
  task->previous->next = task->next;
  task->next->previous = task->previous;
}

// Doubles as the mark of a removed task: RunTickTasks compares callbacks with this address and
// reads the next link before calling it, because the block is gone afterwards.
void RemoveOnNextRun(void* payload) {
  TickTask* task = HeaderOf(payload);
  Unlink(task);
  FreePointer(task);
}

void ShowPicture(uint32_t picture, uint32_t palette) {
  DrawShapeResource(0, 0, picture);
  ShowFrame();
  FadeToPaletteResource(palette);
}

void ShowIntro() {
  PeekKey();
  ShowPaletteResource(kIntroPalette);
  ClearScreenTo(0);
  ShowFrame();
  DrawShapeResource(0, 0, 27);
  ShowFrame();
  PlaySoundEffect(kIntroSound | kStopSoundFirst);
  FadeToPaletteResource(28);
  WaitTicks(120);
  if (PollKey() == kEscape) {
    ReapSounds(kIntroSound);
    return;
  }
  FadeToBlack();
  ShowPicture(25, 26);
  WaitTicks(90);
  FadeToBlack();
  DrawShapeResource(0, 0, 29);
  ShowFrame();
  // FadeStepTicks is shared by the fades, so the value for this picture has to be replaced before
  // the title is shown.
  FadeStepTicks = 15;
  FadeToPaletteResource(30);
  WaitTicks(120);
  FadeToBlack();
  FadeStepTicks = 4;
  StartMusicTrack(kTitleMusic);
  ShowPicture(9, 10);
  FlushInput();
  WaitForInput(0);
  FadeToBlack();
}

}  // namespace

void RunMainSequence() {
  ShowIntro();
  for (;;) {
    TitleFadeOut();
    StartNewGame(NewGameDifficulty, CurrentLevel);
    RunLevelLoop();
  }
}

// Only marks the player as reborn without a thing; StartLevel does the loading.
void StartNewGame(uint32_t difficulty, uint32_t level) {
  ResetRandom();
  CurrentLevel = level;
  Difficulty = difficulty;
  Player.thing = nullptr;
  Player.state = kPlayerReborn;
}

// The order of the tests matters: a restart on level 23 repeats it, while a normal or secret exit
// there ends the game. Otherwise a normal exit from 5 gives 6, and from the secret level 24 gives
// 4.
uint32_t LevelAfter(uint32_t level, uint32_t exitCode) {
  if (exitCode == kExitRestart || exitCode == kExitTeleport) return level;
  if (level == kLastLevel) return 0;
  if (exitCode == kExitSecret) return kSecretLevel;  // from the secret level too: it starts again
  return level == kSecretLevel ? 4 : level + 1;
}

// A frame that took 20 ticks still advances the game by 8, so slow drawing slows the game instead
// of making things jump.
uint32_t LimitTickStep(uint32_t frameTicks) { return std::min(frameTicks, kMaxTickStep); }

void RunLevelLoop() {
  for (;;) {
    ShowPaletteResource(kGamePalette);
    StartLevel();
    PlayLevel();
    uint32_t next = LevelAfter(CurrentLevel, LevelExitCode);
    if (next == 0 && LevelExitCode != kExitTeleport) return;  // a teleport goes where its line says
    CurrentLevel = next;
  }
}

void StartLevel() {
  for (uint32_t& c : g_pulseCount) c = 0;
  WeaponRequest = 0;
  Player.flags &= kPlayerFlagKept;
  InitMapScreen();
  LoadStatusBar();
  LoadLevelForPlay();
  ResetRandom();  // every start of a level goes on from the same random state
  StartMusicTrack(kLevelMusic);
  // This comes after loading because the teleport needs the player's new thing. The request is
  // dropped even when there is none, so it cannot carry over to a later level.
  if (LevelTeleportPending) {
    LevelTeleportPending = false;
    if (Player.thing) TeleportToTag(LevelTeleportTag, Player.thing, true);
  }
}

void LoadLevelForPlay() {
  if (Player.state == kPlayerDead) Player.state = kPlayerReborn;
  LoadLevel(CurrentLevel);
  LevelExitCode = kExitNone;
}

void PlayLevel() {
  LevelExitCode = kExitNone;
  ElapsedTicks = 0;
  // Makes the first step 0 ticks long, so time spent loading does not count as play.
  FrameTicks = 0;
  PressedMask = PreviousInputMask = InputMask = 0;
  uint32_t result;
  do {
    TickStep = LimitTickStep(FrameTicks);
    ElapsedTicks += TickStep;
    result = GameTick();
    UpdateStatusBarVisibility();
    PreviousInputMask = InputMask;
    InputMask = ReadInput();
    // Bits down now that were up at the last reading: 0x6 after 0x2 gives 0x4. GameTick sees them
    // in the next round.
    PressedMask = InputMask & ~PreviousInputMask;
    if (LevelExitCode == kExitTeleport) break;
    DrawFrame();
  } while (result == kExitNone);
  EndLevel();
  StopAllSounds();
}

void EndLevel() {
  StartMusicTrack(0);
  ReleaseStatusBar();
  UnloadLevel();
  FreeScrollers();
}

void StopAllSounds() {
  for (uint32_t id = 1; id <= kLastSoundId; ++id) ReapSounds(id);
}

uint32_t GameTick() {
  // Cleared first, so the returned code comes from this tick alone.
  LevelExitCode = kExitNone;
  bool* flags[3] = {&Pulse60, &Pulse30, &Pulse15};
  for (int i = 0; i < 3; ++i) {
    *flags[i] = false;
    g_pulseCount[i] += TickStep;
    // At most one pulse per tick, which is enough because a step of 8 is below the shortest
    // period. Two steps of 8 make 16, so Pulse15 fires and 1 is kept.
    if (g_pulseCount[i] >= kPulsePeriod[i]) {
      g_pulseCount[i] -= kPulsePeriod[i];
      *flags[i] = true;
    }
  }
  // Holding use blocks entering the pause but not leaving it.
  if ((PressedMask & kInputPause) && (Paused || !(InputMask & kInputUse))) {
    Paused ^= 1;
    g_drawnWhilePaused = 0;
  }
  if (Paused) return LevelExitCode;
  // The rest of the tick still runs; unless it sets another code, the same level is loaded again.
  if (Player.state == kPlayerReborn) ExitRestart();
  MapScreenInput(&Player);
  PlayerTick(&Player);
  RunTickTasks();
  RunThings();
  AnimateTextures();
  return LevelExitCode;
}

// During a pause one frame is drawn and then left standing. The mark is also set in normal play,
// so GameTick has to zero it whenever the pause is switched.
void DrawFrame() {
  if (Paused && g_drawnWhilePaused) return;
  if (!(Player.flags & kPlayerFlagMap)) {
    RenderView();
    DrawStatusBar();
  } else {
    DrawMapScreen();
  }
  ShowFrame();
  g_drawnWhilePaused = 1;
}

// Header and zeroed payload share one block, linked in at the tail. On a failed allocation the
// list is unchanged and the result is null.
void* AddTickTask(TickCallback callback, uint32_t payloadSize) {
  auto* task = static_cast<TickTask*>(AllocPointer(static_cast<uint32_t>(sizeof(TickTask)) + payloadSize));
  if (!task) return nullptr;
  std::fill_n(static_cast<uint8_t*>(PayloadOf(task)), payloadSize, uint8_t{0});
  task->callback = callback;
  task->next = &g_tasks;
  task->previous = g_tasks.previous;
  g_tasks.previous->next = task;
  g_tasks.previous = task;
  return PayloadOf(task);
}

// Only swaps the callback, so a task may remove itself while it runs. Its payload stays valid, and
// TickTaskCount still counts it, until the walk next reaches it.
void RemoveTickTask(void* payload) { HeaderOf(payload)->callback = RemoveOnNextRun; }

void SetTickTaskFunction(void* payload, TickCallback callback) { HeaderOf(payload)->callback = callback; }

TickCallback TickTaskFunction(void* payload) { return HeaderOf(payload)->callback; }

void RunTickTasks() {
  for (TickTask* task = g_tasks.next; task != &g_tasks;) {
    TickCallback callback = task->callback;
    if (callback == RemoveOnNextRun) {
      TickTask* next = task->next;
      RemoveOnNextRun(PayloadOf(task));
      task = next;
      continue;
    }
    if (callback) callback(PayloadOf(task));
    task = task->next;  // read after the run: a task appended meanwhile runs in this pass
  }
}

// Frees without running any callback. It must not be called from inside a task, since RunTickTasks
// would then read a freed link.
void FreeTickTasks() {
  for (TickTask* task = g_tasks.next; task != &g_tasks;) {
    TickTask* next = task->next;
    FreePointer(task);
    task = next;
  }
  g_tasks.next = g_tasks.previous = &g_tasks;
}

uint32_t TickTaskCount() {
  uint32_t n = 0;
  for (TickTask* task = g_tasks.next; task != &g_tasks; task = task->next) ++n;
  return n;
}

void ClearLevelLists() {
  ClearCeilingList();
  ClearPlatformList();
  DiscardThings();
  FreeTickTasks();
}

// The exits only record a code, so a later one in the same tick replaces it.
void ExitRestart() { LevelExitCode = kExitRestart; }
void ExitNormal() { LevelExitCode = kExitNormal; }
void ExitSecret() { LevelExitCode = kExitSecret; }
