// The sample world read from a program folder, and one arena frame of it drawn from
// a fixed eye behind dromer 0 the way the match camera draws: every active object in
// view pushes its components, the drome's pass, then the stack far to near, each
// component under light A above the field's middle line and light B below it.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "graphics/Clipper.h"
#include "graphics/GPalette.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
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

  // Both teams' files start their players on the same three spots: the away team is
  // moved to the mirror of them, in the other half of the field.
  void LineUpAwayTeam() {
    for (int slot : {1, 3, 5}) {
      CMotion* m = world->ObjectAt(slot)->GetMotion();
      m->position.y = -m->position.y;
      m->previousPosition = m->position;
    }
  }

  // Behind dromer 0 and above it, looking up the field past it.
  void PlaceCamera() {
    const CVector d = world->ObjectAt(0)->GetPosition();
    LookThrough(camera->view, camera->renderTarget, {d.x, d.y - 14, d.z + 6}, {d.x + 4, d.y + 20, d.z});
  }

  void DrawFrame(uint8_t* pixels) {
    for (int i = 0; i < world->activeCount; ++i) world->activeList[i]->flags &= ~kObjectDrawnThisFrame;
    modCompStackCount = 0;
    const CViewTransform& view = camera->view;
    for (int i = 0; i < world->activeCount; ++i) {
      CGameObject* o = world->activeList[i];
      if (!(o->flags & (kObjectNotDrawn | kObjectDrawnThisFrame))) o->Render();
      if (o->flags & kObjectNotDrawn) {
        o->SetRenderFlag(0);
        continue;
      }
      if (!(o->flags & kObjectDrawnWithoutTest)) {
        CVector c;
        o->PointAhead(c);
        float p[4];
        for (int r = 0; r < 4; ++r) p[r] = view.M(r, 0) * c.x + view.M(r, 1) * c.y + view.M(r, 2) * c.z + view.M(r, 3);
        SetRenderTarget(camera->renderTarget);
        if (!SphereInView(p[0], p[1], p[2], p[3], o->boundingRadius)) {
          o->SetRenderFlag(0);
          continue;
        }
      }
      o->SetRenderFlag(1);
      o->SelectDetail(camera);
    }
    camera->renderTarget.pixels = pixels;
    SetRenderTarget(camera->renderTarget);
    RenderState.currentCamera = camera;
    std::memset(pixels, kBackground, static_cast<size_t>(kWidth * kHeight));
    DrawDrome();
    SortModCompStack();
    for (int k = modCompStackCount; k >= 1; --k) {
      RenderState.light = modCompStack[k].worldY > 0 ? RenderState.lightA : RenderState.lightB;
      modCompStack[k].component->Draw();
    }
  }

  std::unique_ptr<CModelLibrary> library;
  std::unique_ptr<CGPalette> palette;
  std::unique_ptr<Sceneman> world;
  CCamera* camera = nullptr;
};
