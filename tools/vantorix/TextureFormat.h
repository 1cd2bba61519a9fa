// The Direct3D textures: 24-bit bitmaps with power-of-two sides in the textures
// folder, and the textured models that name them in the textured model folder: the
// shaded models with texture coordinates on the drome, the skaters' bodies and the
// rok, their materials naming the textures. Tests build their fixtures from these.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BmpFormat.h"
#include "ModelFormat.h"

namespace vxdata {

// Rows of a 24-bit image (blue, green, red), bottom row first, padded to whole words;
// colour(x, y) counts y from the top.
inline std::string PackRows24(int32_t width, int32_t height, const std::function<Rgb(int, int)>& colour) {
  uint32_t row = BmpRowBytes(width, 24);
  std::string bits(static_cast<size_t>(row) * height, '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgb c = colour(x, y);
      size_t at = static_cast<size_t>(height - 1 - y) * row + 3 * static_cast<size_t>(x);
      bits[at] = static_cast<char>(c.blue);
      bits[at + 1] = static_cast<char>(c.green);
      bits[at + 2] = static_cast<char>(c.red);
    }
  return bits;
}

inline std::string EncodeBmp24(int32_t width, int32_t height, const std::function<Rgb(int, int)>& colour) {
  BmpImage b;
  b.width = width;
  b.height = height;
  b.bitCount = 24;
  b.pixels = PackRows24(width, height, colour);
  return EncodeBmp(b);
}

inline const char* TexturesFolder() { return "Data\\Textures"; }
inline const char* TexturedModelsFolder() { return "Data\\Models\\Mdltxt"; }

struct TextureSpec {
  const char* name;
  int32_t width, height;
  Rgb light, dark;  // a checker of 8-texel squares in the two
};

inline const std::vector<TextureSpec>& SampleTextures() {
  static const std::vector<TextureSpec> textures = {
      {"Roof", 64, 64, {90, 110, 200}, {40, 50, 120}},     {"Floor", 64, 64, {220, 220, 230}, {150, 160, 190}},
      {"Wall", 64, 32, {200, 120, 60}, {120, 60, 30}},     {"Vipers", 64, 32, {40, 90, 255}, {15, 35, 130}},
      {"Ravens", 64, 32, {230, 40, 40}, {120, 20, 20}},    {"Rok", 64, 64, {250, 220, 40}, {200, 120, 20}}};
  return textures;
}

inline std::string EncodeTexture(const TextureSpec& t) {
  return EncodeBmp24(t.width, t.height, [&](int x, int y) { return ((x / 8 + y / 8) & 1) ? t.dark : t.light; });
}

// Texture coordinates for every polygon of a mesh, one per vertex, from the vertex's
// position: the texture repeats every `period` units.
inline void AddTextureCoordinates(MeshSpec& mesh, float period) {
  mesh.texCoords.clear();
  for (const V3& v : mesh.vertices) mesh.texCoords.push_back({(v.x + v.y) / period, (v.z + 0.5f * v.y) / period});
  for (PolygonSpec& p : mesh.polygons) {
    p.flags |= 0x20;
    p.texCoords = p.vertices;
    p.textureWidth = 64;
  }
}

// A model's materials name textures: each (material, texture name) pair.
inline void NameTextures(ModelSpec& m, const std::vector<std::pair<size_t, std::string>>& named) {
  for (const auto& [material, texture] : named) {
    m.textures.push_back(texture);
    m.materials.at(material).texture = static_cast<int32_t>(m.textures.size());
  }
}

inline void TextureLevels(ModelSpec& m, float period) {
  for (std::vector<MeshSpec>& level : m.levels)
    for (MeshSpec& mesh : level) AddTextureCoordinates(mesh, period);
}

inline std::vector<ModelSpec> TexturedModels() {
  std::vector<ModelSpec> models;
  for (ModelSpec m : SampleModels()) {
    if (m.name == "Drome") {
      NameTextures(m, {{0, "Roof"}, {1, "Floor"}, {2, "Wall"}});
      TextureLevels(m, 24.0f);
    } else if (m.name == "Dromer" || m.name == "Goalie") {
      NameTextures(m, {{0, "Vipers"}});
      TextureLevels(m, 0.5f);
    } else if (m.name == "Rok") {
      NameTextures(m, {{0, "Rok"}});
      TextureLevels(m, 0.5f);
    }
    models.push_back(m);
  }
  return models;
}

inline std::string TexturedRavensMaterialText() {
  std::vector<MaterialSpec> materials = TeamMaterials(144, 152);
  materials[0].texture = 1;
  return MaterialFileText("The Ravens' colours, their bodies textured.", materials, {"Ravens"});
}

}  // namespace vxdata
