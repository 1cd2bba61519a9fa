// The actor table: one record for each actor the scripts number, kept for the whole
// game. It holds the actor's text colour, depth settings, whether it is hidden, the film
// it presents with the reels of that film still playing, and its escape state. Actors
// that walk answer through their mover.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

struct DisplayObject;

constexpr int kActorReels = 6;
constexpr int32_t kActorLimit = 512;
constexpr int kSavedActorBytes = 16;
constexpr int kMaxSavedActors = 32;
// The lead actor's mover, whatever its actor number.
constexpr int32_t LEAD_ACTOR_MOVER = -2;

struct ActorRecord {
  int32_t colour;  // 0: the default colour
  int32_t zFactor;
  int32_t hidden;
  int32_t x, y;
  int32_t zPosition;
  int32_t presentFilm;
  int32_t reels[kActorReels];  // 0: free
  DisplayObject* reelObjects[kActorReels];
  int32_t filmX, filmY;
  int32_t filmNumber;
  int32_t escapeFlag;
  int32_t escapeValue;
  int32_t playFilm, talkFilm, latestFilm;
  int32_t talking;
  int32_t steps;
  int32_t loopCount;
};

// At start-up and every restart, with the master data's count.
void InitActors(int32_t count);
void ResetActors();
int32_t ActorCount();

void SetActorRGB(int32_t actor, int32_t colour);
int32_t GetActorRGB(int32_t actor);
void SetActorZfactor(int32_t actor, int32_t z);
int32_t GetActorZfactor(int32_t actor);
int32_t GetActorLeft(int32_t actor);
int32_t GetActorRight(int32_t actor);
int32_t GetActorTop(int32_t actor);
int32_t GetActorBottom(int32_t actor);
void GetActorMidTop(int32_t actor, int32_t* x, int32_t* y);
void HideActor(int32_t actor);
void ShowActor(int32_t actor);
int ActorHidden(int32_t actor);
void EndActor(int32_t actor);
void StoreActorPresFilm(int32_t actor, int32_t film, int32_t x, int32_t y);
int32_t GetActorPresFilm(int32_t actor);
int32_t GetActorFilmNumber(int32_t actor);
void StoreActorReel(int32_t actor, int32_t reel, DisplayObject* object);
void NotPlayingReel(int32_t actor, int32_t reel);
int ActorReelPlaying(int32_t actor, int32_t reel);
void SetActorPlayFilm(int32_t actor, int32_t film);
int32_t GetActorPlayFilm(int32_t actor);
void SetActorTalkFilm(int32_t actor, int32_t film);
int32_t GetActorTalkFilm(int32_t actor);
void SetActorTalking(int32_t actor, int talking);
int ActorIsTalking(int32_t actor);
void SetActorLatestFilm(int32_t actor, int32_t film);
int32_t GetActorLatestFilm(int32_t actor);
void UpdateActorEsc(int32_t actor, int32_t value);
int32_t ActorEsc(int32_t actor);
int32_t ActorEev(int32_t actor);
void StoreActorSteps(int32_t actor, int32_t steps);
int32_t GetActorSteps(int32_t actor);
void StoreActorPos(int32_t actor, int32_t x, int32_t y);
void GetActorPos(int32_t actor, int32_t* x, int32_t* y);
void StoreActorZPos(int32_t actor, int32_t z);
int32_t GetActorZPos(int32_t actor);
void IncLoopCount(int32_t actor);
int32_t GetLoopCount(int32_t actor);
void SetLeadActor(int32_t actor);
int32_t LeadActor();

// Saved scenes: 16 bytes an actor, for the actors with a reel object; the count.
int SaveActors(uint8_t* records);
void RestoreActors(int count, const uint8_t* records);

// The record of actor 1..count, for tests; none for other numbers.
const ActorRecord* ActorRecordOf(int32_t actor);
