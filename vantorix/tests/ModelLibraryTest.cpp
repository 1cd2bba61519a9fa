// Model databases, material lists and the model library: the sample models the world
// names, the header and version checks, damaged files of every kind refused with the
// message of the read that failed, the ".mat" reader's lines, the level-of-detail
// squares, the texture counts and the sharing of a model between users.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "graphics/DataFile.h"
#include "graphics/ModelLibrary.h"
#include "host/host.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "shell/Startup.h"
#include "tools/vantorix/ModelFormat.h"
#include "WorldTestFixture.h"

namespace {

using namespace vxdata;

// The shutdown callback is a plain function without an argument, so its count has to live outside
// the fixture. SetUp clears it, and so do the loops that check it case by case.
int fatalEnds = 0;
void CountFatalEnd() { ++fatalEnds; }

// The boxes shown so far, as the host logs them (a line end shows as \n).
std::vector<std::string> Boxes() { return WorldFolderTest::BoxTexts(); }

// One component, one level: a box of six quads on one material.
ModelSpec SmallModel(const std::string& name) {
  // The smallest model that loads. The list inside it carries the model's own name, so asking for
  // that name, or for none, finds it without a \".mat\" file. Tests copy this model and change
  // what they are about.
  ModelSpec m;
  m.name = m.header.name = m.listName = name;
  m.components = {{0, {}, {1, 1, 1}, 0, {}}};
  m.materials = {{"Paint", 96}};
  m.levels = {{BoxMesh(0, {}, {1, 1, 1}, 0)}};
  return m;
}

// Gives a test its own folder, a freshly started host and an empty library. Errors that would end
// the program are counted through the shutdown callback, so a test can go on and look at what the
// library did.
class Models : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named after the running test, which keeps the files of different tests apart.
    dir = host::test::TempDir(std::string("models-") + info->name());
    std::filesystem::create_directories(dir + "/Data/Models/Mdlshd");
    std::filesystem::create_directories(dir + "/Data/AnimData");
    host::test::Start(dir, "vantorix");
    textureMapping = 0;
    SetDataFolders(host::ProgramInstance());
    fatalEnds = 0;
    theApp.shutdownCallback = CountFatalEnd;
  }
  void TearDown() override {
    // theApp is global and outlives the fixture, so the callback and the flag are put back for the
    // test that runs next.
    theApp.shutdownCallback = nullptr;
    theApp.fatalEnd = false;
  }

  // Takes a path with backslashes relative to the test folder, which the program sees as drive C:.
  // A file already there is replaced, which the loops rely on when they write one name again and
  // again.
  void Put(const std::string& windowsPath, const std::string& bytes) {
    std::string p = dir + "/" + windowsPath;
    for (char& c : p)
      if (c == '\\') c = '/';
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  void PutModel(const std::string& name, const std::string& bytes) { Put("Data\\Models\\Mdlshd\\" + name + ".vkm", bytes); }
  void PutList(const std::string& name, const std::string& text) { Put("Data\\Models\\Mdlshd\\" + name + ".mat", text); }

  std::string dir;
  CModelLibrary library;
};

// ---- the sample set

class SampleModels : public Models {
 protected:
  // The base class still supplies the temporary folder and the callback. The host is then started
  // again on the program's own folder, and the data folders have to be set once more because they
  // were taken from the first start.
  void SetUp() override {
    Models::SetUp();
    host::test::Start(DX_PROGRAM_DIR, "vantorix");
    SetDataFolders(host::ProgramInstance());
  }
};

TEST_F(SampleModels, EveryModelAndListTheWorldNamesLoadsWithItsCounts) {
  struct Case {
    const char* model;
    const char* list;
    int components;
    int levels;
    int materials;
    int level0Polygons;  // over all components
  } cases[] = {
      {"Drome", "Drome", 3, 1, 3, 528},   {"Rok", "Rok", 9, 1, 4, 48 + 6 * 4 + 2 * 48},
      {"Goal", "Goal", 5, 1, 2, 30},      {"Ramp", "Ramp", 1, 1, 2, 5},
      {"Dromer", "Vipers", 16, 2, 5, 96}, {"Dromer", "Ravens", 16, 2, 5, 96},
      {"Goalie", "Vipers", 16, 2, 5, 96}, {"Goalie", "Ravens", 16, 2, 5, 96},
      {"Explosion", "Explosion", 1, 1, 2, 100}, {"Multiplier", "Multiplier", 3, 1, 3, 18},
      {"Randomizer", "Randomizer", 2, 1, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " with " + c.list);
    CModel* model = library.LoadModel(c.model);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->record->name, c.model);
    EXPECT_EQ(model->record->componentCount, c.components);
    EXPECT_EQ(model->lodCount, c.levels);
    MaterialList* list = library.LoadMaterials(model, c.list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, c.materials);
    int polygons = 0;
    for (int i = 0; i < c.components; ++i) {
      MeshRecord* mesh = nullptr;
      // A result of 1 means the component has a mesh at that level. Components without one are
      // passed over, so the total counts level 0 faces that exist.
      if (library.GetComponent(model, 0, i, &mesh) == 1) polygons += static_cast<int>(mesh->polygons.size());
      // In the sample models a component's id equals its index, which the format itself does not
      // demand.
      EXPECT_EQ(model->record->components[static_cast<size_t>(i)].id, i);
    }
    EXPECT_EQ(polygons, c.level0Polygons);
    // Every index a mesh holds points into its tables and the list.
    for (const auto& mesh : model->meshes)
      for (const PolygonRecord& p : mesh->polygons) {
        ASSERT_LT(p.material, list->count);
        for (int16_t v : p.vertices) ASSERT_LT(v, static_cast<int16_t>(mesh->vertices.size()));
      }
  }
  // Eleven rows but nine models: Dromer and Goalie are asked for twice, with a list for each team,
  // and the second request finds them loaded.
  EXPECT_EQ(library.modelCount, 9);
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  // The scratch arrays fit the largest meshes of any level: the explosion's vertices,
  // the drome roof's polygons.
  size_t vertices = 0, polygons = 0;
  // The head of the chain is an entry of the library's own without a model record, so the walk
  // starts at the one after it.
  for (CModel* m = library.models.next; m; m = m->next)
    for (const auto& mesh : m->meshes) {
      vertices = std::max(vertices, mesh->vertices.size());
      polygons = std::max(polygons, mesh->polygons.size());
    }
  EXPECT_EQ(vertices, 300u);
  EXPECT_EQ(polygons, 264u);
  EXPECT_EQ(library.maxVertices, 300);
  EXPECT_EQ(library.maxPolygons, 264);
  EXPECT_EQ(library.vertexScratch.size(), 300u);
  // The polygon queue has one entry more than the largest mesh has polygons: 264 + 1.
  EXPECT_EQ(library.polygonQueue.size(), 265u);
  EXPECT_EQ(library.polygonRecords.size(), 264u);
}

