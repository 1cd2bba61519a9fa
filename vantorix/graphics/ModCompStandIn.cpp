// Least bodies of the model component instances (see ModCompStandIn.h).
#include "graphics/ModCompStandIn.h"

#include <algorithm>
#include <cmath>

#include "graphics/ModelLibrary.h"
#include "world/GameObjectStandIn.h"

// Fails when the library has no record for the model or the index is outside its components; a
// component without a mesh still binds, flagged kModCompNoMesh. The sphere is centred on the mean
// of the vertices, with the farthest vertex as radius: x values 0, 0 and 6 on a line give centre 2
// and radius 4.
bool CModComp::Bind(CModelLibrary* library, CModel* model, CGameObject* newOwner, int newIndex) {
  index = static_cast<int16_t>(newIndex);
  owner = newOwner;
  flags = 0;
  if (library->GetComponent(model, 0, newIndex, &mesh) < 0) return false;
  if (mesh && !mesh->vertices.empty()) {
    CVector sum;
    for (const CVector& v : mesh->vertices) sum = sum + v;
    sphereCentre = sum * (1.0f / static_cast<float>(mesh->vertices.size()));
    sphereRadius = 0;
    for (const CVector& v : mesh->vertices) {
      CVector d = v - sphereCentre;
      sphereRadius = std::max(sphereRadius, std::sqrt(Dot(d, d)));
    }
  }
  if (!mesh) flags |= kModCompNoMesh;
  const std::vector<ComponentHeader>& headers = model->record->components;
  if (newIndex < 0 || newIndex >= static_cast<int>(headers.size())) return false;
  header = &headers[static_cast<size_t>(newIndex)];
  headerWord = header->word;
  local.translation = {header->offset[0], header->offset[1], header->offset[2]};
  local.ApplyTranslation();
  links.clear();
  return true;
}

void CModComp::ApplyPendingScale() {
  if (!(flags & kModCompScalePending) || !header) return;
  // An offset of 2 with a scale of 3 becomes 6; clearing the flag afterwards keeps the next update
  // from making it 18.
  local.SetTranslation(local.M(0, 3) * header->scale[0], local.M(1, 3) * header->scale[1],
                       local.M(2, 3) * header->scale[2]);
  ClearFlags(kModCompScalePending);
}

void CModComp::UpdateTransform(const CTransform& parentWorld) {
  ApplyPendingScale();
  parentWorld.Concatenate(world, local);
  if (scaleFlag) world.ApplyScale();
}

void CModComp::UpdateHierarchy(int16_t callerId, const CTransform& parentWorld, const CTransform& context) {
  ApplyPendingScale();
  parentWorld.Concatenate(world, local);
  // Links can lead back to the component that called, so its id is skipped; otherwise two linked
  // components would call each other without end.
  for (CModComp* link : links)
    if (link && link->Id() != callerId) link->UpdateHierarchy(Id(), world, context);
  // Scaled only after the links are walked, so neighbours are placed from the unscaled world
  // transform.
  if (scaleFlag) world.ApplyScale();
}

void CModComp::GetBoundingBox(BoundingBox& out) {
  // Computed on the first request and then reused.
  if (!box.valid) {
    if (mesh)
      for (const CVector& v : mesh->vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
          box.minimum[k] = std::min(box.minimum[k], p[k]);
          box.maximum[k] = std::max(box.maximum[k], p[k]);
        }
      }
    box.valid = 1;
  }
  out = box;
}

void CModComp::pushModComp(CCamera* camera) { ++camera->pushedComponents; }
