// Stand-in for the game objects, the object factory, the motion step, the collision
// bubbles, the plan engine's interactors and pools, the camera and the score until
// they are built: the names the world calls, with the least bodies that let a world
// be read from its files and stepped frame by frame. Each is replaced by its own unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/RenderTargetStandIn.h"
#include "graphics/Vector.h"
#include "plans/PlanWords.h"

class CDDSurface;
class CGameObject;
class CObjectDef;
class CSurface;
class InteractorPool;

// CMotion: where an object is and where it heads; Update is one frame's step.
class CMotion {
 public:
  explicit CMotion(CGameObject* owner) : owner(owner) {}
  void Update();

  CGameObject* owner;
  CVector position;
  CVector heading{0.0f, 1.0f, 0.0f};
  int steps = 0;  // frames stepped
};

// A collision or message interactor: a list link, an arming state, a scope and the
// two bubble ids it tests.
class Interactor {
 public:
  virtual ~Interactor() = default;
  virtual int32_t GetState() const { return state; }
  virtual int GetScope() const { return scope; }
  virtual CGameObject* GetOwner() const { return owner; }
  virtual int32_t GetFirstId() const { return firstId; }
  virtual int32_t GetSecondId() const { return secondId; }
  virtual void Fire(uint32_t firingArgument, int16_t choice);

  CGameObject* owner = nullptr;
  Interactor* next = nullptr;
  int32_t state = 0;
  int scope = 0;
  int32_t firstId = -1;
  int32_t secondId = -1;
  int fired = 0;
};

class Behavior {
 public:
  Interactor* collisionInteractors = nullptr;
};

class Plan {
 public:
  void ChangeToBehavior(int index);

  Behavior* currentBehavior = nullptr;
  Interactor* globalCollisionInteractors = nullptr;
  int16_t index = 0;
  int16_t currentIndex = 0;
};

// A sphere at a world point, owned by an object.
class CBoundBubble {
 public:
  bool SpheresMeet(const CBoundBubble& other) const;

  CGameObject* owner = nullptr;
  CVector centre;
  float radius = 0;
};

class CGameObject {
 public:
  CGameObject(int slot, const CObjectDef& definition);
  virtual ~CGameObject();
  CGameObject(const CGameObject&) = delete;
  CGameObject& operator=(const CGameObject&) = delete;

  virtual int16_t GetIndex() const { return static_cast<int16_t>(slot); }
  virtual CMotion* GetMotion() { return &motion; }
  virtual void PostMessage2(int message, int value, int sender);
  virtual void PostMessage1(int message, int value);
  virtual Plan* GetPlan() { return currentPlan; }
  virtual int32_t GetControlMode() const { return controlMode; }
  virtual const CVector& GetPosition() const { return motion.position; }
  virtual int16_t GetComponentCount() const { return componentCount; }

  void CompilePlans();
  void ChooseStartPlan();
  // The index of the plan of that name (ignoring case), or -1.
  int16_t FindPlan(const char* planName) const;

  int32_t slot;
  std::string name;
  int32_t typeId;
  int32_t flags = 0;
  int32_t controlMode = 1;
  int16_t componentCount = 0;
  CMotion motion;
  std::vector<std::string> planNames;
  std::vector<PlanWords> planWords;
  std::vector<Plan> plans;
  Plan* currentPlan = nullptr;
  int16_t currentPlanIndex = -1;
  int16_t planAtFrameStart = -1;
  int16_t behaviorAtFrameStart = -1;
};

// The camera: an object that renders the frame through the display and keeps a
// model-component stack.
class CCamera : public CGameObject {
 public:
  using CGameObject::CGameObject;
  // Makes this camera the renderer's current one and paints its view.
  void Render();
  void AllocModCompStack(int entries);
  void SetupView();
  void SetRenderSurface(CDDSurface* surface, int flag);
  // The object pass of the frame: draws nothing yet.
  virtual void DrawObjects(const CSurface* shadowSurface);

  int stackEntries = 0;
  int renders = 0;
  int viewSetups = 0;
  float halfFieldOfView = 42.5f;  // degrees
  RenderTarget renderTarget;
  CDDSurface* renderSurface = nullptr;  // the second camera's inset; null: the back buffer
};

// The plan engine's and the motion's pools and registrations, in IDTable.
void InitBehaviors();
void CreateProcessPools();
void RegisterPrimitives();
void RegisterSelectors();
void PrefillBehaviorPools();
void PrefillProcessPools();
void PrefillInteractorPool(InteractorPool* pool);
void FreeBehaviorPools();
void DestroyProcessPools();
void FreeInteractorPools();

// The score, the rok's level and a dromer's energy.
extern int32_t redScore;
extern int32_t blueScore;
void ResetScore();
void ApplyRokLevel(int level);
void ShowRokLevel(int level);
void SetRokLevel(CGameObject* rok, int16_t level);
void RestoreDromerEnergy(CGameObject* dromer);
