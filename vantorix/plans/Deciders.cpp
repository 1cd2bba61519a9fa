// The situation, rating, score and hit deciders.
#include "plans/Deciders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/AnimPlayer.h"
#include "graphics/Animation.h"
#include "graphics/Camera.h"
#include "host/crt.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "plans/Behavior.h"
#include "plans/BehaviorClasses.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/PlanWords.h"
#include "plans/RokActions.h"
#include "plans/Selectors.h"
#include "shell/AppErrors.h"
#include "shell/KeyConfig.h"
#include "shell/MainWndProc.h"
#include "shell/SoundManager.h"
#include "world/Bubble.h"
#include "world/ControlProcesses.h"
#include "world/GameObject.h"
#include "world/MotionProcesses.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"

// Turns the state of play into branch numbers: a decider looks at its interactor's owner, the
// message value, ratings, positions or the rok's holder and writes the index of a branch through
// `choice`. Where an object or motion it needs is missing, a decider may return without writing,
// and the caller's value then stands. Some also act on the world, such as pushing the rok,
// attaching a steering process, changing energy or taking health. The helpers in the unnamed
// namespaces find owners, slots and bubbles and build the swept shapes. Three clocks carry state
// between calls, one for the throttled draw and two for the controlled player.
uint32_t lastDrawTime = 0;
// Set only when ControlledPlayerSituation is called with value 24.
uint32_t lastEventTime = 0;
// Set by the other calls of ControlledPlayerSituation, after they have measured the time since the
// last one.
uint32_t lastEvaluationTime = 0;

namespace {
// Compared with behaviorClass, so it must stay equal to the number Fly passes to ClassBehavior.
constexpr int kFlyBehaviour = 3;
constexpr uint32_t kThrottleMs = 15000;

// Rating numbers of the team files.
constexpr int kChecking = 2;
constexpr int kWeightClass = 0;
constexpr int kImmunity = 10;
// The three limits OpenMateRated passes to OpenMate: lead, pressure and clearance.
constexpr int kPass0 = 30, kPass1 = 31, kPass2 = 32;
constexpr int kWinCloseFreeRok = 33, kLoseCloseFreeRok = 34, kWinFarFreeRok = 35, kLoseFarFreeRok = 36;
constexpr int kWinOffWingJob = 37, kLoseOffWingJob = 38;
constexpr int kMultiplier0 = 39, kMultiplier1 = 40;
constexpr int kTurnstile0 = 41;
// First of five ratings in a row, 47 to 51, which RatedHolderAction reads as percentages.
constexpr int kFighting0 = 47;
// Both ratings are read as bit masks by MaskBranch, with 5 and 7 branches.
constexpr int kFlyingRepertoire = 52, kHalfpipeRepertoire = 53;
constexpr int kCarryRokThrowDist = 54;
constexpr int kWinAggressionOnOthers = 57, kLoseAggressionOnOthers = 58;
// Lies in the range 33 to 39 that FinisherKind answers with branch 1.
constexpr int kFinishedByCheck = 33;

CGameObject* ObjectAt(int slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }
CGameObject* Owner(Interactor* i) { return i ? i->GetOwner() : nullptr; }
// Without an owner the id is -1, whose lowest bit is set, so parity tests treat it like an odd
// slot.
int Id(Interactor* i) {
  CGameObject* o = Owner(i);
  return o ? o->GetIndex() : -1;
}
int Count(const Instruction& in) { return in.ArgumentCells(); }
// Falls back to slot 0 without a scene.
int Controlled() { return theSceneman ? theSceneman->controlledSlot : 0; }
// Callers divide by 32768, so their index stays below the branch count as long as rand() does not
// exceed 32767.
float Draw() { return static_cast<float>(rand()); }
float FrameRate() { return theSceneman ? theSceneman->frameRate : 0.0f; }

// A missing object or motion counts as standing at the origin, so distances to it are still
// numbers; callers that care test the object first.
CVector Position(CGameObject* o) { return o && o->GetMotion() ? o->GetMotion()->position : CVector{}; }
CVector Position(int slot) { return Position(ObjectAt(slot)); }
float Length(const CVector& v) { return std::sqrt(Dot(v, v)); }
// Leaves out the root, so limits compared with it are squared: 100 means 10 units.
float Distance2(int a, int b) {
  const CVector d = Position(a) - Position(b);
  return Dot(d, d);
}
float Distance(int a, int b) { return std::sqrt(Distance2(a, b)); }

// A missing object rates 0, which Live relies on for its health test.
float Rating(CGameObject* o, int n) { return o ? RatingsOf(o)->GetRating(n) : 0.0f; }
float Rating(int slot, int n) { return Rating(ObjectAt(slot), n); }
// A dromer is out when its health is 0 (an empty slot is out too).
bool Live(int slot) { return ObjectAt(slot) && Rating(slot, kDamageRating) != 0; }

bool Held() { return RokHolder() >= 0; }
bool Holds(int slot) { return RokHolder() == slot; }
CRok* Rok() { return dynamic_cast<CRok*>(ObjectAt(kRokSlotId)); }

// The object a value names; null outside the table or for an empty slot.
CGameObject* ValueObject(uint32_t value) {
  // The cast to signed turns a word such as 0xFFFFFFFF into -1, which the range test refuses.
  const int32_t v = static_cast<int32_t>(value);
  return v >= 0 && v < kObjectSlots ? ObjectAt(v) : nullptr;
}

// The first word of the decision's first branch.
int32_t Parameter(const Instruction& in) {
  // Cell 0 is not a branch, so the first branch is in cell 1. A missing or empty branch, or a
  // plain word there, gives 0.
  if (Count(in) < 2 || !in.arguments[1].IsInstruction()) return 0;
  const Instruction& branch = *in.arguments[1].instruction;
  return branch.ArgumentCells() > 0 ? static_cast<int32_t>(branch.arguments[0].value) : 0;
}

// Tests the id before it indexes the table, and asks for an owner as well as a bubble.
bool BubbleExists(int32_t id) {
  return theSceneman && id >= 0 && id < kBubbleIds && theSceneman->bubbleTable[id] &&
         theSceneman->bubbleTable[id]->owner;
}
// The owner of a bubble; null, after the error box, for none.
CGameObject* BubbleOwner(int32_t id) {
  if (!BubbleExists(id)) {
    AppErrorf(&theApp, "ERROR: GetColObjPtr: NULL Pointer\n");
    return nullptr;
  }
  return theSceneman->bubbleTable[id]->owner;
}
// A negative message id marks a collision; its first and second ids are then bubble ids.
bool IsCollision(Interactor* i) { return i && i->GetMessageId() < 0; }

int16_t Choice(int n) { return static_cast<int16_t>(n); }

// The holder in the owner's own attachment record; -1 for none.
int OwnHolder(CGameObject* o) {
  // Reads what this object is attached to, which for an extra holder may differ from RokHolder.
  CMotion* m = o ? o->GetMotion() : nullptr;
  return m && m->attachment ? m->attachment->slot : -1;
}

int KeptGoal(CGameObject* o) {
  auto* d = dynamic_cast<CDromer*>(o);
  return d ? d->keptGoal : 0;
}

// With the thresholds the plain and the rated open-mate test take.
int OpenMate(CGameObject* owner, float ahead, float opponent2, float clear2) {
  // Returns 0 when the mate is worth a pass and 1 otherwise. A pass needs a reason, which is a
  // mate far enough ahead or an opponent close to the owner, and then a mate clear of both
  // opponents.
  const int a = owner->GetIndex(), t = Mate(a);
  // The sign makes ahead mean growing y for a kept goal of 7 and falling y for any other.
  const float s = KeptGoal(owner) == 7 ? 1.0f : -1.0f;
  // With a limit of 20, an owner at y 10 and a mate at y 35 with sign 1, the lead is 25 and the
  // mate counts as ahead.
  const bool mateAhead = (Position(t).y - Position(a).y) * s > ahead;
  const bool pressed = Distance2(FirstOpponent(a), a) < opponent2 || Distance2(SecondOpponent(a), a) < opponent2;
  if (!mateAhead && !pressed) return 1;
  return Distance2(FirstOpponent(a), t) > clear2 && Distance2(SecondOpponent(a), t) > clear2 ? 0 : 1;
}

// A steering process from the pool, set up for `owner` and its current behaviour.
template <class T>
T* AcquireFor(CGameObject* owner) {
  // The cast trusts that the pool for T::kType hands out T. The process is initialised here but
  // not attached, so the caller can set its fields first.
  auto* p = static_cast<T*>(IDTable.RequireProcessPool(T::kType)->Acquire());
  Plan* plan = owner->GetPlan();
  p->Init(owner, plan ? plan->currentBehavior : nullptr);
  return p;
}

// A set bit of m (bits below `bits`) chosen uniformly; r mod bits without one.
int MaskBranch(float rating, int bits) {
  // The set array holds eight entries, so bits must not exceed 8.
  const int m = static_cast<int>(rating);
  // With 5 bits, masks 1 to 31 are used as they are; 0 or 32 and above fall back to an even draw
  // over all five.
  if (m < 1 || m >= (1 << bits)) return rand() % bits;
  int set[8], n = 0;
  for (int b = 0; b < bits; ++b)
    if (m & (1 << b)) set[n++] = b;
  // A mask of 21 has bits 0, 2 and 4, so the draw is among those three.
  return set[rand() % n];
}
}  // namespace

