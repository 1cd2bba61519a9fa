/*
 * Starts a film as one process per reel and runs each reel to its end. StartReels records the film
 * as its actors' latest and packs each reel's parameters into bytes; PlayReel unpacks them, and
 * RunReel either plays a sound column or steps an animated object once a tick. Reels and waiting
 * callers talk through the actor's stored state: its latest, presented and talk films, film number
 * and loop count. A reel whose film is no longer the latest drops out before it creates an object.
 */
#include "runtime/Films.h"

#include <algorithm>
#include <cstdint>

#include "platform/ClipRects.h"
#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Sound.h"
#include "runtime/Actors.h"
#include "runtime/AnimScript.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/DisplayObjects.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Scheduler.h"
#include "runtime/UserEvents.h"

namespace {

// Shared by the reels of one film, so that the reels after the first are drawn just
// above it.
int32_t g_lastZFactor;
int32_t g_lastDepth;

struct Reel {
  DataHandle description;
  DataHandle script;
};

// ticksPerFrame comes from a whole division, so 10 frames a second gives 24 / 10 = 2 ticks. It is
// at least 1, and RunReel's modulo depends on that.
struct Film {
  int32_t ticksPerFrame;
  int32_t reels;
};

// The film's header, its reel table checked against the data.
bool ReadFilm(DataHandle film, Film& f) {
  const uint8_t* p = LockedWords(film, 2);
  if (!p) return false;
  const int32_t rate = static_cast<int32_t>(ReadU32(p));
  const int32_t reels = static_cast<int32_t>(ReadU32(p + 4));
  // Three reels need 8 + 8 * 3 = 32 bytes. The 0x7FFF limit keeps a reel number within the 16 bits
  // it has in the parameter block.
  if (rate <= 0 || reels < 0 || reels > 0x7FFF || LockedLength(film) < 8 + 8 * static_cast<uint64_t>(reels)) {
    CorruptData(film);
    return false;
  }
  // Above 24 frames a second the film shows a frame every tick.
  f.ticksPerFrame = rate > 24 ? 1 : 24 / rate;
  f.reels = reels;
  return true;
}

// Checks nothing itself: callers pass a film that ReadFilm accepted and an n below its reel count.
// Reel 2 is read from bytes 24 and 28.
Reel ReelOf(DataHandle film, int32_t n) {
  const uint8_t* p = LockMem(film);
  return Reel{ReadU32(p + 8 + 8 * n), ReadU32(p + 12 + 8 * n)};
}

// The reel's object description with its seventh word.
bool ReadReel(const Reel& r, ObjectDescription& d, uint32_t& word6) {
  return ReadObjectDescription(r.description, d) && DataWord(r.description, 6, word6);
}

void PutU16(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(ReadU16(p)); }

void CreateReel(const ReelParameters& r) {
  uint8_t b[kReelParamBytes];
  PutU32(b, r.film);
  PutU16(b + 4, r.x);
  PutU16(b + 6, r.y);
  PutU16(b + 8, r.restore);
  PutU16(b + 10, r.ticksPerFrame);
  PutU16(b + 12, r.reel);
  PutU16(b + 14, r.layer);
  PutU32(b + 16, static_cast<uint32_t>(r.escape));
  ProcessCreate(PID_REEL, PlayReel, b, sizeof b);
}

// Offsets must match CreateReel. The 16-bit fields are sign-extended, so a position of -1 comes
// back as -1 and not 65535.
ReelParameters ReadReelParameters(const uint8_t* b) {
  return ReelParameters{ReadU32(b),      S16(b + 4),  S16(b + 6),  S16(b + 8),
                        S16(b + 10),     S16(b + 12), S16(b + 14), static_cast<int32_t>(ReadU32(b + 16))};
}

// `escape` is the count as it stood when the caller became escapable: 5 against a present count of
// 6 means escaped, while 0 can't be escaped.
bool Escaped(int32_t escape) { return escape != 0 && escape != EscapeCount(); }
bool ActorEscaped(int32_t actor) { return ActorEsc(actor) == 1 && ActorEev(actor) != EscapeCount(); }

// Reels from the last to the first; `onlyActor` 0 starts them all.
bool StartReels(DataHandle film, int32_t x, int32_t y, int32_t escape, int32_t layer, int restore, int32_t onlyActor) {
  Film f;
  if (!ReadFilm(film, f)) return false;
  for (int32_t n = f.reels - 1; n >= 0; --n) {
    ObjectDescription d;
    uint32_t word6 = 0;
    if (!ReadReel(ReelOf(film, n), d, word6)) return false;
    if (onlyActor && d.owner != onlyActor) continue;
    // Set before this reel's process is created, since RunReel gives up when its film is not the
    // actor's latest.
    if (d.owner != SOUND_COLUMN) SetActorLatestFilm(d.owner, static_cast<int32_t>(film));
    if (PendingFatalCode()) return false;
    CreateReel(ReelParameters{film, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(restore),
                              static_cast<int16_t>(f.ticksPerFrame), static_cast<int16_t>(n),
                              static_cast<int16_t>(layer), escape});
  }
  return f.reels > 0;
}

// Reads the script as 32-bit words. A `continue` reads on within the same frame; a `break` ends
// the frame and sleeps. Running off the data ends the column through `next`.
void SoundColumn(const ReelParameters& p, DataHandle script, uint32_t word6, ProcessRecord* self) {
  // The followed actor: the one of reel (bits 0-11), counted from 1.
  int32_t followed = 0;
  if (const int32_t n = static_cast<int32_t>(word6 & 0xFFF)) {
    Film f;
    if (!ReadFilm(p.film, f)) return;
    if (n > f.reels) {
      CorruptData(p.film);
      return;
    }
    ObjectDescription d;
    uint32_t w = 0;
    if (!ReadReel(ReelOf(p.film, n - 1), d, w)) return;
    if (d.owner != SOUND_COLUMN) followed = d.owner;
  }
  int32_t sample = 0, looping = 0;
  auto stop = [&] {
    if (sample) StopSample(sample, 0);
    sample = 0;
  };
  int32_t at = 0, read = 0;
  auto next = [&](int32_t& word) {
    uint32_t w = 0;
    if (!DataWord(script, at, w)) return false;
    ++at;
    ++read;
    word = static_cast<int32_t>(w);
    return true;
  };
  for (;;) {
    int32_t word = 0, operand = 0;
    if (read >= kMaxSoundColumnWords) {
      // Commands and jumps alone would never let a tick pass.
      FatalError(27, "Sound column runs on without a frame");
      return;
    }
    if (!next(word)) return;
    switch (word) {
      // The end of the column stops a looping sample, which would otherwise play on; a single one
      // may finish.
      case 0:
        if (looping) stop();
        return;
      case 1: {
        const int32_t from = at;
        if (!next(operand)) return;
        if (operand >= 0) {
          FatalError(27, "Big sound column loop problem (1)");
          return;
        }
        if (static_cast<int64_t>(from) + operand < 0) {
          FatalError(27, "Big sound column loop problem (2)");
          return;
        }
        // The offset counts from the operand's own index: with the jump at word 6 and its operand
        // -7 at word 7, reading goes on at word 0.
        at = from + operand;
        continue;
      }
      // Words 2 to 7 have no effect here, but their operands must be consumed or they would be
      // read as commands.
      case 2: case 3: case 4: continue;
      case 5: case 6:
        if (!next(operand)) return;
        continue;
      case 7:
        if (!next(operand) || !next(operand)) return;
        continue;
      case 10: break;
      case 11: stop(); break;
      default:
        if (!next(operand)) return;
        stop();
        looping = word < 0;
        // A negative word means a looping sample: -5 loops sample 4, while 5 plays sample 5 once.
        sample = looping ? -(word + 1) : word;
        PlaySample(0, sample, 0, looping, static_cast<int16_t>(static_cast<uint32_t>(operand) >> 16),
                   static_cast<int16_t>(operand & 0xFFFF));
        break;
    }
    read = 0;
    ProcessSleep(self, p.ticksPerFrame);
    // Checked after the sleep, so the followed actor's own reel has had a frame to store its film.
    if (followed && GetActorPresFilm(followed) != static_cast<int32_t>(p.film)) {
      if (looping) stop();
      return;
    }
    if (Escaped(p.escape)) {
      stop();
      return;
    }
  }
}

// The Z factor a reel of Z factor -1 takes: the path's for an actor that walks.
int32_t ActorZFactor(int32_t actor) {
  MoverRecord* m = GetMover(actor);
  // A mover on no path takes the first path polygon's factor. Only the low 24 bits are kept, so
  // the result is never negative.
  if (m && MoverIsLive(m)) return PolyZFactor(m->path >= 0 ? m->path : FirstPathPoly()) & 0xFFFFFF;
  return GetActorZfactor(actor);
}

// A film's depth factor comes from its data: the sum is taken wide and kept in range,
// so a huge factor puts the object at the back or the front, never wraps it.
int32_t LayerDepth(int32_t base, int32_t factor, int32_t above, int32_t reel) {
  // With base 150, factor 3, above 100 and reel 0 the depth is 150 + 3072 + 100 = 3322.
  const int64_t depth = int64_t{base} + 1024 * int64_t{factor} + above + reel;
  return static_cast<int32_t>(std::clamp<int64_t>(depth, INT32_MIN, INT32_MAX));
}

void RunReel(const ReelParameters& p, ProcessRecord* self) {
  Film f;
  if (!ReadFilm(p.film, f)) return;
  if (p.reel < 0 || p.reel >= f.reels) {
    CorruptData(p.film);
    return;
  }
  const Reel reel = ReelOf(p.film, p.reel);
  ObjectDescription d;
  uint32_t word6 = 0;
  if (!ReadReel(reel, d, word6)) return;
  const int32_t b = d.owner;
  if (b == SOUND_COLUMN) {
    SoundColumn(p, reel.script, word6, self);
    return;
  }
  const int32_t film = static_cast<int32_t>(p.film);
  UpdateActorEsc(b, p.escape);
  if (PendingFatalCode()) return;
  // Another film was started for the actor before this reel got to run. While the actor talks, a
  // film other than the talk film is only noted, not shown.
  if (film != GetActorLatestFilm(b)) {
    if (ActorIsTalking(b)) SetActorPlayFilm(b, film);
    return;
  }
  if (ActorIsTalking(b)) {
    if (film != GetActorTalkFilm(b)) {
      SetActorPlayFilm(b, film);
      return;
    }
  } else {
    SetActorPlayFilm(b, film);
  }
  int32_t x = p.x, y = p.y;
  // Stays true only for the reel that makes this film the actor's presented one. That reel alone
  // counts loops and brings the mover back, so several reels of one actor don't do it twice.
  bool newFilm = true;
  if (film == GetActorPresFilm(b)) {
    if (ActorReelPlaying(b, static_cast<int32_t>(reel.description))) return;
    newFilm = false;
  } else {
    StoreActorPresFilm(b, film, x, y);
  }

  UseScenePalette(reel.description);
  if (IsGhostActor(b)) d.flags |= 0x80;
  DisplayObject* object = CreateMultiPartObject(d);
  if (!object) return;
  DisplayList* list = PlayfieldList(p.layer == 1 ? 1 : 0);
  InsertMultiPartObject(list, object);
  MoverRecord* mover = GetMover(b);
  if (mover) HideMover(mover);
  StoreActorReel(b, static_cast<int32_t>(reel.description), object);
  // Compared after each sleep; a change means something else has taken the actor over.
  const int32_t filmNumber = GetActorFilmNumber(b);

  const bool following = (word6 & REEL_FOLLOWS_ACTOR) != 0;
  if (following) {
    // Without a given position a following reel starts where the actor stands; with one, it moves
    // the actor there.
    if (x == -1 && y == -1)
      GetActorPos(b, &x, &y);
    else
      StoreActorPos(b, x, y);
  } else if (x == -1 && y == -1) {
    x = y = 0;
  }
  SetObjectPosition(object, x + d.x, y + d.y);

  const int32_t above = p.layer == 1 ? 100 : 0;
  int32_t depth;
  // A restore may skip the film's first reel, so the shared depth could belong to another film;
  // the actor's saved depth is used instead.
  if (p.restore && d.depth == -1) {
    depth = GetActorZPos(b);
  } else {
    if (d.depth != -1) {
      g_lastZFactor = d.depth;
      g_lastDepth = LayerDepth(ObjectBottom(object), d.depth, above, 0);
    } else {
      const int32_t z = ActorZFactor(b);
      // Reel 0 or a greater factor sets a new shared base. Other reels keep the old one and add
      // their number: on base 3322, reel 2 gets 3324.
      if (p.reel == 0 || g_lastZFactor < z) {
        g_lastZFactor = z;
        g_lastDepth = LayerDepth(ObjectBottom(object), z, above, 0);
      }
    }
    depth = LayerDepth(g_lastDepth, 0, 0, p.reel);
  }
  SetObjectDepth(object, depth);
  StoreActorZPos(b, depth);

  AnimState anim;
  InitAnimScript(&anim, object, reel.script, p.ticksPerFrame);
  if (p.restore || ActorEscaped(b)) SkipAnimFrames(&anim, -1);
  bool superseded = false;
  for (int32_t tick = 0;; ++tick) {
    if (tick % p.ticksPerFrame == 0) StoreActorSteps(b, GetActorSteps(b) + 1);
    // PlayFilmc waits for this count to change, so it goes up before the step that would start the
    // script over or end it.
    if (newFilm && AnimScriptAtEnd(&anim)) IncLoopCount(b);
    if (!StepAnimScript(&anim) || PendingFatalCode()) break;
    if (following) {
      int32_t ax = 0, ay = 0;
      ObjectAnchorPosition(object, &ax, &ay);
      // Takes off the offset added at the start: an actor at 100 with d.x 8 has its object at 108,
      // and 100 is stored.
      StoreActorPos(b, ax - d.x, ay - d.y);
    }
    // A hidden actor's object stays in the list and keeps animating at depth -1, so it can
    // reappear in step.
    const int32_t shown = ActorHidden(b) ? -1 : depth;
    if (object->depth != shown) SetObjectDepth(object, shown);
    ProcessSleep(self, 1);
    if (GetActorFilmNumber(b) != filmNumber) {
      superseded = true;
      break;
    }
    if (ActorEscaped(b)) {
      SkipAnimFrames(&anim, -1);
      // Stores the present count, so the same escape does not skip frames again on the next tick.
      UpdateActorEsc(b, EscapeCount());
    }
  }
  // When superseded, the actor's state and its hidden mover are left to the newer film; only this
  // reel's own object goes.
  if (!superseded) NotPlayingReel(b, static_cast<int32_t>(reel.description));
  RemoveMultiPartObject(list, object);
  if (mover && newFilm && !superseded) UnHideMover(mover);
}

}  // namespace

