// Rok possession, kicks, passes and the hit reactions.
#include "plans/RokActions.h"

#include <bit>
#include <cmath>

#include "graphics/Camera.h"
#include "host/crt.h"
#include "plans/Behavior.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/PlanWords.h"
#include "plans/Primitives.h"
#include "plans/Selectors.h"
#include "shell/AppErrors.h"
#include "world/Bubble.h"
#include "world/ControlProcesses.h"
#include "world/GameObject.h"
#include "world/MatchLog.h"
#include "world/MotionProcesses.h"
#include "world/ObjectKinds.h"
#include "world/Process.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {
constexpr int kMainCameraSlot = 9;
constexpr int kOldHolderMessage = 2;
constexpr int kNewHolderMessage = 3;
constexpr int kKickedMessage = 9;
constexpr int kChangedHandsMessage = 11;
constexpr int kControlledHitMessage = 12;
constexpr int kHitAnimSecondMessage = 17;
constexpr int kKnockedHardMessage = 18;
constexpr int kHitAnimMessage = 28;
constexpr int kLowShotMessage = 65;
constexpr int kShotAtMessage = 80;
constexpr int kSameTeamCommentary = 117;
constexpr int kOtherTeamCommentary = 118;
constexpr int kSpinType = 17;
// Half a turn in radians.
constexpr float kSpinAngle = 3.14159274f;
constexpr float kStealReach = 7.5f;
// Serves two tests in CollisionResponse: the hard-knock message to the rok and the hit animation
// of a moving body.
constexpr float kReactionThreshold = 0.7f;

// Rating numbers of the team files.
constexpr int kWeightClass = 0;
constexpr int kShotPower = 5;
constexpr int kOffensiveAbility = 8;
constexpr int kLongShotEnable = 9;
constexpr int kCatchingAbility = 13;  // a goalie's

CGameObject* ObjectAt(int slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }

// The interactor decides when there is one; the behaviour is asked only without it. Null when
// neither leads to an owner.
CGameObject* OwnerOf(ActionSource source) {
  if (source.interactor) return source.interactor->GetOwner();
  return source.behavior ? source.behavior->owner : nullptr;
}

// A missing argument reads as 0, and so as 0.0 through Real; callers for whom that matters ask Has
// first.
uint32_t Word(const Instruction& in, int k) { return k < in.ArgumentCells() ? in.arguments[k].value : 0; }
bool Has(const Instruction& in, int k) { return k < in.ArgumentCells(); }
float Real(const Instruction& in, int k) { return std::bit_cast<float>(Word(in, k)); }

// Zero without a scene, so code that divides by it must test it, as GoalieMeetShot and Bounce do.
float FrameTime() { return theSceneman ? theSceneman->frameTime : 0.0f; }
float Length(const CVector& v) { return std::sqrt(Dot(v, v)); }
// The unit vector along v; zero for a zero v, so that nothing becomes NaN.
CVector Unit(const CVector& v) {
  const float l = Length(v);
  return l > 0 ? v * (1.0f / l) : CVector{};
}
// Callers divide by 32767, the largest value of rand in the Windows C runtime, to get 0 to 1.
float Draw() { return static_cast<float>(rand()); }

// A negative message id marks an interactor whose two ids are read as bubbles; the hit and bounce
// actions otherwise find their objects through arguments and owner.
bool IsCollisionForm(Interactor* interactor) { return interactor && interactor->GetMessageId() < 0; }

// The owner of a bubble in the world's table; null, after the error box, for none.
CGameObject* BubbleOwner(int32_t id) {
  // The range is tested before the table is indexed, so an id of -1 ends in the error branch.
  CBoundBubble* b = theSceneman && id >= 0 && id < kBubbleIds ? theSceneman->bubbleTable[id] : nullptr;
  if (!b || !b->owner) {
    AppErrorf(&theApp, "ERROR: GetColObjPtr: NULL Pointer\n");
    return nullptr;
  }
  return b->owner;
}

// The object a message-form argument names: a slot, or the message value for
// _MESSAGE_DATA_; null outside the table or for an empty slot.
CGameObject* NamedObject(const Instruction& in, int k, uint32_t value, CGameObject* owner) {
  uint32_t w = Word(in, k);
  // The message value is put in before SelectedSlot runs, so it may itself be a selector and not
  // just a plain slot.
  if (w == MESSAGE_DATA) w = value;
  const int32_t slot = SelectedSlot(w, owner, &in);
  return slot >= 0 && slot < kObjectSlots ? ObjectAt(slot) : nullptr;
}

void Post(int slot, int message, int value) {
  if (CGameObject* o = ObjectAt(slot)) o->PostMessage1(message, value);
}

int Controlled() { return theSceneman ? theSceneman->controlledSlot : -1; }

CRatings& Ratings(CGameObject* o) { return *RatingsOf(o); }

void Log(const char* event, int by = -1) {
  if (theSceneman) theSceneman->LogMatchEvent(event, by);
}

