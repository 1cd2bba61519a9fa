/*
 * Runs the player for one frame: movement with sliding along walls, falling and landing, controls,
 * view height, weapon choice and the use key. PlayerTick calls the other steps in a fixed order
 * and passes results on through PlayerState and the body's momentum. The line searches hand
 * ForLinesInBox a callback that gets nothing but the line, so their input and best result sit in
 * globals, which each search sets up afresh before it starts.
 */
#include "game/Player.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "game/GameFlow.h"
#include "game/MoveChecks.h"
#include "game/Settings.h"
#include "game/Specials.h"
#include "game/Things.h"
#include "game/Weapons.h"

PlayerState Player;

namespace {

constexpr Fixed kForwardThrust[2] = {49152, 81920};  // walking, running
constexpr Fixed kSideThrust[2] = {40960, 73728};
constexpr uint32_t kTurnTable[10] = {600, 600, 1000, 1000, 1200, 1400, 1600, 1800, 1800, 2000};
constexpr uint32_t kStandingRunTurn[10] = {400, 400, 450, 500, 500, 600, 600, 650, 650, 700};
constexpr uint32_t kMaxTurnHeld = 9;
constexpr uint32_t kMaxAmmo[5] = {200, 50, 50, 20, 5};
constexpr Fixed kStopSpeed = 4095;
// Keeps about 0.82 of the speed each frame. With a walking thrust of 0.75 added in each one-tick
// frame, speed settles near 0.75 / 0.18, about 4.2 units.
constexpr Fixed kPlayerFriction = 53824;
constexpr Fixed kMaxLook = 32 * kFixedOne;
constexpr Fixed kJumpSpeed = 16 * kFixedOne;
constexpr Fixed kHardLanding = -16 * kFixedOne;
constexpr Fixed kMinViewHeight = 44 * kFixedOne;
constexpr Fixed kMaxBob = 16 * kFixedOne;
constexpr Fixed kCrouchDrop = 32 * kFixedOne;
constexpr Fixed kUseRange = 70 * kFixedOne;
constexpr Fixed kSlideReach = 10 * kFixedOne;  // how far ahead of the centre the slide feels a wall
constexpr Fixed kMinOpening = 56 * kFixedOne;
constexpr Fixed kMaxFallbackStep = 16 * kFixedOne;
constexpr Angle kDeathTurn = 59652323;  // 5 degrees
constexpr uint32_t kTurnKeys = kInputTurnLeft | kInputTurnRight;

bool g_onGround = false;

// The box of a path between two points.
void PathBox(Fixed box[4], Fixed x1, Fixed y1, Fixed x2, Fixed y2) {
  box[kBoxTop] = std::max(y1, y2);
  box[kBoxBottom] = std::min(y1, y2);
  box[kBoxLeft] = std::min(x1, x2);
  box[kBoxRight] = std::max(x1, x2);
}

Fixed Clamp(Fixed v, Fixed limit) { return std::clamp(v, -limit, limit); }

// (table x (move >> 8)) >> 8: the thrust along one axis.
Fixed Thrust(Fixed table, Fixed move) { return static_cast<Fixed>((static_cast<int64_t>(table) * (move >> 8)) >> 8); }

bool InRunState(const Thing* body) { return body->state >= Named.playerRun && body->state < Named.playerRun + 4; }

// Signed distance of a point from a line along its normal (sine, -cosine): positive
// on the front side.
Fixed LineDistance(const Line* line, Fixed nx, Fixed ny, Fixed x, Fixed y) {
  int64_t d = (static_cast<int64_t>(x) - line->x1) * nx + (static_cast<int64_t>(y) - line->y1) * ny;
  return static_cast<Fixed>(std::clamp<int64_t>(d >> 16, kFixedMin, kFixedMax));
}

// The running slide.
struct Slide {
  Thing* body;
  Fixed x, y;          // the end point so far
  Fixed moveX, moveY;  // what is left to move
  Fixed best;          // the nearest wall's fraction of the move
  Fixed wallX, wallY;  // its direction
} g_slide;

// Works out how far along the move this line is met and keeps the nearest in g_slide. It returns 1
// throughout so that the search goes on, since the nearest wall is known only after the last line.
int SlideLineCheck(Line* line) {
  const Slide& s = g_slide;
  if (line->backSector && !(line->flags & kLineBlocks)) {
    const Sector* f = line->frontSector;
    const Sector* b = line->backSector;
    Fixed high = std::max(f->floorHeight, b->floorHeight), low = std::min(f->ceilingHeight, b->ceilingHeight);
    // An opening the body can step through is no wall: at most kMaxStepUp above its feet and at
    // least 56 units high.
    if (high - s.body->z <= kMaxStepUp && low - high >= kMinOpening) return 1;
  }
  Fixed nx = FineSine[line->fineAngle], ny = -FineCosine[line->fineAngle];
  Fixed d = LineDistance(line, nx, ny, s.x, s.y);
  if (d > -kFixedOne && d < kFixedOne) return 1;
  if (d < 0) {
    if (!line->backSector) return 1;  // behind a wall: it is the other room's
    nx = -nx;
    ny = -ny;
  }
  Fixed x0 = s.x - static_cast<Fixed>((static_cast<int64_t>(kSlideReach) * nx) >> 16);
  Fixed y0 = s.y - static_cast<Fixed>((static_cast<int64_t>(kSlideReach) * ny) >> 16);
  Fixed d0 = LineDistance(line, nx, ny, x0, y0) * (d < 0 ? -1 : 1);
  Fixed d1 = LineDistance(line, nx, ny, x0 + s.moveX, y0 + s.moveY) * (d < 0 ? -1 : 1);
  if (d0 < -kFixedOne || d1 >= 0) return 1;
  // d0 and d1 are the feeler's distances before and after the move. From 30 units in front of a
  // wall, a move of 40 straight at it takes the feeler from 20 before to 20 beyond, so the
  // fraction is 20 / 40. Within one unit it is 0 at once.
  Fixed fraction = d0 <= kFixedOne ? 0 : FixedDivide(d0, d0 - d1);
  // The wall is met only where the line is: along it, within its two ends.
  Fixed cx = x0 + FixedMultiply(fraction, s.moveX), cy = y0 + FixedMultiply(fraction, s.moveY);
  int64_t along = ((static_cast<int64_t>(cx) - line->x1) * FineCosine[line->fineAngle] +
                   (static_cast<int64_t>(cy) - line->y1) * FineSine[line->fineAngle]) >> 16;
  int64_t length = ExactDistance(line->x2 - line->x1, line->y2 - line->y1);
  if (along < 0 || along > length) return 1;
  if (fraction < g_slide.best) {
    g_slide.best = fraction;
    g_slide.wallX = FineCosine[line->fineAngle];
    g_slide.wallY = FineSine[line->fineAngle];
  }
  return 1;
}

// The path that FindCrossedLine looks along.
DivLine g_path;
Fixed g_pathBox[4];
Line* g_crossed = nullptr;

// The path's ends must lie on different sides of the line, and the line's ends on different sides
// of the path; either test alone would accept a mere extension. Returning 0 stops at the first
// hit, which need not be the nearest.
int CrossedLineCheck(Line* line) {
  if (!line->special) return 1;
  DivLine l = MakeDivLine(line);
  if (PointOnSide(g_path.x, g_path.y, l) == PointOnSide(g_path.x + g_path.dx, g_path.y + g_path.dy, l)) return 1;
  if (PointOnSide(line->x1, line->y1, g_path) == PointOnSide(line->x2, line->y2, g_path)) return 1;
  g_crossed = line;
  return 0;
}

Line* FindCrossedLine(Fixed x1, Fixed y1, Fixed x2, Fixed y2) {
  g_path = DivLine{x1, y1, x2 - x1, y2 - y1};
  PathBox(g_pathBox, x1, y1, x2, y2);
  g_crossed = nullptr;
  ForLinesInBox(g_pathBox, CrossedLineCheck);
  return g_crossed;
}

// The use trace and the nearest line it met.
DivLine g_useTrace;
Fixed g_useBest = kFixedOne;
Line* g_useLine = nullptr;

// A line with a special stops the trace even where it is open. So does a closed or one-sided line
// without one, which UseLines answers with a sound.
int UseLineCheck(Line* line) {
  if (!line->special && line->backSector) {
    Fixed high = std::max(line->frontSector->floorHeight, line->backSector->floorHeight);
    Fixed low = std::min(line->frontSector->ceilingHeight, line->backSector->ceilingHeight);
    if (low - high > 0) return 1;  // open: the trace looks through
  }
  // Only a line the trace really reaches, not its continuation.
  if (PointOnSide(line->x1, line->y1, g_useTrace) == PointOnSide(line->x2, line->y2, g_useTrace)) return 1;
  Fixed f = InterceptFraction(g_useTrace, MakeDivLine(line));
  if (f < 0 || f >= g_useBest) return 1;
  g_useBest = f;
  g_useLine = line;
  return 1;
}

void TurnTowardAttacker(PlayerState* p) {
  Thing* body = p->thing;
  Thing* attacker = p->attacker;
  if (!attacker || attacker == body) return;
  Angle toward = PointToAngle(Delta(attacker->x, body->x), Delta(attacker->y, body->y));
  // The subtraction wraps, so d is the turn in the direction of growing angles. From 350 degrees
  // to 10 it is 20, and the body adds 5; from 10 to 350 it is 340, and the body subtracts 5. A gap
  // under 5 either way snaps to the target.
  Angle d = toward - body->angle;
  if (d < kDeathTurn || d > 0u - kDeathTurn)
    body->angle = toward;
  else if (d < kAngle180)
    body->angle += kDeathTurn;
  else
    body->angle -= kDeathTurn;
}

// Requests 1 to 7 stand for weapons 0 to 6. The request is cleared even when refused, so one made
// during a change or for a weapon not owned is not carried out later.
void ChooseWeapon(PlayerState* p) {
  if (p->pendingWeapon == kNoWeapon && WeaponRequest >= 1 && WeaponRequest <= 7) {
    uint32_t w = WeaponRequest - 1;
    if (w != p->currentWeapon) p->pendingWeapon = p->ownedWeapons[w] ? w : kNoWeapon;
  }
  WeaponRequest = 0;
}

// Use held: strafe steps through the owned weapons; the line in front is used once a
// press.
void UseHeld(PlayerState* p) {
  if (p->pendingWeapon == kNoWeapon) {
    int step = (PressedMask & kInputStrafeLeft) ? -1 : (PressedMask & kInputStrafeRight) ? 1 : 0;
    if (step) {
      uint32_t w = p->currentWeapon;
      for (uint32_t n = 0; n < kWeaponCount; ++n) {
        // The cast makes -1 a huge number that wraps to one less when added; kWeaponCount goes in
        // first so that stepping down from 0 lands on the last weapon. After kWeaponCount steps w
        // is back where it began.
        w = (w + kWeaponCount + static_cast<uint32_t>(step)) % kWeaponCount;
        if (p->ownedWeapons[w]) break;
      }
      if (w != p->currentWeapon && p->ownedWeapons[w]) p->pendingWeapon = w;
    }
  }
  if (!p->useLatch) {
    UseLines(p);
    p->useLatch = 1;
  }
}

}  // namespace

