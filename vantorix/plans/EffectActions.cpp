// Sound, palette, explosion and detachable-piece actions.
#include "plans/EffectActions.h"

#include <cmath>

#include "plans/Behavior.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/PlanWords.h"
#include "shell/SoundManager.h"
#include "world/ControlProcesses.h"
#include "world/GameObject.h"
#include "world/MatchLog.h"
#include "world/ObjectKinds.h"
#include "world/Process.h"
#include "world/Sceneman.h"

namespace {
constexpr int kPaletteEffectType = 27;
constexpr int kDebrisStepperType = 32;
constexpr int kPieceLaunchedMessage = 17;
constexpr int kPieceRestoredMessage = 64;
// PlaySoundAtOwner loses 30 of these for each unit of distance, so the cut-off lies at 8000 / 30,
// about 267 units.
constexpr float kCutOffVolume = -8000.0f;  // hundredths of a decibel
constexpr float kPieceTopSpeed = 30.0f;    // units a second

// A firing interactor is asked first; the behaviour's owner serves for actions run while a
// behaviour is being set up. With neither the result is null, which callers must test.
CGameObject* OwnerOf(ActionSource source) {
  if (source.interactor) return source.interactor->GetOwner();
  return source.behavior ? source.behavior->owner : nullptr;
}

CGameObject* ObjectAt(int slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }

// Word k after the action number; 0 past the end.
uint32_t Word(const Instruction& in, int k) { return k < in.ArgumentCells() ? in.arguments[k].value : 0; }
// The same cell read as signed, so 0xFFFFFFFF gives -1. Cell 0 holds the action's own number,
// which is why the parameters in the actions below start at k = 1.
int32_t Number(const Instruction& in, int k) { return static_cast<int32_t>(Word(in, k)); }
// Word k, or the message value for _MESSAGE_DATA_.
int32_t NumberOrValue(const Instruction& in, int k, uint32_t value) {
  const uint32_t w = Word(in, k);
  return static_cast<int32_t>(w == MESSAGE_DATA ? value : w);
}

// The sound record n; null for one outside the list.
SoundEntry* SoundRecord(int32_t n) {
  CSoundList* list = theSoundManager ? theSoundManager->soundList : nullptr;
  // The index is held against both the declared count and the real length of the vector, so a
  // count larger than the entries loaded cannot lead past the end. The entry found may still be
  // null, and callers test for that.
  if (!list || n < 0 || n >= list->soundCount || n >= static_cast<int32_t>(list->entries.size())) return nullptr;
  return list->entries[static_cast<size_t>(n)];
}

// A missing sound manager counts as sound off, which lets callers use theSoundManager without a
// further test.
bool SoundOn() { return theSoundManager && theSoundManager->soundOff == 0; }

// The object in the slot that the firing message names; none for a collision.
CGameObject* Sender(ActionSource source) {
  if (!source.interactor) return nullptr;
  const int16_t slot = source.interactor->GetMessageData();
  // The slot comes out of message data, so it is checked against the table before the lookup; the
  // -1 of a collision interactor fails here.
  return slot >= 0 && slot < Sceneman::kSlots ? ObjectAt(slot) : nullptr;
}

// Null both when the slot is empty and when it holds an object of another class.
CExplosion* Explosion() { return dynamic_cast<CExplosion*>(ObjectAt(kExplosionSlot)); }

// The default of 20 stands in for a missing cell only; a written 0 stays 0. Spread treats its 50
// in the same way.
float Speed(const Instruction& in) { return in.ArgumentCells() > 1 ? static_cast<float>(Number(in, 1)) : 20.0f; }
float Spread(const Instruction& in) { return in.ArgumentCells() > 2 ? static_cast<float>(Number(in, 2)) : 50.0f; }

void StepDebris(CExplosion* explosion) {
  // RequireProcessPool throws if the pool is missing, so the stepper needs no null test for that.
  // It is bound to the explosion and the explosion's own current behaviour, not to those of the
  // dromer whose plan fired.
  CProcess* stepper = IDTable.RequireProcessPool(kDebrisStepperType)->Acquire();
  Plan* plan = explosion->GetPlan();
  stepper->Init(explosion, plan ? plan->currentBehavior : nullptr);
  stepper->Attach();
}

// The piece of a dromer or goalie whose model has the detachable component.
CGameObject* PieceOf(CGameObject* owner) {
  if (!owner || !theSceneman) return nullptr;
  const int i = owner->GetIndex();
  // The piece's slot must be inside the table; how many objects the world holds does
  // not matter, as the pieces themselves are among them.
  if (i < 0 || i >= 6 || i + kPieceSlots >= kObjectSlots) return nullptr;
  // Component 9 exists only if the model has at least ten components.
  if (owner->componentCount <= kPieceComponent || !owner->components) return nullptr;
  CGameObject* piece = ObjectAt(i + kPieceSlots);
  // A piece without motion data is refused here because LaunchPiece writes through GetMotion
  // without testing it again.
  return piece && piece->GetMotion() ? piece : nullptr;
}
}  // namespace

