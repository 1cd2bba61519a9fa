// Stand-in for the object factory, the collision bubbles, the plan engine's plans,
// interactors and pools, the animation player, the ratings, the camera and the score
// until they are built: the names the world calls,
// with the least bodies that let a world be read from its files and stepped frame by
// frame. Each is replaced by its own unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/RenderState.h"
#include "graphics/Vector.h"
#include "graphics/ViewTransform.h"
#include "plans/PlanWords.h"
#include "world/GameObject.h"
#include "world/Process.h"

struct CBubbleDesc;
class CDDSurface;
class CGameObject;
class CObjectDef;
class CSurface;
class InteractorPool;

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
  int16_t type = -1;
};

// A plan: its decoded instructions, instantiated or not; the minimal default plan
// instantiates always. TickTimeout counts the motion steps it was given.
class Plan {
 public:
  // Null when the words hold nothing to decode.
  const PlanWords* DecodeWords(const PlanWords& words);
  void SetInstructions(CGameObject* newOwner, const PlanWords* newInstructions);
  bool Instantiate();
  void Reset();
  void LoadDefault();
  void TickTimeout();
  void ChangeToBehavior(int index);
  // The current behaviour's Run.
  void RunBehavior();

  CGameObject* owner = nullptr;
  std::string name;
  const PlanWords* instructions = nullptr;
  bool defaultMinimal = false;
  bool instantiated = false;
  std::vector<std::string> behaviorNames;
  Behavior* currentBehavior = nullptr;
  Interactor* globalCollisionInteractors = nullptr;
  int16_t index = 0;
  int16_t currentIndex = 0;
  int timeoutTicks = 0;
};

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

// The camera: an object that renders the frame through the display.
class CCamera : public CGameObject {
 public:
  using CGameObject::CGameObject;
  // Makes this camera the renderer's current one, bound to its render target, and
  // paints its view.
  void Render() override;
  // The drawing view transform over the render target, bound to it.
  void SetupView();
  void SetRenderSurface(CDDSurface* surface, int flag);
  // The object pass of the frame: draws nothing yet.
  virtual void DrawObjects(const CSurface* shadowSurface);

  CViewTransform view;  // the drawing view transform
  float camBungeeLength = 12.0f;
  int renders = 0;
  int viewSetups = 0;
  float halfFieldOfView = 42.5f;  // degrees
  RenderTarget renderTarget;
  CDDSurface* renderSurface = nullptr;  // the second camera's inset; null: the back buffer
};

// The plan engine's and the motion's pools and registrations, in IDTable.
void InitBehaviors();
void RegisterPrimitives();
void RegisterSelectors();
void PrefillBehaviorPools();
void PrefillInteractorPool(InteractorPool* pool);
void FreeBehaviorPools();
void FreeInteractorPools();

// The score, the rok's level and a dromer's energy.
extern int32_t redScore;
extern int32_t blueScore;
void ResetScore();
void ApplyRokLevel(int level);
void ShowRokLevel(int level);
void SetRokLevel(CGameObject* rok, int16_t level);
void RestoreDromerEnergy(CGameObject* dromer);