void ResetPlayer() {
  Player = PlayerState{};
  Player.useLatch = 1;  // a use key held at the start does nothing
  Player.health = Player.maxHealth = 100;
  Player.currentWeapon = Player.pendingWeapon = 1;
  Player.ownedWeapons[1] = 1;
  Player.ammo[0] = 6;
  std::copy(std::begin(kMaxAmmo), std::end(kMaxAmmo), Player.maxAmmo);
}

// The body first moves with the momentum left from the last frame, then loses some to friction,
// and only then are controls read and thrust added, so a movement key pressed now shows in the
// position next frame. Friction and thrust both need ground under the feet.
void PlayerTick(PlayerState* p) {
  Thing* body = p->thing;
  if (!body) return;
  if (body->momentumX || body->momentumY) {
    MovePlayerXY(p);
    bool corpseOffFloor = (body->flags & kThingCorpse) && body->z != body->sector->floorHeight;
    if (body->z <= body->floorZ && !corpseOffFloor) {
      if (body->momentumX > -kStopSpeed && body->momentumX < kStopSpeed && body->momentumY > -kStopSpeed &&
          body->momentumY < kStopSpeed) {
        body->momentumX = body->momentumY = 0;
      } else {
        body->momentumX = FixedMultiply(body->momentumX, kPlayerFriction);
        body->momentumY = FixedMultiply(body->momentumY, kPlayerFriction);
      }
    }
  }
  // Below the floor too: the body has just stepped up.
  if (body->z != body->floorZ || body->momentumZ) MovePlayerZ(p);
  if (body->tics != kForever) {
    if (body->tics > TickStep) {
      body->tics -= TickStep;
    } else if (body->state->next) {
      body->state = body->state->next;
      body->tics = body->state->tics;
    }
  }
  ReadPlayerControls(p);
  if (p->state != kPlayerDead) {
    body->angle += p->turn;
    g_onGround = body->floorZ >= body->z;
    if (g_onGround) {
      uint32_t fine = body->angle >> kFineAngleShift;
      uint32_t side = (body->angle - kAngle90) >> kFineAngleShift;
      body->momentumX += Thrust(FineCosine[fine], p->forwardMove) + Thrust(FineCosine[side], p->sideMove);
      body->momentumY += Thrust(FineSine[fine], p->forwardMove) + Thrust(FineSine[side], p->sideMove);
    }
    if ((p->forwardMove || p->sideMove) && body->state == Named.playerStand) SetThingState(body, Named.playerRun);
    CalcViewHeight(p);
    if (body->sector->special) SectorFloorEffect(p, body->sector);
    ChooseWeapon(p);
    if (InputMask & kInputUse)
      UseHeld(p);
    else
      p->useLatch = 0;
    WeaponTick(p);
    uint32_t& timer = p->powers[kPowerTimedCount];
    timer = timer < TickStep ? 0 : timer - TickStep;
    return;
  }
  WeaponTick(p);
  // Dead: the view sinks one unit a tick, and use leads to rebirth only once it is all the way
  // down.
  p->viewHeight = std::max(p->viewHeight - static_cast<Fixed>(TickStep) * kFixedOne, kDeadViewHeight);
  g_onGround = body->floorZ >= body->z;
  CalcViewHeight(p);
  TurnTowardAttacker(p);
  if ((InputMask & kInputUse) && p->viewHeight <= kDeadViewHeight) p->state = kPlayerReborn;
}

