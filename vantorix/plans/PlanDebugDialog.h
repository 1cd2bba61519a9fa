// The plan debugger (dialog 319): picks an object of the running world, one of its
// plans, a behaviour and a message; recompiles plan texts, loads a compiled plan into
// the object, forces a behaviour and sends a message. The PlanCompiler it is given
// at creation is its own from then on.
#pragma once

#include "host/windows.h"

constexpr int kPlanDebugModels = 1055;
constexpr int kPlanDebugPlans = 1056;
constexpr int kPlanDebugBehaviors = 1071;
constexpr int kPlanDebugMessages = 1072;
constexpr int kPlanDebugLoadPlan = 1032;
constexpr int kPlanDebugCompile = 1057;
constexpr int kPlanDebugCompileAll = 1058;
constexpr int kPlanDebugProceedTo = 1074;
constexpr int kPlanDebugSend = 1075;

INT_PTR CALLBACK PlanDebugDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
