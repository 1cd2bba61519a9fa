/*
 * Holds the scene's four-cornered polygons and answers where a point lies among them and what
 * scale, brightness, path nodes or tag text go with it. InitPolygons turns the records of a data
 * block into pool records, enters them in a handle table and links neighbouring paths, so
 * SetMaxPolys has to run first. Queries take a handle and go through Rec, which ends in a fatal
 * error for a bad one. Offsets and off switches live apart from the records, by handle, so they
 * can be saved and put back before a restoring InitPolygons. PolygonWatcher runs as a process and
 * turns cursor movement into pointed events.
 */
#include "runtime/Polygons.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Bytes.h"
#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "runtime/Cursor.h"
#include "runtime/Interpret.h"
#include "runtime/SceneEvents.h"
#include "runtime/Scheduler.h"
#include "runtime/TaggedActors.h"
#include "runtime/Walking.h"

namespace {


// The part of a polygon that outlives its record: a restoring InitPolygons builds the records anew
// and reads this back. The offsets shift the polygon without touching its corners.
struct PolygonState {
  int32_t disabled;
  int16_t xOffset, yOffset;
};

// Number of slots BuildRecord may fill and the size the pool is made with; at most kMaxPolys.
int32_t g_maxPolys;
PolygonRecord* g_pool;
uint32_t g_poolOf;  // the memory pool generation g_pool lives in
int32_t g_poolRecords;
// Handle to record, null when the slot is empty. Scene polygons fill it from 0 up; kTempPolygon is
// the slot of g_temp.
PolygonRecord* g_table[kPolygonHandles];
PolygonRecord g_temp;
PolygonState g_state[kMaxPolys];
DataHandle g_data;
// Records built so far. It rises one by one during InitPolygons, so Rec refuses a handle whose
// record is not finished.
int32_t g_count;

// The offsets of a handle; the temporary polygon has none.
int32_t XOffset(int32_t h) { return h >= 0 && h < kMaxPolys ? g_state[h].xOffset : 0; }
int32_t YOffset(int32_t h) { return h >= 0 && h < kMaxPolys ? g_state[h].yOffset : 0; }

// On the stack: the process sleeps in the fatal error until the program ends.
void OutOfRange(const char* tag) {
  char text[64];
  std::snprintf(text, sizeof text, "Out of range polygon handle (%s)", tag);
  FatalError(27, text);
}

// The record of a handle of the scene (0..count-1), else fatal 27 with the call site's
// tag, or with `text` when given, and none.
PolygonRecord* Rec(int32_t h, int tag, const char* text = nullptr) {
  // The count alone is not enough: the table is emptied after a failed build, so the slot is
  // tested too. The temporary polygon is not counted and is refused here.
  if (h >= 0 && h < g_count && h < kMaxPolys && g_table[h]) return g_table[h];
  if (text) {
    FatalError(27, text);
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "%d", tag);
    OutOfRange(number);
  }
  return nullptr;
}

// Outside a process there is nothing to give way, so the call then does nothing.
void GiveWayOnce() {
  if (ProcessRecord* self = CurrentProcess()) ProcessGiveWay(self);
}

void RaiseEvent(int32_t h, int32_t event) { PolygonEvent(h, event, 0, 0, 0); }

// Bounding box, edge extents, edge lines.
void BuildGeometry(PolygonRecord& r) {
  r.xMin = r.xMax = r.cornerX[0];
  r.yMin = r.yMax = r.cornerY[0];
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const int16_t x0 = r.cornerX[i], y0 = r.cornerY[i], x1 = r.cornerX[j], y1 = r.cornerY[j];
    if (x0 < r.xMin) r.xMin = x0;
    if (x0 > r.xMax) r.xMax = x0;
    if (y0 < r.yMin) r.yMin = y0;
    if (y0 > r.yMax) r.yMax = y0;
    r.xLow[i] = x0 < x1 ? x0 : x1;
    r.xHigh[i] = x0 < x1 ? x1 : x0;
    r.yLow[i] = y0 < y1 ? y0 : y1;
    r.yHigh[i] = y0 < y1 ? y1 : y0;
    r.a[i] = y0 - y1;
    r.b[i] = x1 - x0;
    // Both ends satisfy a*x + b*y = k, and the inner side gives k or more when the corners run
    // clockwise on the screen. For corners (0,0), (10,0), (10,10), (0,10), edge 1 has a = -10, b =
    // 0, k = -100, so x = 5 gives -50 and is inside, while x = 11 gives -110 and is outside.
    r.k[i] = static_cast<int64_t>(y0) * x1 - static_cast<int64_t>(x0) * y1;
  }
}

// Inside test in the polygon's own coordinates.
int Inside(const PolygonRecord& r, int64_t x, int64_t y) {
  // The box is inclusive, and so are the edge tests below: a point exactly on an edge counts as
  // inside.
  if (x < r.xMin || x > r.xMax || y < r.yMin || y > r.yMax) return 0;
  bool applied = false;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    // An edge is tested only if it spans the point along one axis and the point lies on the same
    // side of its first corner as its second corner does along the other. In the square (0,0) to
    // (10,10), the point (5,5) is tested against the right and bottom edges only.
    const bool byX = r.xLow[i] <= x && x <= r.xHigh[i] && (y > r.cornerY[i]) == (r.cornerY[j] > r.cornerY[i]);
    const bool byY = r.yLow[i] <= y && y <= r.yHigh[i] && (x > r.cornerX[i]) == (r.cornerX[j] > r.cornerX[i]);
    if (!byX && !byY) continue;
    if (static_cast<int64_t>(r.a[i]) * x + static_cast<int64_t>(r.b[i]) * y < r.k[i]) return 0;
    applied = true;
  }
  if (applied) {
    // The exact corners of a blocking polygon count as outside, though the rest of its edge is
    // inside.
    if (r.type == POLY_BLOCKING)
      for (int i = 0; i < 4; ++i)
        if (x == r.cornerX[i] && y == r.cornerY[i]) return 0;
    return 1;
  }
  // No edge applied to the point, so the corners decide: two must lie strictly to its left and two
  // strictly above it.
  int left = 0, above = 0;
  for (int i = 0; i < 4; ++i) {
    left += r.cornerX[i] < x;
    above += r.cornerY[i] < y;
  }
  return left == 2 && above == 2;
}

