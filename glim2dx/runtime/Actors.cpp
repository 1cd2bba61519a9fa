/*
 * Keeps a table with one record per actor, numbered from 1, and answers questions about an actor's
 * film, reels, position, edges, colour and hidden state. InitActors must come first, since the
 * accessors reach a record through a range check that raises a fatal error for a bad number. Where
 * an actor has a mover, its edges and position come from the mover; otherwise they come from the
 * reel objects or the stored position. Storing a film raises the actor's film number and empties
 * its reel slots, which StoreActorReel then fills and NotPlayingReel frees. SaveActors and
 * RestoreActors carry the actors with reel objects through a saved game.
 */
#include "runtime/Actors.h"

#include <cstdio>
#include <cstring>

#include "platform/Bytes.h"
#include "platform/ClipRects.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Films.h"
#include "runtime/Movers.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "runtime/TaggedActors.h"
#include "runtime/UserEvents.h"

namespace {

ActorRecord* g_actors;
// Compared with PoolGeneration() in InitActors: when they differ, the old table pointer is dropped
// and a new table allocated.
uint32_t g_actorsPool;  // the pool generation the table lives in
int32_t g_count;
// Stands in for an actor whose own colour is 0; set through SetActorRGB with actor 0.
int32_t g_defaultColour;
int32_t g_leadActor;

// Actor `actor` when 1..count; else fatal 27 "<name>() - illegal actor number" and none.
ActorRecord* Checked(int32_t actor, const char* name) {
  // Actor n lives at index n - 1, so 0 is never a valid number here. Callers still test for null,
  // because the code after FatalError returns it.
  if (g_actors && actor >= 1 && actor <= g_count) return &g_actors[actor - 1];
  // A fatal error inside a process sleeps it until the program ends, so the text is
  // built on the stack: nothing on the heap is left owned by a frame never unwound.
  char text[128];
  std::snprintf(text, sizeof text, "%s() - illegal actor number", name);
  FatalError(27, text);
  return nullptr;
}

void GiveWayOnce() {
  // Does nothing when no process is current, so HideActor and ShowActor can also be called from
  // outside one.
  if (ProcessRecord* self = CurrentProcess()) ProcessGiveWay(self);
}

// Edge of the actor's image: the mover's, or the extreme over its reel objects showing a frame.
int32_t Edge(int32_t actor, const char* name, int32_t (*moverEdge)(MoverRecord*),
             int32_t (*objectEdge)(const DisplayObject*), bool smallest) {
  // The mover is asked first and its answer is final. Without one, empty slots and objects showing
  // no frame are skipped; if none is left the edge is 0, which a caller can't tell from a real
  // edge at 0. With left edges 40 and 25, `smallest` gives 25.
  ActorRecord* a = Checked(actor, name);
  if (!a) return 0;
  if (MoverRecord* m = GetMover(actor)) return moverEdge(m);
  bool any = false;
  int32_t best = 0;
  for (DisplayObject* o : a->reelObjects) {
    if (!o || !ObjectShowsFrame(o)) continue;
    const int32_t v = objectEdge(o);
    // The first object is taken whatever its value, so the starting 0 never competes with real
    // edges, for instance when all of them are above 0.
    if (!any || (smallest ? v < best : v > best)) best = v;
    any = true;
  }
  return best;
}

// Stores the low 16 bits, low byte first, so a value must fit in 16 bits to survive. -2 is stored
// as FE FF, and the signed cast in ReadS16 makes it -2 again.
void PutU16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
int32_t ReadS16(const uint8_t* p) { return static_cast<int16_t>(ReadU16(p)); }

}  // namespace

// Allocates only when there is no table or the pool has changed; otherwise `count` is ignored and
// the table keeps its size. On a failed allocation g_actors stays null and g_count 0, so Checked
// refuses all numbers.
void InitActors(int32_t count) {
  if (!g_actors || g_actorsPool != PoolGeneration()) {
    g_actors = nullptr;
    g_count = 0;
    if (count >= kActorLimit) {
      FatalError(27, "Sorry, another arbitrary limit - please tell Osric");
      return;
    }
    // A table of none is still a table: later calls only clear it.
    const uint32_t bytes = static_cast<uint32_t>(count > 0 ? count : 1) * sizeof(ActorRecord);
    g_actors = static_cast<ActorRecord*>(AllocateRecords(bytes));
    if (!g_actors) {
      FatalError(7, "actors");
      return;
    }
    g_count = count > 0 ? count : 0;
    g_actorsPool = PoolGeneration();
  }
  // Clears the colours too, unlike ResetActors.
  std::memset(g_actors, 0, sizeof(ActorRecord) * static_cast<size_t>(g_count));
}