// ---- score and identity

bool TeamAhead(int a) { return a & 1 ? redScore > blueScore : redScore < blueScore; }

void LastScorerCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  *choice = Choice((Id(i) & 1) == lastScorer ? 0 : 1);
}

// Slots 2 and up give 1, slots 0 and 1 give 0.
void SecondPairCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) { *choice = Choice(Id(i) > 1); }
void OwnIdBranch(Interactor* i, const Instruction&, int16_t* choice, uint32_t) { *choice = Choice(Id(i)); }
void OddOwnerCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) { *choice = Choice(Id(i) & 1); }
// Equal scores count as ahead for neither side, so both then get branch 1.
void TeamAheadCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  *choice = Choice(TeamAhead(Id(i)) ? 0 : 1);
}
// A difference of 9 is still close and gives 1; 10 gives 0.
void CloseScoreCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t) {
  *choice = Choice(std::abs(redScore - blueScore) < 10 ? 1 : 0);
}

namespace {
// The result is an object id whose lowest bit the callers read as the team: the second bubble's
// object in a collision, else the message value itself.
int32_t TeamOf(Interactor* i, uint32_t value) {
  if (IsCollision(i)) return ColObjToObject(i->GetSecondId());
  return static_cast<int32_t>(value);
}
}  // namespace

void LeadCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  const int32_t t = TeamOf(i, value);
  // A lead of 4 or less, or being behind, gives branch 2 and 5 or more gives 1; branch 0 is not
  // used.
  const int32_t lead = t & 1 ? blueScore - redScore : redScore - blueScore;
  *choice = Choice(lead < 5 ? 2 : 1);
}

void TeamNumberBranch(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  // The branch is the index of the away or home team itself, so it depends on the scene.
  if (!theSceneman) return;
  *choice = TeamOf(i, value) & 1 ? theSceneman->defaultAwayIndex : theSceneman->defaultHomeIndex;
}

void MessageFromMateCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  // The message data names a slot: the owner's own gives 2, the mate's 0 and any other 1.
  const int m = i ? i->GetMessageData() : -1, a = Id(i);
  *choice = Choice(m == a ? 2 : m != Mate(a) ? 1 : 0);
}

void NotHumanCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  // Either human pointer counts, and without a scene or an owner the answer is not human.
  const bool human = theSceneman && o && (o == theSceneman->humanPlayer1 || o == theSceneman->humanPlayer2);
  *choice = Choice(human ? 0 : 1);
}

void HumanMateCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* t = ObjectAt(Mate(Id(i)));
  // Branch 0 needs both a mate that is one of the human players and a mate whose plan is named
  // "Human".
  if (!t || !theSceneman || (t != theSceneman->humanPlayer1 && t != theSceneman->humanPlayer2)) {
    *choice = 1;
    return;
  }
  Plan* plan = t->GetPlan();
  *choice = Choice(plan && plan->name == "Human" ? 0 : 1);
}

// ---- values and chance

void ValueBranch(Interactor*, const Instruction&, int16_t* choice, uint32_t value) {
  *choice = static_cast<int16_t>(value);
}
void ValueNibble0(Interactor*, const Instruction&, int16_t* choice, uint32_t v) { *choice = Choice(v & 15); }
void ValueNibble1(Interactor*, const Instruction&, int16_t* choice, uint32_t v) { *choice = Choice((v >> 4) & 15); }
void ValueNibble4(Interactor*, const Instruction&, int16_t* choice, uint32_t v) { *choice = Choice((v >> 16) & 15); }
// The second nibble counts double: 0x31 gives 2 * 3 + 1 = 7.
void ValueNibbleSum(Interactor*, const Instruction&, int16_t* choice, uint32_t v) {
  *choice = Choice(2 * ((v >> 4) & 15) + (v & 15));
}

// Cell 0 is not a branch, so 4 cells leave 3 branches; a draw of 16384 gives 16384 * 3 / 32768 =
// 1.5, which is branch 1.
void RandomBranch(Interactor*, const Instruction& in, int16_t* choice, uint32_t) {
  *choice = Choice(static_cast<int>(Draw() * static_cast<float>(Count(in) - 1) / 32768.0f));
}

// Keeps the last branch for calls that come too soon. With 5 cells that is branch 3, and a real
// draw picks 0 to 2.
void ThrottledRandomBranch(Interactor*, const Instruction& in, int16_t* choice, uint32_t) {
  const uint32_t now = theSceneman ? theSceneman->currentTime : 0;
  // Unsigned subtraction keeps the interval right when the clock wraps.
  if (now - lastDrawTime < kThrottleMs) {
    *choice = Choice(Count(in) - 2);
    return;
  }
  *choice = Choice(static_cast<int>(Draw() * static_cast<float>(Count(in) - 2) / 32768.0f));
  // Only a real draw restarts the wait, so calls refused meanwhile do not prolong it.
  lastDrawTime = now;
}

void RatedMaskBranch5(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  *choice = Choice(MaskBranch(Rating(Owner(i), kFlyingRepertoire), 5));
}
void RatedMaskBranch7(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  *choice = Choice(MaskBranch(Rating(Owner(i), kHalfpipeRepertoire), 7));
}

// Leaves `choice` as the caller set it, unlike the constant deciders below, which write 0.
void Decider26(Interactor*, const Instruction&, int16_t*, uint32_t) {}
void Decider75(Interactor*, const Instruction&, int16_t* choice, uint32_t) { *choice = 0; }
void Decider76(Interactor*, const Instruction&, int16_t* choice, uint32_t) { *choice = 0; }
void Decider77(Interactor*, const Instruction&, int16_t* choice, uint32_t) { *choice = 0; }
void Decider79(Interactor*, const Instruction&, int16_t* choice, uint32_t) { *choice = 0; }
void Decider90(Interactor*, const Instruction&, int16_t* choice, uint32_t) { *choice = 0; }

void ImpactviewCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t) { *choice = Choice(impactviewOn ? 0 : 1); }
void ScanningCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t) { *choice = Choice(scanningModes ? 0 : 1); }

void ShotPowerBranch(Interactor*, const Instruction& in, int16_t* choice, uint32_t) {
  CCamera* camera = ShotCamera();
  const float power = camera ? static_cast<float>(camera->charge) : 0.0f;
  // Starts from 1, so an uncharged shot takes branch 1. With 6 cells a charge of 50 gives 50 * 5 *
  // 0.00999 = 2.4975, cut to 2, plus 1 = 3.
  int c = static_cast<int>(power * static_cast<float>(Count(in) - 1) * 0.00999f) + 1;
  // Full charge would step past the end: 100 gives 4 + 1 = 5 with 6 cells, and the last branch is
  // 4.
  if (c > Count(in) - 2) c = Count(in) - 2;
  *choice = Choice(c);
}

// ---- possession

void RokOwnershipCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  // The owner holding gives 1, its mate 0, and an opponent or nobody 2.
  const int h = RokHolder(), a = Id(i);
  *choice = Choice(h < 0 ? 2 : h == a ? 1 : h == Mate(a) ? 0 : 2);
}

