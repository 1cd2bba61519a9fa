// Model databases of any bytes through the model library: nothing crashes, a model
// that loads holds only indexes inside its tables, and releasing it frees it whole.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/ModelLibrary.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"

namespace {
// Needs a model fresh from LoadModel in a library that holds nothing else, and ends by releasing
// it, so the caller must not use the model afterwards.
void Check(CModelLibrary& library, CModel* model) {
  const ModelRecord& record = *model->record;
  if (model->lodCount < 1 || model->lodCount > kMaxDetailLevels) std::abort();
  if (static_cast<int>(record.components.size()) != record.componentCount) std::abort();
  MaterialList* list = library.LoadMaterials(model, nullptr);
  if (!list || list->count < model->materialsNeeded) std::abort();
  // A back face names another entry of the same list, so it has to stay below the count; a texture
  // pointer is present exactly when the texture number is above 0.
  for (const Material& m : list->materials)
    if (m.backFace >= list->count || (m.textureNumber > 0) != (m.texture != nullptr)) std::abort();
  for (const auto& mesh : model->meshes) {
    if (mesh->componentId < 0 || mesh->componentId >= record.componentCount) std::abort();
    if (static_cast<int>(mesh->vertices.size()) > library.maxVertices ||
        static_cast<int>(mesh->polygons.size()) > library.maxPolygons)
      std::abort();
    for (const PolygonRecord& p : mesh->polygons) {
      if (p.vertexCount < 3 || p.material >= list->count) std::abort();
      for (int16_t v : p.vertices)
        if (v < 0 || static_cast<size_t>(v) >= mesh->vertices.size()) std::abort();
    }
  }
  for (const PolygonRecord& p : record.shadow.polygons)
    for (int16_t v : p.vertices)
      if (v < 0 || static_cast<size_t>(v) >= record.shadow.vertices.size()) std::abort();
  // Asks for one index beyond each end as well: 3 components are tried as -1 to 3. An answer of 1
  // must come with a mesh, and any other answer must leave the pointer null.
  for (int level = 0; level < kMaxDetailLevels; ++level)
    for (int i = -1; i <= record.componentCount; ++i) {
      MeshRecord* mesh = nullptr;
      int found = library.GetComponent(model, level, i, &mesh);
      if ((found == 1) != (mesh != nullptr)) std::abort();
    }
  // Adds one use before the release, which must then succeed and leave both the count and the
  // linked list empty.
  ++model->useCount;
  if (!library.ReleaseModel(model, list) || library.modelCount != 0 || library.models.next) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static int runs = 0;
  if (root.empty()) root = host::test::TempDir("fuzz-vkm");
  // Run 0 counts too, so the host and the data folders are set up before the first load.
  if (runs++ % 256 == 0) {  // keeps the host log small
    host::test::Start(root, "vantorix");
    textureMapping = 0;
    SetDataFolders(host::ProgramInstance());
  }
  static bool made = std::filesystem::create_directories(root + "/Data/Models/Mdlshd");
  (void)made;
  {
    // The inner scope closes the stream, so all the bytes are written out before LoadModel opens
    // the file by name.
    std::ofstream out(root + "/Data/Models/Mdlshd/F.vkm", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A new library for each input: Check can demand a model count of 0 after the release only
  // because no earlier input left anything behind.
  CModelLibrary library;
  if (CModel* model = library.LoadModel("F")) Check(library, model);
  library.FreeAll();
  return 0;
}
