// The scene's polygons, built from small polygon data made by the sample set's builder.
#include <sstream>
#include <string>
#include <vector>

#include "glim2dx/tests/InterpretTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "platform/Input.h"
#include "runtime/Polygons.h"
#include "runtime/SceneEvents.h"
#include "tools/glim2dx/Art.h"

using interptest::InterpretFixture;

namespace {

// Code that counts its runs in global 1 and keeps its event in global 0.
constexpr const char* kEventCode = R"(
label event_code
code
  PUSH_ZERO
  CALL_LIBRARY Event
  STORE_GLOBAL 0
  LOAD_GLOBAL 1
  PUSH_ONE
  ADD
  STORE_GLOBAL 1
  HALT
end
)";

class Polygons : public InterpretFixture {
 protected:
  // The polygon lines (a run after the event code) as the scene's polygons.
  void Build(const std::string& polygons, int restoring = 0) {
    int count = 0;
    for (size_t at = polygons.find("polygon "); at != std::string::npos; at = polygons.find("polygon ", at + 1)) ++count;
    LoadSource(std::string(kEventCode) + "label polygons\n" + polygons);
    GlobalsBlock().address[0] = GlobalsBlock().address[1] = 0;
    InitPolygons(codeLabels.at("polygons"), count, restoring);
  }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) Scheduler();
  }
};

const std::string kSquare = "corners=10,10,20,10,20,20,10,20";

}  // namespace

