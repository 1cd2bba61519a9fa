// Selectors, the bubble-to-object map and the field reference points.
#include "plans/Selectors.h"

#include "graphics/Camera.h"
#include "plans/IDTable.h"
#include "plans/Plan.h"
#include "plans/PlanWords.h"
#include "shell/AppErrors.h"
#include "world/GameObject.h"
#include "world/Motion.h"
#include "world/ObjectDef.h"
#include "world/ObjectKinds.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

namespace {
constexpr int kNoObject = 102;
constexpr int kRokSlot = 6;
constexpr int kMainCameraSlot = 9;

// Entries 0 and 1 have no formula in InitFieldReferencePoints and stay zero until someone writes
// through the pointer FieldReferencePoint gives out.
CVector fieldPoints[kFieldReferencePoints];
bool fieldPointsMade = false;

// ---- decode time: relative to the owner's own id

using Rule = int (*)(int a);
constexpr bool kDefers = true;

struct DecodeRule {
  int n;
  Rule rule;
};

int Odd(int a) { return a & 1; }

// Each rule maps the owner's id a to an id, using its low bit as the team. For owner 1, rule 3
// gives (~1 & 1) | 2 = 2, and rule 51 gives 3 * Mate(1) = 9. The order of rows is free because n
// is the index into decodeRules.
const DecodeRule kDecodeRules[] = {
    {0, [](int a) { return a; }},
    {1, [](int a) { return Mate(a); }},
    {2, [](int a) { return FirstOpponent(a); }},
    {3, [](int a) { return SecondOpponent(a); }},
    {4, [](int a) { return Odd(a) ? 8 : 7; }},
    {5, [](int a) { return Odd(a) ? 25 : 21; }},
    {6, [](int a) { return Odd(a) ? 22 : 18; }},
    {7, [](int a) { return Odd(a) ? 7 : 8; }},
    {8, [](int a) { return Odd(a) ? 21 : 25; }},
    {9, [](int a) { return Odd(a) ? 18 : 22; }},
    {10, [](int a) { return 3 * a; }},
    {11, [](int a) { return Odd(a) ? 0 : 3; }},
    {12, [](int a) { return Odd(a) ? 6 : 9; }},
    {13, [](int a) { return (a & 1) | 2; }},
    {14, [](int a) { return (a & 1) | 8; }},
    {20, [](int a) { return OwnGoalie(a); }},
    {35, [](int a) { return OwnGoalie(a); }},
    {23, [](int a) { return a + 41; }},
    {32, [](int a) { return 3 * a + 2; }},
    {33, [](int a) { return Odd(a) ? 2 : 5; }},
    {34, [](int a) { return Odd(a) ? 8 : 11; }},
    {36, [](int a) { return a & 1; }},
    // Identifier 40 would defer to a run-time slot nothing fills: it names none.
    {40, [](int) { return -1; }},
    {41, [](int a) { return a + 22; }}, {42, [](int a) { return a + 22; }}, {43, [](int a) { return a + 22; }},
    {44, [](int a) { return a + 22; }}, {45, [](int a) { return a + 22; }}, {46, [](int a) { return a + 22; }},
    {47, [](int a) { return a + 22; }}, {52, [](int a) { return a + 22; }}, {53, [](int a) { return a + 22; }},
    {54, [](int a) { return a + 22; }}, {55, [](int a) { return a + 22; }},
    {48, [](int a) { return a + 23; }}, {49, [](int a) { return a + 23; }},
    {50, [](int a) { return a + 17; }},
    {51, [](int a) { return 3 * Mate(a); }},
};

constexpr int kDecodeSelectors = 56;
// Filled by RegisterSelectors; a null entry means the selector has no decode-time answer and is
// left for run time.
Rule decodeRules[kDecodeSelectors] = {};

// The id is narrowed to 16 bits and sign-extended, so -1 is stored as 0xFFFFFFFF and reads back as
// -1.
void StoreId(PlanCell* result, int id) {
  result->kind = PlanCell::Kind::Literal;
  result->value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(id)));
}

// One function for every decode-time slot: the tagged word says which rule.
void DecodeSelector(Plan* plan, const uint32_t* taggedWord, PlanCell* result) {
  // The low half of the word is the selector number; the high half is the tag.
  const int n = static_cast<int>(*taggedWord & 0xFFFF);
  Rule rule = n >= 0 && n < kDecodeSelectors ? decodeRules[n] : nullptr;
  CGameObject* owner = plan ? plan->owner : nullptr;
  if (!rule || !owner) {
    // Deferred to its use, where the world's state decides.
    result->kind = PlanCell::Kind::Literal;
    // The word is kept whole, tag included, because SelectedSlot recognises a deferred selector by
    // its high half.
    result->value = *taggedWord;
    return;
  }
  StoreId(result, rule(owner->GetIndex()));
}

