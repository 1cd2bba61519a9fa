// The node builder's output and the level loader: leaves, nodes, block cells, the
// converted records, and a table of damaged levels the loader refuses.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "LevelFixture.h"
#include "lib/Numbers.h"

namespace {

// Fixed has 16 fraction bits, so 0x18000 becomes 1.5. Dividing by a power of two adds no rounding
// of its own, so the checks below can work in map units.
double U(Fixed f) { return f / 65536.0; }

// The sector a point lies in, found by the nearest line east of it; none when the
// point is outside the level or within a unit of a line.
const Sector* TrueSector(double x, double y) {
  const Line* nearest = nullptr;
  double best = 1e18;
  for (uint32_t i = 0; i < Level.lineCount; ++i) {
    const Line& l = Level.lines[i];
    double x1 = U(l.x1), y1 = U(l.y1), x2 = U(l.x2), y2 = U(l.y2);
    double length = std::hypot(x2 - x1, y2 - y1);
    // How far along the line its closest point to (x, y) lies, held to 0..1 so that the distance
    // is measured to the line itself and not to its extension. The line must have a length above
    // zero.
    double t = std::clamp(((x - x1) * (x2 - x1) + (y - y1) * (y2 - y1)) / (length * length), 0.0, 1.0);
    if (std::hypot(x - (x1 + t * (x2 - x1)), y - (y1 + t * (y2 - y1))) < 1.0) return nullptr;
    // Only a line with exactly one end above y crosses the row. An end level with y counts as
    // below, so a vertex shared by a rising pair of lines is met once, and a horizontal line is
    // skipped, which keeps the division below from dividing by zero.
    if ((y1 > y) == (y2 > y)) continue;
    double cx = x1 + (y - y1) * (x2 - x1) / (y2 - y1);
    if (cx > x && cx - x < best) {
      best = cx - x;
      nearest = &l;
    }
  }
  if (!nearest) return nullptr;
  // Negative on the right of the line, which is its front. For a line running south from (128,
  // 128) to (128, 0) and the point (64, 64), this is 0 - (-128) * (64 - 128) = -8192, so the front
  // sector is taken. Behind a one-sided line the back sector is null, which is how a point outside
  // the level yields none.
  double cross = (U(nearest->x2) - U(nearest->x1)) * (y - U(nearest->y1)) - (U(nearest->y2) - U(nearest->y1)) * (x - U(nearest->x1));
  return cross < 0 ? nearest->frontSector : nearest->backSector;
}

// Every segment's ends lie on or in front of every other segment of the leaf.
bool Convex(const BspLeaf& leaf) {
  for (uint32_t i = 0; i < leaf.segmentCount; ++i) {
    const WallSegment& p = leaf.firstSegment[i];
    double dx = U(p.x2) - U(p.x1), dy = U(p.y2) - U(p.y1), length = std::hypot(dx, dy);
    for (uint32_t j = 0; j < leaf.segmentCount; ++j) {
      const WallSegment& s = leaf.firstSegment[j];
      // The cross product over the length is the end's distance from the line through p, positive
      // behind it. With p from (0, 0) to (0, 64), the end (-1, 32) gives 64 / 64 = 1 and fails. An
      // end up to 0.01 units behind still passes, which leaves room for rounded split points.
      for (auto [x, y] : {std::pair{U(s.x1), U(s.y1)}, std::pair{U(s.x2), U(s.y2)}})
        if ((dx * (y - U(p.y1)) - dy * (x - U(p.x1))) / length > 0.01) return false;
    }
  }
  return true;
}

// Walks the tree depth first and appends to out without clearing it. A child is a leaf when its
// leaf pointer is set; its node pointer is followed only otherwise, so one of the two must be set.
void SubtreeSegments(const BspChild& child, std::vector<const WallSegment*>* out) {
  if (child.leaf) {
    for (uint32_t i = 0; i < child.leaf->segmentCount; ++i) out->push_back(&child.leaf->firstSegment[i]);
    return;
  }
  SubtreeSegments(child.node->child[0], out);
  SubtreeSegments(child.node->child[1], out);
}

// A cell's list is a run of line pointers ended by a null. The match is by address, so line must
// point into Level.lines and not at a copy, and cell must lie inside the grid.
bool CellLists(const Line* line, uint32_t cell) {
  for (Line* const* p = Level.grid.cells[cell]; *p; ++p)
    if (*p == line) return true;
  return false;
}

}  // namespace

