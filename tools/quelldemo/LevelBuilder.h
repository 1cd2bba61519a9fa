// Builds a level's eleven resources from a readable description: the lines as
// drawn, split into wall segments along partition lines into convex one-sector
// leaves and BSP nodes, with the block grid and an all-clear sight table. Shared by
// the sample data builder and the tests, so fixtures and sample levels are made the
// same way.
//
// The description, one item a line ('#' starts a comment):
//   vertex NAME X Y
//   sector NAME FLOOR CEILING FLOORTEXTURE CEILINGTEXTURE|sky LIGHT [special N] [tag N]
//   line V1 V2 [flags N] [special N] [tag N] front SECTOR [upper T] [lower T] [middle T]
//        [xoffset N] [yoffset N] [back SECTOR ...the same side fields...]
//   thing MAPNUMBER X Y [angle DEGREES] [difficulty BITS]   (bits: 1 difficulty 0, 2 difficulty 1, 4 the others)
// The front sector lies to the right of V1 -> V2; a line with a back side is made
// two-sided (flag 0x4). Texture names are looked up in the level's texture list.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "RezWriter.h"

namespace level {

using rez::Bytes;
using rez::Put32;

// Turns a level's text into the byte arrays of its resources. ParseLevel makes a LevelSource of
// names and numbers; BuildLevel hands it to a Builder, which resolves the names to indexes, makes
// directed segments from the lines and cuts them recursively until a set is convex and in one
// sector. Vertices and sectors are read before lines, so that names can be resolved, and vertices
// are written after the cutting, which appends new ones. BuildTextureList comes before the
// Builder, because it fills the name index that the Builder looks textures up in.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kTwoSided = 0x4;
constexpr double kBlock = 128.0;
// Space kept around the outermost vertices, so that no line lies on the rim of the grid.
constexpr double kGridMargin = 8.0;
// Points this near a partition count as on it. Cut points are rounded to 1/65536 of a unit, so a
// test for exactly zero would see them off the line and cut again; 1/256 is 256 of those steps.
constexpr double kOnLine = 1.0 / 256;  // map units

struct SideSource {
  std::string sector;
  // A dash means no texture and is stored as kNone.
  std::string upper = "-", lower = "-", middle = "-";
  int32_t xOffset = 0, yOffset = 0;
};

struct LineSource {
  std::string v1, v2;
  uint32_t flags = 0, special = 0, tag = 0;
  SideSource front;
  bool twoSided = false;
  SideSource back;
};

struct SectorSource {
  std::string name;
  int32_t floor = 0, ceiling = 0;
  std::string floorTexture, ceilingTexture;  // "sky" for the sky ceiling
  uint32_t light = 0, special = 0, tag = 0;
};

struct ThingSource {
  uint32_t mapNumber = 0;
  int32_t x = 0, y = 0;
  double angle = 0;           // degrees
  uint32_t difficulty = 7;    // bit 0 difficulty 0, bit 1 difficulty 1, bit 2 the others
};

struct LevelSource {
  std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> vertices;
  std::vector<SectorSource> sectors;
  std::vector<LineSource> lines;
  std::vector<ThingSource> things;
};

// Base 0 lets the text choose its base: 0x10 is 16, 010 is 8 and 10 is ten. Text that is no
// number, or is out of range, throws a std::logic_error type, which ParseLevel turns into a
// message with the line number.
inline uint32_t Number(const std::string& s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 0)); }
inline int32_t Signed(const std::string& s) { return static_cast<int32_t>(std::stol(s, nullptr, 0)); }

