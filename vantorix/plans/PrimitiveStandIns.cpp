// Least bodies of the primitives not built yet (see PrimitiveStandIns.h).
#include "plans/PrimitiveStandIns.h"



// ---- situation and rating deciders

void LockOnOpponentAhead(Interactor*, const Instruction&, int16_t*, uint32_t) {}
void OpponentToCover(Interactor*, const Instruction&, int16_t*, uint32_t) {}
void NeighbourPressure(Interactor*, const Instruction&, int16_t*, uint32_t) {}
void SoundLoopCheck(Interactor*, const Instruction&, int16_t*, uint32_t) {}
void Object80CounterCheck(Interactor*, const Instruction&, int16_t*, uint32_t) {}

// ---- message, placement and steering actions

uint32_t PostMessageTo(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t Action8(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ChargeOpponentAhead(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t PlaceAtPoint(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetMotionVector(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t CameraArcPath(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t MainCameraPath(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t PathPhaseOrFriction(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ConvergeOnOwner(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ClearPathPhase(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ChallengeOpponent(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ClearControllerBits(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ThrowSideways(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t PressControllerKey(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetBaseGravity(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t Action69(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetLocalReal(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetGoalFlag(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetRotationX(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t RetargetIfNearer(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SteerToBehaviourTarget(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t StepOntoRampFace(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t AssignControlledObject(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SelectEntry(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SwapFlaggedObject(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SendMessageTo(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetShotCameraFlag(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t PlaceInFrontOf(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ReleaseHeldThings(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SpinPastObject(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t Action106(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }

// ---- contact and hit deciders


// ---- rating, rok level and match-state actions

uint32_t SpeedBurst(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t CountStat(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t StampStatOnce(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t StampStat(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetBubbleRadius(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t StepRokLevel(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t TagRokTeam(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ChangeDamage(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t TeamColourComponents(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetImmunity(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t RatedSpeedBurst(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t DamageAnimSpeed(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetOpponentsSpeed(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ScoreGoalFor(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t AddRating(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t StepObject80Counter(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetPartner(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetOwnSpeed(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetUnavailable(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetFinisherIfOut(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetFlagA(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ClearUnavailable(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t SetFlagB(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
uint32_t ShowInfoText(ActionSource, const Instruction&, int16_t*, uint32_t) { return 0; }
