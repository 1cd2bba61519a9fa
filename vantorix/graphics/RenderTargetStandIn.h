// Stand-in for the software renderer's render target record until the renderer is
// built: the fields a view transform reads (size and clip bounds). Replace with the
// renderer's own declaration when it lands.
#pragma once

#include <cstdint>

class CViewTransform;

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
