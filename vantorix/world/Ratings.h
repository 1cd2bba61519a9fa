// A dromer's ratings (its skills, scaled in play by its energy) and its match
// statistics, and the score of the match with its heads-up display texts.
#pragma once

#include <cstdint>

class CGameObject;

constexpr int kRatingCount = 60;
constexpr int kSpeedRating = 4;
constexpr int kDamageRating = 15;
constexpr int kBurstReserveRating = 59;  // the speed-burst reserve, 0 to 1

extern uint8_t energyOn;
extern uint8_t energyDraining;  // shared by every dromer

class CRatings {
 public:
  CRatings();
  // Rating n; 0 for a number outside the table.
  float GetRating(int n) const;
  // The rating at full strength at energy 100, a quarter of it at energy 0.
  float GetScaledRating(int n) const;
  // Sets rating n; a number outside the table changes nothing.
  void SetRating(int n, float value);
  // Once a frame: the burst reserve recovers, the energy drains or recovers.
  void UpdateEnergy();

  float energy = 100.0f;
  float ratings[kRatingCount];
};

class CPlayerStats {
 public:
  static constexpr int kEntries = 35;
  CPlayerStats();
  // Entry n; 0 for a number outside the table.
  float Get(int n) const;
  // Entry n + 1, and the ratio that follows from it; the new entry.
  float Count(int n);
  // Entry n := the world's clock when it is 0; entry n.
  float StampOnce(int n);
  // Entry n := the world's clock; the end of a duration adds it to its total.
  float Stamp(int n);

  float entries[kEntries];
};

// The ratings of a dromer; a shared default set for any other object.
CRatings* RatingsOf(CGameObject* object);
// The energy of the dromer in an object slot; 0.0 for an empty slot or another kind.
float DromerEnergy(int slot);
// A new game: energy and health back to 100.
void RestoreDromerEnergy(CGameObject* dromer);

extern int32_t redScore;
extern int32_t blueScore;
extern char redScoreText[32];
extern char blueScoreText[32];
extern int32_t redScoreChanged;
extern int32_t blueScoreChanged;
extern int16_t lastScorer;

// A goal of kind 4 (red) or 5 (blue); any other kind does nothing.
void ScoreGoal(int kind);
// Both scores 0.
void ResetScore();
