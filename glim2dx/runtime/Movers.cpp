/*
 * Keeps a fixed table of actor records and turns requests to place, walk, stand, talk, play a film
 * or hide into animation scripts, positions and depths on a display object. RegisterMover claims a
 * slot and the reel setters fill its tables; MoverProcess then creates the object and loops once a
 * tick. Until that object exists, PositionMover and StandMover sleep, while several other calls
 * raise a fatal error. Films and walk reels share one animation state, so filmPlaying and filmOnce
 * decide which of them drives it. FatalError may return, so the code after it still has to leave
 * safely.
 */
#include "runtime/Movers.h"

#include <cstring>

#include "platform/Bytes.h"
#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Palettes.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Polygons.h"
#include "runtime/Scheduler.h"
#include "runtime/Walking.h"

namespace {

// Slot 0 belongs to the lead actor; the others are handed out in order, and an actor of 0 marks
// one of them as free.
MoverRecord g_movers[kMovers];

// A reel to play while an actor leaves `scale`: downwards is 1 when the new scale is smaller, 0
// when it is larger.
struct ScalingReel {
  int32_t actor, scale, downwards;
  int32_t reels[kMoverDirections];
};
ScalingReel g_scaling[kScalingReels];
int g_scalingCount;
int32_t g_lastX, g_lastY;

// A film's rate and its first reel: the reel's object description and script.
struct FilmReel {
  int32_t rate;
  DataHandle description, script;
};

bool ReadFilmReel(int32_t film, FilmReel& out, const char* noFilm) {
  if (!LockMem(static_cast<DataHandle>(film))) {
    // A fatal error that is already pending is kept instead of being replaced by this one.
    if (!PendingFatalCode()) FatalError(27, noFilm);
    return false;
  }
  // The word at offset 4 is skipped: rate, description and script are read from offsets 0, 8 and
  // 12, so only the film's first reel is used.
  const uint8_t* f = LockedWords(static_cast<DataHandle>(film), 4);
  if (!f) return false;
  out.rate = static_cast<int32_t>(ReadU32(f));
  out.description = ReadU32(f + 8);
  out.script = ReadU32(f + 12);
  return true;
}

// Turns frames per second into whole ticks per frame on a base of 24: rate 12 gives 2, rate 10
// also gives 2 because the division truncates. Rates outside 1 to 24 give 1, which also avoids
// dividing by zero.
int32_t TicksPerFrame(int32_t rate) { return rate <= 0 || rate > 24 ? 1 : 24 / rate; }

// The reel's description may mirror it: the facing a script starts from.
void ApplyReelFacing(MoverRecord* m, DataHandle description) {
  // MoverProcess picks the first walk reel before it has created the object, so there may be
  // nothing to flip yet.
  if (!m->object || !description) return;
  ObjectDescription d;
  if (!ReadObjectDescription(description, d)) return;
  if (d.flags & OBJECT_FLIPPED_X) FlipObjectX(m->object);
  if (d.flags & OBJECT_FLIPPED_Y) FlipObjectY(m->object);
}

void StartReel(MoverRecord* m, const FilmReel& reel, int32_t ticksPerFrame) {
  InitAnimScript(&m->anim, m->object, reel.script, ticksPerFrame);
  ApplyReelFacing(m, reel.description);
}

// Waits, a tick at a time, for MoverProcess to set the object. It also returns without one when no
// process is running or a fatal error is pending, so callers must test m->object again.
void SleepUntilLive(MoverRecord* m, bool giveWayFirst) {
  ProcessRecord* self = CurrentProcess();
  if (m->object || !self) return;
  if (giveWayFirst) ProcessGiveWay(self);
  while (!m->object && !PendingFatalCode()) ProcessSleep(self, 1);
}

// `text` is a literal: a fatal error may end the process here, with its stack.
void SetReels(int32_t (*table)[kMoverDirections], int32_t scale, const int32_t* films, const char* text) {
  // A scripted scale indexes the table: one outside it would write past it.
  if (scale < 1 || scale > kMoverScales) {
    FatalError(27, text);
    return;
  }
  // Scales count from 1 and rows from 0, so scale 1 fills row 0.
  for (int d = 0; d < kMoverDirections; ++d) table[scale - 1][d] = films[d];
}

// The place the mover stands at when it is put at (x, y): its path, scale and node.
void Place(MoverRecord* m, int32_t x, int32_t y, bool firstPathScale) {
  m->x = x;
  m->y = y;
  const int32_t p = InPolygonOfType(x, y, POLY_PATH);
  if (p < 0) {
    // Off every path, m->path keeps its old value, which SetMoverDepth goes on using for the
    // depth.
    m->offPath = 1;
    m->nodePath = -1;
    m->nodeState = NODE_NONE;
    if (m->direction < 0 || m->direction > 3) m->direction = DIR_DOWN;
    // Only MoverProcess asks for the first path's scale; PositionMover keeps the scale the actor
    // already had.
    if (firstPathScale) {
      m->scale = PolyScale(FirstPathPoly(), y);
    } else if (m->scale < 0 || m->scale > kMoverScales) {
      m->scale = 1;
    }
    return;
  }
  m->offPath = 0;
  m->path = p;
  // On a path of subtype 1 the mover stands on nodes, so the requested point is replaced by the
  // nearest one. The scale below is therefore taken from m->y and not from y.
  if (PolygonSubtype(p) == 1) {
    const int32_t node = NearestNode(p, x, y);
    GetNpathNode(p, node, &m->x, &m->y);
    m->nodePath = p;
    m->nodeState = NODE_FORWARDS;
    m->nodeIndex = node;
  } else {
    m->nodePath = -1;
    m->nodeState = NODE_NONE;
  }
  m->scale = PolyScale(p, m->y);
}

// Only reports the error. Callers test the range again before indexing, in case FatalError
// returns.
void CheckedSlot(int32_t i, const char* text) {
  if (i < 0 || i >= kMovers) FatalError(27, text);
}

}  // namespace