void RokHolderTeam(Interactor*, const Instruction&, int16_t* choice, uint32_t) {
  // Nobody holding is sorted out before the remainder, which would go wrong for a negative slot.
  const int h = RokHolder();
  *choice = Choice(h < 0 ? 2 : h % 2);
}

void RokTeamCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  // Only parity is compared, so the owner counts as well as its mate.
  const int h = RokHolder();
  *choice = Choice(h >= 0 && (h & 1) == (Id(i) & 1) ? 0 : 1);
}

void ControlledHolderCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t) {
  *choice = Choice(Holds(Controlled()) ? 0 : 1);
}

void HolderIsCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  // A collision names the object by its second bubble, a message by its value.
  const int32_t id = IsCollision(i) ? ColObjToObject(i->GetSecondId()) : static_cast<int32_t>(value);
  *choice = Choice(Held() && RokHolder() == id ? 0 : 1);
}

void HolderIsBubbleOwnerCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  if (IsCollision(i)) {
    *choice = Choice(Held() && RokHolder() == ColObjToObject(i->GetSecondId()) ? 0 : 1);
    return;
  }
  // For messages a nonzero value moves the answer from the pair 0 and 1 to the pair 2 and 3, so
  // one decider serves two questions.
  const bool holds = Holds(Id(i));
  *choice = Choice(value != 0 ? (holds ? 2 : 3) : (holds ? 0 : 1));
}

void DromerStateCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  auto* d = dynamic_cast<CDromer*>(Owner(i));
  const int a = Id(i);
  // The flag outranks possession, and possession outranks the slot: only when neither the owner
  // nor its mate holds does the slot decide between 0 and 1.
  if (d && d->flagB) *choice = 4;
  else if (Holds(a)) *choice = 2;
  else if (Holds(Mate(a))) *choice = 3;
  else *choice = Choice(a > 1 ? 1 : 0);
}

void FirstFieldZeroCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  // A held rok gives 2 before the owner's field is looked at.
  if (Held()) {
    *choice = 2;
    return;
  }
  CGameObject* o = Owner(i);
  int32_t field = 0;
  // The field depends on the owner's kind. An owner of any other kind leaves it 0, which gives
  // branch 1.
  if (auto* d = dynamic_cast<CDromer*>(o)) field = d->keptGoal;
  else if (auto* r = dynamic_cast<CRok*>(o)) field = r->lastHolder;
  else if (auto* m = dynamic_cast<CMine*>(o)) field = m->lastHolder;
  *choice = Choice(field == 0 ? 1 : 0);
}

void RokUntaggedCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  // In a collision whose first bubble has no owner, BubbleOwner shows its error and `choice` stays
  // unwritten.
  if (i && IsCollision(i) && !BubbleOwner(i->GetFirstId())) return;
  CRok* rok = Rok();
  *choice = Choice(!rok || rok->teamTag < 0 ? 1 : 0);
}

void HolderIsValueCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  // The attachment must exist, so a value of -1 does not match an unattached owner.
  const int h = OwnHolder(Owner(i));
  *choice = Choice(h >= 0 && h == static_cast<int32_t>(value) ? 1 : 0);
}

void RokPopFromHolder(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  CGameObject* o = Owner(i);
  const int h = OwnHolder(o);
  // The owner must be attached to the very slot the value names; otherwise nothing moves and the
  // answer is 1.
  if (h < 0 || h != static_cast<int32_t>(value)) {
    *choice = 1;
    return;
  }
  *choice = 0;
  CGameObject* holder = ObjectAt(h);
  // `choice` is already 0 here, so a holder without motion still answers 0 but gives no push.
  if (!holder || !holder->GetMotion()) return;
  // The owner's motion was proved by OwnHolder, which gives a slot only when there is one.
  CMotion& m = *o->GetMotion();
  // u and v run from -1 to just under 1 and w from 1 to just under 2, so the random part always
  // pushes upwards.
  const float u = static_cast<float>(rand() % 10000) * 0.0002f - 1.0f;
  const float v = static_cast<float>(rand() % 10000) * 0.0002f - 1.0f;
  const float w = static_cast<float>(rand() % 10000) * 0.0001f + 1.0f;
  // Four times the holder's velocity dominates, with an eighth of the object's own: a holder at 2
  // and an object at 0.8 along x give 8.1 before the random part.
  m.velocity = holder->GetMotion()->velocity * 4.0f + m.velocity * 0.125f + CVector{u, v, w};
}

void NotExtraHolderCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  const int a = Id(i);
  CRok* rok = Rok();
  // Attachment to either extra holder slot counts as holding, beside a tagged rok in the owner's
  // hands; anything else gives value + 1, leaving 0 for the holder.
  const bool extra = OwnHolder(ObjectAt(kExtraHolderA)) == a || OwnHolder(ObjectAt(kExtraHolderB)) == a;
  const bool rok_ = rok && rok->teamTag >= 0 && Holds(a);
  *choice = extra || rok_ ? 0 : Choice(static_cast<int>(value) + 1);
}

// ---- the rok level

namespace {
int RokLevelSeenByHolder() {
  CRok* rok = Rok();
  const int level = rok ? rok->level : 0;
  // The sign flips for odd holders so that both sides read the level from their own view: level 2
  // is -2 for slot 1.
  return RokHolder() & 1 ? -level : level;
}
}  // namespace

void RokLevelState(Interactor*, const Instruction&, int16_t* choice, uint32_t) {
  // Levels 0, 2, -2 and -4 have branches of their own, 2, 1, 3 and 4; the rest share 0.
  const int L = RokLevelSeenByHolder();
  *choice = Choice(L == 0 ? 2 : L == 2 ? 1 : L == -4 ? 4 : L == -2 ? 3 : 0);
}

void RokLevelRated(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  if (!Held()) {
    *choice = 1;
    return;
  }
  const int a = Id(i);
  // One of two ratings sets the limit, depending on whether the owner's team is ahead; the
  // fraction is cut off.
  int d = static_cast<int>(Rating(Owner(i), TeamAhead(a) ? kMultiplier0 : kMultiplier1));
  // A limit outside -4 to 4 is replaced by 2.
  if (d < -4 || d > 4) d = 2;
  *choice = Choice(RokLevelSeenByHolder() < d ? 0 : 1);
}

void GoalRokLevelCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  if (Held()) {
    *choice = 2;
    return;
  }
  CRok* rok = Rok();
  const int level = rok ? rok->level : 0, a = Id(i);
  // Slots 7 and 8 see the level with opposite signs, and max lifts anything lower to 1. For slot 7
  // a level of -4 becomes 4 and gives branch 2, the same as a held rok.
  const int L = a == 8 ? std::max(level, 1) : a == 7 ? std::max(-level, 1) : 0;
  *choice = Choice(L == 2 ? 1 : L == 4 ? 2 : 0);
}

// ---- where the players stand

void QuadrantCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  // y adds 0 or 2 and x adds 0 or 1: (-5, 10) gives 1 and (-5, -10) gives 3. Zero counts as not
  // positive.
  const CVector p = Position(Owner(i));
  *choice = Choice((p.y > 0 ? 0 : 2) + (p.x > 0 ? 0 : 1));
}

void RokAheadHalfCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  const float y = Position(kRokSlotId).y;
  *choice = Choice(Id(i) & 1 ? y > 0 : y < 0);
}

void PassAheadCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o) return;
  const int a = o->GetIndex();
  // Same direction rule as in OpenMate.
  const float s = KeptGoal(o) == 7 ? 1.0f : -1.0f;
  // Branch 0 needs the owner to hold the rok and its mate to be more than 20 further on; otherwise
  // energy of 50 or more gives 2 and less gives 1.
  if (Holds(a) && Position(Mate(a)).y * s > Position(a).y * s + 20) {
    *choice = 0;
    return;
  }
  *choice = Choice(RatingsOf(o)->energy >= 50 ? 2 : 1);
}

void AltitudeCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o || !o->GetMotion()) return;
  const CMotion& m = *o->GetMotion();
  // Being at z -2 or lower comes first; only above that does a heading tilted up by 0.1 to just
  // under 0.75 give 1.
  const int c = m.position.z <= -2 ? 2 : m.heading.z >= 0.1f && m.heading.z < 0.75f ? 1 : 0;
  *choice = Choice(c);
  // Outside the tilted case a holder also gains 50 energy, kept within 0 to 100, so 70 becomes
  // 100. This happens on each call.
  if (c != 1 && Holds(o->GetIndex())) {
    CRatings& r = *RatingsOf(o);
    r.energy = std::min(100.0f, std::max(0.0f, r.energy + 50));
  }
}

void MateAheadOfControlledCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* p = ObjectAt(Controlled());
  // A missing player or motion leaves `choice` unwritten.
  if (!p || !p->GetMotion()) return;
  *choice = Choice(Dot(p->GetMotion()->heading, Position(Mate(Controlled())) - Position(p)) > 0 ? 0 : 1);
}

void DromersInPlaceCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t) {
  // The bounds are exclusive, so a player exactly on an edge is out of place.
  auto in = [](int slot, float x0, float x1, float y0, float y1) {
    const CVector p = Position(slot);
    return x0 < p.x && p.x < x1 && y0 < p.y && p.y < y1;
  };
  // Slots 0 to 3 each have a square of 100 by 100, and the squares overlap within 20 of the origin
  // on both axes. One player outside is enough for branch 1.
  const bool placed = in(0, -20, 80, -20, 80) && in(1, -20, 80, -80, 20) && in(2, -80, 20, -20, 80) &&
                      in(3, -80, 20, -80, 20);
  *choice = Choice(placed ? 0 : 1);
}

void InterceptLaneCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  const int a = Id(i), t = Mate(a);
  // The opponent that matters is the one nearer to the mate, not to the owner.
  const int o = Distance2(FirstOpponent(a), t) < Distance2(SecondOpponent(a), t) ? FirstOpponent(a) : SecondOpponent(a);
  // The owner is in the lane when the way from mate to opponent by way of the owner is at most 1.6
  // times the direct way, and that is at most 100. With 50 direct, 30 and 40 give 70 against 80,
  // so the answer is 0.
  const float ot = Distance(o, t);
  *choice = Choice(ot <= 100 && 1.6f * ot >= Distance(t, a) + Distance(o, a) ? 0 : 1);
}

void NearerOpponentToRok(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  const int a = Id(i), o1 = FirstOpponent(a), o2 = SecondOpponent(a);
  if (!Live(o1) && !Live(o2)) {
    *choice = 2;
    return;
  }
  // Equal distances go to the second opponent.
  int c = Distance2(kRokSlotId, o1) >= Distance2(kRokSlotId, o2) ? 1 : 0;
  // Swaps an opponent that is out for the other one, which is known to be live because both being
  // out has already returned.
  if (c == 0 && !Live(o1)) c = 1;
  else if (c == 1 && !Live(o2)) c = 0;
  *choice = Choice(c);
}

// The opponent ahead whose heading runs with the owner's: 0 the first in slot
// order, 1 the second, 2 none; the owner then keeps its place relative to it.
void LockOnOpponentAhead(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o || !o->GetMotion()) return;
  const int a = o->GetIndex();
  // Built from the slot by adding 1 and 3 modulo 4, so slot 0 looks at 1 and then 3.
  const int opponents[2] = {(a + 1) & 3, (a + 3) & 3};
  int c = 2;
  // Ends at the first match, so the earlier opponent wins even if the later one is nearer.
  for (int k = 0; k < 2 && c == 2; ++k) {
    CGameObject* t = ObjectAt(opponents[k]);
    if (!Live(opponents[k]) || !t->GetMotion()) continue;
    // The test below for more than 0 drops an opponent that is not ahead.
    const float d = o->DistanceIfAhead(t);
    if (d > 0 && d < 45 && Dot(o->GetMotion()->heading, t->GetMotion()->heading) > 0.2f) c = k;
  }
  *choice = Choice(c);
  if (c == 2) return;
  const int chosen = opponents[c];
  // Taken at this moment; it becomes the place the owner then keeps relative to the opponent.
  const CVector offset = Position(o) - Position(chosen);
  // Nothing is acquired when no opponent matched, since that case has returned. Attach comes last,
  // when the fields are set.
  auto* relative = AcquireFor<CUpdateRelativePos>(o);
  relative->SetReference(chosen);
  relative->targetPoint = FieldReferencePoint(1);
  relative->SetValues(offset.x, offset.y, offset.z);
  relative->mode = 1;
  relative->Attach();
}

void OpponentToCover(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  const int a = Id(i), o1 = FirstOpponent(a), o2 = SecondOpponent(a);
  // Covering needs a holder and at least one live opponent; otherwise 2.
  if ((!Live(o1) && !Live(o2)) || !Held()) {
    *choice = 2;
    return;
  }
  // The mate already covering an opponent leaves the other one.
  CGameObject* mate = ObjectAt(Mate(a));
  Plan* plan = mate ? mate->GetPlan() : nullptr;
  Behavior* b = plan ? plan->currentBehavior : nullptr;
  // Class 19 is GlideBetweenFacing, and its third object, set by SetGlideBetween, is taken as the
  // opponent the mate covers.
  auto* glide = b && b->behaviorClass == 19 ? dynamic_cast<GlideBetweenFacing*>(b) : nullptr;
  CGameObject* covered = glide ? glide->objects[2] : nullptr;
  int c;
  // Objects past slot 3 are not players, so the choice then falls back to distance.
  if (covered && covered->GetIndex() <= 3) {
    const int t = covered->GetIndex();
    c = Mate(t) >= t ? 1 : 0;
  } else {
    // Without help from the mate's plan the nearer opponent is taken, the second one on a tie.
    c = Distance2(o2, a) <= Distance2(o1, a) ? 1 : 0;
  }
  // The answer may still name an opponent that is out, so it is swapped for the live one.
  if (c == 0 && !Live(o1)) c = 1;
  else if (c == 1 && !Live(o2)) c = 0;
  *choice = Choice(c);
}

void MateNearerToRok(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  const int a = Id(i);
  // A tie counts as the mate being nearer, but the mate must also be live for branch 1.
  const bool mateNearer = Distance2(kRokSlotId, a) >= Distance2(kRokSlotId, Mate(a));
  *choice = Choice(mateNearer && Live(Mate(a)) ? 1 : 0);
}

void SoundLoopCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t value) {
  constexpr int kWatchedSound = 15, kLoopingGroup = 666;
  CSoundList* list = theSoundManager ? theSoundManager->soundList : nullptr;
  // Tests the watched sound first, so the value matters only while that one plays.
  if (!list || !theSoundManager->IsPlaying(kWatchedSound)) {
    *choice = 2;
    return;
  }
  // A value past the sound list names no sound, so none that loops.
  const bool listed = value < static_cast<uint32_t>(list->soundCount);
  *choice = Choice(listed && list->entries[value]->group == kLoopingGroup ? 0 : 1);
}

void OpenMateCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  // The limits are a lead of 20 and squared distances of 100 and 60, about 10 and 7.7 units.
  if (CGameObject* o = Owner(i)) *choice = Choice(OpenMate(o, 20, 100, 60));
}

void OpenMateRated(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o) return;
  // A negative lead becomes 0. The two squared distances fall back to 800, about 28 units, when
  // outside 0 to 800.
  const float p0 = Rating(o, kPass0), p1 = Rating(o, kPass1), p2 = Rating(o, kPass2);
  *choice = Choice(OpenMate(o, p0 >= 0 ? p0 : 0, p1 >= 0 && p1 <= 800 ? p1 : 800, p2 >= 0 && p2 <= 800 ? p2 : 800));
}

void NearestOpponentAhead(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o) return;
  const int a = o->GetIndex(), o1 = FirstOpponent(a), o2 = SecondOpponent(a);
  if (!Live(o1) && !Live(o2)) {
    *choice = 2;
    return;
  }
  // 0 stands both for an opponent that is out and for one not ahead, so the comparisons below need
  // only test for 0.
  const float d1 = Live(o1) ? o->DistanceIfAhead(ObjectAt(o1)) : 0;
  const float d2 = Live(o2) ? o->DistanceIfAhead(ObjectAt(o2)) : 0;
  // When both are ahead the nearer one wins, with a tie going to the second.
  if (d1 == 0 && d2 == 0) *choice = 2;
  else if (d1 != 0 && d2 != 0) *choice = Choice(d1 >= d2 ? 1 : 0);
  else *choice = Choice(d1 != 0 ? 0 : 1);
}

