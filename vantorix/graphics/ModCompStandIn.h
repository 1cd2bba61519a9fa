// Stand-in for the model component instances until the renderer's side of them is
// built: binding to the library's mesh and header, the transform walk through the
// links, and the bounding box, which the world reads; pushing counts the entries.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/DataFile.h"
#include "graphics/Transform.h"

class CBoundBubble;
class CCamera;
class CGameObject;
class CModelLibrary;
struct CModel;

struct BoundingBox {
  uint8_t valid = 0;
  float minimum[3] = {};
  float maximum[3] = {};
};

class CModComp {
 public:
  CModComp() = default;
  CModComp(const CModComp&) = delete;
  CModComp& operator=(const CModComp&) = delete;

  bool Bind(CModelLibrary* library, CModel* model, CGameObject* newOwner, int newIndex);
  void UpdateHierarchy(int16_t callerId, const CTransform& parentWorld, const CTransform& context);
  void UpdateTransform(const CTransform& parentWorld);
  void GetBoundingBox(BoundingBox& out);
  // The header's scale factors onto the local offset, once.
  void ApplyPendingScale();
  void SetFlags(uint16_t bits) { flags = static_cast<uint16_t>(flags | bits); }
  void ClearFlags(uint16_t bits) { flags = static_cast<uint16_t>(flags & ~bits); }
  void pushModComp(CCamera* camera);
  int16_t Id() const { return header ? header->id : index; }

  CGameObject* owner = nullptr;
  int16_t index = 0;
  MeshRecord* mesh = nullptr;
  const ComponentHeader* header = nullptr;
  int32_t headerWord = 0;
  std::vector<CModComp*> links;
  CBoundBubble* bubble = nullptr;
  BoundingBox box;
  uint8_t scaleFlag = 0;
  CVector sphereCentre;
  float sphereRadius = 0;
  CTransform world;
  uint16_t flags = 0;  // 0x02 no mesh, 0x04 scale pending, 0x08 polygon buffer, 0x10 hidden
  CTransform local;
};

constexpr uint16_t kModCompNoMesh = 0x02;
constexpr uint16_t kModCompScalePending = 0x04;
constexpr uint16_t kModCompHidden = 0x10;
