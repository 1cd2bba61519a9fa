/*
 * Captures a running scene into a fixed-size record and brings it back over several ticks. A
 * record is either g_main, used for saved games, or a place on the stack of pushed scenes.
 * CaptureSceneState fills one, RequestSceneRestore chooses one and sets g_step, and
 * RestoreSceneTick works down through PerformRestore, the mover process and ResumeScripts. File
 * requests go through g_request, which ServiceSaveRestore moves on by one state per call. The
 * process lists turn script numbers and code handles into scheduler process numbers.
 */
#include "runtime/SavedScenes.h"

#include <cstring>
#include <vector>

#include "platform/Bytes.h"
#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "platform/Palettes.h"
#include "platform/Sound.h"
#include "platform/Sprites.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/ConfigWindows.h"
#include "runtime/Cursor.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/SaveFiles.h"
#include "runtime/Scene.h"
#include "runtime/Scheduler.h"
#include "runtime/Scrolling.h"
#include "runtime/Speech.h"
#include "runtime/SystemVars.h"
#include "runtime/Walking.h"

namespace ss = saved_scene;

namespace {

// An entry's place in its list is added to a base to give its process number, so the order must
// hold while its processes run.
struct ProcessEntry {
  int32_t number;
  DataHandle code;
};

// Comparing a record pointer with this one tells the restore of a saved game from that of a pushed
// scene.
uint8_t g_main[kSavedSceneBytes];
uint8_t* g_stack;  // kMaxPushedScenes records, in the pool
// The pool generation g_stack was allocated in; when the current one differs, the pointer is out
// of date.
uint32_t g_stackPool;
int32_t g_pushed;

// Points at g_main or into the stack and is read again in later ticks, so the record must stay
// unchanged until the restore ends.
uint8_t* g_restoring;
// 0 is idle, 14 starts the fade, 13 to 6 wait for it, 5 rebuilds the scene, and 1 waits for the
// movers and then resumes the scripts.
int g_step;
// Makes the next PerformRestore skip the fade-in, once.
int g_noFadeIn;
int g_moverRestoreRunning;
// Stays 0 until a record has been captured or read from a file; RequestSceneRestore does nothing
// before that.
int g_captured;

int g_request = SR_IDLE;

std::vector<ProcessEntry> g_globals;
std::vector<ProcessEntry> g_sceneProcesses;

int32_t Word(const uint8_t* record, int offset) { return static_cast<int32_t>(ReadU32(record + offset)); }

// ---- process lists

int FindByNumber(const std::vector<ProcessEntry>& list, int32_t number) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].number == number) return static_cast<int>(i);
  return -1;
}

// Serves the restore, which finds an entry by the code handle in the saved context.
int FindByCode(const std::vector<ProcessEntry>& list, DataHandle code) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].code == code) return static_cast<int>(i);
  return -1;
}

// Runs the context whose index is the parameter, attached before the process first runs.
void ListedProcess() {
  ProcessRecord* self = CurrentProcess();
  const uint32_t index = ReadU32(ProcessParameters(self));
  if (index < kNumInterpretContexts) Interpret(&InterpretContexts()[index], 0);
  ProcessKill(self);
}

// The context is made first because its index is the process's parameter, and it is ended again if
// no process can be created. The third entry of the global list runs as process 0x112. The result
// is 1 only after a successful wait, so 0 can also mean that the code was started without waiting.
int RunListed(const std::vector<ProcessEntry>& list, int32_t kind, int32_t base, int32_t number, int32_t event,
              int wait, int32_t escape) {
  const int i = FindByNumber(list, number);
  if (i < 0) return 0;
  InterpretContext* c = InitInterpretContext(kind, list[i].code, event, -1, -1, 0, escape);
  if (!c) return 0;
  uint8_t params[4];
  PutU32(params, static_cast<uint32_t>(c - InterpretContexts()));
  ProcessRecord* p = ProcessCreate(base + i, ListedProcess, params, sizeof params);
  if (!p) {
    EndInterpretContext(c);
    return 0;
  }
  AttachInterpretContext(c, p);
  return wait && WaitForContext(p) ? 1 : 0;
}

void KillListed(const std::vector<ProcessEntry>& list, int32_t base, int32_t number) {
  const int i = FindByNumber(list, number);
  if (i >= 0) KillMatchingProcesses(base + i, -1);
}

