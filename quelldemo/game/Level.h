// A level's world: its sectors, sides, lines, wall segments, BSP leaves and nodes,
// the block grid, the sight table and the texture list, built at level start from
// the level's eleven resources and freed at its end.
//
// The resources hold 32-bit indexes; the records here are native, with pointers in
// place of the indexes, built beside the resources in pointer allocations. None of
// them points into a resource that is not held locked.
#pragma once

#include <cstdint>

#include "lib/Drawers.h"
#include "lib/Fixed.h"

struct Thing;
struct Line;

constexpr uint32_t kNoIndex = 0xFFFFFFFF;
constexpr uint32_t kSkyTexture = 0xFFFFFFFF;  // a ceiling texture index that draws sky
constexpr uint32_t kLevelResourceCount = 11;
constexpr uint32_t kLevelType = 1;

// The resources of a level, by their place after the level's base id.
enum LevelResource : uint32_t {
  kLevelThings = 0,
  kLevelLines = 1,
  kLevelSides = 2,
  kLevelVertices = 3,
  kLevelSegments = 4,
  kLevelLeaves = 5,
  kLevelSectors = 6,
  kLevelNodes = 7,
  kLevelSight = 8,
  kLevelBlockGrid = 9,
  kLevelTextures = 10,
};
uint32_t LevelBaseId(uint32_t level);  // level x 11 + 24

// Record sizes in the resources.
constexpr uint32_t kMapThingBytes = 16;
constexpr uint32_t kLineBytes = 28;
constexpr uint32_t kSideBytes = 24;
constexpr uint32_t kVertexBytes = 8;
constexpr uint32_t kSegmentBytes = 24;
constexpr uint32_t kLeafBytes = 8;
constexpr uint32_t kSectorBytes = 28;
constexpr uint32_t kNodeBytes = 56;
constexpr uint32_t kLeafChild = 0x8000;

// Line flags.
constexpr uint32_t kLineBlocks = 0x1;
constexpr uint32_t kLineBlocksMonsters = 0x2;
constexpr uint32_t kLineTwoSided = 0x4;
constexpr uint32_t kLineUpperUnpegged = 0x8;
constexpr uint32_t kLineLowerUnpegged = 0x10;
constexpr uint32_t kLineSecret = 0x20;
constexpr uint32_t kLineBlocksSound = 0x40;
constexpr uint32_t kLineNotOnMap = 0x80;
constexpr uint32_t kLineSeen = 0x100;

// Map thing kind word.
constexpr uint32_t kMapNumberMask = 0xFFFF;
constexpr uint32_t kDifficulty0Bit = 1u << 29;
constexpr uint32_t kDifficulty1Bit = 1u << 28;
constexpr uint32_t kDifficulty23Bit = 1u << 27;

struct MapThing {
  Fixed x, y;
  Angle angle;
  uint32_t kind;
};

struct Sector {
  Fixed floorHeight, ceilingHeight;
  uint32_t floorTexture, ceilingTexture;
  uint32_t lightLevel, special, tag;
  uint32_t noiseDepth;
  Thing* noiseSource;
  Fixed box[4];  // of its lines' vertices
  Fixed centreX, centreY;
  uint32_t checkStamp;
  Thing* thingList;
  uint32_t spriteFrame;  // the frame that last projected its things
  void* activeMover;  // the payload of the task moving it
  uint32_t lineCount;
  Line** lines;
};

struct Side {
  Fixed xOffset, yOffset;
  uint32_t upperTexture, lowerTexture, middleTexture;
  Sector* sector;
};

struct Line {
  Fixed x1, y1, x2, y2;
  uint32_t flags, special, tag;
  Side* frontSide;
  Side* backSide;  // none for a one-sided line
  Fixed box[4];
  Sector* frontSector;
  Sector* backSector;  // none for a one-sided line
  uint32_t checkStamp;
  uint32_t fineAngle;  // of the segment starting at the line's first vertex
};

struct WallSegment {
  Fixed x1, y1, x2, y2;
  Angle angle;
  Fixed offset;  // along the side, at the segment's first vertex
  Side* side;
  Line* line;
  Sector* frontSector;
  Sector* backSector;  // the other side's, when the line is two-sided
};

struct BspLeaf {
  Sector* sector;
  uint32_t segmentCount;
  WallSegment* firstSegment;
};

struct BspNode;
// A node's child: a node or a leaf.
struct BspChild {
  BspNode* node;
  BspLeaf* leaf;
};

struct BspNode {
  Fixed x, y, dx, dy;  // the partition
  Fixed box[2][4];     // of each child
  BspChild child[2];   // 0 on the front side
};

struct BlockGrid {
  Fixed originX, originY;
  uint32_t columns, rows;
  Line* const** cells;   // each cell's line list, ended by none
  Thing** thingLinks;    // each cell's first thing
  uint32_t* rowTable;    // row x columns
};

struct SightTable {
  const uint8_t* bits;  // looker sector x sector count + target sector
  uint32_t length;
};

// A texture's pixels in the two layouts the drawers read: as a wall (columns) and
// as a flat (rows).
struct TexturePixels {
  const uint8_t* wall;
  const uint8_t* flat;
};

struct Texture {
  uint32_t width, height;
  TextureLayout wallLayout, flatLayout;
  TexturePixels pixels;  // rewritten by an animation
};

struct AnimationFrame {
  TexturePixels pixels;
  uint32_t duration;  // ticks
};

struct TextureAnimation {
  uint32_t timeLeft;
  uint32_t currentFrame;
  Texture* texture;
  uint32_t frameCount;
  AnimationFrame* frames;
};

struct TextureList {
  uint32_t count;
  Texture** textures;
  uint32_t animationCount;
  TextureAnimation** animations;
};

// The loaded level.
struct LevelData {
  uint32_t sectorCount, sideCount, lineCount, segmentCount, leafCount, nodeCount;
  Sector* sectors;
  Side* sides;
  Line* lines;
  WallSegment* segments;
  BspLeaf* leaves;
  BspNode* nodes;
  BspNode* root;
  BlockGrid grid;
  SightTable sight;
  TextureList textures;
};
extern LevelData Level;

// Loads level n: checks every resource, builds the world and spawns its things. A
// bad level is a fatal library error naming the level and the resource.
void LoadLevel(uint32_t level);
void UnloadLevel();

Sector* SectorByIndex(uint32_t index);  // none when out of range
Line* LineByIndex(uint32_t index);
uint32_t SectorIndex(const Sector* sector);
BspLeaf* PointInLeaf(Fixed x, Fixed y);