inline LevelSource ParseLevel(const std::string& text) {
  LevelSource level;
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    // Without a '#', find gives npos and substr keeps the whole line.
    raw = raw.substr(0, raw.find('#'));
    std::istringstream in(raw);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) continue;
    // Throws runtime_error, which the logic_error handler below does not catch, so a message made
    // here is not wrapped a second time.
    auto fail = [&](const std::string& why) { throw std::runtime_error("line " + std::to_string(number) + ": " + why); };
    try {
      if (w[0] == "vertex" && w.size() == 4) {
        level.vertices.push_back({w[1], {Signed(w[2]), Signed(w[3])}});
      } else if (w[0] == "sector" && w.size() >= 7) {
        SectorSource s{w[1], Signed(w[2]), Signed(w[3]), w[4], w[5], Number(w[6])};
        // Optional fields come as key and value pairs after the fixed words, and may stand in any
        // order.
        for (size_t i = 7; i + 1 < w.size(); i += 2) {
          if (w[i] == "special") s.special = Number(w[i + 1]);
          else if (w[i] == "tag") s.tag = Number(w[i + 1]);
          else fail("unknown sector field " + w[i]);
        }
        level.sectors.push_back(s);
      } else if (w[0] == "line" && w.size() >= 5) {
        LineSource l{w[1], w[2]};
        // The side that upper, lower, middle and the offsets go to: the one named last. It points
        // into l, so it is used only until l is copied into the level.
        SideSource* side = nullptr;
        for (size_t i = 3; i + 1 < w.size(); i += 2) {
          const std::string& k = w[i];
          const std::string& v = w[i + 1];
          // Assigning a fresh SideSource resets the side's fields to their defaults before later
          // words fill them.
          if (k == "front") side = &(l.front = SideSource{v});
          else if (k == "back") {
            l.twoSided = true;
            side = &(l.back = SideSource{v});
          } else if (k == "flags") l.flags = Number(v);
          else if (k == "special") l.special = Number(v);
          else if (k == "tag") l.tag = Number(v);
          else if (!side) fail("side field " + k + " before front");
          else if (k == "upper") side->upper = v;
          else if (k == "lower") side->lower = v;
          else if (k == "middle") side->middle = v;
          else if (k == "xoffset") side->xOffset = Signed(v);
          else if (k == "yoffset") side->yOffset = Signed(v);
          else fail("unknown line field " + k);
        }
        if (l.front.sector.empty()) fail("a line needs a front side");
        // Done after the loop, so that a flags field placed after back cannot erase the bit: flags
        // 0x1 on a line with a back side gives 0x5.
        if (l.twoSided) l.flags |= kTwoSided;
        level.lines.push_back(l);
      } else if (w[0] == "thing" && w.size() >= 4) {
        ThingSource t{Number(w[1]), Signed(w[2]), Signed(w[3])};
        for (size_t i = 4; i + 1 < w.size(); i += 2) {
          if (w[i] == "angle") t.angle = std::stod(w[i + 1]);
          else if (w[i] == "difficulty") t.difficulty = Number(w[i + 1]);
          else fail("unknown thing field " + w[i]);
        }
        level.things.push_back(t);
      } else {
        fail("cannot read '" + raw + "'");
      }
    } catch (const std::logic_error& e) {
      fail(std::string("bad number: ") + e.what());
    }
  }
  return level;
}

// The eleven resources, in the order of their ids after the level's base.
struct LevelResources {
  Bytes things, lines, sides, vertices, segments, leaves, sectors, nodes, sight, grid, textures;
  // The pointers lead into this object, so they are good only while it lives.
  std::vector<Bytes*> All() { return {&things, &lines, &sides, &vertices, &segments, &leaves, &sectors, &nodes, &sight, &grid, &textures}; }
};

struct Vec {
  double x, y;
};

// What the builder made, for the tests to look at besides the bytes.
struct BuiltLevel {
  LevelResources resources;
  std::vector<Vec> vertices;
  uint32_t leafCount = 0, nodeCount = 0, segmentCount = 0;
};

// 16.16 fixed point, rounded to nearest: 1.5 becomes 98304. Values must lie within about 32768
// units of zero to fit.
inline int32_t ToFixed(double v) { return static_cast<int32_t>(std::llround(v * 65536.0)); }
// A full turn is 2^32. Taking off the floor brings negative angles into range: -90 degrees is
// -0.25 turns, then 0.75, then 0xC0000000. An angle just below a full turn can round up to 2^32,
// which the mask brings back to 0.
inline uint32_t ToAngle(double radians) {
  double turns = radians / (2 * 3.14159265358979323846);
  turns -= std::floor(turns);
  return static_cast<uint32_t>(static_cast<uint64_t>(std::llround(turns * 4294967296.0)) & 0xFFFFFFFFu);
}

