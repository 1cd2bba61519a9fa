// Collision bubbles built from their descriptions, the sphere test, face records and
// the swept tests of boxes and cylinders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plans/Interactor.h"
#include "world/Bubble.h"
#include "world/ObjectKinds.h"
#include "FactoryTestFixture.h"

namespace {

// Builds sphere descriptions by hand, hands them to Create as an object's collision, and checks
// the bubbles that come out. A description's id is the bubble's index in world->bubbleTable. Its
// component picks the frame the centroid goes through: -1 the object's world transform, 0 and up
// that component's, and -2 none, the centroid being a world point. The meeting and interactor
// tests then move such points about by writing to the sphere record. The swept tests at the end
// pass bare records and displacements and create no object.
std::unique_ptr<CBubbleDesc> Sphere(int16_t id, int16_t component, float radius, CVector centroid, int16_t type = 1) {
  auto d = std::make_unique<CBubbleDesc>();
  d->id = id;
  d->bubbleType = type;
  d->sphere = std::make_unique<CSphereRecord>();
  d->sphere->component = component;
  d->sphere->radius = radius;
  d->sphere->x = centroid.x;
  d->sphere->y = centroid.y;
  d->sphere->z = centroid.z;
  return d;
}

class Bubbles : public FactoryWorldTest {
 protected:
  // An object without a model whose one sphere sits at a world point.
  CGameObject* PointObject(int slot, int16_t id, CVector at, float radius = 1) {
    CObjectDef d = NullDefinition("point");
    // Component -2 keeps the centre free of any transform, so a test moves the bubble by writing
    // sphere->x.
    d.collision = Sphere(id, -2, radius, at);
    return Create(std::move(d), slot);
  }
};

TEST_F(Bubbles, DescriptionChainBecomesBubbleAndChildrenInTheTable) {
  CObjectDef d = ModelDefinition("Dromer", "Vipers", kTypeDromer);
  d.collision = Sphere(0, -1, 2.5f, {0, 0, 1.5f});
  auto scoop = Sphere(1, 15, 1.0f, {0, 0.8f, 1}, 4);
  scoop->attach = std::make_unique<CAttachRecord>();
  scoop->attach->slot = 0;
  scoop->attach->component = 15;
  auto body = Sphere(2, 9, 1.2f, {0, 0, 0});
  // The chain is filled from the inside out, because each move empties its source: body goes into
  // scoop, then scoop into the definition. Each childCount is set by hand beside its pointer. From
  // here on the checks go through the created object.
  scoop->children = std::move(body);
  scoop->childCount = 1;
  d.collision->children = std::move(scoop);
  d.collision->childCount = 1;
  CGameObject* o = Create(std::move(d), 0);
  ASSERT_NE(o, nullptr);
  CBoundBubble* b = o->bubble.get();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(world->bubbleTable[0], b);
  ASSERT_EQ(b->childCount, 1);
  CBoundBubble& s = b->children[0];
  EXPECT_EQ(world->bubbleTable[1], &s);
  ASSERT_EQ(s.childCount, 1);
  EXPECT_EQ(world->bubbleTable[2], &s.children[0]);
  // Frames are compared by address: the bubble points at the live transform and holds no copy, so
  // it follows later moves.
  EXPECT_EQ(b->frame, &o->worldTransform);
  EXPECT_EQ(s.frame, &o->components[15].world);
  EXPECT_EQ(o->components[15].bubble, &s);
  EXPECT_EQ(s.owner, o);
  EXPECT_EQ(s.radius, 1.0f);
  ASSERT_NE(s.attach, nullptr);
  EXPECT_EQ(s.attach->transform, &o->components[15].world);
  // The centre is the centroid through the component's frame.
  CVector c;
  s.GetCentre(c);
  // Exact equality holds because the same point goes through the same transform on both sides.
  CVector expected;
  o->components[15].world.TransformPoint(0, 0.8f, 1, expected);
  EXPECT_EQ(c, expected);
  // Gone with its object, out of the table.
  world->RemoveObject(0);
  // The object leaves the world before it is deleted. Its bubble dies with it, so b and s dangle
  // afterwards and the checks read the table alone, for the children's ids too.
  world->Deactivate(0);
  delete o;
  for (int id : {0, 1, 2}) EXPECT_EQ(world->bubbleTable[id], nullptr) << id;
}

TEST_F(Bubbles, BadDescriptionsEndTheProgram) {
  struct Case {
    const char* what;
    // A maker and not a finished description: the loop reads the cases as const, and a unique_ptr
    // cannot be moved out of a const case.
    std::function<std::unique_ptr<CBubbleDesc>()> make;
    const char* box;
  } cases[] = {
      {"a child of no bubble type",
       [] {
         // The parent is a valid type 1, so the refusal can come only from the child's type 2.
         auto d = Sphere(3, -1, 1, {});
         d->children = Sphere(4, -1, 1, {}, 2);
         d->childCount = 1;
         return d;
       },
       "CBoundBubble - BAD TYPE\\n"},
      {"an attach record on a component the model lacks",
       [] {
         // The sphere's own component, -1, is valid; component 40 is named by the attach record
         // alone.
         auto d = Sphere(3, -1, 1, {}, 4);
         d->attach = std::make_unique<CAttachRecord>();
         d->attach->component = 40;
         return d;
       },
       "InitAttachPaks: can't find component!"},
      {"a sphere on a component the model lacks", [] { return Sphere(3, 16, 1, {}); },
       "CBoundBubble: no component 16 for the sphere!"},
      {"a sphere below -2", [] { return Sphere(3, -3, 1, {}); }, "CBoundBubble: no component -3 for the sphere!"},
  };
  int slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CObjectDef d = ModelDefinition("Dromer", "Vipers");
    d.collision = c.make();
    Create(std::move(d), slot++);
    // Boxes pile up over the cases, so the newest is the one compared.
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), c.box);
  }
  // Two bare bubbles, with no object or table entry: a pair with no test between them gives a box
  // and false.
  CBoundBubble sphere, faces;
  faces.bubbleType = 5;
  EXPECT_FALSE(sphere.DoesInterset(faces));
  EXPECT_EQ(BoxTexts().back(), "NO BUBBLE TYPE IN DoesInterset!");
}

