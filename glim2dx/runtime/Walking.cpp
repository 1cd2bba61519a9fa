/*
 * Moves movers across the path polygons of a scene. WorkOutDestination turns a requested point
 * into a walkable final destination, then an intermediate one in the same or next path, then a
 * step target; MoverTick takes a step towards that target and plans again when it is used up.
 * Probes simulate the line ahead with the same StepTowards that real steps use, so planning and
 * walking meet the same obstacles. Routes over several paths come from one shared search guarded
 * by a control token, and asking for one can put the calling process to sleep. A coordinate of -1
 * means no target on that axis.
 */
#include "runtime/Walking.h"

#include <cstdlib>

#include "platform/Fatal.h"
#include "runtime/Background.h"
#include "runtime/Cursor.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Scheduler.h"
#include "runtime/Tags.h"

namespace {

// Control token that guards g_route: NextPathOnRoute holds it from reading the stored list until
// its own answer is taken.
constexpr int kRouteToken = 3;
// Steps a probe may take: every step moves towards its target, so a probe ends long
// before this; the bound only guards against a target that keeps moving.
constexpr int kMaxProbeSteps = 8192;
// Branches the route search may try before it gives up: marks are taken back when a
// branch fails, so a maze of many paths could otherwise take for ever.
constexpr int kMaxSearchVisits = 100000;

// Values 1 to 4 are a Scan direction for points outside the paths; with others FindWalkablePoint
// searches the column down and up.
int32_t g_referral;
int g_avoidanceOff;

// One request and its answer. State 1 means a search is wanted and 0 that none is pending; list
// holds the route found last, target first, and lastTarget tells which target it is good for.
struct RouteSearch {
  int32_t list[kMaxPolys];
  int count;
  int32_t from, to, state;
  int32_t result;
  int32_t lastTarget;
  int visits;
  int searches;
} g_route = {{}, 0, -1, -1, 0, -1, -1, 0, 0};

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

bool InPath(int32_t x, int32_t y) { return InPolygonOfType(x, y, POLY_PATH) >= 0; }
int32_t Blocking(int32_t x, int32_t y) { return InPolygonOfType(x, y, POLY_BLOCKING); }
bool Walkable(int32_t x, int32_t y) { return InPath(x, y) && Blocking(x, y) < 0; }

// Less than a step away.
bool Close(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return Abs(x0 - x1) < kStepX && Abs(y0 - y1) < kStepY;
}
bool NearNode(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return Abs(x0 - x1) <= 5 && Abs(y0 - y1) <= 2; }
int32_t Distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return Abs(x0 - x1) + Abs(y0 - y1); }

bool IsNodePath(int32_t p) { return p >= 0 && PolygonType(p) == POLY_PATH && PolygonSubtype(p) == 1; }

void SetStepTarget(MoverRecord* m, int32_t x, int32_t y) {
  m->targetX = x;
  m->targetY = y;
  // Each new step target clears the corner count, so PlanNextStep must set its own count after
  // this call, not before.
  m->corner = 0;
  const int32_t d = ChooseDirection(m->x, m->y, x, y, m->direction, m->path);
  const int32_t s = PolyScale(m->path, m->y);
  if (m->object && (d != m->direction || s != m->scale)) SetMoverWalkReel(m, d, s, 0);
}

void NodeTarget(MoverRecord* m, int32_t node) {
  int32_t x, y;
  GetNpathNode(m->nodePath, node, &x, &y);
  SetStepTarget(m, x, y);
}

// The temporary polygon 256 around another mover, wide enough for this one to pass.
void AroundMover(MoverRecord* m, MoverRecord* other) {
  // The box is widened by this mover's own reach from its x. If the other spans 100 to 140 and
  // this one reaches 15 to each side, the box runs from 83 to 157.
  const int32_t l = ObjectLeft(other->object) - (ObjectRight(m->object) - m->x) - 2;
  const int32_t r = ObjectRight(other->object) + (m->x - ObjectLeft(m->object)) + 2;
  const int32_t cx[4] = {l, r, r, l};
  // Three rows to each side lies just outside the two rows within which MoverInTheWay sees a
  // clash.
  const int32_t cy[4] = {other->y - 3, other->y - 3, other->y + 3, other->y + 3};
  SetTempPolygon(cx, cy);
}

void DetourAround(MoverRecord* m, int32_t polygon, int32_t destX, int32_t destY) {
  int32_t x = m->x, y = m->y;
  // When no corner qualifies, x and y keep the mover's own position, which then becomes the
  // target.
  DetourPoint(polygon, &x, &y, destX, destY);
  SetStepTarget(m, x, y);
}

void SetIntermediateDestination(MoverRecord* m, int32_t qx, int32_t qy);
void PlanNextStep(MoverRecord* m);

// 3 the line reaches Q, 4 it slides or its target is used up, 1 a blocking polygon or a
// mover stops it, 0 the edge of the path area, 2 a step that does not move.
int ProbeLine(MoverRecord* m, int32_t qx, int32_t qy) {
  // StepTowards overwrites the target it is given, so the probe works on copies and leaves the
  // mover's own target alone.
  int32_t x = m->x, y = m->y, tx = qx, ty = qy;
  for (int i = 0; i < kMaxProbeSteps; ++i) {
    if (tx == -1 && ty == -1) return 4;
    StepResult s = StepTowards(m, x, y, &tx, &ty, 0, 0);
    if (s.x == x && s.y == y && !(s.flags & STEP_BLOCKED)) s = StepTowards(m, x, y, &tx, &ty, 0, 1);
    if ((s.flags & 5) == 5) return 3;
    const int kind = s.flags & 15;
    if (kind == 6 || kind == 9) return 4;
    // The obstacle is also filled in for a step that slid past it, so it counts as a stop only
    // together with the blocked flag.
    if (s.flags & STEP_BLOCKED) return s.obstacle == OBSTACLE_EDGE ? 0 : 1;
    if (s.x == x && s.y == y) return 2;
    x = s.x;
    y = s.y;
  }
  return 4;
}

