// The behaviour classes' table and set-up, their pools, and the parameter setters
// that SET_BEHAVIOR_PARAM reaches through IDTable.
#include "plans/BehaviorClasses.h"

#include <bit>
#include <string>

#include "graphics/Animation.h"
#include "plans/IDTable.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/Selectors.h"
#include "shell/AppErrors.h"
#include "shell/JoystickManager.h"
#include "shell/KeyboardController.h"
#include "world/GameObject.h"
#include "world/Motion.h"
#include "world/ObjectDef.h"
#include "world/ObjectKinds.h"
#include "world/MotionProcesses.h"
#include "world/ControlProcesses.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {
using Info = BehaviorClassInfo;
// Setup tests for this in the first mask entry before it uses any entry as an index, so the -1 is
// never written through.
constexpr int8_t kAll = -1;

// A row's position is its class number. ClassBehavior<N> hands N to TableBehavior, which indexes
// this table in Setup and Run, and InitBehaviors lists the pools in the same order, so rows,
// template arguments and pools must be moved together. Names are not unique: rows 8 and 20 are
// both "Tracking" and differ in their first component, type 19 against 25.
const Info kClasses[kBehaviorClasses] = {
    {"GlideToObject", 10, {1, 4, 11, 14, 16}, 5, true, {3, 5, 6, 12, 13}, 5, Info::PlaceOnSurface},
    {"Glide", 10, {11, 14, 16}, 3, false, {0, 1, 3, 4, 5, 6, 12, 13}, 8, Info::PlaceOnSurface},
    {"RailSlide", 4, {12, 14, 16}, 3, false, {0, 1, 4, 6, 11, 13}, 6, Info::PlaceOnSurface},
    {"Fly", 5, {13, 14}, 2, false, {0, 1, 4, 6, 10, 11, 12, 16}, 8, Info::InitInAir},
    {"MonitorKeyboard", 2, {9}, 1, true, {kAll}, 1, Info::PlaceOnSurface},
    {"UpdateAttached", 2, {0}, 1, false, {1, 3, 4, 6, 11, 13, 14, 16}, 8, Info::InitInAir},
    {"SetInPlace", 10, {}, 0, false, {kAll}, 1, Info::Halt},
    {"OpenAndClose", 2, {}, 0, false, {kAll}, 1, Info::Halt},
    {"Tracking", 2, {19, 23}, 2, false, {20, 21, 22}, 3, Info::InitInAir},
    {"Watch", 2, {21, 23}, 2, false, {19, 20, 22}, 3, Info::InitInAir},
    {"TrackTrajectory", 5, {20, 23}, 2, true, {19, 21, 22}, 3, Info::InitInAir},
    {"GlideToPosition", 10, {4, 5, 11, 14, 16}, 5, true, {1, 3, 6, 12, 13}, 5, Info::PlaceOnSurface},
    {"FlyToward", 2, {3, 14}, 2, false, {0, 1, 4, 6, 10, 11, 12, 16}, 8, Info::InitInAir},
    {"TrackPassPrep", 5, {22, 23}, 2, false, {5, 19, 20, 21}, 4, Info::InitInAir},
    {"Avoidance", 5, {8}, 1, true, {kAll}, 1, Info::PlaceOnSurface},
    {"UpdateRelativePos", 7, {2}, 1, true, {kAll}, 1, Info::PlaceOnSurface},
    {"SetFlatInPlace", 2, {}, 0, false, {kAll}, 1, Info::SetFlat},
    {"DoNothing", 5, {}, 0, false, {kAll}, 1, Info::Halt},
    {"SetMovingInPlace", 4, {14, 16}, 2, true, {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13}, 11, Info::SetFlat},
    {"GlideBetweenFacing", 5, {4, 6, 11, 14, 16}, 5, true, {1, 3, 12, 13}, 4, Info::PlaceOnSurface},
    {"Tracking", 2, {25, 23}, 2, false, {20, 21, 22}, 3, Info::InitInAir},
    {"CoachTheTeam", 10, {}, 0, false, {kAll}, 1, Info::Halt},
};

// SetTargetObjectParam still gives this number to the first two components, but stops before the
// fifth.
constexpr int16_t kNoObjectSlot = 102;
// MonitorKeyboard::Start ties an owner to the human players only in this control mode.
constexpr int kLocalMode = 1;
}  // namespace

