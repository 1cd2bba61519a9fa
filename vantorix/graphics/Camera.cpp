/*
 * Smooths a camera's position and heading over its last few samples, builds the view matrix from
 * the two means and draws the active objects through it. UpdateAverages feeds the sample rings,
 * and Render turns the means into a view, marks which objects are in sight and paints. DrawObjects
 * relies on those marks and on the component stack, whose count Render resets. The order matters:
 * SetRenderSurface sizes the render target, SetupView makes the views from it, and only then can
 * Render run.
 */
#include "graphics/Camera.h"

#include <algorithm>
#include <cmath>

#include "graphics/Clipper.h"
#include "graphics/DDBitMap.h"
#include "graphics/Display.h"
#include "graphics/Direct3D.h"
#include "graphics/ModComp.h"
#include "graphics/SoftRenderer.h"
#include "world/Sceneman.h"

namespace {

// DrawObjects casts no shadow for the objects in these two slots.
constexpr int kGoalieSlots[2] = {4, 5};

}  // namespace

float lookHeight = 2.0f;
float trackingHeight = 0.5f;
float minHeight = 1.0f;
float steadyCamBufferFactor = 0.9f;
float solarWindFactor = 30.0f;
uint8_t smartCam = 0;
uint8_t watchRok = 1;

CCamera::CCamera(int slot, CObjectDef& definition) : CGameObject(slot, definition) {
  if (animPlayer) animPlayer->SetOwner(this);
  CMotion* m = GetMotion();
  const CVector position = m ? m->position : CVector{};
  CVector h0 = CVector{0, 0, -100} - position;
  Normalize(h0);
  // The whole ring is filled, not just the part in use, so the means agree with their samples from
  // the first update on and a longer lag finds sensible values.
  for (int i = 0; i < kRingSize; ++i) {
    positionRing[i] = position;
    headingRing[i] = h0;
  }
  meanPosition = position;
  meanHeading = h0;
  if (m) m->heading = h0;
}

// The component stack is one array for every camera: the first camera gone frees it
// and clears its pointer, so the others find it missing, never freed under them. A
// camera gone is no longer the one the renderer draws for, nor its view the current
// one: the next frame binds its camera afresh instead of reading a freed one.
CCamera::~CCamera() {
  FreeModCompStack();
  RenderStateRecord& s = RenderState;
  if (s.currentCamera == this) s.currentCamera = nullptr;
  if (s.view == &view) s.view = nullptr;
  if (s.target.viewTransform == &view) s.target.viewTransform = nullptr;
}

// Keeps a running mean: the oldest sample goes out and the new one comes in, at the same cost for
// any lag. With 4 samples, replacing a 2 by a 10 raises the mean by 8 / 4 = 2. The old sample must
// be subtracted before it is overwritten.
void CCamera::UpdateAverages() {
  const CVector& position = GetMotion()->position;
  meanPosition = meanPosition + (position - positionRing[positionIndex]) * inverseNPos;
  positionRing[positionIndex] = position;
  // After this step the index points at the oldest sample, which Render also uses.
  positionIndex = static_cast<int16_t>((positionIndex + 1) % nPos);
  UpdateTargetAverage();
}

void CCamera::UpdateTargetAverage() {
  const CVector& heading = GetMotion()->heading;
  meanHeading = meanHeading + (heading - headingRing[headingIndex]) * inverseNDir;
  headingRing[headingIndex] = heading;
  headingIndex = static_cast<int16_t>((headingIndex + 1) % nDir);
}

// Changes the length of a ring and keeps count, index, inverse and mean in step, as the running
// update needs. Growing from 10 to 13 fills entries 10 to 12 with the present mean, so the view
// doesn't jump; shrinking drops the entries past the new end.
void CCamera::SetLag(int n, int16_t& count, int16_t& index, float& inverse, CVector* ring, CVector& mean) {
  // 0 would divide by zero and above 25 would run past the ring.
  n = std::clamp(n, 1, kRingSize);
  const int old = count;
  count = static_cast<int16_t>(n);
  inverse = 1.0f / static_cast<float>(n);
  // Without this a shortened ring could go on writing past the samples it averages.
  if (index >= n) index = 0;
  for (int i = old; i < n; ++i) ring[i] = mean;
  // Summed afresh, because later updates only add differences and would carry a wrong start along
  // for good.
  CVector sum;
  for (int i = 0; i < n; ++i) sum = sum + ring[i];
  mean = sum * inverse;
}

void CCamera::SetPositionLag(int n) { SetLag(n, nPos, positionIndex, inverseNPos, positionRing, meanPosition); }

void CCamera::SetTargetLag(int n) { SetLag(n, nDir, headingIndex, inverseNDir, headingRing, meanHeading); }

// Mode 0 hides the reticle. Modes 1 to 3 choose a bitmap, so mode 2 shows "Reticl3", and mode 1
// also clears the charge. Other values are stored and leave the bitmap as it is.
void CCamera::SetReticle(int mode) {
  CDDSurface* reticle = DisplayState.hud.Reticle;
  if (reticle) reticle->visible = mode != 0;
  reticleMode = mode;
  static const char* const kBitmaps[] = {"Reticl2", "Reticl3", "Reticl4"};
  if (mode < 1 || mode > 3) return;
  if (mode == 1) charge = 0;
  if (auto* bitmap = dynamic_cast<CDDBitMap*>(reticle)) bitmap->ChangeBitMap(kBitmaps[mode - 1], true);
}

