// A program folder for world tests: the host started on it headless, the sample plans
// copied into its data folder, a fresh world, and helpers to write data files and read
// the message boxes shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "tools/vantorix/GameConfigFormat.h"
#include "tools/vantorix/ModelFormat.h"
#include "tools/vantorix/PaletteFormat.h"
#include "tools/vantorix/PlanFormat.h"
#include "graphics/GPalette.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "plans/Plan.h"
#include "plans/PlanCompiler.h"
#include "world/Sceneman.h"
#include "world/Surface.h"

// A bubble by hand: a sphere at a world point, owned by an object.
inline void PlaceBubble(CBoundBubble& bubble, CGameObject* owner, CVector at, float radius = 1.0f) {
  bubble.owner = owner;
  bubble.radius = radius;
  bubble.sphere = std::make_unique<CSphereRecord>();
  bubble.sphere->component = -2;
  bubble.sphere->radius = radius;
  bubble.sphere->x = at.x;
  bubble.sphere->y = at.y;
  bubble.sphere->z = at.z;
}

// The motion steps a plan has been given since it was instantiated (its re-arm
// countdown starts at 10 and, with nothing fired, counts one down a step).
inline int PlanSteps(CGameObject* object) {
  return object && object->GetPlan() ? static_cast<int16_t>(10 - object->GetPlan()->rearmCountdown) : -1;
}

class WorldFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = host::test::TempDir(std::string("world-") + info->test_suite_name() + "-" + info->name());
    std::filesystem::create_directories(dir + "/Data/Plans");
    for (const vxdata::SamplePlan& plan : vxdata::SamplePlans())
      std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/Data/Plans/" + plan.name + ".pbn",
                                 dir + "/Data/Plans/" + plan.name + ".pbn",
                                 std::filesystem::copy_options::overwrite_existing);
    host::test::Start(dir, "vantorix");
    textureMapping = 0;  // the sample models are in the shaded folder
    SetDataFolders(host::ProgramInstance());
    library = std::make_unique<CModelLibrary>();
    theModelLibrary = library.get();
    for (size_t i = 0; i < vxdata::AnimListNames().size(); ++i)
      WriteData(vxdata::AnimListNames()[i], vxdata::AnimListText(static_cast<int>(i)));
    WriteData("Custom.pal", vxdata::EncodeCustomPal(vxdata::kSampleGifName));
    WriteData(vxdata::kSampleGifName, vxdata::EncodeGif(vxdata::SamplePalette()));
    palette = std::make_unique<CGPalette>();
    ASSERT_NE(palette->Install(3), nullptr);
    thePalette = palette.get();
    world = std::make_unique<Sceneman>();
    theSceneman = world.get();
  }

  void TearDown() override {
    theSceneman = nullptr;
    world.reset();
    FreeModCompStack();
    thePalette = nullptr;
    palette.reset();
    theModelLibrary = nullptr;
    library.reset();
  }

  void WriteData(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/Data/" + name, std::ios::binary) << text;
  }

  // Compiles a plan text with the game's compiler into "Data\Plans\<name>.pbn".
  void CompilePlan(const std::string& name, const std::vector<std::string>& lines) {
    WriteData("Plans/" + name + ".txt", vxdata::Lines(lines));
    try {
      PlanCompiler compiler;
      compiler.LoadIDFiles();
      compiler.LoadTextPlan(0, name.c_str());
      compiler.Compile();
      compiler.WriteBinaryPlan(name.c_str());
    } catch (const std::string& text) {
      ADD_FAILURE() << name << ": " << text;
    }
  }

  // The sample set's configuration files, written into this folder.
  void WriteSampleConfig() {
    using namespace vxdata;
    WriteData(GameConfigName(), GameConfigText());
    WriteData(EnvironmentName(), ObjectFileText("environment", EnvironmentObjects()));
    WriteData(ObjectFileName(), ObjectFileText("objects", ExtraObjects()));
    for (const SampleTeam& t : SampleTeams()) WriteData(t.file, TeamFileText(t));
    WriteData(TeamCatalogName(), TeamCatalogText());
    WriteSampleModels();
  }

  // The sample models, their team colours and the away team's list in this folder's
  // model folder.
  void WriteSampleModels() {
    using namespace vxdata;
    std::filesystem::create_directories(dir + "/Data/Models/Mdlshd");
    for (const ModelSpec& m : SampleModels()) WriteData("Models/Mdlshd/" + m.name + ".vkm", EncodeModelDatabase(m));
    for (const SampleVkp& v : SampleVkpFiles()) WriteData("Models/Mdlshd/" + std::string(v.model) + ".vkp", v.text);
    WriteData("Models/Mdlshd/" + std::string(RavensListName()) + ".mat", RavensMaterialText());
  }

  // The world's timing, surface and IDTable as Init sets them, for objects made by
  // hand without reading a configuration.
  void PrepareForObjects() {
    world->InitTiming();
    world->gravityStep = 32.0f * world->frameTimeSquared;
    world->environment = std::make_unique<EnvironmentRecord>();
    world->environment->surface = &fieldEllipsoid;
    world->InitIdTable();
  }

  // The world's slot counters set as Init sets them, without reading anything.
  void ResetSlots() {
    for (int k = 0; k < kTypeKeywords; ++k) world->nextSlot[k] = static_cast<uint8_t>(kSlotRanges[k].first);
  }

  // A definition of an object without a model.
  static CObjectDef NullDefinition(const char* name = "thing", int typeId = 0) {
    CObjectDef d("null");
    d.name = name;
    d.typeId = typeId;
    return d;
  }
  // A definition of one of the sample models with a material list.
  static CObjectDef ModelDefinition(const char* model, const char* list, int typeId = 0) {
    CObjectDef d(model);
    d.name = model;
    d.materialList = list;
    d.hasMaterialList = true;
    d.typeId = typeId;
    return d;
  }

  // The texts of the message boxes shown so far.
 public:
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const std::string& line : host::LogLines()) {
      size_t at = line.find(" text=\"");
      if (line.rfind("MessageBox", 0) != 0 || at == std::string::npos) continue;
      std::string t = line.substr(at + 7);
      if (!t.empty() && t.back() == '"') t.pop_back();
      texts.push_back(t);
    }
    return texts;
  }

  static std::string FirstBox() {
    std::vector<std::string> texts = BoxTexts();
    return texts.empty() ? std::string() : texts.front();
  }

 protected:
  std::string dir;
  std::unique_ptr<CModelLibrary> library;
  std::unique_ptr<CGPalette> palette;
  std::unique_ptr<Sceneman> world;
};
