/*
 * Builds each game object from its definition and adds what some kinds do beyond the common
 * object. Sceneman::CreateObject picks the class by type id, and each constructor adjusts the
 * components and transforms that CGameObject's constructor has set up. A ramp computes its faces
 * in world space when one is first asked for. An explosion keeps a copy of its mesh's triangles,
 * because StepDebris overwrites the mesh's own vertices during a burst.
 */
#include "world/ObjectKinds.h"

#include <algorithm>
#include <cmath>

#include "graphics/ModelLibrary.h"
#include "host/crt.h"
#include "shell/AppErrors.h"
#include "shell/KeyboardController.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int32_t kObjectHidden = 0x10;

CPlaneSurface UnbuiltFace() { return CPlaneSurface({0, 0, 1}, {}, 0, 0); }
}  // namespace

int RandomInRange(int low, int high) {
  float u = float(rand()) * (1.0f / 32767.0f) * 2.0f - 1.0f;
  return int(std::fabs(u) * (float(high - low) + 0.9998f) - 0.4999f + float(low) + 0.5f);
}

// A null object fails all three casts, so nothing is written. A swarf is built as a CMine and
// takes that branch.
void SetKindFirstField(CGameObject* object, int32_t value) {
  if (auto* rok = dynamic_cast<CRok*>(object))
    rok->lastHolder = value;
  else if (auto* mine = dynamic_cast<CMine*>(object))
    mine->lastHolder = value;
  else if (auto* dromer = dynamic_cast<CDromer*>(object))
    dromer->keptGoal = value;
}

// ---- dromer

CDromer::CDromer(int slot, CObjectDef& definition) : CGameObject(slot, definition) {
  CDromer::RenderComponent(rootComponent);
  // The definition holds degrees. The turn about X comes before the turn about Z, as swapping them
  // would give another orientation.
  const float elev = definition.elev * kDegreesToRadians, azim = definition.azim * kDegreesToRadians;
  placementTransform.cosX = std::cos(elev);
  placementTransform.sinX = std::sin(elev);
  placementTransform.ApplyRotationX();
  placementTransform.cosZ = std::cos(azim);
  placementTransform.sinZ = std::sin(azim);
  placementTransform.ApplyRotationZ();
  // The kind's count and the list's length both limit the copy; a goalie with 16 values sets
  // ratings 0 to 15 and the rest keep the CRatings defaults.
  const int copied = definition.ratingsKind == 1 ? kPlayerRatings : definition.ratingsKind == 2 ? kGoalieRatings : 0;
  for (int n = 0; n < copied && n < static_cast<int>(definition.ratings.size()); ++n)
    ratings.ratings[n] = static_cast<float>(definition.ratings[static_cast<size_t>(n)]);
}

void CDromer::Render() { CGameObject::Render(); }
void CDromer::RenderComponent(int16_t component) { CGameObject::RenderComponent(component); }

// ---- rok

CRok::CRok(int slot, CObjectDef& definition) : CGameObject(slot, definition) {
  flags |= kObjectDrawnWithoutTest;
  for (int i = 1; i < componentCount; ++i) components[i].SetFlags(kModCompHidden);
}

void CRok::Render() {
  flags |= kObjectDrawnThisFrame;
  placementTransform.Concatenate(worldTransform, baseTransform);
  for (int i = 0; i < componentCount; ++i) {
    CModComp& c = components[i];
    if (c.flags & kModCompHidden) continue;
    worldTransform.Translate(motion->position + motion->normal * c.sphereRadius);
    c.UpdateTransform(worldTransform);
  }
}

// ---- goal, drome

CGoal::CGoal(int slot, CObjectDef& definition) : CGameObject(slot, definition) {
  flags |= kObjectHidden;
  for (int i = 0; i < componentCount; ++i) {
    CModComp& c = components[i];
    // Set before the Render below, so that this pass already works with the model's offsets.
    if (c.header) c.local.SetTranslation(c.header->offset[0], c.header->offset[1], c.header->offset[2]);
  }
  CGameObject::Render();
}

CDrome::CDrome(int slot, CObjectDef& definition) : CGameObject(slot, definition) { flags |= kObjectDrawnWithoutTest; }

// ---- ramp

CRamp::CRamp(int slot, CObjectDef& definition)
    : CGameObject(slot, definition), faces{UnbuiltFace(), UnbuiltFace(), UnbuiltFace(), UnbuiltFace()} {
  flags |= kObjectDrawnWithoutTest;
}

