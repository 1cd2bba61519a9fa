// The model library: each model database read once and shared by the objects that use
// it, with its meshes per level of detail and its material lists; the texture items
// shared by name across models; and the renderer's scratch arrays, sized to the
// largest mesh loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/D3DTexture.h"
#include "graphics/DataFile.h"
#include "host/windows.h"

constexpr int kMaxDetailLevels = 5;

struct MaterialList {
  std::vector<Material> materials;
  std::string name;
  int count = 0;
  MaterialList* next = nullptr;
  int16_t useCount = 0;
};

struct CModel {
  int16_t lodCount = 0;
  std::unique_ptr<ModelRecord> record;
  // Per level: one entry per component id, null where the component has no mesh there.
  std::vector<MeshRecord*> meshTables[kMaxDetailLevels];
  std::vector<std::unique_ptr<MeshRecord>> meshes;  // owns what the tables point at
  MaterialList* materialLists = nullptr;
  float nearSquared[kMaxDetailLevels] = {};
  float farSquared[kMaxDetailLevels] = {};
  int16_t useCount = 0;
  CModel* next = nullptr;
  int materialsNeeded = 0;  // one more than the highest material index the model draws with
};

// The renderer's scratch records: a transformed vertex and a polygon queue entry.
struct ScratchVertex {
  float x, y, z, w;
};
struct PolygonQueueEntry {
  int16_t polygon;
  uint8_t reversed;
  uint8_t clipCode;
  float depth;
};
static_assert(sizeof(ScratchVertex) == 16 && sizeof(PolygonQueueEntry) == 8, "the renderer's record sizes");

class CModelLibrary {
 public:
  CModelLibrary();
  ~CModelLibrary();
  CModelLibrary(const CModelLibrary&) = delete;
  CModelLibrary& operator=(const CModelLibrary&) = delete;

  CModel* LoadModel(const char* fileName);
  MaterialList* LoadMaterials(CModel* model, const char* listName);
  bool ReleaseModel(CModel* model, MaterialList* list);
  CModel* FindModel(const char* name);
  // -1 without a record; else whether the component at that index has a mesh there.
  int GetComponent(CModel* model, int level, int index, MeshRecord** mesh);
  TextureItem* ActivateTexture(const char* name);
  bool DeactivateTexture(TextureItem* item);
  bool RemoveTexture(TextureItem* item);
  void FreeAll();

  // The polygon normals: (b - a) x (c - a) of the first three vertices, unit length.
  static void PrepareMesh(MeshRecord* mesh);

  CModel models;  // the head node; the loaded models follow it
  CModel* tail = &models;
  int16_t modelCount = 0;
  int16_t nextModelId = 0;
  TextureItem* textures = nullptr;
  int16_t maxPolygons = 0;
  int16_t maxVertices = 0;
  HPALETTE palette = nullptr;  // stored by the world start-up
  float lodMargin = 5.0f;
  DWORD loadTime = 0;

  // The renderer's scratch arrays: a vertex per mesh vertex, the polygon queue's
  // pointers (entries 1..n) and its records.
  std::vector<ScratchVertex> vertexScratch;
  std::vector<PolygonQueueEntry*> polygonQueue;
  std::vector<PolygonQueueEntry> polygonRecords;

 private:
  MaterialList* BuildMaterialList(std::vector<Material> materials, const std::vector<std::string>& textureNames,
                                  const std::string& name);
  void ReleaseList(MaterialList* list);
  void FreeModel(CModel* model);
  void GrowScratch(const CModel& model);
};

extern CModelLibrary* theModelLibrary;
