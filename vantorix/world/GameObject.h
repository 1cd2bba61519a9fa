// The base of every object in the world's table: its slot, name and kind, its model
// bound from the model library with materials, components, shadow and bounding
// sphere, its motion, bubble, animation player and plans, and its drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ModComp.h"
#include "graphics/Transform.h"
#include "graphics/Vector.h"
#include "host/windows.h"  // PostMessage is the platform's name too
#include "plans/PlanWords.h"
#include "world/Motion.h"

class CAnimPlayer;
class CBoundBubble;
struct CBubbleDesc;
class CCamera;
class CObjectDef;
class CPlayer;
class CProcess;
class CSurface;
class Interactor;
class Plan;
struct CModel;
struct MaterialList;
struct PolygonRecord;

constexpr int32_t kObjectDrawnWithoutTest = 0x01;
constexpr int32_t kObjectNoModel = 0x04;
constexpr int32_t kObjectNotDrawn = 0x10;
constexpr int32_t kObjectDrawnThisFrame = 0x20;

constexpr int kMessageIds = 122;  // messages 0-121
constexpr int kMessageInteractors = 50;
constexpr int kNoSender = 102;

// A ring of network events: codes and values, oldest first.
struct NetRing {
  static constexpr int kCapacity = 150;
  NetRing();
  // False (nothing stored) when full.
  bool Push(int32_t code, int32_t value);
  // The oldest entry; -1 and -1 and false when empty.
  bool Take(int32_t& code, int32_t& value);
  int16_t count = 0;
  int16_t head = 0;
  int32_t codes[kCapacity];
  int32_t values[kCapacity];
};

struct NetStateRecord;

// The oldest outgoing event of the first networked static object that has one, taken;
// that object's place in the list plus 1, or 0 when none has one.
int TakeNextNetMessage(int32_t& code, int32_t& value);

// The abstract base: the operations every scene object answers.
class CSceneObject {
 public:
  CSceneObject() = default;
  CSceneObject(const CSceneObject&) = delete;
  CSceneObject& operator=(const CSceneObject&) = delete;
  virtual ~CSceneObject();
};

class CGameObject : public CSceneObject {
 public:
  CGameObject(int slot, CObjectDef& definition);
  ~CGameObject() override;

  virtual int16_t GetIndex() const;
  virtual CMotion* GetMotion();
  virtual CTransform* GetTransform();
  virtual CProcess* GetProcessChain();
  virtual void SetProcessChain(CProcess* first);
  virtual void PostMessage(int message, int value, int sender, int flag);
  virtual void PostMessage2(int message, int value, int sender);
  virtual void PostMessage1(int message, int value);
  virtual void HandleMessage(int message, int value, int third, int sender, int flag);
  virtual void SetAnimation(int assembly, float blendTime, int queueFlag);
  virtual void SetAnimChannel(int i, float x, float y, float z);
  virtual void ClearMessageInteractors();
  virtual Plan* GetPlan();
  virtual void AddMessageInteractor(Interactor* interactor);
  virtual CPlayer* GetNetPlayer();
  virtual void* GetNetLock();
  virtual void SetPlan(int16_t index);
  virtual int32_t GetControlMode() const;
  virtual bool QueueNetMessage(int32_t code, int32_t value);
  virtual int16_t FindPlan(const char* planName);
  virtual CVector GetRootPosition();
  virtual const CVector& GetPosition() const;
  virtual uint8_t GetRenderFlag() const;
  virtual void SetRenderFlag(uint8_t flag);
  virtual void Render();
  virtual void RenderShadow(CSurface* surface);
  virtual int16_t GetShadowVertexCount() const;
  virtual int16_t GetComponentCount() const;
  virtual void RenderComponent(int16_t component);

  void Clear();
  bool InitModel(int newSlot, CObjectDef& definition);
  void InitCollision(CBubbleDesc* description);
  void CompilePlans();
  void ChooseStartPlan();
  int16_t FindBehavior(Plan* plan, const char* behaviorName);
  bool ApplyNetState();
  void ApplyNetEvents(CPlayer* player, const NetStateRecord& record, int32_t& planIndex, int32_t& behaviorIndex);
  bool TakeNetMessage(int32_t& code, int32_t& value);
  void PushIncoming(int32_t code, int32_t value);
  bool TakeIncoming(int32_t& code, int32_t& value);
  void QueueNetEcho(int message, int sender, int third, int value);
  void SetVelocity(float x, float y, float z);
  void PointAhead(CVector& out);
  float DistanceIfWithin(CGameObject* other, float cosineLimit);
  float DistanceIfAhead(CGameObject* other);
  float DistanceTo(int16_t otherSlot);
  void SelectDetail(CCamera* camera);
  void LinkComponents();
  void LoadShadowVertices();
  void ComputeBoundingSphere();

  int32_t slot = 0;
  std::string name;
  int32_t typeId = 0;
  const ModelRecord* modelData = nullptr;
  CModel* model = nullptr;
  int16_t componentCount = 0;
  int16_t detailLevel = 0;
  float detailDistance = 0;
  std::unique_ptr<CAnimPlayer> animPlayer;
  MaterialList* materials = nullptr;
  std::vector<CTransform*> shadowVertexComponents;
  const CVector* shadowVertices = nullptr;
  int16_t shadowVertexCount = 0;
  const PolygonRecord* shadowPolygons = nullptr;
  int16_t shadowPolygonCount = 0;
  float boundingRadius = 0;
  CVector centroid;
  int16_t rootComponent = 0;
  std::unique_ptr<CModComp[]> components;
  CTransform baseTransform, placementTransform, worldTransform;
  std::unique_ptr<CBoundBubble> bubble;
  int32_t controlMode = 2;
  uint8_t renderFlag = 0;
  int32_t flags = 0;
  std::unique_ptr<CMotion> motion;
  Plan* currentPlan = nullptr;
  std::unique_ptr<Plan[]> plans;
  std::vector<PlanWords> planWords;
  std::vector<std::string> planNames;
  int16_t planCount = 0;
  int16_t planAtFrameStart = -1;
  int16_t behaviorAtFrameStart = -1;
  // Message id -> index of the interactor that handles it, 0 for none.
  uint8_t messageMask[kMessageIds] = {};
  int16_t messageInteractorCount = 1;
  Interactor* messageInteractors[kMessageInteractors] = {};  // entry 0 unused
  NetRing outgoing, incoming;
  // The shadow vertices as last drawn: in view space, before the divide.
  std::vector<float> shadowScratch;

 private:
  // The plan that runs where no plan of the object's own does.
  void UseDefaultPlan();
  bool ResolvePlan(const char* planName, const char* missing);
};