// There is no range check: the caller must pass 0 to 21.
const BehaviorClassInfo& BehaviorClassTable(int behaviorClass) { return kClasses[behaviorClass]; }

// ---- the common class shape

TableBehavior::TableBehavior(int16_t cls) { behaviorClass = cls; }

// Builds the removal mask from the class's row, then reads the declaration and takes the
// components in the order the row asks for, and ends with SetupOwn, which can therefore rely on
// both. Row 1, for example, marks types 0, 1, 3, 4, 5, 6, 12 and 13, reads the declaration and
// then acquires types 11, 14 and 16.
void TableBehavior::Setup(CGameObject* newOwner, const Instruction& declaration, void*) {
  const Info& info = kClasses[behaviorClass];
  // Pooled behaviours are reused and Release leaves the mask alone, so marks from an earlier use
  // or from SetRemovalMask have to go first.
  for (uint8_t& m : removalMask) m = 0;
  if (info.mask[0] == kAll) {
    for (int t = 0; t < kProcessTypes; ++t) removalMask[t] = 1;
  } else {
    for (int k = 0; k < info.maskCount; ++k) removalMask[info.mask[k]] = 1;
  }
  name = info.name;
  // The order matters to setters that reach into a component: one that ran while the slots were
  // still empty would end in Misfit.
  if (info.componentsFirst) {
    // GenericSetup has not run yet on this path, so owner and motion are put in place before the
    // components are acquired.
    owner = newOwner;
    motion = owner ? owner->GetMotion() : nullptr;
    AcquireComponents(info.components, info.componentCount);
    GenericSetup(newOwner, declaration);
  } else {
    GenericSetup(newOwner, declaration);
    AcquireComponents(info.components, info.componentCount);
  }
  SetupOwn();
}

// Without a motion there is nothing to set, so the call does nothing.
void TableBehavior::Run() {
  if (!motion) return;
  switch (kClasses[behaviorClass].run) {
    case Info::PlaceOnSurface: motion->PlaceOnSurface(); break;
    case Info::InitInAir: motion->InitInAir(); break;
    case Info::Halt: motion->Halt(); break;
    case Info::SetFlat: {
      // A copy keeps the point steady even if SetFlat changes motion->position while it works.
      CVector at = motion->position;
      motion->SetFlat(at);
      break;
    }
  }
}

// ---- the classes' own steps

void GlideToObject::Start() {
  // The heading angle is zeroed after the shared start, so a value set there does not survive.
  Behavior::Start();
  if (motion) motion->headingAngle = 0;
}

// Calls StartWith directly with its own two limits instead of going through Behavior::Start.
void Fly::Start() { StartWith(102, 122); }
void OpenAndClose::Start() { StartWith(102, 122); }

void MonitorKeyboard::Start() {
  Behavior::Start();
  // The shared start above runs for every owner; the binding below needs a locally controlled
  // owner and a scene.
  if (!owner || owner->GetControlMode() != kLocalMode || !theSceneman) return;
  if (theKeyboardController) theKeyboardController->TriggerAction(4);
  // The deciders read this slot to find the controlled player.
  theSceneman->controlledSlot = owner->GetIndex();
  // With two players only one pointer changes. An owner in slot 2 looks at evenSlotPlayer: 1 makes
  // it humanPlayer2, any other value humanPlayer1.
  if (twoPlayerMode) {
    // Each side has its own player at the keys: the joysticks' binding says which
    // player entry takes even slots and which odd ones.
    const int entry = owner->GetIndex() % 2 == 0 ? evenSlotPlayer : oddSlotPlayer;
    (entry == 1 ? theSceneman->humanPlayer2 : theSceneman->humanPlayer1) = owner;
  } else {
    // One player at the keys: this object is both human players.
    theSceneman->humanPlayer1 = theSceneman->humanPlayer2 = owner;
  }
}

namespace {
// Gives -1 for an id outside the table, an empty entry or a bubble without an owner, so the caller
// must rule out a carrier of -1 before comparing.
int BubbleOwnerSlot(int bubbleId) {
  if (!theSceneman || bubbleId < 0 || bubbleId >= kBubbleIds) return -1;
  CBoundBubble* bubble = theSceneman->bubbleTable[static_cast<size_t>(bubbleId)];
  return bubble && bubble->owner ? bubble->owner->GetIndex() : -1;
}
}  // namespace