// The source offset is taken off on both sides: a width of 640 with an offset of 20 gives 600. A
// null surface is stored, but the render target keeps its old size.
void CCamera::SetRenderSurface(int value, CDDSurface* surface) {
  renderSurfaceValue = value;
  renderSurface = surface;
  if (surface)
    MakeRenderTarget(&renderTarget, nullptr, surface->width - 2 * surface->sourceX,
                     surface->height - 2 * surface->sourceY);
}

// The first call creates the matrices and later ones only reinitialise them, so it can be called
// again after the render target or the field of view changes.
void CCamera::SetupView() {
  if (viewMade) {
    view.Reinit(renderTarget, halfFieldOfView);
    baseView.Reinit(renderTarget, halfFieldOfView);
    axisTurn.Identity();
    basis.Identity();
  } else {
    view.Reset(false);
    view.InitView(true, renderTarget, halfFieldOfView);
    baseView.Reset(false);
    baseView.InitView(true, renderTarget, halfFieldOfView);
    axisTurn.Reset(true);
    basis.Reset(true);
    viewMade = true;
  }
  renderTarget.viewTransform = &view;
  // (right, forward, up) onto (right, down, depth).
  axisTurn.cosX = std::cos(static_cast<float>(M_PI) / 2);
  axisTurn.sinX = std::sin(static_cast<float>(M_PI) / 2);
  axisTurn.ApplyRotationX();
  baseView.PostMultiply(axisTurn);
}

void CCamera::Render() {
  if (!target) return;
  // The renderer is bound again only when another camera drew last.
  if (RenderState.currentCamera != this) {
    RenderState.currentCamera = this;
    SetRenderTarget(renderTarget);
  }
  // The up vector leans against the oldest position in the ring, so the picture banks slightly: an
  // x of 50 gives -0.5 against the fixed 3 upward.
  const CVector& oldest = positionRing[positionIndex];
  const CVector up{-0.01f * oldest.x, -0.001f * oldest.y, 3.0f};
  const CVector d = meanHeading;
  CVector r, s;
  // The first product gives a right vector square to the heading, the second an up vector square
  // to both, so the leaning up vector needn't be square itself.
  NormalizeTo(Cross(d, up), r);
  NormalizeTo(Cross(r, d), s);
  const CVector columns[3] = {r, d, s};
  for (int c = 0; c < 3; ++c) {
    basis.M(0, c) = columns[c].x;
    basis.M(1, c) = columns[c].y;
    basis.M(2, c) = columns[c].z;
    basis.M(3, c) = 0;
  }
  basis.M(0, 3) = basis.M(1, 3) = basis.M(2, 3) = 0;
  basis.M(3, 3) = 1;
  basis.identity = false;
  // The camera's axes were written as columns; transposing makes them rows, which turns world
  // directions into camera ones.
  basis.Transpose();
  baseView.Concatenate(view, basis);

  const CVector n = target->GetMotion()->normal;
  const CVector w = Cross(d, n) * offset[0];
  const CVector dd = d * offset[1];
  const CVector nn = n * offset[2];
  // Only the z part of the normal's offset is added, so offset[2] raises the eye without moving it
  // sideways.
  view.SetEyePosition({meanPosition.x + dd.x + w.x, meanPosition.y + dd.y + w.y, meanPosition.z + dd.z + nn.z + w.z});

  // Emptied before the loop, so that no component from the last frame is drawn again.
  modCompStackCount = 0;
  Sceneman* world = theSceneman;
  for (int i = 0; world && i < world->activeCount; ++i) {
    CGameObject* o = world->activeList[i];
    CVector centre;
    o->PointAhead(centre);
    if (!(o->flags & (kObjectNotDrawn | kObjectDrawnThisFrame))) o->Render();
    if (o->flags & kObjectNotDrawn) {
      o->SetRenderFlag(0);
      continue;
    }
    if (!(o->flags & kObjectDrawnWithoutTest)) {
      float p[4];
      for (int row = 0; row < 4; ++row)
        p[row] = view.M(row, 0) * centre.x + view.M(row, 1) * centre.y + view.M(row, 2) * centre.z + view.M(row, 3);
      // A view without projection has no meaningful fourth value, so 1 stands in for the sphere
      // test.
      if (!view.projective) p[3] = 1;
      if (!SphereInView(p[0], p[1], p[2], p[3], o->boundingRadius)) {
        o->SetRenderFlag(0);
        continue;
      }
    }
    // Detail is selected only for objects that passed the test or are exempt from it; DrawObjects
    // reads the same flag for the shadows.
    o->SetRenderFlag(1);
    o->SelectDetail(this);
  }
  PaintSurface();
}

// Shadows go first, so that the components are drawn over them.
void CCamera::DrawObjects(CSurface* shadowSurface) {
  SortModCompStack();
  Sceneman* world = theSceneman;
  for (int i = 0; world && i < world->activeCount; ++i) {
    CGameObject* o = world->activeList[i];
    if (o->GetShadowVertexCount() == 0 || !o->GetRenderFlag()) continue;
    if (o->slot == kGoalieSlots[0] || o->slot == kGoalieSlots[1]) continue;
    o->RenderShadow(shadowSurface);
  }
  // The stack counts from 1 and is drawn from the last entry down, so the order SortModCompStack
  // leaves is the reverse of the drawing order.
  for (int k = modCompStackCount; k >= 1; --k) {
    // The light follows the side of the world the component is on; a worldY of exactly 0 takes
    // lightB.
    RenderState.light = modCompStack[k].worldY > 0 ? RenderState.lightA : RenderState.lightB;
    modCompStack[k].component->Draw();
  }
  if (DisplayState.Direct3DActive) D3DFlush();
}
