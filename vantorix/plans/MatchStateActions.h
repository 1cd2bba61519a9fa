// The plan actions on the state of the match: dromer ratings and health, speed
// bursts, flags and availability, player statistics, the rok level and the rok's
// team tag, team colours, the score and the message line.
#pragma once

#include <cstdint>

#include "plans/IDTable.h"

uint32_t SpeedBurst(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t CountStat(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t StampStatOnce(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t StampStat(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetBubbleRadius(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t StepRokLevel(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t TagRokTeam(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ChangeDamage(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t TeamColourComponents(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetImmunity(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t RatedSpeedBurst(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t DamageAnimSpeed(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetOpponentsSpeed(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ScoreGoalFor(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t AddRating(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t StepObject80Counter(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetPartner(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetOwnSpeed(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetUnavailable(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetFinisherIfOut(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetFlagA(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ClearUnavailable(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t SetFlagB(ActionSource, const Instruction&, int16_t*, uint32_t);
uint32_t ShowInfoText(ActionSource, const Instruction&, int16_t*, uint32_t);

// The speed snapshots and the team colours as at program start: nothing taken yet.
void ForgetMatchStateMemory();
