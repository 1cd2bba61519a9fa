// The keyboard's motion and messages, the speed burst, the animation step, the
// goalie's placement, the timed message, the palette effect, the meters, the
// controller's tick, the explosion's debris and the pass-partner test.
#include "world/ControlProcesses.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "graphics/Camera.h"
#include "graphics/DDBar.h"
#include "graphics/DDMeter.h"
#include "graphics/Display.h"
#include "graphics/GPalette.h"
#include "plans/BehaviorClasses.h"
#include "plans/PlanWords.h"
#include "plans/Selectors.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "shell/KeyboardController.h"
#include "world/ObjectDef.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

// PickNearerNeighbour's second result: a row of 0 to 4 and a column of 0 to 6. Both keep their
// former values when it returns null.
int16_t hitRow = 0;
int16_t hitColumn = 0;

int32_t CMonitorKeyboard::idleStart = -1;
int16_t CMonitorKeyboard::movementCounter = 0;
int16_t CMonitorKeyboard::forwardCounter = 0;

namespace {
constexpr int kKeyboardSlot = 86;
constexpr int kShotCameraSlot = 25;
constexpr int kRokSlot = 6;
constexpr int kMovementMessage = 64;
constexpr int kForwardMessage = 67;
constexpr int kControllerForwardMessage = 72;
constexpr float kReserveFloor = 0.05f;
constexpr int kPassRating = 2;
constexpr int kShotPowerRating = 5;
constexpr uint16_t kKeyDown = 0x02;

uint32_t Now() { return theSceneman ? theSceneman->currentTime : 0; }
float FrameTime() { return theSceneman ? theSceneman->frameTime : 0.0f; }
CGameObject* ObjectAt(int32_t slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }
CController* Keyboard() { return dynamic_cast<CController*>(ObjectAt(kKeyboardSlot)); }

uint32_t Arg(const Instruction* in, int k) { return in && k < in->ArgumentCells() ? in->arguments[k].value : 0; }
int Args(const Instruction* in) { return in ? in->ArgumentCells() : 0; }

float Length(const CVector& v) { return std::sqrt(Dot(v, v)); }

// The rok holder's slot; -1 when the rok is loose.
int RokHolder() {
  CGameObject* rok = ObjectAt(kRokSlot);
  CMotion* m = rok ? rok->GetMotion() : nullptr;
  return m && m->attachment ? m->attachment->slot : -1;
}

CDDBar* ShotPowerMeter() { return dynamic_cast<CDDBar*>(DisplayState.hud.ShotPowerMeter); }
CDDMeter* PassMeter() { return dynamic_cast<CDDMeter*>(DisplayState.hud.PassMeter); }
}  // namespace

CCamera* ShotCamera() { return dynamic_cast<CCamera*>(ObjectAt(kShotCameraSlot)); }

// Gives the share of the remaining distance to cover in one frame. It shrinks as the rate grows,
// so a glide takes about the same time at different rates: 30 takes entry 7, 0.0483, and 60 is
// held to 52, entry 13, 0.0263.
float TableStepGain(float rate) {
  static const float kGains[14] = {0.75f,  0.29f,  0.159f, 0.1091f, 0.0829f, 0.067f,  0.056f,
                                   0.0483f, 0.0424f, 0.0377f, 0.035f, 0.031f, 0.0285f, 0.0263f};
  // A rate past what an int holds is as fast as 52.
  const int whole = rate >= 52.0f ? 52 : rate > 0 ? static_cast<int>(rate) : 0;
  return kGains[whole / 4];
}

// ---- CMonitorKeyboard

void CMonitorKeyboard::Init(CGameObject* newOwner, Behavior* behavior) {
  TControlProcess::Init(newOwner, behavior);
  mode = 0;
  if (!motion) return;
  stateFlags = &motion->stateFlags;
  secondStateWord = &motion->previousStateFlags;
  CController* keyboard = Keyboard();
  *stateFlags = keyboard ? static_cast<uint16_t>(keyboard->heldKeys) : 0;
  *secondStateWord = 0;
}

void CMonitorKeyboard::Clear() {
  stateFlags = nullptr;
  secondStateWord = nullptr;
  mode = 0;
}

