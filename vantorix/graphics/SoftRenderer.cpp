/*
 * Draws flat-shaded polygons into the bound 8-bit buffer and works out their colours.
 * SetRenderTarget copies a camera's target into the shared RenderState, which the later stages
 * read. ClassifyPolygon decides facing and clip codes, SortPolygonQueue orders the queue, and
 * SoftDrawPolygonList hands each entry to SoftDrawPolygon, which clips, colours, projects and
 * scans it. Colours depend on RenderState.localLight, so SetLocalLight must run for a component
 * before its faces are shaded. DrawDrome bakes the drome's face colours once under its own choice
 * of lights and then draws it.
 */
#include "graphics/SoftRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/Clipper.h"
#include "graphics/DepthSort.h"
#include "graphics/Display.h"
#include "graphics/GPalette.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "graphics/ViewTransform.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "world/GameObject.h"
#include "world/Sceneman.h"

RenderStateRecord RenderState;

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kLightPolarAngle = 5.2883477f;
constexpr float kLightBPolarAngle = 0.9424778f;
constexpr float kLightCPolarAngle = 3.1415927f;
constexpr int kDromeSlot = 10;

// Repeats one byte four times: index 0x2A gives 0x2A2A2A2A.
uint32_t Replicated(int index) { return static_cast<uint32_t>(index & 0xFF) * 0x01010101u; }

// 0 dark, 1 saturated, 2 partial.
int ShadeLevel(float intensity) {
  if (intensity <= 0) return 0;
  if (intensity >= 1) return 1;
  return 2;
}

// The sum is not clamped, and a face turned from the light has a negative dot product that eats
// into its ambient part. ShadeLevel sorts out the range: a dot of 0.5 with diffuse 0.8, ambient
// 0.2 and no emittance gives 0.6, a partial shade.
float Intensity(const Material& m, const CVector& normal) {
  return Dot(normal, RenderState.localLight) * m.diffuse + m.ambient + m.emittance;
}

// Both ends are inclusive, with band.count used as the last index. The answer is false without a
// palette, so callers may use thePalette once this has returned true.
bool InShadingRange(int index) {
  const CGPalette* p = thePalette;
  if (!p) return false;
  const CPaletteRange& band = p->ranges[CGPalette::ShadeBand];
  return index >= band.first && index <= band.count;
}

// The palette word of a face: the shaded index in all four bytes; an index outside the
// shading ramps is its own colour.
uint32_t PaletteWord(const Material& m, float intensity, int level) {
  const int index = m.colour & 0xFF;
  if (!InShadingRange(index)) return Replicated(index);
  return Replicated(thePalette->ShadeIndex(level, intensity, index));
}

// Red is the lowest byte of the colour. A textured face takes a grey from the intensity alone, so
// 0.5 gives 0x7F7F7F7F. An untextured one scales each channel: at 0.5, red 128 and green 200 with
// no blue become 64 and 100, or 0xFF006440.
uint32_t RgbWord(const Material& m, const PolygonRecord& polygon, float intensity) {
  const bool textured = textureMapping && m.texture && (polygon.flags & kPolygonTextured);
  const uint32_t colour = static_cast<uint32_t>(m.colour);
  switch (ShadeLevel(intensity)) {
    case 0: return 0xFF000000u;
    case 1: return textured ? 0xFFFFFFFFu : colour;
    default: break;
  }
  if (textured) return Replicated(static_cast<int>(intensity * 255));
  const uint32_t red = static_cast<uint32_t>(static_cast<float>(colour & 0xFF) * intensity);
  const uint32_t green = static_cast<uint32_t>(static_cast<float>((colour >> 8) & 0xFF) * intensity);
  const uint32_t blue = static_cast<uint32_t>(static_cast<float>((colour >> 16) & 0xFF) * intensity);
  return 0xFF000000u | blue << 16 | green << 8 | red;
}

// trunc(v + 0.49999), kept on the clip rectangle so that no walk leaves the tables.
int16_t RoundedTo(float v, float low, float high) {
  float r = std::trunc(v + 0.49999f);
  // Written as a negated test so that NaN also lands on the low bound; converting NaN to an
  // integer would be undefined.
  if (!(r >= low)) r = low;
  if (r > high) r = high;
  return static_cast<int16_t>(r);
}

