// The plan actions that send messages, place, launch and turn objects, set them
// chasing, flanking or converging through steering processes, drive the camera paths
// and the controllers, and keep a plan's local reals.
#pragma once

#include <cstdint>

#include "plans/IDTable.h"

// These functions share one signature so that they can be called alike: the source tells whose
// plan is acting and whether a collision or a message set it off, the instruction carries the
// arguments, and the last number is the value that came along, which several actions use when an
// argument is left out. Each returns 0, also when it finds nothing to act on.
uint32_t PostMessageTo(ActionSource, const Instruction&, int16_t*, uint32_t);
// Has no effect, like Action69 and Action106.
uint32_t Action8(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ChargeOpponentAhead(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t PlaceAtPoint(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetMotionVector(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t CameraArcPath(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t MainCameraPath(ActionSource, const Instruction&, int16_t*, uint32_t);
// Depends on the owner: a path phase for the main camera, a friction for other objects.
uint32_t PathPhaseOrFriction(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ConvergeOnOwner(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ClearPathPhase(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ChallengeOpponent(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ClearControllerBits(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ThrowSideways(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t PressControllerKey(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetBaseGravity(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t Action69(ActionSource, const Instruction&, int16_t*, uint32_t);
// Writes only to reals the plan has declared; another index is ignored.
uint32_t SetLocalReal(ActionSource, const Instruction&, int16_t*, uint32_t);
// An argument of 0 sets the flag and any other number clears it.
uint32_t SetGoalFlag(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetRotationX(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t RetargetIfNearer(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SteerToBehaviourTarget(ActionSource, const Instruction&, int16_t*, uint32_t);
// Acts only when the source is a collision.
uint32_t StepOntoRampFace(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AssignControlledObject(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SelectEntry(ActionSource, const Instruction&, int16_t*, uint32_t);
// Keeps state between calls; see ForgetSwapMemory.
uint32_t SwapFlaggedObject(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SendMessageTo(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetShotCameraFlag(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t PlaceInFrontOf(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ReleaseHeldThings(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SpinPastObject(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t Action106(ActionSource, const Instruction&, int16_t*, uint32_t);

// The swap's memory forgotten: its next use takes object 80 afresh.
void ForgetSwapMemory();
