// Stand-in for the animation player, the camera and the rok level until they are
// built: the names the world calls, with the least bodies that let a world be read
// from its files and stepped frame by frame. Each is replaced by its own unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/RenderState.h"
#include "graphics/Vector.h"
#include "graphics/ViewTransform.h"
#include "world/GameObject.h"
#include "world/Process.h"

class CDDSurface;
class CGameObject;
class CObjectDef;
class CSurface;

// The animation player bound to an object.
class CAnimPlayer {
 public:
  void SetOwner(CGameObject* newOwner) { owner = newOwner; }
  void SetAnimation(int a, int b, int c);
  void SetAnimChannel(int i, float x, float y, float z);

  CGameObject* owner = nullptr;
};

// The camera: an object that renders the frame through the display and keeps a
// model-component stack.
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

// The rok's level.
void ApplyRokLevel(int level);
void ShowRokLevel(int level);
void SetRokLevel(CGameObject* rok, int16_t level);
