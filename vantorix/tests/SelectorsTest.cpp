// Selectors through IDTable as plans reach them (decode-time for the owner, run-time
// for the world's state), the bubble-to-object map and the field reference points.
#include <gtest/gtest.h>

#include "plans/Plan.h"
#include "plans/Selectors.h"
#include "graphics/Camera.h"
#include "MotionProcessTestFixture.h"

namespace {

class Selectors : public MotionWorld {
 protected:
  // Identifier n decoded for the owner in that slot.
  int Decoded(int slot, int n) {
    Plan plan;
    plan.owner = world->ObjectAt(slot);
    const uint32_t word = INDIRECT_TAG << 16 | static_cast<uint32_t>(n);
    PlanCell cell;
    IDTable.CallDecodeEvaluator(n, &plan, &word, &cell);
    return static_cast<int32_t>(cell.value);
  }
  // Identifier n used in an action of the owner: decoded, then asked at run time
  // when it was deferred.
  int Used(int slot, int n) {
    const uint32_t word = static_cast<uint32_t>(Decoded(slot, n));
    return SelectedSlot(word, world->ObjectAt(slot), nullptr);
  }
};

TEST_F(Selectors, ADromerAndAGoalieGetTheirTeamsIdsAndBubbles) {
  for (int slot : {2, 5}) Make(slot, 0, 10.0f * slot, kTypeDromer);
  struct Case {
    int owner;
    int n;
    int id;
  } cases[] = {
      {2, 0, 2},  {2, 1, 0},  {2, 2, 1},   {2, 3, 3},   {2, 20, 4},  {2, 4, 7},   {2, 7, 8},  {2, 10, 6},
      {2, 51, 0}, {2, 32, 8}, {2, 23, 43}, {2, 13, 2},  {2, 14, 8},  {2, 36, 0},  {2, 5, 21}, {2, 9, 22},
      {5, 1, 1},  {5, 4, 8},  {5, 7, 7},   {5, 20, 5},  {5, 35, 5},  {5, 11, 0},  {5, 33, 2}, {5, 41, 27},
      {5, 48, 28}, {5, 50, 22},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.owner, c.n), c.id) << c.owner << " selector " << c.n;
  // The run-time ones stay tagged until used.
  EXPECT_EQ(static_cast<uint32_t>(Decoded(2, 18)), INDIRECT_TAG << 16 | 18u);
}