TEST_F(SampleModels, ShapesTheGameObjectsRelyOn) {
  // The drome is seen from inside: every face turns towards the centre.
  CModel* drome = library.LoadModel("Drome");
  ASSERT_NE(drome, nullptr);
  for (const auto& mesh : drome->meshes)
    for (const PolygonRecord& p : mesh->polygons) {
      const CVector& a = mesh->vertices[static_cast<size_t>(p.vertices[0])];
      // A vertex is also the vector from the origin to itself, so a negative product with the
      // normal means that the face looks inwards. The next check holds the normals to unit length.
      ASSERT_LT(Dot(p.normal, a), 0.0f);
      ASSERT_NEAR(Dot(p.normal, p.normal), 1.0f, 1e-4f);
    }
  // Dromer: a tree from the hips, the head and the scoop where the team files look;
  // the hands have no coarse mesh; a shadow of two quads under the skates.
  CModel* dromer = library.LoadModel("Dromer");
  ASSERT_NE(dromer, nullptr);
  const ModelRecord& r = *dromer->record;
  int links = 0;
  for (const ComponentHeader& c : r.components) links += c.linkCount;
  EXPECT_EQ(links, 2 * 15);  // every edge of a 16-node tree seen from both ends
  EXPECT_EQ(r.components[9].links, (std::vector<int16_t>{1}));
  EXPECT_EQ(r.components[15].links, (std::vector<int16_t>{14}));
  MeshRecord* mesh = nullptr;
  // No mesh at the level gives 0 and also sets the pointer to null, so a mesh from an earlier call
  // cannot be taken for this one.
  EXPECT_EQ(library.GetComponent(dromer, 1, 13, &mesh), 0);
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(library.GetComponent(dromer, 1, 9, &mesh), 1);
  EXPECT_EQ(mesh->polygons.size(), 4u);
  ASSERT_TRUE(r.hasShadow);
  EXPECT_EQ(r.shadow.polygons.size(), 2u);
  EXPECT_EQ(r.shadow.componentIds, (std::vector<int16_t>{11, 11, 11, 11, 12, 12, 12, 12}));
  // The two squares come from the switching distance plus and minus a margin, so for a positive
  // distance the first is the larger. The gap keeps a model near the limit from flickering between
  // levels.
  EXPECT_GT(dromer->nearSquared[1], dromer->farSquared[1]);
  // The scoop's material is seen from both sides, in the embedded list and the file.
  for (const char* list : {"Vipers", "Ravens"}) {
    MaterialList* l = library.LoadMaterials(dromer, list);
    ASSERT_NE(l, nullptr);
    // The back face material is the material itself, number 3, so the scoop looks the same from
    // both sides.
    EXPECT_EQ(l->materials[3].backFace, 3) << list;
    EXPECT_EQ(l->materials[0].colour, std::string(list) == "Vipers" ? 128 : 144);
  }
  // The ramp stands up by its start angle about x; its box spans both sides of z = 0.
  CModel* ramp = library.LoadModel("Ramp");
  ASSERT_NE(ramp, nullptr);
  // The file gives the angle in degrees and the loader turns it into radians: 90 * 0.017453292 is
  // about 1.5708.
  EXPECT_FLOAT_EQ(ramp->record->startAngles[1], 90.0f * 0.017453292f);
  // The extremes start at 0, so a value below or above 0 afterwards comes from a real vertex on
  // that side.
  float low = 0, high = 0, top = 0;
  for (const CVector& v : ramp->meshTables[0][0]->vertices) {
    low = std::min(low, v.z);
    high = std::max(high, v.z);
    top = std::max(top, v.y);
  }
  EXPECT_LT(low, 0.0f);
  EXPECT_GT(high, 0.0f);
  EXPECT_GT(top, 0.0f);
  // The explosion: 100 triangles, each on three vertices of its own.
  CModel* explosion = library.LoadModel("Explosion");
  ASSERT_NE(explosion, nullptr);
  const MeshRecord& e = *explosion->meshTables[0][0];
  ASSERT_EQ(e.polygons.size(), 100u);
  EXPECT_EQ(e.vertices.size(), 300u);
  // Triangle i uses vertices 3i to 3i + 2, up to 297, 298 and 299 for the last, so the pieces can
  // move apart without pulling at each other.
  for (size_t i = 0; i < 100; ++i)
    EXPECT_EQ(e.polygons[i].vertices, (std::vector<int16_t>{static_cast<int16_t>(3 * i), static_cast<int16_t>(3 * i + 1),
                                                            static_cast<int16_t>(3 * i + 2)}));
  // The goal's parts sit where their header offsets put them.
  CModel* goal = library.LoadModel("Goal");
  ASSERT_NE(goal, nullptr);
  EXPECT_FLOAT_EQ(goal->record->components[3].offset[1], 10.5f);  // the crossbar over the posts
  EXPECT_EQ(goal->meshTables[0][4]->flags & kMeshSorted, kMeshSorted);
}

// ---- the header