TEST_F(Polygons, ABlockingPolygonsCornersAreOutsideItAndEveryOtherKindsInside) {
  struct Row {
    const char* kind;
    int corner;  // expected for a corner
  } rows[] = {{"path", 1}, {"blocking", 0}, {"referral", 1}, {"effect", 1}, {"tag", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    Build(std::string("polygon ") + r.kind + " " + kSquare + "\n");
    struct Point {
      int32_t x, y, inside;
    } points[] = {{10, 10, r.corner}, {20, 10, r.corner}, {20, 20, r.corner}, {10, 20, r.corner}, {15, 15, 1},
                  {15, 10, 1},        {10, 15, 1},        {9, 15, 0},         {21, 15, 0},        {15, 21, 0}};
    for (const Point& p : points) EXPECT_EQ(InPolygon(p.x, p.y, 0), p.inside) << p.x << "," << p.y;
  }
  // A slanted edge: points on either side of the line from (0, 0) to (40, 20).
  Build("polygon path corners=0,0,40,20,40,40,0,40\n");
  EXPECT_EQ(InPolygon(20, 11, 0), 1);
  EXPECT_EQ(InPolygon(20, 9, 0), 0);
  EXPECT_EQ(InPolygon(20, 10, 0), 1);
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Polygons, PathsShareAnEdgeAndALevelToBeAdjacent) {
  struct Row {
    const char* what;
    const char* second;
    int adjacent;
  } rows[] = {
      {"one shared corner", "polygon path levels=0,0 corners=20,20,30,20,30,30,20,30", 0},
      {"a shared edge", "polygon path levels=0,0 corners=20,10,30,10,30,20,20,20", 1},
      {"an overlap", "polygon path levels=0,0 corners=15,12,30,12,30,18,15,18", 1},
      {"a shared edge, other levels", "polygon path levels=1,2 corners=20,10,30,10,30,20,20,20", 0},
      {"a shared edge, levels overlapping", "polygon path levels=0,3 corners=20,10,30,10,30,20,20,20", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Build("polygon path levels=0,0 " + kSquare + "\n" + r.second + "\n");
    EXPECT_EQ(PathsAdjacent(0, 1), r.adjacent);
    EXPECT_EQ(PathsAdjacent(1, 0), r.adjacent);
    EXPECT_EQ(PathsAdjacent(0, 0), 1);
  }
  EXPECT_EQ(FatalOf([&] { PathsAdjacent(0, 2); }), "Assert Message: Out of range polygon handle (500)");
  EXPECT_EQ(FatalOf([&] { PathsAdjacent(-1, 0); }), "Assert Message: Out of range polygon handle (4)");
}

TEST_F(Polygons, ScaleAndBrightnessBandsCutThePolygonFromTheTop) {
  Build("polygon path scale=5,3 bright=9,7 corners=0,100,50,100,50,199,0,199\n"
        "polygon path scale=4,0 bright=6,6 corners=0,100,50,100,50,199,0,199\n");
  struct Row {
    int32_t y, scale;
  } rows[] = {{100, 5}, {132, 5}, {133, 4}, {165, 4}, {166, 3}, {198, 3}, {199, 3}, {60, 5}, {300, 3}};
  for (const Row& r : rows) {
    EXPECT_EQ(PolyScale(0, r.y), r.scale) << r.y;
    EXPECT_EQ(PolyBrightness(0, r.y), r.scale + 4) << r.y;
  }
  EXPECT_EQ(PolyScale(1, 150), 4);
  EXPECT_EQ(PolyBrightness(1, 150), 6);
  EXPECT_EQ(PolyScale(-1, 0), 1);
  EXPECT_EQ(PolyBrightness(-1, 0), 10);
}

TEST_F(Polygons, APathFewerRowsHighThanItsBandsHasBandsOfOneRow) {
  // Three rows, five bands: the data tool refuses it, so the words are written raw.
  std::string words = "data 0 0 50 50 0 10 10 12 12 0 0 1";
  for (int w = 12; w < 19; ++w) words += " 0";
  words += " 5 1 0 0 10 6";
  for (int w = 25; w < 32; ++w) words += " 0";
  LoadSource("label polygons\n" + words + "\n");
  EXPECT_EQ(FatalOf([&] { InitPolygons(codeLabels.at("polygons"), 1, 0); }), "");
  EXPECT_EQ(PolyScale(0, 10), 5);
  EXPECT_EQ(PolyScale(0, 11), 4);
  EXPECT_EQ(PolyScale(0, 12), 3);
  EXPECT_EQ(PolyBrightness(0, 12), 8);
}

TEST_F(Polygons, SwitchedOffPolygonsLeaveTheTypeSearchesButTagsStayFoundById) {
  Build("polygon blocking id=4 " + kSquare + "\npolygon tag id=4 code=@event_code " + kSquare + "\n");
  Passes(1);  // the tag's start event
  EXPECT_EQ(Global(0), EVENT_START);
  EXPECT_EQ(InPolygonOfType(15, 15, POLY_BLOCKING), 0);
  EXPECT_EQ(DisablePolygon(POLY_BLOCKING, 4), 0);
  EXPECT_EQ(InPolygonOfType(15, 15, POLY_BLOCKING), -1);
  EXPECT_EQ(PolygonType(0), POLY_BLOCKING + 5);
  EXPECT_EQ(DisablePolygon(POLY_BLOCKING, 4), -1);  // already off: not found
  EXPECT_EQ(EnablePolygon(POLY_BLOCKING, 4), 0);
  EXPECT_EQ(EnablePolygon(POLY_BLOCKING, 4), -1);
  // A tag off is missed by FindPolygon and found by its ID; switching it raises events.
  SetPolyPointed(1, 1);
  EXPECT_EQ(DisablePolygon(POLY_TAG, 4), 1);
  Passes(1);
  EXPECT_EQ(Global(0), EVENT_HIDDEN);
  EXPECT_EQ(PolyIsPointed(1), 0);
  EXPECT_EQ(FindPolygon(POLY_TAG, 4), -1);
  EXPECT_EQ(TagPolygonById(4), 1);
  EXPECT_EQ(TagPolygonExists(4), 1);
  EXPECT_EQ(DisablePolygon(POLY_TAG, 4), 1);  // off already: the event alone
  Passes(1);
  EXPECT_EQ(Global(1), 3);
  EXPECT_EQ(EnablePolygon(POLY_TAG, 4), 1);
  EXPECT_EQ(EnablePolygon(POLY_TAG, 4), 1);
  Passes(1);
  EXPECT_EQ(Global(0), EVENT_SHOWN);
  EXPECT_EQ(Global(1), 5);
  EXPECT_EQ(PolygonType(1), POLY_TAG);
  EXPECT_EQ(FatalOf([&] { TagPolygonById(5); }), "Assert Message: This seems to be a non-existant tag!");
}

TEST_F(Polygons, TheStateTableSurvivesARebuildThatRestores) {
  const std::string polygons = "polygon blocking id=1 " + kSquare + "\npolygon tag id=2 tag=5,6 offset=1,1 " + kSquare + "\n";
  Build(polygons);
  DisablePolygon(POLY_BLOCKING, 1);
  MovePolygon(POLY_TAG, 2, 3, 4);
  uint8_t saved[kPolygonStateBytes];
  SavePolygonState(saved);
  ClearPolygons();
  EXPECT_EQ(PolygonCount(), 0);
  Build(polygons);  // a fresh start clears it
  EXPECT_EQ(PolygonType(0), POLY_BLOCKING);
  RestorePolygonState(saved);
  Build(polygons, 1);
  EXPECT_EQ(PolygonType(0), POLY_BLOCKING + 5);
  int32_t text = 0, x = 0, y = 0;
  GetPolyTag(1, &text, &x, &y);
  EXPECT_EQ(x, 5 + 4);
  EXPECT_EQ(y, 6 + 5);
  EXPECT_EQ(InPolygon(24, 25, 1), 1);  // the corners move with the offsets
  EXPECT_EQ(InPolygon(12, 12, 1), 0);
  EXPECT_EQ(PolyCentreX(1), 19);
  EXPECT_EQ(PolyCentreY(1), 20);
  EXPECT_EQ(saved[0], 1);  // disabled, little-endian
  EXPECT_EQ(saved[12], 4);  // the tag's x offset
  EXPECT_EQ(saved[14], 5);
}

TEST_F(Polygons, QueriesOfTagsCornersAndCentres) {
  Build("polygon tag id=9 text=33 tag=100,50 node=7,8 film=77 " + kSquare +
        "\npolygon path id=3 direction=2 zfactor=5 corners=0,0,30,0,20,30,10,30\npolygon blocking " + kSquare + "\n");
  int32_t text = 0, x = 0, y = 0;
  GetPolyTag(0, &text, &x, &y);
  EXPECT_EQ(text, 33);
  EXPECT_EQ(x, 100);
  GetPolyNode(0, &x, &y);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(GetPolyFilm(0), 77);
  EXPECT_EQ(GetTagPolyId(0), 9);
  GetPolyMidBottom(1, &x, &y);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 30);
  EXPECT_EQ(PolyCentreX(1), 15);
  EXPECT_EQ(PolyCentreY(1), 15);
  EXPECT_EQ(IsPolyCorner(1, 20, 30), 1);
  EXPECT_EQ(IsPolyCorner(1, 20, 29), 0);
  EXPECT_EQ(PolyDirectionLimit(1), 2);
  EXPECT_EQ(PolyDirectionLimit(-1), 1);
  EXPECT_EQ(PolyZFactor(1), 5);
  EXPECT_EQ(FirstPathPoly(), 1);
  EXPECT_EQ(ValidPoly(2), 2);
  EXPECT_EQ(ValidPoly(3), -1);
  EXPECT_EQ(PolygonIndex(PolygonAt(2)), 2);
  EXPECT_EQ(TakeFatal(), "");
  struct Bad {
    std::function<void()> call;
    const char* text;
  } bad[] = {
      {[&] { GetPolyTag(1, &text, &x, &y); }, "GetPolyTag(): Not a tag polygon"},
      {[&] { GetPolyTag(3, &text, &x, &y); }, "GetPolyTag(): Out of range polygon handle"},
      {[&] { GetPolyNode(-1, &x, &y); }, "GetPolyNode(): Out of range polygon handle"},
      {[&] { GetPolyFilm(3); }, "GetPolyFilm(): Out of range polygon handle"},
      {[&] { GetTagPolyId(2); }, "This is not a tag polygon!"},
      {[&] { GetTagPolyId(3); }, "Out of range polygon handle (GetTagPolyId()"},
      {[&] { GetPolyMidBottom(9, &x, &y); }, "Out of range polygon handle (GetPolyMidBottom()"},
      {[&] { InPolygon(0, 0, 256); }, "Testing whether in a NULL polygon!"},
      {[&] { InPolygon(0, 0, 257); }, "Out of range polygon handle (1)"},
      {[&] { GetNpathNode(1, 0, &x, &y); }, "GetNpathNode() must be given a node path!"},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(FatalOf([&] { b.call(); }), std::string("Assert Message: ") + b.text);
  }
  Build("polygon blocking " + kSquare + "\n");
  EXPECT_EQ(FatalOf([&] { FirstPathPoly(); }), "Fatal Message: FirstPathPoly() - no PATH polygons!");
}

TEST_F(Polygons, NodePathsGiveNearestNodesEndsAndPoints) {
  // Nodes along the top and down the right of a square path; a second path to the right.
  Build("polygon nodepath nodes=10,10,50,10,50,50 corners=0,0,60,0,60,60,0,60\n"
        "polygon nodepath nodes=100,55,70,55 corners=60,0,120,0,120,60,60,60\n");
  EXPECT_EQ(NodeCount(0), 3);
  EXPECT_EQ(PolygonSubtype(0), 1);
  int32_t x = 0, y = 0, node = -1;
  GetNpathNode(0, 3, &x, &y);  // the count itself: the last node
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(NearestNode(0, 45, 12), 1);
  EXPECT_EQ(NearestNode(0, 30, 10), 0);  // a tie keeps the first
  EXPECT_EQ(NearerEnd(0, 12, 40), 0);
  EXPECT_EQ(NearerEnd(0, 30, 30), 2);  // equally near: the last
  EXPECT_EQ(NodePathEntry(0, 1), 2);   // the last node lies nearer the other path
  EXPECT_EQ(NodePathEntry(1, 0), 1);
  struct Row {
    int32_t x, y, fx, fy, node;
  } rows[] = {
      {30, 14, 30, 10, 0},  // onto the first segment
      {47, 30, 50, 30, 1},  // onto the second
      {49, 11, 49, 10, 0},  // a segment nearer than the node
      {12, 8, 12, 10, 0},
      {2, 2, 10, 10, 0},    // beyond the ends: the nearest node
  };
  for (const Row& r : rows) {
    x = r.x;
    y = r.y;
    FindBestPoint(0, &x, &y, &node);
    EXPECT_EQ(x, r.fx) << r.x << "," << r.y;
    EXPECT_EQ(y, r.fy) << r.x << "," << r.y;
    EXPECT_EQ(node, r.node) << r.x << "," << r.y;
  }
  EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Polygons, BadNodeDataStopsWithItsFileOrItsText) {
  auto source = [](const std::string& nodes) {
    return "label polygons\npolygon nodepath nodes=" + nodes + " corners=0,0,60,0,60,60,0,60\n";
  };
  // A segment whose length word is 0: the foot would divide by nothing.
  LoadSource(source("10,10,50,10"));
  std::vector<uint8_t> bytes = files[interptest::kCodeFile].bytes;
  const size_t record = HandleOffset(codeLabels.at("polygons"));
  const size_t segments = record + bytes[record + 4 * 30];
  bytes[segments + 4 * 6] = 0;
  Load(bytes);
  InitPolygons(codeLabels.at("polygons"), 1, 0);
  int32_t x = 30, y = 12, node = 0;
  EXPECT_EQ(FatalOf([&] { FindBestPoint(0, &x, &y, &node); }), "Assert Message: FindBestPoint(): Geometry cock-up");
  // Arrays beyond the block, and a count the block cannot hold.
  for (int word : {27, 28, 30}) {
    SCOPED_TRACE(word);
    LoadSource(source("10,10,50,10"));
    bytes = files[interptest::kCodeFile].bytes;
    bytes[record + 4 * word + 1] = 0x40;
    Load(bytes);
    EXPECT_EQ(FatalOf([&] { InitPolygons(codeLabels.at("polygons"), 1, 0); }), "File longname.dat is corrupt!");
    EXPECT_EQ(PolygonCount(), 0);
  }
}

TEST_F(Polygons, NearestCornerTakesACornerOfOneInsideTheOther) {
  Build("polygon path corners=0,0,20,0,20,20,0,20\npolygon path corners=20,0,40,0,40,20,20,20\n");
  int32_t x = 17, y = 3;
  EXPECT_EQ(NearestCorner(&x, &y, 0, 1), 1);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 0);
  // Standing on a corner: a later one that qualifies replaces it.
  x = 20;
  y = 0;
  EXPECT_EQ(NearestCorner(&x, &y, 0, 1), 2);
  EXPECT_EQ(y, 20);
  Build("polygon path corners=0,0,20,0,20,20,0,20\npolygon path corners=50,0,70,0,70,20,50,20\n");
  EXPECT_EQ(FatalOf([&] { NearestCorner(&x, &y, 0, 1); }), "Fatal Message: NearestCorner() failure");
}