// Path and tag polygons: a point inside, from the corner averages.
void BuildCentre(PolygonRecord& r) {
  // The average of the corners can fall outside a polygon with a dent, hence the search below. The
  // result is kept without the offset, which PolyCentreX and PolyCentreY add.
  int32_t sx = 0, sy = 0;
  for (int i = 0; i < 4; ++i) {
    sx += r.cornerX[i];
    sy += r.cornerY[i];
  }
  r.centreX = sx / 4;
  r.centreY = sy / 4;
  if (Inside(r, r.centreX, r.centreY)) return;
  // Both start just beyond the box, on the wrong sides of each other, so a column with no inside
  // point leaves top greater than bottom.
  int32_t top = r.yMax + 1, bottom = r.yMin - 1;
  for (int32_t y = r.yMin; y <= r.yMax; ++y)
    if (Inside(r, r.centreX, y)) {
      top = y;
      break;
    }
  for (int32_t y = r.yMax; y >= r.yMin; --y)
    if (Inside(r, r.centreX, y)) {
      bottom = y;
      break;
    }
  if (top <= bottom) {
    // Halfway between the first and last inside rows of the column: rows 20 and 31 give 25.
    r.centreY = (top + bottom) / 2;
  } else {
    // No inside point on that column: the first corner will do.
    r.centreX = r.cornerX[0];
    r.centreY = r.cornerY[0];
  }
}

// The node words are byte offsets into the scene's block. NodeWord and FindBestPoint index the
// arrays by node count alone, so their bounds are settled here, once. Three nodes need 12 bytes
// for each coordinate array and two segments. The sums are 64-bit and cannot wrap.
bool NodeArraysFit(const PolygonRecord& r, uint32_t blockBytes) {
  const int64_t n = r.word[PW_NODE_COUNT];
  if (n < 1 || n > 0xFFFF) return false;
  auto fits = [&](int64_t offset, int64_t bytes) { return offset >= 0 && offset % 4 == 0 && offset + bytes <= blockBytes; };
  return fits(r.word[PW_NODES_X], 4 * n) && fits(r.word[PW_NODES_Y], 4 * n) &&
         fits(r.word[PW_SEGMENTS], 4 * kNodeSegmentWords * (n - 1));
}

// False after a fatal error.
bool BuildRecord(int32_t index, const uint8_t* data, int restoring, uint32_t blockBytes) {
  // Takes the lowest free slot. As InitPolygons empties the table and builds in data order, the
  // handle equals the record's index in the data, which is what lets saved state be matched by
  // handle.
  int32_t h = -1;
  for (int32_t i = 0; i < g_maxPolys; ++i)
    if (!g_table[i]) {
      h = i;
      break;
    }
  if (h < 0) {
    FatalError(28, "Exceeded MaxPolys");
    return false;
  }
  PolygonRecord& r = g_pool[h];
  // Pool records are used again by later scenes, so old flags, tag text and neighbour links must
  // go first.
  r = PolygonRecord{};
  for (int w = 0; w < kPolygonWords; ++w) r.word[w] = static_cast<int32_t>(ReadU32(data + 4 * w));
  switch (r.word[PW_TYPE]) {
    case 0:
    case 1:
      // Data types 0 and 1 are both paths and differ only in the subtype; subtype 1 is a node
      // path, the kind NodePath accepts.
      r.type = POLY_PATH;
      r.subtype = r.word[PW_TYPE];
      break;
    case 2: r.type = POLY_BLOCKING; break;
    case 3:
      r.type = POLY_REFERRAL;
      r.subtype = r.word[PW_REFERRAL];
      break;
    case 4: r.type = POLY_EFFECT; break;
    case 5: r.type = POLY_TAG; break;
    default: FatalError(28, "Unknown polygon type"); return false;
  }
  if (r.type == POLY_PATH && r.subtype == 1 && !NodeArraysFit(r, blockBytes)) {
    CorruptData(g_data);
    return false;
  }
  r.dataIndex = index;
  for (int i = 0; i < 4; ++i) {
    r.cornerX[i] = static_cast<int16_t>(r.word[PW_CORNER_X + i]);
    r.cornerY[i] = static_cast<int16_t>(r.word[PW_CORNER_Y + i]);
  }
  r.id = r.word[PW_ID];
  // When restoring, the offsets in g_state are the saved ones and must not be replaced by those of
  // the data.
  if (!restoring) {
    g_state[h].xOffset = static_cast<int16_t>(r.word[PW_X_OFFSET]);
    g_state[h].yOffset = static_cast<int16_t>(r.word[PW_Y_OFFSET]);
  }
  // BuildCentre calls Inside, which needs the box and edges, so this has to come first.
  BuildGeometry(r);
  if (r.type == POLY_PATH || r.type == POLY_TAG) BuildCentre(r);
  // Entered in the table last, so a record that failed a check above is never reachable by handle.
  g_table[h] = &r;
  return true;
}

