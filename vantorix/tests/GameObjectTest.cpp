// Game objects, their motion and their process chains: attach sequences on a chain,
// the pools' counts and growth, the motion's shared steps at a fixed frame time, and
// objects built from fixture models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graphics/ModComp.h"
#include "plans/Behavior.h"
#include "plans/IDTable.h"
#include "plans/Plan.h"
#include "world/ControlProcesses.h"
#include "world/TrackingProcesses.h"
#include "world/Surface.h"
#include "RenderTestSupport.h"
#include "WorldTestFixture.h"

namespace {

// Owns the objects a test makes and takes things down in a fixed order: objects give their
// processes back to the pools as they go, so they go before DestroyProcessPools, and the world
// fixture goes last.
class Objects : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    PrepareForObjects();
  }
  void TearDown() override {
    objects.clear();
    DestroyProcessPools();
    WorldFolderTest::TearDown();
  }

  CGameObject* Make(int slot, CObjectDef definition) {
    objects.push_back(std::make_unique<CGameObject>(slot, definition));
    return objects.back().get();
  }
  CGameObject* MakeNull(int slot = 40) { return Make(slot, NullDefinition()); }

  // Takes a process out of its pool and binds it to the owner, but does not put it on the chain;
  // that needs Attach.
  static CProcess* Take(int type, CGameObject* owner) {
    CProcess* p = IDTable.ProcessPool(type)->Acquire();
    p->Init(owner, nullptr);
    return p;
  }
  static std::vector<int> Chain(CGameObject* object) {
    std::vector<int> types;
    for (CProcess* p = object->GetProcessChain(); p; p = p->next) types.push_back(p->typeId);
    return types;
  }
  static int Free(int type) { return IDTable.ProcessPool(type)->FreeCount(); }

  std::vector<std::unique_ptr<CGameObject>> objects;
};

// ---- the chain

