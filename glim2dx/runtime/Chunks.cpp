/*
 * Finds chunks in the chained game data and sets the game up from them. FindChunkData walks a
 * chain; ReadCount and ParseMasterChunks use it to read and check the master figures, which
 * ReadMasterChunks then hands to the actors, interpreter, inventory, polygons and scheduler.
 * RestartGame clears the old state, reads the master data again and only then starts the system
 * processes. The last two functions follow handles through film and object data with ReadWord.
 */
#include "runtime/Chunks.h"

#include <cstdio>
#include <cstring>

#include "platform/Bytes.h"
#include "platform/Fatal.h"
#include "platform/Shell.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/Cursor.h"
#include "runtime/Interpret.h"
#include "runtime/Inventory.h"
#include "runtime/Movers.h"
#include "runtime/Polygons.h"
#include "runtime/SavedScenes.h"
#include "runtime/Scene.h"
#include "runtime/Scheduler.h"
#include "runtime/Timers.h"

MasterData Master;

namespace {

void Corrupt(DataHandle handle) {
  // The fatal error names the file the handle lies in, or carries an empty name when that file has
  // no index record.
  const IndexEntry* r = IndexRecord(HandleFile(handle));
  FatalError(5, r ? r->name : "");
}

// The bytes from `handle` to the end of the data it lies in.
uint32_t BytesToEnd(DataHandle handle) { return LockedLength(handle); }

// Word `word` of the data at `handle`, checked against its file.
bool ReadWord(DataHandle handle, int word, uint32_t& out) {
  const uint8_t* p = LockMem(handle);
  if (!p) return false;
  // Words count from 0 and take four bytes each, so word 2 needs at least 12 bytes from the handle
  // on.
  if (BytesToEnd(handle) < 4u * static_cast<uint32_t>(word) + 4) {
    Corrupt(handle);
    return false;
  }
  out = ReadU32(p + 4 * word);
  return true;
}

void CantFind(uint32_t id) {
  // On the stack: the process sleeps in the fatal error until the program ends.
  char text[64];
  std::snprintf(text, sizeof text, "Can't find %s", ChunkName(id));
  FatalError(27, text);
}

// The int32 of a chunk that must be there.
bool ReadCount(DataHandle chain, uint32_t id, int32_t& out) {
  ChunkData c;
  if (!FindChunkData(chain, id, c)) {
    CantFind(id);
    return false;
  }
  if (c.size < 4) {
    Corrupt(chain);
    return false;
  }
  out = static_cast<int32_t>(ReadU32(c.data));
  return true;
}

// Counts below zero would size tables negatively: they are as ludicrous as large ones.
bool WithinLimit(int32_t value, int32_t limit, const char* text) {
  // The limit itself is refused: the highest value let through is limit - 1.
  if (value >= 0 && value < limit) return true;
  FatalError(27, text);
  return false;
}

// Fills m from the master and objects chains and stops with false at the first check that fails.
// The caller passes a local record, so a failure leaves Master as it was.
bool ParseMasterChunks(MasterData& m) {
  if (!ReadCount(kMasterChain, CHUNK_TOTAL_ACTORS, m.totalActors) ||
      !WithinLimit(m.totalActors, kMaxActors, "Ludicrous number of actors!"))
    return false;
  if (!ReadCount(kMasterChain, CHUNK_TOTAL_GLOBALS, m.totalGlobals) ||
      !WithinLimit(m.totalGlobals, kMaxGlobals, "Ludicrous number of globals!"))
    return false;
  if (!ReadCount(kObjectsChain, CHUNK_TOTAL_OBJECTS, m.totalObjects) ||
      !WithinLimit(m.totalObjects, kMaxObjects, "Ludicrous number of objects!"))
    return false;
  ChunkData objects;
  if (!FindChunkData(kObjectsChain, CHUNK_OBJECTS, objects)) {
    CantFind(CHUNK_OBJECTS);
    return false;
  }
  // The objects are later handed on as a plain pointer and a count, so the chunk must hold
  // totalObjects whole records.
  if (objects.size < static_cast<uint32_t>(m.totalObjects) * kInventoryObjectSize) {
    Corrupt(kObjectsChain);
    return false;
  }
  m.objects = objects.handle;
  if (!ReadCount(kMasterChain, CHUNK_TOTAL_POLY, m.totalPoly)) return false;
  if (!ReadCount(kMasterChain, CHUNK_NUM_PROCESSES, m.numProcesses) ||
      !WithinLimit(m.numProcesses, kMaxGlobalProcesses, "Ludicrous number of global processes!"))
    return false;
  // Stays 0 when there are no global processes: the list chunk is not looked for then, and
  // ReadMasterChunks passes a null list.
  m.processes = 0;
  if (m.numProcesses > 0) {
    ChunkData list;
    if (!FindChunkData(kMasterChain, CHUNK_PROCESSES, list)) {
      CantFind(CHUNK_PROCESSES);
      return false;
    }
    if (list.size < static_cast<uint32_t>(m.numProcesses) * kGlobalProcessSize) {
      Corrupt(kMasterChain);
      return false;
    }
    m.processes = list.handle;
  }
  if (!ReadCount(kMasterChain, CHUNK_CDPLAY_HANDLE, m.cdPlayHandle) ||
      !WithinLimit(m.cdPlayHandle, kMaxCdPlayHandle, "Ludicrous CdPlay() handle!"))
    return false;
  return true;
}

}  // namespace

