// Stand-ins for runtime units that are not built yet: the bodies of the three system
// processes, and the calls by which the master data sizes the other units' tables and
// a restart resets them. Each goes when its unit arrives.
#pragma once

#include <cstdint>

// ---- system process bodies (cursor, inventory windows): each sleeps one tick at a
// time and counts its runs.
void CursorProcess();
void InventoryProcess();
// How often the body of process `identifier` has run since the program started.
int StandInRuns(int32_t identifier);

// ---- saved scenes
void InitSavedSceneStore();
void SetGlobalProcessList(int count, const uint8_t* list);
// ---- actors
void InitActors(int count);
// ---- inventories
void SetInventoryObjects(const uint8_t* records, int count);
void SetHeldObject(int id);
// ---- polygons
void SetMaxPolys(int count);
// ---- text and fonts: the fonts' palette (the background's), as last given
void SetFontPalette(uint32_t palette);
extern uint32_t StandInFontPalette;
// ---- cursor: control taken from the player, counted
void ResetControl();
extern int StandInControlResets;
// ---- system variables: all 0 but those tests set
int32_t SystemVar(int number);
extern int32_t StandInSystemVars[24];
// ---- scene changes: the current scene's chain handle (0: none), settable by tests
uint32_t CurrentSceneHandle();
extern uint32_t StandInCurrentScene;
// ---- cursor
void ResetCursor();
// ---- movers, timers
void ClearMovers();
void ClearScalingReels();
void ResetTimers();