TEST_F(Polygons, BadRecordsAndLimitsStopTheBuild) {
  LoadSource("label polygons\ndata 9 10 20 20 10 10 10 20 20\n");
  EXPECT_EQ(FatalOf([&] { InitPolygons(codeLabels.at("polygons"), 1, 0); }), "File longname.dat is corrupt!");  // a record of nine words
  std::string record = "data 9";
  for (int w = 1; w < 32; ++w) record += " 0";
  LoadSource("label polygons\n" + record + "\n");
  EXPECT_EQ(FatalOf([&] { InitPolygons(codeLabels.at("polygons"), 1, 0); }), "Fatal Message: Unknown polygon type");
  std::string many;
  for (int i = 0; i < 17; ++i) many += "polygon blocking " + kSquare + "\n";
  EXPECT_EQ(FatalOf([&] { Build(many); }), "Fatal Message: Exceeded MaxPolys");  // the master data allows 16
  EXPECT_EQ(FatalOf([&] { SetMaxPolys(257); }), "Assert Message: Max polys is too much!");
  const std::string crowded = "polygon path levels=0,0 " + kSquare + "\n" +
        "polygon path levels=0,0 corners=20,10,30,10,30,20,20,20\n" +
        "polygon path levels=0,0 corners=0,10,10,10,10,20,0,20\n" +
        "polygon path levels=0,0 corners=10,0,20,0,20,10,10,10\n" +
        "polygon path levels=0,0 corners=10,20,20,20,20,30,10,30\n" +
        "polygon path levels=0,0 corners=12,12,18,12,18,18,12,18\n" +
        "polygon path levels=0,0 corners=11,11,19,11,19,19,11,19\n" +
        "polygon path levels=0,0 corners=13,13,17,13,17,17,13,17\n";
  EXPECT_EQ(FatalOf([&] { Build(crowded); }), "Assert Message: Number of adjacent paths limit - please tell Osric");
}

