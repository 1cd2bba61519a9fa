// Stand-in for the software renderer's frame state until the renderer is built: the
// one field the palette reads. Replace with the renderer's own record when it lands.
#pragma once

struct CRenderState {
  bool baking = false;  // true while the arena pass bakes the drome's lighting
};
inline CRenderState RenderState;
