// The textured model folder and the textures its models name.
#include "DataSet.h"
#include "TextureFormat.h"

namespace {

void WriteTexturedModels(const vxdata::DataSet& data) {
  using namespace vxdata;
  const std::string folder = std::string(TexturedModelsFolder()) + "\\";
  // TexturedModels also returns the sample models it leaves untextured, so this folder gets the
  // whole set.
  for (const ModelSpec& m : TexturedModels()) data.Write(folder + m.name + ".vkm", EncodeModelDatabase(m));
  // Texture number 1 in this text is its own list's first name, "Ravens", as texture numbers count
  // from one.
  data.Write(folder + RavensListName() + ".mat", TexturedRavensMaterialText());
}

void WriteTextures(const vxdata::DataSet& data) {
  using namespace vxdata;
  // The file's base name must equal the name in the materials.
  for (const TextureSpec& t : SampleTextures())
    data.Write(std::string(TexturesFolder()) + "\\" + t.name + ".bmp", EncodeTexture(t));
}

}  // namespace

VANTORIX_DATA_WRITER(41, "textured models", WriteTexturedModels);
VANTORIX_DATA_WRITER(42, "textures", WriteTextures);
