/*
 * Finds the current scene's event code and interprets it in a new process, so the caller goes on
 * before the code has run. RunSceneEvent packs the code handle and the event into eight bytes,
 * which SceneEventProcess unpacks in the same order. For an ending event the flag goes up before
 * the process exists, and comes down when the code is done or when no process was started.
 */
#include "runtime/SceneEvents.h"

#include "platform/Bytes.h"
#include "runtime/Chunks.h"
#include "runtime/Interpret.h"
#include "runtime/Scene.h"
#include "runtime/Scheduler.h"

int SceneEndingEvent;

namespace {

bool IsEndingEvent(int event) { return event == EVENT_ENDSCENE || event == EVENT_LEAVE; }

// The scene record's event code handle, or 0.
DataHandle SceneCode() {
  DataHandle scene = GetSceneHandle();
  if (!scene) return 0;
  ChunkData record;
  if (!FindChunkData(scene, CHUNK_SCENE, record) || record.size < 8) return 0;
  return ReadU32(record.data + 4);
}

}  // namespace

void RunSceneEvent(int event) {
  if (IsEndingEvent(event)) SceneEndingEvent = 1;
  DataHandle code = SceneCode();
  if (code) {
    uint8_t params[8];
    PutU32(params, code);
    PutU32(params + 4, static_cast<uint32_t>(event));
    if (ProcessCreate(PID_EVENT_CODE, SceneEventProcess, params, sizeof params)) return;
  }
  // Nothing will run to lower the flag: a scene without event code ends at once.
  if (IsEndingEvent(event)) SceneEndingEvent = 0;
}

void RunEndSceneEvent() { RunSceneEvent(EVENT_ENDSCENE); }

void SceneEventProcess() {
  ProcessRecord* self = CurrentProcess();
  const uint8_t* params = ProcessParameters(self);
  DataHandle code = ReadU32(params);
  int event = static_cast<int>(ReadU32(params + 4));
  if (InterpretContext* c = InitInterpretContext(CONTEXT_SCENE, code, event, -1, 0, 0, 0)) {
    AttachInterpretContext(c, self);
    Interpret(c, 0);
  }
  // Must come before ProcessKill, which does not return for the running process. A null context
  // reaches this too.
  if (IsEndingEvent(event)) SceneEndingEvent = 0;
  ProcessKill(self);
}