// Turns held keys into messages at a limited pace. Each counter runs 0 to 7 and a key message goes
// out only at 0, so a held key posts once in eight ticks. Forward takes precedence: while it is
// held, side keys post nothing here.
void CMonitorKeyboard::KeyRules(uint16_t keys) {
  const bool up = keys & kKeyForward, down = keys & kKeyDown;
  const bool left = keys & kKeyLeft, right = keys & kKeyRight;
  if (up) {
    if (forwardCounter == 0) {
      owner->PostMessage1(kForwardMessage, 0);
      forwardCounter = 1;
      if (CController* keyboard = Keyboard()) keyboard->PostMessage1(kControllerForwardMessage, 0);
      return;
    }
    movementCounter = 0;
    forwardCounter = static_cast<int16_t>((forwardCounter + 1) % 8);
    return;
  }
  // Also entered with no key down while the counter is still running or a burst is on, so the idle
  // clock below waits for both to end.
  if ((keys & 0x0F) || movementCounter != 0 || motion->surfaceSpeedFactor > 1.0001f) {
    const bool side = left || right;
    if (movementCounter == 0 && side) {
      movementCounter = 1;
      forwardCounter = 0;
      // A side key with Down is the sharp turn; without it the plain one.
      owner->PostMessage1(kMovementMessage, down ? (left ? 3 : 4) : (left ? 1 : 2));
      return;
    }
    forwardCounter = 0;
    movementCounter = static_cast<int16_t>((movementCounter + 1) % 8);
    return;
  }
  const int32_t now = static_cast<int32_t>(Now());
  // The first idle tick only records the time; the message follows once 101 clock units have
  // passed. Setting movementCounter to 1 then makes seven more ticks count out first.
  if (idleStart == -1) idleStart = now;
  if (now - idleStart >= 101) {
    idleStart = -1;
    movementCounter = 1;
    forwardCounter = 0;
    owner->PostMessage1(kMovementMessage, 0);
  }
}

// The order matters: keys go into the motion's flags, turning and steering run, then KeyRules
// reads the flags. The previous-flags word is written after the move, so until then it holds the
// last tick's keys. The flags finally go back to the controller.
void CMonitorKeyboard::Process(int32_t value) {
  if (!motion || !stateFlags) {
    PassOn(value);
    return;
  }
  CController* keyboard = Keyboard();
  // Without a keyboard controller no key is held.
  *stateFlags = keyboard ? static_cast<uint16_t>(keyboard->heldKeys) : 0;
  if (motion->friction >= 1.0f) motion->TurnInPlace();
  motion->Steer();
  KeyRules(*stateFlags);
  if (mode == 1) {
    // A strafe held near the goal line.
    motion->previousHeading = motion->heading;
    const float b = fieldEllipsoid.b;
    const CVector& p = motion->position;
    // Input is subtracted from the position, so positive input lowers x and is stopped below -6.
    // The test precedes the move: x of -5.9 with input 1 still lands on -10.9.
    if ((p.x < -6 && motion->sidewaysInput > 0) || (p.x > 6 && motion->sidewaysInput < 0)) motion->sidewaysInput = 0;
    if ((p.y < b - 4 && motion->forwardInput > 0) || (p.y > b + 4 && motion->forwardInput < 0)) motion->forwardInput = 0;
    motion->position.x -= motion->sidewaysInput * 5;
    motion->position.y -= motion->forwardInput * 5;
  } else {
    motion->ApplyThrust();
  }
  *secondStateWord = *stateFlags;
  if (keyboard) keyboard->heldKeys = *stateFlags;
  PassOn(value);
}

// ---- CSpeedFactor

void CSpeedFactor::Init(CGameObject* newOwner, Behavior* behavior) {
  TControlProcess::Init(newOwner, behavior);
  const int s = newOwner ? newOwner->GetIndex() : 0;
  nextPlayer = ObjectAt((s + 1) % 4);
  previousPlayer = ObjectAt((s + 3) % 4);
  speedFactor = motion ? &motion->surfaceSpeedFactor : nullptr;
}

void CSpeedFactor::Clear() {
  nextPlayer = previousPlayer = nullptr;
  speedFactor = nullptr;
  targetFactor = 0;
}

// Puts the factor back to 1, so a burst cut short does not leave its owner fast. A pooled process
// leaves the factor alone, since it is no longer in use.
void CSpeedFactor::Release() {
  if (!pooled && speedFactor) *speedFactor = 1.0f;
  TControlProcess::Release();
}

