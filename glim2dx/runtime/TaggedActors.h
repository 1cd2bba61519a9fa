// Tagged actors: the actors of a scene that the player can point at and click. Each has
// a block of script code run for its events, a tag area inside the actor's bounding box
// given in eighths of its height and width, and a tag text standing at its tag point.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr int kMaxTaggedActors = 9;
// One record of the scene data: actor, default tag text, tag rows, tag columns, code.
constexpr int kTaggedActorRecordBytes = 20;

// Flags of a tagged actor.
constexpr uint32_t TAGGED_POINTED = 0x1;
constexpr uint32_t TAGGED_TAG_TEXT = 0x2;
constexpr uint32_t TAGGED_TEXT_FOLLOWS = 0x4;

struct TaggedActor {
  int32_t actor;
  int32_t defaultText;
  int32_t rows;     // top eighth << 16 | bottom eighth, 1-8
  int32_t columns;  // left eighth << 16 | right eighth, 1-8
  DataHandle code;
  uint32_t flags;
  int32_t tagText;  // set by PrintTag, 0 none
};

// At every scene start and restore: the table from the scene's `count` records. With
// `freshStart` each actor's code runs for EVENT_SHOWN and then EVENT_START.
void RegisterTaggedActors(DataHandle records, int32_t count, int freshStart);

// The actor's entry in the table; fatal 28 and -1 when it is not tagged.
int TaggedActorIndex(int32_t actor);
int IsTaggedActor(int32_t actor);

// Runs the actor's code for `event` in a process of its own (0x80B0); with `wait`,
// whether that code ended normally.
int ActorEvent(int32_t actor, int32_t event, int wait, int32_t escape);
// Body of that process: parameters {event, context index}.
void ActorEventProcess();

// The text PrintTag set, else the actor's default tag text.
int32_t TaggedActorText(int32_t actor);
void SetActorPointed(int32_t actor, int on);
int ActorIsPointed(int32_t actor);
void SetActorTagText(int32_t actor, int on, int followsPointer, int32_t text);
int ActorHasTagText(int32_t actor);
// Whether the set text was meant to follow the pointer.
int ActorTextFollows(int32_t actor);
// The first actor in table order that is pointed, else 0.
int32_t PointedTaggedActor();
// The next actor after `actor` (0: from the first) that can be pointed now, else 0.
int32_t NextTaggedActor(int32_t actor);
int InTaggedActorArea(int32_t actor, int32_t x, int32_t y);
// Where the actor's tag text stands, on the screen: the middle of its box across, the
// top of its tag area down.
void TaggedActorTagPoint(int32_t actor, int32_t* x, int32_t* y);