// Good for one Build: the members and the output arrays only grow, so a second run would append to
// the first. The source is held by reference and must outlive the Builder, while the texture index
// is copied.
class Builder {
 public:
  Builder(const LevelSource& source, const std::map<std::string, uint32_t>& textureIndex, Bytes textureList)
      : source_(source), textures_(textureIndex) {
    out_.resources.textures = std::move(textureList);
  }

  BuiltLevel Build() {
    ReadVertices();
    ReadSectors();
    WriteLinesAndSides();
    std::vector<BSeg> segs;
    for (uint32_t i = 0; i < source_.lines.size(); ++i) {
      // A segment has its own sector on its right. The back side therefore runs from V2 to V1, and
      // a two-sided line enters the tree as two opposite segments.
      segs.push_back(BSeg{lineV1_[i], lineV2_[i], i, 0});
      if (source_.lines[i].twoSided) segs.push_back(BSeg{lineV2_[i], lineV1_[i], i, 1});
    }
    uint32_t root = BuildNode(segs);
    if (nodes_.empty()) MakeLoneNode(root);  // one convex room still needs a node above its leaf
    WriteSegmentsLeavesNodes();
    // Has to follow BuildNode, which appends the cut points that segments refer to.
    WriteVertices();
    WriteThings();
    WriteGrid();
    uint64_t n = sectorCount_;
    // One bit for each ordered pair of sectors, rounded up to whole bytes: 3 sectors give 9 bits
    // and so 2 bytes.
    out_.resources.sight.assign((n * n + 7) / 8, 0);
    out_.vertices = vertices_;
    return out_;
  }

 private:
  // A directed piece of a line: v1 and v2 index vertices_, line indexes the source lines, and side
  // is 0 for the front and 1 for the back. Cutting changes the end points but keeps line and side.
  struct BSeg {
    uint32_t v1, v2, line, side;
  };
  struct Node {
    int32_t x, y, dx, dy;
    // The first index is the child, front then back; the second is top, bottom, left, right, as
    // Box fills them.
    double box[2][4];
    // A node's index, or a leaf's index with bit 0x8000 set.
    uint32_t child[2];
  };

  uint32_t Texture(const std::string& name) {
    // Both words give the same value, so a sky ceiling is stored just like a missing texture.
    // Other names must be in the index.
    if (name == "-" || name == "sky") return kNone;
    auto it = textures_.find(name);
    if (it == textures_.end()) throw std::runtime_error("unknown texture " + name);
    return it->second;
  }

  void ReadVertices() {
    for (const auto& [name, xy] : source_.vertices) {
      if (vertexIndex_.count(name)) throw std::runtime_error("vertex " + name + " twice");
      // Indexes follow the order of the source, so the source's vertices take the first places and
      // WriteGrid can measure them alone.
      vertexIndex_[name] = static_cast<uint32_t>(vertices_.size());
      vertices_.push_back(Vec{static_cast<double>(xy.first), static_cast<double>(xy.second)});
    }
  }

  uint32_t VertexOf(const std::string& name) {
    auto it = vertexIndex_.find(name);
    if (it == vertexIndex_.end()) throw std::runtime_error("unknown vertex " + name);
    return it->second;
  }

  uint32_t SectorOf(const std::string& name) {
    auto it = sectorIndex_.find(name);
    if (it == sectorIndex_.end()) throw std::runtime_error("unknown sector " + name);
    return it->second;
  }