// Turns the input masks into turn, sideMove and forwardMove for PlayerTick to apply. turnHeld
// counts the ticks a turn key has been held, up to the last table entry, so turning speeds up; a
// fresh press starts it over.
void ReadPlayerControls(PlayerState* p) {
  Thing* body = p->thing;
  const uint32_t step = TickStep;
  const bool run = (InputMask & kInputRun) != 0;
  const bool turning = (InputMask & kTurnKeys) != 0;
  const bool freshTurn = (PressedMask & kTurnKeys) && !(PreviousInputMask & kTurnKeys);
  p->turnHeld = (!turning || freshTurn) ? 0 : std::min(p->turnHeld + step, kMaxTurnHeld);

  auto direction = [](uint32_t plus, uint32_t minus) {
    return ((InputMask & plus) ? 1 : 0) - ((InputMask & minus) ? 1 : 0);
  };
  p->sideMove = 0;
  if (!(InputMask & kInputUse))
    p->sideMove = direction(kInputStrafeRight, kInputStrafeLeft) * kSideThrust[run] * static_cast<Fixed>(step);

  const int turn = direction(kInputTurnLeft, kInputTurnRight);
  uint32_t amount = 0;
  if (run && !(InputMask & (kInputForward | kInputBackward)) && turning) {
    amount = kStandingRunTurn[p->turnHeld] * 65536u * step;
  } else if (turning) {
    // A full circle is 65536 table units, so the first entry, 600, is about 3.3 degrees. A
    // one-tick frame gets a quarter of that, 0.8 degrees, frames of 2 or 3 ticks half, and longer
    // ones the whole.
    amount = kTurnTable[p->turnHeld] * 65536u;
    if (step == 1)
      amount /= 4;
    else if (step <= 3)
      amount /= 2;
  }
  p->turn = turn > 0 ? amount : turn < 0 ? 0u - amount : 0u;

  p->forwardMove = direction(kInputForward, kInputBackward) * kForwardThrust[run] * static_cast<Fixed>(step);

  if (!body->momentumX && !body->momentumY && !p->forwardMove && !p->sideMove && InRunState(body))
    SetThingState(body, Named.playerStand);

  const Fixed look = static_cast<Fixed>(step) * kFixedOne;
  const uint32_t lookKeys = InputMask & (kInputLookUp | kInputLookDown);
  if (lookKeys == (kInputLookUp | kInputLookDown)) {
    p->lookOffset = p->lookOffset > 0 ? std::max(p->lookOffset - look, 0) : std::min(p->lookOffset + look, 0);
  } else if (lookKeys == kInputLookUp) {
    p->lookOffset = std::min(p->lookOffset + look, kMaxLook);
  } else if (lookKeys == kInputLookDown) {
    p->lookOffset = std::max(p->lookOffset - look, -kMaxLook);
  }

  // Acts from the next MovePlayerZ, as this frame's has already run. On a level floor the body
  // climbs 16, 12, 8 and 4 units to a peak of 40, then falls by 8, 12 and so on.
  if ((InputMask & kInputJump) && body->z <= body->floorZ && !body->momentumZ) body->momentumZ = kJumpSpeed;
}

