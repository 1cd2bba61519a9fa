// Least bodies of the game objects, the factory, the motion step, the bubbles, the
// interactors, the camera and the pools (see GameObjectStandIn.h).
#include "world/GameObjectStandIn.h"

#include "graphics/Display.h"
#include "graphics/RenderState.h"
#include "host/crt.h"
#include "shell/AppErrors.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"

void CMotion::Update() { ++steps; }

void Interactor::Fire(uint32_t, int16_t) { ++fired; }

void Plan::ChangeToBehavior(int index) { currentIndex = static_cast<int16_t>(index); }

bool CBoundBubble::SpheresMeet(const CBoundBubble& other) const {
  CVector d = centre - other.centre;
  float reach = radius + other.radius;
  if (reach * reach <= Dot(d, d)) return false;
  return (owner && owner->GetControlMode() == 1) || (other.owner && other.owner->GetControlMode() == 1);
}

CGameObject::CGameObject(int slot, const CObjectDef& definition)
    : slot(slot), name(definition.name), typeId(definition.typeId), motion(this), planNames(definition.planNames) {
  motion.position = {definition.x, definition.y, definition.z};
  for (const std::string& plan : planNames) planWords.push_back(LoadBinaryPlan(plan.c_str()));
  if (_stricmp(definition.modelFile.c_str(), "null") == 0) flags |= 0x14;
}

CGameObject::~CGameObject() = default;

void CGameObject::PostMessage2(int, int, int) {}
void CGameObject::PostMessage1(int, int) {}

void CGameObject::CompilePlans() {
  if (planWords.empty()) return;
  plans.assign(planNames.size(), Plan{});
  for (size_t j = 0; j < plans.size(); ++j) plans[j].index = static_cast<int16_t>(j);
  currentPlan = nullptr;
  currentPlanIndex = -1;
}

void CGameObject::ChooseStartPlan() {
  int16_t index = 0;
  if (slot == 0 || slot == 1) {
    const char* wanted = slot == 0 ? "Human" : "Defense";
    index = FindPlan(wanted);
    if (index < 0) {
      if (slot == 0)
        AppErrorf(&theApp, "Could not find Human plan for %s", name.c_str());
      else
        AppErrorf(&theApp, "Could not find Defense plan for %s", name.c_str());
      return;
    }
  }
  if (index >= static_cast<int16_t>(plans.size())) return;
  currentPlanIndex = index;
  currentPlan = &plans[static_cast<size_t>(index)];
  currentPlan->ChangeToBehavior(0);
}

int16_t CGameObject::FindPlan(const char* planName) const {
  for (size_t i = 0; i < planNames.size(); ++i)
    if (_stricmp(planNames[i].c_str(), planName) == 0) return static_cast<int16_t>(i);
  return -1;
}

void CCamera::Render() {
  ++renders;
  RenderState.currentCamera = this;
  PaintSurface();
}
void CCamera::AllocModCompStack(int entries) { stackEntries = entries; }
void CCamera::SetupView() { ++viewSetups; }
void CCamera::SetRenderSurface(CDDSurface* surface, int) { renderSurface = surface; }
void CCamera::DrawObjects(const CSurface*) {}

void InitBehaviors() {}
void CreateProcessPools() {}
void RegisterPrimitives() {}
void RegisterSelectors() {}
void PrefillBehaviorPools() {}
void PrefillProcessPools() {}
void PrefillInteractorPool(InteractorPool*) {}
void FreeBehaviorPools() {}
void DestroyProcessPools() {}
void FreeInteractorPools() {}

int32_t redScore = 0;
int32_t blueScore = 0;
void ResetScore() { redScore = blueScore = 0; }
void ApplyRokLevel(int) {}
void ShowRokLevel(int) {}
void SetRokLevel(CGameObject*, int16_t) {}
void RestoreDromerEnergy(CGameObject*) {}

// The factory: cameras and input devices are counted into the world's arrays; every
// other kind is a plain object for now.
CGameObject* Sceneman::CreateObject(const CObjectDef& definition, int slot) {
  // A slot holds one object; a second one for it is refused.
  if (slot < 0 || slot >= kSlots || objectTable[static_cast<size_t>(slot)]) return nullptr;
  CGameObject* object = nullptr;
  if (definition.typeId == 6) {
    if (cameraCount >= kCameras) {
      AppErrorf(&theApp, "Too many cameras!");
      return nullptr;
    }
    auto* camera = new CCamera(slot, definition);
    cameras[cameraCount++] = camera;
    object = camera;
  } else if (definition.typeId >= 20 && definition.typeId <= 23) {
    if (inputDeviceCount >= kInputDevices) {
      AppErrorf(&theApp, "Too many input devices!");
      return nullptr;
    }
    object = new CGameObject(slot, definition);
    inputDevices[inputDeviceCount++] = object;
  } else {
    object = new CGameObject(slot, definition);
  }
  AddObject(slot, object);
  if (slot != kDromeSlot) Activate(slot);
  return object;
}

void Sceneman::DispatchMessages() {}
void Sceneman::ClearMessages() { MessagesToProcess.count = 0; }
