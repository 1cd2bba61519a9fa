/*
 * Runs a polygon's script code when a mover walks in and again when it walks out. The watcher
 * looks at the live movers once a tick. An entry sets the slot's in-effect mark and starts a
 * process that polls the mover's position until it leaves, then clears the mark so the next entry
 * can be noticed.
 */
#include "runtime/EffectPolygons.h"

#include "platform/Bytes.h"
#include "runtime/Interpret.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Scheduler.h"
#include "runtime/UserEvents.h"

void EffectWatcher() {
  ProcessRecord* self = CurrentProcess();
  for (;;) {
    for (int32_t i = 0; i < kMovers; ++i) {
      MoverRecord* m = MoverSlot(i);
      if (!MoverIsLive(m)) continue;
      int32_t x = 0, y = 0;
      GetMoverPosition(m, &x, &y);
      CheckEffect(x, y, i, m);
    }
    ProcessSleep(self, 1);
  }
}

void CheckEffect(int32_t x, int32_t y, int32_t slot, MoverRecord* mover) {
  if (MoverInEffect(slot)) return;
  const int32_t polygon = InPolygonOfType(x, y, POLY_EFFECT);
  if (polygon < 0) return;
  // Marked before the process is created, so the watcher's next pass starts no second one.
  SetMoverInEffect(slot, 1);
  // A record's address does not fit a 32-bit word: the mover goes by its slot.
  const int32_t moverSlot = static_cast<int32_t>(mover - MoverSlot(0));
  uint8_t params[12];
  PutU32(params, static_cast<uint32_t>(polygon));
  PutU32(params + 4, static_cast<uint32_t>(moverSlot));
  PutU32(params + 8, static_cast<uint32_t>(slot));
  ProcessCreate(PID_EFFECT, EffectProcess, params, sizeof params);
}

void EffectProcess() {
  ProcessRecord* self = CurrentProcess();
  const uint8_t* params = ProcessParameters(self);
  const int32_t polygon = static_cast<int32_t>(ReadU32(params));
  MoverRecord* m = MoverSlot(static_cast<int32_t>(ReadU32(params + 4)));
  const int32_t slot = static_cast<int32_t>(ReadU32(params + 8));
  const int32_t actor = MoverActor(m);
  PolygonEvent(polygon, EVENT_WALKIN, actor, 0, 0);
  for (;;) {
    ProcessSleep(self, 1);
    int32_t x = 0, y = 0;
    GetMoverPosition(m, &x, &y);
    // Stepping straight into another effect polygon also ends the wait; with the mark cleared, a
    // later check picks up the new one.
    if (InPolygonOfType(x, y, POLY_EFFECT) != polygon) break;
  }
  PolygonEvent(polygon, EVENT_WALKOUT, actor, 0, 0);
  SetMoverInEffect(slot, 0);
  ProcessKill(self);
}
