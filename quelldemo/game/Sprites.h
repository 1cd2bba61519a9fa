// Things drawn as sprites: projected while the BSP walk visits their sectors, sorted
// far to near and drawn column by column behind the walls' silhouettes.
//
// Sprite resource (type 1): u32 frame entries from its start, by frame number. An
// entry's bits 0-29 are the offset of a frame image or, with bit 30, of a table of
// 8 rotation entries of the same form; bit 31 is a flag. Frame image: i16 width,
// height, left offset, top offset, then width u16 column offsets from the image
// (0: empty). A column is posts of u8 top row, u8 length, u16 pixel offset from the
// image; a top row of 255 ends it.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct Sector;
struct Thing;

constexpr uint32_t kMaxSprites = 256;
constexpr uint32_t kFirstFallbackSprite = 208;
constexpr uint32_t kFallbackSpriteResource = 149;
constexpr uint32_t kSpriteTranslucent = 0x8000;
constexpr uint32_t kSpriteEntryFlag = 0x4000;

struct SpriteRecord {
  int32_t x1, x2;  // x2 exclusive
  int32_t topRow;
  Fixed columnStep, scale, rowStep, startColumn;
  uint32_t resource, imageOffset;
  uint32_t flags;  // light in bits 0-7
  const Thing* thing;
};

extern SpriteRecord* Sprites[kMaxSprites];
extern uint32_t SpriteCount;

void ResetSprites();
void AddSectorSprites(Sector* sector);
void ProjectSprite(const Thing* thing);
void DrawSprites();
void DrawSprite(const SpriteRecord& record);
// Sorts n distinct keys; the result is keys or scratch.
uint32_t* MergeSortKeys(uint32_t* scratch, uint32_t* keys, uint32_t n);
void MergeRuns(const uint32_t* a, uint32_t lengthA, const uint32_t* b, uint32_t lengthB, uint32_t* out);