// Runs a burst begun elsewhere by raising the factor above 1. The factor climbs by the frame time
// to the target, holds while reserve is left, then falls back to 1, where the process detaches.
void CSpeedFactor::Process(int32_t value) {
  if (pooled || !speedFactor) {
    Detach();
    return;
  }
  const float t = FrameTime();
  if (*speedFactor > 1.0f) {
    const float e = HoldsRok(owner) ? t * 1.5f : t;
    CRatings* ratings = RatingsOf(owner);
    // Each tick takes a share of what is left: at a frame time of 0.04 a reserve of 0.5 becomes
    // 0.48, or 0.47 with the rok held. It stops at the floor, never at 0.
    const float reserve = std::max((1 - e) * ratings->GetRating(kBurstReserveRating), kReserveFloor);
    ratings->SetRating(kBurstReserveRating, reserve);
    if (*speedFactor < targetFactor) {
      *speedFactor += t;
    } else if (reserve <= kReserveFloor) {
      targetFactor = 0;
      *speedFactor *= 1 - 0.8f * t;
      if (*speedFactor < 1.00001f) {
        *speedFactor = 1.0f;
        PassOn(value);
        Detach();
        return;
      }
    }
  }
  if (!pooled) PassOn(value);
}

// ---- CAnimateStep

void CAnimateStep::Process(int32_t value) {
  if (owner && owner->animPlayer) owner->animPlayer->Step();
  PassOn(value);
}

void CAnimateStep::ProcessNetDriven(int32_t value) {
  if (owner && owner->animPlayer) owner->animPlayer->Step();
  PassOnNet(value);
}

// ---- CTableStep

void CTableStep::Init(CGameObject* newOwner, Behavior* behavior) {
  TControlProcess::Init(newOwner, behavior);
  auto* glide = dynamic_cast<GlideToPosition*>(behavior);
  targetPoint = glide ? glide->targetPoint : CVector{};
}

// The cell count picks the form: 4 name a field reference point, 5 give x and y with the height
// taken from the surface, and the last cell selects the object to face. Other counts leave the
// target at the origin.
void CTableStep::Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* in, int32_t) {
  Init(newOwner, behavior);
  reticleAim = static_cast<uint8_t>(Arg(in, 1));
  face = nullptr;
  const int n = Args(in);
  if (n == 4) {
    const CVector* point = FieldReferencePoint(static_cast<int>(Arg(in, 2)));
    targetPoint = point ? *point : CVector{};
    face = ObjectAt(SelectedSlot(Arg(in, 3), owner, in));
  } else if (n == 5) {
    // Cells are unsigned, so the signed cast comes first: 0xFFFFFFF6 has to become -10.
    const float x = static_cast<float>(static_cast<int32_t>(Arg(in, 2)));
    const float y = static_cast<float>(static_cast<int32_t>(Arg(in, 3)));
    targetPoint = {x, y, fieldEllipsoid.HeightAt(x, y)};
    face = ObjectAt(SelectedSlot(Arg(in, 4), owner, in));
  } else {
    targetPoint = {};
  }
}

void CTableStep::Clear() {
  targetPoint = {};
  face = nullptr;
  reticleAim = 0;
}

// Covers a share of the gap, at most motion->speed in one call; the caller must have checked
// motion. At a rate of 30 a gap of 100 gives 4.83, or 3 if the speed is 3.
void CTableStep::StepToward(CVector& position) {
  float g = TableStepGain(theSceneman ? theSceneman->frameRate : 0.0f);
  CVector p = targetPoint;
  if (reticleAim) {
    // A centred reticle, 0.5, shifts nothing; 0.75 moves the target by 4, toward +x when its y is
    // 0 or more and toward -x otherwise.
    const float s = p.y < 0 ? -16.0f : 16.0f;
    if (CCamera* camera = ShotCamera()) p.x += (camera->reticleX - 0.5f) * s;
    g *= RatingsOf(owner)->GetRating(kPassRating) * 0.2f;
  }
  CVector step = (p - position) * g;
  if (Length(step) > motion->speed) {
    Normalize(step);
    step = step * motion->speed;
  }
  position = position + step;
  if (face) {
    CVector toward = face->GetPosition() - position;
    if (Normalize(toward)) motion->heading = toward;
  }
}

void CTableStep::Process(int32_t value) {
  if (motion) {
    StepToward(motion->position);
    if (const CVector* n = fieldEllipsoid.NormalAt(motion->position)) motion->normal = *n;
  }
  PassOn(value);
}

