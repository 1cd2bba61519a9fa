// The first-person view: the BSP walk front to back with the closed column ranges,
// the wall pieces it stores, their columns, the floors and ceilings as spans, the
// sky, and the per-size view tables. Sprites are in game/Sprites.h.
#pragma once

#include <cstdint>

#include "game/Level.h"
#include "lib/Fixed.h"

struct Thing;

// Drawn-wall flags.
constexpr uint32_t kWallMarkFloor = 0x1;
constexpr uint32_t kWallMarkCeiling = 0x2;
constexpr uint32_t kWallDrawPart1 = 0x4;
constexpr uint32_t kWallDrawPart2 = 0x8;
constexpr uint32_t kWallTopClip = 0x10;
constexpr uint32_t kWallBottomClip = 0x20;
constexpr uint32_t kWallSky = 0x40;
constexpr uint32_t kWallTopSilhouette = 0x80;
constexpr uint32_t kWallBottomSilhouette = 0x100;
constexpr uint32_t kWallSolidSilhouette = 0x200;
constexpr uint32_t kWallNoFloorTexture = 0x400;
constexpr uint32_t kWallUpperMissing = 0x800;
constexpr uint32_t kWallLowerMissing = 0x1000;

constexpr int kMaxSolidRanges = 64;
constexpr uint32_t kPlaneEmpty = 0x01DF0000;  // top 479, bottom 0
constexpr uint32_t kFramePoolBytes = 1u << 20;

struct WallPart {
  Fixed top, bottom, textureTop;  // relative to the eye
  const Texture* texture;
};

struct DrawnWall {
  int first, last;
  const Texture* floorFlat;
  const Texture* ceilingFlat;
  uint32_t flags;
  WallPart part[2];
  Fixed floorHeight, ceilingHeight, bottomClipHeight, topClipHeight;
  Fixed scaleFirst, scaleLast, minScale, maxScale, scaleStep;
  int16_t* topSilhouette;     // [x - first]
  int16_t* bottomSilhouette;  // [x - first]
  Angle textureAngle;
  Fixed textureOffset, distance;
  uint32_t light;
  const WallSegment* segment;
  DrawnWall* next;
  DrawnWall* previous;
};

struct PlaneRecord {
  uint32_t column[641];  // top << 16 | bottom
  Fixed height;
  const Texture* flat;
  uint32_t light;
  int first, last;
  PlaneRecord* next;
};

struct SolidRange {
  int first, last;
};

// The view tables of the current size.
extern int ViewWidth, ViewHeight, ViewLeft, ViewTop;
// The frame being drawn.
extern Fixed ViewX, ViewY, ViewZ;
extern Angle ViewAngle;
extern Fixed ViewSine, ViewCosine;
extern int32_t ExtraLight;
extern int CentreY;
extern uint32_t FrameCount;
extern DrawnWall* FirstWall;
extern DrawnWall* LastWall;
extern PlaneRecord* FirstPlane;
extern SolidRange SolidRanges[kMaxSolidRanges];
extern int SolidRangeCount;

void SetViewSize();  // for ViewSize
void BuildTranslucencyTable();
void RenderView();
void BuildViewLights();  // the light tables of the size, from LightTables
// The level's sky: its first 512 x 512 texture; none when it has none.
const Texture* SkyTexture();

// Pieces the sprites and the tests use.
const uint8_t* WallLightTable(uint32_t light, Fixed scale);
void* FrameAlloc(uint32_t bytes);  // none when the frame's pool is used up
int AngleToColumn(Angle relative);  // for a relative angle within the field of view
Angle ColumnAngle(int x);           // relative to the view direction, x 0..W
Fixed FineTangent(uint32_t index);  // 4,096 entries for half a turn