// One goalie a side: the lowest bit of a player's slot tells the teams apart.
bool IsGoalie(int slot) { return slot == 4 || slot == 5; }

// A goalie that stops or gathers the rok while a shot is away: the match log calls it a
// save, once for that shot.
void LogSave(int goalie, CGameObject* rok) {
  if (!theSceneman || !theSceneman->shotUnstopped) return;
  // Cleared before logging, so a second touch of the same shot logs nothing until KickRok sets it
  // again.
  theSceneman->shotUnstopped = false;
  LogMatchEventWith("save", "by=%d speed=%.2f", goalie, Length(rok->GetMotion()->velocity));
}

Behavior* CurrentBehavior(CGameObject* o) {
  Plan* plan = o ? o->GetPlan() : nullptr;
  return plan ? plan->currentBehavior : nullptr;
}

// Takes a spin process from the pool and binds it to the object's current behaviour. Without a
// pool the object simply doesn't spin.
void StartSpin(CGameObject* q) {
  CProcessPool* pool = IDTable.ProcessPool(kSpinType);
  if (!pool) return;
  auto* spin = static_cast<CSpinDecay*>(pool->Acquire());
  spin->Init(q, CurrentBehavior(q));
  spin->SetAngle(kSpinAngle);
  spin->Attach();
}

// The row from the mover's speed against its base speed; 0 without a base speed.
int SpeedRow(const CMotion& m) {
  // Half the base speed gives row 2, the base speed row 4, and anything faster stays at 4, the
  // last row of HitAnimTable.
  if (m.baseSpeed == 0) return 0;
  const float row = m.speedMagnitude / m.baseSpeed * 4.0f;
  return row > 4 ? 4 : static_cast<int>(row);
}

// Leaves out the second animation message. Zero doesn't: ReactToHit passes 0 and that message is
// posted.
constexpr int kNoSecondAnim = -1;

// The hit reaction of a struck dromer: the row and column kept, its animations asked
// for, and the event receiver told when it is the controlled player.
void PlayHitReaction(CGameObject* q, int row, int column, int16_t anim, int secondAnim) {
  // One pair shared by all players, so each new reaction overwrites the last.
  hitRow = static_cast<int16_t>(row);
  hitColumn = static_cast<int16_t>(column);
  q->PostMessage1(kHitAnimMessage, anim);
  if (secondAnim != kNoSecondAnim) q->PostMessage1(kHitAnimSecondMessage, secondAnim);
  if (q->GetIndex() == Controlled()) Post(kEventReceiverSlot, kControlledHitMessage, q->GetIndex());
}

// The column tells on which side v lies in the x-y plane: heading (1,0,0) with v (0,1,0) has a
// positive z and gives 3. The other side, or v in line with the heading, gives 4.
void ReactToHit(CGameObject* q, const CVector& v) {
  const CMotion& m = *q->GetMotion();
  const int row = SpeedRow(m), column = Cross(m.heading, v).z > 0 ? 3 : 4;
  PlayHitReaction(q, row, column, HitAnimTable[row][column], 0);
}

void HitCommentary(CGameObject* a, CGameObject* b) {
  // Speaks for about one hit in five.
  if (rand() % 5 != 0 || !theSceneman) return;
  const int ia = a->GetIndex(), ib = b->GetIndex();
  if ((ia & 1) == (ib & 1)) {
    Post(kEventReceiverSlot, kSameTeamCommentary, ia & 1 ? theSceneman->defaultAwayIndex : theSceneman->defaultHomeIndex);
  } else {
    const bool away = rand() & 1;
    Post(kEventReceiverSlot, kOtherTeamCommentary, away ? theSceneman->defaultAwayIndex : theSceneman->defaultHomeIndex);
  }
}

// One side of a body check, measured before either response, so that the second response isn't fed
// values the first has changed.
struct Body {
  CGameObject* object;
  float strength;
  bool still;
  int sector;
  float speed;
};