// Registering an actor twice leaves its first slot in place. The lead actor goes to slot 0 and
// never uses up one of the others.
void RegisterMover(int32_t actor) {
  if (actor == LEAD_ACTOR_MOVER || (actor && actor == LeadActor())) {
    g_movers[0].actor = LeadActor();
    return;
  }
  for (int i = 1; i < kMovers; ++i)
    if (g_movers[i].actor == actor) return;
  for (int i = 1; i < kMovers; ++i)
    if (!g_movers[i].actor) {
      g_movers[i].actor = actor;
      return;
    }
  FatalError(28, "Too many moving actors");
}

MoverRecord* GetMover(int32_t actor) {
  if (actor == LEAD_ACTOR_MOVER || (actor && actor == LeadActor())) return &g_movers[0];
  // Free slots hold actor 0, so without this test a search for 0 would return a free slot as if it
  // were a mover.
  if (!actor) return nullptr;
  for (int i = 1; i < kMovers; ++i)
    if (g_movers[i].actor == actor) return &g_movers[i];
  return nullptr;
}

MoverRecord* GetLiveMover(int32_t i) {
  if (i < 0 || i >= kMovers) {
    FatalError(27, "GetLiveMover() - out of range");
    return nullptr;
  }
  return g_movers[i].object ? &g_movers[i] : nullptr;
}

MoverRecord* MoverSlot(int32_t i) { return i >= 0 && i < kMovers ? &g_movers[i] : nullptr; }
int MoverIsLive(const MoverRecord* m) { return m && m->object ? 1 : 0; }
int32_t MoverActor(const MoverRecord* m) { return m ? m->actor : 0; }

// Forgets everything, including which actors are registered and their reel tables; ResetMovers
// below keeps both.
void ClearMovers() {
  std::memset(g_movers, 0, sizeof g_movers);
  for (MoverRecord& m : g_movers) InitMoverRecord(&m);
}

void ResetMovers() {
  for (MoverRecord& m : g_movers) InitMoverRecord(&m);
}

// Clears the state of a walk or film but leaves the actor, reel tables and palette range alone.
// Direction and scale survive if they are in range. It only drops the object pointer and does not
// delete the object.
void InitMoverRecord(MoverRecord* m) {
  m->object = nullptr;
  m->anim = AnimState{};
  m->x = m->y = 0;
  // -1 means no target: MoverIsWalking tests for exactly this value, so 0 would read as walking.
  m->targetX = m->targetY = -1;
  m->interX = m->interY = m->interPoly = -1;
  m->finalX = m->finalY = m->finalPoly = -1;
  m->path = -1;
  m->nodePath = -1;
  m->via = m->corner = m->nodeState = m->nodeIndex = m->finalNode = 0;
  m->offPath = m->ignorePaths = m->hidden = m->stopRequest = m->walkCount = m->stepCounter = 0;
  m->filmOnce = m->filmPlaying = m->film = m->savedFilm = m->inEffect = 0;
  m->startX = m->startY = 0;
  if (m->direction < 0 || m->direction > 3) m->direction = DIR_DOWN;
  if (m->scale < 0 || m->scale > kMoverScales) m->scale = 1;
  // -1 makes MoverBrightnessStep take the path's brightness at once instead of fading to it.
  m->brightness = -1;
  m->starting = 0;
}