bool IsPath(const PolygonRecord* r) { return r && r->type == POLY_PATH; }

// Visits each pair of paths once and links it both ways. It needs all records in the table, since
// InPolygon looks them up by handle.
bool ComputeAdjacency() {
  for (int32_t a = 0; a < kMaxPolys; ++a) {
    PolygonRecord* ra = g_table[a];
    if (!IsPath(ra)) continue;
    for (int32_t b = a + 1; b < kMaxPolys; ++b) {
      PolygonRecord* rb = g_table[b];
      if (!IsPath(rb)) continue;
      if (ra->word[PW_LEVEL2] < ra->word[PW_LEVEL1] || rb->word[PW_LEVEL2] < rb->word[PW_LEVEL1]) {
        FatalError(27, "path level cock-up!");
        return false;
      }
      // Neighbours must have a level in common: 1 to 3 and 3 to 5 meet at 3, while 1 to 2 and 3 to
      // 4 do not.
      const int32_t low = std::max(ra->word[PW_LEVEL1], rb->word[PW_LEVEL1]);
      const int32_t high = std::min(ra->word[PW_LEVEL2], rb->word[PW_LEVEL2]);
      if (low > high) continue;
      // Counts corners of either path inside the other. A corner both have is counted twice, so
      // each match takes one off. Paths sharing a whole edge get 4 - 2 = 2 and are neighbours;
      // paths touching at one corner get 2 - 1 = 1 and are not.
      int shared = 0;
      for (int i = 0; i < 4; ++i) {
        shared += InPolygon(ra->cornerX[i], ra->cornerY[i], b);
        shared += InPolygon(rb->cornerX[i], rb->cornerY[i], a);
        for (int j = 0; j < 4; ++j) shared -= ra->cornerX[i] == rb->cornerX[j] && ra->cornerY[i] == rb->cornerY[j];
      }
      if (shared <= 1) continue;
      for (auto [from, to] : {std::pair{ra, rb}, std::pair{rb, ra}}) {
        // Links are filled from the front, so the first null ends the list.
        int slot = 0;
        while (slot < kAdjacentPaths && from->adjacent[slot]) ++slot;
        if (slot == kAdjacentPaths) {
          FatalError(27, "Number of adjacent paths limit - please tell Osric");
          return false;
        }
        from->adjacent[slot] = to;
      }
    }
  }
  return true;
}

// Splits the height into one band for each value from first at the top down to last, which must
// not be greater than first. With 10 to 7 over rows 100 to 139, the four bands are 39 / 4 = 9 rows
// high: row 109 gives 9, and row 139 would be band 4 but is held to band 3 and gives 7. Rows above
// or below the polygon get the nearest end value.
int32_t Band(const PolygonRecord& r, int32_t y, int32_t first, int32_t last) {
  // A polygon fewer rows high than its bands has bands of one row.
  const int32_t k = first - last + 1;
  int32_t h = (r.yMax - r.yMin) / k;
  if (h < 1) h = 1;
  int64_t band = (static_cast<int64_t>(y) - r.yMin) / h;
  if (band < 0) band = 0;
  if (band > k - 1) band = k - 1;
  return first - static_cast<int32_t>(band);
}

// Locks the memory again for each word, so no pointer is kept from one read to the next. A failed
// lock reads as 0.
int32_t NodeWord(const PolygonRecord& r, int array, int32_t i) {
  const uint8_t* p = LockMem(g_data + static_cast<uint32_t>(r.word[array]));
  return p ? static_cast<int32_t>(ReadU32(p + 4 * i)) : 0;
}
int32_t NodeX(const PolygonRecord& r, int32_t i) { return NodeWord(r, PW_NODES_X, i); }
int32_t NodeY(const PolygonRecord& r, int32_t i) { return NodeWord(r, PW_NODES_Y, i); }

// In 64 bits, so the difference of two 32-bit coordinates cannot overflow.
int64_t Manhattan(int64_t x0, int64_t y0, int64_t x1, int64_t y1) { return std::llabs(x0 - x1) + std::llabs(y0 - y1); }

// A node path's record, or a fatal error.
PolygonRecord* NodePath(int32_t h, int tag) {
  PolygonRecord* r = Rec(h, tag);
  // A path that is switched off has another type value and fails this test as well.
  if (r && (r->type != POLY_PATH || r->subtype != 1)) {
    FatalError(27, "GetNpathNode() must be given a node path!");
    return nullptr;
  }
  return r;
}

// Types must match exactly, so a switched-off polygon is found only under its type plus
// POLY_SWITCHED_OFF. With duplicate IDs the lowest handle wins.
int32_t FindLive(int32_t type, int32_t id) {
  for (int32_t h = 0; h < kPolygonHandles; ++h)
    if (g_table[h] && g_table[h]->type == type && g_table[h]->id == id) return h;
  return -1;
}

// By type and ID, for tags also switched off.
int32_t FindForMove(int32_t type, int32_t id) {
  int32_t h = FindPolygon(type, id);
  if (h < 0 && type == POLY_TAG) h = FindPolygon(POLY_TAG + POLY_SWITCHED_OFF, id);
  // Only handles below kMaxPolys have an entry in g_state to move.
  return h < kMaxPolys ? h : -1;
}

}  // namespace