void RestoreListed(const std::vector<ProcessEntry>& list, int32_t base, const uint8_t* saved, const char* problem) {
  const int i = FindByCode(list, ReadU32(saved + 8));
  if (i < 0) {
    FatalError(27, problem);
    return;
  }
  // The size is that of a pointer: the process is given the record's address, so the record must
  // stay in place until the process has used it.
  uint8_t params[sizeof saved];
  std::memcpy(params, &saved, sizeof saved);
  ProcessCreate(base + i, RestoredContextProcess, params, sizeof params);
}

// ---- the restore

// Puts the movers' reels back, stands each saved mover where it was, then lets the
// restore resume the scripts.
void MoverRestoreProcess() {
  ProcessRecord* self = CurrentProcess();
  const uint8_t* record;
  std::memcpy(&record, ProcessParameters(self), sizeof record);
  const uint8_t* movers = record + ss::kMovers;
  RestoreMovers(movers);
  for (int i = 0; i < kMovers; ++i) {
    const uint8_t* m = movers + kSavedMoverBytes * i;
    // A zero first word marks a slot with no mover to put back.
    if (!ReadU32(m)) continue;
    const int32_t actor = Word(m, 4);
    Stand(actor, Word(m, 8), Word(m, 12), Word(m, 16));
    if (PendingFatalCode()) break;
    if (Word(m, 20))
      if (MoverRecord* mover = GetMover(actor)) HideMover(mover);
  }
  // RestoreSceneTick waits for this flag at step 1; left set, it would hold the restore there for
  // good.
  g_moverRestoreRunning = 0;
  ProcessKill(self);
}

// Rebuilds the scene from the record at g_restoring. Scrolling and mover avoidance are put back
// after NewScene because starting a scene resets them: EndScene calls ResetScroll and
// StartSceneProcesses sets the avoidance to 0.
void PerformRestore() {
  uint8_t* r = g_restoring;
  const bool game = r == g_main;
  StopAllSamples();
  ClearScreen(0);
  // A saved game replaces the master script and the global processes, while a popped scene leaves
  // them running.
  if (game) {
    KillMatchingProcesses(PID_MASTER, -1);
    KillGlobalProcesses();
    FreeMasterContexts();
  }
  // Comes before NewScene, because StartScene then calls InitPolygons in its restoring form, which
  // keeps this state table.
  RestorePolygonState(r + ss::kPolygons);
  NewScene(static_cast<DataHandle>(Word(r, ss::kScene)), kRestoreEntrance);
  if (PendingFatalCode()) return;
  if (g_noFadeIn)
    g_noFadeIn = 0;
  else
    SetBackgroundFadeIn(1);
  if (DataHandle film = ReadU32(r + ss::kBackground)) StartBackground(film);
  SetPlayfieldPosition(0, Word(r, ss::kViewX), Word(r, ss::kViewY));
  SetMoverAvoidance(Word(r, ss::kAvoidance));
  RestoreScrollState(r + ss::kScroll);
  uint8_t params[sizeof r];
  std::memcpy(params, &r, sizeof r);
  // Raised before the process is created so that RestoreSceneTick waits for it. If creation fails
  // the flag drops again and the restore goes on to the scripts.
  g_moverRestoreRunning = 1;
  if (!ProcessCreate(PID_MOVER, MoverRestoreProcess, params, sizeof params)) g_moverRestoreRunning = 0;
  const int32_t actors = Word(r, ss::kActorCount);
  // The count is held within 0 to kMaxSavedActors, so -3 becomes 0.
  RestoreActors(actors < 0 ? 0 : (actors > kMaxSavedActors ? kMaxSavedActors : actors), r + ss::kActors);
  RestoreSystemVars(r + ss::kSystemVars);
}

// Goes through the saved contexts in slot order and restarts them by kind, stopping at a fatal
// error. It needs the scene's process list, which StartScene has filled by then.
void ResumeScripts() {
  const uint8_t* r = g_restoring;
  const bool game = r == g_main;
  RestoreMusicState(r + ss::kMusic);
  SetScrollFocus(Word(r, ss::kFocus));
  // A saved 0 makes no call, leaving control as the scene start left it.
  if (Word(r, ss::kControl)) ControlOn();
  for (int i = 0; i < kNumInterpretContexts && !PendingFatalCode(); ++i) {
    const uint8_t* c = r + ss::kContexts + kInterpretContextBytes * i;
    const int32_t kind = Word(c, 4);
    switch (kind) {
      case CONTEXT_FREE: break;
      // When a pushed scene is popped, the master and global scripts have not been stopped, so
      // restarting them would give second copies.
      case CONTEXT_MASTER:
        if (game) RestoreMasterScript(c);
        break;
      case CONTEXT_GLOBAL_PROCESS:
        if (game) RestoreGlobalProcess(c);
        break;
      case CONTEXT_SCENE_PROCESS: RestoreSceneProcess(c); break;
      case CONTEXT_OBJECT:
        // An icon's conversation answer is not resumed.
        if (Word(c, 16) == 3) break;
        RestartSavedContext(c);
        break;
      case CONTEXT_ACTOR:
      case CONTEXT_POLYGON:
      case CONTEXT_SCENE: RestartSavedContext(c); break;
      default: break;
    }
  }
}

}  // namespace

