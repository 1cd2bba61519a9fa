// "game.cfg", the environment, an object definition file, the team files and the
// team catalogue.
#include "DataSet.h"
#include "GameConfigFormat.h"

namespace {

void WriteGameConfig(const vxdata::DataSet& data) {
  using namespace vxdata;
  data.Write(std::string("Data\\") + GameConfigName(), GameConfigText());
  data.Write(std::string("Data\\") + EnvironmentName(),
             ObjectFileText("The drome and the objects every match has.", EnvironmentObjects()));
  data.Write(std::string("Data\\") + ObjectFileName(), ObjectFileText("Two ramps for the drome.", ExtraObjects()));
  for (const SampleTeam& t : SampleTeams()) data.Write(std::string("Data\\") + t.file, TeamFileText(t));
  data.Write(std::string("Data\\") + TeamCatalogName(), TeamCatalogText());
}

}  // namespace

VANTORIX_DATA_WRITER(30, "game configuration", WriteGameConfig);
