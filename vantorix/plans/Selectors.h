// The numbering the plans rely on: the team arithmetic over object ids, the map from a
// bubble to its object, the selectors that turn a tagged identifier word into an id
// (once at decode time, or at each use), and the ten field reference points.
#pragma once

#include <cstdint>

#include "graphics/Vector.h"

class CGameObject;
struct Instruction;

constexpr int kFieldReferencePoints = 10;

// For a dromer its teammate; for a goalie (4, 5) its team's first dromer.
inline int Mate(int a) { return (a > 3 ? a : a + 2) & 3; }
inline int FirstOpponent(int a) { return ~a & 1; }
inline int SecondOpponent(int a) { return (~a & 1) | 2; }
inline int OwnGoalie(int a) { return (a & 1) | 4; }
inline int OtherGoalie(int a) { return ((a + 1) & 1) + 4; }

// Fills the decode-time selectors (IDTable 66-121) and the run-time ones.
void RegisterSelectors();

// Points 2-9 from the field ellipsoid, once: a later arena keeps them.
void InitFieldReferencePoints();
// The points as a program start has them: all zero, not yet computed. Runtime writers
// (point 6, the heights laid on by relative offsets) change them for the process's life.
void ForgetFieldReferencePoints();
// A field reference point by index 0-9; null outside the table.
CVector* FieldReferencePoint(int index);

// The object a bubble belongs to; 102 after the error box for an unmapped bubble.
int16_t ColObjToObject(int bubbleId);
// The bubble of an object that may hold the rok: dromer i's second bubble.
int16_t ColObjIndex(int objectId);

// A plan's object slot argument as an id: a tagged selector word is asked of its
// run-time selector; -1 for none or an empty selector.
int32_t SelectedSlot(uint32_t word, CGameObject* owner, const Instruction* instruction);
