/*
 * Keeps one table for the current scene, which the lookups, script events, pointer flags and tag
 * texts all work from. RegisterTaggedActors has to fill it first: naming an actor that is not in
 * it raises a fatal error in most calls, which then do nothing or give 0, while IsTaggedActor asks
 * without an error. The pointer flag is set on single entries from outside, and PointedTaggedActor
 * then picks the first flagged one. Positions are not stored but worked out from the actor's
 * current box at each call.
 */
#include "runtime/TaggedActors.h"

#include <cstring>

#include "platform/Bytes.h"
#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Interpret.h"
#include "runtime/Movers.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"

namespace {

TaggedActor g_table[kMaxTaggedActors];
int32_t g_count;

// The pointer leads into the table itself, so changes through it last until the next registration
// clears the table.
TaggedActor* Entry(int32_t actor) {
  const int i = TaggedActorIndex(actor);
  return i < 0 ? nullptr : &g_table[i];
}

int32_t High(int32_t word) { return word >> 16; }
// The cast carries the sign of the lower half: 0x0003FFFF splits into 3 and -1.
int32_t Low(int32_t word) { return static_cast<int16_t>(word & 0xFFFF); }

}  // namespace

void RegisterTaggedActors(DataHandle records, int32_t count, int freshStart) {
  if (count > kMaxTaggedActors) {
    FatalError(27, "Get Osric to raise the number of tagged actors");
    return;
  }
  // Emptied before the data is looked at, so a negative count, a count of zero or unreadable
  // records leave no actors of the last scene behind.
  std::memset(g_table, 0, sizeof g_table);
  g_count = 0;
  if (count < 0) {
    CorruptData(records);
    return;
  }
  if (count == 0) return;
  const uint8_t* data = LockedWords(records, static_cast<uint32_t>(count) * (kTaggedActorRecordBytes / 4));
  if (!data) return;
  // Records are gathered here and copied over only when each one has code. A bad record halfway
  // through therefore leaves the table empty, not half filled.
  TaggedActor read[kMaxTaggedActors] = {};
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* r = data + kTaggedActorRecordBytes * i;
    read[i].actor = static_cast<int32_t>(ReadU32(r));
    read[i].defaultText = static_cast<int32_t>(ReadU32(r + 4));
    read[i].rows = static_cast<int32_t>(ReadU32(r + 8));
    read[i].columns = static_cast<int32_t>(ReadU32(r + 12));
    read[i].code = ReadU32(r + 16);
    if (!read[i].code) {
      FatalError(27, "Tagged actor needs some GlimmerCode!");
      return;
    }
  }
  std::memcpy(g_table, read, sizeof g_table);
  g_count = count;
  if (!freshStart) return;
  // A new process runs before those made just before it: made from the last backwards,
  // the codes run in record order, each for EVENT_SHOWN and then EVENT_START.
  for (int32_t i = g_count - 1; i >= 0 && !PendingFatalCode(); --i) {
    // No wait is asked for, so all the processes exist before one of them runs. For actors 5 and 9
    // they are made as 9 START, 9 SHOWN, 5 START, 5 SHOWN, and run in the reverse of that.
    ActorEvent(g_table[i].actor, EVENT_START, 0, 0);
    ActorEvent(g_table[i].actor, EVENT_SHOWN, 0, 0);
  }
}

int TaggedActorIndex(int32_t actor) {
  for (int i = 0; i < g_count; ++i)
    if (g_table[i].actor == actor) return i;
  FatalError(28, "You may say to yourself \"this is not my tagged actor\"");
  return -1;
}

int IsTaggedActor(int32_t actor) {
  for (int i = 0; i < g_count; ++i)
    if (g_table[i].actor == actor) return 1;
  return 0;
}

int ActorEvent(int32_t actor, int32_t event, int wait, int32_t escape) {
  const TaggedActor* t = Entry(actor);
  if (!t) return 0;
  // Handle 0 would run the master file's chunk headers.
  if (!t->code) {
    FatalError(27, "ActorEvent() - no code to run!");
    return 0;
  }
  InterpretContext* c = InitInterpretContext(CONTEXT_ACTOR, t->code, event, -1, actor, 0, escape);
  return c ? StartEventCode(c, PID_EVENT_CODE, ActorEventProcess, event, wait) : 0;
}

void ActorEventProcess() { RunEventCode(); }

