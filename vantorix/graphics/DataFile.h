// The binary data files' 48-byte header and its version checks, the model database
// (level-of-detail header, model record, material section, one component section per
// level) read into native records, and the text material lists (".mat"). Every count,
// offset and index a file gives is checked against what was read before it is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Vector.h"

class CDiskFile;
class TextureItem;

// ---- the header and the file kinds

enum DataFileType : int32_t {
  InvalidType = 0,
  DB_directory = 1,
  ModelFileType = 2,
  ComponentFileType = 3,
  AnimationFileType = 4,
};

enum DataFileKind { kAnimationFile, kModelDatabase, kPaletteFile, kVkqFile, kBitmapFile, kTextFile,
                    kPlanSource, kCompiledPlan, kListFile, kWaveFile, kDataFileKinds };
// "vka", "vkm", "vkp", "vkq", "bmp", "txt", "pln", "pbn", "lst", "wav".
extern const char* const kDataFileExtensions[kDataFileKinds];

struct DataFileVersion {
  int16_t major = 0;
  int16_t minor = 0;
  int16_t revision = 0;
  int32_t stage = 0;  // 0 Developmental, 1 Alpha, 2 Beta, 3 Release
};

struct DataFileHeader {
  int32_t type = InvalidType;
  char name[32] = {};  // at most 31 characters, terminated
  DataFileVersion version;
};

constexpr int kDataFileHeaderSize = 48;
constexpr DataFileVersion kModelDatabaseVersion = {1, 7, 0, 0};
constexpr DataFileVersion kAnimationFileVersion = {1, 1, 0, 0};

bool ReadDataFileHeader(CDiskFile& file, DataFileHeader* header);
// -1 when a field of the file is below the expected one (major, minor, revision,
// stage in turn), else 1 when one is above, else 0: 2.0.0 against 1.7.0 gives -1.
int CompareVersion(const DataFileVersion& expected, const DataFileVersion& found);
// The animation files' check: both differences are reported.
bool CheckFileVersion(const char* fileName, const DataFileVersion& expected, const DataFileVersion& found);
// Opens "<model folder>\<name>.vkm" and checks its header; the file is left after it.
// The path opened is stored in *path when given.
bool OpenModelDatabase(CDiskFile& file, const char* name, std::string* path = nullptr);

using AnimationBodyReader = void* (*)(CDiskFile& file, void* target, int argument, const char* name);
// Opens "<animation folder>\<name>.vka", checks its header and hands the open file to
// the reader; null when a check fails. The file is closed in every case.
void* OpenAnimationFile(const char* name, void* target, int argument, AnimationBodyReader reader);

// The level-of-detail header: int16 count of levels, 5 floats of switch distances.
bool ReadLodHeader(CDiskFile& file, int16_t* count, float distances[5]);

// int32 total length (with its own 4 bytes), then the rest: read whole when the length
// is at least 4 and the file holds it; empty otherwise.
std::vector<uint8_t> ReadSizedRecord(CDiskFile& file, int32_t* length);

// ---- the model record

struct ComponentHeader {
  int16_t id = 0;
  int16_t linkCount = 0;
  float offset[3] = {};
  float scale[3] = {};
  int32_t word = 0;
  std::vector<int16_t> links;  // the neighbours' component ids
};

// The fixed 24-byte shadow polygon and the polygon of a mesh share one record.
struct PolygonRecord {
  int16_t vertexCount = 0;
  uint8_t flags = 0;  // kPolygonSecondList, kPolygonTextured
  uint8_t material = 0;
  CVector normal;
  std::vector<int16_t> vertices;
  std::vector<int16_t> second;    // with kPolygonSecondList: into the mesh's second table
  std::vector<int16_t> texCoords;  // with kPolygonTextured: into the texture coordinates
  int16_t textureWidth = 0;
};
constexpr uint8_t kPolygonSecondList = 0x10;
constexpr uint8_t kPolygonTextured = 0x20;

struct ShadowDescription {
  std::vector<CVector> vertices;      // in the frame of each vertex's component
  std::vector<int16_t> componentIds;  // one per vertex
  std::vector<PolygonRecord> polygons;
};

struct ModelRecord {
  uint32_t length = 0;
  int16_t id = 0;
  char name[33] = {};
  int16_t componentCount = 0;
  float startAngles[3] = {};  // about Z, X and Y; degrees in the file, radians once loaded
  std::vector<ComponentHeader> components;  // by component index, from the offset table
  bool hasShadow = false;
  ShadowDescription shadow;
};

// Reads and checks a model record; null when there is none or it is malformed.
std::unique_ptr<ModelRecord> ReadModelRecord(CDiskFile& file);
// The record from its bytes (the first 4 the length); null when any offset, count or
// link list lies outside it.
std::unique_ptr<ModelRecord> ParseModelRecord(const std::vector<uint8_t>& bytes);

// ---- meshes

struct TexCoord {
  float u = 0;
  float v = 0;
};

struct MeshRecord {
  uint32_t length = 0;
  int16_t componentId = 0;
  int16_t flags = 0;  // kMeshSorted
  std::vector<CVector> vertices;
  std::vector<CVector> triples;  // the second table
  std::vector<TexCoord> texCoords;
  std::vector<PolygonRecord> polygons;
};
constexpr int16_t kMeshSorted = 0x20;  // the polygon queue is sorted by depth

// What a mesh's indexes are checked against.
struct MeshLimits {
  int componentCount = 0;
  int materialCount = 0;
};

// A mesh from its record bytes; null when an offset, count or index is out of range,
// a polygon has fewer than 3 vertices or the component id is not below the count.
std::unique_ptr<MeshRecord> ParseMeshRecord(const std::vector<uint8_t>& bytes, const MeshLimits& limits);
// One level's component section: the total bytes, with the records read in *count;
// a damaged one ends the program, answers 0 and sets *count to -1.
int LoadModelComponents(CDiskFile& file, const MeshLimits& limits, std::vector<std::unique_ptr<MeshRecord>>* meshes,
                        int* count);

// ---- materials

struct Material {
  int32_t colour = 0;  // a palette index, or red, green and blue in the low three bytes
  float ambient = 0;
  float diffuse = 0;
  float emittance = 0;
  int32_t textureNumber = 0;  // 1-based into the list's texture names, 0 none
  int16_t backFace = -1;      // negative: one-sided
  TextureItem* texture = nullptr;  // made by the model library from the texture number
};

constexpr int kMaterialRecordSize = 22;
constexpr int kMaterialNameSize = 16;
constexpr int kMaxMaterials = 255;

struct MaterialSection {
  std::string listName;
  std::vector<Material> materials;
  std::vector<std::string> textureNames;
};

// A model database's material section; ends the program with the message of the read
// that fell short or made no sense (the model's name in it) and answers false.
bool ReadMaterialSection(CDiskFile& file, const char* modelName, MaterialSection* section);

// A text material list: every problem is reported and makes the result false.
bool LoadMaterialFile(CDiskFile& file, const char* listName, std::vector<Material>* materials,
                      std::vector<std::string>* materialNames, std::vector<std::string>* textureNames,
                      int* materialCount, int* textureCount);
