// Any model the library accepts, drawn at every level of detail from an eye and with
// a placement the input gives: nothing crashes and nothing is written outside the
// frame (guard bytes round it stay as they were).
//
// Input: 12 floats (eye, the point looked at, the object's position, its turns about
// z, x and y in radians), then a model database.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "host/host.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "vantorix/tests/RenderTestSupport.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 12 * sizeof(float);
  static std::string root;
  static int runs = 0;
  if (size < kHead) return 0;
  if (root.empty()) {
    root = host::test::TempDir("fuzz-render");
    std::filesystem::create_directories(root + "/Data/Models/Mdlshd");
  }
  if (runs++ % 256 == 0) {
    host::test::Start(root, "vantorix");  // keeps the host log small
    SetDataFolders(host::ProgramInstance());
  }
  float head[12];
  std::memcpy(head, data, kHead);
  std::ofstream(root + "/Data/Models/Mdlshd/Fuzz.vkm", std::ios::binary)
      .write(reinterpret_cast<const char*>(data + kHead), static_cast<std::streamsize>(size - kHead));

  CModelLibrary library;  // a fresh one: a model is found again by its record's name
  theModelLibrary = &library;
  CModel* model = library.LoadModel("Fuzz");
  MaterialList* materials = model ? library.LoadMaterials(model, nullptr) : nullptr;
  if (model && materials) {
    static Sceneman world;
    theSceneman = &world;
    CObjectDef definition("null");
    CGameObject owner(40, definition);
    owner.flags |= kObjectNoModel;  // bound by hand: the library goes with this run
    owner.model = model;
    owner.materials = materials;
    owner.componentCount = model->record->componentCount;
    owner.components = std::make_unique<CModComp[]>(static_cast<size_t>(owner.componentCount));
    for (int i = 0; i < owner.componentCount; ++i) owner.components[i].Bind(&library, model, &owner, i);

    CTransform place;
    place.cosZ = std::cos(head[9]), place.sinZ = std::sin(head[9]);
    place.cosX = std::cos(head[10]), place.sinX = std::sin(head[10]);
    place.cosY = std::cos(head[11]), place.sinY = std::sin(head[11]);
    place.translation = {head[6], head[7], head[8]};
    place.ApplyTranslation();
    place.ApplyRotationZ();
    place.ApplyRotationX();
    place.ApplyRotationY();

    TestFrame frame(64, 48);
    InitLights();
    frame.LookFrom({head[0], head[1], head[2]}, {head[3], head[4], head[5]});
    for (int level = 0; level < model->lodCount; ++level) {
      owner.detailLevel = static_cast<int16_t>(level);
      for (int i = 0; i < owner.componentCount; ++i) {
        CModComp& c = owner.components[i];
        c.UpdateTransform(place);
        if (level == 0 && i == 0) BakeComponentLight(&c);
        c.Draw();
      }
    }
    if (!frame.GuardsIntact()) std::abort();
    theSceneman = nullptr;
    owner.components.reset();
  }
  theModelLibrary = nullptr;
  return 0;
}