TEST_F(Polygons, TheWatcherRaisesPointedOnAndOffAsThePointerCrossesATag) {
  ASSERT_NE(glimtest::OpenGameWindow(DefWindowProcA), nullptr);
  // Tagged actor 2 notes its events in global 2.
  Build("polygon tag id=1 code=@event_code corners=100,100,150,100,150,150,100,150\n" +
        interptest::EventLogCode("actor_code", 2) + interptest::TaggedActorSource("tagged", {{2, "actor_code"}}));
  RegisterTaggedActors(codeLabels.at("tagged"), 1, 0);
  SetActorTagText(2, 1, 0, 9);
  InitObjectPool();
  RegisterMover(2);
  GetMover(2)->object = interptest::ShownObject(162, 164, 163, 165);  // actor 2's mover
  // The game's pointer, whose process starts before the scene's: made in the first pass
  // and moved to the mouse before the watcher looks.
  glimtest::SetPlayerControl(true);
  glimtest::UseSampleBackgroundPalette();
  glimtest::StartPointer(0);
  ProcessCreate(PID_POLYGON_WATCHER, PolygonWatcher, nullptr, 0);
  // The pointer of the system, where the engine's poll reads it (the window is at 0, 0).
  struct Step {
    POINT pointer;
    int32_t event, runs;
    int32_t actorEvents;  // global 2
    int hasText;
  } steps[] = {
      {{10, 10}, EVENT_START, 1, 0, 1},  // the start event, before the pointer comes
      {{120, 130}, EVENT_POINTED_ON, 2, 0, 1},
      {{162, 165}, EVENT_POINTED_OFF, 3, interptest::EventLog({EVENT_POINTED_ON}), 1},
      // Pointed off, the actor's tag text goes.
      {{10, 10}, EVENT_POINTED_OFF, 3, interptest::EventLog({EVENT_POINTED_ON, EVENT_POINTED_OFF}), 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.runs);
    SetCursorPos(s.pointer.x, s.pointer.y);
    PollMousePosition();
    Passes(2);  // the watcher, then the event code it started
    ASSERT_NE(CursorState().cursor, nullptr) << TakeFatal();
    EXPECT_EQ(Global(0), s.event);
    EXPECT_EQ(Global(1), s.runs);
    EXPECT_EQ(Global(2), s.actorEvents);
    EXPECT_EQ(ActorHasTagText(2), s.hasText);
    EXPECT_EQ(ActorIsPointed(2), s.pointer.x == 162);
  }
}

