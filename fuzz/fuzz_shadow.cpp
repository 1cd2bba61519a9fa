// Model records of any bytes, then a game object's shadow bound to their components:
// nothing crashes, every kept vertex is carried by one of the object's components and
// every shadow polygon indexes kept vertices only.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/DataFile.h"
#include "host/testing.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static int runs = 0;
  if (root.empty()) root = host::test::TempDir("fuzz-shadow");
  if (runs++ % 256 == 0) host::test::Start(root, "vantorix");  // keeps the host log small
  std::vector<uint8_t> bytes(data, data + size);
  std::unique_ptr<ModelRecord> record = ParseModelRecord(bytes);
  if (!record) return 0;
  if (record->shadow.vertices.size() != record->shadow.componentIds.size()) std::abort();

  static Sceneman world;
  theSceneman = &world;
  CObjectDef definition("null");
  CGameObject object(40, definition);
  object.modelData = record.get();
  object.componentCount = record->componentCount;
  object.components = std::make_unique<CModComp[]>(record->components.size());
  for (size_t i = 0; i < record->components.size(); ++i) object.components[i].header = &record->components[i];
  object.LoadShadowVertices();

  const int kept = object.GetShadowVertexCount();
  if (kept != 0 && kept != static_cast<int>(record->shadow.vertices.size())) std::abort();
  if (static_cast<int>(object.shadowVertexComponents.size()) != kept) std::abort();
  for (CTransform* carrier : object.shadowVertexComponents) {
    bool found = false;
    for (size_t i = 0; i < record->components.size(); ++i) found = found || carrier == &object.components[i].world;
    if (!found) std::abort();
  }
  for (int i = 0; i < object.shadowPolygonCount; ++i)
    for (int16_t v : object.shadowPolygons[i].vertices)
      if (v < 0 || v >= kept) std::abort();
  object.flags |= 0x04;  // bound by hand: nothing to give back to a library
  return 0;
}