// ---- run time: relative to the world's state

uint16_t Id(int id) { return static_cast<uint16_t>(static_cast<int16_t>(id)); }
// SelectedSlot reads this value as a signed 16-bit number, so callers there see -1.
constexpr uint16_t kNone = 0xFFFF;

// Without a scene this falls back to slot 0, so the selectors built on it still yield an id: the
// mate selector then gives 2.
int Controlled() { return theSceneman ? theSceneman->controlledSlot : 0; }

// Null covers a missing scene, rok or motion as well as a rok with no attachment, and the holder
// selectors turn all of these into kNone.
CAttachRecord* RokAttachment() {
  CGameObject* rok = theSceneman ? theSceneman->ObjectAt(kRokSlot) : nullptr;
  CMotion* motion = rok ? rok->GetMotion() : nullptr;
  return motion ? motion->attachment : nullptr;
}

CCamera* MainCamera() {
  return theSceneman ? dynamic_cast<CCamera*>(theSceneman->ObjectAt(kMainCameraSlot)) : nullptr;
}

uint16_t SelectControlled(CGameObject*, const Instruction*) { return Id(Controlled()); }
uint16_t SelectKeptGoal(CGameObject*, const Instruction*) {
  auto* dromer = theSceneman ? dynamic_cast<CDromer*>(theSceneman->ObjectAt(Controlled())) : nullptr;
  return dromer ? Id(dromer->keptGoal) : kNone;
}
uint16_t SelectControlledMate(CGameObject*, const Instruction*) { return Id(Mate(Controlled())); }
uint16_t SelectHolder(CGameObject*, const Instruction*) {
  CAttachRecord* held = RokAttachment();
  return held ? Id(held->slot) : kNone;
}
uint16_t SelectHolderBubble(CGameObject*, const Instruction*) {
  CAttachRecord* held = RokAttachment();
  return held ? Id(held->bubbleId) : kNone;
}
// Read from the rok itself and not from its attachment, so it can still answer while nobody holds
// the rok.
uint16_t SelectLastHolder(CGameObject*, const Instruction*) {
  auto* rok = theSceneman ? dynamic_cast<CRok*>(theSceneman->ObjectAt(kRokSlot)) : nullptr;
  return rok ? Id(rok->lastHolder) : kNone;
}
// Answers only when the holder's parity differs from the owner's, that is, when the other team has
// the rok. The bubble is then the first one of the dromer two slots on, modulo 4: holder 1 gives 3
// * 3 = 9, and goalie 4 gives 3 * 2 = 6.
uint16_t SelectThreatBubble(CGameObject* owner, const Instruction*) {
  CAttachRecord* held = RokAttachment();
  if (!held || !owner || (held->slot & 1) == (owner->GetIndex() & 1)) return kNone;
  return Id(3 * ((held->slot + 2) & 3));
}
uint16_t SelectControlledOpponent1(CGameObject*, const Instruction*) { return Id(FirstOpponent(Controlled())); }
uint16_t SelectControlledOpponent2(CGameObject*, const Instruction*) { return Id(SecondOpponent(Controlled())); }
uint16_t SelectControlledBubble(CGameObject*, const Instruction*) { return Id(3 * Controlled()); }
// Equals 3 * FirstOpponent of the controlled slot: an even slot faces dromer 1, whose bubbles
// start at 3. The next selector does the same for SecondOpponent, giving 6 or 9.
uint16_t SelectControlledOpponent1Bubble(CGameObject*, const Instruction*) { return Id(Controlled() & 1 ? 0 : 3); }
uint16_t SelectControlledOpponent2Bubble(CGameObject*, const Instruction*) { return Id(Controlled() & 1 ? 6 : 9); }
uint16_t SelectCameraSecondary(CGameObject*, const Instruction*) {
  CCamera* camera = MainCamera();
  return camera && camera->secondary ? Id(camera->secondary->GetIndex()) : kNone;
}
uint16_t SelectOtherGoalie(CGameObject*, const Instruction*) { return Id(OtherGoalie(Controlled())); }
uint16_t SelectCameraTarget(CGameObject*, const Instruction*) {
  CCamera* camera = MainCamera();
  return camera && camera->target ? Id(camera->target->GetIndex()) : kNone;
}
uint16_t SelectCameraTargetMate(CGameObject*, const Instruction*) {
  CCamera* camera = MainCamera();
  return camera && camera->target ? Id(Mate(camera->target->GetIndex())) : kNone;
}
// The inverse of the 41-46 range in ColObjToObject, which subtracts 41 again.
uint16_t SelectControlledFourthBubble(CGameObject*, const Instruction*) { return Id(Controlled() + 41); }