TEST_F(Models, CompareVersionIsNotAnOrderedComparison) {
  // The sign does not tell older from newer. A different major number gives -1 in either
  // direction, for 2.0.0 as for 0.9.0. Within major 1, 1.8.0 gives 1, while 1.6.9 gives -1 in
  // spite of its higher revision and stage. A caller can rely on 0 for equal and on nothing finer
  // across major numbers.
  struct Case {
    DataFileVersion found;
    int result;
  } cases[] = {
      {{1, 7, 0, 0}, 0}, {{1, 8, 0, 0}, 1}, {{2, 0, 0, 0}, -1}, {{1, 7, 0, 1}, 1},
      {{1, 6, 9, 3}, -1}, {{1, 7, 1, 0}, 1}, {{0, 9, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.found.major << "." << c.found.minor << "." << c.found.revision << " stage "
                                      << c.found.stage);
    EXPECT_EQ(CompareVersion(kModelDatabaseVersion, c.found), c.result);
  }
}

// Types 2 and 3 both open as a model database. A header of 47 bytes, one short of the full 48,
// ends in the same message as a directory file, so that text does not prove what type was found.
TEST_F(Models, ModelDatabaseHeaderTypesAndVersions) {
  struct Case {
    const char* name;
    std::string bytes;
    bool opens;
    const char* message;
  } cases[] = {
      {"model", EncodeDataFileHeader({2, "M"}), true, nullptr},
      {"component file type passes", EncodeDataFileHeader({3, "M"}), true, nullptr},
      {"directory", EncodeDataFileHeader({1, "M"}), false,
       "Wrong Type in file C:\\Data\\Models\\Mdlshd\\M.vkm. Expected database file - found DB directory."},
      {"short header", EncodeDataFileHeader({2, "M"}).substr(0, 47), false,
       "Wrong Type in file C:\\Data\\Models\\Mdlshd\\M.vkm. Expected database file - found DB directory."},
      {"stage 1", EncodeDataFileHeader({2, "M", 1, 7, 0, 1}), false, "Wrong Version in model file C:\\Data\\Models\\Mdlshd\\M.vkm."},
      {"1.8.0", EncodeDataFileHeader({2, "M", 1, 8, 0, 0}), false, "Wrong Version in model file C:\\Data\\Models\\Mdlshd\\M.vkm."},
      {"2.0.0", EncodeDataFileHeader({2, "M", 2, 0, 0, 0}), false, "Wrong Version in model file C:\\Data\\Models\\Mdlshd\\M.vkm."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting the host again empties its list of boxes, so the comparison below sees the messages
    // of this case alone.
    host::test::Start(dir, "vantorix");
    PutModel("M", c.bytes);
    CDiskFile file;
    std::string path;
    EXPECT_EQ(OpenModelDatabase(file, "M", &path), c.opens);
    // The path is handed back on failure too, as callers need it for their own messages.
    EXPECT_EQ(path, "C:\\Data\\Models\\Mdlshd\\M.vkm");
    if (c.opens) {
      EXPECT_TRUE(Boxes().empty());
      // A seek of 0 from the current place returns the position. The header takes 48 bytes, and
      // the level-of-detail header is read from right there.
      EXPECT_EQ(file.Seek(0, CDiskFile::kFromCurrent), 48);  // left after the header
    } else {
      EXPECT_EQ(Boxes(), (std::vector<std::string>{c.message}));
    }
  }
  host::test::Start(dir, "vantorix");
  CDiskFile file;
  EXPECT_FALSE(OpenModelDatabase(file, "Absent"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Model file C:\\Data\\Models\\Mdlshd\\Absent.vkm could not be opened!"}));
  // None of these failures ends the program: opening reports the error and leaves the decision to
  // its caller.
  EXPECT_EQ(fatalEnds, 0);
}

TEST_F(Models, HeaderFieldsAreReadOneByOne) {
  // The name is longer than its field, so 31 characters and the terminator are what remains of 40.
  // The minor number of -2 shows that the version fields are signed.
  HeaderSpec h{4, std::string(40, 'N'), 3, -2, 9, 2};
  Put("h.bin", EncodeDataFileHeader(h));
  CDiskFile file;
  ASSERT_TRUE(file.Open("C:\\h.bin", CDiskFile::kRead));
  DataFileHeader header;
  ASSERT_TRUE(ReadDataFileHeader(file, &header));
  EXPECT_EQ(header.type, AnimationFileType);
  EXPECT_EQ(std::string(header.name), std::string(31, 'N'));
  EXPECT_EQ(header.version.major, 3);
  EXPECT_EQ(header.version.minor, -2);
  EXPECT_EQ(header.version.revision, 9);
  EXPECT_EQ(header.version.stage, 2);
  // The file holds one header and nothing more, so the second read meets the end and has to fail.
  EXPECT_FALSE(ReadDataFileHeader(file, &header));  // no second header
}

TEST_F(Models, AnimationFilesAreCheckedBeforeTheirReaderRuns) {
  struct Seen {
    int calls = 0;
    int argument = 0;
    long at = 0;
    std::string name;
  };
  // The reader is passed as a plain function, so its lambda cannot capture. A static variable can
  // be used without capturing, but it keeps its values between cases and is therefore reset in the
  // loop.
  static Seen seen;
  auto reader = [](CDiskFile& file, void* target, int argument, const char* name) -> void* {
    ++seen.calls;
    seen.argument = argument;
    seen.at = file.Seek(0, CDiskFile::kFromCurrent);
    seen.name = name;
    // Returning the target lets the test see that OpenAnimationFile passes on whatever its reader
    // returns.
    return target;
  };
  const std::string path = "C:\\Data\\AnimData\\Skate.vka";
  // The version has to be exactly 1.1.0: one below and one above are refused with different texts.
  // The wrong types carry a valid version, so it is the type that stops them.
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"1.1.0", EncodeDataFileHeader({4, "Skate", 1, 1, 0, 0}), nullptr},
      {"1.0.0", EncodeDataFileHeader({4, "Skate", 1, 0, 0, 0}),
       "Animation file C:\\Data\\AnimData\\Skate.vka version is ealier than the version expected for the game."},
      {"1.2.0", EncodeDataFileHeader({4, "Skate", 1, 2, 0, 0}),
       "Animation file C:\\Data\\AnimData\\Skate.vka version is greater than the version expected for the game."},
      {"a model", EncodeDataFileHeader({2, "Skate", 1, 1, 0, 0}), "Error: AnimationFileType expected - ModelFileType encountered!"},
      {"type 9", EncodeDataFileHeader({9, "Skate", 1, 1, 0, 0}), "Error: AnimationFileType expected - UnknownType encountered!"},
      {"short", std::string(20, '\0'), "Error reading Animation file header!"},
  };
  int target = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Start(dir, "vantorix");
    seen = Seen{};
    // The body stands for what the reader would go on to read. The short case grows to 24 bytes by
    // it, still under the 48 of a header.
    Put("Data\\AnimData\\Skate.vka", c.bytes + "body");
    void* result = OpenAnimationFile("Skate", &target, 7, reader);
    if (!c.message) {
      EXPECT_EQ(result, &target);
      EXPECT_EQ(seen.calls, 1);
      EXPECT_EQ(seen.argument, 7);
      EXPECT_EQ(seen.at, 48);
      EXPECT_EQ(seen.name, "Skate");
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(seen.calls, 0);
      EXPECT_EQ(Boxes(), (std::vector<std::string>{c.message}));
    }
  }
  host::test::Start(dir, "vantorix");
  EXPECT_EQ(OpenAnimationFile("Gone", &target, 0, reader), nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Animation file C:\\Data\\AnimData\\Gone.vka could not be opened!"}));
}

// ---- damaged databases

std::string PatchI16(std::string bytes, size_t at, int16_t value) {
  // Writes the value with its low byte first, as the file stores it. The bytes are passed by
  // value, so the caller's whole record stays intact for the next case.
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
  return bytes;
}
std::string PatchI32(std::string bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

// A database of the parts given, with the mesh records of its one level.
std::string Database(const ModelSpec& m, const std::string& record, const std::vector<std::string>& meshes, int64_t count = -1,
                     int64_t total = -1) {
  // Puts the sections in the order in which the loader reads them: file header, level-of-detail
  // header, model record, materials, components. A count or total of -1 lets the encoder work out
  // the true figure; any other value is written as given, so the section head can contradict its
  // records.
  return EncodeDataFileHeader(m.header) + EncodeLodHeader(static_cast<int16_t>(m.levels.size()), m.distances) + record +
         EncodeMaterialSection(m) + EncodeComponentSection(meshes, count, total);
}

// Each case damages one spot of a database that is otherwise whole, so the message tells which
// read noticed it. Offsets in the cases count from the start of the encoded part being patched,
// except for the level count at 48, which is the first field after the file header.
TEST_F(Models, DamagedDatabasesAreRefusedWithTheMessageOfTheirRead) {
  const ModelSpec m = SmallModel("Box");
  const std::string record = EncodeModelRecord(m);
  const std::string mesh = EncodeMesh(m.levels[0][0]);
  const std::string path = "C:\\Data\\Models\\Mdlshd\\Box.vkm";
  const std::string components = "Read error loading ModelComponents\\n Last component read 0!";
  const std::string initializing = "Error initializing Model file " + path + "!";
  // A table of two-byte polygon offsets starts at 34, one for each of the box's six faces, so the
  // first polygon begins at 46. Within it the vertex count comes first, the material is at 2 and
  // the vertex indices start at 16. The box has 8 vertices, which makes 8 the first bad index.
  const size_t polygon0 = 34 + 2 * 6;       // the first polygon of the box's mesh
  const size_t headerOffset = 98;           // the record's first component header offset
  // Changes a copy of the model and encodes it anew. The material section is then well formed with
  // consistent sizes, and the bad number alone is what the reader can object to.
  auto withMaterials = [&](std::function<void(ModelSpec&)> change) {
    ModelSpec x = m;
    change(x);
    return Database(x, EncodeModelRecord(x), {EncodeMesh(x.levels[0][0])});
  };
  // Writes a level count of 0 while the component section still holds a mesh.
  ModelSpec lodZero = m;
  lodZero.levels.clear();
  ModelSpec shadowed = m;
  shadowed.hasShadow = true;
  shadowed.shadow = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 0}, {{{0, 1, 2}, 0}}};
  const std::string shadowRecord = EncodeModelRecord(shadowed);
  ModelSpec badShadowMaterial = shadowed;
  badShadowMaterial.shadow.polygons[0].material = 1;
  // The shadow closes the record: 8 bytes of head, one 24-byte polygon, three vertices
  // and their three component ids; its polygon's second vertex index.
  const size_t shadowIndex1 = shadowRecord.size() - (8 + 24 + 3 * 12 + 3 * 2) + 8 + 16 + 2;

  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
    // Failures in the level header or the model record are reported and the load is given up. From
    // the material section on, a failed read ends the program as well.
    bool fatal;
  } cases[] = {
      {"sizes one byte more than the total", Database(m, record, {mesh}, -1, static_cast<int64_t>(mesh.size()) - 1),
       "Component file totals error.\\nRecord count expected: 1  found 1\\nBytes expected: " + std::to_string(mesh.size() - 1) +
           " found " + std::to_string(mesh.size()) + "!",
       true},
      {"a count of none over one record's bytes", Database(m, record, {mesh}, 0, -1),
       "Component file totals error.\\nRecord count expected: 0  found 0\\nBytes expected: " + std::to_string(mesh.size()) +
           " found 0!",
       true},
      {"no section head", Database(m, record, {}).substr(0, Database(m, record, {}).size() - 8),
       "Read error loading component file record count!", true},
      {"a record length below 4", Database(m, record, {PatchI32(mesh, 0, 3)}), components, true},
      {"a record length past the file", Database(m, record, {PatchI32(mesh, 0, 100000)}), components, true},
      {"a polygon offset past the record", Database(m, record, {PatchI16(mesh, 34, 30000)}), components, true},
      {"a vertex index past the table", Database(m, record, {PatchI16(mesh, polygon0 + 16, 8)}), components, true},
      {"a negative vertex index", Database(m, record, {PatchI16(mesh, polygon0 + 18, -1)}), components, true},
      {"a material index past the list", Database(m, record, {PatchI16(mesh, polygon0 + 2, 0x0100)}), components, true},
      {"a polygon of 2 vertices", Database(m, record, {PatchI16(mesh, polygon0, 2)}), components, true},
      {"a mesh id not below the component count", Database(m, record, {PatchI16(mesh, 4, 1)}), components, true},
      {"a vertex table past the record", Database(m, record, {PatchI16(mesh, 32, 4000)}), components, true},
      {"no levels", Database(lodZero, record, {mesh}), "Error reading Model Lod header!", false},
      {"six levels", PatchI16(Database(m, record, {mesh}), 48, 6), "Error reading Model Lod header!", false},
      {"a component header past the record", Database(m, PatchI16(record, headerOffset, 2000), {mesh}), initializing, false},
      {"a link list past the record", Database(m, PatchI16(record, 98 + 2 + 2, 40), {mesh}), initializing, false},
      {"a record length below 4 for the model", Database(m, PatchI32(record, 0, 2), {mesh}), initializing, false},
      {"a shadow past the record", Database(m, PatchI16(record, 96, 30000), {mesh}), initializing, false},
      {"a shadow vertex index past its table", Database(shadowed, PatchI16(shadowRecord, shadowIndex1, 5), {mesh}),
       initializing, false},
      {"a shadow material past the list", Database(badShadowMaterial, EncodeModelRecord(badShadowMaterial), {mesh}), initializing,
       false},
      {"a texture number past the names", withMaterials([](ModelSpec& x) { x.materials[0].texture = 1; }),
       "Error reading Materials for model Box!", true},
      {"a back face past the list", withMaterials([](ModelSpec& x) { x.materials[0].backFace = 1; }),
       "Error reading Materials for model Box!", true},
      {"a short material section",
       EncodeDataFileHeader(m.header) + EncodeLodHeader(1, m.distances) + record + EncodeMaterialSection(m).substr(0, 40),
       "Error reading Materials for model Box!", true},
      {"no texture names",
       EncodeDataFileHeader(m.header) + EncodeLodHeader(1, m.distances) + record +
           PatchI16(EncodeMaterialSection(m), 1 + 16 + 16 + 22, 2),
       "Error reading texture names for model Box!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Start(dir, "vantorix");
    fatalEnds = 0;
    PutModel("Box", c.bytes);
    EXPECT_EQ(library.LoadModel("Box"), nullptr);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(fatalEnds, c.fatal ? 1 : 0);
    // A refused load leaves nothing behind: no model in the chain, no texture and no growth of the
    // scratch sizes. The cases share one library, so a leftover would also disturb the next one.
    EXPECT_EQ(library.modelCount, 0);
    EXPECT_EQ(library.models.next, nullptr);
    EXPECT_EQ(library.textures, nullptr);
    EXPECT_EQ(library.maxVertices, 0);
  }
  // The same file whole loads.
  host::test::Start(dir, "vantorix");
  // Proves that the builder makes a valid file, so the refusals above come from the damage and not
  // from the way the parts were joined.
  PutModel("Box", Database(m, record, {mesh}));
  EXPECT_NE(library.LoadModel("Box"), nullptr);
  EXPECT_TRUE(Boxes().empty());
}

// ---- ".mat" files

struct MatResult {
  bool ok;
  std::vector<Material> materials;
  std::vector<std::string> names, textures;
  int materialCount, textureCount;
};

// Writes the text and reads it back through the material reader. The result starts out zeroed, so
// a file that does not open gives a failure with empty lists. After a failed read the caller still
// sees what was stored up to then.
MatResult ReadMat(const std::string& dir, const std::string& text) {
  std::ofstream(dir + "/t.mat", std::ios::binary | std::ios::trunc) << text;
  CDiskFile file;
  MatResult r{};
  if (!file.Open("C:\\t.mat", CDiskFile::kRead)) return r;
  r.ok = LoadMaterialFile(file, "t", &r.materials, &r.names, &r.textures, &r.materialCount, &r.textureCount);
  return r;
}

// Keywords and ramp codes are matched without regard to case, as cd and R16 show. A back face name
// is looked up among the materials already read, so naming one that follows later fails. The line
// limit is exact: 2 + 118 characters pass and 2 + 119 do not. Of these errors, a bad emittance is
// the one that also ends the program.
TEST_F(Models, MaterialFileLines) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::vector<std::string> messages;
    int fatal;
  } cases[] = {
      {"Cr with 300", "newmtl A\nCr 10 20 300 r8\n", false, {"Material File Error reading color for: A Cr 10 20 300 r8!"}, 0},
      {"Cr in range", "newmtl A\nCp 5\nCr 10 20 30 R16\n", true, {}, 0},
      {"Cr short", "newmtl A\nCr 10 20\n", false, {"Material File Error reading color for: A Cr 10 20!"}, 0},
      {"Cr ramp code", "newmtl A\nCr 10 20 30 r9\n", false, {"Material File Error bad ramp code for: A Cr 10 20 30 r9!"}, 0},
      {"Cp unreadable", "newmtl A\nCp x\n", false, {"Material File Error reading color index for: A Cp x!"}, 0},
      {"Ca unreadable", "newmtl A\nCa\n", false, {"Material File Error reading ambient coeff for: A Ca!"}, 0},
      {"Cd unreadable", "newmtl A\ncd q\n", false, {"Material File Error reading disfuse coeff for: A cd q!"}, 0},
      {"Ce unreadable ends the program", "newmtl A\nCe -\n", false, {"Material File Error reading emittance coeff for: A Ce -!"}, 1},
      {"no material name", "newmtl\n", false, {"Material File Error reading material name: newmtl!"}, 0},
      {"a long material name", "newmtl ABCDEFGHIJKLMNOPQ\n", false, {"material name ABCDEFGHIJKLMNOPQ > 16 too long!"}, 0},
      {"a long texture name", "newmtl A\ntx ABCDEFGHIJKLMNOPQ\n", false, {"texture name ABCDEFGHIJKLMNOPQ > 16 too long for: A!"}, 0},
      {"tx without a name", "newmtl A\ntx\n", false, {"Material File Error decoding texture name for: A tx!"}, 0},
      {"bf not found", "newmtl A\nbf B\nnewmtl B\n", false, {"Material File Error backface material name - not found for: A!"}, 0},
      {"bf without a name", "newmtl A\nbf\n", false, {"Material File Error decoding backface material name for: A bf!"}, 0},
      {"a line of 121 characters", "newmtl A\n# " + std::string(119, 'x') + "\n", false,
       {"Read error: Material file line > 120 characters!"}, 0},
      {"a line of 120 characters", "newmtl A\n# " + std::string(118, 'x') + "\n", true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Start(dir, "vantorix");
    fatalEnds = 0;
    MatResult r = ReadMat(dir, c.text);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(Boxes(), c.messages);
    EXPECT_EQ(fatalEnds, c.fatal);
  }
}