void HolderThreat(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* rok = Owner(i);
  const int h = RokHolder();
  CGameObject* holder = ObjectAt(h);
  // The other answers are slot numbers 0 to 3, so 4 is free to mean nobody.
  if (!rok || !holder || !rok->GetMotion()) {
    *choice = 4;
    return;
  }
  CMotion& m = *rok->GetMotion();
  const float speed = Length(m.velocity);
  // Also turns the owner's heading along its velocity. Below 0.0001 the heading is left alone,
  // which avoids dividing by almost nothing.
  if (speed > 0.0001f) m.heading = m.velocity * (1.0f / speed);
  const int o1 = FirstOpponent(h), o2 = SecondOpponent(h);
  const bool c1 = Live(o1), c2 = Live(o2);
  const float d1 = c1 ? holder->DistanceIfWithin(ObjectAt(o1), 0.1f) : 0;
  const float d2 = c2 ? holder->DistanceIfWithin(ObjectAt(o2), 0.1f) : 0;
  if (c1 && c2) *choice = Choice(d1 >= d2 ? o2 : o1);
  else if (c1) *choice = Choice(o1);
  else if (c2) *choice = Choice(o2);
  else *choice = 4;
}

// A dromer closing on the owner: from a message with a low nibble the owner steers
// at it; without one the event receiver hears of it and the hit column tells the side.
void NeighbourPressure(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  constexpr int kPressedMessage = 15;
  CGameObject* o = Owner(i);
  if (!o) return;
  float distance = 0;
  CGameObject* near = PickNearerNeighbour(o, &distance);
  if (value & 15) {
    *choice = 0;
    // `choice` is already 0, so with no neighbour the answer stands and no process is acquired.
    if (!near) return;
    auto* steer = AcquireFor<CSteerToPoint>(o);
    steer->target = near;
    steer->gain = 1.85f;
    steer->minimum = 1.0f;
    steer->cosineThreshold = 0.7f;
    // Attached only after the target and limits are set.
    steer->Attach();
    return;
  }
  // The message is sent only when a neighbour was found, but the answer comes from the hit column
  // either way.
  if (near)
    if (CGameObject* events = ObjectAt(kEventReceiverSlot)) events->PostMessage1(kPressedMessage, 0);
  *choice = Choice(hitColumn > 3 ? 2 : 1);
}

void GoalLineDistanceCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o) return;
  int b = static_cast<int>(Rating(o, kCarryRokThrowDist));
  // A rating outside 10 to 180 is replaced by 70.
  if (b < 10 || b > 180) b = 70;
  // Odd slots measure to object 7 and even ones to object 8, along y only, so a wide position does
  // not lengthen the distance.
  const int g = o->GetIndex() & 1 ? 7 : 8;
  *choice = Choice(std::fabs(Position(o).y - Position(g).y) <= static_cast<float>(b) ? 0 : 1);
}

void RatedOpponentRange(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o) return;
  const int a = o->GetIndex();
  int m = static_cast<int>(Rating(o, TeamAhead(a) ? kWinAggressionOnOthers : kLoseAggressionOnOthers));
  // The limit is compared with a squared distance, so the fallback of 400 means 20 units.
  if (m < 0 || m > 400) m = 400;
  const float nearer = std::min(Distance2(a, FirstOpponent(a)), Distance2(a, SecondOpponent(a)));
  *choice = Choice(nearer < static_cast<float>(m) ? 0 : 1);
}

void Object80CounterCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t) {
  constexpr int kCounterSlot = 80;
  CGameObject* o = ObjectAt(kCounterSlot);
  // The fraction is cut off first, so 0.9 counts as 0 and gives branch 1.
  const float counter = o && o->GetMotion() ? std::trunc(o->GetMotion()->forwardInput) : 0;
  *choice = Choice(counter > 0 ? 0 : 1);
}

void RatedRokApproach(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o) return;
  const int a = o->GetIndex();
  // A tie with the mate counts as not close.
  const bool close = Distance2(kRokSlotId, a) < Distance2(kRokSlotId, Mate(a));
  const bool win = TeamAhead(a);
  // Two yes-or-no facts, nearer than the mate and team ahead, pick one of four ratings.
  const int n = close ? (win ? kWinCloseFreeRok : kLoseCloseFreeRok) : (win ? kWinFarFreeRok : kLoseFarFreeRok);
  const float r = Rating(o, n);
  // The rating is itself the branch, cut to a whole number: 2.7 gives 2, and anything outside 0 to
  // just under 4 gives 0.
  int c = r >= 0 && r < 4 ? static_cast<int>(r) : 0;
  // Branch 1 is kept only while an opponent is live.
  if (c == 1 && !Live(FirstOpponent(a)) && !Live(SecondOpponent(a))) c = 0;
  *choice = Choice(c);
}

void RatedBranch37(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o) return;
  const int a = o->GetIndex();
  const float r = Rating(o, TeamAhead(a) ? kWinOffWingJob : kLoseOffWingJob);
  int c = r >= 0 && r < 3 ? static_cast<int>(r) : 0;
  // As in RatedRokApproach, branch 1 needs a live opponent, but the fallback here is 2.
  if (c == 1 && !Live(FirstOpponent(a)) && !Live(SecondOpponent(a))) c = 2;
  *choice = Choice(c);
}

void RatingFlagCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  *choice = Choice(static_cast<int>(Rating(Owner(i), kTurnstile0)) != 0 ? 0 : 1);
}

void RatedHolderAction(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o || !o->GetMotion()) return;
  const int a = o->GetIndex();
  CRok* rok = Rok();
  // An owner already holding a tagged rok or attached to by an extra holder answers 0 before any
  // draw.
  if ((rok && rok->teamTag >= 0 && Holds(a)) || OwnHolder(ObjectAt(kExtraHolderA)) == a ||
      OwnHolder(ObjectAt(kExtraHolderB)) == a) {
    *choice = 0;
    return;
  }
  float k = static_cast<float>(rand() % 100);
  int found = -1;
  // Walks the five ratings as shares of a roll of 0 to 99. With ratings 20 and 30, a roll of 45
  // fails the first, leaves 25 and lands in the second.
  for (int n = 0; n < 5 && found < 0; ++n) {
    const float p = Rating(o, kFighting0 + n);
    if (p >= k) found = n;
    else k -= p;
  }
  // The shares may add up to less than the roll, and the remainder answers 1.
  if (found < 0) {
    *choice = 1;
    return;
  }
  const int o1 = FirstOpponent(a), o2 = SecondOpponent(a);
  const int nearer = Distance2(a, o1) <= Distance2(a, o2) ? o1 : o2;
  const CVector h = o->GetMotion()->heading, d = Position(nearer) - Position(o);
  // The cross product of heading and direction is positive with the opponent to the left; straight
  // ahead or to the right gives 1.
  const int side = h.x * d.y - h.y * d.x <= 0 ? 1 : 0;
  // The first two kinds have one branch each, while the last three have two, one per side: kind 3
  // gives 5 or 6.
  static const int kBase[5] = {1, 2, 3, 5, 7};
  *choice = Choice(kBase[found] + (found >= 2 ? side : 0));
}

// ---- the controlled player

namespace {
bool RemotelyDriven(CGameObject* o) {
  // An object without a network player counts as local.
  CPlayer* player = o ? o->GetNetPlayer() : nullptr;
  return player && player->record.remote;
}
}  // namespace

