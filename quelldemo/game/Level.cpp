/*
 * Turns a level's stored resources into the linked structures the game plays on. LoadLevel locks
 * the resources in g_raw, checks them as a whole, and only then builds textures, sectors, sides,
 * lines, the block grid, segments and the node tree, each step pointing into arrays made earlier.
 * The builders do no range checks of their own, so a new field that serves as an index or offset
 * needs a check in CheckLevel first. Memory taken through AllocRecords is listed in g_owned, and
 * UnloadLevel gives back both that and the resources still held.
 */
#include "game/Level.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/GameFlow.h"
#include "game/Geometry.h"
#include "game/Renderer.h"
#include "game/Player.h"
#include "game/Specials.h"
#include "game/StatusBar.h"
#include "game/Things.h"
#include "lib/ExitHooks.h"
#include "lib/Memory.h"
#include "lib/Numbers.h"
#include "lib/ResourceFile.h"

LevelData Level;

namespace {

constexpr uint32_t kMaxBspDepth = 128;

const char* const kResourceNames[kLevelResourceCount] = {
    "things", "lines", "sides", "vertices", "segments", "leaves", "sectors", "nodes", "sight table", "block grid", "textures"};

// One resource of the level being loaded, held locked while the level is checked.
struct Raw {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t count = 0;  // records, for the counted resources