TEST_F(Models, MaterialFileFillsEachMaterial) {
  // Mixes the three kinds of line end: CR LF, CR alone and LF alone. The lines before the first
  // newmtl have no material to belong to and are passed over, which is why Early is missing from
  // the textures.
  MatResult r = ReadMat(dir,
                        "# comment line\r\nCp 77\r\ntx Early\r\n"
                        "NEWMTL Hull\r\nCp 144\r\nCa 0.25\r\nCd 0.5\r\nCe 0.125\r\ntx Steel\r\n"
                        "newmtl Glass\rCp 152\rtx STEEL\rbf Hull\r"
                        "newmtl ABCDEFGHIJKLMNOPQ\ntx Paint\nbf Glass\nCr 1 2 3\n");
  // The long name makes the result a failure, but reading goes on: the name is cut to 15
  // characters and the lines after it still fill that third material.
  EXPECT_FALSE(r.ok);  // the long name
  ASSERT_EQ(r.materialCount, 3);
  EXPECT_EQ(r.names, (std::vector<std::string>{"Hull", "Glass", "ABCDEFGHIJKLMNO"}));
  EXPECT_EQ(r.textureCount, 2);
  EXPECT_EQ(r.textures, (std::vector<std::string>{"Steel", "Paint"}));
  const Material& hull = r.materials[0];
  EXPECT_EQ(hull.colour, 144);
  EXPECT_FLOAT_EQ(hull.ambient, 0.25f);
  EXPECT_FLOAT_EQ(hull.diffuse, 0.5f);
  EXPECT_FLOAT_EQ(hull.emittance, 0.125f);
  // Texture numbers start at 1 for the first name, while back faces are material indices that
  // start at 0, with -1 for none.
  EXPECT_EQ(hull.textureNumber, 1);
  EXPECT_EQ(hull.backFace, -1);
  // Two "tx" lines naming one texture in different case share its number.
  EXPECT_EQ(r.materials[1].textureNumber, 1);
  EXPECT_EQ(r.materials[1].backFace, 0);
  EXPECT_EQ(r.materials[1].colour, 152);
  EXPECT_EQ(r.materials[2].textureNumber, 2);
  EXPECT_EQ(r.materials[2].backFace, 1);
  EXPECT_EQ(r.materials[2].colour, 0);  // "Cr" tests its colour and stores none
}