void SetMaxPolys(int32_t n) {
  if (n > kMaxPolys) {
    FatalError(27, "Max polys is too much!");
    return;
  }
  // A negative number counts as 0, which leaves no slot, so the first record then stops with fatal
  // 28. The new limit reaches the pool at the next InitPolygons.
  g_maxPolys = n < 0 ? 0 : n;
}

// Order matters: table, pool, state, records, adjacency, and only then switches or start events.
// With restoring set, g_state must already hold the saved state.
void InitPolygons(DataHandle data, int32_t count, int restoring) {
  std::memset(g_table, 0, sizeof g_table);
  g_data = data;
  g_count = 0;
  // A pool from an earlier memory pool, or too small for a larger MaxPolys, is made anew.
  if (g_pool && (g_poolOf != PoolGeneration() || g_poolRecords < g_maxPolys)) g_pool = nullptr;
  if (!g_pool && g_maxPolys > 0) {
    g_pool = static_cast<PolygonRecord*>(AllocateRecords(static_cast<uint32_t>(g_maxPolys) * sizeof(PolygonRecord)));
    if (!g_pool) {
      FatalError(7, "polygons");
      return;
    }
    g_poolOf = PoolGeneration();
    g_poolRecords = g_maxPolys;
  }
  // A new scene starts with everything switched on; BuildRecord then fills in the offsets from the
  // data.
  if (!restoring) std::memset(g_state, 0, sizeof g_state);
  if (count <= 0) return;
  if (count > kMaxPolys) count = kMaxPolys + 1;  // the record past the limit stops it
  const uint8_t* block = LockedWords(data, static_cast<uint32_t>(count) * (kPolygonRecordBytes / 4));
  if (!block) return;
  const uint32_t blockBytes = LockedLength(data);
  for (int32_t i = 0; i < count; ++i) {
    // A node path's arrays may name any part of the block: fetch the block again each time.
    block = LockMem(data);
    if (!BuildRecord(i, block + kPolygonRecordBytes * i, restoring, blockBytes)) {
      std::memset(g_table, 0, sizeof g_table);
      return;
    }
    g_count = i + 1;
  }
  if (!ComputeAdjacency()) return;
  if (restoring) {
    // Types change only after the adjacency pass, which accepts plain POLY_PATH alone. A path that
    // is off thus keeps its links, and EnablePolygon need not work them out again.
    for (int32_t h = 0; h < g_count; ++h)
      if (g_state[h].disabled) g_table[h]->type += POLY_SWITCHED_OFF;
    return;
  }
  // Start events wait until all polygons and links exist, and go from the highest handle down. A
  // restored scene returns above and raises none.
  for (int32_t h = g_count - 1; h >= 0; --h)
    if (g_table[h]->type == POLY_TAG) RaiseEvent(h, EVENT_START);
}

// The pool and g_state stay as they are; InitPolygons reuses the first and clears the second
// unless it restores.
void ClearPolygons() {
  std::memset(g_table, 0, sizeof g_table);
  g_count = 0;
  ClearRouteSearch();
}

int32_t PolygonCount() { return g_count; }

// Compares addresses, so the record must be one from the table and not a copy.
int32_t PolygonIndex(const PolygonRecord* record) {
  for (int32_t h = 0; h < kPolygonHandles; ++h)
    if (g_table[h] == record) return h;
  FatalError(27, "PolygonIndex(): Polygon not found");
  return -1;
}

// Unlike Rec, this gives null without a fatal error, and it accepts the temporary polygon.
const PolygonRecord* PolygonAt(int32_t handle) {
  return handle >= 0 && handle < kPolygonHandles ? g_table[handle] : nullptr;
}

int InPolygon(int32_t x, int32_t y, int32_t handle) {
  if (handle < 0 || handle >= kPolygonHandles) {
    OutOfRange("1");
    return 0;
  }
  const PolygonRecord* r = g_table[handle];
  if (!r) {
    FatalError(27, "Testing whether in a NULL polygon!");
    return 0;
  }
  // The point is moved back by the offset instead of the corners forward. With corners at x 100 to
  // 150 and an offset of 20, x = 165 is tested as 145 and is inside.
  return Inside(*r, static_cast<int64_t>(x) - XOffset(handle), static_cast<int64_t>(y) - YOffset(handle));
}

// Where polygons overlap, the lowest handle wins. Switched-off ones have another type value and
// are passed over.
int32_t InPolygonOfType(int32_t x, int32_t y, int32_t type) {
  for (int32_t h = 0; h < kPolygonHandles; ++h) {
    const PolygonRecord* r = g_table[h];
    if (r && r->type == type && Inside(*r, static_cast<int64_t>(x) - XOffset(h), static_cast<int64_t>(y) - YOffset(h)))
      return h;
  }
  return -1;
}

int32_t PolygonType(int32_t handle) {
  // Rec would refuse the temporary polygon, so it is answered first.
  if (handle == kTempPolygon && g_table[kTempPolygon]) return g_temp.type;
  const PolygonRecord* r = Rec(handle, 2);
  return r ? r->type : 0;
}
int32_t PolygonSubtype(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 3);
  return r ? r->subtype : 0;
}
int32_t PolyCentreX(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 5);
  return r ? r->centreX + XOffset(handle) : 0;
}
int32_t PolyCentreY(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 6);
  return r ? r->centreY + YOffset(handle) : 0;
}
// The corner as stored, in the polygon's own coordinates. The number wraps, so 4 means corner 0.
int32_t PolyCornerX(int32_t handle, int corner) {
  const PolygonRecord* r = Rec(handle, 7);
  return r ? r->cornerX[corner & 3] : 0;
}
int32_t PolyCornerY(int32_t handle, int corner) {
  const PolygonRecord* r = Rec(handle, 8);
  return r ? r->cornerY[corner & 3] : 0;
}
int IsPolyCorner(int32_t handle, int32_t x, int32_t y) {
  const PolygonRecord* r = Rec(handle, 9);
  if (!r) return 0;
  for (int i = 0; i < 4; ++i)
    if (r->cornerX[i] == x && r->cornerY[i] == y) return 1;
  return 0;
}

