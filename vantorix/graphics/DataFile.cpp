/*
 * Reads binary game data from an open CDiskFile into native structures and refuses a file or
 * record whose contents do not fit together. Bytes are fetched whole first and then decoded
 * through RecordBytes, where Has must accept an offset taken from the file before a getter uses
 * it. On success a reader leaves the file just past what it consumed, so the model functions have
 * to be called in the order the sections lie in the file. Meshes are checked against limits the
 * caller passes in, so the component and material counts must be known before LoadModelComponents
 * runs.
 */
#include "graphics/DataFile.h"

#include <cstring>

#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "shell/LittleEndian.h"

const char* const kDataFileExtensions[kDataFileKinds] = {"vka", "vkm", "vkp", "vkq", "bmp",
                                                         "txt", "pln", "pbn", "lst", "wav"};

namespace {

// Little-endian fields of a block read whole; every read is bounded by the block.
class RecordBytes {
 public:
  // Only the pointer is kept, so the buffer must outlive this view and must not be resized
  // meanwhile.
  RecordBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit RecordBytes(const std::vector<uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

  // Signs are tested first, so a negative offset from the file fails here instead of becoming a
  // huge unsigned value. Two non-negative longs cannot wrap when added as unsigned long.
  bool Has(long offset, long count) const {
    return offset >= 0 && count >= 0 && static_cast<unsigned long>(offset) + static_cast<unsigned long>(count) <= size_;
  }
  // The getters do no checking of their own: the caller must have passed the range through Has, or
  // be reading fixed places in a buffer of known size.
  uint8_t U8(size_t at) const { return data_[at]; }
  int16_t I16(size_t at) const { return static_cast<int16_t>(Le16(data_ + at)); }
  uint32_t U32(size_t at) const { return Le32(data_ + at); }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  float F32(size_t at) const {
    uint32_t bits = U32(at);
    float f;
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not allow.
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  CVector Vec(size_t at) const { return {F32(at), F32(at + 4), F32(at + 8)}; }
  // A name of `size` characters, not necessarily terminated, cut to fit `out`.
  void Name(size_t at, size_t size, char* out, size_t outSize) const {
    size_t n = 0;
    // The n + 1 test keeps one place for the terminator, so outSize must be at least 1. A
    // 32-character field gives at most 31 characters in a char[32] and all 32 in a char[33].
    while (n < size && n + 1 < outSize && data_[at + n]) {
      out[n] = static_cast<char>(data_[at + n]);
      ++n;
    }
    out[n] = 0;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// A short read counts as failure, but the bytes that did arrive have been consumed: the file
// position is not restored.
bool ReadExactly(CDiskFile& file, void* buffer, long count) {
  return count >= 0 && file.Read(buffer, static_cast<unsigned>(count)) == count;
}

// A failed position or length query gives 0, so callers treat the file as having nothing left.
long RemainingBytes(CDiskFile& file) {
  long at = file.Seek(0, CDiskFile::kFromCurrent);
  long length = file.Length();
  return at < 0 || length < at ? 0 : length - at;
}

const char* TypeName(int32_t type) {
  static const char* const names[] = {"InvalidType", "DB_directory", "ModelFileType", "ComponentFileType",
                                      "AnimationFileType"};
  // The table is indexed by the DataFileType value, so its order must follow the enum. The type
  // comes from a file, hence the range test before the lookup.
  return type >= 0 && type <= AnimationFileType ? names[type] : "UnknownType";
}

// A polygon at `at`: vertex count, flags, material, normal, then its index lists.
// Answers the bytes it takes, or 0 when it does not fit or an index is out of range.
long ParsePolygon(const RecordBytes& r, long at, const MeshRecord& mesh, const MeshLimits& limits,
                  PolygonRecord* p) {
  // The fixed 16 bytes must be present before the count and flags are read, because those decide
  // how long the rest is.
  if (!r.Has(at, 16)) return 0;
  p->vertexCount = r.I16(at);
  p->flags = r.U8(at + 2);
  p->material = r.U8(at + 3);
  if (p->vertexCount < 3 || p->material >= limits.materialCount) return 0;
  long n = p->vertexCount;
  // The size grows with the optional lists. A quad with both flags takes 16 + 8 for its vertices,
  // 8 for the second list and 8 + 2 for the texture coordinates and width, 42 bytes in all.
  long size = 16 + 2 * n;
  if (p->flags & kPolygonSecondList) size += 2 * n;
  if (p->flags & kPolygonTextured) size += 2 * n + 2;
  if (!r.Has(at, size)) return 0;
  // Copies n indexes starting at `from` and stops at the first one outside 0..bound-1. The size
  // check above has already covered the bytes, so only the values are tested here.
  auto list = [&](long from, long bound, std::vector<int16_t>* out) {
    out->resize(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
      int16_t index = r.I16(static_cast<size_t>(from + 2 * i));
      if (index < 0 || index >= bound) return false;
      (*out)[static_cast<size_t>(i)] = index;
    }
    return true;
  };
  long next = at + 16;
  // The bounds are the sizes of the mesh's tables, so those must be filled before any polygon is
  // parsed.
  if (!list(next, static_cast<long>(mesh.vertices.size()), &p->vertices)) return 0;
  next += 2 * n;
  if (p->flags & kPolygonSecondList) {
    if (!list(next, static_cast<long>(mesh.triples.size()), &p->second)) return 0;
    next += 2 * n;
  }
  if (p->flags & kPolygonTextured) {
    if (!list(next, static_cast<long>(mesh.texCoords.size()), &p->texCoords)) return 0;
    // The width sits directly behind the n texture indexes, which is the extra 2 bytes counted in
    // the size.
    p->textureWidth = r.I16(static_cast<size_t>(next + 2 * n));
  }
  return size;
}

}  // namespace

bool ReadDataFileHeader(CDiskFile& file, DataFileHeader* header) {
  uint8_t bytes[kDataFileHeaderSize];
  if (!ReadExactly(file, bytes, sizeof bytes)) return false;
  RecordBytes r(bytes, sizeof bytes);
  header->type = r.I32(0);
  r.Name(4, 32, header->name, sizeof header->name);
  // The three 16-bit fields end at byte 42 and the 32-bit stage starts at 44; the two bytes
  // between them are skipped.
  header->version.major = r.I16(36);
  header->version.minor = r.I16(38);
  header->version.revision = r.I16(40);
  header->version.stage = r.I32(44);
  return true;
}

int CompareVersion(const DataFileVersion& expected, const DataFileVersion& found) {
  const int32_t want[] = {expected.major, expected.minor, expected.revision, expected.stage};
  const int32_t have[] = {found.major, found.minor, found.revision, found.stage};
  // All four fields are searched for a lower one before any is tested for being higher, so a
  // single lower field decides the result. For 1.8.0 against an expected 1.7.0 the first loop
  // finds nothing and the second returns 1.
  for (int i = 0; i < 4; ++i)
    if (have[i] < want[i]) return -1;
  for (int i = 0; i < 4; ++i)
    if (have[i] > want[i]) return 1;
  return 0;
}

// Only an exact match of all four fields passes; a newer file is refused just like an older one.
bool CheckFileVersion(const char* fileName, const DataFileVersion& expected, const DataFileVersion& found) {
  switch (CompareVersion(expected, found)) {
    case -1:
      AppPrintf(&theApp, "Animation file %s version is ealier than the version expected for the game.", fileName);
      return false;
    case 1:
      AppPrintf(&theApp, "Animation file %s version is greater than the version expected for the game.", fileName);
      return false;
    default: return true;
  }
}

bool OpenModelDatabase(CDiskFile& file, const char* name, std::string* pathOut) {
  CRefString path = FormatFileName(theApp.modelsFolder, name, kDataFileExtensions[kModelDatabase]);
  // The path is stored before the open is attempted, so the caller has it even when this fails.
  if (pathOut) *pathOut = path.c_str();
  if (!file.Open(path, CDiskFile::kRead)) {
    AppPrintf(&theApp, "Model file %s could not be opened!", path.c_str());
    return false;
  }
  DataFileHeader header;
  // A header that is too short takes the same branch and message as a directory file. Each failure
  // after the open closes the file, so on false the caller has nothing to close.
  if (!ReadDataFileHeader(file, &header) || header.type == DB_directory) {
    file.Close();
    AppPrintf(&theApp, "Wrong Type in file %s. Expected database file - found DB directory.", path.c_str());
    return false;
  }
  if (CompareVersion(kModelDatabaseVersion, header.version) != 0) {
    file.Close();
    AppPrintf(&theApp, "Wrong Version in model file %s.", path.c_str());
    return false;
  }
  return true;
}

// `target` and `argument` are passed to the reader untouched, and whatever it returns becomes the
// result. A null can therefore come from the reader as well as from a failed check.
void* OpenAnimationFile(const char* name, void* target, int argument, AnimationBodyReader reader) {
  CRefString path = FormatFileName(theApp.animDataFolder, name, kDataFileExtensions[kAnimationFile]);
  CDiskFile file;
  if (!file.Open(path, CDiskFile::kRead)) {
    AppPrintf(&theApp, "Animation file %s could not be opened!", path.c_str());
    return nullptr;
  }
  void* result = nullptr;
  DataFileHeader header;
  // The checks form one chain so that each outcome, including a successful read, reaches the
  // single Close below.
  if (!ReadDataFileHeader(file, &header)) {
    AppPrintf(&theApp, "Error reading Animation file header!");
  } else if (header.type != AnimationFileType) {
    AppPrintf(&theApp, "Error: %s expected - %s encountered!", TypeName(AnimationFileType), TypeName(header.type));
  } else if (CheckFileVersion(path, kAnimationFileVersion, header.version)) {
    result = reader(file, target, argument, name);
  }
  file.Close();
  return result;
}

bool ReadLodHeader(CDiskFile& file, int16_t* count, float distances[5]) {
  uint8_t bytes[22];
  if (!ReadExactly(file, bytes, sizeof bytes)) return false;
  RecordBytes r(bytes, sizeof bytes);
  *count = r.I16(0);
  // The floats start at byte 2, directly behind the count, at 2, 6, 10, 14 and 18, which makes up
  // the 22 bytes.
  for (size_t i = 0; i < 5; ++i) distances[i] = r.F32(2 + 4 * i);
  return true;
}

std::vector<uint8_t> ReadSizedRecord(CDiskFile& file, int32_t* length) {
  uint8_t head[4];
  *length = 0;
  if (!ReadExactly(file, head, 4)) return {};
  // The length is signed, so a damaged value may be negative. It is stored for the caller even
  // when the record is then refused.
  int32_t total = RecordBytes(head, 4).I32(0);
  *length = total;
  // The length comes from the file: the memory for it is taken only once it is there.
  if (total < 4 || total - 4 > RemainingBytes(file)) return {};
  std::vector<uint8_t> block(static_cast<size_t>(total));
  // The length field is put back at the front because the offsets inside a record count from it. A
  // total of 4 gives a block holding nothing else, which the parsers reject as too short.
  std::memcpy(block.data(), head, 4);
  if (!ReadExactly(file, block.data() + 4, total - 4)) return {};
  return block;
}

// Model record: length +0, id +4, name +6, component count +38, start angles +84,
// shadow description offset +96, component header offsets from +98.
std::unique_ptr<ModelRecord> ParseModelRecord(const std::vector<uint8_t>& bytes) {
  RecordBytes r(bytes);
  // The fixed part ends at 98, just after the shadow offset at 96, so the fixed fields below need
  // no further check.
  if (!r.Has(0, 98)) return nullptr;
  auto m = std::make_unique<ModelRecord>();
  m->length = r.U32(0);
  m->id = r.I16(4);
  r.Name(6, 32, m->name, sizeof m->name);
  m->componentCount = r.I16(38);
  for (int i = 0; i < 3; ++i) m->startAngles[i] = r.F32(84 + 4 * static_cast<size_t>(i));
  // The count is tested for sign before it sizes the vector. Three components need the six bytes
  // from 98 to 103 for their offsets.
  if (m->componentCount < 0 || !r.Has(98, 2L * m->componentCount)) return nullptr;
  m->components.resize(static_cast<size_t>(m->componentCount));
  for (int i = 0; i < m->componentCount; ++i) {
    long at = r.I16(98 + 2 * static_cast<size_t>(i));
    // The fixed part of a component is 32 bytes: two 16-bit fields, three offsets, three scales
    // and one 32-bit word. A negative offset fails here too.
    if (!r.Has(at, 32)) return nullptr;
    ComponentHeader& c = m->components[static_cast<size_t>(i)];
    c.id = r.I16(static_cast<size_t>(at));
    c.linkCount = r.I16(static_cast<size_t>(at + 2));
    for (int k = 0; k < 3; ++k) {
      c.offset[k] = r.F32(static_cast<size_t>(at + 4 + 4 * k));
      c.scale[k] = r.F32(static_cast<size_t>(at + 16 + 4 * k));
    }
    c.word = r.I32(static_cast<size_t>(at + 28));
    // The link ids follow the fixed part directly, so their room can only be checked once
    // linkCount is known.
    if (c.linkCount < 0 || !r.Has(at + 32, 2L * c.linkCount)) return nullptr;
    for (int k = 0; k < c.linkCount; ++k) c.links.push_back(r.I16(static_cast<size_t>(at + 32 + 2 * k)));
  }
  // Shadow description: polygon count +0, vertex count +2, vertex table offset +4 and
  // component id table offset +6 (both from its start), 24-byte polygons from +8.
  long shadow = r.I16(96);
  // An offset of 0 means the model has no shadow; hasShadow stays false and the record is still
  // valid.
  if (shadow == 0) return m;
  if (!r.Has(shadow, 8)) return nullptr;
  int16_t polygons = r.I16(static_cast<size_t>(shadow));
  int16_t vertices = r.I16(static_cast<size_t>(shadow + 2));
  long vertexTable = shadow + r.I16(static_cast<size_t>(shadow + 4));
  long idTable = shadow + r.I16(static_cast<size_t>(shadow + 6));
  // All three tables are checked before anything is copied, so the loops below can use the getters
  // without checks.
  if (polygons < 0 || vertices < 0 || !r.Has(shadow + 8, 24L * polygons) || !r.Has(vertexTable, 12L * vertices) ||
      !r.Has(idTable, 2L * vertices))
    return nullptr;
  m->hasShadow = true;
  for (int i = 0; i < vertices; ++i) {
    m->shadow.vertices.push_back(r.Vec(static_cast<size_t>(vertexTable + 12 * i)));
    m->shadow.componentIds.push_back(r.I16(static_cast<size_t>(idTable + 2 * i)));
  }
  for (int i = 0; i < polygons; ++i) {
    size_t at = static_cast<size_t>(shadow + 8 + 24 * i);
    PolygonRecord p;
    p.vertexCount = r.I16(at);
    p.flags = r.U8(at + 2);
    p.material = r.U8(at + 3);
    p.normal = r.Vec(at + 4);
    // A 24-byte polygon has 16 fixed bytes and room for four 16-bit indexes, so 4 is the upper
    // limit. A triangle leaves its last two bytes unused.
    if (p.vertexCount < 3 || p.vertexCount > 4) return nullptr;
    for (int k = 0; k < p.vertexCount; ++k) {
      int16_t index = r.I16(at + 16 + 2 * static_cast<size_t>(k));
      if (index < 0 || index >= vertices) return nullptr;
      p.vertices.push_back(index);
    }
    m->shadow.polygons.push_back(std::move(p));
  }
  return m;
}

std::unique_ptr<ModelRecord> ReadModelRecord(CDiskFile& file) {
  int32_t length = 0;
  std::vector<uint8_t> bytes = ReadSizedRecord(file, &length);
  // An empty block stands for a failed read, since a successful one holds at least its 4 length
  // bytes.
  if (bytes.empty()) return nullptr;
  return ParseModelRecord(bytes);
}

// Mesh record: length +0, component id +4, polygon, vertex, second-table and
// texture-coordinate counts +6 to +12, flags +14, vertex table offset +32, polygon
// offsets from +34; the second table and the coordinates follow the vertices.
std::unique_ptr<MeshRecord> ParseMeshRecord(const std::vector<uint8_t>& bytes, const MeshLimits& limits) {
  RecordBytes r(bytes);
  if (!r.Has(0, 34)) return nullptr;
  auto mesh = std::make_unique<MeshRecord>();
  mesh->length = r.U32(0);
  mesh->componentId = r.I16(4);
  int16_t polygons = r.I16(6);
  int16_t vertices = r.I16(8);
  int16_t triples = r.I16(10);
  int16_t pairs = r.I16(12);
  mesh->flags = r.I16(14);
  long vertexTable = r.I16(32);
  if (mesh->componentId < 0 || mesh->componentId >= limits.componentCount) return nullptr;
  if (polygons < 0 || vertices < 0 || triples < 0 || pairs < 0 || !r.Has(34, 2L * polygons)) return nullptr;
  // The tables lie back to back. With the vertex table at 100, 8 vertices put the triples at 196,
  // and 6 triples put the pairs at 268.
  long tripleTable = vertexTable + 12L * vertices;
  long pairTable = tripleTable + 12L * triples;
  // One check over the whole span from the first vertex to the last pair covers all three tables,
  // and it refuses a negative vertexTable.
  if (!r.Has(vertexTable, pairTable + 8L * pairs - vertexTable)) return nullptr;
  for (int i = 0; i < vertices; ++i) mesh->vertices.push_back(r.Vec(static_cast<size_t>(vertexTable + 12 * i)));
  for (int i = 0; i < triples; ++i) mesh->triples.push_back(r.Vec(static_cast<size_t>(tripleTable + 12 * i)));
  for (int i = 0; i < pairs; ++i)
    mesh->texCoords.push_back({r.F32(static_cast<size_t>(pairTable + 8 * i)), r.F32(static_cast<size_t>(pairTable + 8 * i + 4))});
  mesh->polygons.resize(static_cast<size_t>(polygons));
  for (int i = 0; i < polygons; ++i) {
    long at = r.I16(34 + 2 * static_cast<size_t>(i));
    // The vertices, triples and coordinates are already loaded, as ParsePolygon takes its index
    // bounds from their sizes. One bad polygon discards the whole mesh.
    if (!ParsePolygon(r, at, *mesh, limits, &mesh->polygons[static_cast<size_t>(i)])) return nullptr;
  }
  return mesh;
}

int LoadModelComponents(CDiskFile& file, const MeshLimits& limits, std::vector<std::unique_ptr<MeshRecord>>* meshes,
                        int* count) {
  uint8_t head[8];
  meshes->clear();
  *count = -1;
  if (!ReadExactly(file, head, 8)) {
    AppErrorf(&theApp, "Read error loading component file record count!");
    return 0;
  }
  RecordBytes h(head, 8);
  int32_t records = h.I32(0);
  int32_t totalBytes = h.I32(4);
  // The id of the last good record, named in the error message; it is still 0 if the very first
  // record fails.
  int lastId = 0;
  uint16_t read = 0;
  int64_t sum = 0;
  for (int32_t i = 0; i < records; ++i) {
    int32_t length = 0;
    std::vector<uint8_t> bytes = ReadSizedRecord(file, &length);
    std::unique_ptr<MeshRecord> mesh = bytes.empty() ? nullptr : ParseMeshRecord(bytes, limits);
    if (!mesh) {
      AppErrorf(&theApp, "Read error loading ModelComponents\n Last component read %d!", lastId);
      meshes->clear();
      return 0;
    }
    lastId = mesh->componentId;
    sum += length;
    ++read;
    meshes->push_back(std::move(mesh));
  }
  // The byte total counts each record's full length, its own 4 length bytes included, but not this
  // 8-byte head: records of 120 and 80 bytes must give 200. The sum is 64 bits wide so that adding
  // lengths cannot overflow.
  if (sum != totalBytes || read != static_cast<uint16_t>(records)) {
    AppErrorf(&theApp,
              "Component file totals error.\nRecord count expected: %d  found %d\nBytes expected: %d found %d!",
              records, static_cast<int>(read), totalBytes, static_cast<int>(sum));
    meshes->clear();
    return 0;
  }
  *count = read;
  return totalBytes;
}

// Material section: uint8 count, the list's 16-character name, the materials' names,
// their 22-byte records, int16 texture count and the 16-character texture names.
bool ReadMaterialSection(CDiskFile& file, const char* modelName, MaterialSection* section) {
  uint8_t count = 0;
  if (!ReadExactly(file, &count, 1)) {
    AppErrorf(&theApp, "Error reading Material List count for model %s!", modelName);
    return false;
  }
  uint8_t name[kMaterialNameSize];
  if (!ReadExactly(file, name, sizeof name)) {
    AppErrorf(&theApp, "Error reading material file name for model %s!", modelName);
    return false;
  }
  char text[kMaterialNameSize + 1];
  RecordBytes(name, sizeof name).Name(0, kMaterialNameSize, text, sizeof text);
  section->listName = text;
  // The materials' names are read only to move past them to the records; they are not stored in
  // the section.
  std::vector<uint8_t> names(static_cast<size_t>(count) * kMaterialNameSize);
  if (!ReadExactly(file, names.data(), static_cast<long>(names.size()))) {
    AppErrorf(&theApp, "Error reading Material names for model %s!", modelName);
    return false;
  }
  std::vector<uint8_t> records(static_cast<size_t>(count) * kMaterialRecordSize);
  uint8_t textureCount[2];
  // The texture count lies behind the records but is needed to check them, so it is read first. If
  // the records fall short, the count is not attempted and the materials' message is the one
  // given.
  bool haveRecords = ReadExactly(file, records.data(), static_cast<long>(records.size()));
  bool haveCount = haveRecords && ReadExactly(file, textureCount, 2);
  int16_t textures = haveCount ? RecordBytes(textureCount, 2).I16(0) : 0;
  section->materials.assign(count, Material{});
  RecordBytes r(records);
  for (size_t i = 0; haveRecords && i < count; ++i) {
    Material& m = section->materials[i];
    size_t at = i * kMaterialRecordSize;
    m.colour = r.I32(at);
    m.ambient = r.F32(at + 4);
    m.diffuse = r.F32(at + 8);
    m.emittance = r.F32(at + 12);
    // The number is 1-based, so with 3 textures the values 0 to 3 pass and 4 fails. A negative
    // back face passes, as it means one-sided.
    m.textureNumber = r.I32(at + 16);
    m.backFace = r.I16(at + 20);
    // Texture numbers and back faces index tables of this section.
    if (m.textureNumber < 0 || (haveCount && m.textureNumber > textures) || m.backFace >= count) haveRecords = false;
  }
  // haveRecords is false here either because the read fell short or because the loop above met a
  // bad index.
  if (!haveRecords) {
    AppErrorf(&theApp, "Error reading Materials for model %s!", modelName);
    return false;
  }
  if (!haveCount || textures < 0) {
    AppErrorf(&theApp, "Error reading texture count for model %s!", modelName);
    return false;
  }
  // The count is known not to be negative by now, so the cast cannot turn it into a huge size.
  std::vector<uint8_t> textureNames(static_cast<size_t>(textures) * kMaterialNameSize);
  if (!ReadExactly(file, textureNames.data(), static_cast<long>(textureNames.size()))) {
    AppErrorf(&theApp, "Error reading texture names for model %s!", modelName);
    return false;
  }
  RecordBytes t(textureNames);
  for (int i = 0; i < textures; ++i) {
    t.Name(static_cast<size_t>(i) * kMaterialNameSize, kMaterialNameSize, text, sizeof text - 1);
    section->textureNames.push_back(text);
  }
  return true;
}
