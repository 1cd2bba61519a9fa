// Least bodies of the animation player, the camera and the rok level (see
// GameObjectStandIn.h).
#include "world/GameObjectStandIn.h"

#include "graphics/Display.h"
#include "graphics/RenderState.h"

// ---- animation

void CAnimPlayer::SetAnimation(int, int, int) {}
void CAnimPlayer::SetAnimChannel(int, float, float, float) {}

// ---- the camera

void CCamera::Render() {
  ++renders;
  RenderState.currentCamera = this;
  PaintSurface();
}
void CCamera::AllocModCompStack(int entries) { stackEntries = entries; }
void CCamera::SetupView() { ++viewSetups; }
void CCamera::SetRenderSurface(CDDSurface* surface, int) { renderSurface = surface; }
void CCamera::DrawObjects(const CSurface*) {}

// ---- the rok level

void ApplyRokLevel(int) {}
void ShowRokLevel(int) {}
void SetRokLevel(CGameObject*, int16_t) {}