TEST_F(Objects, AttachSequencesKeepTheChainSortedByType) {
  struct Case {
    const char* what;
    std::vector<int> before;
    int attached;
    bool holdExisting;
    std::vector<int> after;
  } cases[] = {
      {"into an empty chain", {}, 11, false, {11}},
      {"between smaller and greater types", {1, 14, 16}, 11, false, {1, 11, 14, 16}},
      {"in front of everything", {4, 9}, 0, false, {0, 4, 9}},
      {"at the end", {4, 9}, 33, false, {4, 9, 33}},
      {"over one of its type", {1, 11, 14}, 11, false, {1, 11, 14}},
      {"over a held one of its type", {11, 14}, 11, true, {11, 14}},
      {"beside one that keeps existing ones", {18}, 18, false, {18, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameObject* owner = MakeNull();
    std::vector<CProcess*> existing;
    for (int type : c.before) {
      CProcess* p = Take(type, owner);
      p->Attach();
      existing.push_back(p);
    }
    CProcess* same = nullptr;
    for (CProcess* p : existing)
      if (p->typeId == c.attached) same = p;
    // The mark says that someone else still uses the process: Attach then takes it off the chain
    // without releasing it to the pool.
    if (same && c.holdExisting) same->held = 1;
    const int freeBefore = Free(c.attached);
    CProcess* p = Take(c.attached, owner);
    p->Attach();
    EXPECT_EQ(Chain(owner), c.after);
    // The new one stands in front of every remaining one of its type.
    CProcess* first = owner->GetProcessChain();
    while (first && first->typeId != c.attached) first = first->next;
    EXPECT_EQ(first, p);
    // Type 18 lets several stand side by side, so its old process is still on the chain and
    // neither outcome below applies.
    if (same && c.attached != 18) {
      if (c.holdExisting) {
        EXPECT_EQ(same->pooled, 0);  // only unlinked: it stays with its holder
        EXPECT_EQ(same->next, nullptr);
        EXPECT_EQ(Free(c.attached), freeBefore - 1);
        // The test acts as the holder and has to give the process back itself; objects.clear()
        // cannot, as it is no longer on the owner's chain.
        same->held = 0;
        same->Release();
      } else {
        EXPECT_EQ(same->pooled, 1);
        EXPECT_EQ(Free(c.attached), freeBefore);  // one out, the old one back
      }
    }
    objects.clear();  // the owner's processes go back to their pools
  }
}

TEST_F(Objects, DetachReleaseAndAttachWithoutOwner) {
  CGameObject* owner = MakeNull();
  CProcess* a = Take(1, owner);
  CProcess* b = Take(14, owner);
  a->Attach();
  b->Attach();
  // Detach unlinks the process and also releases it to the pool. The pool keeps it alive, so its
  // fields can still be read here.
  a->Detach();
  EXPECT_EQ(owner->GetProcessChain(), b);
  EXPECT_EQ(a->pooled, 1);
  EXPECT_EQ(a->owner, nullptr);
  b->Detach();
  EXPECT_EQ(owner->GetProcessChain(), nullptr);

  // A second release puts it in the free list once.
  const int free14 = Free(14);
  b->Release();
  EXPECT_EQ(Free(14), free14);

  // Without an owner it goes straight back.
  const int free5 = Free(5);
  CProcess* orphan = Take(5, nullptr);
  EXPECT_EQ(Free(5), free5 - 1);
  orphan->Attach();
  EXPECT_EQ(orphan->pooled, 1);
  EXPECT_EQ(Free(5), free5);
  EXPECT_EQ(IDTable.ProcessPool(5)->head, orphan);
}

// A process of a type that counts its steps and passes them on; it has no pool.
class CountingProcess : public CProcess {
 public:
  CountingProcess(int16_t type, CGameObject* newOwner) { Bind(type, newOwner); }
  // Each process has to call the next one itself: one that did not would stop the chain for those
  // behind it. Both kinds of step count into the same number.
  void Process(int32_t value) override {
    ++steps;
    if (next) next->Process(value);
  }
  void ProcessNetDriven(int32_t value) override {
    ++steps;
    if (next) next->ProcessNetDriven(value);
  }
  // Detach ends in Release. These processes live on the test's stack, so they must only be marked
  // as released and not put into a pool's free list.
  void Release() override {
    owner = nullptr;
    next = nullptr;
    pooled = 1;
  }
  int steps = 0;
};

TEST_F(Objects, ChainRunsEveryProcessOnceAFrameInTypeOrder) {
  CGameObject* owner = MakeNull();
  CountingProcess glideStep(15, owner), timerStep(18, owner);
  CountingProcess* glide = &glideStep;
  CountingProcess* timer = &timerStep;
  // The start plan's behaviour holds nothing and clears the chain: attach after it.
  owner->ChooseStartPlan();
  timer->Attach();
  glide->Attach();
  for (int i = 0; i < 3; ++i) owner->GetMotion()->Update();
  EXPECT_EQ(glide->steps, 3);
  EXPECT_EQ(timer->steps, 3);
  EXPECT_EQ(PlanSteps(owner), 3);
  // Driven from the network, the chain runs its network step.
  owner->controlMode = 3;
  owner->GetMotion()->Update();
  EXPECT_EQ(glide->steps, 4);
  owner->controlMode = 0;  // any other mode runs nothing
  owner->GetMotion()->Update();
  EXPECT_EQ(glide->steps, 4);
  // The plan is stepped in each mode tried here: three plain frames, one driven from the network
  // and one where the chain rests, 3 + 1 + 1 = 5.
  EXPECT_EQ(PlanSteps(owner), 5);
  EXPECT_EQ(owner->GetProcessChain(), glide);  // type order
  EXPECT_EQ(glide->next, timer);
  // The owner outlives these two locals, so they must leave its chain before they are destroyed.
  timer->Detach();
  glide->Detach();
}

// ---- pools

TEST_F(Objects, PoolsHoldTheirCountsAndGrowOneAtATime) {
  struct Count {
    int type, processes;
  } counts[] = {{0, 3}, {4, 21}, {11, 21}, {18, 11}, {21, 2}, {27, 11}, {33, 6}};
  for (const Count& c : counts) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(Free(c.type), c.processes);
  }
  for (int t = 0; t < kProcessTypes; ++t) EXPECT_NE(IDTable.ProcessPool(t), nullptr);
  EXPECT_EQ(IDTable.ProcessPool(kProcessTypes), nullptr);

  CProcessPool* watch = IDTable.ProcessPool(21);
  CProcess* first = watch->Acquire();
  EXPECT_EQ(watch->FreeCount(), 1);
  CProcess* second = watch->Acquire();
  EXPECT_EQ(watch->FreeCount(), 1);  // emptied, so one more was made
  EXPECT_NE(watch->head, first);
  EXPECT_NE(watch->head, second);
  // Last in, first out.
  first->Init(nullptr, nullptr);
  first->Release();
  EXPECT_EQ(watch->Acquire(), first);
  // Init marks the process as in use. Releasing one that is still marked pooled changes nothing,
  // so each Release here needs an Init before it.
  first->Init(nullptr, nullptr);
  first->Release();
  second->Init(nullptr, nullptr);
  second->Release();
  EXPECT_EQ(watch->FreeCount(), 3);

  // A process a behaviour once held comes back to its pool, so the pool stays put.
  CGameObject* owner = MakeNull();
  const int effects = Free(27);
  for (int i = 0; i < 5; ++i) {
    CProcess* p = Take(27, owner);
    EXPECT_EQ(p->held, 1);
    p->Attach();
    p->Detach();
  }
  EXPECT_EQ(Free(27), effects);
}

TEST_F(Objects, PoolsNeverFilledStillHandOutAndDestroyStopsAtTheEnd) {
  // No fill has run, so Acquire has to make the process. It has no type until it is bound, and
  // since it is not released to the pool, the test deletes it.
  TProcessPool<CWatch, CWatch::kPreFillCount> empty;
  CProcess* p = empty.Acquire();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->typeId, -1);
  EXPECT_EQ(p->pooled, 1);
  delete p;

  // Cell 40 lies past the empty cell that ends the walk, so this pool survives
  // DestroyProcessPools, and the test has to destroy it and clear the cell itself.
  auto* beyond = new TProcessPool<CPassThrough, 5>;
  IDTable.SetProcessPool(40, beyond);
  DestroyProcessPools();
  for (int t = 0; t < kProcessTypes; ++t) EXPECT_EQ(IDTable.ProcessPool(t), nullptr);
  EXPECT_EQ(IDTable.ProcessPool(40), beyond);  // the walk stopped at the empty slot
  beyond->Destroy();
  IDTable.ClearCell(40);
  CreateProcessPools();  // for the fixture's own tear-down
}

