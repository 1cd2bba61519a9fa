// Material list texts of any bytes, read alone and as a model's list: nothing
// crashes, and what is kept indexes only what was kept beside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/ModelLibrary.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "shell/Startup.h"
#include "tools/vantorix/ModelFormat.h"

// Each input becomes F.mat, which is first parsed directly, with its counts and indexes checked,
// and then loaded through a model library for the model Box. Both readings must agree on whether
// the list is usable. The folder and Box.vkm are made once and kept, while F.mat is overwritten
// each time.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root;
  static int runs = 0;
  if (root.empty()) root = host::test::TempDir("fuzz-mat");
  if (runs++ % 256 == 0) {  // keeps the host log small
    host::test::Start(root, "vantorix");
    textureMapping = 0;
    SetDataFolders(host::ProgramInstance());
  }
  static bool made = [] {
    std::filesystem::create_directories(root + "/Data/Models/Mdlshd");
    vxdata::ModelSpec m;
    m.name = m.header.name = m.listName = "Box";
    m.components = {{0, {}, {1, 1, 1}, 0, {}}};
    m.materials = {{"Paint", 96}, {"Trim", 112}};
    m.levels = {{vxdata::BoxMesh(0, {}, {1, 1, 1}, 1)}};
    std::string bytes = vxdata::EncodeModelDatabase(m);
    std::ofstream(root + "/Data/Models/Mdlshd/Box.vkm", std::ios::binary) << bytes;
    return true;
  }();
  (void)made;
  {
    // The inner scope closes the stream, so the bytes are on disk before the file is opened for
    // reading.
    std::ofstream out(root + "/Data/Models/Mdlshd/F.mat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CDiskFile file;
  if (!file.Open("C:\\Data\\Models\\Mdlshd\\F.mat", CDiskFile::kRead)) std::abort();
  std::vector<Material> materials;
  std::vector<std::string> names, textures;
  // Starting at -1 makes a count that was left unset fail the check below, even when the lists are
  // empty.
  int materialCount = -1, textureCount = -1;
  bool ok = LoadMaterialFile(file, "F", &materials, &names, &textures, &materialCount, &textureCount);
  file.Close();
  if (materialCount != static_cast<int>(materials.size()) || materialCount > kMaxMaterials ||
      names.size() != materials.size() || textureCount != static_cast<int>(textures.size()))
    std::abort();
  // Texture numbers count from 1 and 0 means none, so with two textures 0 to 2 pass; backFace
  // counts from 0 and must stay below materialCount.
  for (const Material& m : materials)
    if (m.textureNumber < 0 || m.textureNumber > textureCount || m.backFace >= materialCount) std::abort();
  for (const std::string& n : names)
    if (n.size() > 15) std::abort();
  for (const std::string& t : textures)
    if (t.size() > 15) std::abort();

  CModelLibrary library;
  CModel* model = library.LoadModel("Box");
  if (!model) std::abort();
  MaterialList* list = library.LoadMaterials(model, "F");
  // Box has two materials, so a list that parses but holds only one entry must be refused here.
  if ((list != nullptr) != (ok && materialCount >= 2)) std::abort();
  if (list) {
    for (const Material& m : list->materials)
      if ((m.textureNumber > 0) != (m.texture != nullptr)) std::abort();
    ++model->useCount;
    if (!library.ReleaseModel(model, list)) std::abort();
  }
  library.FreeAll();
  return 0;
}