// Changes the velocity of a only; BodyCheck calls it twice with the roles swapped. h is the dot
// product of the headings, so for unit headings 1 - h runs from 0 side by side to 2 head-on.
void CollisionResponse(const Body& a, const Body& b, float h) {
  CMotion& ma = *a.object->GetMotion();
  const CMotion& mb = *b.object->GetMotion();
  const float t = FrameTime();
  const CVector d = Unit(ma.position - mb.position);
  // Takes out the part of the heading along the line between the bodies, so a slides past b. If it
  // heads straight along that line, nothing is left and it stops.
  const CVector v = (ma.heading - d * Dot(ma.heading, d)) * a.speed;
  // A controlled player who is almost standing keeps the velocity he had.
  if (!(a.object->GetIndex() == Controlled() && a.speed < 0.05f && Length(v) < 0.15f)) ma.velocity = v;
  // HitSector gives 0 to 7 but the table has seven columns; 7 and 0 are the two halves of the
  // rear, so they share column 0.
  const int sectorA = a.sector == 7 ? 0 : a.sector, sectorB = b.sector == 7 ? 0 : b.sector;
  float reaction = 0;
  // In both branches k comes from the stronger body and the message names the weaker one. With
  // b.strength 14, a base speed of 10 and h 0, k is 14 / 70 * 2.5 = 0.5, below the threshold.
  if (b.strength >= a.strength) {
    const float k = mb.baseSpeed == 0 ? 0 : b.strength / (7 * mb.baseSpeed) * (1 - h) * 2.5f;
    reaction = k;
    if (k > kReactionThreshold) Post(kRokSlotId, kKnockedHardMessage, a.object->GetIndex());
  } else {
    const float k = ma.baseSpeed == 0 ? 0 : a.strength / (7 * ma.baseSpeed) * (1 - h) * 2.5f;
    // The stronger body reacts less, in proportion to its own speed: standing still it gets 0.
    reaction = ma.baseSpeed == 0 ? 0 : k / ma.baseSpeed * a.speed * 0.7f;
    if (k > kReactionThreshold) Post(kRokSlotId, kKnockedHardMessage, b.object->GetIndex());
  }
  // Keeps the row within the five of the table.
  if (reaction > 4) reaction = 4;
  if (b.strength * t == 0) return;
  // A standing body struck by a moving one uses the last row whatever the strengths: first the
  // column of its own sector, then that of the other's.
  if (a.still && !b.still) {
    a.object->PostMessage1(kHitAnimMessage, HitAnimTable[4][sectorA]);
    a.object->PostMessage1(kHitAnimSecondMessage, HitAnimTable[4][sectorB]);
    HitCommentary(a.object, b.object);
  } else if (reaction > kReactionThreshold) {
    // The fraction is cut off: 0.8 uses row 0 and 2.6 row 2.
    const int16_t e = HitAnimTable[static_cast<int>(reaction)][sectorA];
    a.object->PostMessage1(kHitAnimMessage, e);
    a.object->PostMessage1(kHitAnimSecondMessage, e);
    HitCommentary(a.object, b.object);
  }
}

float ComponentSum(const CVector& v) { return v.x + v.y + v.z; }
}  // namespace

// The slot kept in the attach record that TakeRok linked; -1 when the rok is free or absent.
int RokHolder() {
  CGameObject* rok = ObjectAt(kRokSlotId);
  CMotion* m = rok ? rok->GetMotion() : nullptr;
  return m && m->attachment ? m->attachment->slot : -1;
}

// Sorts the direction from a to b into eight sectors by its angle to a's heading, with limits at
// 20, 90 and 135 degrees. One side counts 3 to 0 from front to rear, the other 4 to 7; dead ahead
// gives 4 and dead behind 7. Both objects must have a motion.
int HitSector(CGameObject* a, CGameObject* b) {
  const CMotion& ma = *a->GetMotion();
  const CVector d = Unit(b->GetMotion()->position - ma.position);
  const float x = Dot(ma.heading, d);
  const int base = x < -0.707f ? 0 : x < 0 ? 1 : x < 0.9396926f ? 2 : 3;
  return ma.heading.x * d.y - ma.heading.y * d.x > 0 ? base : 7 - base;
}

// The box is its low corner followed by its high corner; y isn't looked at. For kFrameBox, (0,2,3)
// gives (0,0,1) and (6,2,0) gives (1,0,0). Off a corner the normal points away from the frame's
// origin, so (6,2,8) gives (0.6,0,0.8).
CVector BoxNormal(const float box[6], const CVector& p) {
  if (box[0] <= p.x && p.x <= box[3]) return CVector{0, 0, p.z < box[5] ? -1.0f : 1.0f};
  if (box[2] <= p.z && p.z <= box[5]) return CVector{p.x < box[3] ? -1.0f : 1.0f, 0, 0};
  return Unit(CVector{p.x, 0, p.z});
}

// ---- possession