void InitSavedSceneStore() {
  // Allocates when there is no block yet or the pool has been rebuilt since; a plain restart
  // reuses the block and clears it.
  if (!g_stack || g_stackPool != PoolGeneration()) {
    g_stack = static_cast<uint8_t*>(
        MemoryAllocate(MEM_FIXED | MEM_ZEROFILL, static_cast<uint32_t>(kMaxPushedScenes) * kSavedSceneBytes));
    if (!g_stack) {
      FatalError(13, nullptr);
      return;
    }
    g_stackPool = PoolGeneration();
  }
  std::memset(g_stack, 0, static_cast<size_t>(kMaxPushedScenes) * kSavedSceneBytes);
  g_pushed = 0;
  g_restoring = nullptr;
  g_step = 0;
  g_noFadeIn = 0;
  g_moverRestoreRunning = 0;
  g_request = SR_IDLE;
}

void CaptureSceneState(uint8_t* r) {
  // Cleared first so that bytes no part writes do not keep an earlier capture.
  std::memset(r, 0, kSavedSceneBytes);
  PutU32(r + ss::kScene, GetSceneHandle());
  PutU32(r + ss::kBackground, BackgroundFilm());
  SaveMovers(r + ss::kMovers);
  PutU32(r + ss::kActorCount, static_cast<uint32_t>(SaveActors(r + ss::kActors)));
  int32_t x = 0, y = 0;
  GetPlayfieldPosition(0, &x, &y);
  PutU32(r + ss::kViewX, static_cast<uint32_t>(x));
  PutU32(r + ss::kViewY, static_cast<uint32_t>(y));
  SaveInterpretContexts(r + ss::kContexts);
  SavePolygonState(r + ss::kPolygons);
  PutU32(r + ss::kControl, ControlIsOn() ? 1 : 0);
  SaveMusicState(r + ss::kMusic);
  PutU32(r + ss::kAvoidance, static_cast<uint32_t>(MoverAvoidanceOff()));
  SaveScrollState(r + ss::kScroll);
  PutU32(r + ss::kFocus, static_cast<uint32_t>(ScrollFocus()));
  // The rest of the system-variable area stays zero: nothing of the running game leaks
  // into a save file.
  SaveSystemVars(r + ss::kSystemVars);
  g_captured = 1;
}

void RequestSave(const char* name, const char* description) {
  // The state is taken now and written by a later ServiceSaveRestore, so the file holds the scene
  // as it was at the request.
  CaptureSceneState(g_main);
  SetSaveRequest(name, description);
  g_request = SR_WRITE_REQUESTED;
}

void RequestRestore(int index) {
  CloseInventory();
  SetRestoreIndex(index);
  g_request = SR_READ_REQUESTED;
}

// Advances by one state per call, so a finished state can be seen through SaveRestoreRequest
// before it turns idle. SR_READ_FAILED has no case of its own and stays until another request or
// InitSavedSceneStore replaces it.
void ServiceSaveRestore() {
  switch (g_request) {
    case SR_READ_REQUESTED: g_request = ReadSaveFile() ? SR_READ_DONE : SR_READ_FAILED; break;
    case SR_READ_DONE:
      // A game can be loaded before any scene was captured; without this, RequestSceneRestore
      // would ignore the record just read.
      g_captured = 1;
      RequestSceneRestore(g_main, 0);
      g_request = SR_IDLE;
      break;
    case SR_WRITE_REQUESTED:
      // A save that did not reach the disk is told, not dropped in silence.
      if (!WriteSaveFile()) ShowSaveFailed();
      g_request = SR_WRITE_DONE;
      break;
    case SR_WRITE_DONE: g_request = SR_IDLE; break;
    default: break;
  }
}

int SaveRestoreRequest() { return g_request; }

