// The scene's polygons: four-cornered areas of the floor and hot spots. Path polygons
// bound where movers walk (with the scale, brightness and depth they take there), node
// paths force a walk along a line of nodes, blocking polygons are holes in the walking
// area, referral polygons send a click to a walkable point, effect polygons run code as
// movers walk in and out, and tag polygons are what the pointer points at. Handles are
// the places of the scene's polygon records; handle 256 is the one temporary polygon
// built around another mover.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr int32_t POLY_BLOCKING = 1;
constexpr int32_t POLY_EFFECT = 2;
constexpr int32_t POLY_PATH = 3;
constexpr int32_t POLY_REFERRAL = 4;
constexpr int32_t POLY_TAG = 5;
// A switched-off polygon has its type plus this.
constexpr int32_t POLY_SWITCHED_OFF = 5;

constexpr int kMaxPolys = 256;
constexpr int kPolygonHandles = 257;
constexpr int32_t kTempPolygon = 256;
constexpr int kPolygonRecordBytes = 128;
constexpr int kPolygonWords = 32;
constexpr int kNodeSegmentWords = 10;
constexpr int kAdjacentPaths = 6;
constexpr int kPolygonStateBytes = 2048;
constexpr int32_t PID_POLYGON_WATCHER = 32928;

// Words of a polygon's data record.
enum PolygonWord {
  PW_TYPE = 0,
  PW_CORNER_X = 1,
  PW_CORNER_Y = 5,
  PW_X_OFFSET = 9,
  PW_Y_OFFSET = 10,
  PW_ID = 11,
  PW_REFERRAL = 12,
  PW_TAG_X = 13,
  PW_TAG_Y = 14,
  PW_TAG_TEXT = 15,
  PW_NODE_X = 16,
  PW_NODE_Y = 17,
  PW_FILM = 18,
  PW_SCALE1 = 19,
  PW_SCALE2 = 20,
  PW_LEVEL1 = 21,
  PW_LEVEL2 = 22,
  PW_BRIGHT1 = 23,
  PW_BRIGHT2 = 24,
  PW_DIRECTION_LIMIT = 25,
  PW_Z_FACTOR = 26,
  PW_NODE_COUNT = 27,
  PW_NODES_X = 28,
  PW_NODES_Y = 29,
  PW_SEGMENTS = 30,
  PW_CODE = 31,
};

// A polygon's flags: pointed, a tag text set, the flag given with that text.
constexpr int32_t FLAG_POINTED = 1;
constexpr int32_t FLAG_TAG_TEXT = 2;
constexpr int32_t FLAG_TAG_FLAG = 4;

struct PolygonRecord {
  int32_t type;
  int32_t subtype;    // paths: 1 a node path; referrals: the direction
  int32_t dataIndex;  // -1 for the temporary polygon
  int16_t cornerX[4];
  int16_t cornerY[4];
  int32_t id;
  int32_t flags;  // 1 pointed, 2 tag text set, 4 the flag given with it
  int32_t tagText;
  int32_t visited;
  int16_t yMin, yMax, xMin, xMax;
  int16_t yLow[4], yHigh[4], xLow[4], xHigh[4];
  // Edge i: A x + B y >= K inside. K is worked out in 64 bits: corner products of
  // 16-bit values reach 2^31.
  int32_t a[4], b[4];
  int64_t k[4];
  int32_t centreX, centreY;
  PolygonRecord* adjacent[kAdjacentPaths];
  int32_t word[kPolygonWords];  // the data record, checked when it was built
};

void SetMaxPolys(int32_t n);
// Scene start: the records of the scene's polygon data; `restoring` keeps the state table.
void InitPolygons(DataHandle data, int32_t count, int restoring);
void ClearPolygons();
int32_t PolygonCount();

int32_t PolygonIndex(const PolygonRecord* record);
const PolygonRecord* PolygonAt(int32_t handle);
int InPolygon(int32_t x, int32_t y, int32_t handle);
int32_t InPolygonOfType(int32_t x, int32_t y, int32_t type);
int32_t PolygonType(int32_t handle);
int32_t PolygonSubtype(int32_t handle);
int32_t PolyCentreX(int32_t handle);
int32_t PolyCentreY(int32_t handle);
int32_t PolyCornerX(int32_t handle, int corner);
int32_t PolyCornerY(int32_t handle, int corner);
int IsPolyCorner(int32_t handle, int32_t x, int32_t y);
void GetPolyNode(int32_t handle, int32_t* x, int32_t* y);
int32_t GetPolyFilm(int32_t handle);
void GetPolyTag(int32_t handle, int32_t* text, int32_t* x, int32_t* y);
int32_t GetTagPolyId(int32_t handle);
void GetPolyMidBottom(int32_t handle, int32_t* x, int32_t* y);
DataHandle PolyCode(int32_t handle);
int32_t PolyDirectionLimit(int32_t handle);
int32_t PolyZFactor(int32_t handle);
int32_t NodeCount(int32_t handle);
void GetNpathNode(int32_t handle, int32_t node, int32_t* x, int32_t* y);
int32_t NearestNode(int32_t handle, int32_t x, int32_t y);
int32_t NearerEnd(int32_t handle, int32_t x, int32_t y);
int32_t NodePathEntry(int32_t handle, int32_t other);
void FindBestPoint(int32_t handle, int32_t* x, int32_t* y, int32_t* node);
int NearestCorner(int32_t* x, int32_t* y, int32_t a, int32_t b);
int PathsAdjacent(int32_t a, int32_t b);
int32_t FirstPathPoly();
int32_t ValidPoly(int32_t handle);
int32_t PolyScale(int32_t handle, int32_t y);
int32_t PolyBrightness(int32_t handle, int32_t y);
int32_t FindPolygon(int32_t type, int32_t id);
int32_t DisablePolygon(int32_t type, int32_t id);
int32_t EnablePolygon(int32_t type, int32_t id);
int32_t TagPolygonById(int32_t id);
int TagPolygonExists(int32_t id);
void MovePolygon(int32_t type, int32_t id, int32_t dx, int32_t dy);
void SetPolygonOffset(int32_t type, int32_t id, int32_t x, int32_t y);
void SetPolyPointed(int32_t handle, int flag);
int PolyIsPointed(int32_t handle);
void SetPolyTagText(int32_t handle, int on, int flag, int32_t text);
int PolyHasTagText(int32_t handle);
int PolyTagFlag(int32_t handle);
int32_t PolyTagText(int32_t handle);
void SavePolygonState(uint8_t* destination);
void RestorePolygonState(const uint8_t* source);
// The route search's marks on path polygons.
void SetPolyVisited(int32_t handle, int32_t visited);
int32_t PolyVisited(int32_t handle);
// The temporary polygon 256 from four playfield corners, clockwise from the top left.
void SetTempPolygon(const int32_t cornerX[4], const int32_t cornerY[4]);

// Body of the polygon watcher, the process that raises the pointing events of tag
// polygons and tagged actors.
void PolygonWatcher();
