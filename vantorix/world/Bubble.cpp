/*
 * Turns bubble descriptions into spheres that follow an object, one of its components or a fixed
 * point, and tests shapes for contact. Building empties the description into the bubble, enters
 * the bubble in the world's table by id and goes on to a child, so one description can yield a
 * chain; the destructor takes the entry out again. Sphere tests work out both centres afresh
 * through raw frame pointers, so the owner and its components must outlive the bubble. The swept
 * box and cylinder tests stand apart: they keep no state and work on copies of the shapes given.
 */
#include "world/Bubble.h"

#include <algorithm>
#include <cmath>

#include "graphics/ModelLibrary.h"
#include "graphics/Transform.h"
#include "shell/AppErrors.h"
#include "world/GameObject.h"
#include "world/Sceneman.h"

namespace {
// Negative component numbers are markers; zero and up index the owner's components.
constexpr int16_t kWorldPoint = -2;
constexpr int16_t kOwnerFrame = -1;
// 2^16 sub-steps cover a displacement of 16,384 units at 0.25 a step.
constexpr int kMaxSubSteps = 1 << 16;

bool IsFinite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

CBubble::~CBubble() = default;

CBoundBubble::CBoundBubble(CGameObject* bubbleOwner, CBubbleDesc& description) { Build(bubbleOwner, description); }

CBoundBubble::~CBoundBubble() {
  // Another bubble built with the same id replaces the entry, so only an entry still pointing here
  // may be cleared.
  if (theSceneman && id >= 0 && id < kBubbleIds && theSceneman->bubbleTable[id] == this)
    theSceneman->bubbleTable[id] = nullptr;
}

// Consumes the description: the sphere and attach record are moved out, so it cannot build a
// second bubble. An unusable component number returns before anything is moved or entered, leaving
// id at its default of -1.
void CBoundBubble::Build(CGameObject* bubbleOwner, CBubbleDesc& d) {
  const int16_t k = d.sphere ? d.sphere->component : kOwnerFrame;
  if (k == kOwnerFrame) {
    frame = bubbleOwner ? &bubbleOwner->worldTransform : nullptr;
  } else if (k >= 0) {
    if (!bubbleOwner || k >= bubbleOwner->componentCount) {
      AppErrorf(&theApp, "CBoundBubble: no component %d for the sphere!", k);
      return;
    }
    frame = &bubbleOwner->components[k].world;
    bubbleOwner->components[k].bubble = this;
  } else if (k != kWorldPoint) {
    AppErrorf(&theApp, "CBoundBubble: no component %d for the sphere!", k);
    return;
  }
  sphere = std::move(d.sphere);
  radius = sphere ? sphere->radius : 0.0f;
  childCount = d.childCount;
  owner = bubbleOwner;
  id = d.id;
  bubbleType = d.bubbleType;
  attach = std::move(d.attach);
  attachMarker = d.attachMarker;
  // InitAttachPaks searches the owner's components, so owner has to be set first.
  if (bubbleType == 4 && attach) InitAttachPaks(*attach);
  if (theSceneman && id >= 0 && id < kBubbleIds) theSceneman->bubbleTable[id] = this;
  // The reader links one description behind another: at most one child each.
  if (!d.children) childCount = 0;
  if (childCount <= 0) {
    childCount = 0;
    return;
  }
  // Whatever positive count the description gives, one child is built; a child of an unknown type
  // stays default-constructed yet still counts.
  childCount = 1;
  children = std::make_unique<CBoundBubble[]>(1);
  CBubbleDesc& child = *d.children;
  if (child.bubbleType != 1 && child.bubbleType != 4 && child.bubbleType != 5) {
    AppErrorf(&theApp, "CBoundBubble - BAD TYPE\n");
    return;
  }
  children[0].Build(bubbleOwner, child);
}

void CBoundBubble::InitAttachPaks(CAttachRecord& record) {
  for (int i = 0; owner && i < owner->componentCount; ++i) {
    const CModComp& c = owner->components[i];
    if (c.mesh && c.mesh->componentId == record.component) {
      record.transform = &owner->components[i].world;
      return;
    }
  }
  AppErrorf(&theApp, "InitAttachPaks: can't find component!");
}

CVector* CBoundBubble::GetCentre(CVector& out) const {
  const CVector c = sphere ? CVector{sphere->x, sphere->y, sphere->z} : CVector{};
  if (frame)
    frame->TransformPoint(c.x, c.y, c.z, out);
  else
    out = c;
  return &out;
}

CVector CBoundBubble::TestCentre() const {
  if (sphere && sphere->component == kWorldPoint) return {sphere->x, sphere->y, sphere->z};
  CVector out;
  GetCentre(out);
  return out;
}

bool CBoundBubble::DoesInterset(const CBoundBubble& other) const {
  if (other.bubbleType == 1) return SpheresMeet(other);
  AppErrorf(&theApp, "NO BUBBLE TYPE IN DoesInterset!");
  return false;
}

bool CBoundBubble::SpheresMeet(const CBoundBubble& other) const {
  const CVector d = TestCentre() - other.TestCentre();
  const float reach = radius + other.radius;
  // Compares squares, sparing the root. Radii 1 and 1 with centres 2 apart give 4 <= 4, so no
  // contact.
  if (reach * reach <= Dot(d, d)) return false;
  return (owner && owner->GetControlMode() == 1) || (other.owner && other.owner->GetControlMode() == 1);
}

int16_t ComputeFaceNormals(CFaceRecord& r) {
  for (auto& face : r.vertices) std::fill(std::begin(face), std::end(face), CVector{});
  std::fill(std::begin(r.normals), std::end(r.normals), CVector{});
  std::fill(std::begin(r.corners), std::end(r.corners), CVector{});
  // A nonzero skip word leaves the record cleared and comes back in place of a face count.
  if (r.skipWord != 0) return static_cast<int16_t>(r.skipWord);
  CGameObject* o = r.owner;
  const MeshRecord* mesh = o && o->componentCount > 0 ? o->components[0].mesh : nullptr;
  const int n = mesh ? std::min<int>(CFaceRecord::kFaces, static_cast<int>(mesh->polygons.size())) : 0;
  for (int i = 0; i < n; ++i) {
    const PolygonRecord& face = mesh->polygons[static_cast<size_t>(i)];
    const int count = std::min<int>(CFaceRecord::kFaceVertices, static_cast<int>(face.vertices.size()));
    for (int j = 0; j < count; ++j) {
      const int16_t v = face.vertices[static_cast<size_t>(j)];
      if (v < 0 || v >= static_cast<int>(mesh->vertices.size())) continue;
      const CVector& p = mesh->vertices[static_cast<size_t>(v)];
      o->worldTransform.TransformPoint(p.x, p.y, p.z, r.vertices[i][j]);
    }
    const CVector& position = o->GetPosition();
    // The corners read faces 2 and 3, which are still zero on the first passes; the values settle
    // once pass 3 has filled face 3.
    const CVector* from[4] = {&r.vertices[2][0], &r.vertices[3][2], &r.vertices[3][0], &r.vertices[2][2]};
    for (int c = 0; c < 4; ++c) r.corners[c] = {from[c]->x - position.x, from[c]->y - position.y, 0.0f};
    const CVector& u = r.vertices[i][0];
    CVector normal = Cross(r.vertices[i][1] - u, r.vertices[i][2] - u);
    r.normals[i] = Normalize(normal) ? normal : CVector{};
  }
  return static_cast<int16_t>(n);
}

// Halves the length and doubles the count until a step is at most 0.25: length 3 goes 1.5, 0.75,
// 0.375, 0.1875 and gives 16.
int SweptSubSteps(const CVector& displacement) {
  int k = 1;
  for (float l = std::sqrt(Dot(displacement, displacement)); l > 0.25f && k < kMaxSubSteps; l *= 0.5f) k *= 2;
  return k;
}

namespace {
// Steps both shapes through the frame, testing the start and each intermediate place.
template <typename Shape, typename Meet, typename Move>
int Sweep(Shape a, const CVector& da, const CVector& db, Shape b, Meet meet, Move move) {
  if (!IsFinite(da) || !IsFinite(db)) return 0;  // no place to test along the way
  // The longer displacement sets the count for both shapes, so neither moves more than 0.25 a step
  // below the cap. With 4 steps the tests fall at 0, 1/4, 1/2 and 3/4 of the way; the end place is
  // not tested.
  const int n = std::max(SweptSubSteps(da), SweptSubSteps(db));
  const CVector stepA = da * (1.0f / static_cast<float>(n)), stepB = db * (1.0f / static_cast<float>(n));
  for (int i = 0; i < n; ++i) {
    if (meet(a, b)) return 1;
    move(a, stepA);
    move(b, stepB);
  }
  return 0;
}

// Touching intervals count as overlapping, unlike the strict sphere test.
bool Overlap(float minA, float maxA, float minB, float maxB) { return std::max(minA, minB) <= std::min(maxA, maxB); }
}  // namespace

int SweptBoxesMeet(const CBoxRecord& a, const CVector& da, const CVector& db, const CBoxRecord& b) {
  return Sweep(
      a, da, db, b,
      [](const CBoxRecord& p, const CBoxRecord& q) {
        return Overlap(p.minX, p.maxX, q.minX, q.maxX) && Overlap(p.minY, p.maxY, q.minY, q.maxY) &&
               Overlap(p.minZ, p.maxZ, q.minZ, q.maxZ);
      },
      [](CBoxRecord& box, const CVector& s) {
        box.minX += s.x, box.maxX += s.x;
        box.minY += s.y, box.maxY += s.y;
        box.minZ += s.z, box.maxZ += s.z;
      });
}

int SweptCylindersMeet(const CCylinderRecord& a, const CVector& da, const CVector& db, const CCylinderRecord& b) {
  return Sweep(
      a, da, db, b,
      [](const CCylinderRecord& p, const CCylinderRecord& q) {
        // Heights are compared along y first, then the circles in the x-z plane, where touching
        // counts as well.
        if (!Overlap(p.y, p.y + p.height, q.y, q.y + q.height)) return false;
        const float dx = p.x - q.x, dz = p.z - q.z, reach = p.radius + q.radius;
        return reach * reach >= dx * dx + dz * dz;
      },
      [](CCylinderRecord& c, const CVector& s) {
        c.x += s.x;
        c.y += s.y;
        c.z += s.z;
      });
}