void UpdateAttached::SetInteractorState(int32_t newState) {
  // An owner that is not attached gets -1, which switches off the carrier test below.
  const int16_t carrier = motion && motion->attachment ? motion->attachment->slot : static_cast<int16_t>(-1);
  // Both lists receive the new state, but only ids in the collision list are looked up as bubbles.
  for (Interactor* list : {collisionInteractors, messageInteractors})
    for (Interactor* i = list; i; i = i->next) {
      // Interactors in state -1 keep it, whatever state is asked for.
      if (i->GetState() == -1) continue;
      i->SetState(newState);
      // Interactor ids are bubble ids: one of the carrier's never fires. The rider's
      // own bubble has no entry in the bubble-to-object map, so the table is asked.
      if (list == collisionInteractors && carrier >= 0 && BubbleOwnerSlot(i->GetFirstId()) == carrier)
        i->SetState(0);
    }
}

// ---- pools

BehaviorPool* BehaviorPools[kBehaviorClasses + 1] = {};
// InitBehaviors fills these counts from the class table and each pool's PreFill uses its own up
// and zeroes it.
int16_t BehaviorPreFill[kBehaviorClasses] = {};

// Deletes the behaviours on the free list only; those handed out by Acquire belong to their holder
// until released.
BehaviorPool::~BehaviorPool() {
  while (Behavior* b = head) {
    head = b->next;
    delete b;
  }
}

// The pool must have been created with new. The null result lets the caller clear its pointer in
// the same statement.
BehaviorPool* BehaviorPool::Destroy() {
  delete this;
  return nullptr;
}

// The behaviour goes to the front, so the last one released is the next one acquired. Its next
// link is overwritten, so it must already be off any other list.
void BehaviorPool::Release(Behavior* behavior) {
  behavior->next = head;
  head = behavior;
}

// Walks the whole list, so the cost grows with the number of free behaviours.
int BehaviorPool::FreeCount() const {
  int n = 0;
  for (Behavior* b = head; b; b = b->next) ++n;
  return n;
}

namespace {
// Supplies the creation of T that the base pool cannot do, and keeps at least one behaviour free
// after PreFill and after each Acquire.
template <class T>
class TBehaviorPool : public BehaviorPool {
 public:
  // The number picks this pool's entry in BehaviorPreFill.
  explicit TBehaviorPool(int cls) : cls(cls) {}
  void PreFill() override {
    // An earlier list is dropped with its behaviours.
    while (Behavior* b = head) {
      // The link is read before the delete, since it goes with the behaviour.
      head = b->next;
      delete b;
    }
    // A reference, so that zeroing it at the end reaches the shared array.
    int16_t& count = BehaviorPreFill[cls];
    // A count of 0 still makes one behaviour.
    int n = count > 0 ? count : 1;
    for (int i = 0; i < n; ++i) {
      Behavior* b = new T;
      b->next = head;
      head = b;
    }
    // A second PreFill without InitBehaviors in between therefore makes one behaviour, not the
    // table's number again.
    count = 0;
  }
  Behavior* Acquire() override {
    // On an empty list one behaviour is made to hand out and a second below to stay behind, so
    // head is not null on return.
    if (!head) head = new T;
    Behavior* taken = head;
    head = taken->next;
    // Cuts the behaviour off the free list, which the caller could otherwise walk into.
    taken->next = nullptr;
    if (!head) head = new T;
    return taken;
  }