// Clears each record but carries its colour over. The default colour and the lead actor are left
// as they are.
void ResetActors() {
  for (int32_t i = 0; i < g_count; ++i) {
    const int32_t colour = g_actors[i].colour;
    g_actors[i] = ActorRecord{};
    g_actors[i].colour = colour;
  }
  SetGhostActor(0);
}

int32_t ActorCount() { return g_count; }

void SetActorRGB(int32_t actor, int32_t colour) {
  if (actor == 0) {
    g_defaultColour = colour;
    return;
  }
  if (ActorRecord* a = Checked(actor, "SetActorRGB")) a->colour = colour;
}

int32_t GetActorRGB(int32_t actor) {
  if (actor == -1 || actor == 0) return g_defaultColour;
  ActorRecord* a = Checked(actor, "GetActorRGB");
  if (!a) return 0;
  // A stored colour of 0 means none was set, so it can't be used as an actor's own colour.
  return a->colour ? a->colour : g_defaultColour;
}

void SetActorZfactor(int32_t actor, int32_t z) {
  if (ActorRecord* a = Checked(actor, "SetActorZfactor")) a->zFactor = z;
}
int32_t GetActorZfactor(int32_t actor) {
  ActorRecord* a = Checked(actor, "GetActorZfactor");
  return a ? a->zFactor : 0;
}

int32_t GetActorLeft(int32_t actor) { return Edge(actor, "GetActorLeft", GetMoverLeft, ObjectLeft, true); }
int32_t GetActorRight(int32_t actor) { return Edge(actor, "GetActorRight", GetMoverRight, ObjectRight, false); }
int32_t GetActorTop(int32_t actor) { return Edge(actor, "GetActorTop", GetMoverTop, ObjectTop, true); }
int32_t GetActorBottom(int32_t actor) { return Edge(actor, "GetActorBottom", GetMoverBottom, ObjectBottom, false); }

void GetActorMidTop(int32_t actor, int32_t* x, int32_t* y) {
  *x = *y = 0;
  // Handled ahead of the range check, since this value is accepted even when it is no number in
  // the table. Without a mover the result stays 0, 0.
  if (actor == LEAD_ACTOR_MOVER) {
    if (MoverRecord* m = GetMover(actor)) GetMoverMidTop(m, x, y);
    return;
  }
  if (actor < 1 || actor > g_count) {
    FatalError(27, "GetActorMidTop: unkown actor");
    return;
  }
  if (MoverRecord* m = GetMover(actor)) {
    GetMoverMidTop(m, x, y);
    return;
  }
  *x = (GetActorLeft(actor) + GetActorRight(actor)) / 2;
  *y = GetActorTop(actor);
}

void HideActor(int32_t actor) {
  ActorRecord* a = Checked(actor, "HideActor");
  if (!a) return;
  // Set before the event and the give-way, so whatever runs because of them already reads the
  // actor as hidden. The mover itself is hidden only after that.
  a->hidden = 1;
  if (IsTaggedActor(actor)) {
    ActorEvent(actor, EVENT_HIDDEN, 0, 0);
    SetActorPointed(actor, 0);
    SetActorTagText(actor, 0, 0, 0);
    GiveWayOnce();
  }
  if (MoverRecord* m = GetMover(actor)) HideMover(m);
}

void ShowActor(int32_t actor) {
  ActorRecord* a = Checked(actor, "ShowActor");
  if (!a) return;
  a->hidden = 0;
  if (IsTaggedActor(actor)) {
    ActorEvent(actor, EVENT_SHOWN, 0, 0);
    GiveWayOnce();
  }
  if (MoverRecord* m = GetMover(actor)) UnHideMover(m);
}

int ActorHidden(int32_t actor) {
  ActorRecord* a = Checked(actor, "ActorHidden");
  return a ? a->hidden : 0;
}

// Raising the film number tells the running reel processes that their film is over, as in
// StoreActorPresFilm, but here the reel slots and their objects are left alone.
void EndActor(int32_t actor) {
  if (ActorRecord* a = Checked(actor, "EndActor")) {
    a->presentFilm = 0;
    ++a->filmNumber;
  }
}

