// Stand-in for the object factory, the collision bubbles, the animation player, the ratings and the score
// until they are built: the names the world calls,
// with the least bodies that let a world be read from its files and stepped frame by
// frame. Each is replaced by its own unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Vector.h"
#include "graphics/Camera.h"
#include "world/GameObject.h"
#include "world/Process.h"

struct CBubbleDesc;
class CDDSurface;
class CGameObject;
class CObjectDef;
class CSurface;

// A sphere at a world point, owned by an object.
class CBoundBubble {
 public:
  CBoundBubble() = default;
  CBoundBubble(CGameObject* bubbleOwner, const CBubbleDesc& description);
  bool SpheresMeet(const CBoundBubble& other) const;

  CGameObject* owner = nullptr;
  CVector centre;
  float radius = 0;
  int16_t bubbleType = 0;
};

// The animation player bound to an object.
class CAnimPlayer {
 public:
  void SetOwner(CGameObject* newOwner) { owner = newOwner; }
  void SetAnimation(int a, int b, int c);
  void SetAnimChannel(int i, float x, float y, float z);

  CGameObject* owner = nullptr;
};

// A dromer's ratings: every rating at its default of 5.
class CRatings {
 public:
  float GetScaledRating(int rating) const;
  void UpdateEnergy();

  int energyUpdates = 0;
};
// The ratings of an object (one shared default set until the kinds carry their own).
CRatings* RatingsOf(CGameObject* object);

// The score, the rok's level and a dromer's energy.
extern int32_t redScore;
extern int32_t blueScore;
void ResetScore();
void ApplyRokLevel(int level);
void ShowRokLevel(int level);
void SetRokLevel(CGameObject* rok, int16_t level);
void RestoreDromerEnergy(CGameObject* dromer);