TEST_F(Selectors, RunTimeSelectorsFollowTheRokTheControlledPlayerAndTheCamera) {
  for (int slot = 0; slot < 6; ++slot) Make(slot, 0, 10.0f * slot, kTypeDromer);
  auto* rok = static_cast<CRok*>(Make(6, 0, 0, kTypeRok));
  world->controlledSlot = 3;
  static_cast<CDromer*>(world->ObjectAt(3))->keptGoal = 8;
  struct Case {
    int n;
    int id;
  } controlled[] = {{15, 3}, {16, 8}, {17, 1}, {25, 0}, {26, 2}, {27, 9}, {28, 0}, {29, 6}, {31, 4}, {39, 44}};
  for (const Case& c : controlled) EXPECT_EQ(Used(0, c.n), c.id) << c.n;

  // A free rok has no holder; the last holder stays.
  rok->lastHolder = 1;
  EXPECT_EQ(Used(0, 18), -1);
  EXPECT_EQ(Used(0, 19), -1);
  EXPECT_EQ(Used(0, 21), 1);
  EXPECT_EQ(Used(0, 22), 1);
  EXPECT_EQ(Used(0, 24), -1);
  CAttachRecord held;
  held.slot = 1;
  held.bubbleId = 4;
  rok->GetMotion()->attachment = &held;
  EXPECT_EQ(Used(0, 18), 1);
  EXPECT_EQ(Used(0, 19), 4);
  EXPECT_EQ(Used(3, 24), -1);  // asked by the holder's teammate
  EXPECT_EQ(Used(0, 24), 9);   // the first bubble of the holder's teammate 3
  rok->GetMotion()->attachment = nullptr;

  // Without a main camera, or one without a target, the camera selectors name none.
  for (int n : {30, 37, 38}) EXPECT_EQ(Used(0, n), -1) << n;
  CObjectDef cameraDef = NullDefinition("camera", kTypeCamera);
  auto* camera = static_cast<CCamera*>(world->CreateObject(cameraDef, 9));
  ASSERT_NE(camera, nullptr);
  for (int n : {30, 37, 38}) EXPECT_EQ(Used(0, n), -1) << n;
  camera->target = world->ObjectAt(5);
  camera->secondary = world->ObjectAt(2);
  EXPECT_EQ(Used(0, 37), 5);
  EXPECT_EQ(Used(0, 38), 1);
  EXPECT_EQ(Used(0, 30), 2);
  // Identifier 40 names none.
  EXPECT_EQ(Used(0, 40), -1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(Selectors, SeventyFourSlotsAreFilled) {
  int decode = 0, run = 0;
  for (int n = 0; n < PlanIDTable::kDecodeEvaluatorCount; ++n) decode += IDTable.DecodeEvaluator(n) != nullptr;
  for (int n = 0; n < PlanIDTable::kRunEvaluatorCount; ++n) run += IDTable.RunEvaluator(n) != nullptr;
  EXPECT_EQ(decode, 56);
  EXPECT_EQ(run, 18);
  EXPECT_EQ(IDTable.RunEvaluator(40), nullptr);  // slot 234 stays open
  EXPECT_EQ(IDTable.RunEvaluator(21), IDTable.RunEvaluator(22));
}

TEST_F(Selectors, BubblesMapToTheirObjectsAndAnUnmappedOneIsReported) {
  struct Case {
    int bubble;
    int object;
  } cases[] = {{0, 0}, {2, 0}, {41, 0}, {3, 1}, {42, 1}, {8, 2}, {43, 2}, {11, 3}, {12, 4}, {45, 4},
               {17, 5}, {46, 5}, {18, 7}, {21, 7}, {22, 8}, {25, 8}, {49, 27}, {76, 54}, {77, 55}};
  for (const Case& c : cases) EXPECT_EQ(ColObjToObject(c.bubble), c.object) << c.bubble;
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(ColObjToObject(26), 102);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ColObj to Model map unaccounted for.\\n"});
  struct Index {
    int object;
    int bubble;
  } indexes[] = {{0, 1}, {1, 4}, {2, 7}, {3, 10}, {4, 1}, {6, 1}};
  for (const Index& i : indexes) EXPECT_EQ(ColObjIndex(i.object), i.bubble) << i.object;
}

TEST_F(Selectors, FieldPointsComeFromTheFieldEllipsoidOnce) {
  InitFieldReferencePoints();
  const float a = fieldEllipsoid.a, b = fieldEllipsoid.b;
  struct Case {
    int index;
    CVector point;
  } cases[] = {
      {0, {0, 0, 0}},
      {1, {0, 0, 0}},
      {2, {0, 0.75f * b, 0}},
      {3, {0, -0.75f * b, 0}},
      {4, {a - 0.2f, 6, fieldEllipsoid.HeightAt(a - 0.2f, 6)}},
      {5, {a - 0.2f, -6, fieldEllipsoid.HeightAt(a - 0.2f, 6)}},
      {7, {a + 2, 0, 10}},
      {8, {0, b - 3, -14}},
      {9, {0, 3 - b, -14}},
  };
  for (const Case& c : cases) EXPECT_EQ(*FieldReferencePoint(c.index), c.point) << c.index;
  EXPECT_EQ(FieldReferencePoint(5)->z, FieldReferencePoint(4)->z);
  EXPECT_LT(FieldReferencePoint(4)->z, 0);  // on the wall, below the rim
  EXPECT_EQ(FieldReferencePoint(10), nullptr);
  EXPECT_EQ(FieldReferencePoint(-1), nullptr);
  // A second start keeps what the first computed.
  const CVector kept = *FieldReferencePoint(8);
  FieldReferencePoint(8)->x = 1;
  InitFieldReferencePoints();
  EXPECT_EQ(FieldReferencePoint(8)->x, 1);
  *FieldReferencePoint(8) = kept;
}

}  // namespace
