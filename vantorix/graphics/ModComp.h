// One component of a game object's model as placed in that object: its mesh in the
// model library, its local and world transforms, its links to the neighbouring
// components, and its drawing through the renderer's polygon stage. The component
// stack is the one array every camera pushes the components it may see onto, sorted
// by depth and drawn far to near.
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

constexpr uint16_t kModCompNoMesh = 0x02;
constexpr uint16_t kModCompScalePending = 0x04;
constexpr uint16_t kModCompPolygonBuffer = 0x08;
constexpr uint16_t kModCompHidden = 0x10;

class CModComp {
 public:
  CModComp() = default;
  CModComp(const CModComp&) = delete;
  CModComp& operator=(const CModComp&) = delete;

  bool Bind(CModelLibrary* library, CModel* model, CGameObject* newOwner, int newIndex);
  bool Rebind(CModelLibrary* library, CModel* model, CGameObject* newOwner, int newIndex);
  void SetFlags(uint16_t bits);
  void ClearFlags(uint16_t bits);
  void UpdateHierarchy(int16_t callerId, const CTransform& parentWorld, const CTransform& context);
  void UpdateTransform(const CTransform& parentWorld);
  void GetBoundingBox(BoundingBox& out);
  void Draw();
  void pushModComp(CCamera* camera);
  int16_t Id() const { return header ? header->id : index; }
  // The header's scale factors onto the local offset, once.
  void ApplyPendingScale();

  int32_t cleared = 0;
  CGameObject* owner = nullptr;
  int16_t index = 0;
  MeshRecord* mesh = nullptr;
  const ComponentHeader* header = nullptr;
  int32_t headerWord = 0;
  std::vector<CModComp*> links;
  std::vector<uint32_t> polygonColours;  // the lit colour of each polygon, with flag 0x08
  CBoundBubble* bubble = nullptr;
  BoundingBox box;
  uint8_t scaleFlag = 0;
  CVector sphereCentre;
  float sphereRadius = 0;
  CTransform world;
  uint16_t flags = 0;  // 0x02 no mesh, 0x04 scale pending, 0x08 polygon buffer, 0x10 hidden
  CTransform local;

 private:
  void Walk(int16_t callerId, const CTransform& parentWorld, const CTransform& context, uint32_t pass);
  uint32_t walkPass = 0;  // the hierarchy walk that last reached this component
};

// Entry 0 is scratch; 1 to count are in use.
struct ModCompStackEntry {
  CModComp* component = nullptr;
  float depth = 0;
  float worldY = 0;  // the mesh centre's world y
};
extern int16_t modCompStackCount;
extern int16_t modCompStackCapacity;
extern ModCompStackEntry* modCompStack;

void AllocModCompStack(int n);
void SortModCompStack();
// Frees the stack and clears its three globals.
void FreeModCompStack();