// The outputs are zeroed first, so a refused handle still leaves them defined.
void GetPolyNode(int32_t handle, int32_t* x, int32_t* y) {
  *x = *y = 0;
  const PolygonRecord* r = Rec(handle, 0, "GetPolyNode(): Out of range polygon handle");
  if (!r) return;
  *x = r->word[PW_NODE_X] + XOffset(handle);
  *y = r->word[PW_NODE_Y] + YOffset(handle);
}

int32_t GetPolyFilm(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 0, "GetPolyFilm(): Out of range polygon handle");
  return r ? r->word[PW_FILM] : 0;
}

void GetPolyTag(int32_t handle, int32_t* text, int32_t* x, int32_t* y) {
  *text = *x = *y = 0;
  const PolygonRecord* r = Rec(handle, 0, "GetPolyTag(): Out of range polygon handle");
  if (!r) return;
  // A tag that is switched off is refused here, while GetTagPolyId accepts it.
  if (r->type != POLY_TAG) {
    FatalError(27, "GetPolyTag(): Not a tag polygon");
    return;
  }
  *x = r->word[PW_TAG_X] + XOffset(handle);
  *y = r->word[PW_TAG_Y] + YOffset(handle);
  *text = r->word[PW_TAG_TEXT];
}

int32_t GetTagPolyId(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 0, "Out of range polygon handle (GetTagPolyId()");
  if (!r) return 0;
  if (r->type != POLY_TAG && r->type != POLY_TAG + POLY_SWITCHED_OFF) {
    FatalError(27, "This is not a tag polygon!");
    return 0;
  }
  return r->id;
}

// Middle of the bounding box and its lowest row, which need not be a point of the polygon. A box
// from 100 to 151 gives x = 125.
void GetPolyMidBottom(int32_t handle, int32_t* x, int32_t* y) {
  *x = *y = 0;
  const PolygonRecord* r = Rec(handle, 0, "Out of range polygon handle (GetPolyMidBottom()");
  if (!r) return;
  *x = (r->xMin + r->xMax) / 2 + XOffset(handle);
  *y = r->yMax + YOffset(handle);
}

DataHandle PolyCode(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 10);
  return r ? static_cast<DataHandle>(r->word[PW_CODE]) : 0;
}

int32_t PolyDirectionLimit(int32_t handle) {
  // -1 stands for no polygon and gets a default instead of a fatal error, as in PolyScale and
  // PolyBrightness.
  if (handle == -1) return 1;
  const PolygonRecord* r = Rec(handle, 11);
  return r ? r->word[PW_DIRECTION_LIMIT] : 1;
}
int32_t PolyZFactor(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 12);
  return r ? r->word[PW_Z_FACTOR] : 0;
}
int32_t NodeCount(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 13);
  return r ? r->word[PW_NODE_COUNT] : 0;
}

void GetNpathNode(int32_t handle, int32_t node, int32_t* x, int32_t* y) {
  *x = *y = 0;
  const PolygonRecord* r = NodePath(handle, 14);
  if (!r) return;
  const int32_t n = r->word[PW_NODE_COUNT];
  // One past the end is taken as the last node: with 5 nodes, 5 becomes 4, while 6 is a fatal
  // error.
  if (node == n) node = n - 1;
  if (node < 0 || node >= n) {
    OutOfRange("15");
    return;
  }
  *x = NodeX(*r, node);
  *y = NodeY(*r, node);
}

int32_t NearestNode(int32_t handle, int32_t x, int32_t y) {
  const PolygonRecord* r = NodePath(handle, 16);
  if (!r) return 0;
  // Nodes 1000 or more away are not considered; if none is nearer, the answer is node 0. On a tie
  // the earlier node stays.
  int64_t best = 1000;
  int32_t found = 0;
  for (int32_t i = 0; i < r->word[PW_NODE_COUNT]; ++i) {
    const int64_t d = Manhattan(x, y, NodeX(*r, i), NodeY(*r, i));
    if (d < best) {
      best = d;
      found = i;
    }
  }
  return found;
}

int32_t NearerEnd(int32_t handle, int32_t x, int32_t y) {
  const PolygonRecord* r = NodePath(handle, 17);
  if (!r) return 0;
  const int32_t last = r->word[PW_NODE_COUNT] - 1;
  const int64_t toFirst = Manhattan(x, y, NodeX(*r, 0), NodeY(*r, 0));
  const int64_t toLast = Manhattan(x, y, NodeX(*r, last), NodeY(*r, last));
  // At equal distances the last node is chosen.
  return toFirst < toLast ? 0 : last;
}