TEST(PolygonSource, TheDataToolRefusesPolygonsTheEngineCouldNotUse) {
  struct Row {
    const char* line;
    const char* why;
  } rows[] = {
      {"polygon path corners=0,0,0,10,10,10,10,0", "corners are not clockwise"},
      {"polygon path corners=0,0,10,0,0,10,10,10", "corners are not clockwise"},
      {"polygon path scale=5,1 corners=0,0,10,0,10,3,0,3", "scale: more bands than rows"},
      {"polygon path bright=5,8 corners=0,0,10,0,10,30,0,30", "bright: the first band is below the last"},
      {"polygon path levels=2,1 corners=0,0,10,0,10,30,0,30", "levels: the last below the first"},
      {"polygon nodepath corners=0,0,10,0,10,30,0,30", "nodes belong to node paths"},
      {"polygon nodepath nodes=1,1,1,1 corners=0,0,10,0,10,30,0,30", "two neighbouring nodes at one point"},
      {"polygon door corners=0,0,10,0,10,30,0,30", "needs a kind"},
      {"polygon tag", "needs corners"},
      {"polygon tag code=@nowhere corners=0,0,10,0,10,30,0,30", "no label nowhere"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    std::string error;
    try {
      glimdata::ChunkSourceBytes(std::string(r.line) + "\n", 4);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(r.why), std::string::npos) << error;
  }
  // A good node path: its arrays follow the run, each offset from the run's first record.
  std::map<std::string, uint32_t> labels;
  std::vector<uint8_t> bytes = glimdata::ChunkSourceBytes(
      "label p\npolygon blocking corners=0,0,9,0,9,9,0,9\npolygon nodepath nodes=0,0,30,40 corners=0,0,60,0,60,60,0,60\n",
      4, {}, &labels);
  auto word = [&](size_t at) { return static_cast<int32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24); };
  const size_t second = 128;
  EXPECT_EQ(word(second + 4 * 27), 2);
  EXPECT_EQ(word(second + 4 * 28), 256);
  EXPECT_EQ(word(second + 4 * 29), 264);
  EXPECT_EQ(word(second + 4 * 30), 272);
  EXPECT_EQ(word(264 + 4), 40);                                  // the second node's y
  EXPECT_EQ(word(272 + 4 * 6), 50);                              // the segment's length
  EXPECT_EQ(bytes.size(), 272u + 40u);
}