// The checks read the global Level, so a test loads a level before calling CheckBuiltLevel and
// unloads it afterwards.
class LevelBuilderTest : public LevelTest {
 protected:
  // The four properties the builder promises, checked on the loaded level.
  void CheckBuiltLevel() {
    // A failed ASSERT here leaves only this method; the calling test goes on to unload the level.
    ASSERT_NE(Level.root, nullptr);
    for (uint32_t i = 0; i < Level.leafCount; ++i) {
      const BspLeaf& leaf = Level.leaves[i];
      SCOPED_TRACE("leaf " + std::to_string(i));
      EXPECT_TRUE(Convex(leaf));
      for (uint32_t s = 0; s < leaf.segmentCount; ++s) EXPECT_EQ(leaf.firstSegment[s].side->sector, leaf.sector);
    }
    // Each child's box must hold the segments of the whole subtree below it, not just those of a
    // leaf directly under the node. The comparison is in Fixed, without any tolerance.
    for (uint32_t i = 0; i < Level.nodeCount; ++i) {
      const BspNode& n = Level.nodes[i];
      for (int c = 0; c < 2; ++c) {
        std::vector<const WallSegment*> segs;
        SubtreeSegments(n.child[c], &segs);
        for (const WallSegment* s : segs)
          for (auto [x, y] : {std::pair{s->x1, s->y1}, std::pair{s->x2, s->y2}}) {
            EXPECT_LE(x, n.box[c][kBoxRight]);
            EXPECT_GE(x, n.box[c][kBoxLeft]);
            EXPECT_LE(y, n.box[c][kBoxTop]);
            EXPECT_GE(y, n.box[c][kBoxBottom]);
          }
      }
    }
    // Points every 8 units: the leaf found is in the sector the point lies in.
    int inside = 0;
    Fixed box[4];
    ClearBox(box);
    for (uint32_t i = 0; i < Level.lineCount; ++i) {
      AddToBox(box, Level.lines[i].x1, Level.lines[i].y1);
      AddToBox(box, Level.lines[i].x2, Level.lines[i].y2);
    }
    // Starting 3 units in and stepping by 8 keeps the points off walls on the same 8-unit raster:
    // from a left edge at 0 they fall at 3, 11, 19.
    for (double y = U(box[kBoxBottom]) + 3; y < U(box[kBoxTop]); y += 8)
      for (double x = U(box[kBoxLeft]) + 3; x < U(box[kBoxRight]); x += 8) {
        const Sector* truth = TrueSector(x, y);
        if (!truth) continue;
        ++inside;
        EXPECT_EQ(PointInLeaf(F(x), F(y))->sector, truth) << x << ", " << y;
      }
    // Without this, a level where TrueSector found no sector for any point would pass with nothing
    // compared.
    EXPECT_GT(inside, 0);
    // Each line is listed by every cell it meets.
    const BlockGrid& g = Level.grid;
    for (uint32_t i = 0; i < Level.lineCount; ++i) {
      const Line& l = Level.lines[i];
      double length = std::hypot(U(l.x2) - U(l.x1), U(l.y2) - U(l.y1));
      for (double t = 0; t <= 1.0; t += 0.5 / length) {
        Fixed x = F(U(l.x1) + t * (U(l.x2) - U(l.x1))), y = F(U(l.y1) + t * (U(l.y2) - U(l.y1)));
        // The shift drops 16 fraction bits and 7 more for cells of 128 units, so a point 200 units
        // east of the origin is in column 1. A point west or south of the origin turns into a huge
        // unsigned number and fails the range checks, which must stop before the cell is used as
        // an index.
        uint32_t column = static_cast<uint32_t>((x - g.originX) >> 23), row = static_cast<uint32_t>((y - g.originY) >> 23);
        ASSERT_LT(column, g.columns);
        ASSERT_LT(row, g.rows);
        EXPECT_TRUE(CellLists(&l, row * g.columns + column)) << "line " << i << " at " << U(x) << ", " << U(y);
      }
    }
  }
};

TEST_F(LevelBuilderTest, TheSampleLevelsHaveConvexLeavesAndFindEveryPointsSector) {
  UseSampleResourceFile();
  for (uint32_t n : {1u, 2u, 3u}) {
    SCOPED_TRACE("level " + std::to_string(n));
    LoadLevel(n);
    CheckBuiltLevel();
    UnloadLevel();
  }
}

