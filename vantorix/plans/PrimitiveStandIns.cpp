// Least bodies of the primitives not built yet (see PrimitiveStandIns.h).
#include "plans/PrimitiveStandIns.h"



// ---- message, placement and steering actions


// ---- contact and hit deciders


// ---- rating, rok level and match-state actions