 private:
  int cls;
};

// Builds a temporary T only to read the class number its constructor set.
template <class T>
BehaviorPool* MakePool() {
  return new TBehaviorPool<T>(T().behaviorClass);
}

// ---- parameter setters

uint32_t Arg(const Instruction& in, int k) { return k < in.ArgumentCells() ? in.arguments[k].value : 0; }
// Reads the same word as signed; a cell that is not there gives 0 through Arg.
int32_t IntArg(const Instruction& in, int k) { return static_cast<int32_t>(Arg(in, k)); }
// Takes the word's bits as a float instead of converting its value: 0x3F800000 gives 1.0.
float RealArg(const Instruction& in, int k) { return std::bit_cast<float>(Arg(in, k)); }

// Setters return this when the behaviour lacks what they need. The result is 0, as on success, so
// only the printed line tells the two apart.
uint32_t Misfit(const Instruction& in, Behavior* behavior) {
  AppPrintf(&theApp, "Behavior parameter %d does not fit behavior %s.\n", IntArg(in, 0),
            behavior && behavior->name ? behavior->name : "(none)");
  return 0;
}

// A null result covers a missing behaviour, an empty slot and an index past the array; k must not
// be negative.
CProcess* Component(Behavior* b, int k) { return b && k < kBehaviorComponents ? b->processes[k] : nullptr; }

// An object id argument, resolved when it is still an indirect one.
int32_t ObjectArg(CGameObject* owner, const Instruction& in, int k) {
  // The upper 16 bits mark an indirect argument and the lower 16 choose the evaluator; other words
  // are already the id.
  uint32_t word = Arg(in, k);
  if ((word >> 16) != INDIRECT_TAG) return static_cast<int32_t>(word);
  PlanCell cell;
  IDTable.CallDecodeEvaluator(static_cast<int>(word & 0xFFFF), owner ? owner->GetPlan() : nullptr, &word, &cell);
  return static_cast<int32_t>(cell.value);
}

// Without a list, or with an index outside it, the result is -1, the value for no animation.
int16_t AssemblyArg(const Instruction& in, int k) {
  int32_t i = IntArg(in, k);
  int count = theAnimList ? theAnimList->assemblyCount : 0;
  return i >= 0 && i < count ? static_cast<int16_t>(i) : static_cast<int16_t>(-1);
}

// Expects five cells: the parameter number, three object ids and a divisor.
uint32_t SetGlideBetween(CGameObject* owner, const Instruction& in, Behavior* behavior) {
  if (in.ArgumentCells() != 5) {
    AppErrorf(&theApp, "Unexpected number of args in Behavior parameterization functions.");
    return 0;
  }
  auto* glide = dynamic_cast<GlideBetweenFacing*>(behavior);
  if (!glide) return Misfit(in, behavior);
  int32_t ids[3];
  // All three ids are resolved before anything is stored, so a negative one leaves the behaviour
  // as it was.
  for (int k = 0; k < 3; ++k) {
    ids[k] = ObjectArg(owner, in, k + 1);
    if (ids[k] < 0) return 0;
  }
  for (int k = 0; k < 3; ++k) glide->objects[k] = theSceneman ? theSceneman->ObjectAt(ids[k]) : nullptr;
  int32_t divisor = IntArg(in, 4);
  // A divisor of 4 gives 0.25, and 0 gives a blend of 0 instead of a division by zero.
  glide->blend = divisor == 0 ? 0.0f : 1.0f / static_cast<float>(divisor);
  return 0;
}

// Holds a number in kSetters, so that parameter is accepted without effect.
uint32_t SetNothing(CGameObject*, const Instruction&, Behavior*) { return 0; }

uint32_t SetTimeout(CGameObject*, const Instruction& in, Behavior* behavior) {
  if (!behavior) return 0;
  float rate = theSceneman ? theSceneman->frameRate : 0.0f;
  // The argument counts hundredths of a second and the result is in whole frames: 250 at 30 frames
  // a second gives 2.5 * 30 = 75. Without a scene the rate is 0 and so is the timeout.
  behavior->timeout = static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(IntArg(in, 1)) * 0.01f * rate));
  return 0;
}

uint32_t SetSteerTarget(CGameObject*, const Instruction& in, Behavior* behavior) {
  // The cast gives null both for an empty slot and for a component of another kind, so one test
  // covers both.
  auto* steer = dynamic_cast<CSteerToObject*>(Component(behavior, 0));
  if (!steer) return Misfit(in, behavior);
  steer->SetTarget(IntArg(in, 1));
  return 0;
}

