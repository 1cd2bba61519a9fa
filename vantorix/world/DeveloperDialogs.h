// The two developer dialogs that edit the running world: one rating of one of the six
// team players (dialog 320), and the physics settings the motion code reads (dialog 318).
#pragma once

#include "host/windows.h"

// Dialog 320's controls.
constexpr int kRatingsPlayerCombo = 1055;
constexpr int kRatingsCategoryCombo = 1060;
constexpr int kRatingsValueEdit = 1059;
constexpr int kRatingsPlayers = 6;
constexpr int kRatingsCategories = 59;
constexpr int kGoalieCategories = 16;

// Dialog 318's controls: the nine settings' edits, the two check boxes and "Save As...".
constexpr int kPhysicsEnergyCheck = 1038;
constexpr int kPhysicsImpactviewCheck = 1054;
constexpr int kPhysicsSaveAs = 1011;

INT_PTR CALLBACK RatingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ConfigurePhysicsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