TEST_F(Models, MaterialFileOf256MaterialsFails) {
  // Too many materials leave an empty result, not the first 255. The message gives the count that
  // was found.
  std::string text;
  for (int i = 0; i < 256; ++i) text += "newmtl M" + std::to_string(i) + "\n";
  MatResult r = ReadMat(dir, text);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.materialCount, 0);
  EXPECT_TRUE(r.materials.empty());
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Material File Error: Material Count > 255:: 256!"}));
  host::test::Start(dir, "vantorix");
  // Cuts the last line, that of M255, which leaves the largest number allowed.
  text.erase(text.rfind("newmtl"));
  r = ReadMat(dir, text);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.materialCount, 255);
}

// ---- the library

TEST_F(Models, LevelOfDetailSquaresKeepTheMargin) {
  ModelSpec m = SmallModel("Lod");
  m.distances[1] = 40.0f;
  m.distances[2] = 90.0f;
  // The same mesh serves for all three levels, since only the distances matter here.
  m.levels = {m.levels[0], m.levels[0], m.levels[0]};
  PutModel("Lod", EncodeModelDatabase(m));
  CModel* model = library.LoadModel("Lod");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->lodCount, 3);
  // A margin of 5 goes on either side of the distance before squaring: 40 gives 45 * 45 = 2025 and
  // 35 * 35 = 1225, 90 gives 9025 and 7225.
  EXPECT_FLOAT_EQ(model->nearSquared[1], 45.0f * 45.0f);
  EXPECT_FLOAT_EQ(model->nearSquared[2], 95.0f * 95.0f);
  EXPECT_FLOAT_EQ(model->farSquared[1], 35.0f * 35.0f);
  EXPECT_FLOAT_EQ(model->farSquared[2], 85.0f * 85.0f);
}

