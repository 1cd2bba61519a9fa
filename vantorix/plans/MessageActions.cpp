// Message, placement and steering actions.
#include "plans/MessageActions.h"

#include <cmath>
#include <cstring>

#include "plans/ActionArgs.h"
#include "plans/AnimCameraActions.h"
#include "shell/KeyboardController.h"
#include "world/Motion.h"
#include "world/MotionProcesses.h"
#include "world/ObjectKinds.h"
#include "world/Surface.h"
#include "world/TrackingProcesses.h"

using namespace action;

namespace {
// Carries out single plan instructions on the objects of the scene. Each action finds the object
// behind its source, reads its arguments by position, gives up quietly when something it needs is
// absent, and returns 0. Chases are not computed here: an action acquires a process from its pool,
// fills in its fields and attaches it, and later actions look at the owner's first process to
// change a chase or a camera path. The swap is the one action with memory between calls, held in
// swapMemory until ForgetSwapMemory clears it.
constexpr int kChallengedMessage = 15;
constexpr int kLetGoMessage = 59;
constexpr int kShotCameraSlot = 25;
constexpr int kFrontReferenceSlot = 52;
constexpr int kSwapSlot = 80;
constexpr int32_t kGoalFlag = 0x10;

// The process starts out tied to the owner's current behaviour, or to none when the owner has no
// plan. It does nothing for the owner until the caller has filled in its fields and called Attach.
template <class T>
T* Acquire(CGameObject* owner) {
  auto* p = static_cast<T*>(IDTable.RequireProcessPool(T::kType)->Acquire());
  Plan* plan = owner->GetPlan();
  p->Init(owner, plan ? plan->currentBehavior : nullptr);
  return p;
}

// The owner's current behaviour's first process when it has the type T.
template <class T>
T* FirstProcessAs(CGameObject* owner) {
  CProcess* p = FirstProcess(owner);
  // Only the first process is looked at, and the type id is compared before the static cast, so a
  // T further down the chain gives null.
  return p && p->typeId == T::kType ? static_cast<T*>(p) : nullptr;
}

bool RokFree() {
  // An empty slot or an object without motion counts as free; the answer is false just when
  // something is attached.
  CGameObject* rok = ObjectAt(Sceneman::kRokSlot);
  return !rok || !rok->GetMotion() || !rok->GetMotion()->attachment;
}

// The first of the two opponents (a + 1) & 3 and (a + 3) & 3 in the cone, within the
// reach and heading the owner's way.
CGameObject* OpponentAhead(CGameObject* owner, float cone, float reach, float dotLimit) {
  const int a = owner->GetIndex();
  // For owner 0 these are 1 and 3, for owner 1 they are 2 and 0. The first that passes every test
  // wins, even when the other one is nearer.
  for (int id : {(a + 1) & 3, (a + 3) & 3}) {
    CGameObject* o = ObjectAt(id);
    if (!o || o == owner || !o->GetMotion()) continue;
    const float d = owner->DistanceIfWithin(o, cone);
    if (d <= 0 || d > reach) continue;  // 0: outside the cone
    // With unit headings a limit of 0.2 lets the two directions differ by up to about 78 degrees.
    if (Dot(o->GetMotion()->heading, owner->GetMotion()->heading) > dotLimit) return o;
  }
  return nullptr;
}

// Sends or posts: a broadcast for _BROADCAST_, else to the one target.
void Message(ActionSource source, const Instruction& in, uint32_t value, bool atOnce) {
  CGameObject* owner = Owner(source);
  const int sender = owner ? owner->GetIndex() : -1;
  const int message = Number(in, 2);
  // Count is one more than the number of arguments, so a third argument replaces the value that
  // came with the triggering message; without it that value is passed on.
  const int v = Count(in) > 3 ? NumberOrValue(in, 3, value) : static_cast<int>(value);
  // The raw word is compared before ObjectArg sees it, since a broadcast names no single object.
  if (Word(in, 1) == BROADCAST) {
    if (theSceneman) theSceneman->Broadcast(message, v, sender);
    return;
  }
  CGameObject* target = ObjectArg(in, 1, value, owner);
  if (!target) return;
  // HandleMessage runs the target's handler inside this call, so its effects are in place when the
  // action returns.
  if (atOnce)
    target->HandleMessage(message, v, -1, sender, 0);
  else
    target->PostMessage(message, v, sender, 0);
}

void PlaceMotion(CMotion& m, const CVector& p) {
  // Both positions get the same point, so the jump is not left behind as a displacement between
  // the two.
  m.position = m.previousPosition = p;
  if (const CVector* n = fieldEllipsoid.NormalAt(p)) m.normal = *n;
  m.velocity = {};
}
}  // namespace