// Steps the networked position and copies it over the local one, so any gap between the two closes
// in this tick.
void CTableStep::ProcessNetDriven(int32_t value) {
  if (motion) {
    StepToward(motion->networkPosition);
    motion->position = motion->networkPosition;
    if (const CVector* n = fieldEllipsoid.NormalAt(motion->position)) motion->normal = *n;
  }
  PassOnNet(value);
}

// ---- CTimedMessage

void CTimedMessage::Init(CGameObject* newOwner, Behavior* behavior) {
  TControlProcess::Init(newOwner, behavior);
  Clear();
}

void CTimedMessage::Hook(CGameObject* newOwner, Behavior* behavior, const Instruction* in, int32_t value) {
  Init(newOwner, behavior);
  // The delay is in tens of clock units: 50 means 500. With three cells the argument stays 0, as
  // Init cleared it.
  fireTime = Now() + 10 * Arg(in, 0);
  message = static_cast<int32_t>(Arg(in, 1));
  receiver = static_cast<int32_t>(Arg(in, 2));
  if (Args(in) == 4) {
    const uint32_t word = Arg(in, 3);
    argument = word == MESSAGE_DATA ? value : static_cast<int32_t>(word);
  }
}

void CTimedMessage::Clear() {
  fireTime = 0;
  // One past the last id, which Fire rejects, so a cleared timer sends nothing.
  message = kMessageIds;
  receiver = kNoSender;
  argument = 0;
}

void CTimedMessage::Fire() {
  // A message outside the table, or a receiver that is neither everyone nor an
  // object, sends nothing.
  if (message < 0 || message >= kMessageIds) return;
  if (receiver == static_cast<int32_t>(BROADCAST)) {
    if (theSceneman) theSceneman->Broadcast(message, argument, owner->GetIndex());
  } else if (CGameObject* to = ObjectAt(receiver)) {
    to->PostMessage1(message, argument);
  }
}

// A process linked to itself would be passed the value without end. True tells the caller to
// return at once, as the process has already been detached.
bool CTimedMessage::ChasingTail() {
  if (next != this) return false;
  AppPrintf(&theApp, "Timer Chasing Tail will be Terminated.");
  next = nullptr;
  Detach();
  return true;
}

void CTimedMessage::Process(int32_t value) {
  if (pooled) {
    Detach();
    return;
  }
  // Strictly later: a fire time of 1500 waits at 1500 and fires at 1501. Fire runs before the tail
  // check, so a self-linked timer still sends its message.
  if (fireTime < Now()) {
    Fire();
    if (ChasingTail()) return;
    PassOn(value);
    Detach();
    return;
  }
  if (ChasingTail()) return;
  PassOn(value);
}

void CTimedMessage::ProcessNetDriven(int32_t value) {
  if (pooled) {
    Detach();
    return;
  }
  if (fireTime < Now()) {
    Fire();
    if (next == this) next = nullptr;
    PassOnNet(value);
    Detach();
    return;
  }
  if (next != this) PassOnNet(value);
}

// ---- CUntilReached

void CUntilReached::Process(int32_t value) {
  // The chain gets this tick before the test. A limit of 5 with a at 12 and b at 8 detaches, as 5
  // >= 4.
  PassOn(value);
  if (!object || !object->GetFrameIfAny() || std::abs(limit) >= std::abs(a - b)) Detach();
}

void CUntilReached::Clear() {
  object = nullptr;
  a = b = limit = 0;
}

// ---- CPaletteEffectStep

void CPaletteEffectStep::Init(CGameObject* newOwner, Behavior* behavior) {
  TControlProcess::Init(newOwner, behavior);
  held = 1;
}

// Kind 2 blinks; 1, 3 and 4 fade. An empty range or a bad kind returns false with the current
// effect untouched, while a refused colour drops the effect.
bool CPaletteEffectStep::SetEffect(int kind, int rangeId, DWORD colour, int durationMs) {
  const CPaletteRange band = thePalette ? thePalette->GetRange(rangeId) : CPaletteRange{};
  if (band.count <= 0 || kind < 1 || kind > 4) return false;
  if (kind == 2) {
    effect = std::make_unique<CPaletteBlinker>(band);
    effect->intervalMs = 500;
  } else {
    effect = std::make_unique<CPaletteFader>(band);
  }
  if (!effect->SetColor(colour)) {
    effect.reset();
    return false;
  }
  endTime = Now() + static_cast<uint32_t>(durationMs);
  return true;
}