TEST_F(Models, TextureCountsOfAListWhoseMaterialsShareATexture) {
  ModelSpec m = SmallModel("Tex");
  m.textures = {"Steel"};
  m.materials = {{"A", 96, 0.2f, 0.5f, 0, 1}, {"B", 112, 0.2f, 0.5f, 0, 1}};
  PutModel("Tex", EncodeModelDatabase(m));
  CModel* model = library.LoadModel("Tex");
  ASSERT_NE(model, nullptr);
  ASSERT_NE(library.textures, nullptr);
  TextureItem* item = library.textures;
  EXPECT_EQ(item->next, nullptr);
  EXPECT_EQ(item->name, "Steel");
  EXPECT_EQ(item->texture, nullptr);
  // Loading counts the texture once per material, but the item starts at 0 when it is made:
  // material A creates it and material B raises it to 1.
  EXPECT_EQ(item->refCount, 1);
  ++model->useCount;  // as the object that asked for it counts
  // A null name picks the list inside the model. Taking it into use counts the texture for both
  // materials, which brings 1 to 3.
  MaterialList* list = library.LoadMaterials(model, nullptr);
  ASSERT_EQ(list, model->materialLists);
  EXPECT_EQ(list->materials[0].texture, item);
  EXPECT_EQ(list->materials[1].texture, item);
  EXPECT_EQ(item->refCount, 3);
  // Releasing the last user takes one count off for each of the two materials, from 3 back to 1.
  // The item therefore stays in the library after its model has gone.
  EXPECT_TRUE(library.ReleaseModel(model, list));
  EXPECT_EQ(library.modelCount, 0);
  ASSERT_EQ(library.textures, item);
  EXPECT_EQ(item->refCount, 1);
  // An item still counted is refused and stays in the chain. An item that was never in the chain
  // is refused with a different message.
  EXPECT_FALSE(library.RemoveTexture(item));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Can't deactivate active texture item!"}));
  EXPECT_EQ(library.textures, item);
  TextureItem stray("Stray");
  EXPECT_FALSE(library.RemoveTexture(&stray));
  EXPECT_EQ(Boxes().back(), "DeActivating inactive texture!");
  EXPECT_FALSE(library.DeactivateTexture(nullptr));
  // FreeAll drops the texture items whatever their counts, so the one left at 1 goes too.
  library.FreeAll();
  EXPECT_EQ(library.textures, nullptr);
}

