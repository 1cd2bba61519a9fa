// The sample models in the shaded model folder, and the away team's material list.
#include "DataSet.h"
#include "ModelFormat.h"

namespace {

void WriteModels(const vxdata::DataSet& data) {
  using namespace vxdata;
  const std::string folder = std::string(ModelsFolder()) + "\\";
  for (const ModelSpec& m : SampleModels()) data.Write(folder + m.name + ".vkm", EncodeModelDatabase(m));
  data.Write(folder + RavensListName() + ".mat", RavensMaterialText());
}

}  // namespace

VANTORIX_DATA_WRITER(40, "models", WriteModels);
