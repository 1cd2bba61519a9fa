// Least bodies of the animation player, the camera and the rok level (see
// GameObjectStandIn.h).
#include "world/GameObjectStandIn.h"

#include "graphics/Display.h"
#include "graphics/RenderState.h"
#include "graphics/SoftRenderer.h"

// ---- animation

void CAnimPlayer::SetAnimation(int, int, int) {}
void CAnimPlayer::SetAnimChannel(int, float, float, float) {}

// ---- the camera

void CCamera::Render() {
  ++renders;
  if (RenderState.currentCamera != this) {
    RenderState.currentCamera = this;
    SetRenderTarget(renderTarget);
  }
  PaintSurface();
}
void CCamera::SetupView() {
  ++viewSetups;
  view.Init(true, renderTarget, halfFieldOfView * 0.017453292f);
  renderTarget.viewTransform = &view;
}
void CCamera::SetRenderSurface(CDDSurface* surface, int) { renderSurface = surface; }
void CCamera::DrawObjects(const CSurface*) {}

// ---- the rok level

void ApplyRokLevel(int) {}
void ShowRokLevel(int) {}
void SetRokLevel(CGameObject*, int16_t) {}
