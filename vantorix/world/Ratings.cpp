/*
 * Keeps the dromers' ratings, energy and statistics, and the match score. UpdateEnergy moves
 * energy by the world's frame time, and GetScaledRating weakens ratings as energy falls.
 * Statistics are plain numbered entries, some derived from others when counted or stamped. Goals
 * pass through AddGoal, which updates score, text and change flag together.
 */
#include "world/Ratings.h"

#include <algorithm>
#include <cstdio>

#include "host/host.h"
#include "world/ObjectKinds.h"
#include "world/Sceneman.h"

uint8_t energyOn = 1;
// One flag serves all dromers: the first to fall below 30 turns everyone to recovery, and the
// first to reach 100 turns everyone back to draining.
uint8_t energyDraining = 1;

namespace {
constexpr int kStaminaRating = 1;
bool InRange(int n, int count) { return n >= 0 && n < count; }
float WorldFrameTime() { return theSceneman ? theSceneman->frameTime : 0.0f; }
float WorldClock() { return theSceneman ? static_cast<float>(theSceneman->currentTime) : 0.0f; }
}  // namespace

CRatings::CRatings() {
  std::fill(std::begin(ratings), std::end(ratings), 5.0f);
  ratings[kSpeedRating] = 7.0f;
  ratings[kDamageRating] = 100.0f;
  ratings[kBurstReserveRating] = 1.0f;
}

float CRatings::GetRating(int n) const { return InRange(n, kRatingCount) ? ratings[n] : 0.0f; }

// The factor runs from 0.25 at energy 0 to 1 at energy 100; a rating of 8 at energy 50 counts as
// 5.
float CRatings::GetScaledRating(int n) const { return (energy * 0.0075f + 0.25f) * GetRating(n); }

void CRatings::SetRating(int n, float value) {
  if (InRange(n, kRatingCount)) ratings[n] = value;
}

void CRatings::UpdateEnergy() {
  const float t = WorldFrameTime();
  const float stamina = ratings[kStaminaRating];
  float& reserve = ratings[kBurstReserveRating];
  // Growth is proportional: stamina 5, reserve 0.4 and frame time 0.1 give 0.4 * 1.05 = 0.42. A
  // reserve of 0 stays 0.
  reserve = std::min(1.0f, reserve * (1.0f + ((stamina - 5.0f) * 0.1f + 0.5f) * t));
  if (!energyOn) return;
  if (energyDraining && energy < 30.0f)
    energyDraining = 0;
  else if (!energyDraining && energy >= 100.0f)
    energyDraining = 1;  // a full recovery drains again, or all would recover for good
  // Stamina 5 gives 1.25 per unit of time and stamina 10 gives 0.5, for draining and recovery
  // alike.
  const float step = (2.0f - stamina * 0.15f) * t;
  energy += energyDraining ? -step : step;
  energy = std::clamp(energy, 0.0f, 100.0f);
}

CPlayerStats::CPlayerStats() { std::fill(std::begin(entries), std::end(entries), 0.0f); }

float CPlayerStats::Get(int n) const { return InRange(n, kEntries) ? entries[n] : 0.0f; }

float CPlayerStats::Count(int n) {
  if (!InRange(n, kEntries)) return 0.0f;
  entries[n] += 1.0f;
  // A ratio over a zero count is 0, not a division by it.
  auto ratio = [this](int over, int under) {
    return entries[under] != 0.0f ? entries[over] / entries[under] * 100.0f : 0.0f;
  };
  // A percentage is refreshed only when its upper count rises, so the lower one must be counted
  // first: 3 over 4 gives 75.
  switch (n) {
    case 0: entries[3] = ratio(0, 1); break;
    case 2: entries[30] += 1.0f; break;
    case 6: entries[4] = ratio(6, 5); break;
    case 12: entries[10] = ratio(6, 5); break;
    case 15: entries[10] = ratio(15, 14); break;
    case 18: entries[10] = ratio(18, 17); break;
    default: break;
  }
  return entries[n];
}

float CPlayerStats::StampOnce(int n) {
  if (!InRange(n, kEntries)) return 0.0f;
  // Zero means not yet stamped, so without a world, where the clock reads 0, a later call can
  // still set it.
  if (entries[n] == 0.0f) entries[n] = WorldClock();
  return entries[n];
}

float CPlayerStats::Stamp(int n) {
  if (!InRange(n, kEntries)) return 0.0f;
  entries[n] = WorldClock();
  // These entries close an interval: n - 1 holds its start and n - 2 the total. A start of 40
  // closed at 55 adds 15, and the start is cleared for the next interval.
  if (n == 9 || n == 25 || n == 29 || n == 34) {
    entries[n - 2] += entries[n] - entries[n - 1];
    entries[n - 1] = 0.0f;
  }
  return entries[n];
}

CRatings* RatingsOf(CGameObject* object) {
  if (auto* dromer = dynamic_cast<CDromer*>(object)) return &dromer->ratings;
  // One shared object serves everything that is not a dromer, so a change made through it shows
  // for all of them.
  static CRatings defaults;
  return &defaults;
}

float DromerEnergy(int slot) {
  auto* dromer = theSceneman ? dynamic_cast<CDromer*>(theSceneman->ObjectAt(slot)) : nullptr;
  return dromer ? dromer->ratings.energy : 0.0f;
}

void RestoreDromerEnergy(CGameObject* object) {
  if (auto* dromer = dynamic_cast<CDromer*>(object)) {
    dromer->ratings.energy = 100.0f;
    dromer->ratings.ratings[kDamageRating] = 100.0f;
  }
}

int32_t redScore = -1;
int32_t blueScore = -1;
char redScoreText[32] = "Red: %d";
char blueScoreText[32] = "Blue: %d";
int32_t redScoreChanged = 1;
int32_t blueScoreChanged = 1;
int16_t lastScorer = 0;

namespace {
bool AddGoal(int kind) {
  if (kind == 4) {
    ++redScore;
    std::snprintf(redScoreText, sizeof redScoreText, "%d", redScore);
    lastScorer = 1;
    redScoreChanged = 1;
  } else if (kind == 5) {
    ++blueScore;
    std::snprintf(blueScoreText, sizeof blueScoreText, "%d", blueScore);
    lastScorer = 0;
    blueScoreChanged = 1;
  } else {
    return false;
  }
  return true;
}
}  // namespace

void ScoreGoal(int kind) {
  if (!AddGoal(kind) || !theSceneman) return;
  theSceneman->LogMatchEvent("goal");
  theSceneman->shotUnstopped = false;
}

void ResetScore() {
  // Starting at -1 lets AddGoal bring both scores to 0 and refresh texts and flags, without the
  // match event ScoreGoal logs. Red goes last, so lastScorer ends at 1.
  redScore = blueScore = -1;
  AddGoal(5);
  AddGoal(4);
}
