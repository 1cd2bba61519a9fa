// Animation, camera and tuning actions. The owner is the firing interactor's owner;
// with no interactor (a behaviour's set-up runs the action) only the actions that
// fall back to the main camera, and those that need no owner, do anything.
#include "plans/AnimCameraActions.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "graphics/AnimationPeek.h"
#include "graphics/Camera.h"
#include "graphics/DDBitMap.h"
#include "host/handles.h"
#include "plans/Behavior.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/Selectors.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"
#include "shell/KeyboardController.h"
#include "shell/MainWndProc.h"
#include "world/MotionProcesses.h"
#include "world/Sceneman.h"
#include "world/TrackingProcesses.h"

// Readers get a slot through PlanVector, which gives null outside 0 to 4, so a bad index leaves
// the camera or heading unchanged.
CVector PlanVectors[kPlanVectors];

namespace {
constexpr int kAnimationPeekDialog = 462;
// Outside two-player mode, action 20 hands control only to slots 0 to 5.
constexpr int kPlayerSlots = 6;

// Word 0 is the action number, so a plan's first argument is k = 1. An omitted argument reads as 0
// instead of running past the array.
uint32_t Arg(const Instruction& in, int k) { return k < in.ArgumentCells() ? in.arguments[k].value : 0; }
int32_t IntArg(const Instruction& in, int k) { return static_cast<int32_t>(Arg(in, k)); }
// Plans write these values as integers with one implied decimal: 25 gives 2.5 and -5 gives -0.5.
float Tenth(const Instruction& in, int k) { return static_cast<float>(IntArg(in, k)) * 0.1f; }
// An argument that may be _MESSAGE_DATA_.
int32_t OrMessage(const Instruction& in, int k, uint32_t a) {
  const uint32_t w = Arg(in, k);
  return static_cast<int32_t>(w == MESSAGE_DATA ? a : w);
}
// An object argument: _MESSAGE_DATA_, an indirect identifier or a plain slot.
int32_t ObjectArg(const Instruction& in, int k, uint32_t a, CGameObject* owner) {
  const uint32_t w = Arg(in, k);
  if (w == MESSAGE_DATA) return static_cast<int32_t>(a);
  // A selector is resolved relative to an owner, so without one the answer is -1 and SelectedSlot
  // is not asked. Plain slots still work with no owner.
  if ((w >> 16) == INDIRECT_TAG && !owner) return -1;
  return SelectedSlot(w, owner, &in);
}

// Unlike action::Owner in ActionArgs.h, this does not fall back to the behaviour's owner, so an
// action run from a behaviour's set-up gets null here.
CGameObject* Owner(ActionSource source) { return source.interactor ? source.interactor->GetOwner() : nullptr; }
CGameObject* ObjectAt(int slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }
CCamera* MainCamera() { return CameraOf(ObjectAt(Sceneman::kMainCameraSlot)); }
CCamera* OwnerCamera(ActionSource source) { return CameraOf(Owner(source)); }
// The owner as a camera, or the main camera when no interactor fired.
CCamera* CameraOrMain(ActionSource source) { return source.interactor ? OwnerCamera(source) : MainCamera(); }

bool HasChangeTarget(const Interactor* interactor) { return interactor && interactor->changeTarget < NO_BEH_CHANGE; }

// The behaviour the interactor changes to, else the owner's current one.
Behavior* ActionBehavior(ActionSource source, CGameObject* owner) {
  // When the interactor is about to change behaviour, settings belong on the behaviour being
  // entered, whose StartWith applies them. Callers must test for null, since the owner may have no
  // plan or no current behaviour.
  Plan* plan = owner->GetPlan();
  if (!plan) return nullptr;
  if (HasChangeTarget(source.interactor)) return plan->GetBehavior(source.interactor->changeTarget);
  return plan->currentBehavior;
}

const CVector* PlanVector(const Instruction& in, int k) {
  const int32_t n = IntArg(in, k);
  return n >= 0 && n < kPlanVectors ? &PlanVectors[n] : nullptr;
}

// Steps a program-wide counter through 0 .. count - 2 and round again.
int StepCounter(int& counter, int count) {
  // With count 5 the results run 0, 1, 2, 3, 0. A count of 0 or 1 gives 0 each time, so the caller
  // still has to check that an object is there.
  if (++counter >= count - 1) counter = 0;
  return counter;
}
// Starting at -1 makes the first step land on 0. The two counters are separate, so cycling the
// target does not disturb the cycling of the secondary object.
int targetCounter = -1;
int secondaryCounter = -1;
}  // namespace