TEST_F(LevelBuilderTest, RoomsOfManyShapesSplitIntoConvexOneSectorLeaves) {
  // Lines run clockwise round a room, so that their front, the right side, faces in. The corner at
  // (100, 100) of the L turns inward, so that room can't be a single leaf. The pillar's lines have
  // t in front and s behind.
  const char* const kLevels[] = {
      kTwoRooms,
      // One convex room: a lone leaf under one node.
      "vertex a 0 0\nvertex b 0 64\nvertex c 64 64\nvertex d 64 0\nsector s 0 64 floor ceiling 100\n"
      "line a b front s\nline b c front s\nline c d front s\nline d a front s\nthing 1 32 32\n",
      // An L-shaped room and a pillar inside a square, with diagonal walls.
      "vertex a 0 0\nvertex b 0 300\nvertex c 100 300\nvertex d 100 100\nvertex e 300 100\nvertex f 300 0\n"
      "vertex p 150 30\nvertex q 170 60\nvertex r 200 20\n"
      "sector s 0 64 floor ceiling 100\nsector t 16 64 floor ceiling 100\n"
      "line a b front s\nline b c front s\nline c d front s\nline d e front s\nline e f front s\nline f a front s\n"
      "line p q front t back s\nline q r front t back s\nline r p front t back s\nthing 1 30 30\n",
  };
  for (const char* text : kLevels) {
    Load(text);
    CheckBuiltLevel();
    UnloadLevel();
  }
}

TEST_F(LevelBuilderTest, EveryLineStartsASegmentAndOffsetsRunFromTheSidesOwnStart) {
  Load(kTwoRooms);
  std::set<const Line*> started;
  for (uint32_t i = 0; i < Level.segmentCount; ++i) {
    const WallSegment& s = Level.segments[i];
    // A segment on the back runs the opposite way to its line, so its side starts at the line's
    // second vertex and the offset is measured from there.
    bool back = s.side == s.line->backSide;
    Fixed sx = back ? s.line->x2 : s.line->x1, sy = back ? s.line->y2 : s.line->y1;
    EXPECT_NEAR(U(s.offset), std::hypot(U(s.x1) - U(sx), U(s.y1) - U(sy)), 1.0 / 256);
    // Of the pieces a line is split into, only the first on its front side begins at the line's
    // first vertex. Counting those lines in a set shows that no line lost its start.
    if (s.x1 == s.line->x1 && s.y1 == s.line->y1) started.insert(s.line);
  }
  EXPECT_EQ(started.size(), Level.lineCount);
  // The line c-d runs south: its fine angle is three quarters of a turn.
  EXPECT_EQ(Level.lines[2].fineAngle, 6144u);
}

