// The sample world read from a program folder, and one arena frame of it drawn
// through the main camera following dromer 0 from behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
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

// The palette ramps the sample set draws the drome, the teams and the rok in.
struct Ramp {
  int first, last;
  bool Holds(int index) const { return index >= first && index <= last; }
};
namespace ramps {
inline constexpr Ramp kRoof{32, 47}, kFloor{48, 63}, kWalls{64, 79}, kTeamA{128, 159}, kTeamB{160, 191},
    kRok{192, 223};
}  // namespace ramps

// How far a skater's chest, drawn in its team's ramps, stands above its place (its
// soles on the surface).
inline constexpr float kChestUp = 1.45f;

// A frame's palette index at a pixel, y from the top.
using PixelAt = std::function<int(int x, int y)>;

// Whether a pixel within two of the point's projection through the view lies in the ramp.
inline bool SeenIn(const CViewTransform& v, CVector p, Ramp ramp, int width, int height, const PixelAt& at) {
  float q[4];
  for (int r = 0; r < 4; ++r) q[r] = v.M(r, 0) * p.x + v.M(r, 1) * p.y + v.M(r, 2) * p.z + v.M(r, 3);
  if (q[3] <= 0) return false;
  const int sx = static_cast<int>(q[0] / q[3]), sy = static_cast<int>(q[1] / q[3]);
  for (int y = std::max(sy - 2, 0); y <= std::min(sy + 2, height - 1); ++y)
    for (int x = std::max(sx - 2, 0); x <= std::min(sx + 2, width - 1); ++x)
      if (ramp.Holds(at(x, y))) return true;
  return false;
}

// The goal the home team (dromer 0's) attacks: the one at the far end of the field
// from its own half.
inline constexpr int kGoalHomeAttacks = 8;

// Behind the dromer and above it, looking up the field past it toward the goal it
// attacks, following it: placed the way the tracking places it, frame after frame
// until both means have settled.
inline void PlaceBehind(CCamera& camera, CGameObject& dromer, const CGameObject& goal) {
  const CVector d = dromer.GetPosition(), g = goal.GetPosition();
  CVector ahead{g.x - d.x, g.y - d.y, 0};
  Normalize(ahead);
  const CVector right{ahead.y, -ahead.x, 0};
  CMotion* m = camera.GetMotion();
  m->position = d - ahead * 14.0f + CVector{0, 0, 6};
  CVector heading = d + ahead * 20.0f + right * 4.0f - m->position;
  Normalize(heading);
  m->heading = heading;
  for (int i = 0; i < CCamera::kRingSize; ++i) camera.UpdateAverages();
  camera.target = &dromer;
}

// What a 640 x 480 frame from behind dromer 0 shows: the drome's roof above, its floor
// below the eye and its walls at the sides; dromer 0 in team A's ramps, an away player
// in team B's and the rok in its own, each where its position projects.
inline void ExpectArenaSeenFromBehindDromer0(const Sceneman& world, const CViewTransform& view, const PixelAt& at) {
  using namespace ramps;
  struct Region {
    const char* what;
    int x, y;
    Ramp ramp;
  } regions[] = {{"roof", 320, 5, kRoof}, {"floor", 320, 470, kFloor}, {"left wall", 10, 60, kWalls},
                 {"right wall", 630, 60, kWalls}};
  for (const Region& r : regions) {
    SCOPED_TRACE(r.what);
    EXPECT_TRUE(r.ramp.Holds(at(r.x, r.y))) << at(r.x, r.y);
  }
  struct Seen {
    int slot;
    float up;  // from its position to the part looked at
    Ramp ramp;
  } seen[] = {{0, kChestUp, kTeamA}, {6, 0.0f, kRok}};
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.slot);
    CVector p = world.ObjectAt(s.slot)->GetPosition();
    EXPECT_TRUE(SeenIn(view, {p.x, p.y, p.z + s.up}, s.ramp, 640, 480, at));
  }
  bool awaySeen = false;
  for (int slot : {1, 3, 5}) {
    CVector p = world.ObjectAt(slot)->GetPosition();
    awaySeen = awaySeen || SeenIn(view, {p.x, p.y, p.z + kChestUp}, kTeamB, 640, 480, at);
  }
  EXPECT_TRUE(awaySeen);
}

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

  // Behind dromer 0, settled.
  void PlaceCamera() { PlaceBehind(*camera, *world->ObjectAt(0), *world->ObjectAt(kGoalHomeAttacks)); }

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
