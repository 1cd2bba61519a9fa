// glim2dx's polygons on arbitrary bytes: the first byte is a record count (0-20), the
// rest the scene's polygon data, which takes the place of file 4 of the sample set. The
// table is built, then point, band, corner and node queries run at points taken from
// the input on every polygon. On a table with paths the sample's lead actor is stood at
// the first of those points and walked to the second for up to 500 ticks. Bad data ends
// the program with one of its fatal codes, never with a crash, a wild access or a hang.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/GlimFuzz.h"
#include "host/testing.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Shell.h"
#include "runtime/Actors.h"
#include "runtime/Chunks.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/Scheduler.h"
#include "runtime/Speech.h"
#include "runtime/Walking.h"
#include "tools/glim2dx/GlimChunks.h"
#include "tools/glim2dx/GlimData.h"

namespace {

void Expect(unsigned code) {
  switch (code) {
    case 5: case 7: case 27: case 28: return;
    default: std::abort();
  }
}

struct Point {
  int32_t x, y;
};

// Points from the input: each four bytes two signed 16-bit values, then fixed ones.
std::vector<Point> PointsOf(const uint8_t* data, size_t size) {
  std::vector<Point> points;
  for (size_t at = 0; at + 4 <= size && points.size() < 24; at += 4)
    points.push_back({static_cast<int16_t>(data[at] | data[at + 1] << 8),
                      static_cast<int16_t>(data[at + 2] | data[at + 3] << 8)});
  for (Point p : {Point{0, 0}, Point{320, 300}, Point{-1, 431}, Point{32767, -32768}}) points.push_back(p);
  return points;
}

void Query(const std::vector<Point>& points) {
  const int32_t count = PolygonCount();
  for (int32_t h = 0; h < count; ++h) {
    const PolygonRecord* r = PolygonAt(h);
    if (!r) continue;
    for (const Point& p : points) {
      InPolygon(p.x, p.y, h);
      InPolygonOfType(p.x, p.y, r->type);
    }
    for (int c = 0; c < 4; ++c) IsPolyCorner(h, PolyCornerX(h, c), PolyCornerY(h, c));
    PolyCentreX(h);
    PolyCentreY(h);
    if (r->type != POLY_PATH) continue;
    for (const Point& p : points) {
      PolyScale(h, p.y);
      PolyBrightness(h, p.y);
    }
    for (int32_t other = 0; other < count; ++other) {
      if (!PolygonAt(other) || PolygonAt(other)->type != POLY_PATH || !PathsAdjacent(h, other) || other == h) continue;
      int32_t x = points[0].x, y = points[0].y;
      NearestCorner(&x, &y, h, other);
      if (r->subtype == 1 && PolygonAt(other)->subtype == 1) NodePathEntry(h, other);
    }
    if (r->subtype != 1) continue;
    for (const Point& p : points) {
      NearestNode(h, p.x, p.y);
      NearerEnd(h, p.x, p.y);
      int32_t x = p.x, y = p.y, node = 0;
      FindBestPoint(h, &x, &y, &node);
      GetNpathNode(h, node, &x, &y);
    }
  }
}

Point g_from, g_to;

// The lead actor with the sample's reels at every scale, stood and sent walking.
void WalkBody() {
  Stand(1, g_from.x, g_from.y, 0);
  Walk(1, g_to.x, g_to.y, 0, 1, nullptr);
  for (;;) ProcessSleep(CurrentProcess(), 1);
}

void StandAndWalk(const std::vector<Point>& points, const std::map<std::string, uint32_t>& labels) {
  bool paths = false;
  for (int32_t h = 0; h < PolygonCount(); ++h) paths = paths || (PolygonAt(h) && PolygonAt(h)->type == POLY_PATH);
  if (!paths) return;
  // As a scene's start: the playfields empty, no movers but the lead actor's.
  InitPlayfields();
  ClearMovers();
  ClearScalingReels();
  SetLeadActor(1);
  RegisterMover(1);
  MoverRecord* m = GetMover(1);
  for (int32_t s = 1; s <= kMoverScales; ++s) {
    int32_t walk[4], stand[4];
    for (int d = 0; d < 4; ++d) {
      walk[d] = static_cast<int32_t>(labels.at("lead_walk_" + std::to_string(d) + "_1"));
      stand[d] = static_cast<int32_t>(labels.at("lead_stand_" + std::to_string(d) + "_1"));
    }
    SetMoverWalkReels(m, s, walk);
    SetMoverStandReels(m, s, stand);
  }
  g_from = points[0];
  g_to = points.size() > 1 ? points[1] : points[0];
  ProcessCreate(1, WalkBody, nullptr, 0);
  for (int tick = 0; tick < 500; ++tick) {
    ServiceRouteRequest();
    Scheduler();
    CheckFatalError();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<glimdata::SampleFile> files;
  static std::string root = StartSampleGame("fuzz-polygons", files);
  static std::map<std::string, uint32_t> labels = [] {
    std::map<std::string, uint32_t> l;
    // Only the lead actor's films are wanted: other files' handles need not be right.
    glimdata::ChunkFileBytes(std::string(DX_SOURCE_DIR) + "/tools/glim2dx/sample/master.chunks", 0, &l,
                             [](const std::string&) { return 0u; });
    return l;
  }();
  if (size < 1 || size > 0x40000) return 0;
  const int32_t count = data[0] % 21;
  // A file of exactly 8 bytes counts as empty: one more keeps it data.
  files[4].bytes.assign(data + 1, data + size);
  if (files[4].bytes.size() <= 8) files[4].bytes.resize(9, 0);
  glimdata::WriteDisc(root + "/game/CD1", files, 1);
  glimtest::ForgetEarlierRun();  // each input starts as the program does
  try {
    StartPlatform();
    InitScheduler();
    ReadIndexFile();
    ReadMasterChunks();
    InitPolygons(MakeHandle(4, 0), count, 0);
    CheckFatalError();
    const std::vector<Point> points = PointsOf(data + 1, size - 1);
    Query(points);
    StandAndWalk(points, labels);
    ClearPolygons();
  } catch (const host::test::ProcessExit& e) {
    Expect(e.code);
  }
  return 0;
}