TEST_F(LevelTest, LoadingLinksTheRecordsAsTheFileNamesThem) {
  level::BuiltLevel built = Build(kTwoRooms);
  // The raw node bytes are kept so that the child words can be compared with the pointers the
  // loader makes of them.
  rez::Bytes nodes = built.resources.nodes;
  WriteLevel(built);
  LoadLevel(1);
  ASSERT_EQ(Level.sectorCount, 2u);
  ASSERT_EQ(Level.lineCount, 7u);
  // A one-sided line has no back side or sector, and neither do its segments.
  const Line& west = Level.lines[0];
  EXPECT_EQ(west.backSide, nullptr);
  EXPECT_EQ(west.backSector, nullptr);
  const Line& door = Level.lines[2];
  EXPECT_EQ(door.frontSector, &Level.sectors[0]);
  EXPECT_EQ(door.backSector, &Level.sectors[1]);
  EXPECT_EQ(door.box[kBoxTop], F(128));
  EXPECT_EQ(door.box[kBoxBottom], 0);
  EXPECT_EQ(door.box[kBoxLeft], F(128));
  for (uint32_t i = 0; i < Level.segmentCount; ++i) {
    const WallSegment& s = Level.segments[i];
    if (s.line == &west) EXPECT_EQ(s.backSector, nullptr);
    // A segment's back sector is the one across from its own side, so for a segment on the door's
    // back it is the line's front sector.
    if (s.line == &door) EXPECT_EQ(s.backSector, s.side == door.frontSide ? door.backSector : door.frontSector);
  }
  // Child words: bit 15 a leaf, else a node; the root is the last node.
  auto word = [&](uint32_t node, int c) {
    // The resource starts with a 4-byte count, then 56 bytes a node with the two child words in
    // the last 8. Child 1 of node 1 is at 4 + 56 + 48 + 4 = 112.
    size_t at = 4 + 56 * node + 48 + 4 * c;
    // Low byte first. The top byte is made unsigned before the shift, since as an int it could run
    // into the sign bit.
    return nodes[at] | nodes[at + 1] << 8 | nodes[at + 2] << 16 | static_cast<uint32_t>(nodes[at + 3]) << 24;
  };
  EXPECT_EQ(Level.root, &Level.nodes[Level.nodeCount - 1]);
  for (uint32_t i = 0; i < Level.nodeCount; ++i)
    for (int c = 0; c < 2; ++c) {
      uint32_t w = word(i, c);
      // The low 15 bits are the leaf's index: 0x8002 is leaf 2.
      if (w & 0x8000) {
        EXPECT_EQ(Level.nodes[i].child[c].leaf, &Level.leaves[w & 0x7FFF]);
        EXPECT_EQ(Level.nodes[i].child[c].node, nullptr);
      } else {
        EXPECT_EQ(Level.nodes[i].child[c].node, &Level.nodes[w]);
      }
    }
  // Each sector's lines in line order, with their box and its centre.
  const Sector& east = Level.sectors[1];
  ASSERT_EQ(east.lineCount, 4u);
  // The door has its front in the other sector, yet it leads this list too: a two-sided line
  // belongs to both its sectors.
  EXPECT_EQ(east.lines[0], &Level.lines[2]);
  EXPECT_EQ(east.lines[3], &Level.lines[6]);
  EXPECT_EQ(east.box[kBoxLeft], F(128));
  EXPECT_EQ(east.box[kBoxRight], F(256));
  // The middle of the box: (128 + 256) / 2 = 192.
  EXPECT_EQ(east.centreX, F(192));
  EXPECT_EQ(east.centreY, F(64));
  EXPECT_EQ(east.floorHeight, F(24));
  // The block grid's row table and the sight table's length.
  for (uint32_t r = 0; r < Level.grid.rows; ++r) EXPECT_EQ(Level.grid.rowTable[r], r * Level.grid.columns);
  // The table has a bit for each pair of sectors, 2 * 2 = 4 here, which fit in one byte.
  EXPECT_GE(Level.sight.length, 1u);
}

TEST_F(LevelTest, TexturesTakeTheDrawersLayoutsAndAnimationsPointAtTheirTexture) {
  UseSampleResourceFile();
  LoadLevel(1);
  std::map<std::string, uint32_t> index;
  std::vector<level::TextureArt> art = sample::LevelTextures();
  sample::LevelTextureList(&index);
  // Has to stop the test on a mismatch, as the loop below indexes the loaded textures by the art's
  // count.
  ASSERT_EQ(Level.textures.count, art.size());
  for (uint32_t i = 0; i < art.size(); ++i) {
    const Texture& t = *Level.textures.textures[i];
    SCOPED_TRACE(art[i].name);
    EXPECT_EQ(t.width, art[i].width);
    EXPECT_EQ(t.wallLayout.width, WallDrawerLayout(t.width, t.height).width);
    EXPECT_GE(t.wallLayout.height, 128u);
    EXPECT_EQ(t.pixels.wall[0], art[i].pixels[0]);
    EXPECT_EQ(t.pixels.flat[0], art[i].pixels[0]);
  }
  // The stone wall (64 x 128) is its own wall layout.
  const Texture& stone = *Level.textures.textures[index["stone"]];
  EXPECT_TRUE(std::equal(stone.pixels.wall, stone.pixels.wall + 64 * 128, art[index["stone"]].pixels.begin()));
  ASSERT_EQ(Level.textures.animationCount, 1u);
  const TextureAnimation& glow = *Level.textures.animations[0];
  // Compares addresses: the animation must refer to the loaded texture itself, not to a copy.
  EXPECT_EQ(glow.texture, Level.textures.textures[index["glow"]]);
  ASSERT_EQ(glow.frameCount, 4u);
  rez::Bytes frame2 = sample::GlowFrame(2);
  EXPECT_TRUE(std::equal(glow.frames[2].pixels.wall, glow.frames[2].pixels.wall + 64 * 128, frame2.begin()));
  EXPECT_EQ(glow.frames[2].duration, 8u);
  // A sky ceiling keeps its texture index none.
  EXPECT_EQ(Level.sectors[4].ceilingTexture, kSkyTexture);
}

