// The camera: a game object that smooths its own motion over its last positions and
// headings, builds its view from them, picks the objects in view and draws the frame.
#pragma once

#include <cstdint>

#include "graphics/RenderState.h"
#include "graphics/Transform.h"
#include "graphics/Vector.h"
#include "graphics/ViewTransform.h"
#include "world/GameObject.h"

class CDDSurface;
class CObjectDef;
class CSurface;

class CCamera : public CGameObject {
 public:
  static constexpr int kRingSize = 25;

  CCamera(int slot, CObjectDef& definition);
  ~CCamera() override;

  // Steps both running means with the motion's position and heading.
  void UpdateAverages();
  void UpdateTargetAverage();
  // n is held to 1-25: the rings hold 25 samples.
  void SetPositionLag(int n);
  void SetTargetLag(int n);
  void SetReticle(int mode);
  void SetRenderSurface(int value, CDDSurface* surface);
  void SetupView();
  // Builds this frame's view from the means and paints it; needs a target. The object
  // pass never reaches a camera's: a camera has no model, so it is never drawn.
  void Render() override;
  // The object pass of the frame, after the arena's.
  virtual void DrawObjects(CSurface* shadowSurface);

  CGameObject* target = nullptr;
  CGameObject* secondary = nullptr;
  int32_t secondaryWord = 0;
  float offset[3] = {};  // right, forward and up factors
  float* offsetPointer = offset;
  float camBungeeLength = 12.0f;
  CVector positionRing[kRingSize];
  CVector headingRing[kRingSize];
  CVector meanPosition;
  CVector meanHeading;
  int16_t nPos = 6;
  int16_t positionIndex = 0;
  int16_t nDir = 4;
  int16_t headingIndex = 0;
  float inverseNPos = 1.0f / 6.0f;
  float inverseNDir = 0.25f;
  float reticleX = 0.5f, reticleY = 0.5f;
  int32_t reticleMode = 0;
  int32_t charge = 100;
  uint8_t chargeEnabled = 0;
  CDDSurface* renderSurface = nullptr;  // null: the back buffer
  int32_t renderSurfaceValue = 0;
  RenderTarget renderTarget;
  float halfFieldOfView = 85.0f * 0.5f * 0.017453292f;  // radians
  float fieldOfViewStep = 0.017453292f * 0.25f;
  int32_t fieldOfViewStepRequest = 0;
  CViewTransform baseView;  // A
  CViewTransform view;      // C, the drawing transform
  CTransform basis;         // B
  CTransform axisTurn;      // R
  bool viewMade = false;    // the four transforms have been set up once

 private:
  static void SetLag(int n, int16_t& count, int16_t& index, float& inverse, CVector* ring, CVector& mean);
};

// Camera tuning, read by the tracking processes and changed by the tuning actions and
// the Animation Peek dialog. Not saved with the configuration.
extern float lookHeight;             // "Look Height"
extern float trackingHeight;         // "Tracking Height"
extern float minHeight;              // "Min Height"
extern float steadyCamBufferFactor;  // "Steady Cam Buffer Factor"
extern float solarWindFactor;        // "SolarWindFactor"
extern uint8_t smartCam;             // Enable "Smart Cam"
extern uint8_t watchRok;             // "Watch Rok"
