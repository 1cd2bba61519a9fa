// Model component instances on fixture models: binding, the hierarchy walk, the
// polygon queue drawn into a small frame, the drome's baked lighting, and the
// component stack every camera pushes onto.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ModComp.h"
#include "world/ControlProcesses.h"
#include "world/Surface.h"
#include "RenderTestSupport.h"
#include "WorldTestFixture.h"

namespace {

using vxdata::MaterialSpec;
using vxdata::MeshSpec;
using vxdata::ModelSpec;
using vxdata::V3;

// Appends the quad a, b, c, d to the mesh.
void Quad(MeshSpec& m, V3 a, V3 b, V3 c, V3 d, uint8_t material) {
  // The new indices start at the vertex count before the insert, so it has to be read first. Quads
  // share no vertices: the second quad of a mesh gets 4 to 7.
  int16_t first = static_cast<int16_t>(m.vertices.size());
  m.vertices.insert(m.vertices.end(), {a, b, c, d});
  m.polygons.push_back({{first, static_cast<int16_t>(first + 1), static_cast<int16_t>(first + 2),
                         static_cast<int16_t>(first + 3)},
                        material});
}

// Facing -y: seen from a camera on the -y side.
void Panel(MeshSpec& m, float x0, float x1, float y, float z0, float z1, uint8_t material) {
  // The order of the corners sets the facing: the first edge runs along +x and the next along +z,
  // and their cross product is -y. Swapping two corners would turn the panel round and upset the
  // front and back cases.
  Quad(m, {x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, material);
}

// Facing up, at height 0.
void Floor(MeshSpec& m, float x0, float x1, uint8_t material) {
  // Here the edges run along +x and then +y, whose cross product is +z. The tile is one unit deep,
  // from y = 0 to 1.
  Quad(m, {x0, 0, 0}, {x1, 0, 0}, {x1, 1, 0}, {x0, 1, 0}, material);
}

// Builds a whole model from materials and levels of meshes. One name fills the model, header and
// list names, so the written file, the object's definition and the list the model carries agree.
// Tests that need offsets or links replace the components afterwards.
ModelSpec Model(const char* name, std::vector<MaterialSpec> materials, std::vector<std::vector<MeshSpec>> levels) {
  ModelSpec m;
  m.name = m.header.name = m.listName = name;
  m.materials = std::move(materials);
  // The component count is the highest mesh id plus one over all the levels, so a component with a
  // mesh at a coarse level alone still gets a header. Ids 0 and 1 at level 0 and 1 at level 1 give
  // two components.
  size_t components = 0;
  for (const auto& level : levels)
    for (const MeshSpec& mesh : level) components = std::max(components, static_cast<size_t>(mesh.componentId) + 1);
  for (size_t i = 0; i < components; ++i) m.components.push_back({static_cast<int16_t>(i), {}, {1, 1, 1}, 0, {}});
  // The switching distance of level 1. It matters only to a model with a second level.
  m.distances[1] = 10.0f;
  m.levels = std::move(levels);
  return m;
}

MeshSpec Mesh(int16_t id, int16_t flags = 0) {
  MeshSpec m;
  m.componentId = id;
  m.flags = flags;
  return m;
}

class ModComps : public WorldFolderTest {
 protected:
  // The base class sets up the world and the folder first, as the steps below use both. The
  // process pools are created before they are filled, and the model folder has to exist before Put
  // writes into it.
  void SetUp() override {
    WorldFolderTest::SetUp();
    world->InitTiming();
    world->environment = std::make_unique<EnvironmentRecord>();
    world->environment->surface = &fieldEllipsoid;
    CreateProcessPools();
    PrefillProcessPools();
    std::filesystem::create_directories(dir + "/Data/Models/Mdlshd");
    InitLights();
  }
  // Undoes SetUp in reverse: the objects go while the pools and the world they were made in still
  // exist.
  void TearDown() override {
    objects.clear();
    DestroyProcessPools();
    WorldFolderTest::TearDown();
  }
  void Put(const ModelSpec& m) { WriteData("Models/Mdlshd/" + m.name + ".vkm", vxdata::EncodeModelDatabase(m)); }
  // Writes the model's file and then creates an object whose definition has the same name, which
  // is how the file is found. The fixture owns the object and does not add it to the world; the
  // pointer stays good until TearDown.
  CGameObject* Make(const ModelSpec& m, int slot = 40) {
    Put(m);
    CObjectDef d(m.name.c_str());
    d.name = m.name;
    objects.push_back(std::make_unique<CGameObject>(slot, d));
    return objects.back().get();
  }
  // Pixels of each colour in the frame.
  static std::map<uint8_t, int> Colours(TestFrame& frame) {
    // Pixel 0 counts as background and is left out, so an empty map means that nothing was drawn.
    std::map<uint8_t, int> counts;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x)
        if (uint8_t p = frame.At(x, y)) ++counts[p];
    return counts;
  }

  std::vector<std::unique_ptr<CGameObject>> objects;
};

TEST_F(ModComps, DrawQueuesFrontFacesAndTwoSidedBackFaces) {
  MeshSpec mesh = Mesh(0);
  Panel(mesh, -2, -0.5f, 0, 0, 1, 0);  // one-sided
  Panel(mesh, 0.5f, 2, 0, 0, 1, 1);    // two-sided, its back material 2
  // The last number of the second material is the index of its back face material: the panel shows
  // colour 6 in front and colour 7, that of material 2, from behind.
  CGameObject* o = Make(Model("Panels", {{"One", 5}, {"Two", 6, 0.3f, 0.6f, 0, 0, 2}, {"Back", 7}}, {{mesh}}));
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{});
  // Render walks the hierarchy and sets the components' world transforms, so it comes before a
  // component is drawn by itself.
  o->Render();
  struct Case {
    const char* what;
    float eyeY;
    uint8_t oneSided, twoSided;  // the colour each panel shows in, 0 none
  } cases[] = {{"from the front", -5, 5, 6}, {"from behind", 5, 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFrame frame(32, 24);
    frame.LookFrom({0, c.eyeY, 0.5f}, {0, 0, 0.5f});
    o->components[0].Draw();
    std::map<uint8_t, int> left, right;
    // The panels lie on either side of x = 0, which falls on the middle of the 32 columns, so
    // column 16 separates them.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        if (uint8_t p = frame.At(x, y)) ++(x < 16 ? left : right)[p];
    // From behind the panels swap sides on the screen.
    const std::map<uint8_t, int>& oneSide = c.eyeY < 0 ? left : right;
    const std::map<uint8_t, int>& twoSide = c.eyeY < 0 ? right : left;
    // The size is asserted before the lookup because at() throws for a colour that is not there. A
    // size of one also shows that no second colour got into that half.
    ASSERT_EQ(oneSide.size(), c.oneSided ? 1u : 0u);
    if (c.oneSided) EXPECT_GT(oneSide.at(c.oneSided), 10);
    ASSERT_EQ(twoSide.size(), 1u);
    EXPECT_GT(twoSide.at(c.twoSided), 10);
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

// Both cases use the same two panels and differ in the mesh flag alone. Unsorted, the near panel,
// added last, is drawn first and the far one covers it, so the centre is 5. Sorted by depth, the
// near panel is drawn last and the centre is 6.
TEST_F(ModComps, SortedMeshesDrawFarToNearUnsortedOnesLastPolygonFirst) {
  struct Case {
    const char* name;
    int16_t flags;
    uint8_t centre;
  } cases[] = {{"Unsorted", 0, 5}, {"Sorted", kMeshSorted, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model takes the case's name. With one name for both, the second case could be handed the
    // model already loaded for the first, without the flag.
    MeshSpec mesh = Mesh(0, c.flags);
    Panel(mesh, -2, 2, 0, -0.5f, 1.5f, 0);         // far
    Panel(mesh, -0.5f, 0.5f, -1, 0.25f, 0.75f, 1);  // nearer, inside the far one on the screen
    CGameObject* o = Make(Model(c.name, {{"Far", 5}, {"Near", 6}}, {{mesh}}));
    o->Render();
    TestFrame frame(32, 24);
    frame.LookFrom({0, -5, 0.5f}, {0, 0, 0.5f});
    o->components[0].Draw();
    EXPECT_EQ(frame.At(16, 12), c.centre);
    EXPECT_EQ(frame.At(10, 12), 5);  // the far panel round the near one
  }
}

// Component 0 has a mesh at level 0 only, component 1 at both levels. Despite its variable name,
// the mesh called empty holds a panel.
TEST_F(ModComps, ComponentWithoutAMeshAtTheDrawnLevelDrawsNothing) {
  MeshSpec fine = Mesh(0), coarse = Mesh(1), empty = Mesh(1);
  Panel(fine, -1, 1, 0, 0, 1, 0);
  Panel(coarse, -1, 1, 0, 0, 1, 0);
  Panel(empty, -1, 1, 0, 0, 1, 0);
  // Level 1 has a mesh for component 1 only.
  CGameObject* o = Make(Model("Levels", {{"Plain", 5}}, {{fine, empty}, {coarse}}));
  o->Render();
  CCamera camera(9, *std::make_unique<CObjectDef>("null"));
  // Level 1 begins at distance 10, and the library widens that by a margin of 5. From 100 away the
  // squared distance of 10000 is far above 15 * 15 = 225, so level 1 is chosen.
  camera.view.SetEyePosition({0, -100, 0});
  AllocModCompStack(4);
  o->SelectDetail(&camera);
  ASSERT_EQ(o->detailLevel, 1);
  // The frame looks from only 5 units away, yet component 0 stays undrawn: Draw goes by the level
  // chosen before, not by the distance of the frame's own view.
  TestFrame frame(32, 24);
  frame.LookFrom({0, -5, 0.5f}, {0, 0, 0.5f});
  o->components[0].Draw();
  EXPECT_EQ(Colours(frame), (std::map<uint8_t, int>{}));
  o->components[1].Draw();
  EXPECT_EQ(Colours(frame).size(), 1u);
}

TEST_F(ModComps, BindingSpheresBoxesAndFlags) {
  MeshSpec none = Mesh(1);
  CGameObject* o = Make(Model("Shapes", {{"Plain", 5}}, {{vxdata::BoxMesh(0, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 0), none}}));
  CModComp& box = o->components[0];
  // The box is centred on 1 with half sides of 0.5, so its sphere reaches a corner: the square
  // root of 3 * 0.25 is 0.866.
  EXPECT_FLOAT_EQ(box.sphereCentre.x, 1.0f);
  EXPECT_NEAR(box.sphereRadius, 0.8660254f, 1e-6);
  // A mesh without vertices has a sphere of nothing at its origin, and draws nothing.
  CModComp& empty = o->components[1];
  ASSERT_NE(empty.mesh, nullptr);
  EXPECT_EQ(empty.sphereCentre, (CVector{0, 0, 0}));
  EXPECT_EQ(empty.sphereRadius, 0.0f);
  // All vertices positive: the box still starts from the origin.
  BoundingBox b;
  box.GetBoundingBox(b);
  EXPECT_EQ(b.valid, 1);
  EXPECT_EQ(std::vector<float>(b.minimum, b.minimum + 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(std::vector<float>(b.maximum, b.maximum + 3), (std::vector<float>{1.5f, 1.5f, 1.5f}));
  // The cases run in order on one component, so its state carries over. A call with 0x08 alone
  // makes the buffer, one word for each of the box's six faces, or drops it. A call with 0x0C
  // leaves the buffer alone although it includes that bit. The sizes therefore go 0, 6, 6, 0.
  struct Case {
    uint16_t set, clear;
    size_t buffer;
  } cases[] = {{0x0C, 0, 0}, {0x08, 0, 6}, {0, 0x0C, 6}, {0, 0x08, 0}};
  for (const Case& c : cases) {
    // Puts both masks into one number for the trace: the shift binds before the or, so the clear
    // mask lands in the upper byte.
    SCOPED_TRACE(c.set | c.clear << 8);
    if (c.set) box.SetFlags(c.set);
    if (c.clear) box.ClearFlags(c.clear);
    EXPECT_EQ(box.polygonColours.size(), c.buffer);
    if (c.set) EXPECT_EQ(box.flags & c.set, c.set);
  }
  // Rebinding onto another model's mesh keeps the sphere.
  MeshSpec other = vxdata::BoxMesh(0, {5, 5, 5}, {2, 2, 2}, 0);
  ModelSpec swap = Model("Swapped", {{"Plain", 5}}, {{other}});
  Put(swap);
  CModel* swapped = library->LoadModel("Swapped");
  ASSERT_NE(swapped, nullptr);
  ASSERT_TRUE(box.Rebind(library.get(), swapped, o, 0));
  // The first vertex is now at 5 - 2 = 3, which proves the new mesh is bound, while the sphere
  // centre still has the 1 of the old box.
  EXPECT_FLOAT_EQ(box.mesh->vertices[0].x, 3.0f);
  EXPECT_FLOAT_EQ(box.sphereCentre.x, 1.0f);
}

TEST_F(ModComps, HierarchyWalkEndsOnLinksThatFormACycle) {
  ModelSpec m = Model("Ring", {{"Plain", 5}},
                      {{vxdata::BoxMesh(0, {}, {0.1f, 0.1f, 0.1f}, 0), vxdata::BoxMesh(1, {}, {0.1f, 0.1f, 0.1f}, 0),
                        vxdata::BoxMesh(2, {}, {0.1f, 0.1f, 0.1f}, 0)}});
  // Replaces the unlinked components that Model made. All three name each other as links, so a
  // walk that did not remember where it had been would never end.
  m.components = {{0, {0, 0, 1}, {1, 1, 1}, 0, {1, 2}}, {1, {1, 0, 0}, {1, 1, 1}, 0, {0, 2}},
                  {2, {0, 1, 0}, {1, 1, 1}, 0, {0, 1}}};
  CGameObject* o = Make(m);
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{});
  o->GetMotion()->position = {10, 20, 30};
  o->Render();
  // Root, then its first link, then on through the second: each once.
  struct Case {
    int component;
    CVector at;
  } cases[] = {{0, {10, 20, 31}}, {1, {11, 20, 31}}, {2, {11, 21, 31}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    const CTransform& w = o->components[c.component].world;
    EXPECT_NEAR(w.M(0, 3), c.at.x, 1e-5);
    EXPECT_NEAR(w.M(1, 3), c.at.y, 1e-5);
    EXPECT_NEAR(w.M(2, 3), c.at.z, 1e-5);
  }
}

TEST_F(ModComps, StackTakesDepthsSortsThemAndReportsOverflow) {
  CCamera camera(9, *std::make_unique<CObjectDef>("null"));
  camera.view.Reset(false);
  // The third row of the view gives the depth. With these entries it is world y + 2 and ignores
  // world z, so the expected depths can be worked out by hand.
  camera.view.M(2, 2) = 0;
  camera.view.M(2, 1) = 1;  // depth is world y
  camera.view.M(2, 3) = 2;
  camera.view.identity = false;
  const float ys[] = {5, 1, 4, 2, 3};
  CModComp components[5];
  AllocModCompStack(5);
  ModCompStackEntry* array = modCompStack;
  AllocModCompStack(5);
  EXPECT_EQ(modCompStack, array);  // the same size keeps the array
  // Five components need six entries, because pushes start at entry 1. Entry 0 gets a marker depth
  // below, which the sort must leave in place.
  EXPECT_EQ(modCompStackCapacity, 6);
  modCompStack[0].depth = -99;
  for (int i = 0; i < 5; ++i) {
    // The sphere centre's 0.5 brings the world y back to the listed value. The 7 in world z must
    // not show up in any depth.
    components[i].world.M(1, 3) = ys[i] - 0.5f;
    components[i].world.M(2, 3) = 7;
    components[i].sphereCentre = {0, 0.5f, 0};
    components[i].sphereRadius = 0.25f;
    components[i].pushModComp(&camera);
  }
  ASSERT_EQ(modCompStackCount, 5);
  // The depth stored is that of the sphere's nearest point: the centre at 5 + 2, less the radius
  // of 0.25.
  EXPECT_FLOAT_EQ(modCompStack[1].depth, 5 + 2 - 0.25f);
  EXPECT_FLOAT_EQ(modCompStack[1].worldY, 5);
  EXPECT_EQ(modCompStack[1].component, &components[0]);
  SortModCompStack();
  std::vector<float> depths;
  // Subtracting 2 - 0.25 = 1.75 turns the depths back into the listed y values, now in rising
  // order.
  for (int i = 1; i <= 5; ++i) depths.push_back(modCompStack[i].depth - 1.75f);
  EXPECT_EQ(depths, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(modCompStack[0].depth, -99);
  EXPECT_EQ(modCompStack[1].component, &components[1]);
  // One entry stays as it is.
  modCompStackCount = 1;
  modCompStack[1] = {&components[3], 9, 1};
  SortModCompStack();
  EXPECT_EQ(modCompStack[1].component, &components[3]);
  // The stack holds the total it was sized for: one more is refused and reported.
  modCompStackCount = 5;
  components[0].pushModComp(&camera);
  EXPECT_EQ(modCompStackCount, 5);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"STACK OVERFLOW in pushModComp!"});
}

// The drome's parts, each a floor tile at its own x: the first also carries a
// saturated face and one whose colour lies outside the shading ramps.
ModelSpec Drome(int parts) {
  std::vector<MeshSpec> meshes;
  for (int k = 0; k < parts; ++k) {
    MeshSpec m = Mesh(static_cast<int16_t>(k));
    // Part k covers x from 2k - 3 to 2k - 2: -3 to -2, -1 to 0, then 1 to 2. The gaps keep the
    // parts apart on the screen, and the extra faces lie further out, below -5.
    Floor(m, 2.0f * k - 3, 2.0f * k - 2, 0);
    if (k == 0) {
      Floor(m, -6, -5, 1);
      Floor(m, -8, -7, 2);
    }
    meshes.push_back(m);
  }
  return Model("Arena", {{"Shade", 32, 0.2f, 1.0f, 0}, {"Bright", 48, 0, 0, 2}, {"Plain", 5}}, {meshes});
}

TEST_F(ModComps, DromePassBakesItsFirstPartsInOrderOnce) {
  // A baked word holds a polygon's colour index in all four bytes. 0x20 is 32, the base colour of
  // Shade; 0x3F is 63, the end of the 16 colours that start at 48; Plain keeps its 5 under any
  // light.
  const uint32_t dark = 0x20202020, lightA = 0x26262626, lightB = 0x27272727, bright = 0x3F3F3F3F, plain = 0x05050505;
  struct Case {
    int parts;
    std::vector<std::vector<uint32_t>> words;
  } cases[] = {
      {3, {{dark, bright, plain}, {lightA}, {lightB}}},
      {2, {{lightA, bright, plain}, {lightB}}},
      {1, {{lightA, bright, plain}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    Put(Drome(c.parts));
    CObjectDef d("Arena");
    auto* drome = new CGameObject(Sceneman::kDromeSlot, d);
    world->AddObject(Sceneman::kDromeSlot, drome);
    TestFrame frame(64, 32);
    frame.LookFrom({-2.5f, -3, 4}, {-2.5f, 0.5f, 0});
    RenderState.relight = true;
    // The case before leaves lightC as the current light, so the lights are set up afresh ahead of
    // the bake.
    InitLights();
    DrawDrome();
    EXPECT_FALSE(RenderState.relight);
    EXPECT_FALSE(RenderState.baking);
    EXPECT_EQ(RenderState.light, RenderState.lightA);  // restored
    for (int k = 0; k < c.parts; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(drome->components[k].polygonColours, c.words[static_cast<size_t>(k)]);
      EXPECT_TRUE(drome->components[k].flags & kModCompPolygonBuffer);
    }
    // Drawn from the baked words: another light changes nothing, nor is it baked again.
    std::map<uint8_t, int> first = Colours(frame);
    EXPECT_GE(first.size(), static_cast<size_t>(c.parts));
    // The frame is cleared so that the second pass is counted by itself and not on top of the
    // first.
    std::fill_n(frame.pixels(), 64 * 32, uint8_t{0});
    RenderState.light = RenderState.lightC;
    DrawDrome();
    EXPECT_EQ(Colours(frame), first);
    EXPECT_EQ(drome->components[0].polygonColours, c.words[0]);
    // The world gives up the slot before the object is deleted. The deletion also matters to the
    // next case, which writes another Arena: a model still loaded under that name would be used in
    // place of the new file.
    world->RemoveObject(Sceneman::kDromeSlot);
    delete drome;
  }
}

}  // namespace