// Guards the planning that falls back on the final destination. After false a fatal error is
// pending and the caller must leave without planning.
bool FinalInPath(MoverRecord* m, const char* text) {
  if (m->ignorePaths || InPath(m->finalX, m->finalY)) return true;
  FatalError(27, text);
  return false;
}

void SetIntermediateDestination(MoverRecord* m, int32_t qx, int32_t qy) {
  int32_t b = InPolygonOfType(qx, qy, POLY_PATH);
  // Q lies in the mover's path, or the mover also stands in Q's path because the two overlap: no
  // crossing is needed.
  if (b == m->path || m->ignorePaths || (b >= 0 && InPolygon(m->x, m->y, b))) {
    m->interX = qx;
    m->interY = qy;
  } else if (b >= 0 && m->path >= 0 && PathsAdjacent(m->path, b)) {
    if (IsNodePath(b)) {
      GetNpathNode(b, NearerEnd(b, m->x, m->y), &qx, &qy);
    } else if (ProbeLine(m, qx, qy) == 0) {
      NearestCorner(&qx, &qy, m->path, b);
    }
    m->interX = qx;
    m->interY = qy;
  } else {
    if (b == -1) {
      FatalError(27, "Error 701");
      return;
    }
    // Further away, only the next path on the route matters now; the rest is worked out again once
    // the mover gets there. With no route b is -1, the point stays as it was, and
    // WorkOutDestination stops the walk.
    b = NextPathOnRoute(m->path, b);
    if (b != -1) {
      if (IsNodePath(b)) {
        GetNpathNode(b, NearerEnd(b, m->x, m->y), &m->interX, &m->interY);
      } else if (ProbeLine(m, qx, qy) == 3) {
        m->interX = qx;
        m->interY = qy;
      } else {
        m->interX = PolyCentreX(b);
        m->interY = PolyCentreY(b);
      }
    }
  }
  // This is the path headed for next, which on a longer route is not the path that holds Q.
  m->interPoly = b;
  m->corner = 0;
}

// Steps 3-6 of planning: a node path's next node, or false when planning goes on with
// the probe (after a failure made the final destination the intermediate one).
bool PlanOnNodePath(MoverRecord* m, bool& probeNew) {
  // nodeIndex names the stretch between node nodeIndex and the one after it: walking forwards
  // heads for the higher node, backwards for the lower. With 4 nodes and finalNode 2, a mover
  // entering at node 0 heads for node 1, then node 2, then the final point itself.
  const char* failure = nullptr;
  const int32_t n = m->nodePath;
  switch (m->nodeState) {
    case NODE_FORWARDS:
      if (m->nodeIndex + 1 == m->finalNode && m->finalPoly == n) {
        ++m->nodeIndex;
        SetStepTarget(m, m->finalX, m->finalY);
        m->via = 0;
        return true;
      }
      if (m->nodeIndex + 2 < NodeCount(n)) {
        int32_t x, y;
        GetNpathNode(n, m->nodeIndex + 2, &x, &y);
        SetStepTarget(m, x, y);
        ++m->nodeIndex;
        // With via set a step may run past the node at full length. Near the final destination it
        // is cleared, so that the mover lands on the node.
        m->via = NearNode(x, y, m->finalX, m->finalY) ? 0 : 1;
        return true;
      }
      m->nodeState = NODE_FAILED;
      failure = "Error 5003";
      break;
    case NODE_BACKWARDS:
      if (m->nodeIndex - 1 == m->finalNode && m->finalPoly == n) {
        SetStepTarget(m, m->finalX, m->finalY);
        --m->nodeIndex;
        m->via = 0;
        return true;
      }
      if (m->nodeIndex - 1 >= 0) {
        int32_t x, y;
        GetNpathNode(n, m->nodeIndex - 1, &x, &y);
        SetStepTarget(m, x, y);
        --m->nodeIndex;
        m->via = NearNode(x, y, m->finalX, m->finalY) ? 0 : 1;
        return true;
      }
      m->nodeState = NODE_FAILED;
      failure = "Error 5004";
      break;
    case NODE_ENTERED: {
      const int32_t last = NodeCount(n) - 1;
      int32_t fx, fy, lx, ly;
      GetNpathNode(n, 0, &fx, &fy);
      GetNpathNode(n, last, &lx, &ly);
      int32_t node;
      // The nearer end is taken as the entry: from the last node the walk goes backwards, else
      // forwards from node 0.
      if (Distance(m->x, m->y, lx, ly) < Distance(m->x, m->y, fx, fy)) {
        m->nodeState = NODE_BACKWARDS;
        m->nodeIndex = last - 1;
        node = m->nodeIndex;
      } else {
        m->nodeState = NODE_FORWARDS;
        m->nodeIndex = 0;
        node = 1;
      }
      int32_t x, y;
      GetNpathNode(n, node, &x, &y);
      // On a path of two nodes, standing by the far one too leaves nothing to walk.
      if (last == 1 && NearNode(x, y, m->x, m->y)) {
        m->nodeState = NODE_FAILED;
        failure = "Error 5002";
        break;
      }
      SetStepTarget(m, x, y);
      m->via = 1;
      return true;
    }
    case NODE_FAILED: failure = "Error 5002"; break;
    default: return false;
  }
  // Here true means that planning is over, because a fatal error is pending.
  if (!FinalInPath(m, failure)) return true;
  SetIntermediateDestination(m, m->finalX, m->finalY);
  // Tells PlanNextStep to probe towards the destination just set and not the one it had on entry.
  probeNew = true;
  return false;
}