uint32_t TakeRok(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  // Links the owner to the attach record of a bubble, whose slot is then the holder. The bubble
  // comes from argument 1, else from the interactor's first id, else from the message value.
  CGameObject* owner = OwnerOf(source);
  CMotion* motion = owner ? owner->GetMotion() : nullptr;
  if (!motion) return 0;
  int32_t bubble = -1;
  if (Has(in, 1)) {
    bubble = static_cast<int32_t>(Word(in, 1));
  } else {
    bubble = source.interactor ? source.interactor->GetFirstId() : -1;
    if (bubble < 0) bubble = ColObjIndex(static_cast<int32_t>(value));
  }
  const bool isRok = owner->GetIndex() == kRokSlotId;
  // Must come before the new link is made, as the old holder's slot is known only through the old
  // one.
  if (isRok && motion->attachment) Post(motion->attachment->slot, kOldHolderMessage, 0);
  CBoundBubble* b = theSceneman && bubble >= 0 && bubble < kBubbleIds ? theSceneman->bubbleTable[bubble] : nullptr;
  if (!b || !b->attach) {
    AppErrorf(&theApp, "ERROR: GetColObjPtr: NULL Pointer\n");
    return 0;
  }
  CAttachRecord* record = b->attach.get();
  record->bubbleId = static_cast<int16_t>(bubble);
  // The record still belongs to the bubble; the motion only points at it, and ReleaseRok just
  // clears the pointer.
  motion->attachment = record;
  const int32_t holder = record->slot;
  if (auto* rok = dynamic_cast<CRok*>(owner); rok && isRok) {
    Post(holder, kNewHolderMessage, 0);
    // The previous holder is saved before lastHolder is overwritten. Odd slots have a second pair:
    // a take by 1 after 3 leaves 3 in holderBefore and lastOddPrevious, and 1 in lastHolder and
    // lastOddHolder.
    rok->holderBefore = rok->lastHolder;
    if (rok->lastHolder & 1) rok->lastOddPrevious = rok->lastHolder;
    rok->lastHolder = holder;
    if (holder & 1) rok->lastOddHolder = holder;
    Post(kEventReceiverSlot, kChangedHandsMessage, 0);
    if (IsGoalie(holder)) LogSave(holder, rok);  // gathered: the save, then the take
    // A take by anyone ends the shot, so a later touch by a goalie isn't logged as its save.
    if (theSceneman) theSceneman->shotUnstopped = false;
    Log("take");
  } else if (auto* mine = dynamic_cast<CMine*>(owner); mine && owner->GetIndex() == kExtraHolderA) {
    mine->holderBefore = mine->lastHolder;
    mine->lastHolder = holder;
  }
  return 0;
}

uint32_t ReleaseRok(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CGameObject* owner = OwnerOf(source);
  // Only the link is cut: no message goes out, and the rok's record of its last holders stays.
  if (CMotion* m = owner ? owner->GetMotion() : nullptr) m->attachment = nullptr;
  return 0;
}

// Chooses 0 when the rok is free or the steal succeeds, and 1 when the holder keeps it. While the
// rok is held, a choice already made is left alone.
void StealCheck(Interactor* interactor, const Instruction&, int16_t* choice, uint32_t) {
  CGameObject* rok = interactor ? interactor->GetOwner() : nullptr;
  CMotion* rm = rok ? rok->GetMotion() : nullptr;
  if (!rm || !rm->attachment) {
    *choice = 0;
    return;
  }
  if (*choice >= 0) return;
  const int32_t first = interactor->GetFirstId();
  CGameObject* challenger = ObjectAt(ColObjToObject(first));
  CGameObject* holder = ObjectAt(rm->attachment->slot);
  CBoundBubble* bubble = theSceneman && first >= 0 && first < kBubbleIds ? theSceneman->bubbleTable[first] : nullptr;
  *choice = 1;
  // The choice is 1 by now, so a missing object or bubble means no steal.
  if (!challenger || !holder || !bubble || !challenger->GetMotion() || !holder->GetMotion()) return;
  CVector centre;
  bubble->GetCentre(centre);
  const CMotion& c = *challenger->GetMotion();
  const CMotion& h = *holder->GetMotion();
  const bool near = Length(centre - rm->position) < kStealReach;
  const bool rivals = (challenger->GetIndex() & 1) != (holder->GetIndex() & 1);
  // The angle helps the challenger: with unit headings his speed counts once when both run the
  // same way, 1.5 times at right angles and twice head-on. Head-on, 6 beats a holder's 11.
  const bool faster = (3 - Dot(c.heading, h.heading)) * c.speedMagnitude * 0.5f > h.speedMagnitude;
  if (near && rivals && faster) {
    *choice = 0;
    Log("steal");
  }
}

// ---- kicks and passes

