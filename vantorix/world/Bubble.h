// Collision bubbles: spheres fixed to an object, to one of its model components or to
// a world point, each entered in the world's bubble table under its id, with its
// child bubbles, its attach record or its face record; and the swept tests of two
// moving boxes or two moving upright cylinders.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/Vector.h"
#include "world/ObjectDef.h"

class CBoundBubble;
class CGameObject;
class CTransform;

// The world-space faces of a face-set bubble's model, their normals and the corners
// of the object's footprint.
struct CFaceRecord {
  static constexpr int kFaces = 12;
  static constexpr int kFaceVertices = 5;
  CVector vertices[kFaces][kFaceVertices];
  CVector normals[kFaces];
  CVector corners[kFaces];  // 0-3 used, x and y only
  uint32_t skipWord = 0;
  CGameObject* owner = nullptr;
};

class CBubble {
 public:
  CBubble() = default;
  CBubble(const CBubble&) = delete;
  CBubble& operator=(const CBubble&) = delete;
  virtual ~CBubble();
  virtual CVector* GetCentre(CVector& out) const = 0;
  virtual bool DoesInterset(const CBoundBubble& other) const = 0;

  int16_t bubbleType = 1;
  CGameObject* owner = nullptr;
  int16_t id = -1;
  CTransform* frame = nullptr;
  std::unique_ptr<CBoundBubble[]> children;
  int16_t childCount = 0;
  std::unique_ptr<CAttachRecord> attach;  // type 4
  uint32_t attachMarker = 0;              // type 5: the use-detail marker
  std::unique_ptr<CFaceRecord> faces;     // type 5
};

class CBoundBubble : public CBubble {
 public:
  CBoundBubble() = default;
  CBoundBubble(CGameObject* bubbleOwner, CBubbleDesc& description);
  ~CBoundBubble() override;

  // Binds the attach record to the owner's component of its component id.
  void InitAttachPaks(CAttachRecord& record);
  // The sphere's centroid through the frame.
  CVector* GetCentre(CVector& out) const override;
  bool DoesInterset(const CBoundBubble& other) const override;
  // Overlap (touching is not), when at least one owner is driven on this machine.
  bool SpheresMeet(const CBoundBubble& other) const;

  std::unique_ptr<CSphereRecord> sphere;
  float radius = 0;

 private:
  void Build(CGameObject* bubbleOwner, CBubbleDesc& description);
  // The centre the sphere test uses: a world point as it stands, else GetCentre.
  CVector TestCentre() const;
};

// Fills a face record from its owner's first component; the faces filled.
int16_t ComputeFaceNormals(CFaceRecord& record);

struct CBoxRecord {
  int32_t kind = 0;
  float minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
};

// Stands on its base centre and reaches up +y by its height.
struct CCylinderRecord {
  int32_t kind = 0;
  float x = 0, y = 0, z = 0, radius = 0, height = 0;
};

// The power-of-two sub-steps that keep a displacement at 0.25 or less a step.
int SweptSubSteps(const CVector& displacement);
// 1 when the two moving boxes overlap at the start or an intermediate step of the
// frame, else 0.
int SweptBoxesMeet(const CBoxRecord& a, const CVector& da, const CVector& db, const CBoxRecord& b);
int SweptCylindersMeet(const CCylinderRecord& a, const CVector& da, const CVector& db, const CCylinderRecord& b);