void PlanNextStep(MoverRecord* m) {
  // Kept because SetIntermediateDestination may replace the point below; this plan still aims at
  // the old one, and the new one counts from the next plan on, unless probeNew is set.
  const int32_t entryX = m->interX, entryY = m->interY;
  if (Close(m->x, m->y, m->interX, m->interY)) {
    if (m->interX == m->finalX && m->interY == m->finalY) {
      StopWalking(m);
      return;
    }
    if (!FinalInPath(m, "Error 5001")) return;
    SetIntermediateDestination(m, m->finalX, m->finalY);
  }
  if (m->offPath || m->ignorePaths) {
    SetStepTarget(m, entryX, entryY);
    m->via = 0;
    return;
  }
  bool probeNew = false;
  if (m->nodePath >= 0 && PlanOnNodePath(m, probeNew)) return;
  // SetIntermediateDestination may have failed above, and then its result must not be planned
  // with.
  if (PendingFatalCode()) return;
  const int32_t ix = probeNew ? m->interX : entryX, iy = probeNew ? m->interY : entryY;
  // From here the walk is only simulated. The first event on the line decides the target: arrival,
  // an obstacle, the end of a slide, or another path.
  int32_t x = m->x, y = m->y, tx = ix, ty = iy;
  int previous = 0;
  for (int i = 0; i < kMaxProbeSteps; ++i) {
    StepResult s = StepTowards(m, x, y, &tx, &ty, 0, 0);
    if (s.x == x && s.y == y && !(s.flags & STEP_BLOCKED)) s = StepTowards(m, x, y, &tx, &ty, 0, 1);
    if ((s.flags & 5) == 5) {
      SetStepTarget(m, ix, iy);
      m->via = 0;
      return;
    }
    const int kind = s.flags & 15;
    if ((s.flags & STEP_BLOCKED) || kind == 6 || kind == 9 || kind == 10) {
      if (s.obstacle == OBSTACLE_BLOCKING) {
        DetourAround(m, s.what, ix, iy);
      } else if (s.obstacle == OBSTACLE_EDGE) {
        // Read before SetStepTarget clears it. The first stop at an edge aims at the next path's
        // centre, the second and third at a corner between the paths, and after that the target is
        // left as it is.
        const int32_t corner = m->corner;
        if (corner == 0) {
          int32_t p = m->interPoly >= 0 && InPolygon(ix, iy, m->interPoly) ? m->interPoly : InPolygonOfType(ix, iy, POLY_PATH);
          if (p < 0) p = m->interPoly;
          if (p >= 0) SetStepTarget(m, PolyCentreX(p), PolyCentreY(p));
          m->corner = 1;
        } else if (corner < 3) {
          int32_t qx = s.x, qy = s.y;
          if (m->path >= 0 && m->interPoly >= 0 && NearestCorner(&qx, &qy, m->path, m->interPoly) >= 0)
            SetStepTarget(m, qx, qy);
          m->corner = corner + 1;
        } else {
          return;
        }
      } else if (s.obstacle == OBSTACLE_MOVER) {
        MoverRecord* other = MoverSlot(s.what);
        // If a mover occupies the destination itself, going round would not help, so the walk is
        // cut short at the point the probe reached.
        if (MoverInTheWay(m, m->finalX, m->finalY)) {
          m->finalX = s.x;
          m->finalY = s.y;
          SetStepTarget(m, s.x, s.y);
        } else if (other && other->object) {
          AroundMover(m, other);
          DetourAround(m, kTempPolygon, ix, iy);
        }
      }
      m->via = 0;
      return;
    }
    // The probe slid along an obstacle on one axis and is now free of it. That point becomes the
    // target, and the next plan starts from there.
    if (((previous & STEP_X_ONLY) && !(s.flags & STEP_X_ONLY)) || ((previous & STEP_Y_ONLY) && !(s.flags & STEP_Y_ONLY))) {
      SetStepTarget(m, s.x, s.y);
      return;
    }
    previous = s.flags;
    x = s.x;
    y = s.y;
    // While the probe is in the mover's own path, or the next path adjoins it, crossing a border
    // needs no stop on the way.
    if ((m->path >= 0 && InPolygon(x, y, m->path)) || (m->path >= 0 && m->interPoly >= 0 && PathsAdjacent(m->path, m->interPoly)))
      continue;
    const int32_t r = InPolygonOfType(x, y, POLY_PATH);
    if (r < 0) {
      SetStepTarget(m, ix, iy);
      return;
    }
    if (!IsNodePath(r) || r == m->nodePath || m->nodeState == NODE_FAILED) {
      // The aim is inside the path just reached, or in the mover's own, so the mover can go
      // straight on; otherwise it passes through the centre of the path reached.
      if (InPolygon(ix, iy, r) || (m->path >= 0 && InPolygon(ix, iy, m->path))) {
        SetStepTarget(m, ix, iy);
        m->via = 0;
      } else {
        SetStepTarget(m, PolyCentreX(r), PolyCentreY(r));
        m->via = 1;
      }
    } else {
      int32_t nx, ny;
      GetNpathNode(r, NearerEnd(r, x, y), &nx, &ny);
      SetStepTarget(m, nx, ny);
      m->via = 1;
    }
    return;
  }
  SetStepTarget(m, ix, iy);
}

void ContinueWalk(MoverRecord* m, int32_t x, int32_t y) {
  // Cleared first, so that a return without a plan leaves no stale target to step towards.
  m->targetX = m->targetY = -1;
  if (m->finalX != -1 && Close(x, y, m->finalX, m->finalY)) {
    StopWalking(m);
    return;
  }
  if (m->interX == -1 && m->interY == -1) {
    if (m->finalX == -1 && m->finalY == -1) return;
    if (!FinalInPath(m, "Error 5006")) return;
    SetIntermediateDestination(m, m->finalX, m->finalY);
  }
  PlanNextStep(m);
}