uint32_t KickRok(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  // In a collision the kicked object is the second bubble's owner; otherwise it is the owner of
  // the action.
  CGameObject* k = IsCollisionForm(source.interactor) ? ObjectAt(ColObjToObject(source.interactor->GetSecondId()))
                                                      : OwnerOf(source);
  CMotion* m = k ? k->GetMotion() : nullptr;
  if (!m || !theSceneman) return 0;
  const float t = FrameTime();
  // Players are only pushed: the heading is tilted up first, so the velocity taken from it, scaled
  // by argument 1, rises too.
  if (k->GetIndex() < 6) {
    m->heading.z += 10 * t;
    k->PostMessage1(kKickedMessage, 0);
    m->velocity = m->heading * Real(in, 1);
    return 0;
  }
  // From here on it is a shot, which needs a holder.
  if (k->GetControlMode() != 1 || !m->attachment) return 0;
  const int holderId = m->attachment->slot;
  CGameObject* holder = ObjectAt(holderId);
  auto* dromer = dynamic_cast<CDromer*>(holder);
  if (!holder) return 0;
  const int goal = dromer ? dromer->keptGoal : 0;
  const float b = fieldEllipsoid.b;
  const CVector& rok = m->position;
  const float targetY = goal == 8 ? -b - rok.y : b - rok.y;
  const CRatings& r = Ratings(holder);
  float power = 0;  // 0-100: the shot camera's charge, or the share of its strength a computer player put in
  if (holderId == Controlled()) {
    auto* camera = dynamic_cast<CCamera*>(ObjectAt(kShotCameraSlotId));
    if (!camera || !camera->GetMotion()) return 0;
    const CVector f = camera->GetMotion()->heading;
    // Level and square to the camera's heading: facing (0,1,0) it is (1,0,0), so a reticle right
    // of centre aims right.
    const CVector u{f.y, -f.x, 0};
    // The reticle spans 16 units each way with 0.5 as its centre, so reticleX 0.75 moves the
    // target 4 units along u.
    const CVector v = CVector{-rok.x, targetY, (0.5f - camera->reticleY) * 16 - rok.z - 10} +
                      u * ((camera->reticleX - 0.5f) * 16);
    if (holder->GetPosition().z < -45) Post(kMainCameraSlot, kLowShotMessage, 0);
    // Even an uncharged shot has half power: charge 0 gives 50 and charge 100 gives 100.
    const float P = (static_cast<float>(camera->charge) + 100) * 0.5f;
    const float D = Length(v);
    const bool longShot = r.GetRating(kLongShotEnable) != 0;
    // The base speed is per second; the shot's pace, like its lift and the goalie's
    // flight time in frames, is per frame.
    const float top = m->baseSpeed * t * (longShot ? 1.5f : 1.0f);
    // The distance within which a shot gets lift. Rating 5 at full charge reaches 10 * 100 *
    // 0.12333 + 30, about 153.
    const float R = longShot ? 2 * b : (r.GetRating(kShotPower) + 5) * P * 0.12333f + 30;
    // A shot with no distance or no pace leaves the rok as it was.
    if (D == 0) return 0;
    // The share of the way covered in one frame, so 1 / kk is the flight in frames. With P 100,
    // top 2 and D 160 it is 1.6 * 2 / 160 = 0.02, a flight of 50 frames.
    const float kk = (P * 0.015f + 0.1f) * top / D;
    if (kk == 0) return 0;
    // The lift is 16 * t * t for each frame of flight, the same term GoalieMeetShot adds to its
    // own jump. Out of reach there is none.
    m->velocity = CVector{v.x * kk, v.y * kk, v.z * kk + (R >= D ? 16 * t * t / kk : 0)};
    Post(goal, kShotAtMessage, 0);
    // For goal 8 this is slot 5, a goalie, who is told the flight time in whole frames.
    Post(goal - 3, kShotAtMessage, static_cast<int>(1 / kk));
    power = static_cast<float>(camera->charge);
  } else {
    const CVector direction = Unit(CVector{-rok.x, targetY, -rok.z});
    const float r1 = Draw();
    const float r2 = Draw();
    // Between 0.5 and 1, so a computer player's power is f times a second draw: f 1 with half the
    // range gives 50.
    const float f = 0.5f + r1 / 65534.0f;
    power = f * r2 / 32767.0f * 100;
    // The old speed is a factor of the new one, so it is read before being replaced. Ratings 8 and
    // 5 at half power give 40 * 0.5 + 10 = 30 times t.
    m->speedMagnitude =
        (r.GetRating(kOffensiveAbility) * r.GetRating(kShotPower) * f * r2 / 32767.0f + 10) * t * m->speedMagnitude;
    m->velocity = direction * m->speedMagnitude;
  }
  Log("kick");
  LogMatchEventWith("shot", "shooter=%d power=%.0f speed=%.2f", holderId, power, Length(m->velocity));
  // Opens the shot for LogSave; the first save or take closes it.
  theSceneman->shotUnstopped = true;
  return 0;
}

uint32_t PassRok(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = OwnerOf(source);
  CMotion* m = owner ? owner->GetMotion() : nullptr;
  if (!m) return 0;
  uint32_t id = 0;
  if (Has(in, 1))
    id = Word(in, 1) & 0xFFFF;
  else
    id = static_cast<uint32_t>(SelectedSlot(value, owner, &in)) & 0xFFFF;
  // Only slots 0 to 3 can receive. A selection of -1 has become 65535 through the mask and is
  // refused here too.
  CGameObject* receiver = id <= 3 ? ObjectAt(static_cast<int>(id)) : nullptr;
  if (!receiver || !receiver->GetMotion()) {
    AppErrorf(&theApp, "Fatal failure to initialize the receiver of a pass!");
    return 0;
  }
  const CVector heading = Unit(receiver->GetMotion()->position - m->position);
  const int self = owner->GetIndex();
  float speed = m->baseSpeed;
  if ((self == kRokSlotId || self == kExtraHolderB) && owner->GetControlMode() == 1 && m->attachment) {
    CGameObject* holder = ObjectAt(m->attachment->slot);
    // The holder's rating sets the pace of a held rok: a scaled rating of 5 gives (0.1 + 0.9) *
    // 100 = 100 a second, turned into a step per frame.
    const float power = holder ? Ratings(holder).GetScaledRating(kShotPower) : 0;
    speed = (power * 0.02f + 0.9f) * 100 * FrameTime();
  }
  // The speed is the motion's own: the fly that follows keeps it, whatever the holder's pace was.
  m->heading = heading;
  m->speedMagnitude = speed;
  m->velocity = heading * speed;
  // The behaviour the firing changes to flies the rok to the receiver.
  if (source.interactor && source.interactor->changeTarget < NO_BEH_CHANGE)
    if (Plan* plan = owner->GetPlan())
      if (Behavior* next = plan->GetBehavior(source.interactor->changeTarget))
        if (auto* fly = dynamic_cast<CFlyToward*>(next->processes[0])) fly->SetTargetObject(static_cast<int16_t>(id));
  if (self == kRokSlotId) Log("pass", m->attachment ? m->attachment->slot : -1);
  return 0;
}