void SaveScene() {
  if (g_pushed >= kMaxPushedScenes) {
    FatalError(27, "SaveScene nesting limit reached");
    return;
  }
  // The scene on top of the stack is not pushed a second time: the calling process is ended and
  // the count stays as it was.
  if (g_pushed > 0 && ReadU32(PushedScene(g_pushed - 1) + ss::kScene) == GetSceneHandle()) {
    if (ProcessRecord* self = CurrentProcess()) ProcessKill(self);
    return;
  }
  CaptureSceneState(PushedScene(g_pushed));
  ++g_pushed;
}

void RestoreScene(int fade) {
  // A call made while a restore runs is ignored, so it does not pop another record.
  if (g_step) return;
  if (g_pushed <= 0) {
    FatalError(27, "No saved scene to restore");
    return;
  }
  // The record leaves the count, but its bytes stay in the stack, where the following ticks read
  // them.
  --g_pushed;
  RequestSceneRestore(PushedScene(g_pushed), fade);
  if (!fade) g_noFadeIn = 1;
}

void RequestSceneRestore(uint8_t* record, int fade) {
  if (!g_captured) return;
  g_restoring = record;
  g_step = fade ? 14 : 5;
}

// With a fade, the first tick starts it, the next eight count from 13 to 5, and the tenth rebuilds
// the scene; without one, the first tick rebuilds it. The finishing tick returns 1 as well, so
// CheckSceneChange starts no other scene in that pass.
int RestoreSceneTick() {
  if (!g_step) return 0;
  if (g_step == 14) {
    FadeOutFast(nullptr);
    g_step = 13;
  } else if (g_step > 5) {
    --g_step;
  } else if (g_step == 5) {
    PerformRestore();
    g_step = 1;
  } else if (!g_moverRestoreRunning) {
    ResumeScripts();
    g_step = 0;
  }
  return 1;
}

uint8_t* MainSavedScene() { return g_main; }
uint8_t* PushedScene(int i) { return g_stack + static_cast<size_t>(kSavedSceneBytes) * i; }
int32_t PushedSceneCount() { return g_pushed; }
void SetPushedSceneCount(int32_t count) { g_pushed = count; }

// ---- process lists

void SetGlobalProcessList(int count, const uint8_t* list) {
  // Entries are 8 bytes, the number and then the code handle. A null list leaves the table empty
  // whatever the count.
  g_globals.clear();
  for (int i = 0; list && i < count; ++i)
    g_globals.push_back({static_cast<int32_t>(ReadU32(list + 8 * i)), ReadU32(list + 8 * i + 4)});
}

void SetSceneProcessList(int32_t count, DataHandle table) {
  g_sceneProcesses.clear();
  if (count <= 0) return;
  // Asks for two words per entry, so 3 entries need 6 words. A null result leaves the list empty.
  const uint8_t* t = LockedWords(table, static_cast<uint32_t>(count) * 2);
  for (int32_t i = 0; t && i < count; ++i)
    g_sceneProcesses.push_back({static_cast<int32_t>(ReadU32(t + 8 * i)), ReadU32(t + 8 * i + 4)});
}

int SceneProcessCount() { return static_cast<int>(g_sceneProcesses.size()); }

int RunGlobalProcess(int32_t number, int32_t event, int wait, int32_t escape) {
  return RunListed(g_globals, CONTEXT_GLOBAL_PROCESS, PID_GLOBAL_PROCESS, number, event, wait, escape);
}

int RunSceneProcess(int32_t number, int32_t event, int wait, int32_t escape) {
  return RunListed(g_sceneProcesses, CONTEXT_SCENE_PROCESS, PID_SCENE_PROCESS, number, event, wait, escape);
}

void KillGlobalProcess(int32_t number) { KillListed(g_globals, PID_GLOBAL_PROCESS, number); }
void KillSceneProcess(int32_t number) { KillListed(g_sceneProcesses, PID_SCENE_PROCESS, number); }

// Works by index, so it must run while the list is still the one those processes were started
// from.
void KillGlobalProcesses() {
  for (size_t i = 0; i < g_globals.size(); ++i) KillMatchingProcesses(PID_GLOBAL_PROCESS + static_cast<int32_t>(i), -1);
}

void RestoreGlobalProcess(const uint8_t* saved) {
  RestoreListed(g_globals, PID_GLOBAL_PROCESS, saved, "Global process restoration problem!");
}

void RestoreSceneProcess(const uint8_t* saved) {
  RestoreListed(g_sceneProcesses, PID_SCENE_PROCESS, saved, "Scene process restoration problem!");
}
