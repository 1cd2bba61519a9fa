// Model databases ("vkm": the 48-byte data file header, the level-of-detail header,
// the model record, the material section and one component section per level) and
// text material lists (".mat"), encoded field by field. Models.cpp writes the sample
// models with them; tests build their fixtures from the same encoders.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/vantorix/DataSet.h"
#include "tools/vantorix/PlanFormat.h"

namespace vxdata {

struct V3 {
  float x = 0, y = 0, z = 0;
};

struct HeaderSpec {
  int32_t type = 2;  // ModelFileType
  std::string name;
  int16_t major = 1, minor = 7, revision = 0;
  int32_t stage = 0;
};

inline std::string EncodeDataFileHeader(const HeaderSpec& h) {
  Bytes b;
  b.I32(h.type).Name(h.name, 32).I16(h.major).I16(h.minor).I16(h.revision).U16(0).I32(h.stage);
  return b.str();
}

struct PolygonSpec {
  std::vector<int16_t> vertices;
  uint8_t material = 0;
  uint8_t flags = 0;  // 0x10 a second index list, 0x20 texture coordinates
  std::vector<int16_t> second;
  std::vector<int16_t> texCoords;
  int16_t textureWidth = 0;
};

// A mesh record: one component at one level of detail.
struct MeshSpec {
  int16_t componentId = 0;
  int16_t flags = 0;  // 0x20 sorted
  std::vector<V3> vertices;
  std::vector<V3> triples;
  std::vector<std::pair<float, float>> texCoords;
  std::vector<PolygonSpec> polygons;
};

inline std::string EncodePolygon(const PolygonSpec& p) {
  Bytes b;
  b.I16(static_cast<int16_t>(p.vertices.size())).U8(p.flags).U8(p.material).F32(0).F32(0).F32(0);
  for (int16_t v : p.vertices) b.I16(v);
  if (p.flags & 0x10)
    for (int16_t v : p.second) b.I16(v);
  if (p.flags & 0x20) {
    for (int16_t v : p.texCoords) b.I16(v);
    b.I16(p.textureWidth);
  }
  return b.str();
}

// Length +0, component id +4, the four counts +6..+12, flags +14, the vertex table's
// offset +32, the polygon offsets from +34; polygons, then the three tables.
inline std::string EncodeMesh(const MeshSpec& m) {
  std::vector<std::string> polygons;
  for (const PolygonSpec& p : m.polygons) polygons.push_back(EncodePolygon(p));
  size_t at = 34 + 2 * polygons.size();
  std::vector<size_t> offsets;
  for (const std::string& p : polygons) {
    offsets.push_back(at);
    at += p.size();
  }
  size_t vertexTable = at;
  size_t length = vertexTable + 12 * (m.vertices.size() + m.triples.size()) + 8 * m.texCoords.size();
  if (vertexTable > 0x7fff) throw std::runtime_error("mesh record too large for its offsets");
  Bytes b;
  b.U32(static_cast<uint32_t>(length)).I16(m.componentId).I16(static_cast<int16_t>(m.polygons.size()));
  b.I16(static_cast<int16_t>(m.vertices.size())).I16(static_cast<int16_t>(m.triples.size()));
  b.I16(static_cast<int16_t>(m.texCoords.size())).I16(m.flags);
  b.Name("", 16).I16(static_cast<int16_t>(vertexTable));
  for (size_t o : offsets) b.I16(static_cast<int16_t>(o));
  for (const std::string& p : polygons) b.Text(p);
  for (const V3& v : m.vertices) b.F32(v.x).F32(v.y).F32(v.z);
  for (const V3& v : m.triples) b.F32(v.x).F32(v.y).F32(v.z);
  for (const auto& t : m.texCoords) b.F32(t.first).F32(t.second);
  return b.str();
}

struct ComponentSpec {
  int16_t id = 0;
  V3 offset;  // from the neighbour towards the root
  V3 scale{1, 1, 1};
  int32_t word = 0;
  std::vector<int16_t> links;  // neighbours' ids
};

struct ShadowSpec {
  std::vector<V3> vertices;
  std::vector<int16_t> componentIds;
  std::vector<PolygonSpec> polygons;  // 3 or 4 vertices
};

struct MaterialSpec {
  std::string name;
  int32_t colour = 0;
  float ambient = 0.25f, diffuse = 0.7f, emittance = 0.0f;
  int32_t texture = 0;  // 1-based into the texture names
  int16_t backFace = -1;
};

struct ModelSpec {
  HeaderSpec header;
  std::string name;  // the record's name: the key the library finds it by
  int16_t id = 0;
  V3 startAngles;    // about Z, X and Y, in degrees
  std::vector<ComponentSpec> components;
  bool hasShadow = false;
  ShadowSpec shadow;
  std::string listName;
  std::vector<MaterialSpec> materials;
  std::vector<std::string> textures;
  float distances[5] = {};  // level switch distances; entry 0 unused
  std::vector<std::vector<MeshSpec>> levels;
};

inline std::string EncodeLodHeader(int16_t count, const float distances[5]) {
  Bytes b;
  b.I16(count);
  for (int i = 0; i < 5; ++i) b.F32(distances[i]);
  return b.str();
}

// Id +4, name +6, component count +38, start angles +84, the shadow description's
// offset +96, component header offsets from +98; headers, then the shadow.
inline std::string EncodeModelRecord(const ModelSpec& m) {
  std::vector<std::string> headers;
  for (const ComponentSpec& c : m.components) {
    Bytes h;
    h.I16(c.id).I16(static_cast<int16_t>(c.links.size()));
    h.F32(c.offset.x).F32(c.offset.y).F32(c.offset.z).F32(c.scale.x).F32(c.scale.y).F32(c.scale.z).I32(c.word);
    for (int16_t l : c.links) h.I16(l);
    headers.push_back(h.str());
  }
  size_t at = 98 + 2 * headers.size();
  std::vector<size_t> offsets;
  for (const std::string& h : headers) {
    offsets.push_back(at);
    at += h.size();
  }
  Bytes shadow;
  if (m.hasShadow) {
    const ShadowSpec& s = m.shadow;
    size_t vertexTable = 8 + 24 * s.polygons.size();
    size_t idTable = vertexTable + 12 * s.vertices.size();
    shadow.I16(static_cast<int16_t>(s.polygons.size())).I16(static_cast<int16_t>(s.vertices.size()));
    shadow.I16(static_cast<int16_t>(vertexTable)).I16(static_cast<int16_t>(idTable));
    for (const PolygonSpec& p : s.polygons) {
      shadow.I16(static_cast<int16_t>(p.vertices.size())).U8(p.flags).U8(p.material).F32(0).F32(0).F32(0);
      for (size_t k = 0; k < 4; ++k) shadow.I16(k < p.vertices.size() ? p.vertices[k] : 0);
    }
    for (const V3& v : s.vertices) shadow.F32(v.x).F32(v.y).F32(v.z);
    for (int16_t id : s.componentIds) shadow.I16(id);
  }
  size_t shadowAt = m.hasShadow ? at : 0;
  size_t length = at + shadow.size();
  if (length > 0x7fff) throw std::runtime_error("model record too large for its offsets");
  Bytes b;
  b.U32(static_cast<uint32_t>(length)).I16(m.id).Name(m.name, 32).I16(static_cast<int16_t>(m.components.size()));
  b.Name("", 44).F32(m.startAngles.x).F32(m.startAngles.y).F32(m.startAngles.z).I16(static_cast<int16_t>(shadowAt));
  for (size_t o : offsets) b.I16(static_cast<int16_t>(o));
  for (const std::string& h : headers) b.Text(h);
  b.Append(shadow);
  return b.str();
}

inline std::string EncodeMaterialSection(const ModelSpec& m) {
  Bytes b;
  b.U8(static_cast<uint32_t>(m.materials.size())).Name(m.listName, 16);
  for (const MaterialSpec& x : m.materials) b.Name(x.name, 16);
  for (const MaterialSpec& x : m.materials)
    b.I32(x.colour).F32(x.ambient).F32(x.diffuse).F32(x.emittance).I32(x.texture).I16(x.backFace);
  b.I16(static_cast<int16_t>(m.textures.size()));
  for (const std::string& t : m.textures) b.Name(t.substr(0, 15), 16);
  return b.str();
}

// A component section; the count and the total may be given to make a damaged one.
inline std::string EncodeComponentSection(const std::vector<std::string>& records, int64_t count = -1,
                                          int64_t totalBytes = -1) {
  size_t sum = 0;
  for (const std::string& r : records) sum += r.size();
  Bytes b;
  b.I32(static_cast<int32_t>(count < 0 ? static_cast<int64_t>(records.size()) : count));
  b.I32(static_cast<int32_t>(totalBytes < 0 ? static_cast<int64_t>(sum) : totalBytes));
  for (const std::string& r : records) b.Text(r);
  return b.str();
}

inline std::vector<std::string> EncodeMeshes(const std::vector<MeshSpec>& meshes) {
  std::vector<std::string> records;
  for (const MeshSpec& mesh : meshes) records.push_back(EncodeMesh(mesh));
  return records;
}

inline std::string EncodeModelDatabase(const ModelSpec& m) {
  std::string out = EncodeDataFileHeader(m.header) + EncodeLodHeader(static_cast<int16_t>(m.levels.size()), m.distances) +
                    EncodeModelRecord(m) + EncodeMaterialSection(m);
  for (const std::vector<MeshSpec>& level : m.levels) out += EncodeComponentSection(EncodeMeshes(level));
  return out;
}

// A ".mat" text: a comment, then per material its "newmtl", "Cp", "Ca", "Cd", "Ce"
// lines, "tx" with its texture and "bf" with its back face's name.
inline std::string MaterialFileText(const std::string& comment, const std::vector<MaterialSpec>& materials,
                                    const std::vector<std::string>& textures = {}) {
  std::vector<std::string> lines = {"# " + comment};
  auto number = [](float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
    return std::string(text);
  };
  for (const MaterialSpec& m : materials) {
    lines.push_back("newmtl " + m.name);
    lines.push_back("Cp " + std::to_string(m.colour));
    lines.push_back("Ca " + number(m.ambient));
    lines.push_back("Cd " + number(m.diffuse));
    lines.push_back("Ce " + number(m.emittance));
    if (m.texture > 0) lines.push_back("tx " + textures.at(static_cast<size_t>(m.texture - 1)));
    if (m.backFace >= 0) lines.push_back("bf " + materials.at(static_cast<size_t>(m.backFace)).name);
  }
  return Lines(lines);
}

// ---- shapes

inline V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 CrossOf(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float DotOf(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Turns each polygon so that (b - a) x (c - a) points away from `centre` (or towards
// it when `inward`).
inline void Orient(MeshSpec& m, V3 centre, bool inward = false) {
  for (PolygonSpec& p : m.polygons) {
    V3 a = m.vertices[static_cast<size_t>(p.vertices[0])];
    V3 b = m.vertices[static_cast<size_t>(p.vertices[1])];
    V3 c = m.vertices[static_cast<size_t>(p.vertices[2])];
    float side = DotOf(CrossOf(Sub(b, a), Sub(c, a)), Sub(a, centre));
    if ((side < 0) != inward) std::reverse(p.vertices.begin(), p.vertices.end());
  }
}

inline MeshSpec BoxMesh(int16_t id, V3 centre, V3 half, uint8_t material) {
  MeshSpec m;
  m.componentId = id;
  for (int i = 0; i < 8; ++i)
    m.vertices.push_back({centre.x + (i & 1 ? half.x : -half.x), centre.y + (i & 2 ? half.y : -half.y),
                          centre.z + (i & 4 ? half.z : -half.z)});
  for (auto q : std::vector<std::vector<int16_t>>{{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}})
    m.polygons.push_back({q, material});
  return m;
}

inline MeshSpec TetraMesh(int16_t id, V3 centre, float r, uint8_t material) {
  MeshSpec m;
  m.componentId = id;
  m.vertices = {{centre.x + r, centre.y + r, centre.z + r}, {centre.x + r, centre.y - r, centre.z - r},
                {centre.x - r, centre.y + r, centre.z - r}, {centre.x - r, centre.y - r, centre.z + r}};
  for (auto t : std::vector<std::vector<int16_t>>{{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}}) m.polygons.push_back({t, material});
  Orient(m, centre);
  return m;
}

// The bands `first` to `last` - 1 of an ellipsoid cut into `bands` latitude bands and
// `sides` longitudes; a band at a pole is a ring of triangles, the others quads.
inline MeshSpec EllipsoidBands(int16_t id, V3 axes, int bands, int sides, int first, int last, uint8_t material,
                               bool inward) {
  const float pi = 3.14159265f;
  MeshSpec m;
  m.componentId = id;
  std::vector<std::vector<int16_t>> rings;
  for (int r = first; r <= last; ++r) {
    float theta = pi * static_cast<float>(r) / static_cast<float>(bands);
    std::vector<int16_t> ring;
    int count = (r == 0 || r == bands) ? 1 : sides;
    for (int k = 0; k < count; ++k) {
      float phi = 2 * pi * static_cast<float>(k) / static_cast<float>(sides);
      ring.push_back(static_cast<int16_t>(m.vertices.size()));
      m.vertices.push_back({axes.x * std::sin(theta) * std::cos(phi), axes.y * std::sin(theta) * std::sin(phi),
                            axes.z * std::cos(theta)});
    }
    rings.push_back(ring);
  }
  for (size_t j = 0; j + 1 < rings.size(); ++j) {
    const auto& top = rings[j];
    const auto& bottom = rings[j + 1];
    for (int k = 0; k < sides; ++k) {
      int n = (k + 1) % sides;
      if (top.size() == 1) m.polygons.push_back({{top[0], bottom[static_cast<size_t>(n)], bottom[static_cast<size_t>(k)]}, material});
      else if (bottom.size() == 1) m.polygons.push_back({{top[static_cast<size_t>(k)], top[static_cast<size_t>(n)], bottom[0]}, material});
      else
        m.polygons.push_back({{top[static_cast<size_t>(k)], top[static_cast<size_t>(n)], bottom[static_cast<size_t>(n)],
                               bottom[static_cast<size_t>(k)]},
                              material});
    }
  }
  Orient(m, {}, inward);
  return m;
}

// ---- the sample models

inline const char* ModelsFolder() { return "Data\\Models\\Mdlshd"; }

// The drome: the inside of the field ellipsoid, roof (0), floor (1) and walls (2).
inline ModelSpec DromeModel() {
  ModelSpec m;
  m.name = m.header.name = m.listName = "Drome";
  const V3 axes{105.0f, 187.5f, 105.0f};
  const int bands = 22, sides = 24;
  m.components = {{0, {}, {1, 1, 1}, 0, {1, 2}}, {1, {}, {1, 1, 1}, 0, {0}}, {2, {}, {1, 1, 1}, 0, {0}}};
  m.materials = {{"Roof", 32, 0.3f, 0.6f, 0.0f}, {"Floor", 48, 0.35f, 0.6f, 0.0f}, {"Walls", 64, 0.3f, 0.65f, 0.0f}};
  m.levels = {{EllipsoidBands(0, axes, bands, sides, 0, 11, 0, true), EllipsoidBands(1, axes, bands, sides, 18, 22, 1, true),
               EllipsoidBands(2, axes, bands, sides, 11, 18, 2, true)}};
  return m;
}

// The dromer's sixteen components, ids equal to indexes: 0 the hips, 9 the head, 15
// the scoop. Each entry: the neighbour towards the root, the offset from it, the
// box's half size and its material. The hips stand at the legs' length above the
// object's place, so that the skates' soles touch the surface it glides on and its
// shadow lies under them.
struct BodyPart {
  int16_t parent;
  V3 offset;
  V3 half;
  uint8_t material;
};

inline const std::vector<BodyPart>& DromerBody() {
  static const std::vector<BodyPart> parts = {
      {-1, {0, 0, 1.01f}, {0.2f, 0.12f, 0.12f}, 0},   // 0 hips: 0.12 + 0.45 + 0.4 + 0.04 down to the soles
      {0, {0, 0, 0.45f}, {0.24f, 0.14f, 0.25f}, 0},   // 1 chest
      {1, {-0.34f, 0, 0.15f}, {0.07f, 0.07f, 0.16f}, 1},  // 2 left upper arm
      {2, {0, 0, -0.34f}, {0.06f, 0.06f, 0.15f}, 0},  // 3 left forearm
      {1, {0.34f, 0, 0.15f}, {0.07f, 0.07f, 0.16f}, 1},   // 4 right upper arm
      {4, {0, 0, -0.34f}, {0.06f, 0.06f, 0.15f}, 0},  // 5 right forearm
      {0, {-0.13f, 0, -0.12f}, {0.08f, 0.08f, 0.21f}, 1},  // 6 left thigh
      {6, {0, 0, -0.45f}, {0.07f, 0.07f, 0.2f}, 0},   // 7 left shin
      {0, {0.13f, 0, -0.12f}, {0.08f, 0.08f, 0.21f}, 1},   // 8 right thigh
      {1, {0, 0, 0.45f}, {0.11f, 0.12f, 0.13f}, 2},   // 9 head
      {8, {0, 0, -0.45f}, {0.07f, 0.07f, 0.2f}, 0},   // 10 right shin
      {7, {0, 0.05f, -0.4f}, {0.06f, 0.18f, 0.04f}, 1},  // 11 left skate
      {10, {0, 0.05f, -0.4f}, {0.06f, 0.18f, 0.04f}, 1}, // 12 right skate
      {3, {0, 0, -0.24f}, {0.05f, 0.04f, 0.06f}, 2},  // 13 left hand
      {5, {0, 0, -0.24f}, {0.05f, 0.04f, 0.06f}, 2},  // 14 right hand
      {14, {0, 0.3f, -0.05f}, {0.12f, 0.22f, 0.03f}, 3},  // 15 scoop
  };
  return parts;
}

// The team lists: the same layout, Vipers on team A's first two ramps, Ravens on its
// other two; the scoop is seen from both sides.
inline std::vector<MaterialSpec> TeamMaterials(int32_t body, int32_t trim) {
  return {{"Body", body, 0.25f, 0.7f, 0.0f},      {"Trim", trim, 0.25f, 0.7f, 0.05f},
          {"Skin", 96, 0.3f, 0.6f, 0.0f},         {"Scoop", 112, 0.3f, 0.6f, 0.0f, 0, 3},
          {"Shadow", 16, 0.0f, 0.0f, 0.2f}};
}

inline ModelSpec SkaterModel(const char* name, float size) {
  ModelSpec m;
  m.name = m.header.name = name;
  m.listName = "Vipers";
  m.materials = TeamMaterials(128, 136);
  m.distances[1] = 60.0f;
  const auto& body = DromerBody();
  std::vector<MeshSpec> fine, coarse;
  for (size_t i = 0; i < body.size(); ++i) {
    const BodyPart& p = body[i];
    ComponentSpec c;
    c.id = static_cast<int16_t>(i);
    c.offset = {p.offset.x * size, p.offset.y * size, p.offset.z * size};
    if (p.parent >= 0) c.links.push_back(p.parent);
    for (size_t k = 0; k < body.size(); ++k)
      if (body[k].parent == static_cast<int16_t>(i)) c.links.push_back(static_cast<int16_t>(k));
    m.components.push_back(c);
    V3 half{p.half.x * size, p.half.y * size, p.half.z * size};
    fine.push_back(BoxMesh(c.id, {}, half, p.material));
    // The hands are too small to draw from afar.
    if (i != 13 && i != 14) coarse.push_back(TetraMesh(c.id, {}, std::max(half.x, std::max(half.y, half.z)), p.material));
  }
  m.levels = {fine, coarse};
  // A shadow under each skate, in the skate's frame.
  m.hasShadow = true;
  for (int16_t skate : {int16_t{11}, int16_t{12}}) {
    int16_t first = static_cast<int16_t>(m.shadow.vertices.size());
    for (V3 v : {V3{-0.1f, -0.25f, -0.05f}, V3{0.1f, -0.25f, -0.05f}, V3{0.1f, 0.25f, -0.05f}, V3{-0.1f, 0.25f, -0.05f}}) {
      m.shadow.vertices.push_back({v.x * size, v.y * size, v.z * size});
      m.shadow.componentIds.push_back(skate);
    }
    m.shadow.polygons.push_back({{first, static_cast<int16_t>(first + 1), static_cast<int16_t>(first + 2),
                                  static_cast<int16_t>(first + 3)},
                                 4});
  }
  return m;
}

inline ModelSpec DromerModel() { return SkaterModel("Dromer", 1.0f); }
inline ModelSpec GoalieModel() { return SkaterModel("Goalie", 1.2f); }

inline const char* RavensListName() { return "Ravens"; }
inline std::string RavensMaterialText() {
  return MaterialFileText("The Ravens' colours: the skaters' list on team A's other two ramps.", TeamMaterials(144, 152));
}

// The rok: 0 the ball, 1-6 sparks round it, 7 and 8 the looks of its levels; all but
// the ball start hidden.
inline ModelSpec RokModel() {
  ModelSpec m;
  m.name = m.header.name = m.listName = "Rok";
  m.materials = {{"Ball", 192, 0.3f, 0.6f, 0.1f}, {"Spark", 200, 0.2f, 0.3f, 0.5f}, {"Level1", 208, 0.3f, 0.6f, 0.2f},
                 {"Level2", 216, 0.3f, 0.6f, 0.3f}};
  std::vector<MeshSpec> meshes;
  m.components.push_back({0, {}, {1, 1, 1}, 0, {1, 2, 3, 4, 5, 6, 7, 8}});
  meshes.push_back(EllipsoidBands(0, {0.5f, 0.5f, 0.5f}, 6, 8, 0, 6, 0, false));
  for (int16_t i = 1; i <= 6; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / 6.0f;
    m.components.push_back({i, {0.7f * std::cos(a), 0.7f * std::sin(a), 0}, {1, 1, 1}, 0, {0}});
    meshes.push_back(TetraMesh(i, {}, 0.08f, 1));
  }
  for (int16_t i = 7; i <= 8; ++i) {
    float r = i == 7 ? 0.6f : 0.7f;
    m.components.push_back({i, {}, {1, 1, 1}, 0, {0}});
    meshes.push_back(EllipsoidBands(i, {r, r, r}, 6, 8, 0, 6, static_cast<uint8_t>(i - 5), false));
  }
  m.levels = {meshes};
  return m;
}

// The goal: a base, two posts, a crossbar and the net, placed by their header offsets.
// Built with y up, 9 wide and 10 high with posts 1 thick, the net behind the mouth
// (+z); the start angles stand it up, as the contact and bounce tests take a goal.
inline ModelSpec GoalModel() {
  ModelSpec m;
  m.name = m.header.name = m.listName = "Goal";
  m.startAngles = {0, 90, 0};
  m.materials = {{"Frame", 96, 0.3f, 0.6f, 0.0f}, {"Net", 112, 0.4f, 0.4f, 0.0f}};
  m.components = {{0, {}, {1, 1, 1}, 0, {1, 2, 3, 4}},       {1, {-4, 5, 0}, {1, 1, 1}, 0, {0}},
                  {2, {4, 5, 0}, {1, 1, 1}, 0, {0}},         {3, {0, 10.5f, 0}, {1, 1, 1}, 0, {0}},
                  {4, {0, 5, 1.5f}, {1, 1, 1}, 0, {0}}};
  MeshSpec net = BoxMesh(4, {}, {3.5f, 5, 1.5f}, 1);
  net.flags = 0x20;
  m.levels = {{BoxMesh(0, {0, 0, 1.5f}, {4.5f, 0.1f, 1.5f}, 0), BoxMesh(1, {}, {0.5f, 5, 0.5f}, 0),
               BoxMesh(2, {}, {0.5f, 5, 0.5f}, 0), BoxMesh(3, {}, {4.5f, 0.5f, 0.5f}, 0), net}};
  return m;
}

// The ramp: a wedge whose height runs along y, its ridge along x between 0.33 of each
// end; the start angles stand it up, and its box spans both sides of z = 0.
inline ModelSpec RampModel() {
  ModelSpec m;
  m.name = m.header.name = m.listName = "Ramp";
  m.startAngles = {0, 90, 0};
  m.materials = {{"Slope", 80, 0.3f, 0.6f, 0.0f}, {"Base", 96, 0.3f, 0.6f, 0.0f}};
  m.components = {{0, {}, {1, 1, 1}, 0, {}}};
  const float ax = -10, bx = 10, by = 3, az = -6, bz = 6;
  MeshSpec w;
  w.vertices = {{ax, 0, az}, {bx, 0, az}, {bx, 0, bz}, {ax, 0, bz}, {0.33f * ax, by, 0}, {0.33f * bx, by, 0}};
  w.polygons = {{{5, 2, 1}, 0}, {{4, 0, 3}, 0}, {{5, 1, 0, 4}, 0}, {{4, 3, 2, 5}, 0}, {{0, 1, 2, 3}, 1}};
  Orient(w, {0, 1, 0});
  m.levels = {{w}};
  return m;
}

// The explosion: 100 triangles on 300 vertices of their own, five groups of twenty
// frames that shrink from frame to frame.
inline ModelSpec ExplosionModel() {
  ModelSpec m;
  m.name = m.header.name = m.listName = "Explosion";
  m.materials = {{"Fire", 208, 0.2f, 0.3f, 0.6f}, {"Smoke", 224, 0.3f, 0.5f, 0.1f}};
  m.components = {{0, {}, {1, 1, 1}, 0, {}}};
  MeshSpec e;
  for (int g = 0; g < 5; ++g) {
    for (int f = 0; f < 20; ++f) {
      float s = (1.0f + 0.25f * static_cast<float>(g)) * (1.0f - static_cast<float>(f) / 25.0f);
      int16_t first = static_cast<int16_t>(e.vertices.size());
      e.vertices.push_back({-0.5f * s, -0.3f * s, 0});
      e.vertices.push_back({0.5f * s, -0.3f * s, 0});
      e.vertices.push_back({0, 0.6f * s, 0.1f * s});
      e.polygons.push_back({{first, static_cast<int16_t>(first + 1), static_cast<int16_t>(first + 2)},
                            static_cast<uint8_t>(g % 2)});
    }
  }
  m.levels = {{e}};
  return m;
}

// The multiplier: a base and two lamps stacked on it, each of its own material; the
// rok level colours the lamps (materials 1 and 2).
inline ModelSpec MultiplierModel() {
  ModelSpec m;
  m.name = m.header.name = m.listName = "Multiplier";
  m.materials = {{"Base", 80, 0.3f, 0.6f, 0.0f}, {"LampA", 96, 0.3f, 0.5f, 0.3f}, {"LampB", 112, 0.3f, 0.5f, 0.3f}};
  m.components = {{0, {}, {1, 1, 1}, 0, {1, 2}}, {1, {0, 0, 1.5f}, {1, 1, 1}, 0, {0}}, {2, {0, 0, 3}, {1, 1, 1}, 0, {0}}};
  m.levels = {{BoxMesh(0, {}, {3, 3, 0.5f}, 0), BoxMesh(1, {}, {2, 2, 0.5f}, 1), BoxMesh(2, {}, {1, 1, 0.5f}, 2)}};
  return m;
}

// A randomizer: a shell with a core on top, whose colours a team's pass turns to its own.
inline ModelSpec RandomizerModel() {
  ModelSpec m;
  m.name = m.header.name = m.listName = "Randomizer";
  m.materials = {{"Shell", 200, 0.3f, 0.6f, 0.0f}, {"Core", 208, 0.3f, 0.5f, 0.4f}};
  m.components = {{0, {}, {1, 1, 1}, 0, {1}}, {1, {0, 0, 2.5f}, {1, 1, 1}, 0, {0}}};
  m.levels = {{BoxMesh(0, {}, {2, 2, 1}, 0), TetraMesh(1, {}, 1.0f, 1)}};
  return m;
}

inline std::vector<ModelSpec> SampleModels() {
  return {DromeModel(), DromerModel(),     GoalieModel(),     RokModel(),       GoalModel(),
          RampModel(),  ExplosionModel(), MultiplierModel(), RandomizerModel()};
}

}  // namespace vxdata