void CPaletteEffectStep::Process(int32_t value) {
  if (effect) effect->Update();
  PassOn(value);
  if (endTime < Now()) Detach();
}

void CPaletteEffectStep::Clear() {
  effect.reset();  // gives the band back
  endTime = 0;
}

// ---- the meters

void CShotPowerDisplay::Init(CGameObject* newOwner, Behavior* behavior) {
  TControlProcess::Init(newOwner, behavior);
  if (CCamera* camera = ShotCamera()) camera->charge = 1;
}

void CShotPowerDisplay::Process(int32_t value) {
  if (CDDBar* meter = ShotPowerMeter()) {
    meter->visible = true;
    if (CCamera* camera = ShotCamera()) meter->SetValue(camera->charge);
  }
  PassOn(value);
}

void CShotPowerDisplay::Release() {
  if (!pooled)
    if (CDDBar* meter = ShotPowerMeter()) meter->visible = false;
  TControlProcess::Release();
}

void CPassMeterDisplay::Process(int32_t value) {
  const int h = RokHolder();
  CDDMeter* meter = PassMeter();
  // Needs the locally controlled slot to hold the rok and the owner to be the main camera.
  // Otherwise the meter stays as it was; hiding it is left to Release.
  if (h >= 0 && theSceneman && h == theSceneman->controlledSlot && meter && owner &&
      owner == ObjectAt(Sceneman::kMainCameraSlot)) {
    CGameObject* holder = ObjectAt(h);
    CGameObject* mate = ObjectAt(h < 4 ? (h + 2) % 4 : h % 4);
    CMotion* hm = holder ? holder->GetMotion() : nullptr;
    if (hm && mate) {
      meter->visible = true;
      const int w = meter->maximum / 2;
      CVector d = mate->GetPosition() - holder->GetPosition();
      Normalize(d);
      const float c = Dot(hm->heading, d);
      // 3.414214 is 1 / (1 - cos 45°), so with a unit heading a mate 45 degrees off it swings the
      // meter by half its scale. With a maximum of 100, straight ahead shows 50 and 45 degrees
      // shows 0 or 100.
      const float swing = (1 - c) * 3.414214f * static_cast<float>(w);
      const bool leftOfHeading = hm->heading.y * d.x - hm->heading.x * d.y > 0;
      meter->SetValue(static_cast<int>(leftOfHeading ? w + swing : w - swing));
    }
  }
  PassOn(value);
}

void CPassMeterDisplay::Release() {
  if (!pooled)
    if (CDDMeter* meter = PassMeter()) meter->visible = false;
  TControlProcess::Release();
}

// ---- CObjectTick

void CObjectTick::Process(int32_t value) {
  if (auto* controller = dynamic_cast<CController*>(owner)) controller->ExpireKeys();
  PassOn(value);
}

// ---- CShotCharge

void CShotCharge::Init(CGameObject* newOwner, Behavior* behavior) {
  TControlProcess::Init(newOwner, behavior);
  startTime = Now();
  if (CCamera* camera = ShotCamera()) camera->charge = 1;
  playerSlot = theSceneman ? theSceneman->controlledSlot : 0;
  CGameObject* player = ObjectAt(playerSlot);
  // The rating is read once, but the position is kept as a pointer, so Process sees where the
  // player stands now; the player's motion must stay alive meanwhile.
  rating = player ? RatingsOf(player)->GetRating(kShotPowerRating) : 0.0f;
  playerPosition = player && player->GetMotion() ? &player->GetMotion()->position : nullptr;
}

void CShotCharge::Clear() {
  startTime = 0;
  rating = 0;
  playerPosition = nullptr;
  playerSlot = 0;
}

void CShotCharge::Process(int32_t value) {
  CCamera* camera = ShotCamera();
  if (camera && camera->chargeEnabled) {
    const float elapsed = static_cast<float>(Now() - startTime);
    // Grows by (rating + 10) / 300 a clock unit: a rating of 5 gives about 50 after 1000 units and
    // the full 100 after about 2000.
    const int charge = std::min(static_cast<int>((rating + 10) * elapsed * 0.0033333334f), 100);
    camera->charge = charge;
    if (playerPosition) {
      const CVector& p = *playerPosition;
      // Odd slots measure to y = 185, even slots to y = -185. With rating 5 and charge 50 the
      // reach is 10 * 50 * 0.12333 + 30, about 91.7, and the reticle changes when the player is
      // nearer.
      const float f = playerSlot % 2 ? p.y - 185 : p.y + 185;
      const float reach = (rating + 5) * static_cast<float>(charge) * 0.12333f + 30;
      if (reach - std::sqrt(p.x * p.x + f * f + p.z * p.z) > 0) camera->SetReticle(2);
    }
  }
  PassOn(value);
}