TEST_F(Models, TexturesAreSharedByNameAcrossModelsAndGoAtZero) {
  ModelSpec a = SmallModel("A");
  a.textures = {"steel"};
  a.materials[0].texture = 1;
  // The second model spells the name in capitals. Names are compared without regard to case, so
  // both models end up with one item.
  ModelSpec b = SmallModel("B");
  b.textures = {"STEEL"};
  b.materials[0].texture = 1;
  PutModel("A", EncodeModelDatabase(a));
  PutModel("B", EncodeModelDatabase(b));
  CModel* ma = library.LoadModel("A");
  CModel* mb = library.LoadModel("B");
  ASSERT_TRUE(ma && mb);
  TextureItem* item = library.textures;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->next, nullptr);
  EXPECT_EQ(item->refCount, 1);  // made at 0, + 1 for the second model's list
  TextureItem* other = library.ActivateTexture("Other");
  EXPECT_EQ(other->refCount, 0);  // a new one starts at 0 and goes last
  EXPECT_EQ(item->next, other);
  EXPECT_EQ(library.ActivateTexture("OTHER"), other);
  EXPECT_EQ(other->refCount, 1);
  // An item leaves the chain when its count comes down to 0. A new one also stands at 0, yet it
  // stays until a count has been taken and given back.
  EXPECT_TRUE(library.DeactivateTexture(other));  // from 1 to 0: removed
  EXPECT_EQ(item->next, nullptr);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Models, OneLoadForTwoUsersReleasedByTheSecond) {
  ModelSpec m = SmallModel("Shared");
  m.textures = {"Skin"};
  m.materials[0].texture = 1;
  PutModel("Shared", EncodeModelDatabase(m));
  CModel* first = library.LoadModel("Shared");
  ASSERT_NE(first, nullptr);
  ++first->useCount;
  MaterialList* list1 = library.LoadMaterials(first, "Shared");
  // The second user finds it loaded: nothing is read again.
  std::filesystem::remove(dir + "/Data/Models/Mdlshd/Shared.vkm");
  CModel* second = library.LoadModel("SHARED");
  ASSERT_EQ(second, first);
  // LoadModel does not count its users; the caller does that, and ReleaseModel takes the count
  // down again.
  ++second->useCount;
  MaterialList* list2 = library.LoadMaterials(second, "shared");
  ASSERT_EQ(list2, list1);
  EXPECT_EQ(list1->useCount, 2);
  TextureItem* skin = library.textures;
  // The count is 0 after the load and goes up by one each time the list is asked for, also when
  // the list was already in use.
  EXPECT_EQ(skin->refCount, 2);
  EXPECT_EQ(library.modelCount, 1);

  // The first release lowers the use counts of model and list but leaves the texture at 2. Texture
  // counts drop when the last user goes, and then once for the material and not once per user,
  // which is why 1 remains.
  EXPECT_TRUE(library.ReleaseModel(first, list1));
  EXPECT_EQ(library.FindModel("Shared"), first);
  EXPECT_EQ(first->useCount, 1);
  EXPECT_EQ(list1->useCount, 1);
  EXPECT_EQ(skin->refCount, 2);
  EXPECT_TRUE(library.ReleaseModel(second, list2));
  EXPECT_EQ(library.FindModel("Shared"), nullptr);
  EXPECT_EQ(library.modelCount, 0);
  // With the chain empty the tail points back at the head entry, so the next model is appended
  // there.
  EXPECT_EQ(library.tail, &library.models);
  EXPECT_EQ(skin->refCount, 1);
  EXPECT_TRUE(Boxes().empty());
  // A model released with a list it does not have ends the program.
  EXPECT_FALSE(library.ReleaseModel(nullptr, nullptr));
  PutModel("Other", EncodeModelDatabase(SmallModel("Other")));
  CModel* other = library.LoadModel("Other");
  ASSERT_NE(other, nullptr);
  MaterialList foreign;
  EXPECT_FALSE(library.ReleaseModel(other, &foreign));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error deactivating texture for model Other!"}));
  EXPECT_EQ(fatalEnds, 1);
}

TEST_F(Models, MaterialListsFromFilesJoinTheModelsChain) {
  ModelSpec m = SmallModel("Car");
  PutModel("Car", EncodeModelDatabase(m));
  PutList("Blue", MaterialFileText("blue", {{"Paint", 160, 0.2f, 0.7f, 0.1f}}, {}));
  PutList("Bad", "newmtl A\nCr 1 2 300\n");
  // The file can be read but gives no material, while the box's faces use material 0.
  PutList("Empty", "# no materials\n");
  CModel* model = library.LoadModel("Car");
  ASSERT_NE(model, nullptr);
  MaterialList* blue = library.LoadMaterials(model, "Blue");
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(model->materialLists->next, blue);
  // The list is named as it was requested, and later requests find it by that name in any case.
  // Finding it again raises its use count to 2.
  EXPECT_EQ(blue->name, "Blue");
  EXPECT_EQ(blue->materials[0].colour, 160);
  EXPECT_EQ(library.LoadMaterials(model, "BLUE"), blue);
  EXPECT_EQ(blue->useCount, 2);
  EXPECT_EQ(library.LoadMaterials(model, "")->name, "Car");
  EXPECT_TRUE(Boxes().empty());

  struct Case {
    const char* list;
    std::string message;
  } cases[] = {
      {"Missing", "MaterialList File C:\\Data\\Models\\Mdlshd\\Missing.mat in model directory could not be opened!"},
      {"Bad", "materialList File  C:\\Data\\Models\\Mdlshd\\Bad.mat in model directory could not be initialized!"},
      // A list with fewer materials than the model's polygons use.
      {"Empty", "materialList File  C:\\Data\\Models\\Mdlshd\\Empty.mat in model directory could not be initialized!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    host::test::Start(dir, "vantorix");
    fatalEnds = 0;
    EXPECT_EQ(library.LoadMaterials(model, c.list), nullptr);
    // The material reader may show a message of its own first, as for the bad colour in the second
    // case, so the last box is the one compared.
    std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), c.message);
    // Here the bad colour ends the program, although the reader by itself only reports it: the
    // library cannot give an object a list it asked for.
    EXPECT_EQ(fatalEnds, 1);
  }
  // The chain still consists of the model's own list and Blue, so the lists that failed were not
  // linked in.
  EXPECT_EQ(model->materialLists->next->next, nullptr);
}

TEST_F(Models, ComponentsByIndexThroughTheirHeaderIds) {
  ModelSpec m = SmallModel("Parts");
  // The ids are deliberately out of step with the indices: index 0 has id 1, index 1 has id 0 and
  // index 2 has an id beyond the three components. A mesh is found through the id, so taking the
  // index for it would swap the box and the tetrahedron.
  m.components = {{1, {}, {1, 1, 1}, 0, {2}}, {0, {}, {1, 1, 1}, 0, {}}, {7, {}, {1, 1, 1}, 0, {}}};
  m.levels = {{BoxMesh(0, {}, {1, 1, 1}, 0), TetraMesh(1, {}, 1, 0)}};
  PutModel("Parts", EncodeModelDatabase(m));
  CModel* model = library.LoadModel("Parts");
  ASSERT_NE(model, nullptr);
  MeshRecord* mesh = nullptr;
  EXPECT_EQ(library.GetComponent(model, 0, 0, &mesh), 1);  // index 0 has id 1: the tetrahedron
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons.size(), 4u);
  EXPECT_EQ(library.GetComponent(model, 0, 1, &mesh), 1);
  EXPECT_EQ(mesh->polygons.size(), 6u);
  EXPECT_EQ(library.GetComponent(model, 0, 2, &mesh), 0);  // id 7 is not below 3
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(library.GetComponent(model, 0, 3, &mesh), 0);
  EXPECT_EQ(library.GetComponent(model, 1, 0, &mesh), 0);  // one level only
  // The head entry of the chain serves as a model without a record. It gives -1, apart from the 0
  // of a component that merely has no mesh.
  EXPECT_EQ(library.GetComponent(&library.models, 0, 0, &mesh), -1);  // no record
}