void MovePlayerXY(PlayerState* p) {
  Thing* body = p->thing;
  // Taken before SlideMove, which rewrites the momentum. This shorter step is used only if the
  // slide's end cannot be reached: y alone is tried, then x alone, and failing both the body
  // stops.
  Fixed dx = (body->momentumX >> 2) * static_cast<Fixed>(TickStep);
  Fixed dy = (body->momentumY >> 2) * static_cast<Fixed>(TickStep);
  Fixed x, y;
  Line* crossed = nullptr;
  SlideMove(body, &x, &y, &crossed);
  if ((x != body->x || y != body->y) && TryMove(body, x, y)) {
    if (crossed) CrossSpecialLine(crossed, body);
    return;
  }
  dx = Clamp(dx, kMaxFallbackStep);
  dy = Clamp(dy, kMaxFallbackStep);
  if (TryMove(body, body->x, body->y + dy)) {
    body->momentumX = 0;
    body->momentumY = dy;
  } else if (TryMove(body, body->x + dx, body->y)) {
    body->momentumX = dx;
    body->momentumY = 0;
  } else {
    body->momentumX = body->momentumY = 0;
  }
  if (crossed) CrossSpecialLine(crossed, body);
}

// Tries up to three legs. Each runs to the nearest wall, stops a little short and turns the rest
// along that wall; a leg that meets nothing ends the slide, and its move becomes the new momentum.
// After three walls the end is the start point and momentum is zero.
void SlideMove(Thing* body, Fixed* endX, Fixed* endY, Line** crossed) {
  Slide& s = g_slide;
  s.body = body;
  s.x = body->x;
  s.y = body->y;
  s.moveX = body->momentumX;
  s.moveY = body->momentumY;
  *crossed = nullptr;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Fixed box[4] = {s.y + kSlideReach, s.y - kSlideReach, s.x - kSlideReach, s.x + kSlideReach};
    box[s.moveY > 0 ? kBoxTop : kBoxBottom] += s.moveY;
    box[s.moveX > 0 ? kBoxRight : kBoxLeft] += s.moveX;
    s.best = kFixedOne;
    ForLinesInBox(box, SlideLineCheck);
    Fixed fraction = s.best;
    if (fraction < 4096) {
      fraction = 0;
      *crossed = nullptr;
    } else if (fraction != kFixedOne) {
      // Stops a sixteenth of the move short, which keeps the body off the wall: a wall met at 0.5
      // gives 0.4375.
      fraction -= 4096;
    }
    s.x += FixedMultiply(fraction, s.moveX);
    s.y += FixedMultiply(fraction, s.moveY);
    if (fraction == kFixedOne) {
      body->momentumX = s.moveX;
      body->momentumY = s.moveY;
      *crossed = FindCrossedLine(body->x, body->y, s.x, s.y);
      *endX = s.x;
      *endY = s.y;
      return;
    }
    // What is left of the move runs along the wall.
    Fixed restX = s.moveX - FixedMultiply(fraction, s.moveX), restY = s.moveY - FixedMultiply(fraction, s.moveY);
    Fixed along = FixedMultiply(restX, s.wallX) + FixedMultiply(restY, s.wallY);
    // A remainder of (8, 8) at a wall running along (1, 0) keeps 8 along it and becomes (8, 0).
    s.moveX = FixedMultiply(along, s.wallX);
    s.moveY = FixedMultiply(along, s.wallY);
  }
  *endX = body->x;
  *endY = body->y;
  body->momentumX = body->momentumY = 0;
}