// A high pass for the controlled player only: the owner must be the rok and he must hold it.
// Anything else leaves the motion untouched.
uint32_t LobRok(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CGameObject* owner = OwnerOf(source);
  CMotion* m = owner ? owner->GetMotion() : nullptr;
  if (!m || owner->GetIndex() != kRokSlotId || owner->GetControlMode() != 1 || !m->attachment ||
      m->attachment->slot != Controlled())
    return 0;
  CGameObject* holder = ObjectAt(m->attachment->slot);
  const float power = holder ? Ratings(holder).GetScaledRating(kShotPower) : 0;
  const float speed = (power * 0.04f + 0.8f) * 110 * FrameTime();
  // Tilts before scaling back to length 1, so the lob changes direction without adding speed:
  // (1,0,0) becomes about (0.89,0,0.45).
  m->heading.z += 0.5f;
  m->heading = Unit(m->heading);
  m->speedMagnitude = speed;
  m->velocity = m->heading * speed;
  Log("pass", m->attachment->slot);
  return 0;
}

uint32_t GoalieMeetShot(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = OwnerOf(source);
  CMotion* m = owner ? owner->GetMotion() : nullptr;
  if (!m || !theSceneman) return 0;
  // The frames left until the shot arrives. Zero is handled apart because T divides below; the
  // owner then just moves along its heading.
  const int T = static_cast<int32_t>(value);
  if (T == 0) {
    m->velocity = m->heading * (Has(in, 2) ? Real(in, 2) : 2.0f);
    return 0;
  }
  const int self = owner->GetIndex();
  // Odd slots see the reticle mirrored, so the sign turns x round and picks the other reference
  // point.
  const float s = self & 1 ? -16.0f : 16.0f;
  const CVector P = *FieldReferencePoint(s < 0 ? 9 : 8);
  CVector e{};
  if (self == 4 || self == 5) {
    const float x = 2 * Draw() / 32767 - 1;
    const float z = 2 * Draw() / 32767 - 1;
    CBoundBubble* b = theSceneman->bubbleTable[self == 4 ? 12 : 15];
    const float radius = b ? b->radius : 0;
    // A goalie's error in a random direction, smaller with a better rating and gone at 10. Rating
    // 5, T 20 and radius 4 give 0.1 * 0.5 * 4 = 0.2.
    e = Unit(CVector{x, 0, z}) * (2.0f / T) * (1 - Ratings(owner).GetRating(kCatchingAbility) * 0.1f) * radius;
  }
  auto* camera = dynamic_cast<CCamera*>(ObjectAt(kShotCameraSlotId));
  const float rx = camera ? camera->reticleX : 0.5f, ry = camera ? camera->reticleY : 0.5f;
  const float t = FrameTime();
  // Covers the way to the reticle's spot in T frames; y stays 0, so there is no move towards or
  // away from the shot. Without a camera the spot is the centre.
  CVector v{((rx - 0.5f) * s - m->position.x + P.x + e.x) / T, 0,
            e.z + ((0.5f - ry) * 16 - m->position.z + P.z) / T + T * t * t * 16};
  // Limits the climb to 22 units a second.
  if (t > 0 && v.z * (1 / t) > 22) v.z = 22 * t;
  m->velocity = v;
  return 0;
}

// ---- hits

namespace {
// Shared by DeflectHit and DampedHit: scales the struck object's velocity and, for players, starts
// the reaction.
uint32_t Hit(ActionSource source, const Instruction& in, uint32_t value, bool damped) {
  CGameObject* owner = OwnerOf(source);
  CGameObject* q = nullptr;
  // A negative factor throws the object back, by default at half its speed. Arguments are whole
  // percentages, so -80 means -0.8.
  float f = -0.5f;
  if (IsCollisionForm(source.interactor)) {
    q = BubbleOwner(source.interactor->GetSecondId());
    if (Has(in, 1)) f = static_cast<float>(static_cast<int32_t>(Word(in, 1))) * 0.01f;
  } else if (!damped) {
    q = NamedObject(in, 1, value, owner);
    if (Has(in, 2)) f = static_cast<float>(static_cast<int32_t>(Word(in, 2))) * 0.01f;
  }
  CMotion* m = q ? q->GetMotion() : nullptr;
  if (!m) return 0;
  CVector v = m->velocity * (damped ? 0.3f : f);
  if (!damped) {
    // Each component moves by at most half of this: at speed 8 the spread is 1 and the shift up to
    // 0.5 either way.
    const float spread = Length(v) * 0.125f;
    v.x += (Draw() / 32767 - 0.5f) * spread;
    v.y += (Draw() / 32767 - 0.5f) * spread;
    v.z += (Draw() / 32767 - 0.5f) * spread;
  }
  m->velocity = v;
  // A loose rok struck by a goalie counts as stopped.
  if (q->GetIndex() == kRokSlotId && !m->attachment && owner && IsGoalie(owner->GetIndex())) LogSave(owner->GetIndex(), q);
  if (q->GetIndex() >= 6) return 0;
  if (!damped) StartSpin(q);
  ReactToHit(q, v);
  return 0;
}
}  // namespace