// ---- sounds

uint32_t PlaySoundFlat(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  if (SoundEntry* record = SoundRecord(Number(in, 1))) {
    // PlaySoundAtOwner writes its faded volume into the same shared record, so without this reset
    // a sound last heard from afar would stay quiet here.
    record->volume = 0;
    record->pan = 0;
    theSoundManager->Play(record->index);
  }
  return 0;
}

uint32_t PlayGroupSound(ActionSource, const Instruction& in, int16_t*, uint32_t value) {
  if (theSoundManager) theSoundManager->PlayFromGroup(NumberOrValue(in, 1, value));
  return 0;
}

uint32_t PlayGroupSoundIfOn(ActionSource source, const Instruction& in, int16_t* choice, uint32_t value) {
  if (SoundOn()) PlayGroupSound(source, in, choice, value);
  return 0;
}

uint32_t PlaySoundIfOn(ActionSource, const Instruction& in, int16_t*, uint32_t) {
  const int32_t n = Number(in, 1);
  // The number goes to Play directly, without the record lookup; just negative numbers are stopped
  // here.
  if (SoundOn() && n >= 0) theSoundManager->Play(n);
  return 0;
}

uint32_t PlaySoundAtOwner(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = OwnerOf(source);
  CGameObject* listener = theSceneman ? ObjectAt(theSceneman->controlledSlot) : nullptr;
  if (!owner || !listener) return 0;
  const CVector d = listener->GetPosition() - owner->GetPosition();
  // Volume falls in a straight line with distance: 100 units give -3000, which is -30 decibels,
  // and at the listener's own position the sound is at 0.
  const float v = -30.0f * std::sqrt(Dot(d, d));
  if (v <= kCutOffVolume) return 0;
  if (SoundEntry* record = SoundRecord(Number(in, 1))) {
    record->volume = static_cast<int>(v);
    record->pan = 0;
    theSoundManager->Play(record->index);
  }
  return 0;
}

// ---- the palette effect

uint32_t StartPaletteEffect(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  CGameObject* owner = OwnerOf(source);
  if (!owner) return 0;
  auto* step = static_cast<CPaletteEffectStep*>(IDTable.RequireProcessPool(kPaletteEffectType)->Acquire());
  Plan* plan = owner->GetPlan();
  step->Init(owner, plan ? plan->currentBehavior : nullptr);
  // SetEffect can turn the parameters down. The step then goes back instead of being attached, so
  // that it is not lost to its pool.
  if (step->SetEffect(Number(in, 1), Number(in, 2), Word(in, 3), Number(in, 4)))
    step->Attach();
  else
    step->Release();
  return 0;
}

// ---- the explosion

