// "Prefs.txt" and the two standard key configuration files.
#include "DataSet.h"
#include "KeyConfigFormat.h"

namespace {

void WriteKeyConfig(const vxdata::DataSet& data) {
  using namespace vxdata;
  data.Write(std::string("Data\\") + PreferencesName(), KeyboardConfigName());
  data.Write(KeyboardConfigName(), KeyConfigText(DefaultKeyConfig()));
  data.Write(JoystickConfigName(), KeyConfigText(JoystickKeyConfig()));
}

}  // namespace

VANTORIX_DATA_WRITER(35, "key configuration", WriteKeyConfig);