// ---- animation

uint32_t AnimCameraAction16(ActionSource, const Instruction&, int16_t*, uint32_t a) {
  // The message value carries the window handle. The TogglePause calls form a pair around the
  // modal dialog, and the second is reached only when the dialog has closed, so a return between
  // them would leave the toggle unmatched.
  HWND window = host::MakeHandle<HWND>(a);
  TogglePause(window, false);
  ModalDialogBox(theApp.instance, MAKEINTRESOURCE(kAnimationPeekDialog), window, AnimationPeekDlgProc, 0);
  TogglePause(window, false);
  return 0;
}

uint32_t AnimCameraAction30(ActionSource source, const Instruction& in, int16_t*, uint32_t a) {
  CGameObject* owner = Owner(source);
  if (!owner) return 0;
  const int32_t i = OrMessage(in, 1, a);
  // An index outside the loaded list becomes -1, the value StartWith takes as no animation.
  const int assembly = theAnimList && i >= 0 && i < theAnimList->assemblyCount ? i : -1;
  if (in.ArgumentCells() == 4) {
    // This word holds the bits of a real number, not an integer: 0x3F800000 reads as 1.0.
    const float f = std::bit_cast<float>(Arg(in, 2));
    const int32_t n = IntArg(in, 3);
    // The long form also records the animation on the behaviour, so that its next start plays the
    // same one. The owner plays it at once in either case.
    if (Behavior* b = ActionBehavior(source, owner)) {
      b->animation = static_cast<int16_t>(assembly);
      b->animationFloat = f;
      b->animationInt = n;
    }
    owner->SetAnimation(assembly, f, n);
  } else {
    // The short form leaves the behaviour's stored animation alone and passes the same -1 defaults
    // that Behavior::Reset uses.
    owner->SetAnimation(assembly, -1.0f, -1);
  }
  return 0;
}

uint32_t AnimCameraAction31(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  if (!owner) return 0;
  // PlaySecondAnimation does nothing for a behaviour that has no second animation or no owner, so
  // neither needs a test here.
  if (Behavior* b = ActionBehavior(source, owner)) b->PlaySecondAnimation();
  return 0;
}

uint32_t AnimCameraAction32(ActionSource source, const Instruction& in, int16_t*, uint32_t a) {
  CGameObject* owner = Owner(source);
  if (!owner) return 0;
  const int32_t k = IntArg(in, 1), x = OrMessage(in, 2, a), y = IntArg(in, 3);
  // Only the five-word form names the last setting; otherwise the message value supplies it.
  const int32_t d = in.ArgumentCells() == 5 ? OrMessage(in, 4, a) : static_cast<int32_t>(a);
  // With no behaviour change pending the channel is set now. Otherwise the values are only stored,
  // and the new behaviour applies them when it starts; a stored y of 121 makes the base Start skip
  // the channel.
  if (!HasChangeTarget(source.interactor)) {
    owner->SetAnimChannel(k, static_cast<float>(x), static_cast<float>(y), static_cast<float>(d));
  } else if (Behavior* b = ActionBehavior(source, owner)) {
    b->channelK = k;
    b->channelX = x;
    b->channelY = y;
    b->channelZ = d;
  }
  return 0;
}

uint32_t AnimCameraAction33(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  if (owner && owner->animPlayer) owner->animPlayer->SetState(IntArg(in, 1));
  return 0;
}

uint32_t AnimCameraAction36(ActionSource source, const Instruction& in, int16_t*, uint32_t a) {
  CGameObject* owner = Owner(source);
  if (!owner || !owner->animPlayer) return 0;
  CAnimPlayer& player = *owner->animPlayer;
  // The word count picks the form: two words address the owner itself, three name the receiver,
  // and four also give a value. Only the four-word form swaps in the message value, for its first
  // and last arguments; other counts change nothing.
  switch (in.ArgumentCells()) {
    case 2: player.SetFinishMessage(owner->GetIndex(), IntArg(in, 1), 0); break;
    case 3: player.SetFinishMessage(IntArg(in, 1), IntArg(in, 2), 0); break;
    case 4: player.SetFinishMessage(OrMessage(in, 1, a), IntArg(in, 2), OrMessage(in, 3, a)); break;
    default: break;
  }
  return 0;
}

