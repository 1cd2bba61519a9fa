// Tagged actors: actors the player can point at and click, each with its code block, a
// tag area inside its bounding box (in eighths) and a tag text. Each scene names at most
// nine.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr int kMaxTaggedActors = 9;
constexpr int kTaggedActorRecordSize = 20;
constexpr int32_t PID_ACTOR_EVENT = 0x80B0;

// At every scene start: `count` records at `records`; a fresh start runs each actor's
// code for EVENT_SHOWN then EVENT_START.
void RegisterTaggedActors(DataHandle records, int32_t count, int freshStart);
int TaggedActorIndex(int32_t actor);
int IsTaggedActor(int32_t actor);
// Runs the actor's code for the event in a process of its own; with wait, 1 when the
// code ended normally.
int ActorEvent(int32_t actor, int32_t event, int wait, int32_t escape);
void ActorEventProcess();
int32_t TaggedActorText(int32_t actor);
void SetActorPointed(int32_t actor, int on);
int ActorIsPointed(int32_t actor);
void SetActorTagText(int32_t actor, int on, int followsPointer, int32_t text);
int ActorHasTagText(int32_t actor);
int ActorTagTextFollows(int32_t actor);
int32_t PointedTaggedActor();
// The next actor after `actor` (0: the first) that can be pointed now, or 0.
int32_t NextTaggedActor(int32_t actor);
int InTaggedActorArea(int32_t actor, int32_t x, int32_t y);
// Where the tag text stands, in screen coordinates.
void TaggedActorTagPoint(int32_t actor, int32_t* x, int32_t* y);
int TaggedActorCount();
