// The deciders a plan's DECIDE_BY_AMONG asks which branch to run: who holds the rok,
// who is nearer, whether a lane is clear, the score, rating-driven and random
// choices, and what a check does to the dromer it hits.
#pragma once

#include <cstdint>

#include "plans/IDTable.h"

// The times decider 19 and decider 24 keep (milliseconds of the world's clock).
extern uint32_t lastDrawTime;
// The clock is a uint32_t in milliseconds, which wraps after about 49.7 days. An elapsed time
// taken as an unsigned difference stays right across the wrap; a plain greater-than between two
// times does not.
extern uint32_t lastEventTime;
// One variable for the whole program, not one for each interactor: a time written while deciding
// for one dromer is what the next reader sees, whichever dromer it is deciding for.
extern uint32_t lastEvaluationTime;

// The signature has to match PlanDecider exactly, because a decider is reached through a pointer
// that SetDecider stores in IDTable. Interactor::Process makes the call with itself as the first
// argument, so the interactor is not null on that path and its owner can be had through GetOwner.
void LastScorerCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
// The answer goes out through the int16_t pointer, as there is no return value. Branches follow
// the decider's number in the instruction, so writing 0 runs arguments[1] and writing 2 runs
// arguments[3]. Leaving it at -1 runs no branch, nor does an index past the last one.
void PassAheadCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void AltitudeCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void QuadrantCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
// A choice that is already 0 or more when Process reaches the instruction is used as it stands and
// the decider is not called. A firing that is handed a choice therefore takes that branch without
// a second draw.
void RandomBranch(Interactor*, const Instruction&, int16_t*, uint32_t);
// The firing message's sender comes from the interactor's GetMessageData. A collision interactor
// answers -1 there, so a decider that reads it has to allow for -1 before using it as a slot.
void MessageFromMateCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void SecondPairCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
// The last parameter is the firing argument, passed on unchanged from Fire or FireLocal through
// Process and CallDecider.
void ValueBranch(Interactor*, const Instruction&, int16_t*, uint32_t);
void RokAheadHalfCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void NotHumanCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void HumanMateCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void ControlledHolderCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void MateAheadOfControlledCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void HolderIsBubbleOwnerCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void DromerStateCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void BubbleOwnerFastCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void LockOnOpponentAhead(Interactor*, const Instruction&, int16_t*, uint32_t);
void RokTeamCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
// The chosen branch runs with a new choice of -1, so a decider nested inside it is asked afresh.
// The nested answer stays local: the event word that RunFiring packs carries the outer choice.
void ThrottledRandomBranch(Interactor*, const Instruction&, int16_t*, uint32_t);
void ImpactviewCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void InterceptLaneCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void NearerOpponentToRok(Interactor*, const Instruction&, int16_t*, uint32_t);
void OpponentToCover(Interactor*, const Instruction&, int16_t*, uint32_t);
void ControlledPlayerSituation(Interactor*, const Instruction&, int16_t*, uint32_t);
void ControlledShotLineCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
// A plan finds a decider by its number, not by its function's name: number 26 is looked up in cell
// 482 + 26 = 508. Numbers run from 0 to 127, and SetDecider returns false outside that range.
void Decider26(Interactor*, const Instruction&, int16_t*, uint32_t);
void OvertakeCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void SpeedFactorCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void RokOwnershipCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void RokHolderTeam(Interactor*, const Instruction&, int16_t*, uint32_t);
void FirstFieldZeroCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void OwnIdBranch(Interactor*, const Instruction&, int16_t*, uint32_t);
void NeighbourPressure(Interactor*, const Instruction&, int16_t*, uint32_t);
void DromersInPlaceCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void ShotPowerBranch(Interactor*, const Instruction&, int16_t*, uint32_t);
void ScanningCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void ValueNibble0(Interactor*, const Instruction&, int16_t*, uint32_t);
void ValueNibble1(Interactor*, const Instruction&, int16_t*, uint32_t);
void ValueNibble4(Interactor*, const Instruction&, int16_t*, uint32_t);
void ValueNibbleSum(Interactor*, const Instruction&, int16_t*, uint32_t);
void ControlledFlagsCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void InPathCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void RokPopFromHolder(Interactor*, const Instruction&, int16_t*, uint32_t);
void BubblesExistCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void GoalRokLevelCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void SlowBubbleOwnerCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void OpenMateCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void ReceiverReadyCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void NearestOpponentAhead(Interactor*, const Instruction&, int16_t*, uint32_t);
// Whatever a decider does besides writing the choice happens just when it is called. Process skips
// the call if a choice is already given, so such effects do not take place on that path.
void TakeHit(Interactor*, const Instruction&, int16_t*, uint32_t);
void RokUntaggedCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void HolderThreat(Interactor*, const Instruction&, int16_t*, uint32_t);
void MateNearerToRok(Interactor*, const Instruction&, int16_t*, uint32_t);
void SoundLoopCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void HolderIsCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void RokLevelState(Interactor*, const Instruction&, int16_t*, uint32_t);
void OpenMateRated(Interactor*, const Instruction&, int16_t*, uint32_t);
void RatedRokApproach(Interactor*, const Instruction&, int16_t*, uint32_t);
void RokLevelRated(Interactor*, const Instruction&, int16_t*, uint32_t);
void RatedHolderAction(Interactor*, const Instruction&, int16_t*, uint32_t);
void RatedBranch37(Interactor*, const Instruction&, int16_t*, uint32_t);
void RatedMaskBranch5(Interactor*, const Instruction&, int16_t*, uint32_t);
void RatedMaskBranch7(Interactor*, const Instruction&, int16_t*, uint32_t);
void RatingFlagCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void Decider75(Interactor*, const Instruction&, int16_t*, uint32_t);
void Decider76(Interactor*, const Instruction&, int16_t*, uint32_t);
void Decider77(Interactor*, const Instruction&, int16_t*, uint32_t);
void GoalLineDistanceCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void Decider79(Interactor*, const Instruction&, int16_t*, uint32_t);
void RatedOpponentRange(Interactor*, const Instruction&, int16_t*, uint32_t);
void Object80CounterCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void CloseScoreCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void RatingAtLeastCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void LeadCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void TeamNumberBranch(Interactor*, const Instruction&, int16_t*, uint32_t);
void NearObject54Check(Interactor*, const Instruction&, int16_t*, uint32_t);
void NotExtraHolderCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void RatingScaledBranch(Interactor*, const Instruction&, int16_t*, uint32_t);
void NearValueObjectCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void Decider90(Interactor*, const Instruction&, int16_t*, uint32_t);
void OddOwnerCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
// TeamAhead, declared next, takes a dromer number and returns a bool. It does not fit PlanDecider,
// so it can be called from code but not stored in a decider cell.
void TeamAheadCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
// Whether the team of dromer `a` (odd: red) leads.
bool TeamAhead(int a);
void NotDuckingCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void ObjectOutCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
void ExtraHoldersNear52(Interactor*, const Instruction&, int16_t*, uint32_t);
void ExtraHoldersNearOwner(Interactor*, const Instruction&, int16_t*, uint32_t);
void FinisherKind(Interactor*, const Instruction&, int16_t*, uint32_t);
void FlagA(Interactor*, const Instruction&, int16_t*, uint32_t);
void FlagB(Interactor*, const Instruction&, int16_t*, uint32_t);
void HolderIsValueCheck(Interactor*, const Instruction&, int16_t*, uint32_t);
// For a collision interactor, GetFirstId and GetSecondId give the two ids of the declared pair,
// worked out at the time of the call if they are indirect. A message interactor answers -1 to
// both.
void BoxContactA(Interactor*, const Instruction&, int16_t*, uint32_t);
void GoalBoxContact(Interactor*, const Instruction&, int16_t*, uint32_t);
void PostContactA(Interactor*, const Instruction&, int16_t*, uint32_t);
void GoalFrameContact(Interactor*, const Instruction&, int16_t*, uint32_t);
void PostContactB(Interactor*, const Instruction&, int16_t*, uint32_t);
// A new decider needs a declaration of this form and a SetDecider call with a free number. Until
// the cell is filled, a plan that names the number makes CallDecider throw.
void BodyContact(Interactor*, const Instruction&, int16_t*, uint32_t);