void EnterPath(MoverRecord* m, int32_t p, int32_t x, int32_t y) {
  m->path = p;
  if (p == -1) {
    m->nodePath = -1;
    m->nodeState = NODE_NONE;
    return;
  }
  if (!IsNodePath(p)) {
    m->nodePath = -1;
    m->nodeState = NODE_NONE;
    if (!FinalInPath(m, "Error 5009")) return;
    // A mover on its way to a corner of this path keeps that aim; planning again here would drop
    // the corner before it is reached.
    if (IsPolyCorner(p, m->interX, m->interY)) return;
    SetIntermediateDestination(m, m->finalX, m->finalY);
    PlanNextStep(m);
    return;
  }
  // The path is walked only if it is left at another end than it is entered. exit stays -1 when
  // the destination lies in this path, which differs from both ends.
  int32_t entry = NearerEnd(p, x, y);
  int32_t exit = -1;
  if (p == m->finalPoly) {
    exit = -1;
  } else if (m->ignorePaths) {
    exit = NearerEnd(p, m->finalX, m->finalY);
  } else {
    if (m->finalPoly == -1) {
      FatalError(27, "Error 703");
      return;
    }
    const int32_t e = NextPathOnRoute(p, m->finalPoly);
    if (e == -1) {
      FatalError(27, "No path on the way");
      return;
    }
    exit = IsNodePath(e) ? NodePathEntry(p, e) : NearerEnd(p, PolyCentreX(e), PolyCentreY(e));
  }
  if (NodeCount(p) == 2) {
    int32_t ax, ay, bx, by;
    GetNpathNode(p, 0, &ax, &ay);
    GetNpathNode(p, 1, &bx, &by);
    // Both nodes at one point: there is no length to walk, so it is handled like a path left where
    // it was entered.
    if (ax == bx && ay == by) entry = exit;
  }
  if (exit != entry) {
    m->via = 1;
    m->nodeState = NODE_ENTERED;
    m->nodePath = p;
    // The stretch that touches the entry node: entering at node 3 gives 2, entering at node 0
    // gives 0.
    m->nodeIndex = entry > 0 ? entry - 1 : 0;
    int32_t nx, ny;
    GetNpathNode(p, entry, &nx, &ny);
    // The destination lies on the first stretch, so no node has to be visited.
    if (m->nodeIndex == m->finalNode && m->finalPoly == p) {
      if (!FinalInPath(m, "Error 5008")) return;
      SetIntermediateDestination(m, m->finalX, m->finalY);
      SetStepTarget(m, m->finalX, m->finalY);
    } else if (NearNode(m->x, m->y, nx, ny)) {
      PlanNextStep(m);
    } else {
      SetStepTarget(m, nx, ny);
    }
    return;
  }
  // Entry and exit are the same end: the path is only brushed, and the mover is treated as if on
  // ordinary ground.
  m->nodePath = -1;
  m->nodeState = NODE_NONE;
  if (!FinalInPath(m, "Error 5007")) return;
  SetIntermediateDestination(m, m->finalX, m->finalY);
  PlanNextStep(m);
}

void HeadForNodePath(MoverRecord* m, int32_t n, int32_t f, int32_t dx, int32_t dy) {
  // Starts a new walk from the middle of a node path. Within the same path the stretch numbers
  // decide: on stretch 1 with the destination on 3 it goes forwards to node 2, on 3 with the
  // destination on 1 back to node 3.
  if (f == n) {
    if (m->nodeIndex == m->finalNode) {
      SetStepTarget(m, m->finalX, m->finalY);
      m->via = 0;
    } else if (m->nodeIndex < m->finalNode) {
      m->nodeState = NODE_FORWARDS;
      NodeTarget(m, m->nodeIndex + 1);
    } else {
      m->nodeState = NODE_BACKWARDS;
      NodeTarget(m, m->nodeIndex);
    }
    return;
  }
  if (f == -1) {
    FatalError(27, "Error 702");
    return;
  }
  const int32_t a = NextPathOnRoute(n, f);
  // The end through which the path is left: the one nearer the destination without a route, else
  // the one that leads to the next path.
  const int32_t e = a == -1 ? NearerEnd(n, dx, dy) : IsNodePath(a) ? NodePathEntry(n, a) : NearerEnd(n, PolyCentreX(a), PolyCentreY(a));
  if (m->nodeState == NODE_FAILED && e == NearerEnd(n, m->x, m->y)) return;
  // NearerEnd and NodePathEntry give an end by its node number, so 0 is the first node and
  // anything else is left forwards.
  if (e != 0) {
    m->nodeState = NODE_FORWARDS;
    NodeTarget(m, m->nodeIndex + 1);
  } else {
    m->nodeState = NODE_BACKWARDS;
    NodeTarget(m, m->nodeIndex);
  }
}