// Every point a sample scene's paths let an actor stand on is drawn as land: the
// harbour's quay and landing, none of its sea; the fen's grass and mud, none of its
// pond; the hut's floor, none of the window's sea.
TEST_F(Polygons, TheSampleScenesPathsLieOnTheirDrawnLand) {
  struct Case {
    const char* scene;
    glimdata::IndexedPicture picture;
    int waterFirst, waterLast;  // the picture's colours of water
  } cases[] = {{"scene1.chunks", glimdata::HarbourPicture(), 65, 128},
               {"fen.chunks", glimdata::FenPicture(), 65, 128},
               {"hut.chunks", glimdata::HutPicture(), 65, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    std::string paths;
    std::istringstream lines(glimtest::ReadFile(glimtest::SampleSource() + "/" + c.scene));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("polygon path ", 0) == 0) paths += line + "\n";
    ASSERT_FALSE(paths.empty());
    Build(paths);
    int inside = 0, wet = 0;
    for (int y = 0; y < c.picture.height; ++y)
      for (int x = 0; x < c.picture.width; ++x) {
        if (InPolygonOfType(x, y, POLY_PATH) < 0) continue;
        ++inside;
        const int colour = c.picture.At(x, y);
        if (colour >= c.waterFirst && colour <= c.waterLast && wet++ == 0) ADD_FAILURE() << "water at " << x << ", " << y;
      }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(wet, 0);
  }
}
