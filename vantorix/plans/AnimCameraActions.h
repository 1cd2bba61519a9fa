// The plan actions that drive the owner's animation, the cameras and the camera
// tuning values, and the five plan vectors they read.
#pragma once

#include <cstdint>

#include "graphics/Vector.h"
#include "plans/IDTable.h"

// Set by action 53, read by actions 22, 23 and 56; the key configuration file holds
// the first four.
constexpr int kPlanVectors = 5;
// Valid indexes are 0 to 4. The array is shared by the whole program, so a vector set by one plan
// is seen by another.
extern CVector PlanVectors[kPlanVectors];

// Animation.
uint32_t AnimCameraAction16(ActionSource, const Instruction&, int16_t*, uint32_t);
// Every action here returns 0 and ignores the int16_t pointer. The last parameter is the message
// value, which can replace a MESSAGE_DATA word in the arguments that allow it.
uint32_t AnimCameraAction30(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction31(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction32(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction33(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction36(ActionSource, const Instruction&, int16_t*, uint32_t);
// Sets the playing speed outright, while action 40 scales the present one; both do nothing for an
// owner without an animation player.
uint32_t AnimCameraAction39(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction40(ActionSource, const Instruction&, int16_t*, uint32_t);
// Cameras and players.
uint32_t AnimCameraAction20(ActionSource, const Instruction&, int16_t*, uint32_t);
// Actions 21 and 25 use the main camera when no interactor fired, so they also work from a
// behaviour's set-up.
uint32_t AnimCameraAction21(ActionSource, const Instruction&, int16_t*, uint32_t);
// Actions 22, 23 and 56 take either one plan vector index or three numbers, told apart by the word
// count.
uint32_t AnimCameraAction22(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction23(ActionSource, const Instruction&, int16_t*, uint32_t);
// Actions 24 and 26 act on the main camera whoever fires them, and each continues its cycle from
// where its last call stopped.
uint32_t AnimCameraAction24(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction25(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction26(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction41(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction45(ActionSource, const Instruction&, int16_t*, uint32_t);
// Needs an owner and does nothing when the object stands at the owner's own position.
uint32_t AnimCameraAction47(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction48(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction49(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction50(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction52(ActionSource, const Instruction&, int16_t*, uint32_t);
// Has to run before the actions that read the vector it sets.
uint32_t AnimCameraAction53(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction54(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction56(ActionSource, const Instruction&, int16_t*, uint32_t);
// Camera tuning.
uint32_t AnimCameraAction57(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction58(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction59(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction60(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction61(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AnimCameraAction62(ActionSource, const Instruction&, int16_t*, uint32_t);
