/*
 * Loads model databases into a linked list and hands out their meshes, material lists and textures
 * by shared pointer. LoadModel builds a model completely before linking it, so a file that fails
 * to read leaves the list as it was. LoadMaterials then picks or reads a material list and counts
 * its use, and ReleaseModel counts both list and model down, freeing each on the step from 1 to 0.
 * Texture items sit in a separate list, found by name and counted across models. Loading also
 * enlarges the scratch arrays, while FreeAll drops everything regardless of counts.
 */
#include "graphics/ModelLibrary.h"

#include <algorithm>

#include "host/crt.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"

CModelLibrary* theModelLibrary = nullptr;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Takes in the shadow polygons as well as the meshes of every level, because LoadMaterials refuses
// a replacement list with fewer materials than this.
int MaterialsNeeded(const ModelRecord& record, const std::vector<std::unique_ptr<MeshRecord>>& meshes) {
  int needed = 0;
  for (const PolygonRecord& p : record.shadow.polygons) needed = std::max(needed, p.material + 1);
  for (const auto& mesh : meshes)
    for (const PolygonRecord& p : mesh->polygons) needed = std::max(needed, p.material + 1);
  return needed;
}

}  // namespace

CModelLibrary::CModelLibrary() = default;

CModelLibrary::~CModelLibrary() { FreeAll(); }

// Starts after the head node, which holds no loaded model. Names compare without regard to case.
CModel* CModelLibrary::FindModel(const char* name) {
  for (CModel* m = models.next; m; m = m->next)
    if (m->record && _stricmp(m->record->name, name) == 0) return m;
  return nullptr;
}

// Each polygon needs at least three vertex indices that are valid for this mesh. Their order
// decides the side the normal points to: swapping two of them turns it round.
void CModelLibrary::PrepareMesh(MeshRecord* mesh) {
  for (PolygonRecord& p : mesh->polygons) {
    const CVector& a = mesh->vertices[static_cast<size_t>(p.vertices[0])];
    const CVector& b = mesh->vertices[static_cast<size_t>(p.vertices[1])];
    const CVector& c = mesh->vertices[static_cast<size_t>(p.vertices[2])];
    NormalizeTo(Cross(b - a, c - a), p.normal);
  }
}

// The file is read front to back: detail header, model record, material section, then the
// components of each level. The calls must keep that order, since each reader starts where the one
// before it stopped. Until the model is linked, unique_ptr owns it and its record, so the early
// returns free them.
CModel* CModelLibrary::LoadModel(const char* fileName) {
  if (CModel* loaded = FindModel(fileName)) return loaded;
  CDiskFile file;
  std::string path;
  if (!OpenModelDatabase(file, fileName, &path)) return nullptr;

  int16_t levels = 0;
  float distances[kMaxDetailLevels] = {};
  if (!ReadLodHeader(file, &levels, distances) || levels < 1 || levels > kMaxDetailLevels) {
    AppPrintf(&theApp, "Error reading Model Lod header!");
    return nullptr;
  }
  std::unique_ptr<ModelRecord> record = ReadModelRecord(file);
  if (!record) {
    AppPrintf(&theApp, "Error initializing Model file %s!", path.c_str());
    return nullptr;
  }
  auto model = std::make_unique<CModel>();
  model->lodCount = levels;
  // Each switch distance becomes a band lodMargin wide on both sides, stored squared. With the
  // margin at 5, a distance of 100 gives nearSquared 105 * 105 = 11025 and farSquared 95 * 95 =
  // 9025, so the near value is the larger one. Level 0 keeps its zeros.
  for (int i = 1; i < kMaxDetailLevels; ++i) {
    float distance = distances[i];
    model->nearSquared[i] = (distance + lodMargin) * (distance + lodMargin);
    model->farSquared[i] = (distance - lodMargin) * (distance - lodMargin);
  }

  MaterialSection section;
  if (!ReadMaterialSection(file, record->name, &section)) return nullptr;
  for (const PolygonRecord& p : record->shadow.polygons) {
    if (p.material >= section.materials.size()) {
      AppPrintf(&theApp, "Error initializing Model file %s!", path.c_str());
      return nullptr;
    }
  }

  MeshLimits limits{record->componentCount, static_cast<int>(section.materials.size())};
  for (int level = 0; level < levels; ++level) {
    std::vector<std::unique_ptr<MeshRecord>> meshes;
    int count = 0;
    LoadModelComponents(file, limits, &meshes, &count);
    if (count < 0) return nullptr;
    std::vector<MeshRecord*>& table = model->meshTables[level];
    // Indexed by component id, not by position in the file; ids without a mesh at this level stay
    // null.
    table.assign(static_cast<size_t>(record->componentCount), nullptr);
    for (auto& mesh : meshes) {
      PrepareMesh(mesh.get());
      // The table borrows the pointer before ownership moves to model->meshes; moving the
      // unique_ptr doesn't move the mesh, so the pointer stays good.
      table[static_cast<size_t>(mesh->componentId)] = mesh.get();
      model->meshes.push_back(std::move(mesh));
    }
  }
  file.Close();

  // Read and checked whole: only now does the library change.
  record->id = nextModelId;
  // Converted once, here, because the record is shared by everything that uses the model: 90
  // becomes about 1.5708.
  for (float& angle : record->startAngles) angle *= kDegreesToRadians;
  model->materialsNeeded = MaterialsNeeded(*record, model->meshes);
  model->record = std::move(record);
  // Textures are activated only now, so a file rejected above leaves no texture counts behind.
  model->materialLists = BuildMaterialList(std::move(section.materials), section.textureNames, section.listName);
  CModel* added = model.release();
  // With no models loaded, tail is the head node itself, so the first model is appended like any
  // other.
  tail->next = added;
  tail = added;
  ++nextModelId;
  ++modelCount;
  GrowScratch(*added);
  return added;
}