void MoverStep(MoverRecord* m) {
  if (!MoverIsWalking(m)) return;
  if (m->stopRequest) {
    StopWalking(m);
    m->stopRequest = 0;
    // Processes that wait on the count see that their walk is over.
    ++m->walkCount;
    return;
  }
  StepResult s = StepTowards(m, m->x, m->y, &m->targetX, &m->targetY, m->via, 0);
  if (s.x == m->x && s.y == m->y) {
    // A second try with slow, which lets a small y share move one row. If that does not move
    // either, the target is used up and the walk is planned on; the mover itself stays put in this
    // call.
    s = StepTowards(m, m->x, m->y, &m->targetX, &m->targetY, m->via, 1);
    if (s.x == m->x && s.y == m->y) {
      ContinueWalk(m, s.x, s.y);
      return;
    }
  }
  int32_t p = InPolygonOfType(s.x, s.y, POLY_PATH);
  bool entered = false;
  if (p < 0) {
    if (m->offPath) {
      // Still outside the paths after leaving them, so it moves without a path and without
      // obstacle checks.
      MoveMoverTo(m, s.x, s.y, -1);
      return;
    }
    p = m->path;
  }
  if (m->offPath && p >= 0) {
    m->offPath = 0;
    entered = true;
  }
  // Where paths overlap the mover keeps its current one as long as it holds the new point;
  // otherwise every overlap would trigger a new plan.
  if (p != m->path && m->path >= 0 && InPolygon(s.x, s.y, m->path)) p = m->path;
  const int32_t scale = PolyScale(p, s.y);
  if (scale != m->scale) SetMoverWalkReel(m, m->direction, scale, 0);
  if (MoverRecord* other = MoverInTheWay(m, s.x, s.y)) {
    if (MoverInTheWay(m, m->finalX, m->finalY)) {
      StopWalking(m);
      return;
    }
    // Detour only when the clash is new. Movers that already overlap are let through, or neither
    // could ever get away.
    if (!MoverInTheWay(m, m->x, m->y)) {
      AroundMover(m, other);
      DetourAround(m, kTempPolygon, m->interX, m->interY);
      return;
    }
  }
  MoveMoverTo(m, s.x, s.y, p);
  // Comes after the move, since entering a path plans from the mover's position.
  if (p != m->path || entered) EnterPath(m, p, s.x, s.y);
}

// The way through the path polygons from `node`, appended target first as the search
// unwinds.
bool SearchFrom(int32_t node, int32_t came, int32_t to) {
  const PolygonRecord* r = PolygonAt(node);
  if (!r) return false;
  for (const PolygonRecord* next : r->adjacent) {
    if (!next) break;
    // Counts over the whole search, not per level, and once passed makes every open level fail in
    // turn.
    if (++g_route.visits > kMaxSearchVisits) return false;
    const int32_t a = PolygonIndex(next);
    if (a == to) {
      // First entry of the list, as Search has set count to 0, so it needs no bound check; entries
      // added while unwinding do.
      g_route.list[g_route.count++] = a;
      return true;
    }
    if (a < 0 || a == came || PolyVisited(a)) continue;
    SetPolyVisited(a, 1);
    if (SearchFrom(a, node, to)) {
      if (g_route.count < kMaxPolys) g_route.list[g_route.count++] = a;
      return true;
    }
    // Taken back so that another branch may still pass through this path.
    SetPolyVisited(a, 0);
  }
  return false;
}

int32_t Search(int32_t from, int32_t to) {
  if (PathsAdjacent(from, to)) return to;
  for (int32_t h = 0; h < kMaxPolys; ++h)
    if (PolygonAt(h) && PolygonType(h) == POLY_PATH) SetPolyVisited(h, 0);
  // Keeps the route from running back through its own start.
  SetPolyVisited(from, 1);
  g_route.count = 0;
  g_route.visits = 0;
  if (!SearchFrom(from, -1, to)) {
    g_route.count = 0;
    return -1;
  }
  // The list runs from the target back, so the first neighbour found is the furthest along. For A
  // by B and C to D it is D, C, B; if A also adjoins C, C is returned and B is skipped.
  for (int i = 0; i < g_route.count; ++i)
    if (PathsAdjacent(from, g_route.list[i])) return g_route.list[i];
  return g_route.list[g_route.count - 1];
}

// With (x, y) in a path: the first point down the column, then up it, in no blocking
// polygon, within the visible play area.
int Column(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  int32_t left, top;
  GetPlayfieldPosition(0, &left, &top);
  const int32_t bottom = top + 432;
  auto found = [&](int32_t yy) {
    *outX = x;
    *outY = yy;
    return 0;
  };
  if (Blocking(x, y) < 0) return found(y);
  // Leaving the path ends the search on that side, even if another path follows lower down. With
  // rows 200 to 210 blocked and y 205, row 211 is found if the path still holds it.
  for (int32_t yy = y + 1; yy < bottom; ++yy) {
    if (!InPath(x, yy)) break;
    if (Blocking(x, yy) < 0) return found(yy);
  }
  for (int32_t yy = y - 1; yy >= top; --yy) {
    if (!InPath(x, yy)) break;
    if (Blocking(x, yy) < 0) return found(yy);
  }
  return 1;
}

int32_t BackgroundLimit(bool height) {
  // Without a background the size of the screen stands in for it.
  if (!BackgroundObject()) return height ? 432 : 640;
  return height ? BackgroundHeight() : BackgroundWidth();
}

// The first point from (x, y) on in direction 1-4 that `fits`; false when none.
template <typename Fits>
bool Scan(int32_t direction, int32_t x, int32_t y, Fits fits, int32_t* outX, int32_t* outY) {
  switch (direction) {
    case 1:
      for (int32_t yy = y - 1; yy >= 0; --yy)
        if (fits(x, yy)) return *outX = x, *outY = yy, true;
      return false;
    case 2: {
      const int32_t h = BackgroundLimit(true);
      for (int32_t yy = y + 1; yy < h; ++yy)
        if (fits(x, yy)) return *outX = x, *outY = yy, true;
      return false;
    }
    case 3:
      for (int32_t xx = x - 1; xx >= 0; --xx)
        if (fits(xx, y)) return *outX = xx, *outY = y, true;
      return false;
    case 4: {
      const int32_t w = BackgroundLimit(false);
      for (int32_t xx = x + 1; xx < w; ++xx)
        if (fits(xx, y)) return *outX = xx, *outY = y, true;
      return false;
    }
  }
  return false;
}

}  // namespace

