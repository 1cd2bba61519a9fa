// Chunks: the game data inside a data file is a chain of tagged records, each an
// identifier, the offset of the next record from the chain's first byte (0 for the
// last), and data whose length the identifier implies. File 0 and file 1 hold the
// master data the whole game needs from the start.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr uint32_t CHUNK_PROCESSES = 0x3334000E;
constexpr uint32_t CHUNK_SCENE = 0x3334000F;
constexpr uint32_t CHUNK_TOTAL_ACTORS = 0x33340010;
constexpr uint32_t CHUNK_TOTAL_GLOBALS = 0x33340011;
constexpr uint32_t CHUNK_TOTAL_OBJECTS = 0x33340012;
constexpr uint32_t CHUNK_OBJECTS = 0x33340013;
constexpr uint32_t CHUNK_TOTAL_POLY = 0x33340016;
constexpr uint32_t CHUNK_NUM_PROCESSES = 0x33340017;
constexpr uint32_t CHUNK_GLOBAL_CODE = 0x33340018;
constexpr uint32_t CHUNK_CDPLAY_FILENUM = 0x33340019;
constexpr uint32_t CHUNK_CDPLAY_HANDLE = 0x3334001A;
constexpr uint32_t CHUNK_CDPLAY_FILENAME = 0x3334001B;
constexpr uint32_t CHUNK_MUSIC_FILENAME = 0x3334001C;

constexpr int kChunkHeaderSize = 8;
constexpr DataHandle kMasterChain = 0;         // file 0
constexpr DataHandle kObjectsChain = 0x800000;  // file 1

constexpr int32_t kMaxActors = 2000;
constexpr int32_t kMaxGlobals = 2000;
constexpr int32_t kMaxObjects = 2000;
constexpr int32_t kMaxGlobalProcesses = 100;
constexpr int32_t kMaxCdPlayHandle = 512;
constexpr int kInventoryObjectSize = 16;
constexpr int kGlobalProcessSize = 8;  // process number, code handle

// The data of the first chunk with `id` in the chain, or none. The pointer follows
// LockMem's rule: valid until the next call that may move pool memory.
const uint8_t* FindChunk(DataHandle chain, uint32_t id);

// The same with the bytes the data may hold (to the next chunk, or to the file's end)
// and its data handle. False when the chain lacks the chunk.
struct ChunkData {
  const uint8_t* data;
  uint32_t size;
  DataHandle handle;
};
bool FindChunkData(DataHandle chain, uint32_t id, ChunkData& out);

// The name of a chunk identifier, as the error texts give it ("CHUNK_SCENE").
const char* ChunkName(uint32_t id);

// What the master chunks say, kept for the units that size their tables from it.
struct MasterData {
  int32_t totalActors;
  int32_t totalGlobals;
  int32_t totalObjects;
  DataHandle objects;
  int32_t totalPoly;
  int32_t numProcesses;
  DataHandle processes;  // 0 when there are none
  int32_t cdPlayHandle;
};
extern MasterData Master;

void ReadMasterChunks();
// Processes 192, 96 and 128, in this order; each first runs one tick later.
void StartSystemProcesses();
void RestartGame();

// Word 2 of the object description that is word 2 of the film: its first reel's actor.
int32_t FilmFirstActor(DataHandle film);
// Gives the first image of the description's frame the background's palette.
void UseScenePalette(DataHandle objectDescription);
