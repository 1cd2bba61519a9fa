// Rating, rok level and match-state actions.
#include "plans/MatchStateActions.h"

#include <algorithm>
#include <cmath>

#include "frontend/InfoBar.h"
#include "graphics/AnimPlayer.h"
#include "graphics/DataFile.h"
#include "graphics/GPalette.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "plans/ActionArgs.h"
#include "plans/Deciders.h"
#include "world/ControlProcesses.h"
#include "world/Motion.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/RokLevel.h"

using namespace action;

namespace {
// Carries out plan actions that change ratings, health, speed, the rok and team colours. Each
// action reads its arguments from the instruction's cells, finds its target (the owner, a bubble's
// owner in a collision, an object named in a cell, or a fixed slot), does nothing when that is
// missing or out of range, and returns 0. Most act at once and keep nothing. The speed and team
// colour actions share file-wide memory: the first call records the original values, later calls
// work from that record, and it lasts until it is re-armed or ForgetMatchStateMemory clears it.
constexpr int kSpeedFactorType = 10;
constexpr int kImmunityRating = 10;
constexpr int kFirstBurstRating = 17;
constexpr int kEventReceiverSlot = 24;
constexpr int kCounterSlot = 80;
constexpr int kLevelMessage = 73;
constexpr int kTeamTagMessage = 47;
constexpr int kTaggedComponent = 2;
constexpr uint16_t kComponentOffModel = 16;
constexpr int kTeamColours = 20;
constexpr int kTeamZeroEntryOne = 120;
constexpr int kTopRating = 10;

// Null when the slot holds something other than a dromer, so callers test the result and not the
// type.
CDromer* DromerAt(int32_t slot) { return dynamic_cast<CDromer*>(ObjectAt(slot)); }

// Original material colours of one team, recorded once by TeamColourComponents before it
// overwrites them.
struct TeamColourMemory {
  int32_t colours[kTeamColours] = {};
  // 1 until the colours have been recorded; only ForgetMatchStateMemory sets it back.
  int16_t wanted = 1;
};
TeamColourMemory teamColours[2];

// Speed ratings of slots 0-3 before a change. Percentages are applied to these and not to the
// current ratings, so repeated changes do not compound.
struct SpeedSnapshot {
  // -1 marks a speed that has not been read yet.
  float speed[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  bool wanted = true;
  // Reads all four speeds at once, then holds them until a restore sets wanted again.
  void TakeIfWanted() {
    if (!wanted) return;
    for (int d = 0; d < 4; ++d) speed[d] = RatingsOf(ObjectAt(d))->GetRating(kSpeedRating);
    wanted = false;
  }
};
SpeedSnapshot opponentsSnapshot, ownSnapshot;

// Attaches a speed factor process to the owner's current behaviour and pushes its motion forward
// at once. A zero n must stop here because n is a divisor below.
void Burst(CGameObject* owner, uint32_t n) {
  CMotion* m = owner->GetMotion();
  if (!m || n == 0) return;
  auto* p = static_cast<CSpeedFactor*>(IDTable.RequireProcessPool(kSpeedFactorType)->Acquire());
  Plan* plan = owner->GetPlan();
  p->Init(owner, plan ? plan->currentBehavior : nullptr);
  const bool reserve = RatingsOf(owner)->GetRating(kBurstReserveRating) > 0.3f;
  // The boost shrinks as n grows and needs a burst reserve rating above 0.3: n = 40 gives 80 / 40
  // + 1 = 3, while without the reserve the factor is 1 for any n.
  p->targetFactor = 80.0f / static_cast<float>(n) * (reserve ? 1.0f : 0.0f) + 1.0f;
  p->Attach();
  m->surfaceSpeedFactor = 1.05f;
  m->forwardInput += 0.25f;
  m->friction = 0.1f;
  // An owner almost at rest has no useful direction of travel, so it takes its heading as
  // velocity.
  if (Length(m->velocity) < 0.1f) m->velocity = m->heading;
}

// The dromer a statistics action names: only a selector word, only an id in range.
CDromer* StatDromer(ActionSource source, const Instruction& in) {
  const uint32_t w = Word(in, 1);
  if ((w >> 16) != INDIRECT_TAG) return nullptr;
  const int32_t id = SelectedSlot(w, Owner(source), &in);
  if (id < 0 || id >= Sceneman::kSlots) return nullptr;
  return DromerAt(id);
}

// The target of actions 75 and 83 and its delta or value.
CDromer* TargetAndAmount(ActionSource source, const Instruction& in, uint32_t value, int32_t& amount) {
  // In a collision, a two-cell instruction has no room for a target: cell 1 is the amount and the
  // second bubble's owner is the target. Otherwise cell 1 names the object and cell 2 holds the
  // amount.
  if (IsCollision(source) && Count(in) == 2) {
    amount = Number(in, 1);
    return dynamic_cast<CDromer*>(SecondBubbleOwner(source));
  }
  amount = Number(in, 2);
  return dynamic_cast<CDromer*>(ObjectArg(in, 1, value, Owner(source)));
}

// The dromer of actions 86 and 99; -1 for one outside 0-3.
int32_t SpeedDromer(ActionSource source, const Instruction& in, uint32_t value) {
  int32_t d = -1;
  // With only cells 1 and 2 present in a collision, the dromer is the second bubble's owner;
  // otherwise cell 3 names it.
  if (IsCollision(source) && Count(in) == 3) {
    CGameObject* o = SecondBubbleOwner(source);
    d = o ? o->GetIndex() : -1;
  } else {
    d = NumberOrValue(in, 3, value);
  }
  return d >= 0 && d < 4 ? d : -1;
}

// Scales a recorded speed by a percentage, rounds to a whole number and adds 0.99, keeping the
// result within 0.99-10.99. Speed 6 with 20 percent and e = 0: 7.2 + 0.5 truncates to 7, giving
// 7.99. The e term shifts the factor slightly before rounding.
float SnapshotSpeed(const SpeedSnapshot& s, int32_t d, int32_t percent, float e) {
  const float v = std::trunc((1.0f + static_cast<float>(percent) * 0.01f + e) * s.speed[d] + 0.5f) + 0.99f;
  return std::clamp(v, 0.99f, 10.99f);
}

// Neither helper checks the slot; callers pass only 0-3, which SpeedDromer's range test ensures.
void SetSpeed(int32_t slot, float v) { RatingsOf(ObjectAt(slot))->SetRating(kSpeedRating, v); }
float GetSpeed(int32_t slot) { return RatingsOf(ObjectAt(slot))->GetRating(kSpeedRating); }
}  // namespace

// Without this, a snapshot or colour record already taken would go on serving as the original
// values.
void ForgetMatchStateMemory() {
  for (TeamColourMemory& t : teamColours) t = TeamColourMemory{};
  opponentsSnapshot = ownSnapshot = SpeedSnapshot{};
  ForgetRokLevelColours();
}

// ---- bursts

uint32_t SpeedBurst(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  if (!owner) return 0;
  const uint32_t n = Word(in, 1);
  // Zero is the request to end a burst: it removes the speed factor item from the current
  // behaviour's agenda.
  if (n == 0) {
    Plan* plan = owner->GetPlan();
    if (plan && plan->currentBehavior) plan->currentBehavior->RemoveAgendaItem(kSpeedFactorType);
    return 0;
  }
  Burst(owner, n);
  return 0;
}

uint32_t RatedSpeedBurst(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  const int32_t k = Number(in, 1);
  if (!owner || k < 0 || k > 4) return 0;
  // Ratings 17-26 form five pairs, the first of each for a team ahead and the second for one that
  // is not: k = 2 gives 21 or 22.
  const int rating = kFirstBurstRating + 2 * k + (TeamAhead(owner->GetIndex()) ? 0 : 1);
  // A zero would be a removal, which this action has not: nothing then.
  if (std::trunc(RatingsOf(owner)->GetRating(rating)) != 0) Burst(owner, Word(in, 2));
  return 0;
}

// ---- statistics

uint32_t CountStat(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  if (CDromer* d = StatDromer(source, in)) d->stats.Count(Number(in, 2));
  return 0;
}
uint32_t StampStatOnce(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  if (CDromer* d = StatDromer(source, in)) d->stats.StampOnce(Number(in, 2));
  return 0;
}
uint32_t StampStat(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  if (CDromer* d = StatDromer(source, in)) d->stats.Stamp(Number(in, 2));
  return 0;
}

// ---- ratings and health

uint32_t SetBubbleRadius(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  const int32_t id = Number(in, 1), n = Number(in, 2);
  if (!owner || !theSceneman || id < 0 || id >= kBubbleIds || n < 0 || n >= kRatingCount) return 0;
  CBoundBubble* b = theSceneman->bubbleTable[id];
  if (!b) return 0;
  const float low = ArgValue(in, 3, owner), high = ArgValue(in, 4, owner);
  // Rating 0 gives the low radius and 10 the high one: low 2, high 6 and rating 5 give 4.
  b->radius = low + (high - low) * RatingsOf(owner)->GetRating(n) * 0.1f;
  return 0;
}

// The damage rating holds remaining health from 0 to 100, so a negative amount hurts: 15 with -20
// is held at 0.
uint32_t ChangeDamage(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  int32_t delta = 0;
  CDromer* target = TargetAndAmount(source, in, value, delta);
  if (!target) return 0;
  const float health = std::clamp(target->ratings.GetRating(kDamageRating) + static_cast<float>(delta), 0.0f, 100.0f);
  target->ratings.SetRating(kDamageRating, health);
  // At zero health the owner is recorded as finisher; any health left resets it to -1.
  target->finisher = static_cast<int16_t>(health > 0 ? -1 : owner ? owner->GetIndex() : -1);
  return 0;
}

// Overwrites the rating with the given amount, where ChangeDamage adds to it, and applies no
// limits.
uint32_t SetImmunity(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  int32_t v = 0;
  if (CDromer* target = TargetAndAmount(source, in, value, v)) target->ratings.SetRating(kImmunityRating, static_cast<float>(v));
  return 0;
}

// Cell 1 is the rating, cell 2 the amount to add. The target is the second bubble's owner for a
// three-cell collision instruction, otherwise the object in cell 3. The sum is held within 0-10.
uint32_t AddRating(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  const int32_t n = Number(in, 1);
  if (n < 0 || n >= kRatingCount) return 0;
  CGameObject* o = IsCollision(source) && Count(in) == 3 ? SecondBubbleOwner(source) : ObjectArg(in, 3, value, Owner(source));
  auto* d = dynamic_cast<CDromer*>(o);
  if (!d) return 0;
  const float r = std::clamp(d->ratings.GetRating(n) + static_cast<float>(Number(in, 2)), 0.0f, static_cast<float>(kTopRating));
  d->ratings.SetRating(n, r);
  return 0;
}

uint32_t DamageAnimSpeed(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = Owner(source);
  if (!owner || !owner->animPlayer) return 0;
  const float d = RatingsOf(owner)->GetRating(kDamageRating) * 0.01f;
  // At a rating of 50, d is 0.5: a nonzero argument gives a factor of 1.25, zero gives 3.5. The
  // factor multiplies the player's current speed, so repeated calls compound.
  const float factor = Number(in, 1) ? d * 0.4f + 1.05f : d * 5.0f + 1.0f;
  owner->animPlayer->SetSpeed(owner->animPlayer->GetSpeed() * factor);
  return 0;
}

uint32_t SetOpponentsSpeed(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  const int32_t d = SpeedDromer(source, in, value);
  if (d < 0) return 0;
  SpeedSnapshot& s = opponentsSnapshot;
  s.TakeIfWanted();
  // Opponents are the two slots of the other parity: d = 0 or 2 gives 1 and 3, d = 1 or 3 gives 0
  // and 2.
  const int32_t first = ~d & 1, second = first + 2;
  if (!Number(in, 1)) {
    const float v = SnapshotSpeed(s, d, Number(in, 2), 0.00999f);
    SetSpeed(first, v);
    SetSpeed(second, v);
  } else {
    if (s.speed[first] != -1.0f) {
      SetSpeed(first, s.speed[d]);
      SetSpeed(second, s.speed[d]);
    }
    // The next call reads the four speeds afresh.
    s.wanted = true;
  }
  return 0;
}

uint32_t SetOwnSpeed(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  const int32_t d = SpeedDromer(source, in, value);
  if (d < 0) return 0;
  SpeedSnapshot& s = ownSnapshot;
  s.TakeIfWanted();
  const bool restore = Number(in, 1) != 0;
  if (restore && s.speed[0] == -1.0f) return 0;
  const float v = SnapshotSpeed(s, d, Number(in, 2), 0);
  if (!restore) {
    SetSpeed(d, v);
    return 0;
  }
  // Restores only while the rating equals what this instruction's percentage produces from the
  // snapshot. The restoring instruction must therefore carry the same percentage as the one that
  // made the change; a rating altered since then is left alone.
  if (GetSpeed(d) == v) SetSpeed(d, s.speed[d]);
  s.wanted = true;
  return 0;
}

// ---- dromer state

uint32_t SetPartner(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  auto* d = dynamic_cast<CDromer*>(Owner(source));
  if (!d) return 0;
  int32_t id = Number(in, 1);
  // An id outside 0-5, or the dromer's own, means no partner.
  if (id < 0 || id > 5 || id == d->GetIndex()) id = -1;
  d->partner = static_cast<int16_t>(id);
  return 0;
}

// A third cell names the dromer to change; without it the owner is changed.
uint32_t SetUnavailable(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  auto* d = dynamic_cast<CDromer*>(Count(in) > 2 ? ObjectArg(in, 2, value, owner) : owner);
  if (d) d->unavailable = Number(in, 1);
  return 0;
}

uint32_t ClearUnavailable(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  if (auto* d = dynamic_cast<CDromer*>(Owner(source))) d->unavailable = 0;
  return 0;
}

uint32_t SetFinisherIfOut(ActionSource source, const Instruction& in, int16_t*, uint32_t value) {
  CGameObject* owner = Owner(source);
  auto* d = dynamic_cast<CDromer*>(ObjectArg(in, 1, value, owner));
  if (!d) return 0;
  const int32_t finisher = Count(in) > 2 ? Number(in, 2) : owner ? owner->GetIndex() : -1;
  // A dromer with health left has its finisher cleared, whatever cell 2 says.
  d->finisher = static_cast<int16_t>(d->ratings.GetRating(kDamageRating) > 0 ? -1 : finisher);
  return 0;
}

uint32_t SetFlagA(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  auto* d = dynamic_cast<CDromer*>(Owner(source));
  if (d && Count(in) > 1) d->flagA = static_cast<int16_t>(Number(in, 1));
  return 0;
}

uint32_t SetFlagB(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  auto* d = dynamic_cast<CDromer*>(Owner(source));
  if (d && Count(in) > 1) d->flagB = static_cast<int16_t>(Number(in, 1));
  return 0;
}

// ---- the rok level

uint32_t StepRokLevel(ActionSource, const Instruction& in, int16_t*, uint32_t value) {
  auto* rok = dynamic_cast<CRok*>(ObjectAt(Sceneman::kRokSlot));
  if (!rok) return 0;
  const uint32_t w = Word(in, 1);
  // When the cell asks for message data, the low bit of the value picks the direction: odd steps
  // down (8), even steps up (7). Other goals leave the level where it is but still apply and show
  // it.
  const int32_t goal = w == MESSAGE_DATA ? ((value & 1) ? 8 : 7) : static_cast<int32_t>(w);
  // Level 1 counts as 0, so a step up from it gives 2.
  int level = rok->level == 1 ? 0 : rok->level;
  CGameObject* receiver = ObjectAt(kEventReceiverSlot);
  if (goal == 7) {
    level += 2;
    // Posted before the limit is applied, so a step that would pass the end sends no message: from
    // 4 the sum is 6, and the level stays at 4 silently.
    if (level <= 4 && receiver) receiver->PostMessage1(kLevelMessage, 0);
    level = std::min(level, 4);
  } else if (goal == 8) {
    level -= 2;
    if (level >= -4 && receiver) receiver->PostMessage1(kLevelMessage, 1);
    level = std::max(level, -4);
  }
  ApplyRokLevel(level);
  ShowRokLevel(level);
  rok->level = static_cast<int16_t>(level);
  return 0;
}

uint32_t TagRokTeam(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  auto* rok = dynamic_cast<CRok*>(ObjectAt(Sceneman::kRokSlot));
  if (!rok) return 0;
  const int32_t a = Number(in, 1);
  CGameObject* receiver = ObjectAt(kEventReceiverSlot);
  if (a == -1) {
    rok->teamTag = -1;
    ShowRokLevel(rok->level);
    if (receiver) receiver->PostMessage1(kTeamTagMessage, 0);
    return 0;
  }
  // The tag is the opposite parity of the argument: 0 gives 1, 3 gives 0.
  rok->teamTag = ~a & 1;
  const int n = rok->components ? std::min<int>(kRokComponents, rok->componentCount) : 0;
  // Flags every component first, then clears the flag on component 2 alone; n is 0 without
  // components, so both steps are skipped.
  for (int i = 0; i < n; ++i) rok->components[i].SetFlags(kComponentOffModel);
  if (kTaggedComponent < n) rok->components[kTaggedComponent].ClearFlags(kComponentOffModel);
  if (receiver) receiver->PostMessage1(kTeamTagMessage, 1);
  return 0;
}

uint32_t StepObject80Counter(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* o = ObjectAt(kCounterSlot);
  CMotion* m = o ? o->GetMotion() : nullptr;
  if (!m) return 0;
  // The counter lives in this object's forwardInput, a float, and stays within 0-8: 7 plus 3 gives
  // 8.
  const int32_t counter = static_cast<int32_t>(std::trunc(m->forwardInput)) + Number(in, 1);
  m->forwardInput = static_cast<float>(std::clamp(counter, 0, 8));
  return 0;
}

// ---- team colours

uint32_t TeamColourComponents(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* o = IsCollision(source) ? FirstBubbleOwner(source) : Owner(source);
  if (!o || (o->typeId != 11 && o->typeId != 12) || !o->materials) return 0;
  const int team = o->typeId == 11 ? 1 : 0;
  std::vector<Material>& materials = o->materials->materials;
  const int c = std::min<int>(kTeamColours, static_cast<int>(materials.size()));
  TeamColourMemory& memory = teamColours[team];
  // Must come before the colouring below, or the lit colour would be recorded as the original.
  if (memory.wanted && c > 0) {
    memory.wanted = 0;
    for (int i = 0; i < c; ++i) memory.colours[i] = materials[i].colour;
    // Team 0 gets this fixed colour back in entry 1, not the one read from its material.
    if (team == 0) memory.colours[1] = kTeamZeroEntryOne;
  }
  const int32_t on = Number(in, 1);
  const int32_t lit = thePalette ? thePalette->GetRange(1).first : 0;
  // Switching on paints all these materials with the first colour of palette range 1, or 0 without
  // a palette; switching off writes the recorded colours back.
  for (int i = 0; i < c; ++i) materials[i].colour = on ? lit : memory.colours[i];
  return 0;
}

// ---- score and the message line

uint32_t ScoreGoalFor(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  ScoreGoal(Number(in, 1) ? 5 : 4);
  return 0;
}

// Shows the entry again with the number it already holds; an instruction with any other cell count
// does nothing.
uint32_t ShowInfoText(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  if (Count(in) == 2 && theInfoBar) theInfoBar->Show(Number(in, 1), theInfoBar->GetNumber(Number(in, 1)));
  return 0;
}