void SetMoverWalkReels(MoverRecord* m, int32_t scale, const int32_t* films) {
  SetReels(m->walkReels, scale, films, "SetMoverWalkReels() - out of range scale");
}
void SetMoverStandReels(MoverRecord* m, int32_t scale, const int32_t* films) {
  SetReels(m->standReels, scale, films, "SetMoverStandReels() - out of range scale");
}
void SetMoverTalkReels(MoverRecord* m, int32_t scale, const int32_t* films) {
  SetReels(m->talkReels, scale, films, "SetMoverTalkReels() - out of range scale");
}

void ScalingReels(int32_t actor, int32_t scale, int32_t downwards, const int32_t* films) {
  if (scale < 1 || scale > 10) {
    FatalError(27, "ScalingReels(): invalid scale");
    return;
  }
  // Nothing lies below scale 1 or above scale 10 here, so these two changes cannot happen.
  if ((scale == 1 && downwards == 1) || (scale == 10 && downwards == 0)) {
    FatalError(27, "ScalingReels(): illegal direction from scale");
    return;
  }
  if (g_scalingCount == kScalingReels) {
    FatalError(27, "Scaling reels limit reached!");
    return;
  }
  // Duplicates are not rejected; SetMoverWalkReel uses the first match, so the earlier entry wins.
  ScalingReel& e = g_scaling[g_scalingCount++];
  e.actor = actor;
  e.scale = scale;
  e.downwards = downwards;
  for (int d = 0; d < kMoverDirections; ++d) e.reels[d] = films[d];
}

void ClearScalingReels() { g_scalingCount = 0; }

// Starts the walk reel for direction d at scale s. The mover is unhidden even when the reel stays
// the same, and `force` restarts an unchanged reel but does not override a one-shot film.
void SetMoverWalkReel(MoverRecord* m, int32_t d, int32_t s, int force) {
  StoreActorPresFilm(m->actor, 0, 0, 0);
  UnHideMover(m);
  if (m->filmOnce || (!force && s == m->scale && d == m->direction)) return;
  if (d < 0 || d > 3 || s < 1 || s > kMoverScales) {
    FatalError(27, "SetMoverWalkReel() - out of range scale or reel");
    return;
  }
  int32_t reel = 0;
  // A change between scales 1 and 10 looks for a transition reel first. Going from 4 to 3 sets
  // downwards to 1 and searches for this actor's entry with scale 4; without one, row 2 of
  // walkReels is used.
  if (s != m->scale && s <= 10 && m->scale <= 10) {
    const int32_t downwards = m->scale >= s ? 1 : 0;
    for (int i = 0; i < g_scalingCount; ++i) {
      const ScalingReel& e = g_scaling[i];
      if (e.actor != m->actor || e.scale != m->scale || e.downwards != downwards) continue;
      reel = e.reels[d];
      break;
    }
  }
  if (!reel) reel = m->walkReels[s - 1][d];
  if (!reel) {
    FatalError(27, "SetMoverWalkReel() - no reel");
    return;
  }
  FilmReel r;
  if (!ReadFilmReel(reel, r, "SetMoverWalkReel() - no film")) return;
  StartReel(m, r, 1);
  // Starts the new reel at the current step of the walk cycle, so a turn or scale change does not
  // restart the stride.
  SkipAnimFrames(&m->anim, m->stepCounter);
  // Stored last: the search above needs the old scale, and a failed call leaves scale and
  // direction unchanged.
  m->scale = s;
  m->direction = d;
}

// Kind 0 means the current direction, 1 to 4 name one. The first table entry is a filler that is
// never read.
int32_t GetMoverTalkReel(MoverRecord* m, int32_t kind) {
  static const int32_t kDirection[] = {-1, DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT};
  if (kind < 0 || kind > 4) {
    FatalError(28, "GetMoverTalkReel() - illegal direction!");
    return 0;
  }
  const int32_t d = kind ? kDirection[kind] : m->direction;
  const int32_t s = m->scale >= 1 && m->scale <= kMoverScales ? m->scale : 1;
  return m->talkReels[s - 1][d & 3];
}

