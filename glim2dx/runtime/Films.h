// Films: what scripts play. A film is a set of reels run side by side, each reel a
// multi-part object driven by its own animation script in a process of its own, most
// often for one actor; a reel of actor -2 is a sound column that plays samples in step
// with the pictures.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

// Identifier of reel processes (the background's reel is one).
constexpr int32_t PID_REEL = 32992;
constexpr int kReelParamBytes = 20;
// A sound column's actor.
constexpr int32_t SOUND_COLUMN = -2;
// The reel follows its actor's stored position and writes its own back.
constexpr uint32_t REEL_FOLLOWS_ACTOR = 0x1000;
// Words a sound column may read before it must have reached a frame.
constexpr int kMaxSoundColumnWords = 1000;

// A reel process's parameter block, kept as 20 little-endian bytes.
struct ReelParameters {
  DataHandle film;
  int16_t x, y;
  int16_t restore;
  int16_t ticksPerFrame;
  int16_t reel;
  int16_t layer;  // 1: playfield 1, 100 above the usual depth
  int32_t escape;  // 0: none
};

// x = y = -1: no position given. A 0 film is fatal.
void PlayFilm(DataHandle film, int32_t x, int32_t y, int32_t escape, int32_t layer);
// The same, then waits for one loop of the film, or until another film replaces it.
void PlayFilmc(DataHandle film, int32_t x, int32_t y, int32_t escape, int32_t layer);
// A saved actor's reels of the film, started again at their last frame.
void RestoreActorFilm(DataHandle film, int32_t actor, int32_t x, int32_t y);
// Body of a reel process.
void PlayReel();
// Reel n of a film: its object description, its animation script and the film's ticks
// per frame. False (after fatal 5 with the film's file) when the film has no such reel.
bool FilmReel(DataHandle film, int32_t n, DataHandle* description, DataHandle* script, int32_t* ticksPerFrame);
