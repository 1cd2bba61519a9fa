/*
 * Places a model's components in the world and draws them. Binding ties a component to its mesh
 * and header and sets its local offset; the hierarchy walk then combines parent and local
 * transforms into `world`, which drawing and the depth stack read, so it has to run before them.
 * Drawing transforms the vertices into the model library's shared scratch arrays, queues the
 * polygons that pass classification and hands on the queue. The global stack collects components
 * with their view depth for sorting.
 */
#include "graphics/ModComp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/Camera.h"
#include "graphics/DepthSort.h"
#include "graphics/ModelLibrary.h"
#include "graphics/Presentation.h"
#include "graphics/SoftRenderer.h"
#include "graphics/ViewTransform.h"
#include "shell/AppErrors.h"
#include "world/GameObject.h"

// Entries occupy slots 1 to the count; slot 0 is unused but included in the capacity.
int16_t modCompStackCount = 0;
int16_t modCompStackCapacity = 0;
ModCompStackEntry* modCompStack = nullptr;

namespace {

// The centre is the mean of the vertices, so the sphere holds them all but need not be the
// smallest: x values 0, 0 and 3 give centre 1 and radius 2.
void BoundingSphere(const MeshRecord& mesh, CVector& centre, float& radius) {
  centre = {};
  radius = 0;
  // A mesh without vertices has a sphere of nothing at its origin.
  if (mesh.vertices.empty()) return;
  CVector sum;
  for (const CVector& v : mesh.vertices) sum = sum + v;
  centre = sum * (1.0f / static_cast<float>(mesh.vertices.size()));
  for (const CVector& v : mesh.vertices) {
    CVector d = v - centre;
    radius = std::max(radius, std::sqrt(Dot(d, d)));
  }
}

}  // namespace

bool CModComp::Bind(CModelLibrary* library, CModel* model, CGameObject* newOwner, int newIndex) {
  index = static_cast<int16_t>(newIndex);
  owner = newOwner;
  flags = 0;
  // Only a negative answer fails. A component may have no mesh and still carry a header, an offset
  // and links.
  if (library->GetComponent(model, 0, newIndex, &mesh) < 0) return false;
  if (mesh) BoundingSphere(*mesh, sphereCentre, sphereRadius);
  else flags |= kModCompNoMesh;
  const std::vector<ComponentHeader>& headers = model->record->components;
  if (newIndex < 0 || newIndex >= static_cast<int>(headers.size())) return false;
  // Points into the model record's vector, so it is good only while that vector is neither resized
  // nor freed.
  header = &headers[static_cast<size_t>(newIndex)];
  headerWord = header->word;
  local.translation = {header->offset[0], header->offset[1], header->offset[2]};
  local.ApplyTranslation();
  links.clear();
  return true;
}

// Uses the index and owner that Bind stored. The links are dropped, so they must be added again
// before a walk can reach other components from here.
bool CModComp::Rebind(CModelLibrary* library, CModel* model, CGameObject*, int) {
  flags = 0;
  if (library->GetComponent(model, 0, index, &mesh) < 0) return false;
  if (!mesh) flags |= kModCompNoMesh;
  const std::vector<ComponentHeader>& headers = model->record->components;
  if (index < 0 || index >= static_cast<int>(headers.size())) return false;
  header = &headers[static_cast<size_t>(index)];
  headerWord = header->word;
  local.SetTranslation(header->offset[0], header->offset[1], header->offset[2]);
  std::vector<CModComp*>().swap(links);
  return true;
}

void CModComp::SetFlags(uint16_t bits) {
  flags = static_cast<uint16_t>(flags | bits);
  // The test is for equality, so pass this bit by itself to get the array. Setting it again resets
  // every colour to 0.
  if (bits == kModCompPolygonBuffer) polygonColours.assign(mesh ? mesh->polygons.size() : 0, 0u);
}

void CModComp::ClearFlags(uint16_t bits) {
  flags = static_cast<uint16_t>(flags & ~bits);
  // The swap releases the memory, which clear() need not do.
  if (bits == kModCompPolygonBuffer) std::vector<uint32_t>().swap(polygonColours);
}

// Multiplies the local offset in place, so the flag is cleared to make it happen once: offset 2
// with scale 3 becomes 6, and a second run would make it 18. Without a header the request stays
// pending.
void CModComp::ApplyPendingScale() {
  if (!(flags & kModCompScalePending) || !header) return;
  local.SetTranslation(local.M(0, 3) * header->scale[0], local.M(1, 3) * header->scale[1],
                       local.M(2, 3) * header->scale[2]);
  flags = static_cast<uint16_t>(flags & ~kModCompScalePending);
}

void CModComp::UpdateTransform(const CTransform& parentWorld) {
  ApplyPendingScale();
  parentWorld.Concatenate(world, local);
  if (scaleFlag) world.ApplyScale();
}

void CModComp::UpdateHierarchy(int16_t callerId, const CTransform& parentWorld, const CTransform& context) {
  // Links that form a cycle would lead the walk round it for ever: each walk visits a
  // component once.
  static uint32_t passes = 0;
  // A new number makes every component count as unvisited without a pass to reset them.
  Walk(callerId, parentWorld, context, ++passes);
}

