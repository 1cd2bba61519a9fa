// The rok level (-4, -2, 0, 2, 4) with its display: the colours of the multiplier
// (object 27) and the rok's model components that show the level or the team tag.
#pragma once

#include <cstdint>

class CGameObject;

constexpr int kMultiplierSlot = 27;
constexpr int kRokComponents = 9;
// Palette indexes of a positive and a negative level.
constexpr int32_t kPositiveLevelColour = 144;
constexpr int32_t kNegativeLevelColour = 160;

// Colours materials 1 and 2 of the multiplier for the level; the first call keeps
// their colours as they stand to come back to.
void ApplyRokLevel(int level);
// Shows the level on the rok's components, unless the rok has a team tag.
void ShowRokLevel(int level);
void SetRokLevel(CGameObject* rok, int16_t level);
// The next ApplyRokLevel keeps the multiplier's colours afresh.
void ForgetRokLevelColours();
