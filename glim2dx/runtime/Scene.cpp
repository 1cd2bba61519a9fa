/*
 * Carries out changes of scene: it holds the next request, fades the old scene out, tears it down
 * and builds the new one from its chunks. SetNewScene puts a request in g_new, or parks it in
 * g_delayed while a disc-change or hooked scene goes first, until UnhookScene releases it.
 * CheckSceneChange counts the fade down over repeated calls and then calls NewScene, which runs
 * EndScene, StartSceneProcesses and StartScene in that order. A restore of a saved scene calls
 * NewScene too, with kRestoreEntrance, and goes ahead of a pending request.
 */
#include "runtime/Scene.h"

#include <cstring>

#include "platform/Bytes.h"
#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Palettes.h"
#include "platform/Settings.h"
#include "platform/Sound.h"
#include "platform/Sprites.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Cursor.h"
#include "runtime/DisplayObjects.h"
#include "runtime/EffectPolygons.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/SavedScenes.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "runtime/Scrolling.h"
#include "runtime/Speech.h"
#include "runtime/SystemVars.h"
#include "runtime/TaggedActors.h"
#include "runtime/Tags.h"
#include "runtime/Walking.h"

// While set, SetNewScene skips the end-scene event and leaves a hooked scene waiting.
int SceneSaving;

namespace {

// In these three requests a scene of 0 means that there is none.
SceneRequest g_new;
SceneRequest g_hooked;
// There is one slot, so a later delayed request replaces an earlier one.
SceneRequest g_delayed;
DataHandle g_discChangeScene;
// Starts at 1 so that the first requested scene begins at the next check with no fade-out.
int g_countdown = 1;
DataHandle g_current;

constexpr int kCdPlayNameSize = 12;
constexpr int kMusicNameSize = 64;
constexpr int32_t kMaxCdPlayNumber = 511;

// A zero-terminated name that must end inside its chunk; copied bounded.
bool SceneName(DataHandle scene, uint32_t id, const char* missing, char* out, size_t size) {
  ChunkData c;
  if (!FindChunkData(scene, id, c)) {
    FatalError(27, missing);
    return false;
  }
  // The terminator is looked for within the chunk's size, so a name without one is reported and
  // not read past its end.
  const void* end = std::memchr(c.data, 0, c.size);
  if (!end) {
    CorruptData(scene);
    return false;
  }
  size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - c.data);
  // A name that is too long is cut: with room for 12 bytes, 20 characters become 11 and a zero.
  if (length >= size) length = size - 1;
  std::memcpy(out, c.data, length);
  out[length] = 0;
  return true;
}

void StartEventProcess(DataHandle code, int event) {
  uint8_t params[8];
  PutU32(params, code);
  PutU32(params + 4, static_cast<uint32_t>(event));
  ProcessCreate(PID_EVENT_CODE, SceneEventProcess, params, sizeof params);
}

}  // namespace

void SetNewScene(DataHandle scene, int32_t entrance, int32_t transition) {
  if (!SceneSaving) RunEndSceneEvent();
  const SceneRequest request{static_cast<int32_t>(scene), entrance, transition};
  const int disc = CdNumber(scene);
  if (PendingFatalCode()) return;
  // The disc-change scene goes first, entered with the wanted disc number as its entrance, and
  // SwapDisc later sends the delayed request on. A hooked scene stays hooked.
  if (disc != CurrentDisc()) {
    g_delayed = request;
    g_new = {static_cast<int32_t>(g_discChangeScene), disc, 2};
    return;
  }
  // The hook is used up here, so it takes the place of one request and not of those that follow.
  if (g_hooked.scene && !SceneSaving) {
    g_delayed = request;
    g_new = g_hooked;
    g_hooked = {};
    return;
  }
  g_new = request;
}

// A scene of 0 clears the hook; hooking a scene while another is hooked is fatal.
void HookScene(DataHandle scene, int32_t entrance, int32_t transition) {
  if (scene && g_hooked.scene) {
    FatalError(27, "HookScene(): Scene already hooked");
    return;
  }
  g_hooked = scene ? SceneRequest{static_cast<int32_t>(scene), entrance, transition} : SceneRequest{};
}

void UnhookScene() {
  if (!g_delayed.scene) {
    FatalError(27, "UnhookScene() no scene delayed");
    return;
  }
  RunEndSceneEvent();
  // Goes straight into g_new, past the disc and hook tests of SetNewScene.
  g_new = g_delayed;
  g_delayed = {};
}