TEST_F(LevelTest, LoadingTheSameLevelTwiceSpawnsTheSameThingsWithTheSameTics) {
  UseSampleResourceFile();
  // Lists the things from oldest to newest, so a changed spawn order shows as well. The type is
  // stored as its index in ThingTypes.
  auto snapshot = [] {
    std::vector<std::vector<int64_t>> things;
    for (Thing* t = ThingList.oldest; t; t = t->newer)
      things.push_back({t->x, t->y, t->z, static_cast<int64_t>(t->angle), static_cast<int64_t>(t->type - ThingTypes), t->tics});
    return things;
  };
  Player.state = kPlayerReborn;  // as a new game leaves it
  LoadLevel(1);
  auto first = snapshot();
  // Moves the random sequence on, so the second load can match only if its tics don't depend on
  // where the sequence stood.
  Random(100);
  // Loads over the first level without unloading it; things left over from that one would make the
  // second snapshot longer.
  LoadLevel(1);
  EXPECT_EQ(snapshot(), first);
  EXPECT_EQ(first.size(), 14u);  // every map thing of level 1 at difficulty 1
  ASSERT_NE(Player.thing, nullptr);
  EXPECT_EQ(Player.thing->player, &Player);
  EXPECT_EQ(Player.thing->x, F(64));
  EXPECT_EQ(Player.viewHeight, F(88));
  EXPECT_EQ(Player.thing->health, 100);
}

