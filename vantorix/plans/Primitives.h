// The registration of the plans' primitives and interactor pools, and the hit
// animation table that the contact primitives read.
#pragma once

#include <cstdint>

#include "plans/IDTable.h"

constexpr int kHitAnimRows = 5;
constexpr int kHitAnimColumns = 7;

// Animation assembly indexes from "HitAnims.lst": row by line, column by name.
extern int16_t HitAnimTable[kHitAnimRows][kHitAnimColumns];

// Fills the action, interactor-action and decider slots, makes both interactor pools
// and reads the animation lists; a missing or malformed list ends the program.
void RegisterPrimitives();

// Splits a list line into seven names of at most 31 characters; false when it
// does not hold seven.
bool SplitAnimListLine(const char* line, char names[kHitAnimColumns][32]);

uint32_t NameInteractor(CGameObject* owner, const Instruction& instruction, Behavior* behavior,
                        Interactor* interactor);
uint32_t SetInteractorStateParam(CGameObject* owner, const Instruction& instruction, Behavior* behavior,
                                 Interactor* interactor);
