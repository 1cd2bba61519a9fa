/*
 * Seeds explosion pieces with random flight values and advances them: an Init call sets velocity,
 * life and frame, then each Step moves, tumbles and ages the piece.
 */
#include "world/DebrisPiece.h"

#include <cmath>

#include "host/crt.h"
#include "world/ObjectKinds.h"

namespace {

// Uniform in [-1, 1].
float RandomUnit() { return float(rand()) * (1.0f / 32767.0f) * 2.0f - 1.0f; }

}  // namespace

void CDebrisPiece::InitBurst(float speed, float lift) {
  position = {};
  velocity.x = RandomUnit() * speed;
  velocity.z = RandomUnit() * speed;
  velocity.y = std::fabs(RandomUnit()) * lift;
  // Life follows the upward throw: a velocity y of 32 gives 2 seconds.
  life = initialLife = velocity.y * 0.0625f;
  spinRate = std::trunc(std::fabs(RandomUnit()) * 100.0f + 0.5f);
  triangleGroup = float(RandomInRange(0, 4));
  frame = float(RandomInRange(0, 19));
}

void CDebrisPiece::InitScatter(float speed, float lift) {
  position = {};
  velocity.x = RandomUnit() * speed;
  velocity.z = RandomUnit() * speed;
  velocity.y = RandomUnit() * lift;
  life = initialLife = std::fabs(velocity.y) * 0.03125f;
  spinRate = std::trunc(std::fabs(RandomUnit()) * 100.0f + 0.5f);
  triangleGroup = float(RandomInRange(0, 4));
  frame = float(RandomInRange(0, 19));
}

void CDebrisPiece::Step(const CVector& g, float dt) {
  // Velocity is updated first, so the position moves by the new velocity.
  velocity = velocity + g * dt;
  position = position + velocity * dt;
  AdvanceFrame(dt * spinRate);
  life -= dt;
  if (life < 0.0f) life = 0.0f;
}

void CDebrisPiece::AdvanceFrame(float n) {
  if (!std::isfinite(n)) return;  // no step to take
  frame += n;
  // Exactly "subtract 20 until below 20", without looping over a huge step; a step
  // backward wraps the same way.
  if (frame >= kDebrisFrames || frame < 0.0f) {
    // fmod keeps the sign: 64 becomes 4, while -3 stays -3 and then becomes 17. A tiny negative
    // value plus 20 can round to exactly 20, which the last test sends to 0.
    frame = std::fmod(frame, kDebrisFrames);
    if (frame < 0.0f) frame += kDebrisFrames;
    if (frame >= kDebrisFrames) frame = 0.0f;
  }
}