// Gives the end node of the first path that lies nearer to either end of the other path, where a
// walk between them would join. A tie gives node 0.
int32_t NodePathEntry(int32_t handle, int32_t other) {
  const PolygonRecord* a = NodePath(handle, 18);
  const PolygonRecord* b = a ? NodePath(other, 19) : nullptr;
  if (!b) return 0;
  const int32_t la = a->word[PW_NODE_COUNT] - 1, lb = b->word[PW_NODE_COUNT] - 1;
  const int64_t fx = NodeX(*a, 0), fy = NodeY(*a, 0), lx = NodeX(*a, la), ly = NodeY(*a, la);
  const int64_t gx = NodeX(*b, 0), gy = NodeY(*b, 0), mx = NodeX(*b, lb), my = NodeY(*b, lb);
  const int64_t fromLast = std::min(Manhattan(lx, ly, gx, gy), Manhattan(lx, ly, mx, my));
  const int64_t fromFirst = std::min(Manhattan(fx, fy, gx, gy), Manhattan(fx, fy, mx, my));
  return fromLast < fromFirst ? la : 0;
}

// Moves the point in x and y to the nearest place on the node path: the foot of a perpendicular on
// a segment, or a node. The node output is then the segment's first node or the node itself.
void FindBestPoint(int32_t handle, int32_t* x, int32_t* y, int32_t* node) {
  const PolygonRecord* r = NodePath(handle, 20);
  if (!r) return;
  const int64_t px = *x, py = *y;
  int64_t best = 10000;
  int32_t bestSegment = -1;
  int64_t footX = 0, footY = 0;
  const int32_t n = r->word[PW_NODE_COUNT];
  for (int32_t i = 0; i + 1 < n; ++i) {
    int64_t w[kNodeSegmentWords];
    const uint8_t* s = LockMem(g_data + static_cast<uint32_t>(r->word[PW_SEGMENTS]) +
                               static_cast<uint32_t>(4 * kNodeSegmentWords * i));
    if (!s) return;
    for (int k = 0; k < kNodeSegmentWords; ++k) w[k] = static_cast<int32_t>(ReadU32(s + 4 * k));
    // With both line factors zero the segment has no direction and no foot can be found on it.
    if (w[0] == 0 && w[1] == 0) continue;
    // Both divisors: a segment of either 0 is no line.
    if (w[5] == 0 || w[6] == 0) {
      FatalError(27, "FindBestPoint(): Geometry cock-up");
      return;
    }
    // Foot of the perpendicular from ready-made products of the line w[0]*x + w[1]*y + w[2] = 0.
    // For the line y = 50 stored as 0, 1, -50, 0, 1, 1, 1, 0, 0, -50, the point (30,60) gives the
    // foot (30,50) and a distance of 10.
    const int64_t fx = (px * w[4] - py * w[7] - w[8]) / w[5];
    const int64_t fy = (py * w[3] - px * w[7] - w[9]) / w[5];
    const int64_t ax = NodeX(*r, i), bx = NodeX(*r, i + 1), ay = NodeY(*r, i), by = NodeY(*r, i + 1);
    // Drops a foot that lies beyond both ends on the same side. A difference of zero passes, so a
    // foot exactly on a node still counts.
    if ((fx - ax < 0 && fx - bx < 0) || (fx - ax > 0 && fx - bx > 0)) continue;
    if ((fy - ay < 0 && fy - by < 0) || (fy - ay > 0 && fy - by > 0)) continue;
    const int64_t d = std::llabs(w[0] * px + w[1] * py + w[2]) / std::llabs(w[6]);
    if (d < best) {
      best = d;
      bestSegment = i;
      footX = fx;
      footY = fy;
    }
  }
  // x and y still hold the caller's point here; they are overwritten only below.
  const int32_t nearest = NearestNode(handle, *x, *y);
  const int64_t nx = NodeX(*r, nearest), ny = NodeY(*r, nearest);
  // The node must be strictly closer, and its distance is the sum of both axes while the foot's is
  // straight: a node 3 across and 4 down counts as 7 and loses to a foot at 5.
  if (Manhattan(px, py, nx, ny) < best) {
    *x = static_cast<int32_t>(nx);
    *y = static_cast<int32_t>(ny);
    *node = nearest;
  } else if (bestSegment < 0) {
    // Reached only if no segment gave a foot within 10000 and the nearest node is no closer than
    // that.
    FatalError(27, "FindBestPoint(): No nearest point(!)");
    return;
  } else {
    *x = static_cast<int32_t>(footX);
    *y = static_cast<int32_t>(footY);
    *node = bestSegment;
  }
  if (!InPolygon(*x, *y, handle)) FatalError(27, "FindBestPoint(): Nearest point is not in polygon(!)");
}

// Looks for a corner of one polygon that lies inside the other, nearest to the given point, and
// moves the point there. The returned number is the corner's index, without saying whose corner it
// is.
int NearestCorner(int32_t* x, int32_t* y, int32_t a, int32_t b) {
  const PolygonRecord* ra = Rec(a, 21);
  const PolygonRecord* rb = ra ? Rec(b, 22) : nullptr;
  if (!rb) return 0;
  int64_t best = 1000;
  int chosen = -1;
  int32_t cx = 0, cy = 0;
  auto take = [&](const PolygonRecord* from, int32_t inside) {
    for (int i = 0; i < 4; ++i) {
      const int32_t qx = from->cornerX[i], qy = from->cornerY[i];
      if (!InPolygon(qx, qy, inside)) continue;
      const int64_t d = Manhattan(*x, *y, qx, qy);
      if (d >= best) continue;
      chosen = i;
      cx = qx;
      cy = qy;
      // A corner the point stands on is taken only until a later one qualifies.
      if (d >= 5) best = d;
    }
  };
  take(ra, b);
  // best is still 1000 if a corner of the first polygon was taken only because the point stands on
  // it, so the second polygon's corners get a chance to replace it.
  if (best == 1000) take(rb, a);
  if (chosen < 0) {
    FatalError(28, "NearestCorner() failure");
    return 0;
  }
  *x = cx;
  *y = cy;
  return chosen;
}