// A stand reel of 0 makes SetMoverFilm go back to the walk reel if a film was playing.
void StandMover(MoverRecord* m) {
  SleepUntilLive(m, true);
  if (!m->object) return;
  const int32_t s = m->scale >= 1 && m->scale <= kMoverScales ? m->scale : 1;
  SetMoverFilm(m, m->standReels[s - 1][m->direction & 3], 0);
}

// Mode 0 plays the film, 1 first remembers the one now playing, 2 ignores `film` and plays the
// remembered one, 3 plays it once. A film of 0, given or remembered, ends the current film and
// restores the walk reel.
void SetMoverFilm(MoverRecord* m, int32_t film, int32_t mode) {
  if (!m->object) {
    FatalError(27, "Altering null moving actor's animation script");
    return;
  }
  if (mode == 2) {
    film = m->savedFilm;
  } else if (mode == 1) {
    m->savedFilm = m->filmPlaying ? m->film : 0;
  }
  if (!film) {
    if (m->filmPlaying) {
      SetMoverWalkReel(m, m->direction, m->scale, 1);
      m->filmPlaying = 0;
    }
    return;
  }
  FilmReel r;
  if (!ReadFilmReel(film, r, "SetMoverFilm() - no film")) return;
  m->film = film;
  StartReel(m, r, TicksPerFrame(r.rate));
  m->stepCounter = 0;
  SetMoverDepth(m);
  if (mode == 3) {
    // With filmPlaying clear, MoverProcess runs MoverTick instead of stepping the film. filmOnce
    // keeps walk reels from replacing it until MoveMoverTo finds the script finished.
    m->filmOnce = 1;
    m->filmPlaying = 0;
  } else {
    m->filmPlaying = 1;
    m->filmOnce = 0;
    StepAnimScript(&m->anim);
  }
}

void SetMoverDepth(MoverRecord* m) {
  if (!m->object) return;
  if (m->hidden) {
    SetObjectDepth(m->object, -1);
    return;
  }
  const int32_t path = m->path >= 0 ? m->path : FirstPathPoly();
  // The path's Z factor outweighs y while y stays below 1024: factor 2 at y 150 gives 2198, in
  // front of factor 1 at any such y. Within one factor, a lower position on screen has the greater
  // depth.
  SetObjectDepth(m->object, m->y + 1024 * (PolyZFactor(path) & 0xFFFFFF));
}

void PositionMover(MoverRecord* m, int32_t x, int32_t y) {
  if (!m) {
    FatalError(27, "Positioning null moving actor");
    return;
  }
  SleepUntilLive(m, false);
  if (!m->object) return;
  Place(m, x, y, false);
  // Place may have moved the mover to a node, so the object follows m->x and m->y, not the
  // arguments.
  SetObjectPosition(m->object, m->x, m->y);
  StandMover(m);
}

void HideMover(MoverRecord* m) {
  if (!m) {
    FatalError(27, "Hiding null moving actor");
    return;
  }
  // The flag is set even without an object, so that later depth changes keep to it.
  m->hidden = 1;
  if (m->object) SetObjectDepth(m->object, -1);
}

void UnHideMover(MoverRecord* m) {
  if (!m) {
    FatalError(27, "UnHiding null moving actor");
    return;
  }
  if (!m->hidden) return;
  m->hidden = 0;
  SetMoverDepth(m);
}

int MoverHidden(const MoverRecord* m) { return m ? m->hidden : 0; }

void GetMoverPosition(MoverRecord* m, int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (!m) {
    FatalError(27, "Getting null moving actor's position");
    return;
  }
  // A mover without an object is no error here: the caller gets 0, 0.
  if (!m->object) return;
  *x = m->x;
  *y = m->y;
}

int MoverInPolygon(MoverRecord* m, int32_t handle) {
  if (!m || !m->object) {
    FatalError(27, "Checking if null moving actor is in polygon");
    return 0;
  }
  return InPolygon(m->x, m->y, handle);
}

namespace {
int32_t EdgeOf(MoverRecord* m, const char* text, int32_t (*edge)(const DisplayObject*)) {
  if (!m || !m->object) {
    FatalError(27, text);
    return 0;
  }
  return edge(m->object);
}
}  // namespace