uint32_t DeflectHit(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  return Hit(source, in, value, false);
}

// Works for collisions only: in the message form no object is looked up and nothing happens. The
// factor is a fixed 0.3, without scatter or spin.
uint32_t DampedHit(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  return Hit(source, in, value, true);
}

uint32_t BodyCheck(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  if (!IsCollisionForm(source.interactor)) return 0;
  CGameObject* s = BubbleOwner(source.interactor->GetSecondId());
  if (!s) return 0;
  CGameObject* o = BubbleOwner(source.interactor->GetFirstId());
  if (!o || !s->GetMotion() || !o->GetMotion()) return 0;
  const CMotion& ms = *s->GetMotion();
  const CMotion& mo = *o->GetMotion();
  // Bodies whose velocity sums nearly agree are left alone.
  if (std::fabs(ComponentSum(mo.velocity) - ComponentSum(ms.velocity)) < FrameTime()) return 0;
  auto strength = [](CGameObject* x) {
    // The small constant keeps a standing body of weight 0 from having no strength, which would
    // suppress the other's animation.
    return Ratings(x).GetScaledRating(kWeightClass) + 5 * x->GetMotion()->speedMagnitude + 0.001f;
  };
  const float h = Dot(ms.heading, mo.heading);
  const Body bs{s, strength(s), ComponentSum(ms.velocity) == 0, HitSector(s, o), ms.speedMagnitude};
  const Body bo{o, strength(o), ComponentSum(mo.velocity) == 0, HitSector(o, s), mo.speedMagnitude};
  CollisionResponse(bs, bo, h);
  CollisionResponse(bo, bs, h);
  if (s->GetIndex() == Controlled() || o->GetIndex() == Controlled())
    Post(kEventReceiverSlot, kControlledHitMessage, s->GetIndex());
  return 0;
}

// ---- bounces off goal frames and arena furniture

namespace {
constexpr float kFrameBox[6] = {-4, 0, -1, 4, 5, 1};
constexpr float kPostWidth = 3, kMouthWidth = 9, kMouthHeight = 10;
// Speeds per second: above the first the object bounces, between the two it is slowed to the
// second, below that it keeps its speed.
constexpr float kFastBounce = 20, kSlowGlide = 3;

CVector Translation(const CTransform& w) { return CVector{w.M(0, 3), w.M(1, 3), w.M(2, 3)}; }
CVector OutOfFrame(const CTransform& w, const CVector& v) {
  return CVector{w.M(0, 0) * v.x + w.M(0, 1) * v.y + w.M(0, 2) * v.z, w.M(1, 0) * v.x + w.M(1, 1) * v.y + w.M(1, 2) * v.z,
                 w.M(2, 0) * v.x + w.M(2, 1) * v.y + w.M(2, 2) * v.z};
}
bool InRange(int id, int low, int high) { return low <= id && id <= high; }

// m is the moving object and o the thing it hit. The factor f matters only for frames, where its
// sign helps choose the reaction column.
uint32_t Bounce(CGameObject* m, CGameObject* o, bool shape, float f) {
  CMotion* mm = m ? m->GetMotion() : nullptr;
  if (!mm || !o) return 0;
  CVector n;
  if (shape) {
    n = ShapeNormal(o, m->GetRootPosition());
  } else {
    const CTransform& w = o->worldTransform;
    n = OutOfFrame(w, BoxNormal(kFrameBox, IntoFrame(w, m->GetRootPosition() - Translation(w))));
  }
  const float t = FrameTime();
  // The motion keeps its speed per frame: 0.5 with a frame time of 0.02 is 25 a second, a fast
  // bounce.
  const float perSecond = t > 0 ? mm->speedMagnitude / t : 0;
  if (perSecond > kFastBounce) {
    // A plane with no normal has nothing to bounce off.
    if (Dot(n, n) > 0) {
      const CMotion* om = o->GetMotion();
      CPlaneSurface plane(n, o->GetRootPosition(), om ? om->friction : 0, om ? om->elasticity : 0);
      CSurface* kept = mm->surface;
      // Bounce works on the motion's current surface, so the plane is lent to it and the old
      // surface put back before the local plane goes.
      mm->surface = &plane;
      mm->Bounce();
      mm->surface = kept;
    }
    const CVector v = mm->velocity;
    // Drops what still points along the normal, so the object leaves along the face.
    mm->velocity = v - n * Dot(v, n);
    if (m->GetIndex() >= 6) return 0;
    StartSpin(m);
    const int row = SpeedRow(*mm);
    const int column = Cross(mm->heading, mm->velocity * (shape ? -10.0f : f)).z > 0 ? 3 : 4;
    if (shape)
      PlayHitReaction(m, row, column, HitAnimTable[row][column], HitAnimTable[row][column]);
    else
      PlayHitReaction(m, row, column, HitAnimTable[1][1], kNoSecondAnim);
    return 0;
  }
  if (mm->surface) {
    CVector at;
    // Starts half a unit out along n and follows the motion's normal back to the surface, so the
    // object is moved clear without leaving its ground.
    if (mm->surface->IntersectRay(mm->normal, mm->position + n * 0.5f, at) == 1) mm->position = at;
  }
  if (perSecond > kSlowGlide) {
    const CVector v = mm->velocity, w = mm->normal;
    // Keeps only the part along the surface and scales it: at 12 a second the factor is 0.25.
    const CVector slowed = (v - w * Dot(v, w)) * (kSlowGlide / perSecond);
    m->SetVelocity(slowed.x, slowed.y, slowed.z);
  }
  return 0;
}
}  // namespace

