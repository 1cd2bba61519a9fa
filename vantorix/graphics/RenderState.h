// The software renderer's frame state, as far as the display reads and writes it:
// the frame size, the pixel pointer and pitch of the surface being drawn, the
// current camera and the rasteriser's two edge tables.
#pragma once

#include <cstdint>

class CCamera;

struct RenderStateRecord {
  CCamera* currentCamera = nullptr;
  uint8_t* pixels = nullptr;  // the locked surface's first pixel while a frame is drawn
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t size = 0;  // bytes of one frame
  bool baking = false;  // true while the arena pass bakes the drome's lighting
};
extern RenderStateRecord RenderState;

// One entry per scan line of the frame height, made by ResizeRenderEngine.
extern int16_t* left_stack;
extern int16_t* right_stack;