int32_t GetMoverLeft(MoverRecord* m) { return EdgeOf(m, "GetMoverLeft(): null moving actor", ObjectLeft); }
int32_t GetMoverRight(MoverRecord* m) { return EdgeOf(m, "GetMoverRight(): null moving actor", ObjectRight); }
int32_t GetMoverTop(MoverRecord* m) { return EdgeOf(m, "GetMoverTop(): null moving actor", ObjectTop); }
int32_t GetMoverBottom(MoverRecord* m) { return EdgeOf(m, "GetMoverBottom(): null moving actor", ObjectBottom); }

void GetMoverMidTop(MoverRecord* m, int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (!m || !m->object) {
    FatalError(27, "Getting null moving actor's mid-top position");
    return;
  }
  *x = (ObjectLeft(m->object) + ObjectRight(m->object)) / 2;
  *y = ObjectTop(m->object);
}

int32_t MoverDirection(const MoverRecord* m) { return m->direction; }
void SetMoverDirection(MoverRecord* m, int32_t direction) { m->direction = direction; }
int32_t MoverScale(const MoverRecord* m) { return m->scale; }
int MoverIsWalking(const MoverRecord* m) { return m->targetX != -1 || m->targetY != -1; }
int32_t MoverWalkCount(const MoverRecord* m) { return m->walkCount; }
void RequestMoverStop(MoverRecord* m) { m->stopRequest = 1; }

void SetMoverPalette(MoverRecord* m, int32_t start, int32_t count) {
  m->paletteStart = start;
  m->paletteCount = count;
}

// Waits for the background palette if there is none yet, but only inside a process, since nothing
// else can sleep.
void SetMoverBrightness(MoverRecord* m, int32_t brightness) {
  ProcessRecord* self = CurrentProcess();
  if (!FindPalette(BackgroundPaletteHandle()) && self) {
    ProcessGiveWay(self);
    while (!FindPalette(BackgroundPaletteHandle()) && !PendingFatalCode()) ProcessSleep(self, 1);
  }
  SetPaletteBrightness(BackgroundPaletteHandle(), m->paletteStart, m->paletteCount, brightness);
}

void SetMoverInEffect(int32_t i, int flag) {
  CheckedSlot(i, "SetMoverInEffect() - out of range");
  if (i >= 0 && i < kMovers) g_movers[i].inEffect = flag;
}
int MoverInEffect(int32_t i) {
  CheckedSlot(i, "MoverInEffect() - out of range");
  return i >= 0 && i < kMovers ? g_movers[i].inEffect : 0;
}

int32_t LastDestinationX() { return g_lastX; }
int32_t LastDestinationY() { return g_lastY; }
void SetLastDestination(int32_t x, int32_t y) {
  g_lastX = x;
  g_lastY = y;
}

// Each record holds six words, then three tables of 80 bytes, with 16 bytes per scale. Only rows
// from 10 up, scales 11 and above, are written: table 1, row 12, direction 3 lands at 24 + 80 + 32
// + 12 = 148.
void SaveMovers(uint8_t* records) {
  for (int i = 0; i < kMovers; ++i) {
    const MoverRecord& m = g_movers[i];
    uint8_t* r = records + kSavedMoverBytes * i;
    PutU32(r, m.object ? 1 : 0);
    PutU32(r + 4, static_cast<uint32_t>(m.actor));
    PutU32(r + 8, static_cast<uint32_t>(m.x));
    PutU32(r + 12, static_cast<uint32_t>(m.y));
    PutU32(r + 16, static_cast<uint32_t>(m.film));
    PutU32(r + 20, static_cast<uint32_t>(m.hidden));
    const int32_t(*tables[3])[kMoverDirections] = {m.walkReels, m.standReels, m.talkReels};
    for (int t = 0; t < 3; ++t)
      for (int s = 10; s < kMoverScales; ++s)
        for (int d = 0; d < kMoverDirections; ++d)
          PutU32(r + 24 + 80 * t + 16 * (s - 10) + 4 * d, static_cast<uint32_t>(tables[t][s][d]));
  }
}

