// Least bodies of the primitives not built yet (see PrimitiveStandIns.h).
#include "plans/PrimitiveStandIns.h"



// ---- situation and rating deciders

void LockOnOpponentAhead(Interactor*, const Instruction&, int16_t*, uint32_t) {}
void OpponentToCover(Interactor*, const Instruction&, int16_t*, uint32_t) {}
void NeighbourPressure(Interactor*, const Instruction&, int16_t*, uint32_t) {}
void SoundLoopCheck(Interactor*, const Instruction&, int16_t*, uint32_t) {}
void Object80CounterCheck(Interactor*, const Instruction&, int16_t*, uint32_t) {}

// ---- message, placement and steering actions


// ---- contact and hit deciders


// ---- rating, rok level and match-state actions