  void ReadSectors() {
    Bytes& b = out_.resources.sectors;
    Put32(b, static_cast<uint32_t>(source_.sectors.size()));
    for (const SectorSource& s : source_.sectors) {
      sectorIndex_[s.name] = sectorCount_++;
      Put32(b, static_cast<uint32_t>(ToFixed(s.floor)));
      Put32(b, static_cast<uint32_t>(ToFixed(s.ceiling)));
      Put32(b, Texture(s.floorTexture));
      Put32(b, Texture(s.ceilingTexture));
      Put32(b, s.light);
      Put32(b, s.special);
      Put32(b, s.tag);
    }
  }

  // Appends one side and returns its index. Lines call this front first and then back, so side
  // numbers run in that order.
  uint32_t WriteSide(const SideSource& s) {
    Bytes& b = out_.resources.sides;
    Put32(b, static_cast<uint32_t>(ToFixed(s.xOffset)));
    Put32(b, static_cast<uint32_t>(ToFixed(s.yOffset)));
    Put32(b, Texture(s.upper));
    Put32(b, Texture(s.lower));
    Put32(b, Texture(s.middle));
    Put32(b, SectorOf(s.sector));
    return sideCount_++;
  }

  void WriteLinesAndSides() {
    Bytes& b = out_.resources.lines;
    Put32(b, static_cast<uint32_t>(source_.lines.size()));
    Put32(out_.resources.sides, 0);  // the count, set below
    for (const LineSource& l : source_.lines) {
      uint32_t v1 = VertexOf(l.v1), v2 = VertexOf(l.v2);
      lineV1_.push_back(v1);
      lineV2_.push_back(v2);
      uint32_t front = WriteSide(l.front);
      uint32_t back = l.twoSided ? WriteSide(l.back) : kNone;
      // Kept by line index for SegSector; a one-sided line has kNone as its second sector, which
      // no segment asks for.
      lineSectors_.push_back({SectorOf(l.front.sector), l.twoSided ? SectorOf(l.back.sector) : kNone});
      for (uint32_t v : {v1, v2, l.flags, l.special, l.tag, front, back}) Put32(b, v);
    }
    // Fills in the four bytes reserved above, low byte first, now that the number of sides is
    // known.
    for (int i = 0; i < 4; ++i) out_.resources.sides[i] = static_cast<uint8_t>(sideCount_ >> (8 * i));
  }

  uint32_t SegSector(const BSeg& s) const { return s.side ? lineSectors_[s.line].second : lineSectors_[s.line].first; }

  // The partition a segment lies on: its whole line, in the segment's direction,
  // so that the node's words are the line's exact whole-unit vertices.
  Node PartitionOf(const BSeg& s) const {
    Vec a = vertices_[lineV1_[s.line]], b = vertices_[lineV2_[s.line]];
    if (s.side) std::swap(a, b);
    Node n{};
    n.x = ToFixed(a.x);
    n.y = ToFixed(a.y);
    n.dx = ToFixed(b.x - a.x);
    n.dy = ToFixed(b.y - a.y);
    return n;
  }

  // Signed distance of p from the partition: negative on the front (right) side.
  static double Distance(const Node& n, Vec p) {
    double dx = n.dx / 65536.0, dy = n.dy / 65536.0;
    return (dx * (p.y - n.y / 65536.0) - dy * (p.x - n.x / 65536.0)) / std::sqrt(dx * dx + dy * dy);
  }