void StoreActorPresFilm(int32_t actor, int32_t film, int32_t x, int32_t y) {
  ActorRecord* a = Checked(actor, "StoreActorPresFilm");
  if (!a) return;
  a->presentFilm = film;
  a->filmX = x;
  a->filmY = y;
  ++a->filmNumber;
  // The old film's reel processes see the new film number and end by themselves.
  for (int i = 0; i < kActorReels; ++i) {
    // The object is blanked before its pointer is dropped, because the slot is this table's only
    // link to it.
    if (a->reelObjects[i]) BlankObject(a->reelObjects[i]);
    a->reels[i] = 0;
    a->reelObjects[i] = nullptr;
  }
}

int32_t GetActorPresFilm(int32_t actor) {
  ActorRecord* a = Checked(actor, "GetActorPresFilm");
  return a ? a->presentFilm : 0;
}
int32_t GetActorFilmNumber(int32_t actor) {
  ActorRecord* a = Checked(actor, "GetActorFilmNumber");
  return a ? a->filmNumber : 0;
}

void StoreActorReel(int32_t actor, int32_t reel, DisplayObject* object) {
  ActorRecord* a = Checked(actor, "StoreActorReel");
  if (!a) return;
  for (int i = 0; i < kActorReels; ++i) {
    // A slot is free while its reel is 0, whatever its object pointer, so a reel must be stored
    // under a non-zero value. The first free slot is used, and having none is fatal.
    if (a->reels[i]) continue;
    a->reels[i] = reel;
    a->reelObjects[i] = object;
    return;
  }
  FatalError(27, "StoreActorReel(): too many reels");
}

// Frees the first slot holding the reel, without blanking its object. The present film is cleared
// only once all slots are free: with reels 5 and 7 playing, ending 5 keeps the film and ending 7
// then clears it.
void NotPlayingReel(int32_t actor, int32_t reel) {
  ActorRecord* a = Checked(actor, "NotPlayingReel");
  if (!a) return;
  for (int i = 0; i < kActorReels; ++i) {
    if (a->reels[i] != reel) continue;
    a->reels[i] = 0;
    a->reelObjects[i] = nullptr;
    break;
  }
  for (int32_t r : a->reels)
    if (r) return;
  a->presentFilm = 0;
}

int ActorReelPlaying(int32_t actor, int32_t reel) {
  ActorRecord* a = Checked(actor, "ActorReelPlaying");
  if (!a) return 0;
  for (int32_t r : a->reels)
    if (r == reel) return 1;
  return 0;
}

void SetActorPlayFilm(int32_t actor, int32_t film) {
  if (ActorRecord* a = Checked(actor, "SetActorPlayFilm")) a->playFilm = film;
}
int32_t GetActorPlayFilm(int32_t actor) {
  ActorRecord* a = Checked(actor, "GetActorPlayFilm");
  return a ? a->playFilm : 0;
}
void SetActorTalkFilm(int32_t actor, int32_t film) {
  if (ActorRecord* a = Checked(actor, "SetActorTalkFilm")) a->talkFilm = film;
}
int32_t GetActorTalkFilm(int32_t actor) {
  ActorRecord* a = Checked(actor, "GetActorTalkFilm");
  return a ? a->talkFilm : 0;
}
void SetActorTalking(int32_t actor, int talking) {
  if (ActorRecord* a = Checked(actor, "SetActorTalking")) a->talking = talking;
}
int ActorIsTalking(int32_t actor) {
  ActorRecord* a = Checked(actor, "ActorIsTalking");
  return a ? a->talking : 0;
}
void SetActorLatestFilm(int32_t actor, int32_t film) {
  if (ActorRecord* a = Checked(actor, "SetActorLatestFilm")) {
    a->latestFilm = film;
    // The step count belongs to the latest film, so it starts again with a new one; a count stored
    // before this call is lost.
    a->steps = 0;
  }
}
int32_t GetActorLatestFilm(int32_t actor) {
  ActorRecord* a = Checked(actor, "GetActorLatestFilm");
  return a ? a->latestFilm : 0;
}

// A non-zero value is kept as given with the flag at 1. Zero puts the flag at 0 and keeps the
// current EscapeCount() instead, so ActorEev then returns that count, not 0.
void UpdateActorEsc(int32_t actor, int32_t value) {
  ActorRecord* a = Checked(actor, "UpdateActorEsc");
  if (!a) return;
  a->escapeFlag = value ? 1 : 0;
  a->escapeValue = value ? value : EscapeCount();
}
int32_t ActorEsc(int32_t actor) {
  ActorRecord* a = Checked(actor, "ActorEsc");
  return a ? a->escapeFlag : 0;
}
int32_t ActorEev(int32_t actor) {
  ActorRecord* a = Checked(actor, "ActorEev");
  return a ? a->escapeValue : 0;
}