// ---- motion

TEST_F(Objects, MotionStepsAtAFixedFrameTime) {
  // Motion counts in frames: a speed per second is multiplied by the frame time and an
  // acceleration by its square. At 1/30 s, 36 would become 1.2 and 18 would become 0.02.
  const float t = world->frameTime;
  CObjectDef turned = NullDefinition();
  turned.azim = -90;
  turned.speed = 36;
  turned.accel = 18;
  CGameObject* o = Make(40, std::move(turned));
  CMotion& m = *o->GetMotion();
  EXPECT_NEAR(m.heading.x, 0, 1e-6);
  EXPECT_NEAR(m.heading.y, 1, 1e-6);
  EXPECT_FLOAT_EQ(m.speed, 36 * t);
  EXPECT_FLOAT_EQ(m.acceleration, 18 * t * t);

  // The steps share one motion and run in this order, each starting from what the last one left,
  // so each sets the fields its check depends on. The lambdas capture nothing because they are
  // kept as plain function pointers; that is why check gets the frame time as an argument.
  struct Step {
    const char* what;
    void (*run)(CMotion& m);
    bool (*check)(const CMotion& m, float t);
  } steps[] = {
      {"InitInAir leaves it at rest",
       [](CMotion& m) {
         m.speedMagnitude = 3;
         m.InitInAir();
       },
       [](const CMotion& m, float) { return m.velocity == CVector{} && std::fabs(m.heading.z - 0.707f) < 1e-6f; }},
      {"PlaceOnSurface seats it at rest on the floor",
       [](CMotion& m) {
         m.position = {10, 20, 5};
         m.velocity = {1, 1, 1};
         m.PlaceOnSurface();
       },
       [](const CMotion& m, float) {
         return m.velocity == CVector{} && std::fabs(m.position.z - fieldEllipsoid.HeightAt(10, 20)) < 1e-5f &&
                std::fabs(Dot(m.heading, m.normal)) < 1e-5f;
       }},
      {"FlyStep without gravity restores it, then takes it off",
       [](CMotion& m) {
         // The position moves by the old velocity before gravity is taken off: z goes to 2, and
         // the velocity ends at 2 - g with g = 32 * t * t.
         m.position = {};
         m.velocity = {1, 0, 2};
         m.gravity = 0;
         m.FlyStep();
       },
       [](const CMotion& m, float t) {
         float g = 32 * t * t;
         return m.position == CVector{1, 0, 2} && std::fabs(m.gravity - g) < 1e-7f &&
                std::fabs(m.velocity.z - (2 - g)) < 1e-6f;
       }},
      {"Bounce keeps 99 % along the surface and turns half the normal part",
       [](CMotion& m) {
         m.surface = &arenaEllipsoid;  // friction 0.01, elasticity 0.5
         // Friction 0 and elasticity 1 leave the surface's own values in force: 2 * 0.99 = 1.98
         // along it, and -4 turned into 4 * 0.5 = 2 away from it.
         m.friction = 0;
         m.elasticity = 1;
         m.normal = {0, 0, 1};
         m.velocity = {2, 0, -4};
         m.Bounce();
         // The steps after this one expect the field; the motion would otherwise stay on the
         // arena's surface.
         m.surface = &fieldEllipsoid;
       },
       [](const CMotion& m, float) {
         return std::fabs(m.velocity.x - 1.98f) < 1e-5f && std::fabs(m.velocity.z - 2.0f) < 1e-5f;
       }},
      {"FollowNetTarget 60 away lands on the target",
       [](CMotion& m) {
         m.position = {0, -60, fieldEllipsoid.HeightAt(0, -60)};
         m.networkTarget = {0, 0, fieldEllipsoid.HeightAt(0, 0)};
         m.normal = {0, 0, 1};
         m.velocity = {};
         m.FollowNetTarget();
       },
       [](const CMotion& m, float) {
         // On the target, then one frame's pull on from it.
         return std::fabs(m.position.y) < 0.1f && std::isfinite(m.heading.x) && std::isfinite(m.heading.y);
       }},
      {"Halt on an object stops it facing +y",
       [](CMotion& m) {
         m.velocity = {1, 2, 0};
         m.forwardInput = m.sidewaysInput = 1;
         m.Halt();
       },
       [](const CMotion& m, float) {
         return m.velocity == CVector{} && m.heading == CVector{0, 1, 0} && m.forwardInput == 0 && m.speedMagnitude == 0;
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.run(m);
    EXPECT_TRUE(s.check(m, t));
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(Objects, AFrameTwiceAsLongKeepsTheSpeedPerSecond) {
  CObjectDef d = NullDefinition();
  d.speed = 36;
  d.accel = 18;
  CMotion& m = *Make(40, std::move(d))->GetMotion();
  m.velocity = {0.5f, 0.25f, 0};
  m.speedMagnitude = 0.5590170f;
  // The rate belongs to the old frame time, so it is taken before the doubling. ScaleForFrame
  // carries the velocity over by new time over old, 0.5 * 2 = 1, while speed, gravity and
  // acceleration must match their values per second at the new time; an acceleration grows
  // fourfold.
  world->previousFrameRate = 1.0f / world->frameTime;
  world->frameTime *= 2;
  world->frameTimeSquared = world->frameTime * world->frameTime;
  m.ScaleForFrame();
  EXPECT_FLOAT_EQ(m.velocity.x, 1.0f);
  EXPECT_FLOAT_EQ(m.velocity.y, 0.5f);
  EXPECT_FLOAT_EQ(m.speedMagnitude, 1.118034f);
  EXPECT_FLOAT_EQ(m.speed, 36 * world->frameTime);
  EXPECT_FLOAT_EQ(m.gravity, 32 * world->frameTimeSquared);
  EXPECT_FLOAT_EQ(m.acceleration, 18 * world->frameTimeSquared);
}

TEST_F(Objects, HaltOnTheMainCameraKeepsItsCourse) {
  CCamera camera(9, *std::make_unique<CObjectDef>(NullDefinition("MainCamera")));
  CMotion& m = *camera.GetMotion();
  m.velocity = {1, 2, 0};
  m.heading = {1, 0, 0};
  m.speedMagnitude = 2.2f;
  m.extraDisplacement = {1, 1, 1};
  m.sidewaysInput = 1;
  // For the main camera Halt clears the input, the extra displacement and the speed magnitude but
  // leaves velocity and heading, where an ordinary object is stopped and turned to +y.
  m.Halt();
  EXPECT_EQ(m.velocity, (CVector{1, 2, 0}));
  EXPECT_EQ(m.heading, (CVector{1, 0, 0}));
  EXPECT_EQ(m.speedMagnitude, 0);
  EXPECT_EQ(m.extraDisplacement, CVector{});
  EXPECT_EQ(m.sidewaysInput, 0);
}

TEST_F(Objects, SteerBurstsAndLimitsTheForwardInput) {
  CObjectDef d = NullDefinition();
  d.accel = 40;
  CGameObject* o = Make(0, std::move(d));
  CMotion& m = *o->GetMotion();
  m.RescaleSpeeds();
  // One force step is 1.2 times the acceleration and the limit 0.5 times, so a single step is
  // already cut. The limit is raised further down to make the steps countable.
  const float force = (5 * 0.14f + 0.5f) * m.acceleration;
  const float limit = (5 * 0.06f + 0.2f) * m.acceleration;
  world->currentTime = 5000;
  m.stateFlags = kKeyBurst;
  m.Steer();
  EXPECT_FLOAT_EQ(m.forwardInput, limit);  // one force step, cut to the limit
  m.stateFlags = 0;
  // A release is seen as a change: burst down in the previous flags and up in the current ones.
  // Its time starts one second in which a burst gains an extra force step.
  m.previousStateFlags = kKeyBurst;
  m.Steer();  // released: the release time is taken
  EXPECT_EQ(m.burstReleaseTime, 5000u);
  m.forwardInput = 0;
  m.stateFlags = kKeyBurst;
  world->currentTime = 5500;
  m.Steer();
  EXPECT_LE(std::fabs(m.forwardInput), limit);
  // Without the limit the two force steps show: burst held and within the second.
  maximumAcceleration = 100;
  m.forwardInput = 0;
  m.Steer();
  // One step for the held burst and one because 5500 is within a second of the release at 5000;
  // the forward key below adds a third.
  EXPECT_FLOAT_EQ(m.forwardInput, 2 * force);
  m.forwardInput = 0;
  m.stateFlags = kKeyBurst | kKeyForward;
  m.Steer();
  EXPECT_FLOAT_EQ(m.forwardInput, 3 * force);
  // The limit is a global, so it goes back to 1 for the objects and tests that follow.
  maximumAcceleration = 1;
  // Another object's burst is its own.
  CMotion& other = *Make(2, NullDefinition())->GetMotion();
  EXPECT_EQ(other.burstReleaseTime, 0u);
  world->currentTime = 5600;
  m.stateFlags = 0;
  m.Steer();
  EXPECT_EQ(m.burstReleaseTime, 5600u);
  // 6700 - 5600 = 1100 milliseconds, past the second; 0 stands for no release in effect.
  world->currentTime = 6700;
  m.Steer();
  EXPECT_EQ(m.burstReleaseTime, 0u);  // over a second after: the extra step ends
}

TEST_F(Objects, SurfaceWithoutNormalIsFatal) {
  CMotion& m = *MakeNull()->GetMotion();
  m.SetNormalAt({0, 0, 0});  // the ellipsoid's centre has no normal
  EXPECT_EQ(FirstBox(), "BAD SURFACE NORMAL - InitOnSurface B!");
}

// ---- objects from models

class ModelObjects : public Objects {
 protected:
  void SetUp() override {
    Objects::SetUp();
    WriteSampleModels();
  }
  // Hides the base fixture's function of the same name to add the palette flag. It is off by
  // default, so an object leaves the shared palette as it is unless a test asks otherwise.
  static CObjectDef ModelDefinition(const char* model, const char* list, bool palette = false) {
    CObjectDef d = WorldFolderTest::ModelDefinition(model, list);
    d.usePalette = palette;
    return d;
  }
  // The file is named after m.name. The header's name and the list's name are separate fields, so
  // a test that renames a model changes those it needs too.
  void PutModel(const vxdata::ModelSpec& m) {
    WriteData("Models/Mdlshd/" + m.name + ".vkm", vxdata::EncodeModelDatabase(m));
  }
};

TEST_F(ModelObjects, NullModelHasNoComponentsAndDrawsNothing) {
  CGameObject* o = MakeNull();
  EXPECT_EQ(o->flags, 0x14);
  EXPECT_EQ(o->GetComponentCount(), 0);
  EXPECT_EQ(o->model, nullptr);
  o->Render();
  o->RenderShadow(&fieldEllipsoid);
  EXPECT_EQ(o->boundingRadius, 0);
  EXPECT_EQ(o->GetControlMode(), 1);
}

TEST_F(ModelObjects, DromerBindsComponentsLinksShadowAndSphere) {
  CGameObject* o = Make(0, ModelDefinition("Dromer", "Vipers"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  ASSERT_EQ(o->GetComponentCount(), 16);
  EXPECT_EQ(o->flags, 0x20);  // drawn once, at the origin, for its sphere
  EXPECT_EQ(o->GetRenderFlag(), 1);
  EXPECT_EQ(o->model->useCount, 1);
  // The head sits above the chest above the hips: the links were followed.
  o->Render();
  // Render leaves the world transforms in the components. M(2, 3) is the height: each link adds
  // its offset to its parent's, 1.01 + 0.45 + 0.45 = 1.91.
  EXPECT_NEAR(o->components[9].world.M(2, 3), 1.01f + 0.45f + 0.45f, 1e-5);
  EXPECT_NEAR(o->components[15].world.M(1, 3), 0.3f, 1e-5);
  // Eight shadow vertices under the skates, carried by the skates' transforms.
  EXPECT_EQ(o->GetShadowVertexCount(), 8);
  EXPECT_EQ(o->shadowPolygonCount, 2);
  // A shadow vertex points at its component's world transform and holds no copy, so the shadow
  // follows the skates when they move. The first vertex belongs to one skate, the last to the
  // other.
  EXPECT_EQ(o->shadowVertexComponents[0], &o->components[11].world);
  EXPECT_EQ(o->shadowVertexComponents[7], &o->components[12].world);
  // Seen from just above the floor, both skates' shadows lie on it in the shadow's colour.
  {
    TestFrame frame(48, 32);
    const float floor = fieldEllipsoid.HeightAt(0, 0);
    frame.LookFrom({0, -1.2f, floor + 1.6f}, {0, 0, floor});
    o->RenderShadow(&fieldEllipsoid);
    int left = 0, right = 0;
    // Pixels of the shadow's colour, index 16, are counted apart for each half of the picture, so
    // one skate's shadow cannot stand in for the other's.
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x)
        if (frame.At(x, y) == 16) ++(x < frame.width / 2 ? left : right);
    EXPECT_GT(left, 4);
    EXPECT_GT(right, 4);
    EXPECT_TRUE(frame.GuardsIntact());
  }
  // The sphere takes in the whole body.
  EXPECT_GT(o->boundingRadius, 1.2f);
  EXPECT_LT(o->boundingRadius, 3.0f);
  EXPECT_NEAR(o->centroid.y, 0, 0.1);
  // A second dromer shares the model.
  Make(2, ModelDefinition("Dromer", "Vipers"));
  EXPECT_EQ(o->model->useCount, 2);
  objects.clear();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(ModelObjects, AwayDromerTakesTeamBColours) {
  // The dromer's colour file is over team A's band: the home dromer loads it there,
  // the away one into team B's band.
  const PALETTEENTRY* entries = thePalette->logPalette.palPalEntry;
  auto rgb = [](const PALETTEENTRY& e) { return std::vector<int>{e.peRed, e.peGreen, e.peBlue}; };
  const vxdata::Rgb top = vxdata::SampleTeamColours()[0];
  const std::vector<int> jerseyTop = {top.red, top.green, top.blue};
  // Copied out, since `entries` points into the live palette. It must differ from the jersey's
  // colour, or the check that the home dromer left team B alone would prove nothing.
  const std::vector<int> teamBTop = rgb(entries[167]);
  ASSERT_NE(teamBTop, jerseyTop);
  CGameObject* home = Make(0, ModelDefinition("Dromer", "Vipers", true));
  EXPECT_EQ(rgb(entries[135]), jerseyTop);
  EXPECT_EQ(rgb(entries[167]), teamBTop);
  CGameObject* away = Make(1, ModelDefinition("Dromer", "Ravens", true));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(rgb(entries[160 + i]), rgb(entries[128 + i])) << i;
  // Without the palette flag nothing is loaded.
  PALETTEENTRY plain = {1, 2, 3, PC_NOCOLLAPSE};
  thePalette->SetEntries(135, 1, &plain);
  Make(2, ModelDefinition("Dromer", "Vipers"));
  EXPECT_EQ(rgb(entries[135]), (std::vector<int>{1, 2, 3}));
  // For the away side a material in team A's band moves up by 32, 144 to 176 and 152 to 184; 96,
  // 112 and 16 lie outside the band and are the same for both.
  struct Case {
    CGameObject* object;
    std::vector<int32_t> colours;
  } cases[] = {{home, {128, 136, 96, 112, 16}}, {away, {144 + 32, 152 + 32, 96, 112, 16}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object->GetIndex());
    std::vector<int32_t> colours;
    for (const Material& m : c.object->materials->materials) colours.push_back(m.colour);
    EXPECT_EQ(colours, c.colours);
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(ModelObjects, MaterialThatIsNoRampStartIsReported) {
  vxdata::ModelSpec m = vxdata::RampModel();
  m.name = m.header.name = m.listName = "Odd";
  // The arena's ramps start at 32, 48, 64 and 80; 81 is one past a start, inside a ramp.
  m.materials[0].colour = 81;
  PutModel(m);
  Make(40, ModelDefinition("Odd", "Odd"));
  EXPECT_EQ(FirstBox(),
            "ERROR! Material index 81 does not reference a valid starting ramp value!\\n\\nModel File\t\tOdd\\n"
            "Material File\t\tOdd\\n");
}

TEST_F(ModelObjects, DetailLevelChangesWithHysteresis) {
  CGameObject* o = Make(0, ModelDefinition("Dromer", "Vipers"));
  CCamera camera(9, *std::make_unique<CObjectDef>(NullDefinition("MainCamera")));
  AllocModCompStack(16);
  // Both limits are kept squared. Near is the greater: the object takes the coarser level beyond
  // near and returns to the finer one only inside far, so between the two it keeps the level it
  // has and does not flicker.
  const float nearSquared = o->model->nearSquared[1], farSquared = o->model->farSquared[1];
  ASSERT_GT(nearSquared, farSquared);
  struct Step {
    float distance;
    int level;
  } steps[] = {
      {10, 0},
      {std::sqrt(nearSquared) + 0.5f, 1},   // out past the next level's near
      {std::sqrt(nearSquared) - 0.5f, 1},   // back inside, but not past far
      {std::sqrt(farSquared) + 0.5f, 1},
      {std::sqrt(farSquared) - 0.5f, 0},    // below far: finer again
      {std::sqrt(nearSquared) - 0.5f, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.distance);
    camera.view.SetEyePosition({0, -s.distance, 0});
    // SelectDetail adds the object's 16 components to the stack each time, so the count starts
    // from zero for every step; the stack was allocated for 16.
    modCompStackCount = 0;
    o->SelectDetail(&camera);
    EXPECT_EQ(o->detailLevel, s.level);
    EXPECT_EQ(modCompStackCount, 16);
  }
  FreeModCompStack();
}

TEST_F(ModelObjects, DistanceIfAheadWithinSixtyDegrees) {
  CGameObject* o = MakeNull(40);
  CObjectDef d = NullDefinition();
  d.x = 10;
  CGameObject* other = Make(41, std::move(d));
  o->GetMotion()->heading = {1, 0, 0};
  EXPECT_FLOAT_EQ(o->DistanceIfAhead(other), 10);
  // The dot product with the direction to the other object is 0.5, the cosine of 60 degrees. The
  // limit itself no longer counts as ahead, and 0 is the answer for not ahead.
  o->GetMotion()->heading = {0.5f, 0.8660254f, 0};
  EXPECT_EQ(o->DistanceIfAhead(other), 0);  // exactly 60 degrees off
  o->GetMotion()->heading = {-1, 0, 0};
  EXPECT_EQ(o->DistanceIfAhead(other), 0);
  // DistanceTo looks the object up by its slot, so it has to stand in the table; the entry is
  // taken out again before the fixture frees the object.
  world->objectTable[41] = other;
  o->GetMotion()->heading = {1, 0, 0};
  EXPECT_FLOAT_EQ(o->DistanceTo(41), 10);
  world->objectTable[41] = nullptr;
}

TEST_F(ModelObjects, PlansThatDoNotLoadFallBackToTheDefaultMinimalPlan) {
  struct Case {
    const char* what;
    std::vector<std::string> plans;
    std::vector<std::string> boxes;
  } cases[] = {
      {"no plans at all", {}, {}},
      {"plan words that did not load",
       {"Missing"},
       {"Failed to compile Missing. in thing\\n", "Plan instantiation failed. Setting thing plan to default minimal."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CObjectDef d = NullDefinition();
    d.planNames = c.plans;
    CGameObject* o = Make(40, std::move(d));
    // Boxes add up over the cases, so only those after this count belong to this one.
    const size_t before = BoxTexts().size();
    o->CompilePlans();
    o->ChooseStartPlan();
    std::vector<std::string> boxes = BoxTexts();
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(boxes, c.boxes);
    ASSERT_NE(o->GetPlan(), nullptr);
    ASSERT_NE(o->GetPlan()->firstBehavior, nullptr);
    EXPECT_EQ(o->GetPlan()->firstBehavior->behaviorClass, 6);
    EXPECT_STREQ(o->GetPlan()->firstBehavior->name, "x");
    EXPECT_EQ(o->GetPlan()->BehaviorCount(), 1);
    // And the object keeps running: every step ticks its plan.
    o->GetMotion()->Update();
    o->GetMotion()->Update();
    EXPECT_EQ(PlanSteps(o), 2);
    objects.clear();
  }
}

TEST_F(ModelObjects, BadModelsEndTheProgramWithTheirTexts) {
  vxdata::ModelSpec lost = vxdata::DromerModel();
  lost.name = lost.header.name = "Lost";
  // No component of the dromer has this id. The model keeps its Vipers list, so its materials are
  // still found and it is the shadow that fails.
  lost.shadow.componentIds[3] = 40;
  PutModel(lost);
  vxdata::ModelSpec bare = vxdata::RokModel();
  bare.name = bare.header.name = bare.listName = "Bare";
  bare.levels = {{}};
  PutModel(bare);
  struct Case {
    CObjectDef definition;
    std::string box;
  } cases[] = {
      {ModelDefinition("Nowhere", "Vipers"), "Could not find model: Nowhere in model database.  Check model directory."},
      {ModelDefinition("Dromer", "Purple"), "Could not get material list Purple for model: Dromer!"},
      {ModelDefinition("Lost", "Vipers"), "DB ERROR: Missing shadow vertex component - Model Lost Comp 40!"},
  };
  // Not const, because the definition is moved out into the object. The box does not stop the
  // test, so the object is still there to be asked and has no shadow vertices.
  for (Case& c : cases) {
    SCOPED_TRACE(c.box);
    const size_t before = BoxTexts().size();
    CGameObject* o = Make(40, std::move(c.definition));
    std::vector<std::string> boxes = BoxTexts();
    EXPECT_NE(std::find(boxes.begin() + static_cast<std::ptrdiff_t>(before), boxes.end(), c.box), boxes.end());
    EXPECT_EQ(o->GetShadowVertexCount(), 0);
    objects.clear();
  }
  // A model with no vertex at all: a sphere of nothing at the origin.
  const size_t before = BoxTexts().size();
  CGameObject* o = Make(40, ModelDefinition("Bare", "Bare"));
  EXPECT_EQ(BoxTexts().size(), before);
  EXPECT_EQ(o->GetComponentCount(), 9);
  EXPECT_EQ(o->boundingRadius, 0);
  EXPECT_EQ(o->centroid, CVector{});
  EXPECT_EQ(o->components[0].flags & 0x12, 0x12);  // no mesh: hidden
}

TEST_F(ModelObjects, TurnInPlaceMovesTheCameraBehindAHead) {
  // Made through the world and not by Make, because TurnInPlace is given no camera and has to find
  // it there.
  CCamera* camera = static_cast<CCamera*>(world->CreateObject(*std::make_unique<CObjectDef>([] {
    CObjectDef d = NullDefinition("MainCamera");
    d.typeId = 6;
    return d;
  }()), 9));
  ASSERT_NE(camera, nullptr);
  CGameObject* dromer = Make(0, ModelDefinition("Dromer", "Vipers"));
  CGameObject* rok = Make(6, ModelDefinition("Rok", "Rok"));
  // The head's world transform comes from a render, and the camera is placed by it.
  dromer->Render();
  struct Case {
    CGameObject* owner;
    bool moves;
  } cases[] = {{rok, false}, {dromer, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner->name);
    camera->GetMotion()->position = {1, 2, 3};
    CMotion& m = *c.owner->GetMotion();
    m.heading = {1, 0, 0};
    m.stateFlags = kKeyLeft;
    m.TurnInPlace();
    // One turn step to the left is 0.1 radian counterclockwise, so the heading {1, 0} becomes {cos
    // 0.1, sin 0.1}.
    EXPECT_NEAR(m.heading.x, std::cos(0.1f), 1e-6);
    EXPECT_NEAR(m.heading.y, std::sin(0.1f), 1e-6);
    const CVector& p = camera->GetMotion()->position;
    if (c.moves) {
      const CTransform& head = c.owner->components[9].world;
      const CTransform& t = *c.owner->GetTransform();
      // Twelve units back from the head along the object's own y axis, the second column of its
      // transform.
      EXPECT_NEAR(p.x, head.M(0, 3) - 12 * t.M(0, 1), 1e-5);
      EXPECT_NEAR(p.y, head.M(1, 3) - 12 * t.M(1, 1), 1e-5);
    } else {
      EXPECT_EQ(p, (CVector{1, 2, 3}));  // nothing to sit behind
    }
  }
}

}  // namespace
