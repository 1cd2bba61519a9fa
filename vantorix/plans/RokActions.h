// The plan actions that carry the sport: taking, releasing and stealing the rok,
// kicks and shots, passes and lobs, the goalie's move to meet a shot, and the
// reactions when bodies meet (a deflected or damped hit, a body check), with the hit
// animation each struck dromer plays.
#pragma once

#include <cstdint>

#include "graphics/Vector.h"
#include "plans/IDTable.h"

class CGameObject;
class CTransform;

constexpr int kRokSlotId = 6;
constexpr int kExtraHolderA = 54;
constexpr int kExtraHolderB = 55;
constexpr int kEventReceiverSlot = 24;
constexpr int kShotCameraSlotId = 25;

// The sector 0-7 in which b lies seen from a's heading (4 straight ahead, 7 behind).
int HitSector(CGameObject* a, CGameObject* b);
// The normal of a box (min x, y, z, max x, y, z) at a point in its frame.
CVector BoxNormal(const float box[6], const CVector& p);

// Into a world transform's frame: the transpose of its rotation times v.
CVector IntoFrame(const CTransform& w, const CVector& v);
// The normal of the goal mouth (its posts, or the whole mouth) at a point in its frame.
CVector GoalMouthNormal(const CVector& p);
// The normal of obstacle o's shape at world point p, in the world; zero for an
// obstacle of no known shape.
CVector ShapeNormal(CGameObject* o, const CVector& p);

// The rok's holder, or -1 when it is free.
int RokHolder();

uint32_t TakeRok(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ReleaseRok(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t KickRok(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t PassRok(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t GoalieMeetShot(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t LobRok(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t DeflectHit(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t DampedHit(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t BodyCheck(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t FrameBounce(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ShapeBounce(ActionSource, const Instruction&, int16_t*, uint32_t);
void StealCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
