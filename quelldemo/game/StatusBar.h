// The status bar below a reduced view: two background halves, the held items, the
// health in percent and the current weapon's ammunition.
#pragma once

#include <cstdint>

#include "lib/Text.h"

constexpr uint32_t kStatusBarImages = 24;
constexpr uint32_t kStatusBarFont = 3;
constexpr uint32_t kAmmoTypeCount = 5;
constexpr uint32_t kItemCount = 10;
constexpr uint32_t kFirstShownItem = 11;  // the player's count of sprite 187

extern bool StatusBarVisible;
extern TextState StatusBarText;

// The ammunition type each weapon number 0-7 uses; 5 and above show no count.
uint32_t WeaponAmmoType(uint32_t weapon);

void LoadStatusBar();
void ReleaseStatusBar();
void UpdateStatusBarVisibility();
void DrawStatusBar();