void MovePlayerZ(PlayerState* p) {
  Thing* body = p->thing;
  if (body->floorZ > body->z) {
    // On a step up the eye drops by the height of the step, so the view does not jump, and then
    // recovers from a quarter of the gap: 16 units up from full height gives a delta of 4.
    p->viewHeight -= body->floorZ - body->z;
    p->viewHeightDelta = (kPlayerViewHeight - p->viewHeight) >> 2;
  }
  body->z += body->momentumZ;
  if (body->z <= body->floorZ) {
    if (body->momentumZ < kHardLanding) {
      p->viewHeightDelta = body->momentumZ >> 3;
      PlayPositionalSound(body, kPlainWallSound);
    }
    body->momentumZ = 0;
    body->z = body->floorZ;
  } else {
    // A body leaving a ledge starts down at 8 units and gains 4 more each frame.
    body->momentumZ = body->momentumZ ? body->momentumZ - 4 * kFixedOne : -8 * kFixedOne;
  }
  if (body->z + body->height > body->ceilingZ) {
    if (body->momentumZ > 0) body->momentumZ = 0;
    body->z = body->ceilingZ - body->height;
  }
}

void CalcViewHeight(PlayerState* p) {
  Thing* body = p->thing;
  int64_t speed = static_cast<int64_t>(FixedMultiply(body->momentumX, body->momentumX)) +
                  FixedMultiply(body->momentumY, body->momentumY);
  p->bob = static_cast<Fixed>(std::min<int64_t>(speed >> 4, kMaxBob));
  Fixed sway = 0;
  if (g_onGround) {
    // The shift gives half the bob in whole units, which keeps the product within a Fixed.
    // Momentum 8 makes a bob of 64 / 16 = 4 and a sway of up to 2 units; a bob under 2 gives none.
    sway = FineSine[(ElapsedTicks * 204) % kFineAngles] * (p->bob >> 17);
    if (p->state != kPlayerDead) {
      p->viewHeight += p->viewHeightDelta;
      if (p->viewHeight > kPlayerViewHeight) {
        p->viewHeight = kPlayerViewHeight;
        p->viewHeightDelta = 0;
      }
      if (p->viewHeight < kMinViewHeight) {
        p->viewHeight = kMinViewHeight;
        if (p->viewHeightDelta <= 0) p->viewHeightDelta = 1;
      }
      if (p->viewHeightDelta) {
        p->viewHeightDelta += kFixedOne / 2;
        // A delta of 0 means the view is at rest, so a sum that happens to reach 0 is nudged to 1
        // to keep the recovery going.
        if (!p->viewHeightDelta) p->viewHeightDelta = 1;
      }
    }
  }
  p->viewZ = std::min(body->ceilingZ - 4 * kFixedOne, body->z + p->viewHeight + sway);
  if (CrouchHeld) p->viewZ -= kCrouchDrop;
}

void UseLines(PlayerState* p) {
  Thing* body = p->thing;
  uint32_t fine = body->angle >> kFineAngleShift;
  Fixed reach = kUseRange >> 16;
  g_useTrace = DivLine{body->x, body->y, FineCosine[fine] * reach, FineSine[fine] * reach};
  Fixed box[4];
  PathBox(box, body->x, body->y, body->x + g_useTrace.dx, body->y + g_useTrace.dy);
  g_useBest = kFixedOne;
  g_useLine = nullptr;
  ForLinesInBox(box, UseLineCheck);
  if (!g_useLine) return;
  if (!g_useLine->special)
    PlayPositionalSound(body, kPlainWallSound);
  else
    UseLineSpecial(body, g_useLine);
}