void SetDiscChangeScene(DataHandle scene) { g_discChangeScene = scene; }

// The disc and the data directory are changed before UnhookScene, so that the delayed scene is
// requested with the new disc in place.
void SwapDisc() {
  WaitForPlayer();
  ChangeDisc();
  SetDataDirectory();
  UnhookScene();
}

// At a countdown of 0, a request sets it to 1 for transition 1, or starts the fades and sets
// kSceneChangeFadeTicks. Later calls count down: from 3, two calls step the music fade and the
// third starts the scene, leaving 0 for the next request.
int CheckSceneChange(int reset) {
  if (reset) {
    // A reset leaves g_new alone; ForgetPendingScene clears that.
    g_countdown = 1;
    g_hooked = {};
    g_delayed = {};
    return 0;
  }
  // Restoring comes first, so a pending request waits until the restore has finished.
  if (RestoreSceneTick()) return 1;
  if (!g_new.scene) return 0;
  if (g_countdown > 0) {
    if (g_countdown-- == 1) {
      const SceneRequest r = g_new;
      ClearScreen(0);
      NewScene(static_cast<DataHandle>(r.scene), r.entrance);
      g_new = {};
      if (r.transition != 1) SetBackgroundFadeIn(1);
    } else {
      FadeMusicStep();
    }
    return 0;
  }
  if (g_new.transition == 1) {
    g_countdown = 1;
  } else {
    g_countdown = kSceneChangeFadeTicks;
    FadeOutFast(nullptr);
    FadeOutMusic(kSceneChangeFadeTicks);
  }
  return 0;
}

void NewScene(DataHandle scene, int32_t entrance) {
  EndScene();
  if (PendingFatalCode()) return;
  LockMem(scene);
  StartSceneProcesses();
  StartScene(scene, entrance);
}

void EndScene() {
  // Tested before the teardown, so nothing has been released when it fails.
  if (SceneEndingEvent) {
    FatalError(27, "The ENDSCENE or LEAVE event didn't finish!");
    return;
  }
  if (g_current) {
    UnlockScene(g_current);
    // Cleared so that a second EndScene does not unlock the same scene again.
    g_current = 0;
  }
  CloseInventory();
  ClearPolygons();
  ResetScroll();
  ForgetBackground();
  ResetMovers();
  CursorSceneEnd();
  ResetActors();
  FreeAllTokens();
  FreeSceneContexts();
  SetSystemVar(23, 0);
  StopAllSamples();
  ResetPalettes();
  InitObjectPool();
  // Bit 0x8000 is set in the scene process numbers, which start at 0x8100, and not in the global
  // ones, which start at 0x110.
  KillMatchingProcesses(0x8000, 0x8000);
}

void StartSceneProcesses() {
  SetMoverAvoidance(0);
  CursorSceneStart();
  ReadScrollParameters();
  ProcessCreate(PID_SCENE_SYSTEM, ScrollProcess, nullptr, 0);
  ProcessCreate(PID_EFFECT_WATCHER, EffectWatcher, nullptr, 0);
  ProcessCreate(PID_SCENE_WATCHER, PointedTagProcess, nullptr, 0);
  ProcessCreate(PID_SCENE_WATCHER, PolygonWatcher, nullptr, 0);
  InitPlayfields();
}

