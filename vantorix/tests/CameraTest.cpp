// The camera's running means and lags, its drawing transform and the component stack
// it shares with every other camera.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "graphics/Camera.h"
#include "graphics/ModComp.h"
#include "graphics/SoftRenderer.h"
#include "world/ObjectDef.h"
#include "world/Sceneman.h"

namespace {

class Camera : public ::testing::Test {
 protected:
  void SetUp() override {
    theSceneman = &world;  // objects are made in a world
    camera = std::make_unique<CCamera>(9, noModel);
    camera->GetMotion()->position = {0, 0, 0};
  }
  void TearDown() override {
    camera.reset();
    theSceneman = nullptr;
    RenderState = RenderStateRecord{};
  }
  // Moves the camera and steps its means, as the tracking does once a frame.
  void Step(CVector position, CVector heading = {0, 1, 0}) {
    camera->GetMotion()->position = position;
    camera->GetMotion()->heading = heading;
    camera->UpdateAverages();
  }

  Sceneman world;
  CObjectDef noModel{"null"};
  std::unique_ptr<CCamera> camera;
};

void ExpectNear(CVector a, CVector b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(Camera, StartsWithoutLagLookingTowardsTheFieldBelowItsStart) {
  CCamera placed(9, noModel);
  // Made at the origin: the first heading points down.
  ExpectNear(placed.meanHeading, {0, 0, -1});
  ExpectNear(placed.GetMotion()->heading, {0, 0, -1});
  EXPECT_EQ(placed.nPos, 6);
  EXPECT_EQ(placed.nDir, 4);
  EXPECT_FLOAT_EQ(placed.camBungeeLength, 12.0f);
  EXPECT_FLOAT_EQ(placed.halfFieldOfView, 85.0f * 0.5f * 0.017453292f);
  EXPECT_EQ(placed.target, nullptr);
  // Standing still, the first frames show no lag.
  for (int i = 0; i < 3; ++i) {
    placed.UpdateAverages();
    ExpectNear(placed.meanPosition, {0, 0, 0});
    ExpectNear(placed.meanHeading, {0, 0, -1});
  }
}

TEST_F(Camera, RunningMeansFollowTheLastSamples) {
  // Six frames at x = 6: the mean moves a sixth each frame, then stays.
  for (int i = 1; i <= 6; ++i) {
    Step({6, 0, 0});
    EXPECT_NEAR(camera->meanPosition.x, static_cast<float>(i), 1e-4f);
  }
  Step({6, 0, 0});
  EXPECT_NEAR(camera->meanPosition.x, 6, 1e-4f);
  EXPECT_EQ(camera->positionIndex, 1);  // wraps at the count
  EXPECT_EQ(camera->headingIndex, 3);   // 7 mod 4
  ExpectNear(camera->meanHeading, {0, 1, 0});
  // The heading alone moves the heading mean only.
  camera->GetMotion()->heading = {1, 0, 0};
  camera->UpdateTargetAverage();
  ExpectNear(camera->meanHeading, {0.25f, 0.75f, 0});
  EXPECT_NEAR(camera->meanPosition.x, 6, 1e-4f);
}

TEST_F(Camera, PositionLagEdges) {
  for (int i = 0; i < 6; ++i) Step({static_cast<float>(i), 0, 0});  // samples 0..5
  ASSERT_NEAR(camera->meanPosition.x, 2.5f, 1e-4f);
  struct Case {
    const char* what;
    int from, index, to;
    float mean;
    int indexAfter;
  } cases[] = {{"the same count", 6, 0, 6, 2.5f, 0},
               {"6 to 10 keeps the mean", 6, 0, 10, 2.5f, 0},
               {"6 to 3 with the index at 4", 6, 4, 3, 1.0f, 0},
               {"0 is held to 1", 6, 0, 0, 0.0f, 0},
               {"30 is held to 25", 6, 2, 30, 2.5f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    camera->SetPositionLag(6);
    for (int i = 0; i < 6; ++i) camera->positionRing[i] = {static_cast<float>(i), 0, 0};
    camera->meanPosition = {2.5f, 0, 0};
    camera->positionIndex = static_cast<int16_t>(c.index);
    camera->SetPositionLag(c.to);
    EXPECT_NEAR(camera->meanPosition.x, c.mean, 1e-4f);
    EXPECT_EQ(camera->positionIndex, c.indexAfter);
    EXPECT_GE(camera->nPos, 1);
    EXPECT_LE(camera->nPos, 25);
    EXPECT_FLOAT_EQ(camera->inverseNPos, 1.0f / camera->nPos);
    for (int f = 0; f < 30; ++f) Step({2.5f, 0, 0});  // steps within the ring
    EXPECT_NEAR(camera->meanPosition.x, 2.5f, 1e-3f);
  }
  // The heading's lag is the same on its own ring.
  camera->SetTargetLag(0);
  EXPECT_EQ(camera->nDir, 1);
  camera->SetTargetLag(99);
  EXPECT_EQ(camera->nDir, 25);
  ExpectNear(camera->meanHeading, {0, 1, 0});
}

// The drawing transform is the projection, the aspect, the axis turn, the basis of
// the mean heading and the eye's translation, for a few headings.
TEST_F(Camera, DrawingTransformIsProjectionAxisTurnBasisAndEye) {
  MakeRenderTarget(&camera->renderTarget, nullptr, 640, 480);
  camera->SetupView();
  CCamera target(0, noModel);
  target.GetMotion()->normal = {0, 0, 1};
  camera->target = &target;
  for (CVector heading : {CVector{0, 1, 0}, CVector{1, 1, -0.3f}, CVector{-0.2f, -1, 0.1f}}) {
    Normalize(heading);
    for (int i = 0; i < 25; ++i) Step({3, -40, 7}, heading);
    camera->Render();
    // Points in front of the eye land where the view's own basis says.
    const CVector d = camera->meanHeading;
    CVector r, s;
    NormalizeTo(Cross(d, CVector{-0.03f, 0.04f, 3.0f}), r);
    NormalizeTo(Cross(r, d), s);
    for (CVector along : {CVector{0, 10, 0}, CVector{2, 10, 1}, CVector{-3, 20, -2}}) {
      const CVector p = CVector{3, -40, 7} + r * along.x + d * along.y + s * along.z;
      float q[4];
      for (int row = 0; row < 4; ++row)
        q[row] = camera->view.M(row, 0) * p.x + camera->view.M(row, 1) * p.y + camera->view.M(row, 2) * p.z +
                 camera->view.M(row, 3);
      CViewTransform expected;
      expected.Reset(false);
      expected.InitView(true, camera->renderTarget, camera->halfFieldOfView);
      // In camera space (right, down, depth) the point is (x, -z, y).
      float e[4];
      for (int row = 0; row < 4; ++row)
        e[row] = expected.M(row, 0) * along.x - expected.M(row, 1) * along.z + expected.M(row, 2) * along.y +
                 expected.M(row, 3);
      EXPECT_NEAR(q[0] / q[3], e[0] / e[3], 0.05f);
      EXPECT_NEAR(q[1] / q[3], e[1] / e[3], 0.05f);
    }
  }
  camera->target = nullptr;
}

TEST_F(Camera, WithoutATargetNothingIsRendered) {
  RenderState.currentCamera = nullptr;
  camera->Render();
  EXPECT_EQ(RenderState.currentCamera, nullptr);
}

// A camera gone is no longer the one the renderer draws for, nor its view the
// current one, so that a frame after a world's end binds its own camera instead of
// reading the freed one; another camera gone leaves them as they were.
TEST_F(Camera, OneGoneLeavesTheRendererWithoutItOrItsView) {
  MakeRenderTarget(&camera->renderTarget, nullptr, 640, 480);
  camera->SetupView();
  CCamera target(0, noModel);
  target.GetMotion()->normal = {0, 0, 1};
  camera->target = &target;
  Step({3, -40, 7});
  camera->Render();
  ASSERT_EQ(RenderState.currentCamera, camera.get());
  ASSERT_EQ(RenderState.view, &camera->view);
  { CCamera other(25, noModel); }
  EXPECT_EQ(RenderState.currentCamera, camera.get());
  EXPECT_EQ(RenderState.view, &camera->view);
  camera.reset();
  EXPECT_EQ(RenderState.currentCamera, nullptr);
  EXPECT_EQ(RenderState.view, nullptr);
  EXPECT_EQ(RenderState.target.viewTransform, nullptr);
}

// The stack is one array: whichever camera goes first frees it once.
TEST(CameraStack, TwoCamerasDeletedInEitherOrder) {
  Sceneman world;
  theSceneman = &world;
  CObjectDef noModel("null");
  for (bool mainFirst : {true, false}) {
    SCOPED_TRACE(mainFirst);
    auto* main = new CCamera(9, noModel);
    auto* second = new CCamera(25, noModel);
    AllocModCompStack(10);
    ASSERT_NE(modCompStack, nullptr);
    delete (mainFirst ? main : second);
    EXPECT_EQ(modCompStack, nullptr);
    EXPECT_EQ(modCompStackCapacity, 0);
    delete (mainFirst ? second : main);
    EXPECT_EQ(modCompStack, nullptr);
    // Cameras made anew get a stack sized again.
    AllocModCompStack(4);
    EXPECT_EQ(modCompStackCapacity, 5);
    FreeModCompStack();
  }
  theSceneman = nullptr;
}

}  // namespace