// Twice the signed area after the divide by w, positive for (0, 0), (0, 1), (1, 0) and negative in
// the opposite order. The sign is meaningful only when all three w values are positive.
float ScreenArea(const float* v0, const float* v1, const float* v2) {
  const float x0 = v0[0] / v0[3], y0 = v0[1] / v0[3];
  const float x1 = v1[0] / v1[3], y1 = v1[1] / v1[3];
  const float x2 = v2[0] / v2[3], y2 = v2[1] / v2[3];
  return (x2 - x0) * (y1 - y0) - (y2 - y0) * (x1 - x0);
}

const Material* MaterialAt(const MaterialList* list, int index) {
  if (!list || index < 0 || index >= static_cast<int>(list->materials.size())) return nullptr;
  return &list->materials[static_cast<size_t>(index)];
}

}  // namespace

void MakeRenderTarget(RenderTarget* out, uint8_t* buffer, int width, int height) {
  // Rounds the width up to a multiple of 4, so 637 becomes 640. The buffer must hold the rounded
  // width times the height, since pitch and size are taken from it.
  const int w = (width + 3) & ~3;
  *out = RenderTarget{};
  out->right = w;
  out->bottom = height;
  out->pixels = buffer;
  out->width = w;
  out->height = height;
  out->size = w * height;
  out->pitch = w;
  out->clipRight = static_cast<float>(w - 1);
  out->clipBottom = static_cast<float>(height - 1);
}

// Without a view transform the previous clip bounds stay in force. The target is copied, so later
// changes to the caller's record have no effect until it is bound again.
void SetRenderTarget(const RenderTarget& target) {
  RenderStateRecord& s = RenderState;
  s.target = target;
  s.view = target.viewTransform;
  if (s.view) {
    std::copy_n(s.view->clipBounds, 6, s.clipBounds);
    // On the Direct3D path the x and y maxima reach one unit further; the bounds are copied afresh
    // on each bind, so the extra does not build up.
    if (DisplayState.Direct3DActive) {
      s.clipBounds[1] += 1;
      s.clipBounds[3] += 1;
    }
  }
  s.pixels = target.pixels;
  s.pitch = target.pitch;
  s.width = target.width;
  s.height = target.height;
  s.size = target.size;
  s.clipLeft = target.clipLeft;
  s.clipTop = target.clipTop;
  s.clipRight = target.clipRight;
  s.clipBottom = target.clipBottom;
}

void AnglesToVector(CVector& out, const float angles[3]) {
  const float theta = angles[0], r = angles[1], phi = angles[2];
  CVector v{std::sin(phi) * std::cos(theta) * r, std::sin(phi) * std::sin(theta) * r, std::cos(phi) * r};
  NormalizeTo(v, out);
}

// With theta at a quarter turn, x is almost 0 and the lights lie in the y-z plane; light C comes
// out at about (0, 0, -1). The first light's angles are also left in theApp.lightDirection.
void InitLights() {
  RenderStateRecord& s = RenderState;
  float* angles = theApp.lightDirection;
  angles[0] = kHalfPi;
  angles[1] = 1.0f;
  angles[2] = kLightPolarAngle;
  AnglesToVector(s.lightA, angles);
  s.light = s.lightA;
  const float b[3] = {kHalfPi, 1.0f, kLightBPolarAngle};
  AnglesToVector(s.lightB, b);
  const float c[3] = {kHalfPi, 1.0f, kLightCPolarAngle};
  AnglesToVector(s.lightC, c);
}

void DrawDrome() {
  RenderStateRecord& s = RenderState;
  CGameObject* drome = theSceneman ? theSceneman->ObjectAt(kDromeSlot) : nullptr;
  // Leaving here keeps relight set, so the bake waits until the drome exists.
  if (!drome) return;
  const int count = drome->GetComponentCount();
  CModComp* components = drome->components.get();
  if (s.relight) {
    drome->Render();
    // BakeComponentLight reads its light from s.light, so each part's light is put there in turn
    // and the frame's own light is restored afterwards.
    const CVector saved = s.light;
    s.baking = true;
    // A drome of three or more parts lights its first from straight above.
    const CVector lights3[] = {s.lightC, saved, s.lightB};
    const CVector lights2[] = {saved, s.lightB};
    const CVector* lights = count > 2 ? lights3 : lights2;
    // Limits the loop to the parts that exist and to the lights in the chosen table: one part
    // bakes with the current light only, and parts after the third are not baked here.
    const int baked = std::min(count, count > 2 ? 3 : 2);
    for (int k = 0; k < baked; ++k) {
      if (components[k].flags & kModCompNoMesh) continue;
      s.light = lights[k];
      BakeComponentLight(&components[k]);
    }
    s.baking = false;
    s.light = saved;
  }
  for (int k = 0; k < count; ++k)
    if (!(components[k].flags & kModCompNoMesh)) components[k].Draw();
  s.relight = false;
}