// Multiplies by the transposed matrix, which undoes OutOfFrame as long as the transform only
// rotates. Subtract the translation first when v is a point.
CVector IntoFrame(const CTransform& w, const CVector& v) {
  return CVector{w.M(0, 0) * v.x + w.M(1, 0) * v.y + w.M(2, 0) * v.z, w.M(0, 1) * v.x + w.M(1, 1) * v.y + w.M(2, 1) * v.z,
                 w.M(0, 2) * v.x + w.M(1, 2) * v.y + w.M(2, 2) * v.z};
}

CVector GoalMouthNormal(const CVector& p) {
  // Near the goal each half has its own post box, x from 1.5 to 4.5 on one side and mirrored on
  // the other; x 0 goes to the first. Elsewhere one box 9 wide stands for the whole mouth.
  const bool high = 0 <= p.y && p.y <= kMouthHeight && -5 * kPostWidth <= p.z && p.z <= 5 * kPostWidth;
  const float half = kPostWidth / 2;
  if (high && 0 <= p.x && p.x <= 10 * kPostWidth) {
    const float post[6] = {half, 0, -half, half + kPostWidth, kMouthHeight, half};
    return BoxNormal(post, p);
  }
  if (high && -10 * kPostWidth <= p.x && p.x <= 0) {
    const float post[6] = {-half - kPostWidth, 0, -half, -half, kMouthHeight, half};
    return BoxNormal(post, p);
  }
  const float mouth[6] = {-kMouthWidth / 2, 0, -half, kMouthWidth / 2, kMouthHeight, half};
  return BoxNormal(mouth, p);
}

// The slot number decides the shape, so an object moved to another slot bounces differently.
CVector ShapeNormal(CGameObject* o, const CVector& p) {
  const int id = o->GetIndex();
  const CTransform& w = o->worldTransform;
  const CVector local = IntoFrame(w, p - Translation(w));
  if (InRange(id, 66, 71)) return OutOfFrame(w, BoxNormal(kFrameBox, local));
  if (InRange(id, 40, 45)) return OutOfFrame(w, GoalMouthNormal(local));
  // Treated as upright and round: the normal is level and points from the centre to p, whatever
  // the height.
  if (InRange(id, 27, 39) || InRange(id, 52, 55) || InRange(id, 72, 85)) {
    CVector d = p - o->GetRootPosition();
    d.z = 0;
    return Unit(d);
  }
  // Other slots give a zero normal, for which Bounce skips the plane.
  return CVector{};
}

uint32_t FrameBounce(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  if (IsCollisionForm(source.interactor)) {
    CGameObject* m = BubbleOwner(source.interactor->GetSecondId());
    if (!m) return 0;
    CGameObject* o = BubbleOwner(source.interactor->GetFirstId());
    const float f = Has(in, 1) ? static_cast<float>(static_cast<int32_t>(Word(in, 1))) * 0.01f : -0.5f;
    return Bounce(m, o, false, f);
  }
  // The message form runs only when argument 2 asks for the message data; argument 1 names the
  // moving object and the owner is the frame.
  if (Word(in, 2) != MESSAGE_DATA) return 0;
  CGameObject* owner = OwnerOf(source);
  return Bounce(NamedObject(in, 1, value, owner), owner, false, -0.03f);
}

uint32_t ShapeBounce(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  if (IsCollisionForm(source.interactor)) {
    CGameObject* m = BubbleOwner(source.interactor->GetSecondId());
    if (!m) return 0;
    // The second bubble belongs to the moving object and the first to the shape, as in
    // FrameBounce.
    return Bounce(m, BubbleOwner(source.interactor->GetFirstId()), true, 0);
  }
  CGameObject* owner = OwnerOf(source);
  return Bounce(NamedObject(in, 1, value, owner), owner, true, 0);
}