void ControlledPlayerSituation(Interactor*, const Instruction&, int16_t* choice, uint32_t value) {
  const uint32_t now = theSceneman ? theSceneman->currentTime : 0;
  const int p = Controlled(), mate = Mate(p), h = RokHolder();
  CGameObject* po = ObjectAt(p);
  CGameObject* mo = ObjectAt(mate);
  // Gives the cosine limit of a cone that narrows with distance: at 250 units the angle is 60
  // degrees and the limit 0.5, at 0 units it is 120 degrees and the limit -0.5.
  auto cone = [](float d) { return std::cos(((250 - d) * 0.004f + 1) * 1.0471976f); };
  int c = 0;
  // Value 24 is the event: it restarts the event clock and answers only who holds, 0 for the
  // player, 1 for the mate, 2 otherwise.
  if (value == 24) {
    lastEventTime = now;
    c = h == p ? 0 : h == mate && h >= 0 ? 1 : 2;
  } else {
    // Both intervals are taken before lastEvaluationTime is renewed below, or the second would
    // always be 0.
    const uint32_t sinceEvent = now - lastEventTime, sinceEvaluation = now - lastEvaluationTime;
    if (h >= 0 && h == p) {
      // The player holds: 3 when the mate is inside the cone, 4 when not.
      c = po && mo && po->DistanceIfWithin(mo, cone(Distance(p, mate))) != 0 ? 3 : 4;
    } else if (h >= 0 && h == mate) {
      // The mate holds: for 300 ms after an event the answer is 7 if the last evaluation was
      // within 800 ms and 6 if not. Later, the mate's cone decides between 5 and 4.
      if (sinceEvent < 301) c = sinceEvaluation < 801 ? 7 : 6;
      else c = po && mo && mo->DistanceIfWithin(po, cone(Distance(mate, p))) != 0 ? 5 : 4;
    } else if (h >= 0) {
      // With an opponent holding, 6 needs an event less than 300 ms old and an evaluation more
      // than 800 ms old.
      c = sinceEvent > 299 || sinceEvaluation < 801 ? 7 : 6;
    } else {
      c = sinceEvent > 299 ? 7 : 6;
    }
    lastEvaluationTime = now;
  }
  // Two remote players on the controlled team leave the rok to their own machines.
  if (RemotelyDriven(po) && RemotelyDriven(mo)) {
    // Folds 0 and 1 into 2, and 5 and 6 into 7; the answers 3 and 4 are left as they are.
    if (c == 0 || c == 1) c = 2;
    else if (c == 5 || c == 6) c = 7;
  }
  *choice = Choice(c);
}

void ControlledShotLineCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t value) {
  const int p = Controlled();
  // Any value but 22 asks only whether the player holds the rok.
  if (value != 22) {
    *choice = Choice(Holds(p) ? 2 : 3);
    return;
  }
  CGameObject* po = ObjectAt(p);
  if (!Holds(p) || !po || !po->GetMotion()) {
    *choice = 1;
    return;
  }
  // Points from the rok, not from the player, to the object the player's kept goal names.
  CVector d = Position(KeptGoal(po)) - Position(kRokSlotId);
  const float l = Length(d);
  // The direction is only scaled when it has a length. A dot product of 0.5 is 60 degrees, the
  // widest heading that still gives 0.
  if (l > 0) d = d * (1.0f / l);
  *choice = Choice(Dot(po->GetMotion()->heading, d) >= 0.5f ? 0 : 4);
}

void ControlledFlagsCheck(Interactor*, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* p = ObjectAt(Controlled());
  // Pressing left or right, or both, gives 0; neither gives 1.
  if (!p || !p->GetMotion()) return;
  *choice = Choice((p->GetMotion()->stateFlags & (kKeyLeft | kKeyRight)) == 0 ? 1 : 0);
}

// ---- bubbles and motion

void BubbleOwnerFastCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  // Both bubbles must have owners, though only the second one's speed is judged. A missing owner
  // leaves `choice` unwritten.
  if (!i || !BubbleOwner(i->GetFirstId())) return;
  CGameObject* s = BubbleOwner(i->GetSecondId());
  if (!s || !s->GetMotion()) return;
  *choice = Choice(s->GetMotion()->speedMagnitude >= 1 ? 1 : 0);
}

void BubblesExistCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  // Writes only 0, so failure shows as the value the caller had put in `choice`.
  if (!i || !BubbleOwner(i->GetFirstId()) || !BubbleOwner(i->GetSecondId())) return;
  *choice = 0;
}

void SlowBubbleOwnerCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = i ? BubbleOwner(i->GetSecondId()) : nullptr;
  if (!o || !o->GetMotion()) return;
  Plan* plan = o->GetPlan();
  // An owner in the Fly behaviour answers 1 whatever its speed. For others the speed per frame
  // times the frame rate is tested against 10 per second.
  if (plan && plan->currentBehavior && plan->currentBehavior->behaviorClass == kFlyBehaviour) {
    *choice = 1;
    return;
  }
  *choice = Choice(o->GetMotion()->speedMagnitude * FrameRate() >= 10 ? 0 : 1);
}

void OvertakeCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  if (!i) return;
  CGameObject* f = ObjectAt(ColObjToObject(i->GetFirstId()));
  CGameObject* s = ObjectAt(ColObjToObject(i->GetSecondId()));
  if (!f || !s || !f->GetMotion() || !s->GetMotion()) return;
  const CMotion& mf = *f->GetMotion();
  const CMotion& ms = *s->GetMotion();
  // The second object must be more than 0.25 behind the first along its heading, point within
  // about 45 degrees of the same way and be faster.
  const bool behind = Dot(ms.position - mf.position, mf.heading) < -0.25f;
  *choice = Choice(behind && Dot(mf.heading, ms.heading) > 0.7f && ms.speedMagnitude > mf.speedMagnitude ? 0 : 1);
}

void SpeedFactorCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* o = Owner(i);
  if (!o || !o->GetMotion()) return;
  *choice = Choice(o->GetMotion()->surfaceSpeedFactor > 1.0001f ? 1 : 0);
}

void InPathCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  CGameObject* o = ValueObject(value);
  CGameObject* owner = Owner(i);
  if (!o || !owner || !o->GetMotion()) return;
  const CVector d = Position(o) - Position(owner);
  const float l2 = Dot(d, d);
  // l2 * (1 - c * c) is the squared distance from the owner to the line along the object's
  // heading, so 2.2 allows about 1.5 units. For an offset of (3, 4) and a heading along x, c is
  // 0.6 and the result 16, which is outside. Squaring c makes ahead and behind count alike.
  const float c = l2 > 0 ? Dot(d * (1.0f / std::sqrt(l2)), o->GetMotion()->heading) : 0;
  *choice = Choice(l2 * (1 - c * c) < 2.2f ? 0 : 1);
}

void ReceiverReadyCheck(Interactor* i, const Instruction& in, int16_t* choice, uint32_t value) {
  // Keeping 16 bits turns -1 into 65535, so the test for 0 to 3 refuses it.
  const uint32_t id = static_cast<uint32_t>(SelectedSlot(value, Owner(i), &in)) & 0xFFFF;
  auto* receiver = id <= 3 ? dynamic_cast<CDromer*>(ObjectAt(static_cast<int>(id))) : nullptr;
  if (!receiver) {
    AppErrorf(&theApp, "Fatal failure to initialize the receiver of a pass!");
    return;
  }
  *choice = Choice(Distance2(static_cast<int>(id), Id(i)) >= 17500 || receiver->unavailable != 0 ? 1 : 0);
}

// ---- objects by value or parameter

void RatingAtLeastCheck(Interactor* i, const Instruction& in, int16_t* choice, uint32_t value) {
  CGameObject* o = IsCollision(i) ? ObjectAt(ColObjToObject(i->GetSecondId())) : ValueObject(value);
  // The parameter is the rating's number; one outside the table leaves `choice` unwritten.
  const int32_t p = Parameter(in);
  if (!o || p < 0 || p >= kRatingCount) return;
  *choice = Choice(Rating(o, p) >= 10 ? 1 : 2);
}

void RatingScaledBranch(Interactor* i, const Instruction& in, int16_t* choice, uint32_t) {
  // Branch 0 carries the parameter as its first word, so the answer is kept between 1 and the last
  // branch, k.
  const int k = Count(in) - 2;
  // The rating is spread over k as if it ran to 10: with 6 cells k is 4, and a rating of 7 gives
  // 2.8, cut to 2.
  int c = static_cast<int>(Rating(Owner(i), Parameter(in)) * static_cast<float>(k) * 0.1f);
  *choice = Choice(std::max(1, std::min(k, c)));
}