void CRamp::BuildFaces() {
  BoundingBox box;
  if (componentCount > 0) components[0].GetBoundingBox(box);
  const float ax = box.minimum[0], ay = box.minimum[1], az = box.minimum[2];
  const float bx = box.maximum[0], by = box.maximum[1], bz = box.maximum[2];
  const float s1 = 0.33f * bx, s2 = 0.33f * ax;
  // For a box of x -3 to 3 and z -2 to 2, s1 is 0.99, slope[0] is -2.01 / 2 = -1.005 and offset[0]
  // is 3 - 2.01 = 0.99.
  slope[0] = (s1 - bx) / -az;
  offset[0] = bx - slope[0] * az;
  slope[1] = (bx - s1) / bz;
  offset[1] = s1;
  slope[2] = (s2 - ax) / -az;
  offset[2] = ax - slope[2] * az;
  slope[3] = (ax - s2) / bz;
  offset[3] = s2;
  // Each face lists a ridge end and two base corners, ordered so that (p1 - p0) x (p2 - p0) points
  // up and outward; swapping two points reverses it.
  const float points[4][3][3] = {
      {{s1, by, 0}, {bx, ay, bz}, {bx, ay, az}},
      {{s2, by, 0}, {ax, ay, az}, {ax, ay, bz}},
      {{s1, by, 0}, {bx, ay, az}, {ax, ay, az}},
      {{s2, by, 0}, {ax, ay, bz}, {bx, ay, bz}},
  };
  for (int f = 0; f < 4; ++f) {
    CVector p[3];
    // The corners are fixed in world space, so a ramp moved afterwards keeps its old faces until
    // BuildFaces runs again.
    for (int k = 0; k < 3; ++k) worldTransform.TransformPoint(points[f][k][0], points[f][k][1], points[f][k][2], p[k]);
    faces[f].SetFromPoints(p[0], p[1], p[2], motion->friction, motion->elasticity);
  }
  facesBuilt = 1;
}

CPlaneSurface& CRamp::FaceUnder(const CVector& point) {
  if (!facesBuilt) BuildFaces();
  const CTransform& w = worldTransform;
  // Multiplying by the matrix columns undoes the rotation, provided they are perpendicular and of
  // unit length. u and v are the point's local x and z; height is ignored.
  const CVector d = point - CVector{w.M(0, 3), w.M(1, 3), w.M(2, 3)};
  const float u = w.M(0, 0) * d.x + w.M(1, 0) * d.y + w.M(2, 0) * d.z;
  const float v = w.M(0, 2) * d.x + w.M(1, 2) * d.y + w.M(2, 2) * d.z;
  auto side = [&](int line) { return u - slope[line] * v - offset[line]; };
  // In a box of x -3 to 3 and z -2 to 2, u 2 and v 0.5 give 1.5125 and 0.5075, hence face 0.
  if (side(0) >= 0 && side(1) >= 0) return faces[0];
  if (side(2) < 0 && side(3) < 0) return faces[1];
  return v < 0 ? faces[2] : faces[3];
}

// ---- explosion

CExplosion::CExplosion(int slot, CObjectDef& definition) : CGameObject(slot, definition) {
  const MeshRecord* mesh = componentCount > 0 ? components[0].mesh : nullptr;
  const int available = mesh ? std::min<int>(kPieces, static_cast<int>(mesh->polygons.size())) : 0;
  // Only the triangles the model has; the rest stay at the origin.
  for (int i = 0; i < available; ++i) {
    const PolygonRecord& polygon = mesh->polygons[static_cast<size_t>(i)];
    // Stopping at the first polygon short of three vertices keeps the stored triangles an unbroken
    // run, which the range test in StepDebris relies on.
    if (polygon.vertices.size() < 3) break;
    for (int k = 0; k < 3; ++k) {
      const int16_t v = polygon.vertices[static_cast<size_t>(k)];
      if (v >= 0 && v < static_cast<int>(mesh->vertices.size())) triangles[i][k] = mesh->vertices[static_cast<size_t>(v)];
    }
    triangleCount = static_cast<int16_t>(i + 1);
  }
  for (CDebrisPiece& piece : pieces) piece = CDebrisPiece();
  // No piece is alive before the first burst: hidden until then, as after each.
  flags |= kObjectHidden;
}

void CExplosion::InitDebris(float speed, float spread) {
  liveCount = kPieces;
  for (CDebrisPiece& piece : pieces) piece.InitBurst(std::min(speed, 150.0f), std::min(spread, 150.0f));
  flags &= ~kObjectHidden;
}

void CExplosion::InitDebrisAlt(float speed, float spread) {
  liveCount = kPieces;
  for (CDebrisPiece& piece : pieces) piece.InitScatter(std::min(speed, 150.0f), std::min(spread, 150.0f));
  flags &= ~kObjectHidden;
}