uint32_t SetTargetPointParam(CGameObject*, const Instruction& in, Behavior* behavior) {
  CProcess* first = Component(behavior, 0);
  if (!first) return Misfit(in, behavior);
  CProcess* second = Component(behavior, 1);
  // Two cells name a field reference point, whose pointer goes to the components; the longer form
  // gives x and y and writes a vector in place.
  if (in.ArgumentCells() == 2) {
    const CVector* point = FieldReferencePoint(IntArg(in, 1));
    first->SetTargetPoint(point);
    if (second) second->SetTargetPoint(point);
    return 0;
  }
  float x = static_cast<float>(IntArg(in, 1)), y = static_cast<float>(IntArg(in, 2));
  // Only x and y are given; the height comes from the field's ellipsoid at that place.
  CVector point{x, y, fieldEllipsoid.HeightAt(x, y)};
  for (CProcess* p : {first, second})
    if (p)
      if (CVector* target = const_cast<CVector*>(p->GetTargetPoint())) *target = point;
  // This class also keeps its own copy of the point, beside its components' target.
  if (auto* glide = dynamic_cast<GlideToPosition*>(behavior)) glide->targetPoint = point;
  return 0;
}

uint32_t SetRelativeOffset(CGameObject*, const Instruction& in, Behavior* behavior) {
  auto* relative = dynamic_cast<CUpdateRelativePos*>(Component(behavior, 0));
  if (!relative) return Misfit(in, behavior);
  relative->SetOffset(FieldReferencePoint(IntArg(in, 1)));
  return 0;
}

uint32_t SetRelativeReference(CGameObject*, const Instruction& in, Behavior* behavior) {
  auto* relative = dynamic_cast<CUpdateRelativePos*>(Component(behavior, 0));
  if (!relative) return Misfit(in, behavior);
  relative->SetReference(IntArg(in, 1));
  return 0;
}

uint32_t AddObstacle(CGameObject*, const Instruction& in, Behavior* behavior) {
  auto* avoidance = dynamic_cast<CAvoidance*>(Component(behavior, 0));
  if (!avoidance) return Misfit(in, behavior);
  avoidance->AddObstacle(IntArg(in, 1));
  return 0;
}

// Only the first component is required; the second and fifth are set when present.
uint32_t SetTargetObjectParam(CGameObject*, const Instruction& in, Behavior* behavior) {
  CProcess* first = Component(behavior, 0);
  if (!first) return Misfit(in, behavior);
  const int32_t object = IntArg(in, 1);
  const auto slot = static_cast<int16_t>(object);
  first->SetTargetObject(slot);
  if (CProcess* second = Component(behavior, 1)) second->SetTargetObject(slot);
  if (object == kNoObjectSlot) return 0;
  if (CProcess* fifth = Component(behavior, 4)) fifth->SetTargetObject(slot);
  return 0;
}

// Gives both animations the same assembly and values, where SetAnimation leaves the second one
// alone.
uint32_t SetAnimations(CGameObject*, const Instruction& in, Behavior* behavior) {
  if (!behavior) return 0;
  behavior->animation = behavior->secondAnimation = AssemblyArg(in, 1);
  // The float and the integer are read only when both are there, which makes four cells; otherwise
  // both go back to -1.
  const bool values = in.ArgumentCells() == 4;
  behavior->animationFloat = behavior->secondAnimationFloat = values ? RealArg(in, 2) : -1.0f;
  behavior->animationInt = behavior->secondAnimationInt = values ? IntArg(in, 3) : -1;
  return 0;
}

// Works on the owner alone and ignores the behaviour.
uint32_t SetFirstField(CGameObject* owner, const Instruction& in, Behavior*) {
  SetKindFirstField(owner, IntArg(in, 1));
  return 0;
}

uint32_t SetAnimation(CGameObject*, const Instruction& in, Behavior* behavior) {
  if (!behavior) return 0;
  behavior->animation = AssemblyArg(in, 1);
  const bool values = in.ArgumentCells() == 4;
  behavior->animationFloat = values ? RealArg(in, 2) : -1.0f;
  behavior->animationInt = values ? IntArg(in, 3) : -1;
  return 0;
}

// The cells come in the order K, X, Y, Z, and a missing Z is 0.
uint32_t SetChannel(CGameObject*, const Instruction& in, Behavior* behavior) {
  if (!behavior) return 0;
  behavior->channelK = IntArg(in, 1);
  behavior->channelX = IntArg(in, 2);
  behavior->channelY = IntArg(in, 3);
  behavior->channelZ = in.ArgumentCells() == 5 ? IntArg(in, 4) : 0;
  return 0;
}

