#include "runtime/SceneEvents.h"

#include "runtime/Chunks.h"
#include "runtime/Scheduler.h"
#include "runtime/SystemProcessesStandIn.h"

int SceneEndingEvent;

namespace {

bool IsEndingEvent(int event) { return event == EVENT_ENDSCENE || event == EVENT_LEAVE; }

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The scene record's event code handle, or 0.
DataHandle SceneCode() {
  DataHandle scene = CurrentSceneHandle();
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
  InterpretSceneCode(code, event);
  if (IsEndingEvent(event)) SceneEndingEvent = 0;
  ProcessKill(self);
}