// A damaged copy of the two-room level: the loader names the level and resource,
// logs it and ends with code 55.
namespace {

struct DamageCase {
  const char* what;
  // Counted from the level's first resource. The test adds 35 for level 1, so 7, the nodes, is
  // reported as resource 42.
  uint32_t resource;
  std::function<void(level::LevelResources&)> damage;
};

// Writes v low byte first. A buffer that ends before at + 4 is lengthened, which AppendAnimation
// uses to build its section.
void put(rez::Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Has no bounds check: four bytes must exist at the given offset.
uint32_t get(const rez::Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// One side of a child box of the root node (the last node).
size_t RootBoxAt(const level::LevelResources& r, uint32_t child, BoxSide side) {
  // Skips the count, the nodes before the last, 16 bytes of that node and the boxes of earlier
  // children. With three nodes, child 1's box starts at 4 + 112 + 16 + 16 = 148.
  return 4 + 56 * (get(r.nodes, 0) - 1) + 16 + 16 * child + 4 * side;
}
uint32_t RootBox(const level::LevelResources& r, uint32_t child, BoxSide side) { return get(r.nodes, RootBoxAt(r, child, side)); }
void PutRootBox(level::LevelResources& r, uint32_t child, BoxSide side, uint32_t value) {
  put(r.nodes, RootBoxAt(r, child, side), value);
}

// An animation section of one record for texture 1 with the given frames (pixel
// offset, ticks), appended to the list.
void AppendAnimation(rez::Bytes& list, const std::vector<std::pair<uint32_t, uint32_t>>& frames) {
  // Taken before anything is added: the section begins at the old end of the list, and its offsets
  // count from the list's start.
  uint32_t at = static_cast<uint32_t>(list.size());
  put(list, 4, at);
  put(list, at, 1);
  // This write ends the buffer exactly at at + 8, the offset it stores, so the words appended next
  // form the record it points to.
  put(list, at + 4, at + 8);
  for (uint32_t v : {8u, 0u, 1u}) rez::Put32(list, v);
  for (auto [offset, ticks] : frames) {
    rez::Put32(list, offset);
    rez::Put32(list, ticks);
  }
  // Ends the frames. With no frames given it directly follows the record's three words, which is
  // the case of an animation without a frame.
  rez::Put32(list, 0xFFFFFFFF);
}

const DamageCase kDamage[] = {
      {"lines cut short", 1, [](auto& r) { r.lines.resize(r.lines.size() - 10); }},
      {"no lines", 1, [](auto& r) { r.lines.resize(4); put(r.lines, 0, 0); }},
      {"a line's vertex", 1, [](auto& r) { put(r.lines, 4 + 28 * 3, 999); }},
      {"a line's front side", 1, [](auto& r) { put(r.lines, 4 + 28 * 3 + 20, 0xFFFFFFFF); }},
      {"a side's sector", 2, [](auto& r) { put(r.sides, 4 + 24 * 1 + 20, 2); }},
      {"a side's texture", 2, [](auto& r) { put(r.sides, 4 + 16, 4); }},
      {"a sector's floor texture", 6, [](auto& r) { put(r.sectors, 4 + 8, 77); }},
      {"a sky ceiling in a level without a sky texture", 6, [](auto& r) { put(r.sectors, 4 + 12, 0xFFFFFFFF); }},
      {"a segment's line", 4, [](auto& r) { put(r.segments, 4 + 16, 7); }},
      {"a segment on the back of a one-sided line", 4, [](auto& r) { put(r.segments, 4 + 20, 1); }},
      {"a leaf without segments", 5, [](auto& r) { put(r.leaves, 4, 0); }},
      {"a leaf past the segments", 5, [](auto& r) { put(r.leaves, 8, 99); }},
      {"a node's leaf", 7, [](auto& r) { put(r.nodes, 4 + 48, 0x8000 | 50); }},
      {"a node that is its own child", 7, [](auto& r) { put(r.nodes, 4 + 56 * (get(r.nodes, 0) - 1) + 52, get(r.nodes, 0) - 1); }},
      {"a node box far outside the level", 7, [](auto& r) { PutRootBox(r, 0, kBoxTop, 0x7FFFFFFF); }},
      {"a node box below the level", 7, [](auto& r) { PutRootBox(r, 1, kBoxBottom, 0x80000000); }},
      {"a node box upside down", 7, [](auto& r) { PutRootBox(r, 1, kBoxTop, RootBox(r, 1, kBoxBottom) - 1); }},
      {"a node box whose left lies beyond its right", 7,
     [](auto& r) { PutRootBox(r, 0, kBoxLeft, RootBox(r, 0, kBoxRight) + 1); }},
      {"a sight table too short for its sectors", 8,
     [](auto& r) {
       // The count and the record appended below go together, so the sector list itself stays
       // whole and only the sight table no longer fits: 3 * 3 bits need two bytes.
       put(r.sectors, 0, 3);  // 9 bits for the 1-byte table; the third sector has no sky
       // The fourth word is the ceiling texture. It is 0 and not 0xFFFFFFFF, the sky, which would
       // have the level refused for resource 6 and not 8.
       for (uint32_t v : {0u, 0x400000u, 0xFFFFFFFFu, 0u, 100u, 0u, 0u}) rez::Put32(r.sectors, v);
     }},
      {"a cell list outside the grid", 9, [](auto& r) { put(r.grid, 16, 1 << 20); }},
      {"a cell list without its end", 9, [](auto& r) { r.grid.resize(r.grid.size() - 4); }},
      {"a cell listing a line that is not there", 9, [](auto& r) { put(r.grid, get(r.grid, 16), 70); }},
      {"too many cells", 9, [](auto& r) { put(r.grid, 8, 0x10000); put(r.grid, 12, 0x10000); }},
      {"texture pixels outside the list", 10, [](auto& r) { put(r.textures, 16, 0xFFFFFF00); }},
      {"a texture of no width", 10, [](auto& r) { put(r.textures, 8, 0); }},
      {"an animation section outside the list", 10, [](auto& r) { put(r.textures, 4, 0x7FFFFFFF); }},
      {"an animation without a frame", 10, [](auto& r) { AppendAnimation(r.textures, {}); }},
      {"an animation of 0-tic frames", 10, [](auto& r) { AppendAnimation(r.textures, {{get(r.textures, 16), 0}}); }},
      {"no player start for the difficulty", 0, [](auto& r) { put(r.things, 4 + 12, 1 | 1u << 29); }},
      {"no things", 0, [](auto& r) { r.things.resize(2); }},
};

}  // namespace

// The parameter is a row number of kDamage.
class DamagedLevelTest : public LevelTest, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedLevelTest, IsRefusedWithTheLevelAndResourceNamed) {
  const DamageCase& c = kDamage[GetParam()];
  SCOPED_TRACE(c.what);
  // Built anew for each case, so one row's damage doesn't reach the next.
  level::BuiltLevel built = Build(kTwoRooms);
  c.damage(built.resources);
  WriteLevel(built);
  // ExitCodeOf gives -1 when LoadLevel returns, so a damaged level that loads fails here.
  EXPECT_EQ(ExitCodeOf([] { LoadLevel(1); }), 55);
  std::string expected = "Level 1, resource " + std::to_string(35 + c.resource);
  EXPECT_NE(LogText().find(expected), std::string::npos) << LogText();
  EXPECT_EQ(Level.root, nullptr);  // the exit took the level down first
}

// The range stops before the table's size, so a row added to kDamage is tested without a change
// here.
INSTANTIATE_TEST_SUITE_P(Table, DamagedLevelTest, ::testing::Range(0, static_cast<int>(std::size(kDamage))));
