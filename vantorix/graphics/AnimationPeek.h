// The Animation Peek developer dialog (462): the six players' current and previous
// assemblies, and the main camera's place and tuning values, shown and edited.
#pragma once

#include "host/windows.h"

constexpr int kPeekCurrentAnimation = 1128;   // 1128-1133: table slots 0-5
constexpr int kPeekPreviousAnimation = 1134;  // 1134-1139
constexpr int kPeekPosition = 1205;           // 1205-1207
constexpr int kPeekDirection = 1214;          // 1214-1216
constexpr int kPeekOffset = 1209;             // 1209-1211
constexpr int kPeekLookHeight = 1193;
constexpr int kPeekBungeeLength = 1194;
constexpr int kPeekSmartCam = 1195;
constexpr int kPeekScanningModes = 1196;
constexpr int kPeekTrackingHeight = 1197;
constexpr int kPeekMinHeight = 1198;
constexpr int kPeekSteadyCamBuffer = 1199;
constexpr int kPeekSolarWind = 1200;
constexpr int kPeekWatchRok = 1208;

INT_PTR CALLBACK AnimationPeekDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