const char* ChunkName(uint32_t id) {
  switch (id) {
    case CHUNK_PROCESSES: return "CHUNK_PROCESSES";
    case CHUNK_SCENE: return "CHUNK_SCENE";
    case CHUNK_TOTAL_ACTORS: return "CHUNK_TOTAL_ACTORS";
    case CHUNK_TOTAL_GLOBALS: return "CHUNK_TOTAL_GLOBALS";
    case CHUNK_TOTAL_OBJECTS: return "CHUNK_TOTAL_OBJECTS";
    case CHUNK_OBJECTS: return "CHUNK_OBJECTS";
    case CHUNK_TOTAL_POLY: return "CHUNK_TOTAL_POLY";
    case CHUNK_NUM_PROCESSES: return "CHUNK_NUM_PROCESSES";
    case CHUNK_GLOBAL_CODE: return "CHUNK_GLOBAL_CODE";
    case CHUNK_CDPLAY_FILENUM: return "CHUNK_CDPLAY_FILENUM";
    case CHUNK_CDPLAY_HANDLE: return "CHUNK_CDPLAY_HANDLE";
    case CHUNK_CDPLAY_FILENAME: return "CHUNK_CDPLAY_FILENAME";
    case CHUNK_MUSIC_FILENAME: return "CHUNK_MUSIC_FILENAME";
  }
  return "CHUNK_UNKNOWN";
}

// A chunk starts with its id and, four bytes on, the next chunk's offset from the start of the
// chain; the data follows the header. A next offset of zero marks the last chunk. An id not found
// by then gives false without a fatal error, so the caller decides whether it matters. The first
// chunk with the id is the one returned.
bool FindChunkData(DataHandle chain, uint32_t id, ChunkData& out) {
  const uint8_t* base = LockMem(chain);
  if (!base) return false;
  // Every offset is checked against the file; offsets only move forward, so a bad
  // chain ends rather than loops.
  const uint32_t length = BytesToEnd(chain);
  uint32_t at = 0;
  for (;;) {
    // The length is tested first because the subtraction is unsigned and would wrap for data
    // shorter than a header.
    if (length < kChunkHeaderSize || at > length - kChunkHeaderSize) {
      Corrupt(chain);
      return false;
    }
    uint32_t next = ReadU32(base + at + 4);
    if (ReadU32(base + at) == id) {
      out.data = base + at + kChunkHeaderSize;
      // The data ends where the next chunk starts: a chunk at 100 with next 160 has 60 bytes less
      // the header. The last chunk, whose next is 0, runs to the end of the data.
      out.size = (next > at ? next : length) - at - kChunkHeaderSize;
      // A next offset past the end would give a size larger than the data, so the size is cut to
      // what is there.
      if (next > length) out.size = length - at - kChunkHeaderSize;
      out.handle = chain + at + kChunkHeaderSize;
      return true;
    }
    if (next == 0) return false;
    if (next <= at) {
      Corrupt(chain);
      return false;
    }
    at = next;
  }
}