void NearObject54Check(Interactor*, const Instruction& in, int16_t* choice, uint32_t value) {
  // The value names the object, while the parameter is the distance in plain units; at the limit
  // still counts as near.
  CGameObject* o = ValueObject(value);
  CGameObject* extra = ObjectAt(kExtraHolderA);
  if (!o || !extra) return;
  *choice = Choice(static_cast<float>(Parameter(in)) >= Length(Position(o) - Position(extra)) ? 1 : 2);
}

void NearValueObjectCheck(Interactor* i, const Instruction& in, int16_t* choice, uint32_t value) {
  CGameObject* o = ValueObject(value);
  if (!o) return;
  // Unlike the check on object 54, this one compares the squared distance, so a parameter of 100
  // means 10 units.
  const CVector d = Position(Owner(i)) - Position(o);
  *choice = Choice(static_cast<float>(Parameter(in)) >= Dot(d, d) ? 1 : 2);
}

void NotDuckingCheck(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  const int32_t second = i ? i->GetSecondId() : -1;
  CGameObject* o = second >= 0 ? ObjectAt(ColObjToObject(second)) : nullptr;
  // A missing object, player or assembly counts as not ducking and gives 1.
  const CAnimAssembly* playing = o && o->animPlayer ? o->animPlayer->current : nullptr;
  *choice = Choice(playing && std::strcmp(playing->name, "AA_QuikDuck") == 0 ? 0 : 1);
}

void ObjectOutCheck(Interactor*, const Instruction& in, int16_t* choice, uint32_t) {
  // In a started network game the answer is 2 whatever the object's state.
  if (NetSetupState.started) {
    *choice = 2;
    return;
  }
  const int32_t p = Parameter(in);
  CGameObject* o = p >= 0 && p < kObjectSlots ? ObjectAt(p) : nullptr;
  if (!o) return;
  auto* dromer = dynamic_cast<CDromer*>(o);
  // Either the dromer's own unavailable mark or a health of 0 is enough.
  const bool out = (dromer && dromer->unavailable != 0) || Rating(o, kDamageRating) == 0;
  *choice = Choice(out ? 1 : 2);
}

void ExtraHoldersNear52(Interactor*, const Instruction&, int16_t* choice, uint32_t) {
  auto near = [](int a, int b) { return ObjectAt(a) && ObjectAt(b) && Distance(a, b) <= 10; };
  const int H = near(52, kExtraHolderA) + near(52, kExtraHolderB);
  const int I = 1 + near(kExtraHolderA, kExtraHolderB);
  *choice = Choice(H < I ? 0 : I < H ? 1 : rand() & 1);
}

void ExtraHoldersNearOwner(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  const int a = Id(i);
  bool near[2] = {};
  for (int k = 0; k < 2; ++k) {
    const int slot = k ? kExtraHolderB : kExtraHolderA;
    CGameObject* x = ObjectAt(slot);
    if (!x || Distance(slot, a) > 10) continue;
    // A drawn holder in reach settles it at 2, even if the other was already found near and not
    // drawn.
    if ((x->flags & kObjectNotDrawn) == 0) {
      *choice = 2;
      return;
    }
    // Only holders that are not drawn get here; if both do, a coin toss picks one.
    near[k] = true;
  }
  *choice = Choice(near[0] && near[1] ? rand() & 1 : near[0] ? 0 : near[1] ? 1 : 3);
}

// ---- the dromer's own state

void FinisherKind(Interactor* i, const Instruction&, int16_t* choice, uint32_t) {
  auto* d = dynamic_cast<CDromer*>(Owner(i));
  // An owner that is no dromer gives -1, which falls through to branch 0.
  const int f = d ? d->finisher : -1;
  *choice = Choice(f == 6 ? 3 : f >= 33 && f <= 39 ? 1 : f == 54 ? 2 : 0);
}

namespace {
void Flag(Interactor* i, const Instruction& in, int16_t* choice, bool second) {
  auto* d = dynamic_cast<CDromer*>(Owner(i));
  if (!d) return;
  // A reference, so the writing form changes the dromer itself.
  int16_t& flag = second ? d->flagB : d->flagA;
  // A plain word after cell 0 is a value to store, and `choice` is then left unwritten; an
  // instruction there is a branch, so the flag is read instead.
  if (Count(in) > 1 && !in.arguments[1].IsInstruction()) {
    flag = static_cast<int16_t>(in.arguments[1].value);
    return;
  }
  *choice = Choice(flag != 0 ? 1 : 0);
}
}  // namespace

void FlagA(Interactor* i, const Instruction& in, int16_t* choice, uint32_t) { Flag(i, in, choice, false); }
void FlagB(Interactor* i, const Instruction& in, int16_t* choice, uint32_t) { Flag(i, in, choice, true); }

// ---- a check taken

void TakeHit(Interactor* i, const Instruction& in, int16_t* choice, uint32_t value) {
  auto* o = dynamic_cast<CDromer*>(Owner(i));
  // The last branches have fixed meanings counted from the end: k - 2 for no reaction and k - 3
  // for health gone. The reactions below run up to 24, so 28 cells are needed to keep the two
  // apart from them.
  const int k = Count(in);
  const int h = i ? i->GetMessageData() : -1;
  const int type = static_cast<int32_t>(value);
  CGameObject* hitter = h >= 0 && h < kObjectSlots ? ObjectAt(h) : nullptr;
  if (!o || !o->GetMotion()) return;
  CRatings& r = o->ratings;
  // For these pairs of sender and type no health is taken here; the answer only tells whether some
  // is left.
  if ((h == 6 && type == 6) || (h == 54 && type == 54) || (h == type && h >= 33 && h <= 39)) {
    *choice = Choice(r.GetRating(kDamageRating) > 0 ? k - 2 : k - 3);
    return;
  }
  // An immunity rating other than 0 blocks all types but 6 and 7.
  const bool exposed = r.GetRating(kImmunity) == 0 || type == 6 || type == 7;
  // Distance2 is squared, so a hitter more than 10 units away has no effect.
  if (!hitter || !hitter->GetMotion() || Distance2(h, o->GetIndex()) > 100 || !exposed) {
    *choice = Choice(k - 2);
    return;
  }
  const CRatings& hr = *RatingsOf(hitter);
  const float A = hr.GetScaledRating(kChecking) + hr.GetScaledRating(kWeightClass);
  // The defender's weight counts for more the healthier it is: a health of 50 multiplies it by
  // 1.5.
  const float D = r.GetScaledRating(kWeightClass) * (1 + r.GetRating(kDamageRating) * 0.01f);
  CVector d = Position(hitter) - Position(o);
  const float l = Length(d);
  // Two players at the same spot leave d at zero, so front and side are 0 and the hit is taken as
  // from behind on the right.
  if (l > 0) d = d * (1.0f / l);
  const CVector heading = o->GetMotion()->heading;
  const float front = Dot(heading, d);
  // Positive when the hitter stands to the left of the heading.
  const float side = heading.x * d.y - heading.y * d.x;
  const float diff = A - D;
  // Sorts the hitter's advantage into four bands that set the loss: type 1 takes 10, 12, 14 or 16
  // health, types 2 to 5 take 4, 6, 8 or 10.
  const int band = diff < -7 ? 0 : diff < -1 ? 1 : diff < 5 ? 2 : 3;
  // Types 6 and 7 keep this 0, so they cause a reaction without a loss.
  float change = 0;
  if (type == 0) change = -4;
  else if (type == 1) change = -10.0f - 2.0f * static_cast<float>(band);
  else if (type >= 2 && type <= 5) change = -4.0f - 2.0f * static_cast<float>(band);
  // Stopping at 0 is what lets the equality test below catch a loss larger than what was left.
  r.SetRating(kDamageRating, std::max(0.0f, r.GetRating(kDamageRating) + change));
  if (r.GetRating(kDamageRating) == 0) {
    *choice = Choice(k - 3);
    if (type == 0 || type == 1) o->finisher = kFinishedByCheck;
    return;
  }
  // Values of exactly 0 count as behind and as right.
  const int behind = front <= 0 ? 1 : 0, right = side <= 0 ? 1 : 0;
  int c = k - 2;
  if (type < 0 || type > 7) {
    c = k - 2;
  } else if (A + 2 > D) {
    // The hitter is less than 2 short of the defender or stronger: the reactions are 0 to 11.
    switch (type) {
      case 0: c = behind; break;
      // A hit within 60 degrees of straight ahead gives 4, one from behind 5, and one from the
      // side 2 or 3.
      case 1: c = front > 0.5f ? 4 : behind ? 5 : 2 + right; break;
      case 2: case 3: c = 6 + behind; break;
      case 4: case 5: c = 8 + behind; break;
      default: c = 10 + behind; break;
    }
  } else {
    // The defender is stronger by 2 or more: apart from type 0, which shares its branches with the
    // other table, the reactions are 12 to 24.
    switch (type) {
      case 0: c = behind; break;
      case 1: c = behind ? 14 : 12 + right; break;
      case 2: case 3: c = front > 0 ? 15 : 16 + right; break;
      case 4: case 5: c = front > 0.5f ? 20 : behind ? 21 : 18 + right; break;
      default: c = behind ? 24 : 22 + right; break;
    }
  }
  *choice = Choice(c);
}