int PathsAdjacent(int32_t a, int32_t b) {
  const PolygonRecord* ra = Rec(a, 4);
  const PolygonRecord* rb = ra ? Rec(b, 500) : nullptr;
  if (!rb) return 0;
  // A path counts as its own neighbour, though ComputeAdjacency never links it to itself.
  if (a == b) return 1;
  for (const PolygonRecord* n : ra->adjacent)
    if (n == rb) return 1;
  return 0;
}

int32_t FirstPathPoly() {
  for (int32_t h = 0; h < kMaxPolys; ++h)
    if (g_table[h] && g_table[h]->type == POLY_PATH) return h;
  FatalError(28, "FirstPathPoly() - no PATH polygons!");
  return -1;
}

int32_t ValidPoly(int32_t handle) {
  return handle >= 0 && handle < kPolygonHandles && g_table[handle] ? handle : -1;
}

int32_t PolyScale(int32_t handle, int32_t y) {
  if (handle == -1) return 1;
  const PolygonRecord* r = Rec(handle, 23);
  if (!r) return 1;
  const int32_t s1 = r->word[PW_SCALE1], s2 = r->word[PW_SCALE2];
  // A second scale of 0 means one scale for the whole polygon, not a range down to 0.
  if (s2 == 0) return s1;
  if (s1 < s2) {
    FatalError(27, "scale1 less than scale2!");
    return s1;
  }
  return Band(*r, y, s1, s2);
}

int32_t PolyBrightness(int32_t handle, int32_t y) {
  if (handle == -1) return 10;
  const PolygonRecord* r = Rec(handle, 24);
  if (!r) return 10;
  const int32_t b1 = r->word[PW_BRIGHT1], b2 = r->word[PW_BRIGHT2];
  // Here 0 is an ordinary end value: 10 and 0 give eleven bands.
  if (b1 == b2) return b1;
  if (b1 < b2) {
    FatalError(27, "bright1 less than bright2!");
    return b1;
  }
  return Band(*r, y, b1, b2);
}

int32_t FindPolygon(int32_t type, int32_t id) { return FindLive(type, id); }

int32_t DisablePolygon(int32_t type, int32_t id) {
  if (type == POLY_TAG) {
    int32_t h = FindPolygon(POLY_TAG, id);
    if (h >= 0 && h < kMaxPolys) {
      // The type is what searches see, and the state entry is what gets saved, so both change
      // together.
      g_table[h]->type = POLY_TAG + POLY_SWITCHED_OFF;
      // Forgets that the cursor was on the tag. The watcher skips it while it is off, and once it
      // is on again a cursor over it counts as newly arrived.
      g_table[h]->flags = 0;
      g_state[h].disabled = 1;
    } else {
      // A tag already off still gets its hidden event and returns its handle. Other types return
      // -1 in that case and raise no event.
      h = FindPolygon(POLY_TAG + POLY_SWITCHED_OFF, id);
    }
    if (h < 0 || h >= kMaxPolys) return -1;
    RaiseEvent(h, EVENT_HIDDEN);
    GiveWayOnce();
    return h;
  }
  const int32_t h = FindPolygon(type, id);
  if (h < 0 || h >= kMaxPolys) return -1;
  g_table[h]->type = type + POLY_SWITCHED_OFF;
  g_state[h].disabled = 1;
  return h;
}

int32_t EnablePolygon(int32_t type, int32_t id) {
  if (type == POLY_TAG) {
    int32_t h = FindPolygon(POLY_TAG + POLY_SWITCHED_OFF, id);
    if (h >= 0 && h < kMaxPolys) {
      g_table[h]->type = POLY_TAG;
      g_state[h].disabled = 0;
    } else {
      // As in DisablePolygon, a tag already on still gets its event.
      h = FindPolygon(POLY_TAG, id);
    }
    if (h < 0 || h >= kMaxPolys) return -1;
    RaiseEvent(h, EVENT_SHOWN);
    GiveWayOnce();
    return h;
  }
  const int32_t h = FindPolygon(type + POLY_SWITCHED_OFF, id);
  if (h < 0 || h >= kMaxPolys) return -1;
  g_table[h]->type = type;
  g_state[h].disabled = 0;
  return h;
}

int32_t TagPolygonById(int32_t id) {
  int32_t h = FindPolygon(POLY_TAG, id);
  if (h < 0) h = FindPolygon(POLY_TAG + POLY_SWITCHED_OFF, id);
  if (h < 0) FatalError(27, "This seems to be a non-existant tag!");
  return h;
}

int TagPolygonExists(int32_t id) {
  return FindPolygon(POLY_TAG, id) >= 0 || FindPolygon(POLY_TAG + POLY_SWITCHED_OFF, id) >= 0;
}

void MovePolygon(int32_t type, int32_t id, int32_t dx, int32_t dy) {
  const int32_t h = FindForMove(type, id);
  if (h < 0) return;
  // Adds to the current offset, whereas SetPolygonOffset replaces it. The sum is cut to 16 bits,
  // the size kept in the saved state.
  g_state[h].xOffset = static_cast<int16_t>(g_state[h].xOffset + dx);
  g_state[h].yOffset = static_cast<int16_t>(g_state[h].yOffset + dy);
}