namespace {
enum class Burst { Flat, Behind, Ahead, Up };

// Sets the explosion off at the firing message's sender and steps its debris.
uint32_t Explode(ActionSource source, const Instruction& in, Burst burst) {
  CGameObject* sender = Sender(source);
  CExplosion* explosion = Explosion();
  // Everything needed is checked before the explosion is touched, so a collision firing or a
  // missing object leaves it as it was.
  if (!sender || !explosion || !sender->GetMotion() || !explosion->GetMotion()) return 0;
  const CMotion& m = *sender->GetMotion();
  if (burst == Burst::Flat) {
    CVector at = m.previousPosition;
    explosion->GetMotion()->SetFlat(at);
  } else {
    // Behind throws along the reverse of the sender's velocity, Ahead along the velocity itself,
    // and the remaining case, Up, straight along z.
    const CVector direction = burst == Burst::Behind ? m.velocity * -1.0f : burst == Burst::Ahead ? m.velocity : CVector{0, 0, 1};
    explosion->Detonate(sender->GetPosition(), direction);
  }
  // Read after SetFlat or Detonate has run, so the log gives the explosion's own position and not
  // the sender's.
  const CVector at = explosion->GetPosition();
  LogMatchEventWith("explosion", "at=%.2f,%.2f,%.2f sender=%d", at.x, at.y, at.z, sender->GetIndex());
  if (burst == Burst::Up)
    explosion->InitDebrisAlt(Speed(in), Spread(in));
  else
    explosion->InitDebris(Speed(in), Spread(in));
  StepDebris(explosion);
  return 0;
}
}  // namespace

uint32_t ExplodeAtSender(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  return Explode(source, in, Burst::Flat);
}
uint32_t ExplodeBehindSender(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  return Explode(source, in, Burst::Behind);
}
uint32_t ExplodeAheadOfSender(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  return Explode(source, in, Burst::Ahead);
}
uint32_t ExplodeUpAtSender(ActionSource source, const Instruction& in, int16_t*, uint32_t) {
  return Explode(source, in, Burst::Up);
}

// ---- the detachable piece

uint32_t LaunchPiece(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CGameObject* owner = OwnerOf(source);
  CGameObject* piece = PieceOf(owner);
  if (!piece) return 0;
  // PieceOf has already checked the owner, its component array and the index, so no test is
  // repeated here.
  CModComp& component = owner->components[kPieceComponent];
  component.SetFlags(kComponentOffModel);
  CVector p;
  // The component's origin in world space becomes the piece's starting point, so it appears where
  // the model carried it.
  component.world.TransformPoint(0, 0, 0, p);
  CMotion* m = piece->GetMotion();
  m->previousPosition = m->position;
  m->position = p;
  // The piece leaves at four times the owner's velocity. Adding 1 to z and taking the absolute
  // value keeps it from starting downwards: a scaled z of 0 becomes 1, and -3 becomes 2.
  CVector v = owner->GetMotion()->velocity * 4.0f;
  v.z = std::fabs(v.z + 1);
  const float rate = theSceneman->frameRate;
  const float perSecond = std::sqrt(Dot(v, v)) * rate;
  // Velocity is per frame, so it is multiplied by the frame rate before the comparison. At 30
  // frames a second a length of 2 is 60 units a second; the factor 30 / 60 halves all three
  // components and keeps the direction.
  if (perSecond > kPieceTopSpeed) v = v * (kPieceTopSpeed / perSecond);
  piece->SetVelocity(v.x, v.y, v.z);
  // Sent last, so that whatever handles the message finds the new position and velocity in place.
  piece->PostMessage1(kPieceLaunchedMessage, 0);
  return 0;
}

uint32_t RestorePiece(ActionSource source, const Instruction&, int16_t*, uint32_t) {
  CGameObject* owner = OwnerOf(source);
  CGameObject* piece = PieceOf(owner);
  if (!piece) return 0;
  // Undoes the flag LaunchPiece set, which puts the component back on the drawn model. The loose
  // piece is not moved or stopped here; it is just told by the message.
  owner->components[kPieceComponent].ClearFlags(kComponentOffModel);
  piece->PostMessage1(kPieceRestoredMessage, 0);
  return 0;
}