void PlayFilm(DataHandle film, int32_t x, int32_t y, int32_t escape, int32_t layer) {
  if (!film) {
    FatalError(27, "PlayFilm(): Trying to play NULL film");
    return;
  }
  if (!StartReels(film, x, y, escape, layer, 0, 0)) return;
  ProcessRecord* self = CurrentProcess();
  if (!self) return;
  ProcessGiveWay(self);
  if (Escaped(escape)) ProcessRunFirst();
}

void PlayFilmc(DataHandle film, int32_t x, int32_t y, int32_t escape, int32_t layer) {
  if (!film) {
    FatalError(27, "PlayFilmc(): Trying to play NULL film");
    return;
  }
  if (!StartReels(film, x, y, escape, layer, 0, 0)) return;
  ProcessRecord* self = CurrentProcess();
  if (!self) return;
  ProcessGiveWay(self);
  if (Escaped(escape)) {
    ProcessRunFirst();
    return;
  }
  // A film whose first reel is a sound column has no actor to wait for.
  const int32_t actor = FilmFirstActor(film);
  if (actor == SOUND_COLUMN || PendingFatalCode()) return;
  // Read after giving way: the reels need a turn to store the film as presented, or the loop below
  // would end at once.
  const int32_t loops = GetLoopCount(actor);
  while (GetActorPresFilm(actor) == static_cast<int32_t>(film) && GetLoopCount(actor) == loops &&
         !PendingFatalCode()) {
    if (Escaped(escape)) {
      ProcessRunFirst();
      return;
    }
    ProcessSleep(self, 1);
  }
}

// Passes 1 for restore and no escape, and starts only the reels of `actor`. A 0 film is ignored
// here, not fatal.
void RestoreActorFilm(DataHandle film, int32_t actor, int32_t x, int32_t y) {
  if (!film) return;
  StartReels(film, x, y, 0, 0, 1, actor);
}

void PlayReel() {
  ProcessRecord* self = CurrentProcess();
  const ReelParameters p = ReadReelParameters(ProcessParameters(self));
  RunReel(p, self);
  ProcessKill(self);
}

// The outputs are written only on success.
bool FilmReel(DataHandle film, int32_t n, DataHandle* description, DataHandle* script, int32_t* ticksPerFrame) {
  Film f;
  if (!ReadFilm(film, f)) return false;
  if (n < 0 || n >= f.reels) {
    CorruptData(film);
    return false;
  }
  const Reel r = ReelOf(film, n);
  *description = r.description;
  *script = r.script;
  *ticksPerFrame = f.ticksPerFrame;
  return true;
}
