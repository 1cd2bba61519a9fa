// The software renderer's frame state: the render target record a camera binds, the
// pixel pointer and pitch of the surface being drawn, the view transform and clip
// bounds, the three fixed lights, the polygon clipper's buffers and the rasteriser's
// two edge tables with their row range.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/Vector.h"

class CCamera;
class CViewTransform;

// One camera's target: viewport, buffer, the camera's drawing view transform, size
// and the clip rectangle.
struct RenderTarget {
  int left = 0, top = 0, right = 0, bottom = 0;  // viewport rectangle: 0, 0, W, H
  uint8_t* pixels = nullptr;
  CViewTransform* viewTransform = nullptr;
  int width = 0;  // W, a multiple of 4
  int height = 0;
  int size = 0;
  int pitch = 0;
  float clipLeft = 0.0f, clipTop = 0.0f, clipRight = 0.0f, clipBottom = 0.0f;  // 0, 0, W - 1, H - 1
};

// A vertex of the clipper: x, y, z, w, three floats it carries along, u, v.
struct ClipVertex {
  float f[9];
};
constexpr int kClipMaskXyzw = 15;
constexpr int kClipMaskUv = 384;

// A polygon being clipped: its count, which floats a cut interpolates, a spare word
// and the vertices (grown to what a cut can make, never shrunk).
struct WorkPolygon {
  int count = 0;
  int mask = kClipMaskXyzw;
  int32_t word = 0;
  std::vector<ClipVertex> vertices;
};

struct RenderStateRecord {
  CCamera* currentCamera = nullptr;
  RenderTarget target;  // the bound record
  uint8_t* pixels = nullptr;  // the locked surface's first pixel while a frame is drawn
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t size = 0;  // bytes of one frame
  float clipLeft = 0.0f, clipTop = 0.0f, clipRight = 0.0f, clipBottom = 0.0f;
  CViewTransform* view = nullptr;  // the current view transform
  // x min, x max, y min, y max, z min, z max, against projected coordinates times w.
  float clipBounds[6] = {};
  CVector light;  // the current light direction
  CVector lightA, lightB, lightC;
  CVector localLight;  // the current light in the frame of the component being drawn
  bool baking = false;  // true while the arena pass bakes the drome's lighting
  bool relight = true;  // the next arena pass bakes the drome's lighting first
  WorkPolygon work;
  WorkPolygon clip[2];
  // The rows of the polygon being scanned, and which kinds of edge it has.
  int16_t top = 0, bottom = 0;
  bool downward = false, upward = false;
};
extern RenderStateRecord RenderState;

// One entry per scan line of the frame height, made by ResizeRenderEngine.
extern int16_t* left_stack;
extern int16_t* right_stack;