uint32_t SetTargetAtObject(CGameObject*, const Instruction& in, Behavior* behavior) {
  CProcess* second = Component(behavior, 1);
  CGameObject* object = theSceneman ? theSceneman->ObjectAt(IntArg(in, 1)) : nullptr;
  if (!second || !object) return Misfit(in, behavior);
  // Passes the address of the object's own position, not of a copy made here.
  second->SetTargetPoint(&object->GetPosition());
  return 0;
}

uint32_t SetTemporary(CGameObject*, const Instruction& in, Behavior* behavior) {
  // Only the low 8 bits are kept, so 256 would store 0.
  if (behavior) behavior->temporary = static_cast<uint8_t>(Arg(in, 1));
  return 0;
}

// Can set or clear one entry. Setup rebuilds the mask from the table, so a change lasts until the
// next Setup.
uint32_t SetRemovalMask(CGameObject*, const Instruction& in, Behavior* behavior) {
  const int32_t type = IntArg(in, 1);
  if (!behavior || type < 0 || type >= kProcessTypes) return Misfit(in, behavior);
  behavior->removalMask[type] = static_cast<uint8_t>(Arg(in, 2));
  return 0;
}

// The position here is the parameter number under which InitBehaviors registers the setter, so the
// order is part of the plans' format. SetFirstField answers to both 10 and 14.
const PlanParamSetter kSetters[] = {
    SetGlideBetween,   SetNothing,      SetTimeout,        SetSteerTarget,       SetTargetPointParam, SetRelativeOffset,
    SetRelativeReference, AddObstacle,  SetTargetObjectParam, SetAnimations,     SetFirstField,       SetAnimation,
    SetChannel,        SetTargetAtObject, SetFirstField,   SetTemporary,         SetRemovalMask,
};
}  // namespace

// Must run before PrefillBehaviorPools, which needs both the pools and the counts set here.
void InitBehaviors() {
  for (int n = 0; n < static_cast<int>(sizeof kSetters / sizeof kSetters[0]); ++n) IDTable.SetParamSetter(n, kSetters[n]);
  for (int c = 0; c < kBehaviorClasses; ++c) BehaviorPreFill[c] = kClasses[c].preFill;
  // Listed in class order, because the index becomes the pool's place in BehaviorPools.
  BehaviorPool* pools[kBehaviorClasses] = {
      MakePool<GlideToObject>(),  MakePool<Glide>(),           MakePool<RailSlide>(),       MakePool<Fly>(),
      MakePool<MonitorKeyboard>(), MakePool<UpdateAttached>(), MakePool<SetInPlace>(),      MakePool<OpenAndClose>(),
      MakePool<Tracking>(),       MakePool<Watch>(),           MakePool<TrackTrajectory>(), MakePool<GlideToPosition>(),
      MakePool<FlyToward>(),      MakePool<TrackPassPrep>(),   MakePool<Avoidance>(),       MakePool<UpdateRelativePos>(),
      MakePool<SetFlatInPlace>(), MakePool<DoNothing>(),       MakePool<SetMovingInPlace>(), MakePool<GlideBetweenFacing>(),
      MakePool<Tracking2>(),      MakePool<CoachTheTeam>(),
  };
  // A repeated call destroys the earlier pools with their free behaviours before it replaces them.
  for (int c = 0; c < kBehaviorClasses; ++c) {
    if (BehaviorPools[c]) BehaviorPools[c]->Destroy();
    BehaviorPools[c] = pools[c];
  }
  // This null ends the loop in PrefillBehaviorPools.
  BehaviorPools[kBehaviorClasses] = nullptr;
}

void PrefillBehaviorPools() {
  // Stops at the first null entry, so before InitBehaviors it does nothing.
  for (int c = 0; BehaviorPools[c]; ++c) BehaviorPools[c]->PreFill();
}

void FreeBehaviorPools() {
  // Each entry is set to null as its pool goes, so a second call finds nothing to delete.
  for (BehaviorPool*& pool : BehaviorPools)
    if (pool) pool = pool->Destroy();
}