  // -1 front, 1 back, 0 split (with the crossing point in *at).
  int Classify(const Node& n, const BSeg& s, Vec* at) const {
    Vec a = vertices_[s.v1], b = vertices_[s.v2];
    double da = Distance(n, a), db = Distance(n, b);
    // Snapping to zero keeps a segment that merely touches the partition whole.
    if (std::fabs(da) <= kOnLine) da = 0;
    if (std::fabs(db) <= kOnLine) db = 0;
    // The direction decides for a segment on the partition, which sends the two sides of a
    // two-sided line to different children.
    if (da == 0 && db == 0) {
      double dot = (b.x - a.x) * n.dx + (b.y - a.y) * n.dy;
      return dot > 0 ? -1 : 1;  // along the partition: front; against it: back
    }
    if (da <= 0 && db <= 0) return -1;
    if (da >= 0 && db >= 0) return 1;
    // Here the distances have opposite signs, so t lies between 0 and 1: with da -32 and db 96, t
    // is -32 / -128 = 0.25, a quarter of the way from a to b.
    double t = da / (da - db);
    *at = Vec{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    return 0;
  }

  // A set is a leaf when it has one sector and no segment reaches behind the partition of another.
  // The two sides of one line never share a leaf, even with the same sector on both, because each
  // lies behind the other. The test compares each pair, so its cost grows with the square of the
  // set.
  bool IsLeaf(const std::vector<BSeg>& segs) const {
    for (const BSeg& s : segs)
      if (SegSector(s) != SegSector(segs[0])) return false;
    for (const BSeg& p : segs) {
      Node n = PartitionOf(p);
      for (const BSeg& s : segs) {
        Vec at;
        if (Classify(n, s, &at) != -1) return false;
      }
    }
    return true;
  }

  uint32_t AddVertex(Vec p) {
    // Rounded to the precision of the file, so that later tests and offsets use the same position
    // that is written. Equal points are not merged: a cut through both sides of a line adds two
    // vertices at one place.
    p.x = ToFixed(p.x) / 65536.0;
    p.y = ToFixed(p.y) / 65536.0;
    vertices_.push_back(p);
    return static_cast<uint32_t>(vertices_.size() - 1);
  }

  void Box(const std::vector<BSeg>& segs, double box[4]) const {
    // Starts inside out, so that the first vertex sets the four limits. The set must not be empty.
    box[0] = box[3] = -1e18;
    box[1] = box[2] = 1e18;
    for (const BSeg& s : segs)
      for (uint32_t v : {s.v1, s.v2}) {
        box[0] = std::max(box[0], vertices_[v].y);
        box[1] = std::min(box[1], vertices_[v].y);
        box[2] = std::min(box[2], vertices_[v].x);
        box[3] = std::max(box[3], vertices_[v].x);
      }
  }

  uint32_t AddLeaf(const std::vector<BSeg>& segs) {
    // Count and first index. The segments of a leaf lie together in leafSegs_: a leaf of 4 added
    // after 7 others is {4, 7}. The first index has to be taken before the insert.
    leaves_.push_back({static_cast<uint32_t>(segs.size()), static_cast<uint32_t>(leafSegs_.size())});
    leafSegs_.insert(leafSegs_.end(), segs.begin(), segs.end());
    // The high bit tells a leaf from a node: leaf 3 is 0x8003.
    return 0x8000 | static_cast<uint32_t>(leaves_.size() - 1);
  }

  // Returns the child word for this set of segments.
  uint32_t BuildNode(const std::vector<BSeg>& segs) {
    if (IsLeaf(segs)) return AddLeaf(segs);
    const BSeg* best = nullptr;
    long bestScore = 0;
    for (const BSeg& p : segs) {
      Node n = PartitionOf(p);
      long front = 0, back = 0, splits = 0;
      for (const BSeg& s : segs) {
        Vec at;
        int c = Classify(n, s, &at);
        if (c < 0) ++front;
        else if (c > 0) ++back;
        else ++splits;
      }
      // A partition with nothing on one side would hand the same set down again and the recursion
      // would not end. The candidate itself counts as in front, so in practice this drops those
      // with nothing behind.
      if (front + splits == 0 || back + splits == 0) continue;
      // A split costs as much as an imbalance of 8 segments: one split with 3 on each side scores
      // 8 and loses to no splits with 7 and 2, which scores 5. On a tie the earlier segment stays.
      long score = splits * 8 + std::labs(front - back);
      if (!best || score < bestScore) {
        best = &p;
        bestScore = score;
      }
    }
    if (!best) throw std::runtime_error("the lines leave a region that is neither convex nor one sector");
    Node node = PartitionOf(*best);
    std::vector<BSeg> sides[2];
    for (const BSeg& s : segs) {
      Vec at;
      int c = Classify(node, s, &at);
      if (c != 0) {
        sides[c < 0 ? 0 : 1].push_back(s);
        continue;
      }
      uint32_t mid = AddVertex(at);
      BSeg first{s.v1, mid, s.line, s.side}, second{mid, s.v2, s.line, s.side};
      // The start of a split segment is clearly off the partition, so its sign places the first
      // piece, and the second goes to the other side.
      bool firstFront = Distance(node, vertices_[s.v1]) < 0;
      sides[firstFront ? 0 : 1].push_back(first);
      sides[firstFront ? 1 : 0].push_back(second);
    }
    // The boxes are taken after cutting, so they reach only as far as the pieces on their own
    // side.
    for (int c = 0; c < 2; ++c) Box(sides[c], node.box[c]);
    uint32_t front = BuildNode(sides[0]);
    uint32_t back = BuildNode(sides[1]);
    node.child[0] = front;
    node.child[1] = back;
    nodes_.push_back(node);
    // Keeps node indexes below the bit that marks a leaf. A tree has one leaf more than it has
    // nodes, so leaf indexes fit in the low 15 bits too.
    if (nodes_.size() >= 0x8000) throw std::runtime_error("too many nodes");
    return static_cast<uint32_t>(nodes_.size() - 1);
  }

  // One leaf alone: a node whose partition (the leaf's first segment) has the
  // whole leaf in front, and the same leaf behind for points on the line.
  void MakeLoneNode(uint32_t leaf) {
    BSeg first = leafSegs_[0];
    Node n = PartitionOf(first);
    std::vector<BSeg> all(leafSegs_.begin(), leafSegs_.end());
    Box(all, n.box[0]);
    Box(all, n.box[1]);
    // The only leaf has index 0, so both words are 0x8000.
    n.child[0] = n.child[1] = leaf;
    nodes_.push_back(n);
  }

  void WriteSegmentsLeavesNodes() {
    Bytes& sb = out_.resources.segments;
    Put32(sb, static_cast<uint32_t>(leafSegs_.size()));
    for (const BSeg& s : leafSegs_) {
      Vec a = vertices_[s.v1], b = vertices_[s.v2];
      // The offset is measured from where the whole line starts in the segment's direction, which
      // for the back side is V2. If a line of 128 units is cut 32 from V1, the second front piece
      // has offset 32 and the second back piece has 96.
      Vec start = vertices_[s.side ? lineV2_[s.line] : lineV1_[s.line]];
      double offset = std::hypot(a.x - start.x, a.y - start.y);
      uint32_t angle = ToAngle(std::atan2(b.y - a.y, b.x - a.x));
      for (uint32_t v : {s.v1, s.v2, angle, static_cast<uint32_t>(ToFixed(offset)), s.line, s.side}) Put32(sb, v);
    }
    Bytes& lb = out_.resources.leaves;
    Put32(lb, static_cast<uint32_t>(leaves_.size()));
    for (const auto& [count, first] : leaves_) {
      Put32(lb, count);
      Put32(lb, first);
    }
    Bytes& nb = out_.resources.nodes;
    Put32(nb, static_cast<uint32_t>(nodes_.size()));
    for (const Node& n : nodes_) {
      for (int32_t v : {n.x, n.y, n.dx, n.dy}) Put32(nb, static_cast<uint32_t>(v));
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k) Put32(nb, static_cast<uint32_t>(ToFixed(n.box[c][k])));
      Put32(nb, n.child[0]);
      Put32(nb, n.child[1]);
    }
    out_.leafCount = static_cast<uint32_t>(leaves_.size());
    out_.nodeCount = static_cast<uint32_t>(nodes_.size());
    out_.segmentCount = static_cast<uint32_t>(leafSegs_.size());
  }