// Makes one step from (x, y) and reports it without moving the mover. The target is written back:
// an axis that is done becomes -1, and a blocked step sets both to -1, which makes the caller plan
// again.
StepResult StepTowards(MoverRecord* m, int32_t x, int32_t y, int32_t* targetX, int32_t* targetY, int via, int slow) {
  int32_t& tx = *targetX;
  int32_t& ty = *targetY;
  // A final destination has to be hit exactly, so running past is not allowed for it.
  if ((tx == m->finalX && (ty == m->finalY || ty == -1)) || (ty == m->finalY && (tx == m->finalX || tx == -1))) via = 0;
  const int32_t dx = tx == -1 ? 0 : Abs(tx - x), dy = ty == -1 ? 0 : Abs(ty - y);
  int32_t sx, sy;
  // The longer axis takes its full step and the other a share in proportion. 10 across and 40 down
  // gives 30 / 40 = 0, raised to 1, with 3 down; 60 across and 20 down gives 6 and 120 / 60 = 2.
  if (dx > 0 && dx < dy) {
    sx = dx * 3 / dy;
    if (sx < 1) sx = 1;
    sy = 3;
  } else if (dy > 0 && dy < dx) {
    sy = dy * 6 / dx;
    if (sy >= 4) sy = 3;
    // 60 across and 5 down gives 30 / 60 = 0; with slow the step still moves one row.
    if (sy == 0 && slow) sy = 1;
    sx = 6;
  } else {
    sx = dx > 0 ? kStepX : 0;
    sy = dy > 0 ? kStepY : 0;
  }
  StepResult s{x, y, 0, 0, -1};
  auto move = [&](int32_t from, int32_t step, int32_t& target, int32_t& to, int flag) {
    to = from;
    if (target == -1) {
      s.flags |= flag;
    } else if (from == target) {
      target = -1;
      s.flags |= flag;
    } else {
      to = from + (target > from ? step : -step);
      if (to == target) {
        s.flags |= flag;
      } else if ((target > from && to > target) || (target < from && to < target)) {
        s.flags |= flag;
        // From 100 with step 6 and target 104, via goes on to 106 and moves the target there,
        // which keeps the pace even; without it the step ends at 104.
        if (via)
          target = to;
        else
          to = target;
      }
    }
  };
  int32_t nx, ny;
  move(x, sx, tx, nx, STEP_X_REACHED);
  move(y, sy, ty, ny, STEP_Y_REACHED);
  s.x = nx;
  s.y = ny;
  // Arrival on both axes is accepted before any obstacle is looked at, as is every step of a mover
  // that is not bound to the paths.
  if ((s.flags & 5) == 5 || m->offPath || m->ignorePaths) return s;
  // Keep the x move alone, else the y move alone, where `fits`; else stay, the target gone.
  auto slide = [&](auto fits) {
    // The x move is tried first, so it wins where both would fit. A slide keeps the obstacle
    // fields filled in.
    if (nx != x && fits(nx, y)) {
      s.y = y;
      s.flags |= STEP_X_ONLY;
    } else if (ny != y && fits(x, ny)) {
      s.x = x;
      s.flags |= STEP_Y_ONLY;
    } else {
      s.x = x;
      s.y = y;
      tx = ty = -1;
      s.flags |= STEP_BLOCKED;
    }
  };
  if (!InPath(nx, ny)) {
    s.obstacle = OBSTACLE_EDGE;
    slide(Walkable);
    return s;
  }
  const int32_t b = Blocking(nx, ny);
  if (b >= 0) {
    s.obstacle = OBSTACLE_BLOCKING;
    s.what = b;
    slide(Walkable);
    return s;
  }
  MoverRecord* other = MoverInTheWay(m, nx, ny);
  // A mover that already overlaps another may step on, or the two would hold each other fast.
  if (other && !MoverInTheWay(m, x, y)) {
    s.obstacle = OBSTACLE_MOVER;
    // The slot number, which PlanNextStep turns back into a record; this relies on the slots lying
    // in one array.
    s.what = static_cast<int32_t>(other - MoverSlot(0));
    slide([&](int32_t px, int32_t py) { return !MoverInTheWay(m, px, py) && Walkable(px, py); });
  }
  return s;
}

MoverRecord* MoverInTheWay(MoverRecord* m, int32_t x, int32_t y) {
  // Movers on node paths neither avoid others nor are avoided, since they have to keep to their
  // nodes.
  if (m->nodePath >= 0 || g_avoidanceOff || !m->object) return nullptr;
  const int32_t ownLeft = ObjectLeft(m->object) - m->x, ownRight = ObjectRight(m->object) - m->x;
  for (int i = 0; i < kMovers; ++i) {
    MoverRecord* o = MoverSlot(i);
    if (o == m || !o->object || o->nodePath >= 0 || Abs(o->y - y) > 2) continue;
    // The object is shifted to the tested x and the two spans compared. Touching is no clash: 85
    // to 115 beside 115 to 150 is free.
    if (ObjectLeft(o->object) < x + ownRight && x + ownLeft < ObjectRight(o->object)) return o;
  }
  return nullptr;
}