// ---- messages

uint32_t PostMessageTo(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  Message(source, in, value, false);
  return 0;
}

uint32_t SendMessageTo(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  Message(source, in, value, true);
  return 0;
}

// This and the next two accept any instruction and leave everything as it is.
uint32_t Action8(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t Action69(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t Action106(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }

// ---- placement

uint32_t PlaceAtPoint(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  CMotion* m = owner ? owner->GetMotion() : nullptr;
  if (!m) return 0;
  CVector p;
  if (Count(in) <= 2) {
    // A field point, also from the message value: only the ten there are.
    const CVector* point = FieldReferencePoint(NumberOrValue(in, 1, value));
    if (!point) return 0;
    p = *point;
  } else {
    p.x = ArgValue(in, 1, owner);
    p.y = ArgValue(in, 2, owner);
    // Two arguments give x and y and take the height from the field's ellipsoid; a third argument
    // sets z outright.
    p.z = Count(in) > 3 ? ArgValue(in, 3, owner) : fieldEllipsoid.HeightAt(p.x, p.y);
  }
  PlaceMotion(*m, p);
  if (dynamic_cast<CDromer*>(owner)) {
    // Drawn once at the new place so that its components follow.
    const uint8_t flag = owner->GetRenderFlag();
    // The flag is forced to 1 for this one draw and put back afterwards, so the object's own
    // setting survives.
    owner->SetRenderFlag(1);
    owner->Render();
    owner->SetRenderFlag(flag);
  }
  return 0;
}

uint32_t SetMotionVector(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  CMotion* m = owner ? owner->GetMotion() : nullptr;
  if (!m) return 0;
  CVector v;
  if (Count(in) <= 2) {
    const int32_t n = Number(in, 1);
    // One argument is an index into PlanVectors, checked at both ends because it comes straight
    // from the plan; three arguments are the vector itself.
    if (n < 0 || n >= kPlanVectors) return 0;
    v = PlanVectors[n];
  } else {
    v = {ArgValue(in, 1, owner), ArgValue(in, 2, owner), ArgValue(in, 3, owner)};
  }
  if (const CVector* n = fieldEllipsoid.NormalAt(m->position)) m->normal = *n;
  m->velocity = v;
  // The previous position is set one step back, so that position minus previousPosition equals the
  // new velocity.
  m->previousPosition = m->position - v;
  m->extraDisplacement = v;
  const float length = Length(v);
  // A vector of almost no length has no direction, so the old heading stays and the division by
  // zero is avoided. For (3, 0, 4) the length is 5 and the heading becomes (0.6, 0, 0.8).
  if (length > 0.001f) m->heading = v * (1.0f / length);
  return 0;
}

uint32_t PlaceInFrontOf(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  // In a collision the first argument names the object to move and the rest shift by one: distance
  // 2, reference 3. Otherwise the owner moves, with distance 1 and reference 2. Without a
  // reference argument slot 52 serves.
  const int k = IsCollision(source) ? 1 : 0;
  CGameObject* o = k ? ObjectArg(in, 1, value, owner) : owner;
  CGameObject* reference = Count(in) > 2 + k ? ObjectArg(in, 2 + k, value, owner) : ObjectAt(kFrontReferenceSlot);
  if (!o || !o->GetMotion() || !reference || !reference->GetMotion()) return 0;
  const float d = static_cast<float>(Number(in, 1 + k));
  const CTransform& w = o->worldTransform;
  // The offset runs along the second column of the moved object's own world matrix, not the
  // reference's. Just the position is written; velocity and heading stay.
  o->GetMotion()->position = reference->GetPosition() + CVector{w.M(0, 1), w.M(1, 1), w.M(2, 1)} * d;
  return 0;
}

uint32_t ThrowSideways(ActionSource source, const Instruction&, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  CMotion* m = owner ? owner->GetMotion() : nullptr;
  if (!m) return 0;
  // Odd values throw towards +x and even ones towards -x; normalised, the heading is about (0.894,
  // 0, 0.447) with the sign of x changing.
  CVector h{(value & 1) ? 1.0f : -1.0f, 0, 0.5f};
  Normalize(h);
  m->heading = h;
  float speed = 5.0f;
  // Values 0 and 1 take their speed from the shot camera's charge, with 4 as the floor: a charge
  // of 200 at a frame time of 0.03 gives 6, a charge of 100 gives 3 and is raised to 4. Without
  // the camera the floor applies, and other values use 5.
  if (value == 0 || value == 1) {
    CCamera* shot = CameraOf(ObjectAt(kShotCameraSlot));
    speed = shot && theSceneman ? static_cast<float>(shot->charge) * theSceneman->frameTime : 0.0f;
    if (speed < 4.0f) speed = 4.0f;
  }
  m->velocity = h * speed;
  return 0;
}

uint32_t SetRotationX(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* o = IsCollision(source) ? FirstBubbleOwner(source) : Owner(source);
  CTransform* t = o ? o->GetTransform() : nullptr;
  if (!t) return 0;
  // Undo the rotation it has, then turn to the one asked for.
  const float back = -std::asin(t->sinX);
  t->cosX = std::cos(back);
  t->sinX = std::sin(back);
  t->ApplyRotationX();
  const float angle = static_cast<float>(Number(in, 1)) * 0.017453292f;
  // The new sine stays in the transform, which is what lets the next call work out the turn it has
  // to undo.
  t->cosX = std::cos(angle);
  t->sinX = std::sin(angle);
  t->ApplyRotationX();
  return 0;
}

uint32_t StepOntoRampFace(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  if (!IsCollision(source)) return 0;
  CGameObject* mover = SecondBubbleOwner(source);
  // The roles are fixed by the order of the bubbles: the first must belong to a ramp, the second
  // to the object stepping onto it. The cast turns away anything else.
  auto* ramp = dynamic_cast<CRamp*>(FirstBubbleOwner(source));
  if (!mover || !ramp || !mover->GetMotion()) return 0;
  CPlaneSurface& face = ramp->FaceUnder(mover->GetRootPosition());
  // The motion keeps the address of the ramp's own face, not a copy, so it depends on the ramp
  // staying alive.
  mover->GetMotion()->surface = &face;
  if (const CVector* n = face.GetNormal()) mover->GetMotion()->normal = *n;
  return 0;
}

uint32_t SetBaseGravity(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  if (owner && owner->GetMotion()) owner->GetMotion()->baseGravity = static_cast<float>(Number(in, 1));
  return 0;
}

uint32_t SetGoalFlag(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  if (!owner) return 0;
  // The argument works the other way round from the name: nonzero clears bit 0x10 and 0 sets it.
  if (Number(in, 1))
    owner->flags &= ~kGoalFlag;
  else
    owner->flags |= kGoalFlag;
  return 0;
}

// ---- the swap

namespace {
// The remembered object is kept by its slot: an object can go while the memory stays
// (a team chosen again, a new world), and the one in its slot is taken in its place.
struct SwapMemory {
  // False makes the next swap start again from slot 80.
  bool taken = false;
  int slot = kNoSlot;
  // Where the object that takes over the flag is put; written at the first swap and not moved
  // along by later ones.
  CVector position;
} swapMemory;

void LayFlatAt(CGameObject* o, const CVector& p) {
  if (!o->GetMotion()) return;
  CVector at = p;
  // An object without a surface is not moved, but it still loses the goal flag below.
  if (o->GetMotion()->surface) o->GetMotion()->SetFlat(at);
  o->flags &= ~kGoalFlag;
}
}  // namespace

void ForgetSwapMemory() { swapMemory = SwapMemory{}; }

uint32_t SwapFlaggedObject(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  if (!swapMemory.taken) {
    // Runs once until ForgetSwapMemory, so the position stays the one object 80 had at the first
    // use.
    swapMemory.taken = true;
    swapMemory.slot = kSwapSlot;
    CGameObject* first = ObjectAt(kSwapSlot);
    if (first && first->GetMotion()) swapMemory.position = first->GetPosition();
  }
  CGameObject* q = IsCollision(source) ? FirstBubbleOwner(source) : owner;
  CGameObject* s = ObjectArg(in, 1, value, owner);
  CGameObject* kept = ObjectAt(swapMemory.slot);
  if (!q || !s || !kept || !q->GetMotion() || !s->GetMotion() || !kept->GetMotion()) return 0;
  // Nothing happens unless q is one of the two objects being exchanged.
  if (q != kept && q != s) return 0;
  // Both places are copied before anything moves, because q is also kept or s and the calls below
  // would change what is read. Either way kept ends at s's old place and s at the remembered
  // position: if q is s, kept takes q's place; if q is kept, the second call carries it to s.
  const CVector qAt = q->GetPosition(), sAt = s->GetPosition();
  LayFlatAt(kept, qAt);
  LayFlatAt(q, sAt);
  s->GetMotion()->position = swapMemory.position;
  swapMemory.slot = s->GetIndex();
  // Set last, since LayFlatAt has just cleared the same flag when q and s are one object.
  s->flags |= kGoalFlag;
  return 0;
}

// ---- steering

uint32_t ChargeOpponentAhead(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  // An owner that holds the rok itself does not charge.
  if (!owner || !owner->GetMotion() || HoldsRok(owner)) return 0;
  CGameObject* target = OpponentAhead(owner, 0.1f, 25.0f, 0.2f);
  if (!target) return 0;
  const bool free = RokFree();
  auto* relative = Acquire<CUpdateRelativePos>(owner);
  relative->SetReference(target->GetIndex());
  // Both processes are given the same field point, so the relative position and the steering refer
  // to one place.
  relative->targetPoint = FieldReferencePoint(1);
  relative->SetValues(-7, 3, 0);
  relative->mode = 1;
  relative->Attach();
  auto* steer = Acquire<CSteerToPoint>(owner);
  steer->targetPoint = FieldReferencePoint(1);
  steer->target = target;
  steer->gain = 0.1f;
  steer->rest = 0;
  steer->maximum = 35.0f;
  steer->minimum = 0;
  // While something holds the rok the charge is allowed a wider angle and twice the budget; read
  // as cosines, 0 is 90 degrees and -0.5 is 120.
  steer->cosineThreshold = free ? 0.0f : -0.5f;
  steer->budget = free ? 100 : 200;
  steer->matchSpeed = 1;
  steer->Attach();
  target->PostMessage2(kChallengedMessage, 2, owner->GetIndex());
  return 0;
}

uint32_t ChallengeOpponent(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  if (!owner || !owner->GetMotion()) return 0;
  const int args = Count(in) - 1;
  float reach = 100.0f, cone = 0.1f, dotLimit = 0.2f;
  if (args >= 3) {
    reach = static_cast<float>(Number(in, 1));
    // Plans hold whole numbers, so cosines are written from 0 to 100: 0 gives -1, 50 gives 0 and
    // 100 gives 1. The defaults 0.1 and 0.2 correspond to 55 and 60. With fewer than three
    // arguments all the defaults stay.
    cone = static_cast<float>(Number(in, 2)) * 0.02f - 1.0f;
    dotLimit = static_cast<float>(Number(in, 3)) * 0.02f - 1.0f;
  }
  // A fourth argument names the opponent directly and skips the search with its cone test; reach
  // and dotLimit still go to the steering process.
  CGameObject* target = args >= 4 ? ObjectArg(in, 4, value, owner) : OpponentAhead(owner, cone, reach, dotLimit);
  if (!target || !target->GetMotion()) return 0;
  auto* steer = Acquire<CSteerToPoint>(owner);
  // This is the address of the target's live position, so the goal moves with the target, and the
  // target's motion has to outlast the process.
  steer->targetPoint = &target->GetMotion()->position;
  steer->target = target;
  steer->gain = 0.2f;
  steer->rest = 0;
  steer->maximum = reach;
  steer->cosineThreshold = dotLimit;
  steer->budget = static_cast<int16_t>(args >= 5 ? Number(in, 5) : 20);
  steer->minimum = static_cast<float>(args >= 6 ? Number(in, 6) : 0);
  steer->matchSpeed = steer->minimum > 0 ? 1 : 0;
  steer->Attach();
  target->PostMessage2(kChallengedMessage, 2, owner->GetIndex());
  return 0;
}

uint32_t ConvergeOnOwner(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  if (!owner) return 0;
  const float reach[2] = {55.0f, 45.0f};
  for (int k = 0; k < 2; ++k) {
    CGameObject* o = ObjectArg(in, 1 + k, value, owner);
    if (!o || !o->GetMotion()) continue;
    // The process belongs to the named object and has the owner as its target, the reverse of the
    // challenges above. A missing object is skipped and the other still comes.
    auto* steer = Acquire<CSteerToPoint>(o);
    steer->target = owner;
    steer->gain = 0.15f;
    steer->rest = 10.0f;
    steer->maximum = reach[k];
    steer->minimum = 0;
    steer->cosineThreshold = 0;
    steer->budget = 150;
    steer->Attach();
  }
  return 0;
}

uint32_t RetargetIfNearer(ActionSource source, const Instruction&, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  auto* chase = owner ? FirstProcessAs<CSteerToObject>(owner) : nullptr;
  CGameObject* o = ObjectAt(static_cast<int>(value));
  if (!chase || !o || o == chase->target || !o->GetMotion() || !owner->GetMotion()) return 0;
  const CVector& at = owner->GetPosition();
  // A tie keeps the present target. With no target, or one without motion, the candidate is taken
  // whatever its distance.
  if (chase->target && chase->target->GetMotion() && Length(o->GetPosition() - at) >= Length(chase->target->GetPosition() - at))
    return 0;
  chase->SetTarget(static_cast<int32_t>(value));
  return 0;
}

uint32_t SteerToBehaviourTarget(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  auto* chase = owner ? FirstProcessAs<CSteerToObject>(owner) : nullptr;
  if (!chase || !chase->target) return 0;
  auto* steer = Acquire<CSteerToPoint>(owner);
  // The object being chased is handed over from the first process, so this works only while a
  // CSteerToObject leads the chain.
  steer->target = chase->target;
  steer->gain = 1.85f;
  steer->cosineThreshold = 0.7f;
  steer->minimum = 1.5f;
  steer->Attach();
  return 0;
}

uint32_t SpinPastObject(ActionSource source, const Instruction&, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  CGameObject* o = ObjectAt(static_cast<int>(value));
  if (!owner || !o || !o->GetMotion() || !owner->GetMotion()) return 0;
  const CVector& v = o->GetMotion()->velocity;
  const CVector d = o->GetPosition() - owner->GetPosition();
  auto* spin = Acquire<CSpinDecay>(owner);
  // The sign of the cross product tells on which side of the object's path the owner lies.
  // Velocity (1, 0) and offset (0, 2) give 2 and a spin of -10; offset (0, -2) gives +10, as does
  // exactly 0.
  spin->SetAngle(v.x * d.y - v.y * d.x > 0 ? -10.0f : 10.0f);
  spin->decay = 0.95f;
  spin->Attach();
  return 0;
}

// ---- camera paths

uint32_t CameraArcPath(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  auto* path = owner ? FirstProcessAs<CTrackTrajectory>(owner) : nullptr;
  if (!Number(in, 1) || !path) return 0;
  path->SetArcPath();
  CGameObject* camera = ObjectAt(Sceneman::kMainCameraSlot);
  // The path is the owner's, but the position goes to the main camera, and only when all four
  // arguments are there.
  if (Count(in) == 5 && camera && camera->GetMotion())
    camera->GetMotion()->position = {static_cast<float>(Number(in, 2)), static_cast<float>(Number(in, 3)),
                                     static_cast<float>(Number(in, 4))};
  return 0;
}

uint32_t MainCameraPath(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  auto* path = FirstProcessAs<CTrackTrajectory>(ObjectAt(Sceneman::kMainCameraSlot));
  if (!path) return 0;
  // Exactly two arguments choose a path: nonzero first gives the arc, 0 gives path 0 with the
  // second as its value. Any other number of arguments means the arena path.
  if (Count(in) != 3)
    path->SetArenaPath();
  else if (Number(in, 1))
    path->SetArcPath();
  else
    path->SetPath(0, static_cast<float>(Number(in, 2)));
  return 0;
}

uint32_t PathPhaseOrFriction(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  if (!owner) return 0;
  const uint32_t k = Word(in, 1);
  // The same word is a path phase for the main camera and a friction in hundredths for any other
  // object.
  if (owner->GetIndex() == Sceneman::kMainCameraSlot) {
    if (auto* path = FirstProcessAs<CTrackTrajectory>(owner)) path->SetPhase(static_cast<int32_t>(k));
    return 0;
  }
  CMotion* m = owner->GetMotion();
  if (!m) return 0;
  m->friction = static_cast<float>(static_cast<int32_t>(k)) * 0.01f;
  // A word of 25 sets friction 0.25 and leaves the factor alone; 26 sets 0.26 and the factor to 1.
  if (k >= 26) m->surfaceSpeedFactor = 1.0f;
  return 0;
}

uint32_t ClearPathPhase(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  if (auto* path = FirstProcessAs<CTrackTrajectory>(Owner(source))) path->phaseValue = 0;
  return 0;
}

uint32_t SetShotCameraFlag(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  // Only an argument of exactly 1 switches it on; no argument or another number switches it off.
  if (CCamera* shot = CameraOf(ObjectAt(kShotCameraSlot))) shot->chargeEnabled = Count(in) > 1 && Number(in, 1) == 1;
  return 0;
}

// ---- controllers

namespace {
CController* AsController(CGameObject* o) {
  // The range test relies on the controller type ids lying together from keyboard to mouse; the
  // cast then confirms the class.
  return o && o->typeId >= kTypeKeyboard && o->typeId <= kTypeMouse ? dynamic_cast<CController*>(o) : nullptr;
}
}  // namespace

uint32_t ClearControllerBits(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  CController* c = owner && owner->typeId == kTypeKeyboard ? AsController(owner) : nullptr;
  if (!c) return 0;
  // A mask releases just its own bits: held 7 with mask 2 leaves 5.
  if (Count(in) > 1)
    c->heldKeys &= ~Word(in, 1);
  else
    c->heldKeys = 0;
  return 0;
}

uint32_t PressControllerKey(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  if (auto* k = dynamic_cast<CKeyboardController*>(ObjectArg(in, 1, value, Owner(source)))) k->TriggerAction(Number(in, 2));
  return 0;
}

uint32_t AssignControlledObject(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CController* c = AsController(Owner(source));
  if (!c) return 0;
  // Without arguments the message data holds the slot to control, and without an interactor the
  // controller is left with no object. More than one argument changes nothing.
  if (Count(in) == 1)
    c->controlledObject = source.interactor ? ObjectAt(source.interactor->GetMessageData()) : nullptr;
  else if (Count(in) == 2)
    c->controlledObject = ObjectArg(in, 1, value, c);
  return 0;
}

uint32_t SelectEntry(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CController* c = AsController(Owner(source));
  const int32_t i = Count(in) > 1 ? NumberOrValue(in, 1, value) : static_cast<int32_t>(value);
  if (!c || i < 0 || i >= c->inputMapCount || !c->inputMaps) return 0;
  c->currentMapIndex = static_cast<int16_t>(i);
  // The pointer goes into the controller's own array and must always be set together with the
  // index, after the range check above.
  c->currentMap = &c->inputMaps[i];
  return 0;
}

uint32_t ReleaseHeldThings(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CGameObject* o = IsCollision(source) ? SecondBubbleOwner(source) : Owner(source);
  if (!o) return 0;
  for (int slot : {54, 55, Sceneman::kRokSlot}) {
    CGameObject* held = ObjectAt(slot);
    CMotion* m = held ? held->GetMotion() : nullptr;
    // Only things attached to this very object are told to let go; the attachment itself is not
    // touched here.
    if (m && m->attachment && m->attachment->slot == o->GetIndex()) held->PostMessage1(kLetGoMessage, 0);
  }
  return 0;
}

// ---- the plan's own values

uint32_t SetLocalReal(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  Plan* plan = owner ? owner->GetPlan() : nullptr;
  uint32_t i = Word(in, 1);
  // The index may come with a tag in its upper half, which is stripped; a plain index is used as
  // it stands.
  if ((i >> 16) == LOCAL_REAL_TAG) i &= 0xFFFF;
  // Only the reals the plan declared.
  if (!plan || i >= plan->localReals.size()) return 0;
  // The word already holds the bits of a float, so they are copied and not converted: 0x3F800000
  // becomes 1.0.
  const uint32_t raw = Word(in, 2);
  std::memcpy(&plan->localReals[i], &raw, sizeof raw);
  return 0;
}
