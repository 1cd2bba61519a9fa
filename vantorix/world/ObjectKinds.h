// The kinds of game object that carry state of their own: the dromer with its ratings
// and statistics, the rok and the mine with their holders, the goal, the drome, the
// coach, the ramp with its four faces and the explosion with its debris. The world's
// factory (Sceneman::CreateObject) picks the kind by the definition's object type id.
#pragma once

#include <cstdint>

#include "world/DebrisPiece.h"
#include "world/GameObject.h"
#include "world/Ratings.h"
#include "world/Surface.h"

// Object type ids of the factory.
constexpr int kTypeDromer = 1;
constexpr int kTypeRok = 2;
constexpr int kTypeDrome = 3;
constexpr int kTypeRamp = 4;
constexpr int kTypeGoal = 5;
constexpr int kTypeCamera = 6;
constexpr int kTypeExplosion = 18;
constexpr int kTypeKeyboard = 20;
constexpr int kTypeGamepad = 21;
constexpr int kTypeJoystick = 22;
constexpr int kTypeMouse = 23;
constexpr int kTypeMine = 26;
constexpr int kTypeSwarf = 27;
constexpr int kTypeCoach = 28;

class CDromer : public CGameObject {
 public:
  CDromer(int slot, CObjectDef& definition);
  void Render() override;
  void RenderComponent(int16_t component) override;

  int32_t keptGoal = 0;
  int16_t partner = -1;
  int32_t unavailable = 0;  // 0: available
  CRatings ratings;
  CPlayerStats stats;
  int16_t finisher = -1;
  int16_t flagA = 0;
  int16_t flagB = 0;
};

class CRok : public CGameObject {
 public:
  CRok(int slot, CObjectDef& definition);
  // Each visible component raised by its own radius along the surface normal.
  void Render() override;

  int32_t lastHolder = 0;
  int32_t holderBefore = 0;
  int32_t lastOddHolder = 1;
  int32_t lastOddPrevious = 1;
  int16_t level = 0;
  int32_t teamTag = -1;  // -1 none, else team 0 or 1
};

// A mine (26) or swarf (27).
class CMine : public CGameObject {
 public:
  CMine(int slot, CObjectDef& definition) : CGameObject(slot, definition) {}

  int32_t lastHolder = 0;
  int32_t holderBefore = 0;
};

class CGoal : public CGameObject {
 public:
  CGoal(int slot, CObjectDef& definition);
};

class CDrome : public CGameObject {
 public:
  CDrome(int slot, CObjectDef& definition);
};

class CCoach : public CGameObject {
 public:
  using CGameObject::CGameObject;
};

class CRamp : public CGameObject {
 public:
  CRamp(int slot, CObjectDef& definition);
  // The face under a world point, the faces built on first need.
  CPlaneSurface& FaceUnder(const CVector& point);
  void BuildFaces();

  float slope[4] = {1, 1, 1, 1};
  float offset[4] = {};
  CPlaneSurface faces[4];
  int32_t facesBuilt = 0;
};

class CExplosion : public CGameObject {
 public:
  static constexpr int kPieces = 100;
  CExplosion(int slot, CObjectDef& definition);
  void InitDebris(float speed, float spread);
  void InitDebrisAlt(float speed, float spread);
  void StepDebris(float t);
  void Detonate(const CVector& position, const CVector& direction);
  void Hide();

  CVector triangles[kPieces][3];
  int16_t triangleCount = 0;  // the triangles the model has
  CDebrisPiece pieces[kPieces];
  int32_t liveCount = 0;
  int32_t piecesAlive = 0;
};

// The first field of the object's kind: the rok's and the mine's last holder, the
// dromer's kept goal; nothing for a kind without fields.
void SetKindFirstField(CGameObject* object, int32_t value);

// |u| (high - low + 0.9998) - 0.4999 + low + 0.5, truncated, u uniform in [-1, 1]
// from the C library generator: a whole number in [low, high].
int RandomInRange(int low, int high);