// Puts back only the reel tables; the six leading words are not applied here. The offsets must
// match those in SaveMovers.
void RestoreMovers(const uint8_t* records) {
  for (int i = 0; i < kMovers; ++i) {
    MoverRecord& m = g_movers[i];
    const uint8_t* r = records + kSavedMoverBytes * i;
    int32_t(*tables[3])[kMoverDirections] = {m.walkReels, m.standReels, m.talkReels};
    for (int t = 0; t < 3; ++t)
      for (int s = 10; s < kMoverScales; ++s)
        for (int d = 0; d < kMoverDirections; ++d)
          tables[t][s][d] = static_cast<int32_t>(ReadU32(r + 24 + 80 * t + 16 * (s - 10) + 4 * d));
  }
}

void MoveMoverTo(MoverRecord* m, int32_t x, int32_t y, int32_t path) {
  m->x = x;
  m->y = y;
  if (!m->object) return;
  SetObjectPosition(m->object, x, y);
  if (m->hidden) {
    SetObjectDepth(m->object, -1);
  } else {
    // A negative path falls back to the mover's own path, then to the first path.
    const int32_t p = path >= 0 ? path : (m->path >= 0 ? m->path : FirstPathPoly());
    SetObjectDepth(m->object, y + 1024 * (PolyZFactor(p) & 0xFFFFFF));
  }
  if (!StepAnimScript(&m->anim)) {
    // The script has ended. filmOnce must be cleared first, or SetMoverWalkReel would return
    // without starting the walk reel.
    m->filmOnce = 0;
    m->stepCounter = 0;
    SetMoverWalkReel(m, m->direction, m->scale, 1);
  }
  // Counts 0 to 5 and wraps; SetMoverWalkReel skips this many frames when it changes reels.
  m->stepCounter = (m->stepCounter + 1) % 6;
}

// Fades by one level a call: from 10 to 7 takes three calls. Off a path the brightness stays as it
// was.
void MoverBrightnessStep(MoverRecord* m) {
  if (m->path < 0 || m->offPath) return;
  const int32_t b = PolyBrightness(m->path, m->y);
  if (b == m->brightness) return;
  if (m->brightness == -1)
    m->brightness = b;
  else
    m->brightness += b > m->brightness ? 1 : -1;
  SetPaletteBrightness(BackgroundPaletteHandle(), m->paletteStart, m->paletteCount, m->brightness);
}

void MoverProcess() {
  ProcessRecord* self = CurrentProcess();
  MoverParameters p;
  std::memcpy(&p, ProcessParameters(self), sizeof p);
  MoverRecord* m = MoverSlot(p.mover);
  if (!m) {
    ProcessKill(self);
    return;
  }
  // The scale 1 reel facing down is required because its description is what the object is created
  // from.
  if (!m->walkReels[0][DIR_DOWN]) {
    FatalError(27, "Starting actor process without walk reels");
    m->starting = 0;
    ProcessKill(self);
    return;
  }
  InitMoverRecord(m);
  // Set after InitMoverRecord, which clears it. Each failing exit below clears it again.
  m->starting = 1;
  Place(m, p.x, p.y, true);
  SetMoverWalkReel(m, DIR_DOWN, m->scale, 1);
  FilmReel first;
  ObjectDescription d;
  DisplayObject* object = nullptr;
  if (!PendingFatalCode() && ReadFilmReel(m->walkReels[0][DIR_DOWN], first, "Starting actor process without walk reels") &&
      ReadObjectDescription(first.description, d))
    object = CreateMultiPartObject(d);
  if (!object) {
    m->starting = 0;
    ProcessKill(self);
    return;
  }
  InsertMultiPartObject(PlayfieldList(0), object);
  // From here the mover is live, and processes waiting in SleepUntilLive can go on.
  m->object = object;
  // The walk reel chosen for the scale found drives the new object.
  const DataHandle script = m->anim.script;
  InitAnimScript(&m->anim, object, script ? script : first.script, TicksPerFrame(first.rate));
  m->stepCounter = 0;
  SetObjectPosition(object, m->x, m->y);
  SetMoverDepth(m);
  StandMover(m);
  HideMover(m);
  // Clears the flag but leaves the object at depth -1, so it stays there until SetMoverDepth or
  // MoveMoverTo gives it a new depth.
  m->hidden = 0;
  m->starting = 0;
  for (;;) {
    // A playing film takes the place of MoverTick, and it stands still while the mover is hidden.
    if (!m->filmPlaying)
      MoverTick(m);
    else if (!m->hidden)
      StepAnimScript(&m->anim);
    MoverBrightnessStep(m);
    ProcessSleep(self, 1);
  }
}