// The scratch arrays follow the largest mesh of any level: a coarser level is drawn
// through them too.
void CModelLibrary::GrowScratch(const CModel& model) {
  int polygons = 0;
  int vertices = 0;
  for (const auto& mesh : model.meshes) {
    polygons = std::max(polygons, static_cast<int>(mesh->polygons.size()));
    vertices = std::max(vertices, static_cast<int>(mesh->vertices.size()));
  }
  if (vertices > maxVertices) {
    vertexScratch.assign(static_cast<size_t>(vertices), ScratchVertex{});
    maxVertices = static_cast<int16_t>(vertices);
  }
  if (polygons > maxPolygons) {
    // One pointer more than there are polygons, as entry 0 is not used: 40 polygons take 41. The
    // pointers are reset together with the records, whose storage may move when it grows.
    polygonQueue.assign(static_cast<size_t>(polygons) + 1, nullptr);
    polygonRecords.assign(static_cast<size_t>(polygons), PolygonQueueEntry{});
    maxPolygons = static_cast<int16_t>(polygons);
  }
}

MaterialList* CModelLibrary::BuildMaterialList(std::vector<Material> materials,
                                               const std::vector<std::string>& textureNames, const std::string& name) {
  auto* list = new MaterialList;
  list->materials = std::move(materials);
  list->count = static_cast<int>(list->materials.size());
  list->name = name;
  for (Material& m : list->materials) {
    // Texture numbers count from 1, so number 1 takes textureNames[0], and zero or less means the
    // material has no texture.
    if (m.textureNumber <= 0) continue;
    // Texture numbers were checked against the names when the list was read.
    const std::string& texture = textureNames[static_cast<size_t>(m.textureNumber - 1)];
    m.texture = ActivateTexture(texture.c_str());
    if (!m.texture) AppErrorf(&theApp, "Error reading activating texture %s!", texture.c_str());
  }
  return list;
}

// A null or empty name picks the first list on the model. Another name is looked up without regard
// to case, and read from the models folder only if the model doesn't have it yet; the new list
// then stays on the model for later calls.
MaterialList* CModelLibrary::LoadMaterials(CModel* model, const char* listName) {
  if (!model) return nullptr;
  MaterialList* list = model->materialLists;
  if (listName && *listName) {
    MaterialList* last = nullptr;
    // When nothing matches, last is left on the final list, where the new one is attached, or null
    // if the model has none.
    for (list = model->materialLists; list && _stricmp(list->name.c_str(), listName) != 0; list = list->next) last = list;
    if (!list) {
      CRefString path = FormatFileName(theApp.modelsFolder, listName, "mat");
      CDiskFile file;
      if (!file.Open(path, CDiskFile::kRead)) {
        AppErrorf(&theApp, "MaterialList File %s in model directory could not be opened!", path.c_str());
        return nullptr;
      }
      std::vector<Material> materials;
      std::vector<std::string> names, textureNames;
      int materialCount = 0, textureCount = 0;
      // A list shorter than the model's polygons need would leave them without one.
      if (!LoadMaterialFile(file, listName, &materials, &names, &textureNames, &materialCount, &textureCount) ||
          materialCount < model->materialsNeeded) {
        AppErrorf(&theApp, "materialList File  %s in model directory could not be initialized!", path.c_str());
        return nullptr;
      }
      list = BuildMaterialList(std::move(materials), textureNames, listName);
      (last ? last->next : model->materialLists) = list;
    }
  }
  if (!list) return nullptr;
  // Each successful call adds one use, to be given back by one ReleaseModel with the same list.
  ++list->useCount;
  for (Material& m : list->materials)
    if (m.texture) ++m.texture->refCount;
  return list;
}