void CModComp::Walk(int16_t callerId, const CTransform& parentWorld, const CTransform& context, uint32_t pass) {
  // The first path to arrive wins: a component reachable by two takes its parent transform from
  // that one.
  if (walkPass == pass) return;
  walkPass = pass;
  ApplyPendingScale();
  parentWorld.Concatenate(world, local);
  // The caller's id bars the link back to it. At the start of a walk it lets the caller keep one
  // neighbour out of the update.
  for (CModComp* link : links)
    if (link && link->Id() != callerId) link->Walk(Id(), world, context, pass);
  // Applied after the links have used `world`, so this component's scale does not pass down to
  // them.
  if (scaleFlag) world.ApplyScale();
}

void CModComp::GetBoundingBox(BoundingBox& out) {
  if (!box.valid) {
    if (mesh)
      for (const CVector& v : mesh->vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
          box.minimum[k] = std::min(box.minimum[k], p[k]);
          box.maximum[k] = std::max(box.maximum[k], p[k]);
        }
      }
    // Worked out on the first request and kept, in the mesh's own coordinates. Without a mesh the
    // starting bounds are returned.
    box.valid = 1;
  }
  out = box;
}

void CModComp::Draw() {
  CModelLibrary* library = theModelLibrary;
  RenderStateRecord& s = RenderState;
  if (!library || !owner || !s.view) return;
  // The owner's level of detail may have no mesh for this component: nothing to draw.
  if (library->GetComponent(owner->model, owner->detailLevel, index, &mesh) <= 0 || !mesh) return;
  const MeshRecord& m = *mesh;
  // A mesh without vertices has no polygons either (the reader refuses indexes past
  // its vertices), and the scratch arrays may still be empty.
  if (m.vertices.empty()) return;
  // The scratch arrays are shared and of fixed size here, so a mesh that exceeds them is skipped
  // whole.
  if (m.vertices.size() > library->vertexScratch.size() || m.polygons.size() > library->polygonRecords.size()) return;
  static CTransform toClip;
  s.view->Concatenate(toClip, world);

  // Treated as a flat array of four floats a vertex: vertex 5 starts at float 20.
  float* scratch = &library->vertexScratch[0].x;
  const float* t = toClip.matrix;
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    const CVector& v = m.vertices[i];
    float* out = scratch + 4 * i;
    for (int r = 0; r < 3; ++r) out[r] = t[4 * r] * v.x + t[4 * r + 1] * v.y + t[4 * r + 2] * v.z + t[4 * r + 3];
    out[3] = toClip.projective ? t[12] * v.x + t[13] * v.y + t[14] * v.z + t[15] : 1.0f;
  }

  SetLocalLight(world);

  const MaterialList* materials = owner->materials;
  PolygonQueueEntry** queue = library->polygonQueue.data();
  // Both the count and the last queue slot used, as the queue is filled from slot 1.
  int n = 0;
  for (size_t i = 0; i < m.polygons.size(); ++i) {
    const PolygonRecord& polygon = m.polygons[i];
    bool twoSided = materials && polygon.material < materials->materials.size() &&
                    materials->materials[polygon.material].backFace >= 0;
    uint8_t clip = 0;
    int side = ClassifyPolygon(polygon, scratch, twoSided, &clip);
    if (side == 0) continue;
    // Indexed by n and not i, so rejected polygons leave no gaps.
    PolygonQueueEntry* entry = &library->polygonRecords[static_cast<size_t>(n)];
    const float* v0 = scratch + 4 * polygon.vertices[0];
    const float* v1 = scratch + 4 * polygon.vertices[1];
    const float* v2 = scratch + 4 * polygon.vertices[2];
    *entry = {static_cast<int16_t>(i), static_cast<uint8_t>(side < 0), clip, (v0[3] + v1[3] + v2[3]) * 0.33333334f};
    queue[++n] = entry;
  }
  if (m.flags & kMeshSorted) SortPolygonQueue(n);
  if (n > 0) DrawPolygonList(this, queue, n);
}

// Stores the view depth of the sphere's near side: a centre at depth 50 with radius 8 gives 42.
// The height stored beside it is the centre's world y.
void CModComp::pushModComp(CCamera* camera) {
  const float* m = world.matrix;
  const CVector& c = sphereCentre;
  const float x = m[0] * c.x + m[1] * c.y + m[2] * c.z + m[3];
  const float y = m[4] * c.x + m[5] * c.y + m[6] * c.z + m[7];
  const float z = m[8] * c.x + m[9] * c.y + m[10] * c.z + m[11];
  const CTransform& view = camera->view;
  const float depth = view.M(2, 0) * x + view.M(2, 1) * y + view.M(2, 2) * z + view.M(2, 3) - sphereRadius;
  // AllocModCompStack(10) gives capacity 11, so ten entries fit and an eleventh is reported and
  // dropped.
  if (modCompStackCount >= modCompStackCapacity - 1) {
    AppErrorf(&theApp, "STACK OVERFLOW in pushModComp!");
    return;
  }
  ++modCompStackCount;
  modCompStack[modCompStackCount] = {this, depth, y};
}

// n + 1 must fit in 16 bits. If the allocation fails the capacity is 0, and each push then takes
// the overflow path.
void AllocModCompStack(int n) {
  if (modCompStackCapacity == n + 1) return;
  std::free(modCompStack);
  modCompStack = static_cast<ModCompStackEntry*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(ModCompStackEntry)));
  modCompStackCapacity = modCompStack ? static_cast<int16_t>(n + 1) : 0;
}

void FreeModCompStack() {
  std::free(modCompStack);
  modCompStack = nullptr;
  modCompStackCount = 0;
  modCompStackCapacity = 0;
}

// Call after the last push, since a later one lands at the end, outside the sorted order.
void SortModCompStack() { SortByDepth(modCompStack, modCompStackCount); }