void CExplosion::StepDebris(float t) {
  const CTransform& w = worldTransform;
  // Row 2 of the rotation is the world's z axis in the object's own space, where the pieces move,
  // so debris falls along world z however the object is turned.
  const CVector gravity = CVector{w.M(2, 0), w.M(2, 1), w.M(2, 2)} * -32.0f;
  piecesAlive = 0;
  for (int i = 0; i < liveCount && i < kPieces; ++i) {
    if (pieces[i].life <= 0) continue;
    pieces[i].Step(gravity, t);
    if (pieces[i].life > 0) piecesAlive = 1;
  }
  MeshRecord* mesh = componentCount > 0 ? components[0].mesh : nullptr;
  if (!mesh) return;
  for (int i = 0; i < kPieces && i < static_cast<int>(mesh->polygons.size()); ++i) {
    const CDebrisPiece& piece = pieces[i];
    if (piece.life <= 0) continue;
    // Group 2 and frame 5 select stored triangle 45; an index beyond the copied ones leaves the
    // polygon as it was.
    const int triangle = static_cast<int>(piece.triangleGroup) * 20 + static_cast<int>(piece.frame);
    if (triangle < 0 || triangle >= triangleCount) continue;
    // A piece with 0.5 of 2.0 life left is drawn at a quarter of its size.
    const float shrink = piece.initialLife != 0 ? piece.life / piece.initialLife : 0.0f;
    const PolygonRecord& polygon = mesh->polygons[static_cast<size_t>(i)];
    for (int k = 0; k < 3 && k < static_cast<int>(polygon.vertices.size()); ++k) {
      // Piece i writes to the vertices of polygon i, so polygons must not share vertices, or a
      // later piece would overwrite an earlier one's corner.
      const int16_t v = polygon.vertices[static_cast<size_t>(k)];
      if (v >= 0 && v < static_cast<int>(mesh->vertices.size()))
        mesh->vertices[static_cast<size_t>(v)] = triangles[triangle][k] * shrink + piece.position;
    }
  }
}

void CExplosion::Hide() { flags |= kObjectHidden; }

void CExplosion::Detonate(const CVector& position, const CVector& direction) {
  motion->position = position;
  placementTransform.Identity();
  placementTransform.SetTranslation(0, 0, 0);
  Render();
  CVector dir = direction;
  if (!Normalize(dir)) dir = {1, 1, 1};
  const float e = std::fabs(dir.x - 1) < 0.001f && std::fabs(dir.y) < 0.001f && std::fabs(dir.z) < 0.001f ? 1.0f : 0.0f;
  // This is the x axis crossed with dir, hence at right angles to it. Near the x axis that product
  // vanishes, so e switches to (1, 1, 0) crossed with dir.
  CVector side{e * dir.z, -dir.z, dir.y - e * dir.x};
  // A side of no length gives no frame: the placement stays as it is.
  if (Normalize(side) && side.y != 0) {
    CVector first = Cross(side, dir);
    if (Normalize(first)) {
      CTransform& m = placementTransform;
      for (int r = 0; r < 3; ++r) {
        const float a[3] = {first.x, first.y, first.z}, b[3] = {side.x, side.y, side.z}, c[3] = {dir.x, dir.y, dir.z};
        // The columns become first, side and dir, so local z points along dir: (0, 0, 1) gives
        // (-1, 0, 0), (0, -1, 0) and (0, 0, 1).
        m.M(r, 0) = a[r];
        m.M(r, 1) = b[r];
        m.M(r, 2) = c[r];
      }
    }
  }
  motion->previousPosition = motion->position;
  motion->position = position;
  Render();
}

// ---- the factory

CGameObject* Sceneman::CreateObject(CObjectDef& definition, int slot) {
  // A slot holds one object; a second one for it is refused.
  if (slot < 0 || slot >= kSlots || objectTable[static_cast<size_t>(slot)]) return nullptr;
  const int type = definition.typeId;
  // Both limits are tested before anything is constructed, so a refusal changes no table or count.
  if (type == kTypeCamera && cameraCount >= kCameras) {
    AppErrorf(&theApp, "Too many cameras!");
    return nullptr;
  }
  const bool inputDevice = type >= kTypeKeyboard && type <= kTypeMouse;
  if (inputDevice && inputDeviceCount >= kInputDevices) {
    AppErrorf(&theApp, "Too many input devices!");
    return nullptr;
  }
  CGameObject* object = nullptr;
  switch (type) {
    case kTypeDromer: object = new CDromer(slot, definition); break;
    case kTypeRok: object = new CRok(slot, definition); break;
    case kTypeDrome: object = new CDrome(slot, definition); break;
    case kTypeRamp: object = new CRamp(slot, definition); break;
    case kTypeGoal: object = new CGoal(slot, definition); break;
    case kTypeCamera: {
      auto* camera = new CCamera(slot, definition);
      cameras[cameraCount++] = camera;
      object = camera;
      break;
    }
    case kTypeExplosion: object = new CExplosion(slot, definition); break;
    case kTypeMine:
    case kTypeSwarf: object = new CMine(slot, definition); break;
    case kTypeCoach: object = new CCoach(slot, definition); break;
    default:
      // The four input device ids share this branch so that one place records them; an id without
      // a class becomes a plain CGameObject.
      if (inputDevice) {
        CController* controller;
        switch (type) {
          case kTypeKeyboard: controller = theKeyboardController = new CKeyboardController(slot, definition); break;
          case kTypeGamepad: controller = new CGamepadController(slot, definition); break;
          case kTypeJoystick: controller = new CJoystickController(slot, definition); break;
          default: controller = new CMouseController(slot, definition); break;
        }
        inputDevices[inputDeviceCount++] = controller;
        object = controller;
      } else {
        object = new CGameObject(slot, definition);
      }
      break;
  }
  AddObject(slot, object);
  // Activate gets only the slot, so the object must be in the table first. The drome's slot is
  // filled but not activated here.
  if (slot != kDromeSlot) Activate(slot);
  return object;
}
