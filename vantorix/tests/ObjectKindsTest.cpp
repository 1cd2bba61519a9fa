// The world's factory and the kinds of object with state of their own: the dromer,
// the rok, the goal, the ramp's faces and the explosion's debris.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "host/crt.h"
#include "shell/KeyboardController.h"
#include "world/ObjectKinds.h"
#include "FactoryTestFixture.h"

namespace {

using Kinds = FactoryWorldTest;

// The table drives one factory call per row, all in the same world, so every row needs a slot of
// its own and the counts checked after the loop add up over the rows.
TEST_F(Kinds, FactoryBuildsTheClassOfEachTypeId) {
  struct Case {
    int typeId;
    int slot;
    // typeid refers to an object that lives until the program ends, so a reference member is
    // enough; std::type_info itself can't be copied.
    const std::type_info& kind;
  } cases[] = {
      {1, 0, typeid(CDromer)},         {2, 6, typeid(CRok)},        {3, 10, typeid(CDrome)},
      {4, 12, typeid(CRamp)},          {5, 7, typeid(CGoal)},       {6, 9, typeid(CCamera)},
      {18, 60, typeid(CExplosion)},    {20, 86, typeid(CKeyboardController)},
      {23, 87, typeid(CMouseController)}, {26, 54, typeid(CMine)}, {27, 55, typeid(CMine)},
      {28, 92, typeid(CCoach)},        {13, 23, typeid(CGameObject)}, {14, 24, typeid(CGameObject)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeId);
    CGameObject* o = Create(NullDefinition("thing", c.typeId), c.slot);
    ASSERT_NE(o, nullptr);
    // This compares the exact class. A dynamic_cast would also pass for a class derived from the
    // expected one, and types 13 and 14 have to come out as plain CGameObject.
    EXPECT_EQ(typeid(*o), c.kind);
    EXPECT_EQ(world->ObjectAt(c.slot), o);
    // Every object but the drome joins the active list.
    bool active = false;
    for (int i = 0; i < world->activeCount; ++i) active = active || world->activeList[i] == o;
    EXPECT_EQ(active, c.slot != 10);
  }
  // The table has one camera row (type 6) and two input rows (types 20 and 23). The keyboard's row
  // comes first, so it takes index 0 of inputDevices.
  EXPECT_EQ(world->cameraCount, 1);
  EXPECT_EQ(world->inputDeviceCount, 2);
  EXPECT_EQ(theKeyboardController, world->ObjectAt(86));
  EXPECT_EQ(world->inputDevices[0], world->ObjectAt(86));
  // A slot holds one object.
  EXPECT_EQ(Create(NullDefinition("again", 1), 0), nullptr);
}

TEST_F(Kinds, FifthCameraAndThirdInputDeviceEndTheProgram) {
  // Four cameras fit, in slots 30 to 33. No message box may appear yet, so that the fifth camera's
  // message is the first one.
  for (int i = 0; i < 4; ++i) ASSERT_NE(Create(NullDefinition("camera", 6), 30 + i), nullptr) << i;
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(Create(NullDefinition("camera", 6), 34), nullptr);
  EXPECT_EQ(FirstBox(), "Too many cameras!");
  EXPECT_EQ(world->ObjectAt(34), nullptr);
  ASSERT_NE(Create(NullDefinition("keys", 20), 86), nullptr);
  ASSERT_NE(Create(NullDefinition("pad", 21), 87), nullptr);
  EXPECT_EQ(Create(NullDefinition("stick", 22), 88), nullptr);
  // The camera message is already in the list, so the newest text is read here instead of the
  // first.
  EXPECT_EQ(BoxTexts().back(), "Too many input devices!");
  EXPECT_EQ(world->inputDeviceCount, 2);
}

TEST_F(Kinds, EachInputTypeMakesItsControllerAndOnlyTheKeyboardHasMaps) {
  struct Case {
    int typeId;
    const std::type_info& kind;
    int maps;
  } cases[] = {{20, typeid(CKeyboardController), 7},
               {21, typeid(CGamepadController), 0},
               {22, typeid(CJoystickController), 0},
               {23, typeid(CMouseController), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeId);
    // Each pass builds its controller in slot 86, which works only because the end of the pass
    // empties that slot again.
    auto* controller = dynamic_cast<CController*>(Create(NullDefinition("input", c.typeId), 86));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(typeid(*controller), c.kind);
    EXPECT_EQ(controller->inputMapCount, c.maps);
    EXPECT_EQ(controller->currentMap, controller->inputMaps);
    EXPECT_EQ(controller->currentMapIndex, 0);
    // A new controller is its own controlled object and its own message target, so neither pointer
    // starts out null.
    EXPECT_EQ(controller->controlledObject, controller);
    EXPECT_EQ(controller->messageTarget, controller);
    // Both sides are booleans: the global must point at this controller for type 20 and must not
    // for the other three types.
    EXPECT_EQ(theKeyboardController == controller, c.typeId == 20);
    controller->ExpireKeys();  // nothing pending: nothing happens, with or without maps
    // The controller leaves the active list and its slot before the delete, or the world would
    // keep pointers to freed memory.
    world->Deactivate(86);
    world->RemoveObject(86);
    delete controller;
    EXPECT_EQ(theKeyboardController, nullptr);  // a deleted keyboard controller is forgotten
    // The device list is emptied by hand, so each pass starts without input devices and four
    // controllers in turn stay clear of the limit of two.
    world->inputDeviceCount = 0;
    world->inputDevices[0] = nullptr;
  }
}

TEST_F(Kinds, DromerTakesItsRatingsAndPlacement) {
  CObjectDef player = ModelDefinition("Dromer", "Vipers", 1);
  // Kind 1 goes with a list of kPlayerRatings values, kind 2 below with a list of kGoalieRatings
  // values.
  player.ratingsKind = 1;
  player.ratings.assign(kPlayerRatings, 0);
  player.ratings[4] = 8;
  player.ratings[58] = 3;
  player.azim = 90;
  auto* p = dynamic_cast<CDromer*>(Create(std::move(player), 0));
  CObjectDef goalie = NullDefinition("goalie", 1);
  goalie.ratingsKind = 2;
  goalie.ratings.assign(kGoalieRatings, 6);
  auto* g = dynamic_cast<CDromer*>(Create(std::move(goalie), 4));
  auto* plain = dynamic_cast<CDromer*>(Create(NullDefinition("plain", 1), 2));
  ASSERT_TRUE(p && g && plain);
  EXPECT_EQ(p->ratings.GetRating(4), 8.0f);
  EXPECT_EQ(p->ratings.GetRating(0), 0.0f);
  EXPECT_EQ(p->ratings.GetRating(58), 3.0f);
  // The list held zeros apart from the 8 and the 3, so the 1 read at index 59 isn't one of its
  // values. Likewise the goalie was given only sixes, yet index 16 reads 5.
  EXPECT_EQ(p->ratings.GetRating(59), 1.0f);
  EXPECT_EQ(g->ratings.GetRating(15), 6.0f);
  EXPECT_EQ(g->ratings.GetRating(16), 5.0f);
  // Without ratings lines the defaults stay.
  EXPECT_EQ(plain->ratings.GetRating(4), 7.0f);
  EXPECT_EQ(plain->ratings.GetRating(15), 100.0f);
  EXPECT_EQ(p->partner, -1);
  EXPECT_EQ(p->finisher, -1);
  EXPECT_EQ(p->unavailable, 0);
  // Azim 90 turns the placement about Z.
  const CTransform& t = p->placementTransform;
  EXPECT_NEAR(t.M(0, 0), 0.0f, 1e-6);
  // For 90 degrees the cosine is 0 and the sine 1. The absolute value leaves the direction of the
  // turn open, and the tolerance takes up the rounding of the angle.
  EXPECT_NEAR(std::fabs(t.M(0, 1)), 1.0f, 1e-6);
  // The root was rendered: the components carry the dromer's position.
  EXPECT_NE(p->components[0].world.M(2, 3), 0.0f);
  // SetKindFirstField reaches a different member in each class: keptGoal in a dromer, lastHolder
  // in the rok.
  SetKindFirstField(p, 7);
  EXPECT_EQ(p->keptGoal, 7);
}

TEST_F(Kinds, RokHidesAllButTheBallAndDrawsItOnTheSurface) {
  auto* rok = dynamic_cast<CRok*>(Create(ModelDefinition("Rok", "Rok", 2), 6));
  ASSERT_NE(rok, nullptr);
  EXPECT_EQ(rok->flags & 0x01, 0x01);
  EXPECT_EQ(rok->lastHolder, 0);
  EXPECT_EQ(rok->lastOddHolder, 1);
  EXPECT_EQ(rok->teamTag, -1);
  // Without a second component the loop over the hidden ones would check nothing.
  ASSERT_GT(rok->componentCount, 1);
  EXPECT_FALSE(rok->components[0].flags & kModCompHidden);
  for (int i = 1; i < rok->componentCount; ++i) EXPECT_TRUE(rok->components[i].flags & kModCompHidden) << i;
  rok->GetMotion()->position = {1, 2, 3};
  rok->GetMotion()->normal = {0, 0, 1};
  rok->Render();
  const float r = rok->components[0].sphereRadius;
  EXPECT_TRUE(rok->flags & kObjectDrawnThisFrame);
  // The ball is drawn one radius away from its position along the normal: from (1, 2, 3) with
  // normal (0, 0, 1), z becomes 3 + r and x stays 1.
  EXPECT_NEAR(rok->components[0].world.M(2, 3), 3 + r, 1e-5);
  EXPECT_NEAR(rok->components[0].world.M(0, 3), 1, 1e-5);
  SetKindFirstField(rok, 4);
  EXPECT_EQ(rok->lastHolder, 4);
}

TEST_F(Kinds, GoalPlacesItsComponentsByTheirOffsets) {
  auto* goal = dynamic_cast<CGoal*>(Create(ModelDefinition("Goal", "Goal", 5), 7));
  ASSERT_NE(goal, nullptr);
  EXPECT_TRUE(goal->flags & 0x10);
  for (int i = 0; i < goal->componentCount; ++i) {
    SCOPED_TRACE(i);
    const CModComp& c = goal->components[i];
    // The comparison has no tolerance: the header's offset has to reach the local transform's
    // translation column unchanged.
    EXPECT_EQ(c.local.M(0, 3), c.header->offset[0]);
    EXPECT_EQ(c.local.M(2, 3), c.header->offset[2]);
  }
  auto* drome = Create(NullDefinition("drome", 3), 10);
  EXPECT_EQ(drome->flags & 0x01, 0x01);
}

TEST_F(Kinds, RampFaceUnderAPoint) {
  auto* ramp = dynamic_cast<CRamp*>(Create(ModelDefinition("Ramp", "Ramp", 4), 12));
  ASSERT_NE(ramp, nullptr);
  // The faces aren't built with the ramp. The flag is 0 here and 1 after the FaceUnder calls
  // below.
  EXPECT_EQ(ramp->facesBuilt, 0);
  // The points in the ramp's own frame, carried to the world by its world transform.
  const CTransform& w = ramp->worldTransform;
  // This lambda hides the fixture's world for the rest of the test. It takes u along the ramp's x
  // axis and v along its z axis, with y at 0.
  auto world = [&](float u, float v) {
    CVector p;
    w.TransformPoint(u, 0, v, p);
    return p;
  };
  // Near the x ends the end faces 0 and 1 win even though v is 0.5. In the middle the sign of v
  // decides, and v = 0 counts as face 3.
  struct Case {
    const char* what;
    float u, v;
    int face;
  } cases[] = {
      {"x-positive end", 9.5f, 0.5f, 0}, {"x-negative end", -9.5f, 0.5f, 1}, {"z-negative side", 0, -3, 2},
      {"z-positive side", 0, 3, 3},      {"centre line", 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPlaneSurface& face = ramp->FaceUnder(world(c.u, c.v));
    // Comparing addresses shows that FaceUnder returns a reference to the ramp's own face, not to
    // a temporary.
    EXPECT_EQ(&face, &ramp->faces[c.face]);
  }
  EXPECT_EQ(ramp->facesBuilt, 1);
  // Each face is a plane through the ridge, its friction the ramp's.
  EXPECT_EQ(ramp->faces[0].GetFriction(), ramp->GetMotion()->friction);
}

TEST_F(Kinds, ExplosionDebrisIsClampedSteppedAndHidden) {
  auto* e = dynamic_cast<CExplosion*>(Create(ModelDefinition("Explosion", "Explosion", 18), 60));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->triangleCount, 100);
  const MeshRecord* mesh = e->components[0].mesh;
  EXPECT_EQ(e->triangles[21][2], mesh->vertices[static_cast<size_t>(mesh->polygons[21].vertices[2])]);
  // The same seed before both bursts gives both the same random numbers, so the first piece must
  // equal one made with 150: the 400 was clamped. This relies on InitDebris drawing nothing before
  // that piece.
  srand(7);
  e->InitDebris(400, 90);
  srand(7);
  CDebrisPiece expected;
  expected.InitBurst(150, 90);
  EXPECT_EQ(e->pieces[0].velocity, expected.velocity);
  EXPECT_EQ(e->liveCount, 100);
  EXPECT_FALSE(e->flags & 0x10);
  // The first step runs whatever piecesAlive holds, and later ones only while a piece lives. The
  // limit of 2000 steps, about 111 seconds at 1/18 each, keeps a piece that never dies from
  // hanging the test.
  for (int frame = 0; frame < 2000 && (frame == 0 || e->piecesAlive); ++frame) e->StepDebris(1.0f / 18.0f);
  EXPECT_EQ(e->piecesAlive, 0);
  e->Hide();
  EXPECT_TRUE(e->flags & 0x10);
  // The other kind of burst has to clear the hidden flag as well, which Hide has just set.
  e->InitDebrisAlt(10, 500);
  EXPECT_FALSE(e->flags & 0x10);
}

// Made, the explosion has no piece alive, so it is hidden until its first burst.
TEST_F(Kinds, AnExplosionIsHiddenUntilItsFirstBurst) {
  auto* e = dynamic_cast<CExplosion*>(Create(ModelDefinition("Explosion", "Explosion", 18), 60));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->flags & 0x10);
  EXPECT_EQ(e->piecesAlive, 0);
  e->InitDebris(20, 50);
  EXPECT_FALSE(e->flags & 0x10);
}