// ---- CDebrisStepper

void CDebrisStepper::Process(int32_t value) {
  auto* explosion = dynamic_cast<CExplosion*>(owner);
  if (explosion) explosion->StepDebris(FrameTime());
  PassOn(value);
  if (!explosion || !explosion->piecesAlive) {
    if (owner) owner->flags |= kObjectNotDrawn;
    Detach();
  }
}

// ---- the pass-partner test

CGameObject* PickNearerNeighbour(CGameObject* owner, float* distance) {
  // Takes the first neighbour in range, not the nearer of two, and estimates how their paths
  // cross. On null, neither the hit cell nor the distance has been written.
  CMotion* o = owner ? owner->GetMotion() : nullptr;
  if (!o) return nullptr;
  const int s = owner->GetIndex();
  CGameObject* chosen = nullptr;
  float dx = 0, dy = 0;
  for (int offset : {1, 3}) {
    CGameObject* n = ObjectAt((s + offset) % 4);
    CMotion* m = n && n != owner ? n->GetMotion() : nullptr;
    if (!m) continue;
    dy = std::fabs(m->position.y - o->position.y);
    dx = std::fabs(m->position.x - o->position.x);
    if (dy <= 30 && dx + dy <= 30) {
      chosen = n;
      break;
    }
  }
  if (!chosen || owner->DistanceIfAhead(chosen) == 0) return nullptr;
  const CMotion* c = chosen->GetMotion();
  const CVector &hO = o->heading, &hC = c->heading;
  // Headings along y, parallel headings or no y velocity give no meeting point.
  if (hO.x == 0 || hC.x == 0 || o->velocity.y == 0 || c->velocity.y == 0) return nullptr;
  const float kO = hO.y / hO.x, kC = hC.y / hC.x;
  if (kO == kC) return nullptr;
  // Each path is a line y = k * x + b. From (0, 0) with slope 1 and from (10, 0) with slope -1, b
  // is 0 and 10, and they cross at x = 10 / 2 = 5, y = 5.
  const float bO = o->position.y - kO * o->position.x, bC = c->position.y - kC * c->position.x;
  const float x = (bC - bO) / (kO - kC);
  const float y = kO * x + bO;
  const float j = hO.x * hC.y - hC.x * hO.y;
  // Time to the crossing from the y velocity alone, hence the zero check above; negative means it
  // is already behind.
  const float tC = (y - c->position.y) / c->velocity.y;
  if (std::fabs(j) * tC < -4) return nullptr;
  const float tO = (y - o->position.y) / o->velocity.y;
  const float d = (tO - tC) * std::fabs(j);
  if (!std::isfinite(d) || std::fabs(d) > 18) return nullptr;
  // Columns are 3 wide and the sign of j mirrors them: d = 4 gives 13 / 3, column 4, when j is
  // negative, else 5 / 3, column 1. d = 0 gives 3 both ways.
  int column = static_cast<int>(j < 0 ? (d + 9) / 3 : (9 - d) / 3);
  if (column < 0) column = 0;
  if (column > 5) column = 6;
  // Opposed velocities make this negative and land in high rows: 0 gives 5 - 2 = 3, -9 gives 5,
  // held to 4, and 20 gives -2, held to 0.
  const float closing = o->velocity.x * c->velocity.x + o->velocity.y * c->velocity.y;
  // A closing speed past what an int holds is as far off the table as any.
  const float rowValue = 5 - std::trunc((closing + 9) / 4);
  int row = std::isfinite(rowValue) ? static_cast<int>(std::clamp(rowValue, -1.0f, 4.0f)) : 0;
  if (row < 0) row = 0;
  if (row > 3) row = 4;
  hitColumn = static_cast<int16_t>(column);
  hitRow = static_cast<int16_t>(row);
  if (distance) *distance = std::sqrt(dx * dx + dy * dy);
  return chosen;
}