uint32_t AnimCameraAction39(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  // The argument is in hundredths, so 150 sets a speed of 1.5.
  if (owner && owner->animPlayer) owner->animPlayer->SetSpeed(static_cast<float>(IntArg(in, 1)) * 0.01f);
  return 0;
}

uint32_t AnimCameraAction40(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  if (!owner || !owner->animPlayer) return 0;
  CAnimPlayer& player = *owner->animPlayer;
  // The argument is a percentage of the present speed, so repeated firings compound: 50 twice
  // takes 1.0 to 0.5 and then 0.25. From 0 no percentage brings the speed back; action 39 sets it
  // outright.
  player.SetSpeed(player.GetSpeed() * static_cast<float>(IntArg(in, 1)) * 0.01f);
  return 0;
}

// ---- cameras and players

uint32_t AnimCameraAction20(ActionSource source, const Instruction& in, int16_t*, uint32_t a) {
  CGameObject* object = ObjectAt(ObjectArg(in, 1, a, Owner(source)));
  if (!object) return 0;
  SetCameraTarget(MainCamera(), object);
  // ObjectAt gives null without a scene manager, so an object found above proves that theSceneman
  // can be dereferenced.
  Sceneman& world = *theSceneman;
  const int i = object->GetIndex();
  // In two-player mode the slot's parity picks the player: slot 4 becomes player one's object and
  // slot 7 player two's. Otherwise both pointers share one object, and a slot of 6 or more only
  // moves the camera target.
  if (twoPlayerMode) {
    world.controlledSlot = static_cast<int16_t>(i);
    (i % 2 == 0 ? world.humanPlayer1 : world.humanPlayer2) = object;
  } else if (i < kPlayerSlots) {
    world.controlledSlot = static_cast<int16_t>(i);
    world.humanPlayer1 = world.humanPlayer2 = object;
  }
  return 0;
}

uint32_t AnimCameraAction21(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CCamera* camera = CameraOrMain(source);
  if (!camera) return 0;
  // If the controlled slot is empty the camera keeps its present target.
  if (CGameObject* player = ObjectAt(theSceneman->controlledSlot)) SetCameraTarget(camera, player);
  return 0;
}

uint32_t AnimCameraAction24(ActionSource, const Instruction&, int16_t*, uint32_t) {
  CCamera* camera = MainCamera();
  if (!camera) return 0;
  // The counter moves on even when the slot turns out empty, so the next firing tries the
  // following slot.
  const int n = StepCounter(targetCounter, theSceneman->activeCount);
  // The table has holes: an empty slot leaves the target as it is.
  if (CGameObject* object = ObjectAt(n)) SetCameraTarget(camera, object);
  return 0;
}

uint32_t AnimCameraAction25(ActionSource source, const Instruction& in, int16_t*, uint32_t a) {
  CCamera* camera = CameraOrMain(source);
  if (!camera) return 0;
  // This word is tested before any lookup, so it is never taken for a slot number.
  if (Arg(in, 1) == STRAIGHTAHEAD) {
    camera->secondary = nullptr;
    return 0;
  }
  // With no interactor the camera itself stands in as the owner, because a selector needs one to
  // resolve. The result is stored untested, so an empty slot clears the secondary object.
  camera->secondary = ObjectAt(ObjectArg(in, 1, a, source.interactor ? Owner(source) : camera));
  return 0;
}

uint32_t AnimCameraAction26(ActionSource, const Instruction&, int16_t*, uint32_t) {
  CCamera* camera = MainCamera();
  if (!camera) return 0;
  Sceneman& world = *theSceneman;
  const int n = StepCounter(secondaryCounter, world.activeCount);
  // StepCounter returns 0 even for an empty list, so the index is checked against the count before
  // the list is read.
  if (n < world.activeCount && world.activeList[n]) camera->secondary = world.activeList[n];
  return 0;
}