void StoreActorSteps(int32_t actor, int32_t steps) {
  if (ActorRecord* a = Checked(actor, "StoreActorSteps")) a->steps = steps;
}
int32_t GetActorSteps(int32_t actor) {
  ActorRecord* a = Checked(actor, "GetActorSteps");
  return a ? a->steps : 0;
}

void StoreActorPos(int32_t actor, int32_t x, int32_t y) {
  if (ActorRecord* a = Checked(actor, "StoreActorPos")) {
    a->x = x;
    a->y = y;
  }
}

// A mover's position wins over the one kept by StoreActorPos. LEAD_ACTOR_MOVER without a mover
// gives 0, 0, and must return before the table is indexed with it.
void GetActorPos(int32_t actor, int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (actor != LEAD_ACTOR_MOVER && (actor < 1 || actor > g_count)) {
    FatalError(27, "GetActorPos: unkown actor");
    return;
  }
  if (MoverRecord* m = GetMover(actor)) {
    GetMoverPosition(m, x, y);
    return;
  }
  if (actor == LEAD_ACTOR_MOVER) return;
  *x = g_actors[actor - 1].x;
  *y = g_actors[actor - 1].y;
}

void StoreActorZPos(int32_t actor, int32_t z) {
  if (ActorRecord* a = Checked(actor, "StoreActorZPos")) a->zPosition = z;
}
int32_t GetActorZPos(int32_t actor) {
  ActorRecord* a = Checked(actor, "GetActorZPos");
  return a ? a->zPosition : 0;
}

void IncLoopCount(int32_t actor) {
  if (ActorRecord* a = Checked(actor, "IncLoopCount")) ++a->loopCount;
}
int32_t GetLoopCount(int32_t actor) {
  ActorRecord* a = Checked(actor, "GetLoopCount");
  return a ? a->loopCount : 0;
}

void SetLeadActor(int32_t actor) { g_leadActor = actor; }
int32_t LeadActor() { return g_leadActor; }

// Writes a packed record for each actor holding at least one reel object and returns how many were
// written. The caller's buffer needs room for kMaxSavedActors records; one more actor in use is
// fatal, and the count so far is returned.
int SaveActors(uint8_t* records) {
  int n = 0;
  for (int32_t actor = 1; actor <= g_count; ++actor) {
    const ActorRecord& a = g_actors[actor - 1];
    bool inUse = false;
    for (DisplayObject* o : a.reelObjects) inUse = inUse || o;
    if (!inUse) continue;
    if (n == kMaxSavedActors) {
      FatalError(27, "Saving too many actors");
      return n;
    }
    uint8_t* r = records + kSavedActorBytes * n++;
    // The fields fill bytes 0 to 15 at fixed offsets, which RestoreActors reads back, so both must
    // change together.
    PutU16(r, actor);
    PutU16(r + 2, a.zFactor);
    PutU16(r + 4, a.zPosition);
    PutU16(r + 6, a.hidden);
    PutU32(r + 8, static_cast<uint32_t>(a.presentFilm));
    PutU16(r + 12, a.filmX);
    PutU16(r + 14, a.filmY);
  }
  return n;
}

void RestoreActors(int count, const uint8_t* records) {
  for (int i = 0; i < count; ++i) {
    const uint8_t* r = records + kSavedActorBytes * i;
    const int32_t actor = ReadS16(r);
    // A saved game is outside input: a record of no actor of this game is passed over.
    if (actor < 1 || actor > g_count) continue;
    ActorRecord* a = &g_actors[actor - 1];
    // The depth values and hidden flag are put back before the film is restarted, so they are in
    // place when RestoreActorFilm runs. A film of 0 starts nothing.
    a->zFactor = ReadS16(r + 2);
    a->zPosition = ReadS16(r + 4);
    a->hidden = ReadS16(r + 6);
    const int32_t film = static_cast<int32_t>(ReadU32(r + 8));
    if (film) RestoreActorFilm(static_cast<DataHandle>(film), actor, ReadS16(r + 12), ReadS16(r + 14));
  }
}

// Returns null for a bad number without a fatal error, unlike Checked, so it can be used to ask
// whether an actor exists.
const ActorRecord* ActorRecordOf(int32_t actor) {
  return g_actors && actor >= 1 && actor <= g_count ? &g_actors[actor - 1] : nullptr;
}
