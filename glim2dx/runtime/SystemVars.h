// System variables: 24 numbered values by which scripts tune the engine, and the actor
// and polygon the pointer is over.
#pragma once

#include <cstdint>

constexpr int kSystemVars = 24;
constexpr int kSavedSystemVarBytes = 24;  // variables 0-5

void SetSystemVar(int number, int32_t value);
int32_t SystemVar(int number);
// Saved scenes keep only the first 24 bytes: variables 0-5.
void SaveSystemVars(uint8_t* destination);
void RestoreSystemVars(const uint8_t* source);
// Back to the start-up values, for tests.
void InitSystemVars();

void SetPointedActor(int32_t actor);
int32_t PointedActor();
void SetPointedPolygon(int32_t polygon);
int32_t PointedPolygon();
