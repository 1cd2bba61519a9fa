// Least body of the model library's texture list items until the Direct3D textures
// are built: an item has its name and counts, and never a texture.
#pragma once

#include <cstdint>
#include <string>

class CD3DTexture;

class TextureItem {
 public:
  explicit TextureItem(const char* name);
  ~TextureItem();
  TextureItem(const TextureItem&) = delete;
  TextureItem& operator=(const TextureItem&) = delete;

  void ReleaseTexture();

  TextureItem* next = nullptr;
  CD3DTexture* texture = nullptr;
  std::string name;
  bool hardware = false;
  int16_t refCount = 0;
};