  // Unlike the lines or segments, this list has no count in front; it is just x and y pairs, with
  // the cut points after the source's vertices.
  void WriteVertices() {
    for (const Vec& v : vertices_) {
      Put32(out_.resources.vertices, static_cast<uint32_t>(ToFixed(v.x)));
      Put32(out_.resources.vertices, static_cast<uint32_t>(ToFixed(v.y)));
    }
  }

  void WriteThings() {
    Bytes& b = out_.resources.things;
    Put32(b, static_cast<uint32_t>(source_.things.size()));
    for (const ThingSource& t : source_.things) {
      Put32(b, static_cast<uint32_t>(ToFixed(t.x)));
      Put32(b, static_cast<uint32_t>(ToFixed(t.y)));
      Put32(b, ToAngle(t.angle * 3.14159265358979323846 / 180.0));
      // The bits change order: 1, 2 and 4 move to bits 29, 28 and 27, above the map number in the
      // low 16. Map number 5 with the default 7 is stored as 0x38000005.
      uint32_t bits = ((t.difficulty & 1) ? 1u << 29 : 0) | ((t.difficulty & 2) ? 1u << 28 : 0) | ((t.difficulty & 4) ? 1u << 27 : 0);
      Put32(b, (t.mapNumber & 0xFFFF) | bits);
    }
  }