struct RunRule {
  int n;
  PlanRunEvaluator fn;
};
// With kDecodeRules this covers each number from 0 to 55 exactly once. A number placed in both
// tables would be settled at decode time whenever the plan has an owner, and its run-time row
// would not be reached.
const RunRule kRunRules[] = {
    {15, SelectControlled},          {16, SelectKeptGoal},          {17, SelectControlledMate},
    {18, SelectHolder},              {19, SelectHolderBubble},      {21, SelectLastHolder},
    {22, SelectLastHolder},          {24, SelectThreatBubble},      {25, SelectControlledOpponent1},
    {26, SelectControlledOpponent2}, {27, SelectControlledBubble},  {28, SelectControlledOpponent1Bubble},
    {29, SelectControlledOpponent2Bubble}, {30, SelectCameraSecondary}, {31, SelectOtherGoalie},
    {37, SelectCameraTarget},        {38, SelectCameraTargetMate},  {39, SelectControlledFourthBubble},
};
}  // namespace

void RegisterSelectors() {
  for (const DecodeRule& r : kDecodeRules) decodeRules[r.n] = r.rule;
  // DecodeSelector is installed for all 56 numbers, also those without a rule, since it is what
  // passes their tagged word through to run time.
  for (int n = 0; n < kDecodeSelectors; ++n) IDTable.SetDecodeEvaluator(n, DecodeSelector);
  for (const RunRule& r : kRunRules) IDTable.SetRunEvaluator(r.n, r.fn);
}

// The field ellipsoid must be set before the first call: later calls return at once, which also
// preserves points changed at run time.
void InitFieldReferencePoints() {
  if (fieldPointsMade) return;
  fieldPointsMade = true;
  const float a = fieldEllipsoid.a, b = fieldEllipsoid.b;
  auto H = [](float x, float y) { return fieldEllipsoid.HeightAt(x, y); };
  fieldPoints[7] = {a + 2, 0, 10};
  fieldPoints[2] = {0, 0.75f * b, 0};
  fieldPoints[3] = {0, -0.75f * b, 0};
  fieldPoints[4] = {a - 0.2f, 6, H(a - 0.2f, 6)};
  fieldPoints[5] = {a - 0.2f, -6, H(a - 0.2f, 6)};
  fieldPoints[6] = {a - 4, 0, H(a - 4, 0)};
  fieldPoints[8] = {0, b - 3, -14};
  fieldPoints[9] = {0, 3 - b, -14};
}

// Clearing the flag lets the next InitFieldReferencePoints compute again; the loop also resets
// points 0 and 1, which that function does not write.
void ForgetFieldReferencePoints() {
  for (CVector& p : fieldPoints) p = {};
  fieldPointsMade = false;
}

// The pointer leads into the shared table, so a write through it is seen by every later reader of
// that point.
CVector* FieldReferencePoint(int index) {
  return index >= 0 && index < kFieldReferencePoints ? &fieldPoints[index] : nullptr;
}

int16_t ColObjToObject(int bubbleId) {
  struct Range {
    int first, last, object;
  };
  // The ranges don't overlap, so their order is free. Object -1 and -2 are codes for arithmetic,
  // not ids: bubble 7 gives 7 / 3 = 2, and bubble 43 gives 43 - 41 = 2.
  static const Range kOwners[] = {
      {0, 17, -1}, {41, 46, -2}, {18, 21, 7}, {22, 25, 8}, {49, 49, 27}, {76, 76, 54}, {77, 77, 55},
  };
  for (const Range& r : kOwners) {
    if (bubbleId < r.first || bubbleId > r.last) continue;
    if (r.object == -1) return static_cast<int16_t>(bubbleId / 3);
    if (r.object == -2) return static_cast<int16_t>(bubbleId - 41);
    return static_cast<int16_t>(r.object);
  }
  AppErrorf(&theApp, "ColObj to Model map unaccounted for.\n");
  return kNoObject;
}

// Dromers 1 to 3 get 4, 7 and 10. Object 0 needs no case of its own because 3 * 0 + 1 is already
// the fallback 1, which other ids also receive.
int16_t ColObjIndex(int objectId) {
  return objectId >= 1 && objectId <= 3 ? static_cast<int16_t>(3 * objectId + 1) : static_cast<int16_t>(1);
}

// An untagged word is already an id and passes through unchecked. The cast to int16_t turns a
// selector's 0xFFFF into -1, the same result as an empty selector.
int32_t SelectedSlot(uint32_t word, CGameObject* owner, const Instruction* instruction) {
  if ((word >> 16) != INDIRECT_TAG) return static_cast<int32_t>(word);
  PlanRunEvaluator fn = IDTable.RunEvaluator(static_cast<int>(word & 0xFFFF));
  return fn ? static_cast<int16_t>(fn(owner, instruction)) : -1;
}