void DetourPoint(int32_t polygon, int32_t* px, int32_t* py, int32_t destX, int32_t destY) {
  // The corners as built, without offsets; the temporary polygon 256 among them.
  const PolygonRecord* r = PolygonAt(polygon);
  if (!r) return;
  int32_t cx[4], cy[4], qx[4], qy[4];
  for (int i = 0; i < 4; ++i) {
    cx[i] = r->cornerX[i];
    cy[i] = r->cornerY[i];
  }
  // Pushes a coordinate 4 outwards when it is an extreme among its neighbours. A box from (100,
  // 50) to (140, 60) gets its top left point at (96, 46).
  auto out = [](int32_t v, int32_t a, int32_t b) { return v <= a && v <= b ? v - 4 : v >= a && v >= b ? v + 4 : v; };
  for (int i = 0; i < 4; ++i) {
    const int prev = (i + 3) % 4, next = (i + 1) % 4;
    qx[i] = out(cx[i], cx[prev], cx[next]);
    qy[i] = out(cy[i], cy[prev], cy[next]);
  }
  // Points 1000 or more away are not considered.
  int32_t best = 1000;
  int bestCorner = -1, at = -1;
  for (int i = 0; i < 4; ++i) {
    const int32_t d = Distance(qx[i], qy[i], *px, *py);
    if (d >= best || !InPath(cx[i], cy[i]) || !InPath(qx[i], qy[i])) continue;
    // Less than 5 away the mover counts as standing at this corner, so it must be sent on to
    // another one and not back here.
    if (d < 5)
      at = i;
    else {
      best = d;
      bestCorner = i;
    }
  }
  if (at >= 0) {
    // From a corner the way leads along a side to the neighbour nearer the destination, unless the
    // nearest other corner makes a shorter total way.
    const int n1 = (at + 1) % 4, n2 = (at + 3) % 4;
    const int nb = Distance(qx[n1], qy[n1], destX, destY) < Distance(qx[n2], qy[n2], destX, destY) ? n1 : n2;
    int take = nb;
    if (bestCorner >= 0 && nb != bestCorner) {
      const int32_t viaBest = Distance(*px, *py, qx[bestCorner], qy[bestCorner]) + Distance(qx[bestCorner], qy[bestCorner], destX, destY);
      const int32_t viaNb = Distance(*px, *py, qx[nb], qy[nb]) + Distance(qx[nb], qy[nb], destX, destY);
      take = viaBest < viaNb ? bestCorner : nb;
    }
    *px = qx[take];
    *py = qy[take];
  } else if (bestCorner >= 0) {
    *px = qx[bestCorner];
    *py = qy[bestCorner];
  }
}

int32_t ChooseDirection(int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t d, int32_t path) {
  enum { NONE, LESS, MORE, FIXED };  // LESS: left or up; MORE: right or down
  const int32_t limit = PolyDirectionLimit(path);
  // A path limit of 3 allows only up and down, and 2 only left and right. The locked axis is left
  // out, and without movement on the other the present direction is kept if it is allowed.
  const int h = limit == 3 ? FIXED : (tx == -1 || tx == x) ? NONE : tx < x ? LESS : MORE;
  const int v = limit == 2 ? FIXED : (ty == -1 || ty == y) ? NONE : ty < y ? LESS : MORE;
  if (h == FIXED) return v == LESS ? DIR_UP : v == MORE ? DIR_DOWN : (d == DIR_UP ? DIR_UP : DIR_DOWN);
  if (v == FIXED) return h == LESS ? DIR_LEFT : h == MORE ? DIR_RIGHT : (d == DIR_LEFT ? DIR_LEFT : DIR_RIGHT);
  const int32_t hd = h == LESS ? DIR_LEFT : DIR_RIGHT, vd = v == LESS ? DIR_UP : DIR_DOWN;
  if (h == NONE && v == NONE) return d;
  if (h == NONE) return vd;
  if (v == NONE) return hd;
  const int32_t adx = Abs(tx - x), ady = Abs(ty - y);
  // Tiny moves keep a direction that already suits one axis, so the mover does not flicker between
  // reels.
  if (adx <= 4 && ady <= 2 && (d == hd || d == vd)) return d;
  // Sideways must be more than twice the vertical distance: 70 right and 30 down faces right, 50
  // right and 30 down faces down.
  return adx > 2 * ady ? hd : vd;
}

// Returns 0 with a point, 1 for none. A point in a path is used as it is or moved along its column
// out of a blocking polygon; outside, a referral polygon decides first, then the general
// direction.
int FindWalkablePoint(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  if (InPath(x, y)) return Column(x, y, outX, outY);
  const int32_t r = InPolygonOfType(x, y, POLY_REFERRAL);
  if (r >= 0) {
    const int32_t direction = PolygonSubtype(r);
    if (direction == 5) {
      GetPolyNode(r, outX, outY);
      if (!InPath(*outX, *outY)) {
        FatalError(27, "POINT Referral to illegal point");
        return 1;
      }
      return 0;
    }
    return Scan(direction, x, y, Walkable, outX, outY) ? 0 : 1;
  }
  int32_t px = 0, py = 0;
  bool found = false;
  if (g_referral >= 1 && g_referral <= 4) {
    found = Scan(g_referral, x, y, InPath, &px, &py);
  } else {
    int32_t left, top;
    GetPlayfieldPosition(0, &left, &top);
    const int32_t bottom = top + 432, height = BackgroundLimit(true);
    auto down = [&](int32_t to) {
      for (int32_t yy = y + 1; yy < to; ++yy)
        if (InPath(x, yy)) return px = x, py = yy, true;
      return false;
    };
    auto up = [&](int32_t to) {
      for (int32_t yy = y - 1; yy >= to; --yy)
        if (InPath(x, yy)) return px = x, py = yy, true;
      return false;
    };
    // The order matters: the first hit wins, so the visible part is searched down and then up
    // before anything off screen.
    found = down(bottom) || up(top) || down(height) || up(0);
  }
  return found ? Column(px, py, outX, outY) : 1;
}

