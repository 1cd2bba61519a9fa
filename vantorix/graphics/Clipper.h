// The low end of the software renderer: clip codes of a polygon against the view
// volume, the polygon clipper, the sphere test that culls whole objects, the edge
// walk into the span tables and the span filler.
#pragma once

#include <cstdint>

#include "graphics/RenderState.h"

struct PolygonRecord;

constexpr uint8_t kClipLeft = 0x01;
constexpr uint8_t kClipRight = 0x02;
constexpr uint8_t kClipTop = 0x04;
constexpr uint8_t kClipBottom = 0x08;
constexpr uint8_t kClipNear = 0x10;
constexpr uint8_t kClipFar = 0x20;
constexpr uint8_t kClipOutside = 255;  // every vertex outside one plane

// The OR of the vertices' codes, or kClipOutside; `vertices` holds x, y, z, w per vertex.
uint8_t PolygonClipCodes(const PolygonRecord& polygon, const float* vertices);
// False when part of the polygon remains (in `polygon`), true when nothing does.
bool ClipPolygon(uint8_t clipCode, WorkPolygon& polygon);
// Keeps the points where c * v[index] - d * v.w <= 0.
void ClipAgainstPlane(const WorkPolygon& in, WorkPolygon& out, int index, float c, float d);
bool SphereInView(float x, float y, float z, float w, float radius);
// 1 when the edge was walked, 0 for a horizontal one.
int EdgeWalk(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void FillSpans(uint32_t colour);
// k for n = 2^k with k in 1..15, else 0.
int PowerOfTwoLog2(int n);
