// The sample world read from a program folder, and one arena frame of it drawn
// through the main camera following dromer 0 from behind.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "graphics/Camera.h"
#include "graphics/Clipper.h"
#include "graphics/GPalette.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "graphics/Presentation.h"
#include "host/host.h"
#include "host/testing.h"
#include "shell/Startup.h"
#include "world/Sceneman.h"
#include "RenderTestSupport.h"

class SampleArena {
 public:
  static constexpr int kWidth = 640, kHeight = 480;
  static constexpr uint8_t kBackground = 9;

  explicit SampleArena(const std::string& programDir) {
    host::test::Start(programDir, "vantorix");
    SetDataFolders(host::ProgramInstance());
    library = std::make_unique<CModelLibrary>();
    theModelLibrary = library.get();
    palette = std::make_unique<CGPalette>();
    palette->Install(3);
    thePalette = palette.get();
    world = std::make_unique<Sceneman>();
    theSceneman = world.get();
    world->Init("game.cfg");
    world->ReadConfig("Ramps.obj");
    world->ResizeComponentStacks();
    InitLights();
    camera = dynamic_cast<CCamera*>(world->ObjectAt(Sceneman::kMainCameraSlot));
    RenderState.height = kHeight;
    ResizeRenderEngine(true);
    MakeRenderTarget(&camera->renderTarget, nullptr, kWidth, kHeight);
    camera->SetupView();
  }
  ~SampleArena() {
    FreeSpanBuffers();
    theSceneman = nullptr;
    world.reset();
    FreeModCompStack();
    thePalette = nullptr;
    palette.reset();
    theModelLibrary = nullptr;
    library.reset();
    RenderState = RenderStateRecord{};
  }
  SampleArena(const SampleArena&) = delete;
  SampleArena& operator=(const SampleArena&) = delete;

  // Behind dromer 0 and above it, looking up the field past it, following it: placed
  // the way the tracking places it, frame after frame until both means have settled.
  void PlaceCamera() {
    CGameObject* dromer = world->ObjectAt(0);
    const CVector d = dromer->GetPosition();
    CMotion* m = camera->GetMotion();
    m->position = {d.x, d.y - 14, d.z + 6};
    CVector heading = CVector{d.x + 4, d.y + 20, d.z} - m->position;
    Normalize(heading);
    m->heading = heading;
    for (int i = 0; i < CCamera::kRingSize; ++i) camera->UpdateAverages();
    camera->target = dromer;
  }

  // The camera's frame: its view and object pass, then the frame's drawing into the
  // given pixels, as the display's paint does into its locked surface.
  void DrawFrame(uint8_t* pixels) {
    for (int i = 0; i < world->activeCount; ++i) world->activeList[i]->flags &= ~kObjectDrawnThisFrame;
    camera->Render();
    camera->renderTarget.pixels = pixels;
    SetRenderTarget(camera->renderTarget);
    RenderState.pixels = pixels;
    RenderState.pitch = kWidth;
    std::memset(pixels, kBackground, static_cast<size_t>(kWidth * kHeight));
    RenderFrame();
  }

  std::unique_ptr<CModelLibrary> library;
  std::unique_ptr<CGPalette> palette;
  std::unique_ptr<Sceneman> world;
  CCamera* camera = nullptr;
};
