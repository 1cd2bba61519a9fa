// One particle of an explosion: a small group of model triangles that flies,
// tumbles and dies.
#pragma once

#include "graphics/Vector.h"

constexpr float kDebrisFrames = 20.0f;

struct CDebrisPiece {
  CVector velocity;  // units per second
  CVector position;  // relative to the explosion's origin
  float spinRate = 0.0f;  // whole number 0-100: tumble frames per second
  float life = 0.0f;      // seconds left; 0 is dead
  float initialLife = 0.0f;
  float frame = 0.0f;          // 0 <= frame < 20
  float triangleGroup = 0.0f;  // whole number 0-4

  // Thrown upward: velocity y never below 0, life a sixteenth of it.
  void InitBurst(float speed, float lift);
  // Thrown either way up: life a thirty-second of |velocity y|.
  void InitScatter(float speed, float lift);
  // One integration step under gravity g (per second squared) over dt seconds.
  void Step(const CVector& g, float dt);
  void AdvanceFrame(float n);
};