TEST_F(Bubbles, SpheresMeetOnlyWhenOverlappingAndOneIsDrivenHere) {
  CGameObject* a = PointObject(40, 50, {0, 0, 0});
  CGameObject* b = PointObject(41, 51, {2, 0, 0});
  CBoundBubble& p = *a->bubble;
  CBoundBubble& q = *b->bubble;
  struct Case {
    const char* what;
    float gap;
    int modeA, modeB;
    bool meet;
  } cases[] = {
      {"touching", 2.0f, 1, 1, false},   {"overlapping", 1.99f, 1, 1, true}, {"one driven here", 1.99f, 3, 1, true},
      {"both network-driven", 1.0f, 3, 3, false}, {"not started", 1.0f, 2, 2, false}, {"apart", 5.0f, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both radii are 1 and p sits at the origin, so the gap is the distance between centres: 2.0
    // equals the sum of the radii and does not count, 1.99 does.
    q.sphere->x = c.gap;
    a->controlMode = c.modeA;
    b->controlMode = c.modeB;
    EXPECT_EQ(p.SpheresMeet(q), c.meet);
    // Asked from the other side, so the mixed pair of modes 3 and 1 is tried in both orders.
    EXPECT_EQ(q.DoesInterset(p), c.meet);
  }
  // A world point stays where it is whatever the owner's transform.
  a->controlMode = b->controlMode = 1;
  q.sphere->x = 1.5f;
  // Were the transform applied, p would lie 98.5 from q, not 1.5.
  a->worldTransform.SetTranslation(100, 0, 0);
  EXPECT_TRUE(p.SpheresMeet(q));
}

TEST_F(Bubbles, CollisionInteractorFiresWhenTheBubblesOfItsIdsMeet) {
  CGameObject* rok = PointObject(6, 27, {0, 0, 0});
  CGameObject* scoop = PointObject(40, 1, {50, 0, 0});
  ASSERT_EQ(world->bubbleTable[27], rok->bubble.get());
  CollInteractor touch;
  touch.owner = rok;
  // The two fields hold bubble ids, not slots: 27 is the rok's bubble and 1 the scoop's.
  touch.firstField = 27;
  touch.secondField = 1;
  touch.state = 1;
  touch.changeTarget = NO_BEH_CHANGE;
  world->TestCollisionInteractors(&touch);
  EXPECT_EQ(touch.state, 1);
  // From 50 away to 0.5, well inside the radii's sum of 2.
  scoop->bubble->sphere->x = 0.5f;
  world->TestCollisionInteractors(&touch);
  EXPECT_EQ(touch.state, 0);  // fired: disarmed
  touch.owner = nullptr;
}

TEST_F(Bubbles, FaceRecordsFromTheModelsFirstComponent) {
  CObjectDef d = ModelDefinition("Ramp", "Ramp", kTypeRamp);
  d.collision = Sphere(29, -1, 6, {0, 0, 1}, 5);
  d.collision->attachMarker = kUseDetailMarker;
  CGameObject* ramp = Create(std::move(d), 12);
  ASSERT_NE(ramp, nullptr);
  ASSERT_NE(ramp->bubble->faces, nullptr);
  CFaceRecord& r = *ramp->bubble->faces;
  EXPECT_EQ(r.owner, ramp);
  ramp->CompilePlans();
  ramp->ChooseStartPlan();  // fills the record
  const MeshRecord& mesh = *ramp->components[0].mesh;
  // The result is the number of faces worked out, here one for each polygon of the mesh.
  ASSERT_EQ(ComputeFaceNormals(r), static_cast<int16_t>(mesh.polygons.size()));
  CVector v;
  const CVector& m = mesh.vertices[static_cast<size_t>(mesh.polygons[2].vertices[0])];
  ramp->worldTransform.TransformPoint(m.x, m.y, m.z, v);
  EXPECT_EQ(r.vertices[2][0], v);
  // Corner 0 is face 2's first vertex taken relative to the ramp's position and flattened to z =
  // 0.
  EXPECT_NEAR(r.corners[0].x, v.x - ramp->GetPosition().x, 1e-4);
  EXPECT_EQ(r.corners[0].z, 0.0f);
  EXPECT_NEAR(Dot(r.normals[0], r.normals[0]), 1.0f, 1e-5);
  // A skip word stops it.
  r.skipWord = 3;
  // The word itself comes back as the count, and face 2's vertices from the call before are
  // cleared.
  EXPECT_EQ(ComputeFaceNormals(r), 3);
  EXPECT_EQ(r.vertices[2][0], CVector{});
  // More than 12 faces: the first 12; more than 5 vertices: the first 5.
  CObjectDef e = ModelDefinition("Explosion", "Explosion");
  CGameObject* many = Create(std::move(e), 60);
  CFaceRecord big;
  big.owner = many;
  EXPECT_EQ(ComputeFaceNormals(big), 12);
  // Index 11 is the last of the 12 faces kept, so the record was filled to its end.
  EXPECT_NE(big.vertices[11][0], CVector{});
  CFaceRecord none;
  EXPECT_EQ(ComputeFaceNormals(none), 0);
}

// Steps double until each covers at most 0.25 of the displacement's length: 0.3 needs 2 and 1
// needs 4, as does (0, 0.6, 0.8), whose length is also 1. The 1e30 case, whose square is beyond a
// float's range, still stops at 65536.
TEST_F(Bubbles, SweptSubStepsArePowersOfTwoAndCapped) {
  struct Case {
    CVector d;
    int steps;
  } cases[] = {
      {{0, 0, 0}, 1}, {{0.25f, 0, 0}, 1}, {{0.3f, 0, 0}, 2}, {{1, 0, 0}, 4}, {{0, 0.6f, 0.8f}, 4}, {{1e30f, 0, 0}, 1 << 16},
  };
  for (const Case& c : cases) EXPECT_EQ(SweptSubSteps(c.d), c.steps) << c.d.x;
}

TEST_F(Bubbles, SweptBoxesAndCylinders) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // After the leading field come the low corner and then the high one: a unit cube from the
  // origin.
  CBoxRecord a{0, 0, 0, 0, 1, 1, 1};
  struct BoxCase {
    const char* what;
    CBoxRecord b;
    CVector da, db;
    int meet;
  } boxes[] = {
      {"touching on a face at the start", {0, 1, 0, 0, 2, 1, 1}, {}, {}, 1},
      {"apart and standing", {0, 1.5f, 0, 0, 2.5f, 1, 1}, {}, {}, 0},
      {"overlapping first at the end position", {0, 2, 0, 0, 3, 1, 1}, {1, 0, 0}, {}, 0},
      {"passing through during the frame", {0, 3, 0, 0, 4, 1, 1}, {4, 0, 0}, {}, 1},
      {"both moving toward each other", {0, 3, 0, 0, 4, 1, 1}, {1, 0, 0}, {-2, 0, 0}, 1},
      {"an infinite displacement", {0, 3, 0, 0, 4, 1, 1}, {inf, 0, 0}, {}, 0},
      {"a displacement of no number", {0, 0, 0, 0, 1, 1, 1}, {nan, 0, 0}, {}, 0},
  };
  // The start is tested but the end position is not: a gap of 1 closed by a move of 1 gives 0,
  // since the last of the 4 sub-steps tested has moved 0.75. A displacement that is not finite
  // gives 0 even for boxes that overlap at the start, as in the last case.
  for (const BoxCase& c : boxes) EXPECT_EQ(SweptBoxesMeet(a, c.da, c.db, c.b), c.meet) << c.what;
  // Position, then radius 1 and height 2. The height runs along y: a second base at y = 2 touches
  // this one's top.
  CCylinderRecord base{0, 0, 0, 0, 1, 2};
  struct CylinderCase {
    const char* what;
    CCylinderRecord b;
    CVector da;
    int meet;
  } cylinders[] = {
      {"one above the other, touching at one height", {0, 0.5f, 2, 0, 1, 2}, {}, 1},
      {"one above the other, apart", {0, 0.5f, 2.1f, 0, 1, 2}, {}, 0},
      {"side by side, circles touching", {0, 2, 0, 0, 1, 2}, {}, 1},
      {"side by side, apart", {0, 1.5f, 0, 1.5f, 1, 2}, {}, 0},
      {"sliding into each other", {0, 5, 0, 0, 1, 2}, {4, 0, 0}, 1},
      {"an infinite displacement", {0, 5, 0, 0, 1, 2}, {0, 0, -inf}, 0},
  };
  // The second displacement is zero throughout, so base alone moves. Sideways the distance in x
  // and z counts: (1.5, 1.5) is about 2.12 away, more than the radii's sum of 2.
  for (const CylinderCase& c : cylinders) EXPECT_EQ(SweptCylindersMeet(base, c.da, {}, c.b), c.meet) << c.what;
}

}  // namespace