int32_t WorkOutDestination(MoverRecord* m, int32_t x, int32_t y, int32_t ignorePaths, int32_t film) {
  // Raised before anything can fail, so a process waiting on an earlier walk ends even when this
  // one comes to nothing. A result of 0 means that no walk was started.
  ++m->walkCount;
  m->stopRequest = 0;
  m->via = 0;
  m->startX = m->x;
  m->startY = m->y;
  m->ignorePaths = ignorePaths;
  int32_t dx = x, dy = y;
  const int none = ignorePaths ? 0 : FindWalkablePoint(x, y, &dx, &dy);
  if (PendingFatalCode()) return 0;
  if (m == MoverSlot(0) && !none) SetLastDestination(dx, dy);
  if (none) {
    StopWalking(m);
    return 0;
  }
  if (!ignorePaths) {
    if (!InPath(dx, dy)) {
      FatalError(27, "WorkOutDestination() has worked out an illegal destination! (1)");
      return 0;
    }
    if (Blocking(dx, dy) >= 0) {
      FatalError(27, "WorkOutDestination() has worked out an illegal destination! (2)");
      return 0;
    }
  }
  if (Close(dx, dy, m->x, m->y)) {
    StopWalking(m);
    return 0;
  }
  if (!ignorePaths) {
    const int32_t p = InPolygonOfType(dx, dy, POLY_PATH);
    if (IsNodePath(p)) {
      // On a node path the point is moved onto the path, and finalNode gets the stretch that the
      // node walk compares with.
      FindBestPoint(p, &dx, &dy, &m->finalNode);
      if (PendingFatalCode()) return 0;
      if (!InPath(dx, dy)) {
        FatalError(27, "Error 5005");
        return 0;
      }
    }
  }
  m->finalX = dx;
  m->finalY = dy;
  m->finalPoly = InPolygonOfType(dx, dy, POLY_PATH);
  if (m->finalPoly == -1 && !ignorePaths) {
    FatalError(27, "Invalid ultimate destination");
    return 0;
  }
  SetIntermediateDestination(m, dx, dy);
  if (PendingFatalCode()) return 0;
  if (m->interPoly == -1 && !ignorePaths) {
    StopWalking(m);
    return 0;
  }
  if (m->object) SetMoverFilm(m, film, film ? 3 : 0);
  if (m->nodePath >= 0 && !ignorePaths)
    HeadForNodePath(m, m->nodePath, m->finalPoly, dx, dy);
  else
    PlanNextStep(m);
  return m->walkCount;
}

void SetReferralDirection(int32_t direction) { g_referral = direction; }
int32_t ReferralDirection() { return g_referral; }
// A nonzero value switches avoidance off, despite the name.
void SetMoverAvoidance(int on) { g_avoidanceOff = on; }
int MoverAvoidanceOff() { return g_avoidanceOff; }

void MoverTick(MoverRecord* m) {
  const int32_t x = m->x, y = m->y;
  MoverStep(m);
  // A first step that only planned a new target has not moved the mover. The second one uses that
  // target at once, so planning costs no visible pause; there is no third.
  if (MoverIsWalking(m) && m->x == x && m->y == y && !PendingFatalCode()) MoverStep(m);
}

void StopWalking(MoverRecord* m) {
  m->targetX = m->targetY = -1;
  m->interX = m->interY = m->interPoly = -1;
  m->finalX = m->finalY = m->finalPoly = -1;
  // A stand reel is no film of its own: a mover that stands where it was sent from turns.
  const int32_t s = m->scale >= 1 && m->scale <= kMoverScales ? m->scale : 1;
  // Scale and direction are brought into range because both index the reel table.
  const bool standing = m->filmPlaying && m->film == m->standReels[s - 1][m->direction & 3];
  // A mover that never left its starting point turns to face the cursor instead.
  if (m->x == m->startX && m->y == m->startY && (!m->filmPlaying || standing)) {
    int px = 0, py = 0;
    GetCursorPosition(&px, &py, 1);
    m->direction = ChooseDirection(m->x, m->y, px, py, m->direction, m->path);
  }
  StandMover(m);
}

int32_t NextPathOnRoute(int32_t from, int32_t to) {
  // From outside every path there is nothing to cross: head straight for it.
  if (from == to || from < 0) return to;
  if (to < 0) return -1;
  if (PathsAdjacent(from, to)) return to;
  // Outside a process there is nothing to put to sleep, so the wait is skipped and the search is
  // run directly below.
  ProcessRecord* self = CurrentProcess();
  while (self && !TestControlToken(kRouteToken) && !PendingFatalCode()) ProcessSleep(self, 1);
  GetControlToken(kRouteToken, 0);
  int32_t result = -1;
  bool found = false;
  // The last route still serves a mover further along it: any listed path next to the present one
  // will do, and the target-first order picks the one nearest the target.
  if (to == g_route.lastTarget) {
    for (int i = 0; i < g_route.count && !found; ++i) {
      const int32_t e = g_route.list[i];
      if (e != from && PathsAdjacent(from, e)) {
        result = e;
        found = true;
      }
    }
  }
  if (!found) {
    g_route.from = from;
    g_route.to = to;
    // Set last, once the request is complete. A process then sleeps until ServiceRouteRequest has
    // been called and has cleared it.
    g_route.state = 1;
    if (!self) ServiceRouteRequest();
    while (g_route.state == 1 && !PendingFatalCode()) ProcessSleep(self, 1);
    result = g_route.result;
  }
  FreeControlToken(kRouteToken);
  return result;
}

void ServiceRouteRequest() {
  if (g_route.state != 1) return;
  g_route.result = Search(g_route.from, g_route.to);
  g_route.lastTarget = g_route.to;
  ++g_route.searches;
  // Cleared only after the result is stored, as this is what the waiting process looks at.
  g_route.state = 0;
}

// The stored list holds polygon numbers, which mean nothing once the polygons change. A request
// still waiting ends with -1, that is, no route.
void ClearRouteSearch() {
  g_route.count = 0;
  g_route.state = 0;
  g_route.result = -1;
  g_route.lastTarget = -1;
}

// Counts searches run, so answers taken from the stored route do not add to it.
int RouteSearches() { return g_route.searches; }