uint32_t AnimCameraAction41(ActionSource, const Instruction&, int16_t*, uint32_t) {
  CCamera* camera = MainCamera();
  if (!camera) return 0;
  const float rate = theSceneman->frameRate;
  // Both lags grow with the frame rate and the buffer factor: at rate 30 and factor 1.0 they are
  // 15 and 12. The fraction is dropped first, then the clamp keeps each between 1 and 25, so at
  // rate 100 both are 25.
  camera->SetPositionLag(std::clamp(static_cast<int>(rate * steadyCamBufferFactor * 0.5f), 1, 25));
  camera->SetTargetLag(std::clamp(static_cast<int>(rate * steadyCamBufferFactor * 0.4f), 1, 25));
  return 0;
}

uint32_t AnimCameraAction45(ActionSource, const Instruction&, int16_t*, uint32_t) {
  CCamera* camera = MainCamera();
  if (!camera) return 0;
  const CVector& p = camera->GetMotion()->position;
  // The write goes through offsetPointer and so changes whichever three floats it points at, the
  // same ones actions 22 and 23 write.
  camera->offsetPointer[0] = p.x;
  camera->offsetPointer[1] = p.y;
  camera->offsetPointer[2] = p.z;
  return 0;
}

uint32_t AnimCameraAction47(ActionSource source, const Instruction& in, int16_t*, uint32_t a) {
  CGameObject* owner = Owner(source);
  CGameObject* object = owner ? ObjectAt(ObjectArg(in, 1, a, owner)) : nullptr;
  if (!object) return 0;
  CMotion& m = *owner->GetMotion();
  CVector d = object->GetPosition() - m.position;
  // Two objects at one point give no direction to turn to.
  if (!Normalize(d)) return 0;
  // h refers to the live heading, so the angle has to be worked out before the heading is
  // overwritten below.
  const CVector& h = m.heading;
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
  // the clamp prevents that.
  float angle = std::acos(std::clamp(Dot(h, d), -1.0f, 1.0f));
  // acos has no sign, so the z part of the cross product supplies it. Heading (1, 0, 0) and
  // direction (0, 1, 0) give a positive z and an angle of about -1.571.
  if (d.y * h.x - d.x * h.y > 0) angle = -angle;
  // Without a pool for this type only the spin is skipped; the owner still turns.
  if (CProcessPool* pool = IDTable.ProcessPool(CSpinDecay::kType)) {
    auto* spin = static_cast<CSpinDecay*>(pool->Acquire());
    Plan* plan = owner->GetPlan();
    spin->Init(owner, plan ? plan->currentBehavior : nullptr);
    spin->SetAngle(angle);
    spin->decay = 0.8f;
    spin->Attach();
  }
  m.heading = d;
  // Velocity becomes the unit direction, so the owner's earlier speed is lost.
  m.velocity = d;
  return 0;
}

uint32_t AnimCameraAction48(ActionSource source, const Instruction& in, int16_t*, uint32_t a) {
  CCamera* camera = OwnerCamera(source);
  if (in.ArgumentCells() == 1) {
    if (!camera) return 0;
    camera->reticleX = camera->reticleY = 0.5f;
    camera->SetReticle(1);
  } else if (in.ArgumentCells() == 3) {
    if (!Owner(source)) return 0;
    const int32_t mode = IntArg(in, 2);
    if (CCamera* other = CameraOf(ObjectAt(ObjectArg(in, 1, a, Owner(source))))) other->SetReticle(mode);
    // Mode 0 puts the owner's own reticle back to 0.5, not that of the camera named in the
    // instruction.
    if (mode == 0 && camera) camera->reticleX = camera->reticleY = 0.5f;
  }
  return 0;
}

uint32_t AnimCameraAction49(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CCamera* camera = OwnerCamera(source);
  if (!camera) return 0;
  // The caption changes only when the surface is a bitmap with a caption and the argument is a
  // string. The reticle goes to mode 0 whether or not it does.
  auto* bitmap = dynamic_cast<CDDBitMap*>(camera->renderSurface);
  if (bitmap && bitmap->caption && in.ArgumentCells() > 1 && in.arguments[1].IsString())
    bitmap->caption->SetText(in.arguments[1].text.get());
  camera->SetReticle(0);
  return 0;
}