void SetLocalLight(const CTransform& world) {
  RenderStateRecord& s = RenderState;
  const float* w = world.matrix;
  const CVector& l = s.light;
  // Multiplies by the transpose of the upper 3x3, which for a pure rotation is its inverse.
  // Turning the light once per component lets the mesh normals be used as stored. Translation is
  // left out because the light is a direction.
  s.localLight = {w[0] * l.x + w[4] * l.y + w[8] * l.z, w[1] * l.x + w[5] * l.y + w[9] * l.z,
                  w[2] * l.x + w[6] * l.y + w[10] * l.z};
}

void BakeComponentLight(CModComp* component) {
  const MeshRecord* mesh = component->mesh;
  if (!mesh) return;
  // The loop below indexes polygonColours by polygon, so the array has to match the mesh before it
  // starts.
  if (!(component->flags & kModCompPolygonBuffer) || component->polygonColours.size() != mesh->polygons.size())
    component->SetFlags(kModCompPolygonBuffer);
  SetLocalLight(component->world);
  const MaterialList* list = component->owner ? component->owner->materials : nullptr;
  for (size_t i = 0; i < mesh->polygons.size(); ++i) {
    const PolygonRecord& polygon = mesh->polygons[i];
    const Material* m = MaterialAt(list, polygon.material);
    // A polygon without a valid material keeps its old word; SoftDrawPolygonList skips such
    // polygons too.
    if (!m) continue;
    const float intensity = Intensity(*m, polygon.normal);
    component->polygonColours[i] = DisplayState.Direct3DActive ? RgbWord(*m, polygon, intensity)
                                                               : PaletteWord(*m, intensity, ShadeLevel(intensity));
  }
}

// The clip code is written even for a culled polygon. Zero area counts as not facing front, so an
// edge-on polygon is culled unless it is two-sided.
int ClassifyPolygon(const PolygonRecord& polygon, const float* vertices, bool twoSided, uint8_t* clipCode) {
  const uint8_t code = PolygonClipCodes(polygon, vertices);
  *clipCode = code;
  if (code == kClipOutside) return 0;
  // Points at or behind the near plane can have a w that makes the divide in ScreenArea
  // meaningless, so SoftDrawPolygon repeats the test after the cut.
  if (code & kClipNear) return 1;  // facing is decided once the near plane has cut it
  const float area = ScreenArea(vertices + 4 * polygon.vertices[0], vertices + 4 * polygon.vertices[1],
                                vertices + 4 * polygon.vertices[2]);
  if (area > 0) return 1;
  return twoSided ? -1 : 0;
}

void SortPolygonQueue(int n) {
  if (theModelLibrary) SortByDepth(theModelLibrary->polygonQueue.data(), n);
}

void SoftDrawPolygonList(CModComp* component, PolygonQueueEntry* const* queue, int n) {
  const MeshRecord* mesh = component->mesh;
  if (!mesh || !theModelLibrary) return;
  const MaterialList* list = component->owner ? component->owner->materials : nullptr;
  const float* vertices = &theModelLibrary->vertexScratch[0].x;
  // Entry 1 is painted last and covers whatever it overlaps, as there is no depth buffer.
  for (int k = n; k >= 1; --k) {
    const PolygonQueueEntry& e = *queue[k];
    const PolygonRecord& polygon = mesh->polygons[static_cast<size_t>(e.polygon)];
    const Material* m = MaterialAt(list, polygon.material);
    if (!m) continue;
    const Material* back = m->backFace >= 0 ? MaterialAt(list, m->backFace) : nullptr;
    const uint32_t* cached = nullptr;
    // Baked colours were computed from the front normal and front material, so a reversed face
    // cannot use them.
    if ((component->flags & kModCompPolygonBuffer) && !e.reversed &&
        static_cast<size_t>(e.polygon) < component->polygonColours.size())
      cached = &component->polygonColours[static_cast<size_t>(e.polygon)];
    SoftDrawPolygon(component, e.reversed, polygon, m, back, cached, vertices, &polygon.normal, e.clipCode);
  }
}