  // Whether the segment a-b meets the closed square.
  static bool Meets(Vec a, Vec b, double x0, double y0, double x1, double y1) {
    double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
    auto clip = [&](double p, double q) {
      // Parallel to this edge: the segment is either inside it for its whole length or outside.
      if (p == 0) return q >= 0;
      double r = q / p;
      // A negative p means the segment enters across this edge, which raises t0; a positive p
      // means it leaves, which lowers t1.
      if (p < 0) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
      } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
      }
      return true;
    };
    return clip(-dx, a.x - x0) && clip(dx, x1 - a.x) && clip(-dy, a.y - y0) && clip(dy, y1 - a.y) && t0 <= t1;
  }

  void WriteGrid() {
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    // Only the source's vertices are measured; cut points lie on the lines between them and cannot
    // widen the bounds.
    for (uint32_t i = 0; i < source_.vertices.size(); ++i) {
      minX = std::min(minX, vertices_[i].x);
      minY = std::min(minY, vertices_[i].y);
      maxX = std::max(maxX, vertices_[i].x);
      maxY = std::max(maxY, vertices_[i].y);
    }
    double ox = std::floor(minX - kGridMargin), oy = std::floor(minY - kGridMargin);
    // The division is truncated, so 1 is added for the last, partly filled block: x from 0 to 512
    // gives ox -8 and 528 / 128 = 4.125, so 5 columns.
    uint32_t columns = static_cast<uint32_t>((maxX + kGridMargin - ox) / kBlock) + 1;
    uint32_t rows = static_cast<uint32_t>((maxY + kGridMargin - oy) / kBlock) + 1;
    Bytes& b = out_.resources.grid;
    Put32(b, static_cast<uint32_t>(ToFixed(ox)));
    Put32(b, static_cast<uint32_t>(ToFixed(oy)));
    Put32(b, columns);
    Put32(b, rows);
    std::vector<std::vector<uint32_t>> lists(columns * rows);
    for (uint32_t row = 0; row < rows; ++row)
      for (uint32_t column = 0; column < columns; ++column) {
        double x0 = ox + column * kBlock, y0 = oy + row * kBlock;
        for (uint32_t l = 0; l < source_.lines.size(); ++l)
          if (Meets(vertices_[lineV1_[l]], vertices_[lineV2_[l]], x0, y0, x0 + kBlock, y0 + kBlock))
            lists[row * columns + column].push_back(l);
      }
    // Offsets count bytes from the start of the resource: 16 for the header, then 4 for each
    // block's offset. With two blocks the first list is at 24; if it holds 3 lines it takes 16
    // bytes with its end mark, and the second is at 40.
    uint32_t at = 16 + 4 * columns * rows;
    for (const auto& list : lists) {
      Put32(b, at);
      at += 4 * static_cast<uint32_t>(list.size() + 1);
    }
    for (const auto& list : lists) {
      for (uint32_t l : list) Put32(b, l);
      Put32(b, kNone);
    }
  }

  const LevelSource& source_;
  std::map<std::string, uint32_t> textures_;
  std::map<std::string, uint32_t> vertexIndex_, sectorIndex_;
  // The source's vertices, then the cut points. Entries are only appended, so indexes held by
  // segments stay valid.
  std::vector<Vec> vertices_;
  std::vector<uint32_t> lineV1_, lineV2_;
  std::vector<std::pair<uint32_t, uint32_t>> lineSectors_;
  uint32_t sectorCount_ = 0, sideCount_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> leaves_;
  std::vector<BSeg> leafSegs_;
  std::vector<Node> nodes_;
  BuiltLevel out_;
};

