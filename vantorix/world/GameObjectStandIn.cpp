// Least bodies of the game objects, the factory, the motion step, the bubbles (see GameObjectStandIn.h).
#include "world/GameObjectStandIn.h"

#include "graphics/Display.h"
#include "graphics/RenderState.h"
#include "graphics/SoftRenderer.h"
#include "host/crt.h"
#include "shell/AppErrors.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"

// ---- bubbles, animation, ratings

CBoundBubble::CBoundBubble(CGameObject* bubbleOwner, const CBubbleDesc& description)
    : owner(bubbleOwner), bubbleType(description.bubbleType) {
  if (description.sphere) radius = description.sphere->radius;
}

bool CBoundBubble::SpheresMeet(const CBoundBubble& other) const {
  CVector d = centre - other.centre;
  float reach = radius + other.radius;
  if (reach * reach <= Dot(d, d)) return false;
  return (owner && owner->GetControlMode() == 1) || (other.owner && other.owner->GetControlMode() == 1);
}

void CAnimPlayer::SetAnimation(int, int, int) {}
void CAnimPlayer::SetAnimChannel(int, float, float, float) {}

float CRatings::GetScaledRating(int) const { return 5.0f; }
void CRatings::UpdateEnergy() { ++energyUpdates; }
CRatings* RatingsOf(CGameObject*) {
  static CRatings defaults;
  return &defaults;
}

// ---- the game object's message side and network rings

void CGameObject::PostMessage(int, int, int, int) {}
void CGameObject::PostMessage2(int, int, int) {}
void CGameObject::PostMessage1(int, int) {}
void CGameObject::HandleMessage(int, int, int, int, int) {}
void CGameObject::ClearMessageInteractors() { messageInteractors.clear(); }
void CGameObject::AddMessageInteractor(Interactor* interactor) { messageInteractors.push_back(interactor); }
CPlayer* CGameObject::GetNetPlayer() { return motion ? motion->networkPlayer : nullptr; }
void* CGameObject::GetNetLock() { return nullptr; }
void CGameObject::QueueNetMessage(int32_t, int32_t) {}
void CGameObject::ApplyNetState() {}

int32_t redScore = 0;
int32_t blueScore = 0;
void ResetScore() { redScore = blueScore = 0; }
void ApplyRokLevel(int) {}
void ShowRokLevel(int) {}
void SetRokLevel(CGameObject*, int16_t) {}
void RestoreDromerEnergy(CGameObject*) {}

// The factory: cameras and input devices are counted into the world's arrays; every
// other kind is a plain object for now.
CGameObject* Sceneman::CreateObject(CObjectDef& definition, int slot) {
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