void CModelLibrary::ReleaseList(MaterialList* list) {
  // Must come before the delete, since the materials hold the pointers to the texture items. A
  // null texture is ignored.
  for (Material& m : list->materials) DeactivateTexture(m.texture);
  delete list;
}

// The list must belong to this model; otherwise nothing is counted down and the answer is false.
// Neither LoadModel nor LoadMaterials raises the model's own useCount, so whoever holds a model
// has to count it before releasing it.
bool CModelLibrary::ReleaseModel(CModel* model, MaterialList* list) {
  if (!model) return false;
  // Pointing at the link rather than the list lets the first and later lists be unlinked the same
  // way.
  MaterialList** link = &model->materialLists;
  while (*link && *link != list) link = &(*link)->next;
  if (!list || !*link) {
    AppErrorf(&theApp, "Error deactivating texture for model %s!", model->record ? model->record->name : "");
    return false;
  }
  if (list->useCount-- == 1) {
    *link = list->next;
    ReleaseList(list);
  }
  if (model->useCount-- == 1) {
    CModel* before = &models;
    while (before->next && before->next != model) before = before->next;
    if (before->next == model) {
      before->next = model->next;
      // Without this the next LoadModel would append to a deleted model.
      if (tail == model) tail = before;
      --modelCount;
    }
    FreeModel(model);
  }
  return true;
}

void CModelLibrary::FreeModel(CModel* model) {
  while (MaterialList* list = model->materialLists) {
    model->materialLists = list->next;
    ReleaseList(list);
  }
  delete model;
}

// Goes from index to component id to the level's mesh table. An index or level out of range
// answers 0 with a null mesh, the same as a component without one, so callers test for below zero
// to detect a missing record.
int CModelLibrary::GetComponent(CModel* model, int level, int index, MeshRecord** mesh) {
  *mesh = nullptr;
  if (!model || !model->record) return -1;
  const ModelRecord& record = *model->record;
  if (index < 0 || index >= record.componentCount || level < 0 || level >= model->lodCount) return 0;
  int16_t id = record.components[static_cast<size_t>(index)].id;
  if (id < 0 || id >= record.componentCount) return 0;
  *mesh = model->meshTables[level][static_cast<size_t>(id)];
  return *mesh != nullptr;
}

TextureItem* CModelLibrary::ActivateTexture(const char* name) {
  TextureItem* last = nullptr;
  for (TextureItem* item = textures; item; item = item->next) {
    if (_stricmp(item->name.c_str(), name) == 0) {
      ++item->refCount;
      return item;
    }
    last = item;
  }
  auto* item = new TextureItem(name);
  (last ? last->next : textures) = item;
  return item;
}

bool CModelLibrary::DeactivateTexture(TextureItem* item) {
  if (!item) return false;
  // The count is already 0 when RemoveTexture runs, as its own test demands.
  if (item->refCount-- == 1) return RemoveTexture(item);
  return true;
}

bool CModelLibrary::RemoveTexture(TextureItem* item) {
  TextureItem** link = &textures;
  while (*link && *link != item) link = &(*link)->next;
  if (!*link) {
    AppPrintf(&theApp, "DeActivating inactive texture!");
    return false;
  }
  if (item->refCount != 0) {
    AppPrintf(&theApp, "Can't deactivate active texture item!");
    return false;
  }
  *link = item->next;
  item->ReleaseTexture();
  delete item;
  return true;
}

void CModelLibrary::FreeAll() {
  while (CModel* model = models.next) {
    models.next = model->next;
    // The textures go with the list below, whatever their counts.
    while (MaterialList* list = model->materialLists) {
      model->materialLists = list->next;
      delete list;
    }
    delete model;
  }
  tail = &models;
  modelCount = 0;
  // Swapping with an empty vector gives the memory back, which clear() need not do. The maxima
  // return to 0 so that the next model sizes the arrays afresh.
  std::vector<ScratchVertex>().swap(vertexScratch);
  std::vector<PolygonQueueEntry*>().swap(polygonQueue);
  std::vector<PolygonQueueEntry>().swap(polygonRecords);
  maxPolygons = 0;
  maxVertices = 0;
  while (TextureItem* item = textures) {
    textures = item->next;
    delete item;
  }
  // The head node is a member and can't be deleted, so its contents are emptied instead.
  // nextModelId is not reset, so ids go on rising.
  models.record.reset();
  models.meshes.clear();
  for (auto& table : models.meshTables) table.clear();
}