void StartScene(DataHandle scene, int32_t entrance) {
  // Set first, so that the next EndScene unlocks this scene even when one of the checks below
  // gives up.
  g_current = scene;
  LockMem(scene);
  LockScene(scene);
  if (PendingFatalCode()) return;

  ChunkData number;
  if (!FindChunkData(scene, CHUNK_CDPLAY_FILENUM, number)) {
    FatalError(27, "Can't find CHUNK_CDPLAY_FILENUM");
    return;
  }
  if (number.size < 4) {
    CorruptData(scene);
    return;
  }
  const int32_t cdPlayNumber = static_cast<int32_t>(ReadU32(number.data));
  if (cdPlayNumber < 0 || cdPlayNumber > kMaxCdPlayNumber) {
    FatalError(27, "Ludicrous CdPlay() file number!");
    return;
  }
  char cdPlayName[kCdPlayNameSize];
  if (!SceneName(scene, CHUNK_CDPLAY_FILENAME, "Can't find CHUNK_CDPLAY_FILENAME", cdPlayName, sizeof cdPlayName))
    return;
  SetCdPlayFile(cdPlayNumber, cdPlayName);

  ChunkData record;
  if (!FindChunkData(scene, CHUNK_SCENE, record)) {
    FatalError(27, "Can't find CHUNK_SCENE");
    return;
  }
  if (record.size < kSceneRecordSize) {
    CorruptData(scene);
    return;
  }
  // Field 1 is the scene's code, 3 and 4 the entrance count and table, 5 and 6 the polygons, 7 and
  // 8 the tagged actors, 9 and 10 the process list, and 11 and 12 go with the music name.
  int32_t field[kSceneRecordSize / 4];
  for (int i = 0; i < kSceneRecordSize / 4; ++i) field[i] = static_cast<int32_t>(ReadU32(record.data + 4 * i));
  char musicName[kMusicNameSize];
  if (!SceneName(scene, CHUNK_MUSIC_FILENAME, "Can't find CHUNK_MUSIC_FILENAME", musicName, sizeof musicName)) return;
  SetMusicFile(static_cast<DataHandle>(field[11]), static_cast<DataHandle>(field[12]), musicName);

  const DataHandle sceneCode = static_cast<DataHandle>(field[1]);
  // A restore looks up no entrance and keeps the polygon state table; the scene's code gets event
  // 18 where a normal start gives it 1.
  if (entrance == kRestoreEntrance) {
    InitPolygons(static_cast<DataHandle>(field[6]), field[5], 1);
    RegisterTaggedActors(static_cast<DataHandle>(field[8]), field[7], 0);
    if (sceneCode) StartEventProcess(sceneCode, 18);
  } else {
    InitPolygons(static_cast<DataHandle>(field[6]), field[5], 0);
    RegisterTaggedActors(static_cast<DataHandle>(field[8]), field[7], 1);
    const int32_t count = field[3];
    const DataHandle table = static_cast<DataHandle>(field[4]);
    // The table must hold count whole records before the loop walks it. The inner test avoids a
    // second fatal error when one is already pending.
    if (count < 0 || (count > 0 && !LockedWords(table, static_cast<uint32_t>(count) * (kEntranceRecordSize / 4)))) {
      if (!PendingFatalCode()) CorruptData(scene);
      return;
    }
    const uint8_t* entries = count > 0 ? LockMem(table) : nullptr;
    int found = 0;
    for (int32_t i = 0; i < count && !found; ++i) {
      const uint8_t* e = entries + kEntranceRecordSize * i;
      // The first record with this number wins, and it counts as found even if it has no code. An
      // empty table finds nothing and so is fatal.
      if (static_cast<int32_t>(ReadU32(e)) != entrance) continue;
      found = 1;
      if (DataHandle code = ReadU32(e + 4)) StartEventProcess(code, 1);
    }
    if (!found) {
      FatalError(28, "Non-existant scene entry number");
      return;
    }
    if (sceneCode) StartEventProcess(sceneCode, 1);
  }
  SetReferralDirection(field[0]);
  // Fills the list RunSceneProcess searches. In a restore it is ready before ResumeScripts looks
  // up the saved code handles.
  SetSceneProcessList(field[9], static_cast<DataHandle>(field[10]));
}

DataHandle GetSceneHandle() { return g_current; }
void SetSceneHandle(DataHandle scene) { g_current = scene; }

// Gives the live records, not copies: WriteSaveFile reads through these pointers and ReadSaveFile
// writes through them.
SceneRequest* SceneHookRecords(int which) { return which == 0 ? &g_hooked : &g_delayed; }

// Fills 12 bytes in the order ReadSceneRequest takes them; the save file's layout depends on that
// size.
void WriteSceneRequest(const SceneRequest& request, uint8_t* out) {
  PutU32(out, static_cast<uint32_t>(request.scene));
  PutU32(out + 4, static_cast<uint32_t>(request.entrance));
  PutU32(out + 8, static_cast<uint32_t>(request.transition));
}

SceneRequest ReadSceneRequest(const uint8_t* in) {
  return {static_cast<int32_t>(ReadU32(in)), static_cast<int32_t>(ReadU32(in + 4)),
          static_cast<int32_t>(ReadU32(in + 8))};
}

const SceneRequest& PendingScene() { return g_new; }
void ForgetPendingScene() { g_new = {}; }
