// The plan identifier files and the sample plans, compiled with the game's own plan
// compiler into "Data\Plans\<name>.pbn".
#include <stdexcept>
#include <string>

#include "DataSet.h"
#include "PlanFormat.h"
#include "host/host.h"
#include "plans/PlanCompiler.h"

namespace {

void WritePlans(const vxdata::DataSet& data) {
  data.Write("Data\\enumIDs.h", vxdata::EnumIDsText());
  data.Write("Data\\AnimData\\AnimAssm.txt", vxdata::AnimAssemblyText());
  data.Write("Data\\SndFiles.lst", vxdata::SoundListText());
  data.Write("Data\\infobtxt.lst", vxdata::InfoBarListText());
  for (size_t i = 0; i < vxdata::AnimListNames().size(); ++i)
    data.Write(std::string("Data\\") + vxdata::AnimListNames()[i], vxdata::AnimListText(static_cast<int>(i)));
  for (const vxdata::SamplePlan& plan : vxdata::SamplePlans())
    data.Write(std::string("Data\\Plans\\") + plan.name + ".txt", vxdata::SamplePlanText(plan));

  // The compiler works on the game's paths: drive C: is the program folder.
  host::SetSetting("BACKEND", "headless");
  host::Start(host::StartOptions{data.Path(".").string(), "vantorix", ""});
  for (const vxdata::SamplePlan& plan : vxdata::SamplePlans()) {
    try {
      PlanCompiler compiler;
      compiler.LoadIDFiles();
      compiler.LoadTextPlan(0, plan.name);
      compiler.Compile();
      compiler.WriteBinaryPlan(plan.name);
    } catch (const std::string& text) {
      throw std::runtime_error(std::string("plan ") + plan.name + ": " + text);
    }
  }
}

}  // namespace

VANTORIX_DATA_WRITER(40, "plans", WritePlans);