// The index and the list must belong together, since sectors and sides store positions in that
// list.
inline BuiltLevel BuildLevel(const LevelSource& source, const std::map<std::string, uint32_t>& textureIndex, Bytes textureList) {
  return Builder(source, textureIndex, std::move(textureList)).Build();
}

// A texture list: texture entries with their pixels (walls column-major, flats
// row-major) and the animations, each a texture and its frames.
struct TextureArt {
  std::string name;
  uint32_t width, height;
  Bytes pixels;
};

struct AnimationArt {
  std::string texture;
  std::vector<std::pair<Bytes, uint32_t>> frames;  // pixels, ticks
};

inline Bytes BuildTextureList(const std::vector<TextureArt>& textures, const std::vector<AnimationArt>& animations,
                              std::map<std::string, uint32_t>* index) {
  Bytes out;
  const uint32_t n = static_cast<uint32_t>(textures.size());
  Put32(out, n);
  Put32(out, 0);  // the animation section, set below
  // Pixels start after the two header words and 12 bytes for each texture: with 2 textures, at 32.
  uint32_t at = 8 + 12 * n;
  for (uint32_t i = 0; i < n; ++i) {
    (*index)[textures[i].name] = i;
    Put32(out, textures[i].width);
    Put32(out, textures[i].height);
    Put32(out, at);
    at += static_cast<uint32_t>(textures[i].pixels.size());
  }
  for (const TextureArt& t : textures) out.insert(out.end(), t.pixels.begin(), t.pixels.end());
  // The second header word stays 0 when there are no animations.
  if (animations.empty()) return out;
  // Frame pixels first, then the section.
  std::vector<std::vector<uint32_t>> frameAt;
  for (const AnimationArt& a : animations) {
    frameAt.emplace_back();
    for (const auto& [pixels, ticks] : a.frames) {
      // The offset is noted before the pixels are appended, so it is where the frame starts.
      frameAt.back().push_back(static_cast<uint32_t>(out.size()));
      out.insert(out.end(), pixels.begin(), pixels.end());
    }
  }
  uint32_t section = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(section >> (8 * i));
  Put32(out, static_cast<uint32_t>(animations.size()));
  // The records follow the count and one offset for each animation.
  uint32_t record = section + 4 + 4 * static_cast<uint32_t>(animations.size());
  for (const AnimationArt& a : animations) {
    Put32(out, record);
    // Three words, two for each frame and the end mark: 3 frames take 12 + 24 + 4 = 40 bytes. This
    // must match what the loop below writes.
    record += 12 + 8 * static_cast<uint32_t>(a.frames.size()) + 4;
  }
  for (size_t k = 0; k < animations.size(); ++k) {
    const AnimationArt& a = animations[k];
    // The countdown starts at the first frame's ticks, so an animation needs at least one frame.
    Put32(out, a.frames[0].second);  // time left
    Put32(out, 0);                   // current frame
    // Throws std::out_of_range when the animation's texture is not in the index.
    Put32(out, index->at(a.texture));
    for (size_t f = 0; f < a.frames.size(); ++f) {
      Put32(out, frameAt[k][f]);
      Put32(out, a.frames[f].second);
    }
    Put32(out, kNone);
  }
  return out;
}

}  // namespace level