TEST_F(Kinds, ExplosionReadsOnlyTheTrianglesItsModelHas) {
  // The rok's ball has fewer than 100 polygons.
  auto* e = dynamic_cast<CExplosion*>(Create(ModelDefinition("Rok", "Rok", 18), 61));
  ASSERT_NE(e, nullptr);
  const int polygons = static_cast<int>(e->components[0].mesh->polygons.size());
  ASSERT_LT(polygons, 100);
  EXPECT_EQ(e->triangleCount, polygons);
  srand(3);
  e->InitDebris(50, 50);
  e->StepDebris(1.0f / 18.0f);  // pieces of triangles it lacks draw nothing
  // With no model there isn't a mesh to read, so the count is 0, and a burst and a step must still
  // run through.
  auto* none = dynamic_cast<CExplosion*>(Create(NullDefinition("empty", 18), 62));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->triangleCount, 0);
  none->InitDebris(50, 50);
  none->StepDebris(1.0f / 18.0f);
}

TEST_F(Kinds, DetonateTurnsThePlacementTowardTheDirection) {
  auto* e = dynamic_cast<CExplosion*>(Create(NullDefinition("boom", 18), 60));
  ASSERT_NE(e, nullptr);
  const float s = 1.0f / std::sqrt(2.0f);
  struct Case {
    const char* what;
    CVector direction;
    // When this is set, the rotation must be the identity and the two columns below aren't looked
    // at.
    bool identity;
    CVector column1, column2;
  } cases[] = {
      {"along x: the side has no y", {1, 0, 0}, true, {}, {}},
      {"no z component", {0, 3, 0}, true, {}, {}},
      {"along -x: no side at all", {-1, 0, 0}, true, {}, {}},
      {"straight up", {0, 0, 1}, false, {0, -1, 0}, {0, 0, 1}},
      {"up and along y", {0, 2, 2}, false, {0, -s, s}, {0, s, s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e->Detonate({5, 6, 7}, c.direction);
    const CTransform& t = e->placementTransform;
    EXPECT_EQ(e->GetPosition(), (CVector{5, 6, 7}));
    // The previous position moves along with the position, so no movement from the old place is
    // left between the two.
    EXPECT_EQ(e->GetMotion()->previousPosition, (CVector{5, 6, 7}));
    if (c.identity) {
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(t.M(r, k), r == k ? 1.0f : 0.0f) << r << k;
      continue;
    }
    const CVector col1{t.M(0, 1), t.M(1, 1), t.M(2, 1)}, col2{t.M(0, 2), t.M(1, 2), t.M(2, 2)};
    const CVector col0{t.M(0, 0), t.M(1, 0), t.M(2, 0)};
    EXPECT_NEAR(col1.x, c.column1.x, 1e-6);
    EXPECT_NEAR(col1.y, c.column1.y, 1e-6);
    EXPECT_NEAR(col1.z, c.column1.z, 1e-6);
    EXPECT_NEAR(col2.y, c.column2.y, 1e-6);
    EXPECT_NEAR(col2.z, c.column2.z, 1e-6);
    // Column 0 has no expected values; it only has to be perpendicular to column 1 and of unit
    // length.
    EXPECT_NEAR(Dot(col0, col1), 0.0f, 1e-6);
    EXPECT_NEAR(Dot(col0, col0), 1.0f, 1e-5);
  }
}

}  // namespace