TEST_F(Models, ScratchArraysFitTheLargestMeshOfAnyLevelAndOnlyGrow) {
  ModelSpec m = SmallModel("Coarse");
  ModelSpec big = SmallModel("Big");
  // Six bands of ten faces make the 60 polygons; five rings of ten vertices between the bands and
  // two poles make the 52. The large mesh is at level 1 behind a plain box, so sizing by level 0
  // alone would fall short.
  big.levels.push_back({EllipsoidBands(0, {1, 1, 1}, 6, 10, 0, 6, 0, false)});  // 52 vertices, 60 polygons at level 1
  PutModel("Big", EncodeModelDatabase(big));
  PutModel("Coarse", EncodeModelDatabase(m));
  ASSERT_NE(library.LoadModel("Big"), nullptr);
  EXPECT_EQ(library.maxVertices, 52);
  EXPECT_EQ(library.maxPolygons, 60);
  EXPECT_EQ(library.vertexScratch.size(), 52u);
  EXPECT_EQ(library.polygonQueue.size(), 61u);
  EXPECT_EQ(library.polygonRecords.size(), 60u);
  // This model's box needs far less room. The arrays keep their size, since the larger model is
  // still loaded and has to fit.
  ASSERT_NE(library.LoadModel("Coarse"), nullptr);
  EXPECT_EQ(library.maxVertices, 52);
  EXPECT_EQ(library.vertexScratch.size(), 52u);
  // Freeing the library also resets the sizes, so the next load measures from 0 again.
  library.FreeAll();
  EXPECT_TRUE(library.vertexScratch.empty());
  EXPECT_TRUE(library.polygonQueue.empty());
  EXPECT_EQ(library.maxVertices, 0);
  EXPECT_EQ(library.FindModel("Big"), nullptr);
  EXPECT_EQ(library.tail, &library.models);
}

TEST_F(Models, LoadTakesTheNextIdRadiansAndUnitNormals) {
  ModelSpec a = SmallModel("First");
  // The id in the file is ignored: the library numbers models in the order of loading, so this one
  // becomes 0.
  a.id = 42;
  a.startAngles = {180, -90, 45};
  ModelSpec b = SmallModel("Second");
  b.levels[0][0].vertices = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  // The edges of 2 and 3 units give a cross product of (0, 0, 6), which is scaled to length 1; the
  // reversed order points down. The last polygon repeats a vertex, so its product is zero and must
  // stay zero instead of being divided by its length.
  b.levels[0][0].polygons = {{{0, 1, 2}, 0}, {{0, 2, 1}, 0}, {{0, 1, 1}, 0}};
  PutModel("First", EncodeModelDatabase(a));
  PutModel("Second", EncodeModelDatabase(b));
  CModel* first = library.LoadModel("First");
  CModel* second = library.LoadModel("Second");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->record->id, 0);
  EXPECT_EQ(second->record->id, 1);
  EXPECT_EQ(library.nextModelId, 2);
  EXPECT_FLOAT_EQ(first->record->startAngles[0], 3.14159265f);
  EXPECT_FLOAT_EQ(first->record->startAngles[1], -1.5707963f);
  EXPECT_FLOAT_EQ(first->record->startAngles[2], 0.78539816f);
  const MeshRecord& mesh = *second->meshTables[0][0];
  EXPECT_EQ(mesh.polygons[0].normal, (CVector{0, 0, 1}));
  EXPECT_EQ(mesh.polygons[1].normal, (CVector{0, 0, -1}));
  EXPECT_EQ(mesh.polygons[2].normal, (CVector{0, 0, 0}));  // no area, no direction
  // Models are appended, so the chain keeps the order of loading.
  EXPECT_EQ(library.tail, second);
  EXPECT_EQ(first->next, second);
}

}  // namespace

namespace {

TEST_F(Models, SecondListsAndTextureCoordinatesAreReadAndChecked) {
  ModelSpec m = SmallModel("Tiles");
  MeshSpec& mesh = m.levels[0][0];
  // Two triples and four texture coordinates make 1 and 3 the highest indices. One face alone uses
  // them, with the flags that go with its two extra lists.
  mesh.triples = {{0, 0, 1}, {0, 1, 0}};
  mesh.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  PolygonSpec& face = mesh.polygons[2];
  face.flags = 0x30;
  face.second = {0, 1, 1, 0};
  face.texCoords = {0, 1, 2, 3};
  face.textureWidth = 64;
  PutModel("Tiles", EncodeModelDatabase(m));
  CModel* model = library.LoadModel("Tiles");
  ASSERT_NE(model, nullptr);
  const MeshRecord& read = *model->meshTables[0][0];
  ASSERT_EQ(read.texCoords.size(), 4u);
  EXPECT_FLOAT_EQ(read.texCoords[2].u, 1.0f);
  EXPECT_FLOAT_EQ(read.texCoords[3].v, 1.0f);
  EXPECT_EQ(read.triples.size(), 2u);
  const PolygonRecord& p = read.polygons[2];
  EXPECT_EQ(p.flags, 0x30);
  EXPECT_EQ(p.second, (std::vector<int16_t>{0, 1, 1, 0}));
  EXPECT_EQ(p.texCoords, (std::vector<int16_t>{0, 1, 2, 3}));
  EXPECT_EQ(p.textureWidth, 64);
  // The extra lists make polygon 2 longer than its neighbours. Polygon 3 reading correctly shows
  // that their length was taken into account.
  EXPECT_EQ(read.polygons[3].vertices, (std::vector<int16_t>{0, 1, 5, 4}));  // the next polygon after the lists
  // The cases write the model under the same name. Were it still loaded, LoadModel would hand it
  // back and never open the damaged file.
  library.FreeAll();

  struct Case {
    const char* name;
    std::function<void(PolygonSpec&)> change;
  } cases[] = {
      {"a second index past its table", [](PolygonSpec& q) { q.second[3] = 2; }},
      {"a texture coordinate past its table", [](PolygonSpec& q) { q.texCoords[1] = 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Start(dir, "vantorix");
    // Works on a copy, so one case's bad index does not carry over into the next. Both cases use
    // the first index beyond the table: 2 of two triples and 4 of four coordinates.
    ModelSpec bad = m;
    c.change(bad.levels[0][0].polygons[2]);
    PutModel("Tiles", EncodeModelDatabase(bad));
    EXPECT_EQ(library.LoadModel("Tiles"), nullptr);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Read error loading ModelComponents\\n Last component read 0!"}));
  }
}

}  // namespace