uint32_t AnimCameraAction50(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CCamera* camera = OwnerCamera(source);
  if (!camera || !camera->target) return 0;
  const CMotion& t = *camera->target->GetMotion();
  // The camera is put three velocity steps ahead of its target: position (10, 0, 0) with velocity
  // (2, 0, 0) gives (16, 0, 0).
  camera->GetMotion()->position = t.position + t.velocity * 3.0f;
  return 0;
}

uint32_t AnimCameraAction22(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CCamera* camera = OwnerCamera(source);
  if (!camera) return 0;
  float* o = camera->offsetPointer;
  if (in.ArgumentCells() == 2) {
    const CVector* v = PlanVector(in, 1);
    if (!v) return 0;
    o[0] = v->x, o[1] = v->y, o[2] = v->z;
  } else {
    // These are whole units, unlike the tenths of action 23: an argument of 5 sets 5.0 here and
    // adds 0.5 there.
    for (int k = 0; k < 3; ++k) o[k] = static_cast<float>(IntArg(in, k + 1));
  }
  return 0;
}

uint32_t AnimCameraAction23(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CCamera* camera = OwnerCamera(source);
  if (!camera) return 0;
  float* o = camera->offsetPointer;
  if (in.ArgumentCells() == 2) {
    const CVector* v = PlanVector(in, 1);
    if (!v) return 0;
    o[0] += v->x, o[1] += v->y, o[2] += v->z;
  } else {
    // Each firing adds to the offset, so the moves accumulate: 15 fired twice shifts it by 3.0.
    for (int k = 0; k < 3; ++k) o[k] += Tenth(in, k + 1);
  }
  return 0;
}

uint32_t AnimCameraAction56(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  if (!owner) return 0;
  CVector& h = owner->GetMotion()->heading;
  if (in.ArgumentCells() == 2) {
    const CVector* v = PlanVector(in, 1);
    if (!v) return 0;
    h = h + *v;
  } else {
    // The arguments are hundredths. Indexing from h.x needs x, y and z to be consecutive floats in
    // CVector.
    for (int k = 0; k < 3; ++k) (&h.x)[k] += static_cast<float>(IntArg(in, k + 1)) * 0.01f;
  }
  // The sum is brought back to unit length, which the acos in action 47 relies on: (1, 0, 0) plus
  // (0, 1, 0) becomes about (0.707, 0.707, 0).
  Normalize(h);
  return 0;
}

uint32_t AnimCameraAction52(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  // This is a relative change in tenths: -25 takes a length of 10.0 to 7.5. Action 54 replaces the
  // length instead.
  if (CCamera* camera = OwnerCamera(source)) camera->camBungeeLength += Tenth(in, 1);
  return 0;
}

uint32_t AnimCameraAction54(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  if (CCamera* camera = OwnerCamera(source)) camera->camBungeeLength = Tenth(in, 1);
  return 0;
}

uint32_t AnimCameraAction53(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  const int32_t n = IntArg(in, 1);
  // An index outside 0 to 4 is ignored. The arguments 2, 10, 0, -5 set vector 2 to (1.0, 0.0,
  // -0.5).
  if (n >= 0 && n < kPlanVectors) PlanVectors[n] = {Tenth(in, 2), Tenth(in, 3), Tenth(in, 4)};
  return 0;
}

// ---- camera tuning

uint32_t AnimCameraAction57(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  // The tuning values are program-wide, not held by one camera, so these actions need neither an
  // owner nor an interactor.
  trackingHeight = Tenth(in, 1);
  return 0;
}
uint32_t AnimCameraAction58(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  minHeight = Tenth(in, 1);
  return 0;
}
uint32_t AnimCameraAction59(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  lookHeight = Tenth(in, 1);
  return 0;
}
uint32_t AnimCameraAction60(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  // An argument of 10 gives a factor of 1.0. Action 41 reads the factor at the moment it fires.
  steadyCamBufferFactor = Tenth(in, 1);
  return 0;
}
uint32_t AnimCameraAction61(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  scanningModes = Arg(in, 1) != 0;
  return 0;
}
// The plan writes a real number: its bits are the value.
uint32_t AnimCameraAction62(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  solarWindFactor = std::bit_cast<float>(Arg(in, 1));
  return 0;
}
