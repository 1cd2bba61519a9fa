// The software renderer: flat-shaded polygons into an 8-bit palettized buffer, drawn
// far to near with no depth buffer. The render target record and its binding, the
// three fixed lights, the arena pass that bakes the drome's lighting, and the polygon
// stage from classification to the filled spans.
#pragma once

#include <cstdint>

#include "graphics/RenderState.h"
#include "host/windows.h"

class CModComp;
class CTransform;
struct Material;
struct PolygonQueueEntry;
struct PolygonRecord;

void MakeRenderTarget(RenderTarget* out, uint8_t* buffer, int width, int height);
void SetRenderTarget(const RenderTarget& target);
void InitLights();
// normalize(sin phi cos theta r, sin phi sin theta r, cos phi r) of (theta, r, phi).
void AnglesToVector(CVector& out, const float angles[3]);
void DrawDrome();
void BakeComponentLight(CModComp* component);
// The current light turned into the frame of a component with that world transform.
void SetLocalLight(const CTransform& world);
// 0 culled, 1 a front face, -1 a back face to draw with the back material.
int ClassifyPolygon(const PolygonRecord& polygon, const float* vertices, bool twoSided, uint8_t* clipCode);
// Entries 1..n of the model library's polygon queue, by depth.
void SortPolygonQueue(int n);
void SoftDrawPolygonList(CModComp* component, PolygonQueueEntry* const* queue, int n);
// `cachedColour` and `normal` may be null: no cached colour, no normal.
void SoftDrawPolygon(CModComp* component, uint8_t reversed, const PolygonRecord& polygon, const Material* material,
                     const Material* backMaterial, const uint32_t* cachedColour, const float* vertices,
                     const CVector* normal, uint8_t clipCode);
uint32_t ComputeColour(const Material* material, const CVector* normal);
// Fills the frame buffer with one palette index; nothing without a frame buffer.
void ClearFrameBuffer(BYTE index);