void SetPolygonOffset(int32_t type, int32_t id, int32_t x, int32_t y) {
  const int32_t h = FindForMove(type, id);
  if (h < 0) return;
  g_state[h].xOffset = static_cast<int16_t>(x);
  g_state[h].yOffset = static_cast<int16_t>(y);
}

void SetPolyPointed(int32_t handle, int flag) {
  if (PolygonRecord* r = Rec(handle, 25)) r->flags = flag ? r->flags | FLAG_POINTED : r->flags & ~FLAG_POINTED;
}
int PolyIsPointed(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 26);
  return r && (r->flags & FLAG_POINTED);
}

// The text and the flag are independent: switching the text off also clears its value, while
// FLAG_TAG_FLAG follows its own argument.
void SetPolyTagText(int32_t handle, int on, int flag, int32_t text) {
  PolygonRecord* r = Rec(handle, 27);
  if (!r) return;
  if (on) {
    r->flags |= FLAG_TAG_TEXT;
    r->tagText = text;
  } else {
    r->flags &= ~FLAG_TAG_TEXT;
    r->tagText = 0;
  }
  r->flags = flag ? r->flags | FLAG_TAG_FLAG : r->flags & ~FLAG_TAG_FLAG;
}
int PolyHasTagText(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 28);
  return r && (r->flags & FLAG_TAG_TEXT);
}
int PolyTagFlag(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 29);
  return r && (r->flags & FLAG_TAG_FLAG);
}
int32_t PolyTagText(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 30);
  return r ? r->tagText : 0;
}

void SavePolygonState(uint8_t* destination) {
  for (int i = 0; i < kMaxPolys; ++i) {
    uint8_t* p = destination + 8 * i;
    PutU32(p, static_cast<uint32_t>(g_state[i].disabled));
    // The x offset goes in the low half and y in the high half: -2 and 3 give 0x0003FFFE. All
    // kMaxPolys slots are written, used or not, so the size is fixed at 8 bytes a slot.
    PutU32(p + 4, static_cast<uint16_t>(g_state[i].xOffset) | static_cast<uint32_t>(static_cast<uint16_t>(g_state[i].yOffset)) << 16);
  }
}

// Fills g_state only. The switches reach the polygons' types when InitPolygons next runs with
// restoring set.
void RestorePolygonState(const uint8_t* source) {
  for (int i = 0; i < kMaxPolys; ++i) {
    const uint8_t* p = source + 8 * i;
    g_state[i].disabled = ReadU32(p) ? 1 : 0;
    g_state[i].xOffset = static_cast<int16_t>(ReadU16(p + 4));
    g_state[i].yOffset = static_cast<int16_t>(ReadU16(p + 6));
  }
}

void SetPolyVisited(int32_t handle, int32_t visited) {
  if (PolygonRecord* r = Rec(handle, 31)) r->visited = visited;
}
int32_t PolyVisited(int32_t handle) {
  const PolygonRecord* r = Rec(handle, 32);
  return r ? r->visited : 0;
}

void SetTempPolygon(const int32_t cornerX[4], const int32_t cornerY[4]) {
  g_temp = PolygonRecord{};
  g_temp.type = 0;
  g_temp.dataIndex = -1;
  for (int i = 0; i < 4; ++i) {
    g_temp.cornerX[i] = static_cast<int16_t>(cornerX[i]);
    g_temp.cornerY[i] = static_cast<int16_t>(cornerY[i]);
  }
  BuildGeometry(g_temp);
  // There is one temporary polygon, replaced by each call and dropped when InitPolygons or
  // ClearPolygons empties the table. InPolygon and PolygonAt accept its handle.
  g_table[kTempPolygon] = &g_temp;
}

// Compares the cursor with the flag kept from the last round, so each arrival and each departure
// raises one event and a resting cursor raises none.
void PolygonWatcher() {
  ProcessRecord* self = CurrentProcess();
  for (;;) {
    int x = 0, y = 0;
    GetCursorPosition(&x, &y, 1);
    for (int32_t h = 0; h < g_count && h < kMaxPolys; ++h) {
      PolygonRecord* r = g_table[h];
      if (!r || r->type != POLY_TAG) continue;
      const int inside = InPolygon(x, y, h);
      if ((r->flags & FLAG_POINTED) && !inside) {
        // The flag changes before the event is raised, and the tag text goes with it.
        r->flags &= ~(FLAG_POINTED | FLAG_TAG_TEXT);
        r->tagText = 0;
        RaiseEvent(h, EVENT_POINTED_OFF);
      } else if (!(r->flags & FLAG_POINTED) && inside) {
        r->flags |= FLAG_POINTED;
        RaiseEvent(h, EVENT_POINTED_ON);
      }
    }
    // Tagged actors follow the same rule as tags, with their flags kept by the actor calls; 0
    // starts and ends the list.
    for (int32_t a = NextTaggedActor(0); a; a = NextTaggedActor(a)) {
      const int inside = InTaggedActorArea(a, x, y);
      if (ActorIsPointed(a) && !inside) {
        SetActorPointed(a, 0);
        SetActorTagText(a, 0, 0, 0);
        ActorEvent(a, EVENT_POINTED_OFF, 0, 0);
      } else if (!ActorIsPointed(a) && inside) {
        SetActorPointed(a, 1);
        ActorEvent(a, EVENT_POINTED_ON, 0, 0);
      }
    }
    // The loop has no end, so this sleep is where each round hands control back to the other
    // processes.
    ProcessSleep(self, 1);
  }
}