int32_t TaggedActorText(int32_t actor) {
  const TaggedActor* t = Entry(actor);
  if (!t) return 0;
  // A set text of 0 counts as none, so the default shows even while the tag-text flag is on.
  return t->tagText ? t->tagText : t->defaultText;
}

void SetActorPointed(int32_t actor, int on) {
  if (TaggedActor* t = Entry(actor)) {
    if (on)
      t->flags |= TAGGED_POINTED;
    else
      t->flags &= ~TAGGED_POINTED;
  }
}

int ActorIsPointed(int32_t actor) {
  const TaggedActor* t = Entry(actor);
  return t && (t->flags & TAGGED_POINTED) ? 1 : 0;
}

void SetActorTagText(int32_t actor, int on, int followsPointer, int32_t text) {
  TaggedActor* t = Entry(actor);
  if (!t) return;
  if (on) {
    t->flags |= TAGGED_TAG_TEXT;
    t->tagText = text;
  } else {
    t->flags &= ~TAGGED_TAG_TEXT;
    // Clearing the text as well as the flag brings the default back, since TaggedActorText looks
    // at the text and not at the flag.
    t->tagText = 0;
  }
  if (followsPointer)
    t->flags |= TAGGED_TEXT_FOLLOWS;
  else
    t->flags &= ~TAGGED_TEXT_FOLLOWS;
}

int ActorHasTagText(int32_t actor) {
  const TaggedActor* t = Entry(actor);
  return t && (t->flags & TAGGED_TAG_TEXT) ? 1 : 0;
}

int ActorTextFollows(int32_t actor) {
  const TaggedActor* t = Entry(actor);
  return t && (t->flags & TAGGED_TEXT_FOLLOWS) ? 1 : 0;
}

int32_t PointedTaggedActor() {
  for (int i = 0; i < g_count; ++i)
    if (g_table[i].flags & TAGGED_POINTED) return g_table[i].actor;
  return 0;
}

// Steps through the table without wrapping: passing each result back in visits the actors in
// record order until 0 comes back. An actor that is not tagged raises the fatal error of
// TaggedActorIndex and ends the walk.
int32_t NextTaggedActor(int32_t actor) {
  int i = 0;
  if (actor) {
    i = TaggedActorIndex(actor);
    if (i < 0) return 0;
    ++i;
  }
  for (; i < g_count; ++i) {
    const int32_t a = g_table[i].actor;
    const MoverRecord* m = GetMover(a);
    // The lead actor is passed over only while walking; standing still, it can be pointed like the
    // others.
    if (m && a == LeadActor() && MoverIsWalking(m)) continue;
    if (m && !m->object) continue;
    // Movers keep their own hidden state; an actor without a mover is asked through ActorHidden.
    if (m ? MoverHidden(m) : ActorHidden(a)) continue;
    return a;
  }
  return 0;
}

int InTaggedActorArea(int32_t actor, int32_t x, int32_t y) {
  const TaggedActor* t = Entry(actor);
  if (!t) return 0;
  const int32_t left = GetActorLeft(actor), right = GetActorRight(actor);
  const int32_t top = GetActorTop(actor), bottom = GetActorBottom(actor);
  const int32_t w = right - left, h = bottom - top;
  // Each edge is cut by whole eighths and both ends count as inside. With a box from 100 to 180
  // and columns 3 to 6, the left edge is 100 + (2 * 80 >> 3) = 120 and the right edge is 180 - (2
  // * 80 >> 3) = 160. Columns 1 to 8 keep the full width.
  return left + ((High(t->columns) - 1) * w >> 3) <= x && x <= right - ((8 - Low(t->columns)) * w >> 3) &&
                 top + ((High(t->rows) - 1) * h >> 3) <= y && y <= bottom - ((8 - Low(t->rows)) * h >> 3)
             ? 1
             : 0;
}

void TaggedActorTagPoint(int32_t actor, int32_t* x, int32_t* y) {
  *x = *y = 0;
  const TaggedActor* t = Entry(actor);
  if (!t) return;
  const int32_t left = GetActorLeft(actor), right = GetActorRight(actor), top = GetActorTop(actor);
  const int32_t h = GetActorBottom(actor) - top;
  int32_t vx = 0, vy = 0;
  // The actor's box is in playfield coordinates, so the view position is taken off to reach the
  // screen: a box from 100 to 180 with the view at 40 gives x = 100.
  GetPlayfieldPosition(0, &vx, &vy);
  *x = (left + right) / 2 - vx;
  *y = top + ((High(t->rows) - 1) * h >> 3) - vy;
}
