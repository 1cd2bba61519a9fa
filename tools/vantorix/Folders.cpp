// The data folders the game expects below its program folder.
#include "DataSet.h"

namespace {
void WriteFolders(const vxdata::DataSet& data) {
  for (const char* folder : {"Data", "Data\\assets8", "Data\\AnimData", "Data\\Models\\Mdltxt", "Data\\Models\\Mdlshd",
                             "Data\\Plans", "Data\\Sounds", "Data\\Textures"})
    data.MakeFolder(folder);
}
}  // namespace

VANTORIX_DATA_WRITER(0, "data folders", WriteFolders);