// ---- swept contacts, in the first object's frame (y up)

namespace {
// A pair to be tested, with all vectors in the frame of f. Unless ok is set, the pair is
// incomplete and the vectors mean nothing.
struct Contact {
  bool ok = false;
  CGameObject* f = nullptr;
  CGameObject* m = nullptr;
  CVector p, dF, dM;
  float R = 0;
};

// The leading :: reaches the global function of the same name, which this one would otherwise
// hide.
CVector IntoFrame(CGameObject* f, const CVector& v) { return ::IntoFrame(f->worldTransform, v); }

// The movement since the previous position; an object without motion counts as standing still.
CVector Step(CGameObject* o) {
  CMotion* m = o->GetMotion();
  return m ? m->position - m->previousPosition : CVector{};
}

// The two objects of a swept test; none from a message interactor unless the test
// takes its message form.
Contact Meet(Interactor* i, uint32_t value, bool messageForm) {
  Contact c;
  if (!i) return c;
  if (IsCollision(i)) {
    c.f = BubbleOwner(i->GetFirstId());
    if (!c.f) return c;
    c.m = BubbleOwner(i->GetSecondId());
    if (!c.m) return c;
    // BubbleOwner has already checked this id, so the table can be indexed directly. In the
    // message form R stays 0.
    c.R = theSceneman->bubbleTable[i->GetSecondId()]->radius;
  } else if (messageForm) {
    c.f = i->GetOwner();
    c.m = ValueObject(value);
  }
  if (!c.f || !c.m) return c;
  const CTransform& w = c.f->worldTransform;
  // The origin is subtracted before the change of frame because IntoFrame is also used for plain
  // directions; the two steps below are differences and need no origin.
  const CVector origin{w.M(0, 3), w.M(1, 3), w.M(2, 3)};
  c.p = IntoFrame(c.f, c.m->GetRootPosition() - origin);
  c.dF = IntoFrame(c.f, Step(c.f));
  c.dM = IntoFrame(c.f, Step(c.m));
  c.ok = true;
  return c;
}

CBoxRecord Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  CBoxRecord b;
  b.minX = x0, b.minY = y0, b.minZ = z0, b.maxX = x1, b.maxY = y1, b.maxZ = z1;
  return b;
}

// Only the first component's box stands for the object.
CBoxRecord ModelBox(CGameObject* f) {
  BoundingBox bb;
  if (f->components && f->componentCount > 0) f->components[0].GetBoundingBox(bb);
  return Box(bb.minimum[0], bb.minimum[1], bb.minimum[2], bb.maximum[0], bb.maximum[1], bb.maximum[2]);
}

// The height is given by two offsets from p, so a box can sit above, below or around the point.
CBoxRecord Around(const CVector& p, float hx, float y0, float y1, float hz) {
  return Box(p.x - hx, p.y + y0, p.z - hz, p.x + hx, p.y + y1, p.z + hz);
}

bool BoxesMeet(const Contact& c, const CBoxRecord& f, const CBoxRecord& m) {
  return SweptBoxesMeet(f, c.dF, c.dM, m) != 0;
}

void PostContact(Interactor* i, int16_t* choice, uint32_t value, float postRadius) {
  const Contact c = Meet(i, value, true);
  if (!c.ok) {
    // An incomplete pair answers no contact for a message, while a collision leaves `choice`
    // unwritten.
    if (i && !IsCollision(i)) *choice = 1;
    return;
  }
  CCylinderRecord post;
  post.radius = postRadius;
  post.height = 10;
  CCylinderRecord body;
  // The moving object is a cylinder of radius 1 and height 4 at its root; the post is 10 high with
  // the radius the caller gives.
  body.x = c.p.x, body.y = c.p.y, body.z = c.p.z, body.radius = 1, body.height = 4;
  *choice = Choice(SweptCylindersMeet(post, c.dF, c.dM, body) ? 0 : 1);
}
}  // namespace

void BoxContactA(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  // The message form is off, so a message interactor always gets 1.
  const Contact c = Meet(i, value, false);
  if (!c.ok) {
    if (i && !IsCollision(i)) *choice = 1;
    return;
  }
  *choice = Choice(BoxesMeet(c, ModelBox(c.f), Around(c.p, 0.5f, -2, 2, 0.5f)) ? 0 : 1);
}

void GoalBoxContact(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  const Contact c = Meet(i, value, false);
  if (!c.ok) {
    if (i && !IsCollision(i)) *choice = 1;
    return;
  }
  // Nine wide, five high and three deep in the first object's frame. The mover is a cube whose
  // half side is its bubble's radius.
  const CBoxRecord mouth = Box(-4.5f, 0, -1.5f, 4.5f, 5, 1.5f);
  *choice = Choice(BoxesMeet(c, mouth, Around(c.p, c.R, -c.R, c.R, c.R)) ? 0 : 1);
}

void PostContactA(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) { PostContact(i, choice, value, 1.0f); }
void PostContactB(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) { PostContact(i, choice, value, 0.5f); }

void GoalFrameContact(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  const Contact c = Meet(i, value, false);
  if (!c.ok) {
    if (i && !IsCollision(i)) *choice = 1;
    return;
  }
  // Much slimmer than the bubble: a radius of 1 gives a box 0.5 wide and 2 high, standing on the
  // root position.
  const CBoxRecord mover = Around(c.p, 0.25f * c.R, 0, 2 * c.R, 0.25f * c.R);
  // Two uprights one unit wide and a bar across them from height 10 to 11.
  const CBoxRecord frame[3] = {Box(3.5f, 0, -0.5f, 4.5f, 10, 0.5f), Box(-4.5f, 0, -0.5f, -3.5f, 10, 0.5f),
                               Box(-4.5f, 10, -0.5f, 4.5f, 11, 0.5f)};
  // The frame is tested before the opening, so a mover that touches both answers 0.
  for (const CBoxRecord& b : frame)
    if (BoxesMeet(c, b, mover)) {
      *choice = 0;
      return;
    }
  // A thin sheet across the opening, between the uprights and below the bar; meeting it without
  // the frame gives 2.
  const CBoxRecord inner = Box(-3.5f, 0, -0.0416667f, 3.5f, 10, 0.0416667f);
  *choice = Choice(BoxesMeet(c, inner, mover) ? 2 : 1);
}

void BodyContact(Interactor* i, const Instruction&, int16_t* choice, uint32_t value) {
  const Contact c = Meet(i, value, false);
  if (!c.ok) {
    if (i && !IsCollision(i)) *choice = 2;
    return;
  }
  Plan* plan = c.m->GetPlan();
  // A flying object gives 2 even when the boxes meet.
  const bool flying = plan && plan->currentBehavior && plan->currentBehavior->behaviorClass == kFlyBehaviour;
  // The mover's box reaches from its root position 4 units down. On contact, a speed above 35 per
  // second gives 1 and a slower one 0.
  if (!BoxesMeet(c, ModelBox(c.f), Around(c.p, 0.5f, -4, 0, 0.5f)) || flying) {
    *choice = 2;
    return;
  }
  *choice = Choice(c.m->GetMotion() && c.m->GetMotion()->speedMagnitude * FrameRate() > 35 ? 1 : 0);
}