const uint8_t* FindChunk(DataHandle chain, uint32_t id) {
  ChunkData c;
  return FindChunkData(chain, id, c) ? c.data : nullptr;
}

void ReadMasterChunks() {
  MasterData m{};
  if (!ParseMasterChunks(m)) return;
  // Everything checked: now the tables are sized from it.
  Master = m;
  InitSavedSceneStore();
  InitActors(m.totalActors);
  InitInterpretContexts(m.totalGlobals);
  SetInventoryObjects(LockMem(m.objects), m.totalObjects);
  SetMaxPolys(m.totalPoly);
  SetGlobalProcessList(m.numProcesses, m.processes ? LockMem(m.processes) : nullptr);
  SetCdPlayHandle(static_cast<uint32_t>(m.cdPlayHandle));
}

void StartSystemProcesses() {
  ProcessCreate(PID_MASTER, MasterScriptProcess, nullptr, 0);
  ProcessCreate(PID_CURSOR, CursorProcess, nullptr, 0);
  ProcessCreate(PID_INVENTORY, InventoryProcess, nullptr, 0);
}

// Interpret is called inside this process, so the kill comes once it returns, or straight away
// when there is no context.
void MasterScriptProcess() {
  ProcessRecord* self = CurrentProcess();
  if (InterpretContext* c = InitInterpretContext(CONTEXT_MASTER, 0, 0, -1, 0, 0, 0)) {
    AttachInterpretContext(c, self);
    Interpret(c, 0);
  }
  ProcessKill(self);
}

namespace {
void RestoredMasterProcess() {
  ProcessRecord* self = CurrentProcess();
  const uint8_t* saved;
  // The parameters hold the address of the saved record, not its contents, so the record must stay
  // in place until this process has restored the context from it.
  std::memcpy(&saved, ProcessParameters(self), sizeof saved);
  if (InterpretContext* c = RestoreInterpretContext(saved)) {
    AttachInterpretContext(c, self);
    Interpret(c, 1);
  }
  ProcessKill(self);
}
}  // namespace

void RestoreMasterScript(const uint8_t* saved) {
  uint8_t params[sizeof saved];
  std::memcpy(params, &saved, sizeof saved);
  ProcessCreate(PID_MASTER, RestoredMasterProcess, params, sizeof params);
}

void RestartGame() {
  SetHeldObject(-1);
  // InitPlayfields empties the display lists next. Were the old object still remembered,
  // BackgroundProcess would animate it instead of creating and inserting a new one.
  ForgetBackground();
  InitPlayfields();
  CheckSceneChange(1);
  ResetCursor();
  ClearMovers();
  ResetTimers();
  ClearScalingReels();
  InitEngineTables();
  // Must come before the processes start: the master script asks for an interpreter context, and
  // the contexts are set up in here.
  ReadMasterChunks();
  StartSystemProcesses();
}

// Follows word 2 of the film, its first reel's object description, to word 2 of that description.
// Gives 0 when either can't be read.
int32_t FilmFirstActor(DataHandle film) {
  uint32_t description = 0, actor = 0;
  if (!ReadWord(film, 2, description) || !ReadWord(description, 2, actor)) return 0;
  return static_cast<int32_t>(actor);
}

// Goes from the description's word 0 to the frame, and from the frame's word 0 to the image, whose
// palette becomes the background's. A zero frame handle leaves everything unchanged.
void UseScenePalette(DataHandle objectDescription) {
  uint32_t frame = 0, image = 0;
  if (!ReadWord(objectDescription, 0, frame) || frame == 0 || !ReadWord(frame, 0, image)) return;
  uint32_t oldPalette = 0;
  // The old palette is not used further, but reading word 3 proves that the record has at least 16
  // bytes, so the four bytes written at byte 12 stay inside it.
  if (!ReadWord(image, 3, oldPalette)) return;
  uint8_t* record = LockMem(image);
  if (record) PutU32(record + 12, static_cast<uint32_t>(BackgroundPaletteHandle()));
}
