// Writes the plan identifier files and the sample plans, and compiles the plans with
// the game's own compiler into "Data\Plans\<name>.pbn".
#include "tools/vantorix/PlansData.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"
#include "plans/PlanCompiler.h"

namespace vxdata {

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// Writes the files under programDir; the compiler runs on the host's paths, with drive
// C: at programDir. Returns an empty text, or the compiler's failure.
std::string WritePlanData(const std::string& programDir) {
  std::filesystem::path data = std::filesystem::path(programDir) / "Data";
  WriteText(data / "enumIDs.h", EnumIDsText());
  WriteText(data / "AnimData" / "AnimAssm.txt", AnimAssemblyText());
  WriteText(data / "SndFiles.lst", SoundListText());
  WriteText(data / "infobtxt.lst", InfoBarListText());
  for (const SamplePlan& plan : SamplePlans())
    WriteText(data / "Plans" / (std::string(plan.name) + ".txt"), SamplePlanText(plan));

  host::SetSetting("BACKEND", "headless");
  host::Start(host::StartOptions{programDir, "vantorix", ""});
  for (const SamplePlan& plan : SamplePlans()) {
    try {
      PlanCompiler compiler;
      compiler.LoadIDFiles();
      compiler.LoadTextPlan(0, plan.name);
      compiler.Compile();
      compiler.WriteBinaryPlan(plan.name);
    } catch (const std::string& text) {
      return std::string(plan.name) + ": " + text;
    }
  }
  return {};
}

}  // namespace vxdata