  // Puts the value together from its lowest byte up, so neither alignment nor the machine's byte
  // order matters. It does not check the range: callers prove it with Holds first. The top byte is
  // widened before the shift to keep it out of a sign bit.
  uint32_t U32(uint32_t offset) const {
    const uint8_t* p = data + offset;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  }
  Fixed F(uint32_t offset) const { return static_cast<Fixed>(U32(offset)); }
  // Field at byte `field` of counted record i.
  uint32_t Record(uint32_t i, uint32_t bytes, uint32_t field) const { return U32(4 + i * bytes + field); }
  // The bytes [offset, offset + length) lie inside the resource.
  bool Holds(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
};

uint32_t g_level = 0;
// The id of the level's first resource; the others follow in LevelResource order.
uint32_t g_base = 0;
// An entry with data is one the level still holds. FreeRaw and UnloadLevel clear it, which keeps a
// resource from being given back twice.
Raw g_raw[kLevelResourceCount];
uint32_t g_vertexCount = 0;
std::vector<void*> g_owned;  // the level's pointer allocations

// Does not return, so code after a check may take the tested condition as met.
[[noreturn]] void Bad(LevelResource r, const char* format, ...) {
  char what[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  char message[256];
  std::snprintf(message, sizeof message, "Level %u, resource %u (%s): %s\n", g_level, g_base + r, kResourceNames[r], what);
  FatalLibraryError(message);
}

// The builders count on the zeroed memory: unset pointers are null and counters start at 0. A
// count of 0 is fatal here, so a caller with possibly nothing to store must handle that case
// itself. No constructors run. The size is worked out in 64 bits so that a huge count is refused
// instead of wrapping to a small block.
template <typename T>
T* AllocRecords(uint32_t count) {
  uint64_t bytes = static_cast<uint64_t>(count) * sizeof(T);
  if (bytes == 0 || bytes > 0xFFFFFFF0u) FatalLibraryError("Out of memory for the level\n");
  auto* p = static_cast<T*>(AllocPointer(static_cast<uint32_t>(bytes)));
  if (!p) FatalLibraryError("Out of memory for the level\n");
  g_owned.push_back(p);
  std::memset(static_cast<void*>(p), 0, static_cast<size_t>(bytes));
  return p;
}

uint8_t* AllocBytes(uint32_t n) { return AllocRecords<uint8_t>(n); }

void LoadRaw(LevelResource r) {
  MemHandle h = LoadResourceHandle(g_base + r, kLevelType);
  if (!h) Bad(r, "missing");
  // The handle stays locked because g_raw keeps a bare pointer to its bytes.
  g_raw[r].data = static_cast<const uint8_t*>(LockHandle(h));
  g_raw[r].size = GetHandleSize(h);
}

// A counted resource is a 4-byte count followed by records of equal size. Bytes beyond the last
// record are accepted, and an empty resource is refused.
void CheckCounted(LevelResource r, uint32_t bytes) {
  Raw& raw = g_raw[r];
  if (raw.size < 4) Bad(r, "%u bytes hold no count", raw.size);
  raw.count = raw.U32(0);
  if (raw.count == 0) Bad(r, "no records");
  if (!raw.Holds(4, static_cast<uint64_t>(raw.count) * bytes))
    Bad(r, "%u records of %u bytes do not fit in %u bytes", raw.count, bytes, raw.size);
}

void CheckIndex(LevelResource r, uint32_t record, const char* field, uint32_t value, uint32_t limit, bool noneAllowed) {
  if (noneAllowed && value == kNoIndex) return;
  if (value >= limit) Bad(r, "record %u: %s %u of %u", record, field, value, limit);
}

// Texture entries and the animation section.
void CheckTextures() {
  // The header holds the texture count and the offset of the animation section. Entries of 12
  // bytes follow, each with width, height and pixel offset, so entry 2 starts at 8 + 24 = 32.
  // Offsets count from the start of the resource.
  const Raw& t = g_raw[kLevelTextures];
  if (t.size < 8) Bad(kLevelTextures, "%u bytes hold no header", t.size);
  uint32_t n = t.U32(0);
  if (n == 0) Bad(kLevelTextures, "no textures");
  if (!t.Holds(8, static_cast<uint64_t>(n) * 12)) Bad(kLevelTextures, "%u entries do not fit in %u bytes", n, t.size);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t w = t.U32(8 + 12 * i), h = t.U32(12 + 12 * i), at = t.U32(16 + 12 * i);
    if (w == 0 || h == 0) Bad(kLevelTextures, "texture %u is %u x %u", i, w, h);
    if (!t.Holds(at, static_cast<uint64_t>(w) * h)) Bad(kLevelTextures, "texture %u's pixels lie outside the list", i);
  }
  uint32_t section = t.U32(4);
  // An offset of 0 means the level has no animations.
  if (section == 0) return;
  if (!t.Holds(section, 4)) Bad(kLevelTextures, "the animation section lies outside the list");
  uint32_t a = t.U32(section);
  if (!t.Holds(static_cast<uint64_t>(section) + 4, static_cast<uint64_t>(a) * 4))
    Bad(kLevelTextures, "%u animations do not fit", a);
  for (uint32_t k = 0; k < a; ++k) {
    uint32_t at = t.U32(section + 4 + 4 * k);
    if (!t.Holds(at, 12)) Bad(kLevelTextures, "animation %u lies outside the list", k);
    uint32_t texture = t.U32(at + 8);
    if (texture >= n) Bad(kLevelTextures, "animation %u: texture %u of %u", k, texture, n);
    // Frames carry no size of their own: each must supply as many pixels as the texture it
    // animates.
    uint64_t size = static_cast<uint64_t>(t.U32(8 + 12 * texture)) * t.U32(12 + 12 * texture);
    uint32_t frames = 0, ticking = 0;
    // Each frame takes 8 bytes, a pixel offset and a duration, and the list ends with kNoIndex in
    // the offset's place. The marker needs only 4 bytes, hence a first test for 4 and a second for
    // 8. The position is 64 bits wide so that stepping past the end cannot wrap.
    for (uint64_t f = static_cast<uint64_t>(at) + 12;; f += 8, ++frames) {
      if (!t.Holds(f, 4)) Bad(kLevelTextures, "animation %u has no end marker", k);
      uint32_t offset = t.U32(static_cast<uint32_t>(f));
      if (offset == kNoIndex) break;
      if (!t.Holds(f, 8)) Bad(kLevelTextures, "animation %u has no end marker", k);
      if (!t.Holds(offset, size)) Bad(kLevelTextures, "animation %u: frame %u's pixels lie outside the list", k, frames);
      // Single frames may last 0 ticks as long as another frame in the animation does not.
      if (t.U32(static_cast<uint32_t>(f) + 4) != 0) ++ticking;
    }
    if (frames == 0) Bad(kLevelTextures, "animation %u has no frame", k);
    if (ticking == 0) Bad(kLevelTextures, "animation %u has only frames of 0 ticks", k);
    if (t.U32(at + 4) >= frames) Bad(kLevelTextures, "animation %u: current frame %u of %u", k, t.U32(at + 4), frames);
  }
}

// The grid is a 16-byte header, one list offset per cell, then the lists of line numbers, each
// closed by kNoIndex.
void CheckBlockGrid() {
  const Raw& g = g_raw[kLevelBlockGrid];
  if (g.size < 16) Bad(kLevelBlockGrid, "%u bytes hold no header", g.size);
  uint32_t columns = g.U32(8), rows = g.U32(12);
  uint64_t cells = static_cast<uint64_t>(columns) * rows;
  if (cells == 0) Bad(kLevelBlockGrid, "%u x %u cells", columns, rows);
  if (!g.Holds(16, cells * 4)) Bad(kLevelBlockGrid, "%u x %u cell offsets do not fit in %u bytes", columns, rows, g.size);
  uint32_t lists = static_cast<uint32_t>(16 + cells * 4);
  for (uint32_t c = 0; c < cells; ++c) {
    uint32_t at = g.U32(16 + 4 * c);
    // BuildBlockGrid turns this offset into an index of whole words counted from the first list,
    // so it must neither point into the offset table nor fall between words. In a grid of 2 x 3
    // cells the lists start at 16 + 24 = 40.
    if (at < lists || at % 4 != 0) Bad(kLevelBlockGrid, "cell %u's list at %u is not in the lists", c, at);
    for (;; at += 4) {
      if (!g.Holds(at, 4)) Bad(kLevelBlockGrid, "cell %u's list runs past the end", c);
      uint32_t line = g.U32(at);
      if (line == kNoIndex) break;
      if (line >= g_raw[kLevelLines].count) Bad(kLevelBlockGrid, "cell %u lists line %u of %u", c, line, g_raw[kLevelLines].count);
    }
  }
}

// A child box the renderer can work with: the right way up and within the
// level's vertices, so that sums over its sides stay in range.
void CheckNodeBoxes() {
  const Raw& vertices = g_raw[kLevelVertices];
  // Starting from the first vertex is possible because CheckLevel has already refused a level
  // without any.
  Fixed lowX = vertices.F(0), highX = lowX, lowY = vertices.F(4), highY = lowY;
  for (uint32_t i = 1; i < g_vertexCount; ++i) {
    Fixed x = vertices.F(i * kVertexBytes), y = vertices.F(i * kVertexBytes + 4);
    lowX = x < lowX ? x : lowX;
    highX = x > highX ? x : highX;
    lowY = y < lowY ? y : lowY;
    highY = y > highY ? y : highY;
  }
  const Raw& nodes = g_raw[kLevelNodes];
  for (uint32_t i = 0; i < nodes.count; ++i)
    for (uint32_t c = 0; c < 2; ++c) {
      // A node holds its dividing line in 16 bytes, then two boxes of 16 bytes, then the two
      // children at 48. The left side of child 1 is thus at 16 + 16 + 8 = 40.
      auto side = [&](int k) { return static_cast<Fixed>(nodes.Record(i, kNodeBytes, 16 + 16 * c + 4 * k)); };
      Fixed top = side(kBoxTop), bottom = side(kBoxBottom), left = side(kBoxLeft), right = side(kBoxRight);
      if (top < bottom || left > right)
        Bad(kLevelNodes, "node %u: child %u's box is the wrong way round", i, c);
      if (bottom < lowY || top > highY || left < lowX || right > highX)
        Bad(kLevelNodes, "node %u: child %u's box lies outside the level", i, c);
    }
}

// Every node once from the root, no deeper than kMaxBspDepth.
void CheckNodes() {
  // The last node is the root. An explicit stack is used, and a loop in the data ends the walk
  // with an error, because a second arrival at a node is refused. Shared subtrees are refused in
  // the same way.
  const Raw& nodes = g_raw[kLevelNodes];
  std::vector<uint8_t> reached(nodes.count, 0);
  struct Visit {
    uint32_t node, depth;
  };
  std::vector<Visit> stack = {{nodes.count - 1, 1}};
  while (!stack.empty()) {
    Visit v = stack.back();
    stack.pop_back();
    if (reached[v.node]) Bad(kLevelNodes, "node %u is reached twice", v.node);
    if (v.depth > kMaxBspDepth) Bad(kLevelNodes, "node %u lies deeper than %u", v.node, kMaxBspDepth);
    reached[v.node] = 1;
    for (int c = 0; c < 2; ++c) {
      uint32_t child = nodes.Record(v.node, kNodeBytes, 48 + 4 * c);
      if (child & kLeafChild) {
        // The low 15 bits number the leaf. Anything above 16 bits is refused, since masking would
        // silently turn it into another leaf.
        uint32_t leaf = child & 0x7FFF;
        if (child > 0xFFFF || leaf >= g_raw[kLevelLeaves].count)
          Bad(kLevelNodes, "node %u: child %u is not a leaf of %u", v.node, child, g_raw[kLevelLeaves].count);
      } else {
        // Has to come before the push: the visit uses the number directly as an index into
        // reached.
        if (child >= nodes.count) Bad(kLevelNodes, "node %u: child %u of %u", v.node, child, nodes.count);
        stack.push_back({child, v.depth + 1});
      }
    }
  }
  for (uint32_t i = 0; i < nodes.count; ++i)
    if (!reached[i]) Bad(kLevelNodes, "node %u is not reached from the root", i);
}

// Textures come first because the sectors and sides are checked against their count. The counted
// resources are measured before any record is read, and the checks between them follow.
void CheckLevel() {
  CheckTextures();
  const uint32_t textures = g_raw[kLevelTextures].U32(0);
  // Vertices have no stored count, so it is derived from the size; a partial record at the end is
  // ignored.
  g_vertexCount = g_raw[kLevelVertices].size / kVertexBytes;
  if (g_vertexCount == 0) Bad(kLevelVertices, "no vertices");
  CheckCounted(kLevelThings, kMapThingBytes);
  CheckCounted(kLevelLines, kLineBytes);
  CheckCounted(kLevelSides, kSideBytes);
  CheckCounted(kLevelSegments, kSegmentBytes);
  CheckCounted(kLevelLeaves, kLeafBytes);
  CheckCounted(kLevelSectors, kSectorBytes);
  CheckCounted(kLevelNodes, kNodeBytes);

  const Raw& sectors = g_raw[kLevelSectors];
  for (uint32_t i = 0; i < sectors.count; ++i) {
    CheckIndex(kLevelSectors, i, "floor texture", sectors.Record(i, kSectorBytes, 8), textures, true);
    CheckIndex(kLevelSectors, i, "ceiling texture", sectors.Record(i, kSectorBytes, 12), textures, true);
  }
  // The sky is the first 512 x 512 texture: a sky ceiling needs one.
  bool hasSky = false;
  for (uint32_t i = 0; i < textures && !hasSky; ++i)
    hasSky = g_raw[kLevelTextures].U32(8 + 12 * i) == kSkyColumnRows && g_raw[kLevelTextures].U32(12 + 12 * i) == kSkyColumnRows;
  for (uint32_t i = 0; i < sectors.count && !hasSky; ++i)
    if (sectors.Record(i, kSectorBytes, 12) == kSkyTexture) Bad(kLevelSectors, "sector %u has a sky ceiling and the level no sky texture", i);
  const Raw& sides = g_raw[kLevelSides];
  for (uint32_t i = 0; i < sides.count; ++i) {
    // The three texture fields lie at 8, 12 and 16, and each may be none.
    for (uint32_t f = 8; f <= 16; f += 4) CheckIndex(kLevelSides, i, "texture", sides.Record(i, kSideBytes, f), textures, true);
    CheckIndex(kLevelSides, i, "sector", sides.Record(i, kSideBytes, 20), sectors.count, false);
  }
  const Raw& lines = g_raw[kLevelLines];
  for (uint32_t i = 0; i < lines.count; ++i) {
    CheckIndex(kLevelLines, i, "first vertex", lines.Record(i, kLineBytes, 0), g_vertexCount, false);
    CheckIndex(kLevelLines, i, "second vertex", lines.Record(i, kLineBytes, 4), g_vertexCount, false);
    // Every line needs a front side, as BuildSectorsSidesLines follows it to a sector without
    // asking. Only the back may be missing.
    CheckIndex(kLevelLines, i, "front side", lines.Record(i, kLineBytes, 20), sides.count, false);
    CheckIndex(kLevelLines, i, "back side", lines.Record(i, kLineBytes, 24), sides.count, true);
  }
  const Raw& segments = g_raw[kLevelSegments];
  for (uint32_t i = 0; i < segments.count; ++i) {
    CheckIndex(kLevelSegments, i, "first vertex", segments.Record(i, kSegmentBytes, 0), g_vertexCount, false);
    CheckIndex(kLevelSegments, i, "second vertex", segments.Record(i, kSegmentBytes, 4), g_vertexCount, false);
    uint32_t line = segments.Record(i, kSegmentBytes, 16), side = segments.Record(i, kSegmentBytes, 20);
    CheckIndex(kLevelSegments, i, "line", line, lines.count, false);
    CheckIndex(kLevelSegments, i, "side", side, 2, false);
    // BuildSegments reads the sector through the chosen side, which would be a null pointer here.
    if (side == 1 && lines.Record(line, kLineBytes, 24) == kNoIndex) Bad(kLevelSegments, "record %u: the back of one-sided line %u", i, line);
  }
  const Raw& leaves = g_raw[kLevelLeaves];
  for (uint32_t i = 0; i < leaves.count; ++i) {
    uint32_t n = leaves.Record(i, kLeafBytes, 0), first = leaves.Record(i, kLeafBytes, 4);
    // Subtracting instead of adding keeps the sum from wrapping: with 10 segments, a leaf starting
    // at 8 may have at most 2. An empty leaf is refused because BuildSegments takes the leaf's
    // sector from its first segment.
    if (n == 0 || first >= segments.count || n > segments.count - first)
      Bad(kLevelLeaves, "leaf %u: segments %u + %u of %u", i, first, n, segments.count);
  }
  CheckNodes();
  CheckNodeBoxes();
  // One bit for each ordered pair of sectors, rounded up to bytes: 10 sectors make 100 bits and
  // need 13 bytes.
  uint64_t bits = static_cast<uint64_t>(sectors.count) * sectors.count;
  if (g_raw[kLevelSight].size < (bits + 7) / 8) Bad(kLevelSight, "%u bytes for %u sectors", g_raw[kLevelSight].size, sectors.count);
  CheckBlockGrid();
}

// Makes two copies of one picture, arranged for walls and for flats. The layouts must already be
// set in the texture, since they determine both the sizes and the arrangement. The level owns both
// copies.
TexturePixels TilePixels(const Texture& t, const uint8_t* source) {
  uint8_t* wall = AllocBytes(t.wallLayout.Bytes());
  TileWallTexture(wall, t.wallLayout, source, t.width, t.height);
  uint8_t* flat = AllocBytes(t.flatLayout.Bytes());
  TileFlat(flat, t.flatLayout, source, t.width, t.height);
  return TexturePixels{wall, flat};
}

// The textures sit in one array, with a table of pointers in stored order, so the texture numbers
// in sectors and sides index the table directly.
void BuildTextures() {
  const Raw& r = g_raw[kLevelTextures];
  TextureList& list = Level.textures;
  list.count = r.U32(0);
  list.textures = AllocRecords<Texture*>(list.count);
  Texture* textures = AllocRecords<Texture>(list.count);
  for (uint32_t i = 0; i < list.count; ++i) {
    Texture& t = textures[i];
    t.width = r.U32(8 + 12 * i);
    t.height = r.U32(12 + 12 * i);
    t.wallLayout = WallDrawerLayout(t.width, t.height);
    t.flatLayout = FlatDrawerLayout(t.width, t.height);
    t.pixels = TilePixels(t, r.data + r.U32(16 + 12 * i));
    list.textures[i] = &t;
  }
  uint32_t section = r.U32(4);
  if (section == 0) return;
  list.animationCount = r.U32(section);
  // AllocRecords treats 0 as fatal, so a section without animations has to leave here.
  if (list.animationCount == 0) return;
  list.animations = AllocRecords<TextureAnimation*>(list.animationCount);
  TextureAnimation* animations = AllocRecords<TextureAnimation>(list.animationCount);
  for (uint32_t k = 0; k < list.animationCount; ++k) {
    uint32_t at = r.U32(section + 4 + 4 * k);
    TextureAnimation& a = animations[k];
    a.timeLeft = r.U32(at);
    a.currentFrame = r.U32(at + 4);
    a.texture = list.textures[r.U32(at + 8)];
    while (r.U32(at + 12 + 8 * a.frameCount) != kNoIndex) ++a.frameCount;
    // The frame count comes from walking to the end marker that CheckTextures has already found,
    // starting from the zero AllocRecords left.
    a.frames = AllocRecords<AnimationFrame>(a.frameCount);
    for (uint32_t f = 0; f < a.frameCount; ++f) {
      // Frames are arranged in the layouts of the texture they animate, so its entry must have
      // been built before this.
      a.frames[f].pixels = TilePixels(*a.texture, r.data + r.U32(at + 12 + 8 * f));
      a.frames[f].duration = r.U32(at + 16 + 8 * f);
    }
    list.animations[k] = &a;
  }
}

Fixed VertexX(uint32_t v) { return g_raw[kLevelVertices].F(v * kVertexBytes); }
Fixed VertexY(uint32_t v) { return g_raw[kLevelVertices].F(v * kVertexBytes + 4); }

// Sectors come before sides and sides before lines, because each record is given pointers into the
// array before it.
void BuildSectorsSidesLines() {
  const Raw& sr = g_raw[kLevelSectors];
  Level.sectorCount = sr.count;
  Level.sectors = AllocRecords<Sector>(sr.count);
  for (uint32_t i = 0; i < sr.count; ++i) {
    Sector& s = Level.sectors[i];
    s.floorHeight = sr.Record(i, kSectorBytes, 0);
    s.ceilingHeight = sr.Record(i, kSectorBytes, 4);
    s.floorTexture = sr.Record(i, kSectorBytes, 8);
    s.ceilingTexture = sr.Record(i, kSectorBytes, 12);
    s.lightLevel = sr.Record(i, kSectorBytes, 16);
    s.special = sr.Record(i, kSectorBytes, 20);
    s.tag = sr.Record(i, kSectorBytes, 24);
  }
  const Raw& side = g_raw[kLevelSides];
  Level.sideCount = side.count;
  Level.sides = AllocRecords<Side>(side.count);
  for (uint32_t i = 0; i < side.count; ++i) {
    Side& s = Level.sides[i];
    s.xOffset = side.Record(i, kSideBytes, 0);
    s.yOffset = side.Record(i, kSideBytes, 4);
    s.upperTexture = side.Record(i, kSideBytes, 8);
    s.lowerTexture = side.Record(i, kSideBytes, 12);
    s.middleTexture = side.Record(i, kSideBytes, 16);
    s.sector = &Level.sectors[side.Record(i, kSideBytes, 20)];
  }
  const Raw& lr = g_raw[kLevelLines];
  Level.lineCount = lr.count;
  Level.lines = AllocRecords<Line>(lr.count);
  for (uint32_t i = 0; i < lr.count; ++i) {
    Line& l = Level.lines[i];
    // The end points are copied into the line, so the vertex resource can go once the segments are
    // built too.
    uint32_t v1 = lr.Record(i, kLineBytes, 0), v2 = lr.Record(i, kLineBytes, 4);
    l.x1 = VertexX(v1);
    l.y1 = VertexY(v1);
    l.x2 = VertexX(v2);
    l.y2 = VertexY(v2);
    l.flags = lr.Record(i, kLineBytes, 8);
    l.special = lr.Record(i, kLineBytes, 12);
    l.tag = lr.Record(i, kLineBytes, 16);
    l.box[kBoxTop] = l.y1 > l.y2 ? l.y1 : l.y2;
    l.box[kBoxBottom] = l.y1 > l.y2 ? l.y2 : l.y1;
    l.box[kBoxLeft] = l.x1 > l.x2 ? l.x2 : l.x1;
    l.box[kBoxRight] = l.x1 > l.x2 ? l.x1 : l.x2;
    l.frontSide = &Level.sides[lr.Record(i, kLineBytes, 20)];
    l.frontSector = l.frontSide->sector;
    uint32_t back = lr.Record(i, kLineBytes, 24);
    // A one-sided line keeps the null back side and back sector from the zeroed memory;
    // BuildSectorLines tests for that.
    if (back != kNoIndex) {
      l.backSide = &Level.sides[back];
      l.backSector = l.backSide->sector;
    }
  }
}

void BuildBlockGrid() {
  const Raw& g = g_raw[kLevelBlockGrid];
  BlockGrid& grid = Level.grid;
  grid.originX = g.F(0);
  grid.originY = g.F(4);
  grid.columns = g.U32(8);
  grid.rows = g.U32(12);
  uint32_t cells = grid.columns * grid.rows;
  // The words left after the 4 of the header and one per cell. A 2 x 3 grid stored in 64 bytes has
  // 16 - 10 = 6.
  uint32_t words = g.size / 4 - (cells + 4);
  // The lists as they are stored, the indexes made pointers and the ends none.
  Line** lists = AllocRecords<Line*>(words ? words : 1);
  uint32_t listStart = 16 + 4 * cells;
  for (uint32_t w = 0; w < words; ++w) {
    uint32_t v = g.U32(listStart + 4 * w);
    // The end markers are no valid line numbers, so they become the null pointers that close each
    // list.
    lists[w] = v < Level.lineCount ? &Level.lines[v] : nullptr;
  }
  auto** cellLists = AllocRecords<Line* const*>(cells);
  // Byte offsets become positions in the pointer array: with the lists starting at 40, an offset
  // of 48 is entry 2. Cells that share an offset share the list.
  for (uint32_t c = 0; c < cells; ++c) cellLists[c] = lists + (g.U32(16 + 4 * c) - listStart) / 4;
  grid.cells = cellLists;
  // Zeroed, so every cell starts without things.
  grid.thingLinks = AllocRecords<Thing*>(cells);
  grid.rowTable = AllocRecords<uint32_t>(grid.rows);
  // The number of each row's first cell: with 20 columns, row 3 starts at 60.
  for (uint32_t row = 0; row < grid.rows; ++row) grid.rowTable[row] = row * grid.columns;
}

// Needs finished lines and sides. Leaves are built after the segments and nodes after the leaves,
// for the pointers between them.
void BuildSegments() {
  const Raw& r = g_raw[kLevelSegments];
  Level.segmentCount = r.count;
  Level.segments = AllocRecords<WallSegment>(r.count);
  for (uint32_t i = 0; i < r.count; ++i) {
    WallSegment& s = Level.segments[i];
    uint32_t v1 = r.Record(i, kSegmentBytes, 0), v2 = r.Record(i, kSegmentBytes, 4);
    s.x1 = VertexX(v1);
    s.y1 = VertexY(v1);
    s.x2 = VertexX(v2);
    s.y2 = VertexY(v2);
    s.angle = r.Record(i, kSegmentBytes, 8);
    s.offset = r.Record(i, kSegmentBytes, 12);
    Line* line = &Level.lines[r.Record(i, kSegmentBytes, 16)];
    uint32_t side = r.Record(i, kSegmentBytes, 20);
    s.line = line;
    s.side = side ? line->backSide : line->frontSide;
    s.frontSector = s.side->sector;
    // The two-sided flag decides here, not the presence of a back side: without the flag the back
    // sector stays null even when the line has one.
    if (line->flags & kLineTwoSided) s.backSector = side ? line->frontSector : line->backSector;
    // The line gets its fine angle from a segment that starts at its own first vertex, so
    // 0x40000000 becomes 2048. If several start there, the last one counts; if none does, the
    // angle stays 0.
    if (s.x1 == line->x1 && s.y1 == line->y1) line->fineAngle = s.angle >> kFineAngleShift;
  }
  const Raw& lr = g_raw[kLevelLeaves];
  Level.leafCount = lr.count;
  Level.leaves = AllocRecords<BspLeaf>(lr.count);
  for (uint32_t i = 0; i < lr.count; ++i) {
    BspLeaf& leaf = Level.leaves[i];
    leaf.segmentCount = lr.Record(i, kLeafBytes, 0);
    leaf.firstSegment = &Level.segments[lr.Record(i, kLeafBytes, 4)];
    leaf.sector = leaf.firstSegment->frontSector;
  }
  const Raw& nr = g_raw[kLevelNodes];
  Level.nodeCount = nr.count;
  Level.nodes = AllocRecords<BspNode>(nr.count);
  for (uint32_t i = 0; i < nr.count; ++i) {
    BspNode& n = Level.nodes[i];
    n.x = nr.Record(i, kNodeBytes, 0);
    n.y = nr.Record(i, kNodeBytes, 4);
    n.dx = nr.Record(i, kNodeBytes, 8);
    n.dy = nr.Record(i, kNodeBytes, 12);
    for (int c = 0; c < 2; ++c) {
      for (int k = 0; k < 4; ++k) n.box[c][k] = nr.Record(i, kNodeBytes, 16 + 16 * c + 4 * k);
      uint32_t child = nr.Record(i, kNodeBytes, 48 + 4 * c);
      // Only one of the two pointers is set. PointInLeaf tells a leaf from a node by the leaf
      // pointer being null or not, so the other must keep its zero.
      if (child & kLeafChild)
        n.child[c].leaf = &Level.leaves[child & 0x7FFF];
      else
        n.child[c].node = &Level.nodes[child];
    }
  }
  // The same choice of root as in CheckNodes, whose walk started there.
  Level.root = &Level.nodes[nr.count - 1];
}

// Each sector's lines in line order, and the box and centre they make.
void BuildSectorLines() {
  // Works in two passes: the first counts the lines of each sector, the second fills one shared
  // array in which each sector has a stretch of its own.
  uint32_t total = 0;
  for (uint32_t i = 0; i < Level.lineCount; ++i) {
    Line& l = Level.lines[i];
    ++l.frontSector->lineCount;
    // A line with the same sector on both sides counts once, just as the filling loop below lists
    // it once. If the two rules differed, a sector's stretch would not match its lineCount.
    if (l.backSector && l.backSector != l.frontSector) ++l.backSector->lineCount;
  }
  for (uint32_t s = 0; s < Level.sectorCount; ++s) total += Level.sectors[s].lineCount;
  Line** all = total ? AllocRecords<Line*>(total) : nullptr;
  for (uint32_t s = 0; s < Level.sectorCount; ++s) {
    Sector& sector = Level.sectors[s];
    sector.lines = all;
    uint32_t n = 0;
    ClearBox(sector.box);
    for (uint32_t i = 0; i < Level.lineCount; ++i) {
      Line& l = Level.lines[i];
      if (l.frontSector != &sector && l.backSector != &sector) continue;
      sector.lines[n++] = &l;
      AddToBox(sector.box, l.x1, l.y1);
      AddToBox(sector.box, l.x2, l.y2);
    }
    // Moves on to where the next sector's stretch begins.
    all += n;
    // The sum is taken in 64 bits because two large coordinates of the same sign can exceed 32.
    sector.centreX = static_cast<Fixed>((static_cast<int64_t>(sector.box[kBoxRight]) + sector.box[kBoxLeft]) / 2);
    sector.centreY = static_cast<Fixed>((static_cast<int64_t>(sector.box[kBoxTop]) + sector.box[kBoxBottom]) / 2);
  }
}

void SpawnLevelThings() {
  const Raw& r = g_raw[kLevelThings];
  for (uint32_t i = 0; i < r.count; ++i) {
    MapThing m{static_cast<Fixed>(r.Record(i, kMapThingBytes, 0)), static_cast<Fixed>(r.Record(i, kMapThingBytes, 4)),
               r.Record(i, kMapThingBytes, 8), r.Record(i, kMapThingBytes, 12)};
    SpawnMapThing(m);
  }
  // LoadLevel clears Player.thing just before, so a thing found here was set while this level's
  // things were spawned.
  if (!Player.thing) Bad(kLevelThings, "no player start for difficulty %u", Difficulty);
}

// At the process exit the pool and the resource files go: the level goes first.
bool g_exitHookSet = false;

void UnloadAtExit() {
  // Lets a later LoadLevel register the hook again.
  g_exitHookSet = false;
  UnloadLevel();
}

// Clearing the entry tells UnloadLevel that this resource is already gone.
void FreeRaw(LevelResource r) {
  DiscardResource(g_base + r, kLevelType);
  g_raw[r] = Raw{};
}

}  // namespace

// With eleven resources to a level, level 1 starts at 35 and level 2 at 46.
uint32_t LevelBaseId(uint32_t level) { return level * kLevelResourceCount + 24; }

// The old level goes completely before anything of the new one is read, since both use the same
// g_raw, g_owned and Level. Checking comes before building, and the things are spawned last of the
// stored data, when the map they stand in is complete.
void LoadLevel(uint32_t level) {
  ResetRandom();
  ClearLevelLists();
  UnloadLevel();
  // Registered once, however many levels are loaded.
  if (!g_exitHookSet) {
    RegisterExitHook(UnloadAtExit);
    g_exitHookSet = true;
  }
  g_level = level;
  g_base = LevelBaseId(level);
  for (uint32_t r = 0; r < kLevelResourceCount; ++r) LoadRaw(static_cast<LevelResource>(r));
  CheckLevel();

  BuildTextures();
  SetViewSize();
  BuildSectorsSidesLines();
  BuildBlockGrid();
  BuildSegments();
  // The sight table is used in place and not copied, so its resource must stay locked for as long
  // as the level is played.
  Level.sight.bits = g_raw[kLevelSight].data;
  Level.sight.length = g_raw[kLevelSight].size;
  BuildSectorLines();
  // Their contents now live in the level's own records. The things are still needed for spawning,
  // and the sight table has to stay.
  for (LevelResource r : {kLevelLines, kLevelSides, kLevelVertices, kLevelSegments, kLevelLeaves, kLevelSectors}) FreeRaw(r);
  Player.thing = nullptr;
  SpawnLevelThings();
  FreeRaw(kLevelThings);
  StartSectorSpecials();
  Paused = 0;
}

// May be called with nothing loaded, as LoadLevel does the first time: the owned list is then
// empty and no entry has data.
void UnloadLevel() {
  for (void* p : g_owned) FreePointer(p);
  g_owned.clear();
  // The resources still held: the sight table stays cached, the rest goes.
  for (uint32_t r = 0; r < kLevelResourceCount; ++r) {
    if (!g_raw[r].data) continue;
    if (r == kLevelSight)
      ReleaseResource(g_base + r, kLevelType);
    else
      DiscardResource(g_base + r, kLevelType);
    g_raw[r] = Raw{};
  }
  g_base = 0;
  // Resets the pointers and counts together, so SectorByIndex and LineByIndex return null between
  // levels.
  Level = LevelData{};
  FreeScrollers();  // they point at the lines just freed
  ClearLevelLists();
}

// An index out of range gives null, so callers must be ready for that.
Sector* SectorByIndex(uint32_t index) { return index < Level.sectorCount ? &Level.sectors[index] : nullptr; }
Line* LineByIndex(uint32_t index) { return index < Level.lineCount ? &Level.lines[index] : nullptr; }
// Holds only for a pointer into Level.sectors; null or a copied sector gives a meaningless number.
uint32_t SectorIndex(const Sector* sector) { return static_cast<uint32_t>(sector - Level.sectors); }

// Walks down from the root, taking the child on the point's side of each dividing line until it
// reaches a leaf. CheckNodes limits the depth, so the walk ends after at most 128 nodes. A level
// must be loaded, as the root is used without a test.
BspLeaf* PointInLeaf(Fixed x, Fixed y) {
  BspNode* node = Level.root;
  for (;;) {
    const BspChild& child = node->child[PointOnSide(x, y, DivLine{node->x, node->y, node->dx, node->dy})];
    if (child.leaf) return child.leaf;
    node = child.node;
  }
}
