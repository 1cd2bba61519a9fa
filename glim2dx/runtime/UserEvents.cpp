/*
 * Takes each player event from PlayerEvent, counts it, and hands it on to the open inventory, a
 * config window or PointedEvent. PointedEvent gives a click to the actor or polygon under the
 * pointer, or else starts a process that walks the lead actor to the place. The counters are
 * shared with scripts, which note a value and compare it later. ResetEventCount has to run between
 * ticks, or no further pointed event is acted on.
 */
#include "runtime/TaggedActors.h"
#include "runtime/UserEvents.h"

#include <cstring>

#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/Shell.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/ConfigWindows.h"
#include "runtime/Cursor.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Scheduler.h"
#include "runtime/Scrolling.h"
#include "runtime/SystemVars.h"
#include "runtime/Walking.h"

bool PlayerEventLogging;
std::vector<PlayerEventRecord> PlayerEventLog;

namespace {

int32_t g_pointedEvents;
int32_t g_playerEvents;
uint32_t g_lastEventTick;
int32_t g_clicks;
int32_t g_escapes = 1;
int g_optionsKey;

struct WalkToPoint {
  int32_t x, y;
};

}  // namespace

void InitUserEvents(int32_t escapes) {
  g_pointedEvents = g_playerEvents = g_clicks = 0;
  g_lastEventTick = 0;
  g_escapes = escapes;
  g_optionsKey = 0;
}

void PlayerEvent(int code, POINT position) {
  if (PlayerEventLogging) PlayerEventLog.push_back({code, static_cast<int>(position.x), static_cast<int>(position.y)});
  // This key press only gives control back: it is left out of the event count and the idle clock,
  // but with control on again it still reaches the switch below.
  if (g_optionsKey && code == 5) {
    ControlOn();
    g_optionsKey = 0;
  } else {
    ++g_playerEvents;
    g_lastEventTick = CurrentTick();
  }
  if (code == 4) {
    // Unsigned, so that the wrap past the largest count is defined.
    g_escapes = static_cast<int32_t>(static_cast<uint32_t>(g_escapes) + 1);
    // Skips 0 on wrapping: from -1 the next count is 1.
    if (g_escapes == 0) g_escapes = 1;
  }
  if (code >= 0 && code <= 4) ++g_clicks;
  if (!ControlIsOn() && code != 12) return;
  if (InventoryIsOpen()) {
    // The inventory works in screen positions, so the scroll offset is taken off: x 700 with the
    // view at 400 becomes 300.
    int32_t vx = 0, vy = 0;
    GetPlayfieldPosition(0, &vx, &vy);
    InventoryInput(code, POINT{position.x - vx, position.y - vy});
    return;
  }
  switch (code) {
    case 0: PointedEvent(EVENT_POINTER_QUERY, position); return;
    case 1: PointedEvent(EVENT_CLICK, position); return;
    case 2: PointedEvent(EVENT_RIGHT_CLICK, position); return;
    case 3: PointedEvent(EVENT_DOUBLE_CLICK, position); return;
    case 5: OpenConfigWindow(0); return;
    case 6: OpenConfigWindow(3); return;
  }
  if (code == 15 || code > 16) FatalError(28, "Sort this, then.");
}

void PointedEvent(int event, POINT position) {
  // Only the first pointed event of a tick is acted on.
  if (g_pointedEvents++ != 0) return;
  const bool query = event == EVENT_POINTER_QUERY;
  // An actor is tried before a polygon. A query over either does nothing more, but it has used up
  // the tick's event and starts no walk.
  if (const int32_t actor = PointedActor()) {
    if (!query) ActorEvent(actor, event, 0, 0);
    return;
  }
  int32_t polygon = PointedPolygon();
  if (polygon < 0) polygon = InPolygonOfType(position.x, position.y, POLY_TAG);
  if (polygon >= 0) {
    if (!query) PolygonEvent(polygon, event, 0, 0, 0);
    return;
  }
  // The press walks at once and leaves its single click pending, so that the click walks
  // again; the click itself is spent.
  if (event == EVENT_CLICK) CancelPendingClick();
  if (query || event == EVENT_CLICK) StartWalkToPoint(position.x, position.y);
}

void ResetEventCount() { g_pointedEvents = 0; }

int32_t EscapeCount() { return g_escapes; }
int32_t ClickCount() { return g_clicks; }
int ClickSince(int32_t noted) {
  if (g_clicks == noted) return 0;
  CancelPendingClick();
  return 1;
}
int32_t PlayerEventCount() { return g_playerEvents; }
uint32_t IdleTicks() { return CurrentTick() - g_lastEventTick; }
void ResetIdleClock() { g_lastEventTick = CurrentTick(); }
void ArmOptionsKey() { g_optionsKey = 1; }
void DisarmOptionsKey() { g_optionsKey = 0; }

void StartWalkToPoint(int32_t x, int32_t y) {
  // The point travels to the process as raw bytes and is copied out again there, so this struct
  // must stay plain data.
  const WalkToPoint p{x, y};
  ProcessCreate(PID_WALK_TO_POINT, WalkToPointProcess, &p, sizeof p);
}

void WalkToPointProcess() {
  ProcessRecord* self = CurrentProcess();
  WalkToPoint p;
  std::memcpy(&p, ProcessParameters(self), sizeof p);
  MoverRecord* m = GetMover(LEAD_ACTOR_MOVER);
  if (MoverIsLive(m)) {
    if (InPolygonOfType(m->x, m->y, POLY_PATH) < 0) {
      FatalError(27, "Lead actor is not in a path");
    } else {
      const int32_t count = WorkOutDestination(m, p.x, p.y, 0, 0);
      // WorkOutDestination raises the walk count, so when a later walk of the same mover starts,
      // the count differs and this process ends instead of waiting for a walk that is not its own.
      StopPointerFollow();
      while (MoverIsWalking(m) && MoverWalkCount(m) == count && !PendingFatalCode()) ProcessSleep(self, 1);
    }
  }
  ProcessKill(self);
}