uint32_t ComputeColour(const Material* material, const CVector* normal) {
  if (!material) return 0;
  const int index = material->colour & 0xFF;
  if (!InShadingRange(index)) return Replicated(index);
  // Without a normal the face is shaded as fully lit.
  if (!normal) return Replicated(thePalette->ShadeIndex(1, 1.0f, index));
  const float intensity = Intensity(*material, *normal);
  return Replicated(thePalette->ShadeIndex(ShadeLevel(intensity), intensity, index));
}

void SoftDrawPolygon(CModComp*, uint8_t reversed, const PolygonRecord& polygon, const Material* material,
                     const Material* backMaterial, const uint32_t* cachedColour, const float* vertices,
                     const CVector* normal, uint8_t clipCode) {
  RenderStateRecord& s = RenderState;
  if (!s.pixels || !left_stack || !right_stack || !material) return;
  // The row range starts inverted, top at the last row and bottom at the first, so that it is
  // empty until edges are walked.
  s.top = static_cast<int16_t>(s.clipBottom);
  s.bottom = static_cast<int16_t>(s.clipTop);
  s.downward = s.upward = false;

  WorkPolygon& work = s.work;
  const size_t count = polygon.vertices.size();
  if (work.vertices.size() < count) work.vertices.resize(count);
  work.count = static_cast<int>(count);
  work.mask = kClipMaskXyzw;
  // Copies 16 bytes, just x, y, z and w. The other five floats keep old contents, which is why the
  // mask limits cuts to the first four.
  for (size_t i = 0; i < count; ++i) std::memcpy(work.vertices[i].f, vertices + 4 * polygon.vertices[i], 16);
  if (clipCode != 0 && ClipPolygon(clipCode, work)) return;
  if (work.count < 3) return;
  if (clipCode & kClipNear) {
    // The near cut has made the divide valid, so facing is settled here. A back face is dropped if
    // its material names no back face, and otherwise drawn as reversed.
    if (!(ScreenArea(work.vertices[0].f, work.vertices[1].f, work.vertices[2].f) > 0)) {
      if (material->backFace < 0) return;
      reversed = 1;
    }
  }

  uint32_t colour;
  if (!reversed) {
    colour = cachedColour ? *cachedColour : ComputeColour(material, normal);
  } else {
    // Without a back material the face keeps its own.
    const Material* back = backMaterial ? backMaterial : material;
    // The back looks the opposite way, so its lighting needs the opposite normal.
    CVector negated = normal ? -*normal : CVector{};
    colour = ComputeColour(back, normal ? &negated : nullptr);
  }

  const int n = work.count;
  for (int i = 0; i < n; ++i) {
    float* v = work.vertices[static_cast<size_t>(i)].f;
    // The divide has to wait until clipping is done, because the clipper works on coordinates
    // still multiplied by w.
    v[0] /= v[3];
    v[1] /= v[3];
  }
  auto walk = [&](int a, int b) {
    const float* p = work.vertices[static_cast<size_t>(a)].f;
    const float* q = work.vertices[static_cast<size_t>(b)].f;
    EdgeWalk(RoundedTo(p[0], s.clipLeft, s.clipRight), RoundedTo(p[1], s.clipTop, s.clipBottom),
             RoundedTo(q[0], s.clipLeft, s.clipRight), RoundedTo(q[1], s.clipTop, s.clipBottom));
  };
  // A reversed polygon is walked backwards so that its edges keep the screen direction of a front
  // face. For three vertices that is 2-1, 1-0, 0-2 instead of 0-1, 1-2, 2-0.
  if (!reversed)
    for (int i = 0; i < n; ++i) walk(i, (i + 1) % n);
  else
    for (int i = n - 1; i >= 0; --i) walk(i, i > 0 ? i - 1 : n - 1);
  // A span needs an edge on each side, so both directions must have occurred.
  if (s.downward && s.upward) FillSpans(colour);
}

void ClearFrameBuffer(BYTE index) {
  const RenderStateRecord& s = RenderState;
  if (!s.pixels) return;
  // Goes row by row because the pitch may be larger than the width; bytes past the width are left
  // alone.
  for (int y = 0; y < s.height; ++y) std::memset(s.pixels + static_cast<ptrdiff_t>(y) * s.pitch, index, static_cast<size_t>(s.width));
}
