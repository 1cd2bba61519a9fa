// Stand-ins for runtime units that are not built yet: the bodies of the three system
// processes, and the calls by which the master data sizes the other units' tables and
// a restart resets them. Each goes when its unit arrives.
#pragma once

#include <cstdint>

// ---- system process body (cursor): sleeps one tick at a time and counts its runs.
void CursorProcess();
// How often the body of process `identifier` has run since the program started.
int StandInRuns(int32_t identifier);

// ---- cursor: control taken from the player, counted
void ResetControl();
extern int StandInControlResets;
// ---- cursor
void ResetCursor();

// What a scene's end and start ask of the units below; each call is logged (by name,
// while StandInRecording is on) in StandInCalls.
// ---- configuration windows: the box chosen in the configuration windows.
int32_t ConfigurationBox();
// ---- cursor
void CursorSceneEnd();
void ResetCursorSceneFlags();
// ---- tagged actors
void RegisterTaggedActors(int32_t count, uint32_t table, int startEvents);
