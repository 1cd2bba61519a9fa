/*
 * Tests the walk along chunk chains in the data files, the master data the engine reads through it
 * at start, and the processes that run afterwards. The fixture holds the sample's files in memory:
 * a test edits the master chain, the object chain or file 4, then Start writes both discs, runs
 * the engine's start and returns a fatal end as a value with its code and box text. The engine's
 * state is global, so edits have to come before Start and handles are used after it. The last
 * tests take the unaltered sample, the chunk source compiler and the whole program.
 */
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "glim2dx/tests/GlimTest.h"
#include "platform/DataHandles.h"
#include "platform/Fatal.h"
#include "platform/Memory.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Interpret.h"
#include "runtime/Scheduler.h"
#include "tools/glim2dx/GlimChunks.h"

using glimdata::Chunk;
using glimdata::I32;
using glimtest::Catch;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kChainFile = 4;  // a file on both discs that is not preloaded
constexpr uint32_t kCodeChunk = 0x333400FF;  // no chunk the engine looks for

// The sample set with its master file, object file and file 4 replaced.
class MasterSet : public ::testing::Test {
 public:
  // The table tests also call this by hand for each case, so that one case's edits to the files
  // and the two chains don't reach the next. It leaves chainFile as it is, so a case sets that
  // itself.
  void SetUp() override {
    dir = glimtest::StartOnSample("chunks");
    files = glimdata::ReadSampleList(glimtest::SampleSource());
    // CHUNK_GLOBAL_CODE holds a handle and not the code: 8 is file 0, byte 8, which is the data
    // just behind the 8-byte header of the chunk that Write puts at the chain's head. Any chunk
    // placed before that one would make the handle point at the wrong bytes.
    master = {{CHUNK_TOTAL_ACTORS, I32(4)},  {CHUNK_TOTAL_GLOBALS, I32(3)}, {CHUNK_TOTAL_POLY, I32(16)},
              {CHUNK_NUM_PROCESSES, I32(0)}, {CHUNK_GLOBAL_CODE, I32(8)},   {CHUNK_CDPLAY_HANDLE, I32(5)}};
    // The 32 bytes are enough for 2 object records and too few for 3; the case with more objects
    // than records depends on that.
    objects = {{CHUNK_TOTAL_OBJECTS, I32(2)}, {CHUNK_OBJECTS, std::vector<uint8_t>(32, 0)}};
  }
  void Write() {
    // The master code is the data of a chunk of its own at the chain's head; it counts
    // the ticks it runs in global 0.
    auto code = glimdata::AssembleScript(
        "tick: LOAD_GLOBAL 0\n PUSH_ONE\n ADD\n STORE_GLOBAL 0\n PUSH_ZERO\n PUSH_ONE\n CALL_LIBRARY WaitTime\n JUMP tick\n");
    // Works on a copy, so master never contains the code chunk and tests can insert at positions
    // counted without it.
    std::vector<Chunk> chain = master;
    chain.insert(chain.begin(), Chunk{kCodeChunk, code.bytes});
    files[0].bytes = glimdata::ChainBytes(chain);
    files[1].bytes = glimdata::ChainBytes(objects);
    // An empty chainFile keeps the sample's own file 4, so an empty file can't be asked for this
    // way.
    if (!chainFile.empty()) files[kChainFile].bytes = chainFile;
    glimdata::WriteDisc(fs::path(dir) / "disc1" / "zq2", files, 1);
    glimdata::WriteDisc(fs::path(dir) / "disc2" / "zq2", files, 2);
    // One start value for each of the 3 globals that the master chain declares.
    glimdata::WriteBytes(fs::path(dir) / "disc1" / "zq2" / "gdata", glimdata::GdataBytes({0, 0, 0}));
  }
  // The engine's start as far as the master data.
  glimtest::Ending Start(bool readMaster = true) {
    Write();
    return Catch([readMaster] {
      SetupDrives();
      // Default settings take the place of the ReadSettings call that the full sample start makes
      // at this point, so the outcome doesn't depend on a settings file.
      Settings = GameSettings{};
      InitMemory();
      InitEngineTables();
      ReadIndexFile();
      if (readMaster) ReadMasterChunks();
    });
  }
  // Replaces the data where the chunk stands, so its place in the chain stays the same. An id that
  // isn't in the chain is passed over without a word; a new chunk has to be inserted by the test.
  void Set(std::vector<Chunk>& chain, uint32_t id, std::vector<uint8_t> data) {
    for (Chunk& c : chain)
      if (c.id == id) c.data = std::move(data);
  }
  void Drop(std::vector<Chunk>& chain, uint32_t id) {
    for (size_t i = 0; i < chain.size(); ++i)
      if (chain[i].id == id) chain.erase(chain.begin() + static_cast<long>(i));
  }
  // Decimal ids in run list order with a space after each, the last one too, so the expected
  // strings end in a space.
  std::string RunListIds() {
    std::string ids;
    for (ProcessRecord* p = FirstProcess(); p; p = p->next) ids += std::to_string(GetProcessId(p)) + " ";
    return ids;
  }

  std::string dir;
  std::vector<glimdata::SampleFile> files;
  std::vector<Chunk> master, objects;
  std::vector<uint8_t> chainFile;
};

// The count of strlen + 1 takes the closing NUL along, so "tune.mid" becomes 9 bytes.
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s) + 1); }

}  // namespace

// Looks up the first, the second and the last chunk, then an id the chain lacks. What comes back
// names the chunk's data and not its header; a missing id gives null without a fatal error.
TEST_F(MasterSet, FindChunkWalksTheChain) {
  chainFile = glimdata::ChainBytes({{CHUNK_SCENE, I32(11)}, {CHUNK_CDPLAY_FILENUM, I32(22)},
                                    {CHUNK_MUSIC_FILENAME, Text("tune.mid")}});
  ASSERT_FALSE(Start().ended);
  DataHandle chain = MakeHandle(kChainFile, 0);
  const uint8_t* p = FindChunk(chain, CHUNK_SCENE);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 11);
  p = FindChunk(chain, CHUNK_CDPLAY_FILENUM);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 22);
  // The last chunk (next offset 0) is found too.
  ChunkData c;
  ASSERT_TRUE(FindChunkData(chain, CHUNK_MUSIC_FILENAME, c));
  EXPECT_STREQ(reinterpret_cast<const char*>(c.data), "tune.mid");
  // A header holds an id and a next offset but no size. The last chunk has no successor to measure
  // by, so its data run to the file's end: from byte 32, after two chunks of 12 bytes and a header
  // of 8, up to byte 41.
  EXPECT_EQ(c.size, 9u);
  EXPECT_EQ(c.handle, MakeHandle(kChainFile, 12 + 12 + 8));
  EXPECT_EQ(FindChunk(chain, CHUNK_PROCESSES), nullptr);
}

TEST_F(MasterSet, AChainNeedNotStartAtTheFileStart) {
  // Offsets count from the chain's first byte, not from the file's.
  std::vector<uint8_t> chain = glimdata::ChainBytes({{CHUNK_SCENE, I32(1)}, {CHUNK_CDPLAY_FILENUM, I32(77)}});
  chainFile.assign(20, 0xEE);
  chainFile.insert(chainFile.end(), chain.begin(), chain.end());
  ASSERT_FALSE(Start().ended);
  // The second chunk has offset 12 in the chain and so lies at byte 32 of the file. Counted from
  // the file's start, 12 would land among the 0xEE filler bytes.
  const uint8_t* p = FindChunk(MakeHandle(kChainFile, 20), CHUNK_CDPLAY_FILENUM);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 77);
}

// Every bad chain has to end in fatal code 5 with the file's name in the box, instead of an
// endless walk or a read outside the file.
TEST_F(MasterSet, BadChainsAreCorruptFiles) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> loop = glimdata::ChainBytes({{CHUNK_SCENE, I32(1)}, {CHUNK_CDPLAY_FILENUM, I32(2)}});
  glimdata::SetU32(loop, 12 + 4, 12);  // the second chunk points at itself
  std::vector<uint8_t> beyond = glimdata::ChainBytes({{CHUNK_SCENE, I32(1)}, {CHUNK_CDPLAY_FILENUM, I32(2)}});
  glimdata::SetU32(beyond, 4, 1000);
  std::vector<uint8_t> halfHeader = glimdata::ChainBytes({{CHUNK_SCENE, I32(1)}});
  glimdata::SetU32(halfHeader, 4, 8);  // the next header would start 4 bytes before the end
  std::vector<uint8_t> intoHeader = glimdata::ChainBytes({{CHUNK_SCENE, I32(1)}, {CHUNK_CDPLAY_FILENUM, I32(2)}});
  glimdata::SetU32(intoHeader, 4, 4);  // inside the chunk's own header
  Case cases[] = {
      {"a next offset back to the same chunk", loop},
      {"a next offset beyond the file", beyond},
      {"a header cut by the file's end", halfHeader},
      {"a next offset inside the header", intoHeader},
      {"a file shorter than a header", {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    chainFile = c.bytes;
    // The start itself succeeds with the bad chain on disc; the damage shows when FindChunk walks
    // file 4.
    ASSERT_FALSE(Start().ended);
    // The wanted id is in none of the chains, so the walk can't stop at an early match and has to
    // follow the bad link.
    auto e = Catch([] { FindChunk(MakeHandle(kChainFile, 0), CHUNK_PROCESSES); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, 5u);
    EXPECT_EQ(e.box, "File longname.dat is corrupt!");
  }
}

TEST_F(MasterSet, ABadChainInsideAProcessIsKeptAndAnswersNone) {
  chainFile = {1, 2, 3, 4, 5};
  ASSERT_FALSE(Start().ended);
  // Static because the process function captures nothing and so can't reach an ordinary local. It
  // is cleared separately, as a static's initialiser runs just once.
  static bool answeredNone;
  answeredNone = false;
  ProcessCreate(1, [] {
    answeredNone = FindChunk(MakeHandle(kChainFile, 0), CHUNK_SCENE) == nullptr;
    for (;;) ProcessSleep(CurrentProcess(), 1);
  }, nullptr, 0);
  for (int i = 0; i < 11; ++i) Scheduler();
  EXPECT_TRUE(answeredNone);
  // Inside a process the error doesn't end the run at once: FindChunk returns null, the process
  // goes on, and the code stays pending until CheckFatalError acts on it.
  EXPECT_EQ(PendingFatalCode(), 5);
  EXPECT_TRUE(Catch([] { CheckFatalError(); }).ended);
}

TEST_F(MasterSet, TheMasterDataSizesTheTables) {
  // Marks the first byte of the object records, so that locking Master.objects below proves the
  // handle points at the chunk's data.
  glimdata::SetU32(objects[1].data, 0, 41);
  ASSERT_FALSE(Start().ended);
  EXPECT_EQ(Master.totalActors, 4);
  EXPECT_EQ(Master.totalGlobals, 3);
  EXPECT_EQ(Master.totalObjects, 2);
  EXPECT_EQ(Master.totalPoly, 16);
  EXPECT_EQ(Master.numProcesses, 0);
  // With a count of 0 the list is not required: the chain has no CHUNK_PROCESSES, and the handle
  // stays 0.
  EXPECT_EQ(Master.processes, 0u);
  EXPECT_EQ(Master.cdPlayHandle, 5);
  EXPECT_EQ(HandleFile(Master.objects), 1u);
  EXPECT_EQ(LockMem(Master.objects)[0], 41);
  // The CD play entry is now file 5: its handles lie outside every CD play range.
  EXPECT_EQ(Catch([] { LockMem(MakeHandle(5, 0)); }).code, 19u);
}

TEST_F(MasterSet, GlobalProcessesAreFoundWhenThereAreAny) {
  Set(master, CHUNK_NUM_PROCESSES, I32(2));
  // Builds two records of two words each, (0, 0x1234) and (1, 0x5678), in 16 bytes.
  std::vector<uint8_t> list = I32(0);
  for (int v : {0x1234, 1, 0x5678}) {
    auto w = I32(v);
    list.insert(list.end(), w.begin(), w.end());
  }
  master.insert(master.begin() + 2, Chunk{CHUNK_PROCESSES, list});
  ASSERT_FALSE(Start().ended);
  EXPECT_EQ(Master.numProcesses, 2);
  ASSERT_NE(Master.processes, 0u);
  // Byte 4 is the low byte of the first record's second word: 0x1234 is stored as 34 12 00 00.
  EXPECT_EQ(LockMem(Master.processes)[4], 0x34);
}

// Each case spoils one thing in a good set. Missing chunks and counts out of range end with code
// 27 and a message of their own; chunks that are present but too short end with code 5 and the
// name of their file.
TEST_F(MasterSet, MissingChunksAndLudicrousCountsAreFatal) {
  struct Case {
    const char* what;
    // The change gets the fixture as a MasterSet reference, which is why the fixture's members
    // have to be public. It runs between SetUp and Start, the only point where edits still reach
    // the discs.
    std::function<void(MasterSet&)> change;
    unsigned code;  // 0: accepted
    const char* box;
  } cases[] = {
      // The master data allows up to 1,999; the actor table itself stops at 511.
      {"511 actors", [](MasterSet& m) { m.Set(m.master, CHUNK_TOTAL_ACTORS, I32(511)); }, 0, ""},
      {"1,999 actors", [](MasterSet& m) { m.Set(m.master, CHUNK_TOTAL_ACTORS, I32(1999)); }, 27,
       "Assert Message: Sorry, another arbitrary limit - please tell Osric"},
      {"2,000 actors", [](MasterSet& m) { m.Set(m.master, CHUNK_TOTAL_ACTORS, I32(2000)); }, 27,
       "Assert Message: Ludicrous number of actors!"},
      {"a negative count of actors", [](MasterSet& m) { m.Set(m.master, CHUNK_TOTAL_ACTORS, I32(-1)); }, 27,
       "Assert Message: Ludicrous number of actors!"},
      {"2,000 globals", [](MasterSet& m) { m.Set(m.master, CHUNK_TOTAL_GLOBALS, I32(2000)); }, 27,
       "Assert Message: Ludicrous number of globals!"},
      {"2,000 objects", [](MasterSet& m) { m.Set(m.objects, CHUNK_TOTAL_OBJECTS, I32(2000)); }, 27,
       "Assert Message: Ludicrous number of objects!"},
      {"100 global processes", [](MasterSet& m) { m.Set(m.master, CHUNK_NUM_PROCESSES, I32(100)); }, 27,
       "Assert Message: Ludicrous number of global processes!"},
      {"CD play handle 511", [](MasterSet& m) { m.Set(m.master, CHUNK_CDPLAY_HANDLE, I32(511)); }, 0, ""},
      {"CD play handle 512", [](MasterSet& m) { m.Set(m.master, CHUNK_CDPLAY_HANDLE, I32(512)); }, 27,
       "Assert Message: Ludicrous CdPlay() handle!"},
      {"no actors chunk", [](MasterSet& m) { m.Drop(m.master, CHUNK_TOTAL_ACTORS); }, 27,
       "Assert Message: Can't find CHUNK_TOTAL_ACTORS"},
      {"no globals chunk", [](MasterSet& m) { m.Drop(m.master, CHUNK_TOTAL_GLOBALS); }, 27,
       "Assert Message: Can't find CHUNK_TOTAL_GLOBALS"},
      {"no objects total", [](MasterSet& m) { m.Drop(m.objects, CHUNK_TOTAL_OBJECTS); }, 27,
       "Assert Message: Can't find CHUNK_TOTAL_OBJECTS"},
      {"no objects", [](MasterSet& m) { m.Drop(m.objects, CHUNK_OBJECTS); }, 27,
       "Assert Message: Can't find CHUNK_OBJECTS"},
      {"no polygon total", [](MasterSet& m) { m.Drop(m.master, CHUNK_TOTAL_POLY); }, 27,
       "Assert Message: Can't find CHUNK_TOTAL_POLY"},
      {"no process count", [](MasterSet& m) { m.Drop(m.master, CHUNK_NUM_PROCESSES); }, 27,
       "Assert Message: Can't find CHUNK_NUM_PROCESSES"},
      {"processes counted but no list", [](MasterSet& m) { m.Set(m.master, CHUNK_NUM_PROCESSES, I32(1)); }, 27,
       "Assert Message: Can't find CHUNK_PROCESSES"},
      {"no CD play handle", [](MasterSet& m) { m.Drop(m.master, CHUNK_CDPLAY_HANDLE); }, 27,
       "Assert Message: Can't find CHUNK_CDPLAY_HANDLE"},
      {"a process list shorter than its count",
       [](MasterSet& m) {
         // Two process records take 16 bytes, so 12 bytes end in the middle of the second.
         m.Set(m.master, CHUNK_NUM_PROCESSES, I32(2));
         m.master.push_back({CHUNK_PROCESSES, std::vector<uint8_t>(12, 0)});
       },
       5, "File master.dat is corrupt!"},
      {"fewer object records than the total", [](MasterSet& m) { m.Set(m.objects, CHUNK_TOTAL_OBJECTS, I32(3)); }, 5,
       "File objects.dat is corrupt!"},
      {"a count chunk of two bytes", [](MasterSet& m) {
         // The chunk is found, but 2 bytes can't hold a 4-byte count, so this counts as a corrupt
         // file and not as a missing chunk.
         m.Drop(m.master, CHUNK_TOTAL_POLY);
         m.master.push_back({CHUNK_TOTAL_POLY, {1, 0}});
       }, 5, "File master.dat is corrupt!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.change(*this);
    auto e = Start();
    EXPECT_EQ(e.ended, c.code != 0);
    EXPECT_EQ(e.code, c.code);
    if (c.code) {
      EXPECT_EQ(e.box, c.box);
    }
  }
}

// The master script adds 1 to global 0 in every pass, which makes that global a measure of how
// often the master process ran.
TEST_F(MasterSet, TheSystemProcessesStartAndRunEachTick) {
  ASSERT_FALSE(Start().ended);
  StartSystemProcesses();
  // Each was made outside a pass, at the head of the run list, to first run next pass.
  EXPECT_EQ(RunListIds(), "128 96 192 ");
  for (ProcessRecord* p = FirstProcess(); p; p = p->next) {
    EXPECT_EQ(p->state, PROCESS_SLEEPING);
    EXPECT_EQ(p->sleepCount, 1);
  }
  int before = GlobalsBlock().address[0];
  for (int tick = 1; tick <= 5; ++tick) {
    Scheduler();
    EXPECT_EQ(GlobalsBlock().address[0], before + tick);
    // The inventory process sleeps a tick at a time, and so does the cursor's while no
    // cursor film is declared.
    for (ProcessRecord* p = FirstProcess(); p; p = p->next)
      if (GetProcessId(p) == PID_INVENTORY || GetProcessId(p) == PID_CURSOR) EXPECT_EQ(p->sleepCount, 1);
  }
  EXPECT_EQ(CursorState().cursor, nullptr);
}

// Runs two passes with a fourth process added, so that both the process list and global 0 differ
// from a fresh start before RestartGame is called.
TEST_F(MasterSet, RestartRebuildsTheEngineState) {
  ASSERT_FALSE(Start().ended);
  StartSystemProcesses();
  Scheduler();
  ProcessRecord* scene = ProcessCreate(0x8100, [] {
    for (;;) ProcessSleep(CurrentProcess(), 1);
  }, nullptr, 0);
  Scheduler();
  ASSERT_EQ(LiveProcessCount(), 4);
  // The restart reads "gdata" again: the master script counts from 0.
  int masterRuns = 0;
  EXPECT_FALSE(Catch([] { RestartGame(); }).ended);
  // Only the three system processes, new, and none of them has run yet.
  EXPECT_EQ(RunListIds(), "128 96 192 ");
  for (ProcessRecord* p = FirstProcess(); p; p = p->next) {
    EXPECT_NE(p, scene);
    EXPECT_EQ(p->state, PROCESS_SLEEPING);
    EXPECT_EQ(p->sleepCount, 1);
  }
  // Two passes had already counted global 0 up, so a 0 here shows that the globals were loaded
  // anew and not carried over.
  EXPECT_EQ(GlobalsBlock().address[0], masterRuns);
  EXPECT_EQ(Master.totalActors, 4);
  Scheduler();
  EXPECT_EQ(GlobalsBlock().address[0], masterRuns + 1);
}

TEST_F(MasterSet, FilmsAndObjectDescriptions) {
  // A film whose word 2 is an object description; the description's word 0 is a frame
  // and word 2 its actor; the frame's first word is an image record.
  files[kChainFile].bytes = glimdata::ChunkSourceBytes(R"(
    chunk CHUNK_SCENE 0
    label film
    data 12 1 @desc
    label desc
    data @frame 0 7
    label bare
    data 0 0 9
    label frame
    data @image 0
    label image
    data 640 432 0 99
  )", kChainFile);
  chainFile = files[kChainFile].bytes;
  ASSERT_FALSE(Start().ended);
  // The CHUNK_SCENE chunk takes 12 bytes, header and one word, and the labels follow it. The film,
  // desc and bare blocks are 12 bytes each and the frame 8, which puts the image at 12 + 12 + 12 +
  // 8 = 44 from the film.
  const DataHandle base = MakeHandle(kChainFile, 12);
  const DataHandle film = base, desc = base + 12, bare = base + 24, image = base + 44;
  EXPECT_EQ(FilmFirstActor(film), 7);
  // LockMem gives bytes, so index 12 is the low byte of the image's word 3, the 99 of the source
  // text.
  EXPECT_EQ(LockMem(image)[12], 99);
  UseScenePalette(bare);  // no frame: nothing changes
  EXPECT_EQ(LockMem(image)[12], 99);
  SetBackgroundPalette(0);  // no background yet
  // Follows the description's word 0 to the frame and the frame's first word to the image, then
  // puts the background palette's handle in place of the 99.
  UseScenePalette(desc);
  EXPECT_EQ(LockMem(image)[12], BackgroundPaletteHandle());
  // A film at the very end of its file has no word 2.
  auto e = Catch([] { FilmFirstActor(MakeHandle(kChainFile, 12 + 56 - 4)); });
  // The handle is byte 64 of a 72-byte file. Words 0 and 1 still fit, but word 2 would begin at
  // 72, just past the end.
  EXPECT_EQ(e.code, 5u);
}

TEST(ChunkSample, TheSampleMasterDataStartsTheEngine) {
  glimtest::StartOnSample("chunk-sample");
  auto e = Catch([] {
    SetupDrives();
    ReadSettings();
    InitMemory();
    InitEngineTables();
    ReadIndexFile();
    ReadMasterChunks();
    StartSystemProcesses();
    Scheduler();
  });
  ASSERT_FALSE(e.ended) << e.box;
  EXPECT_EQ(Master.totalActors, 9);  // the gull the fifth, the fen's fisherman and tide, the hut's tin, the heron
  EXPECT_EQ(Master.totalObjects, 7);  // the key, the map, the coin, the two conversation icons, the worms, the fish
  EXPECT_EQ(LiveProcessCount(), 3);
  // The master code handle names the script's first byte in the master file.
  const uint8_t* code = FindChunk(kMasterChain, CHUNK_GLOBAL_CODE);
  ASSERT_NE(code, nullptr);
  // Puts the little-endian handle together byte by byte. The top byte is made unsigned before the
  // shift, since as an int it could run into the sign bit.
  DataHandle script = code[0] | code[1] << 8 | code[2] << 16 | static_cast<uint32_t>(code[3]) << 24;
  EXPECT_EQ(HandleFile(script), 0u);
  EXPECT_EQ(script, MasterCodeHandle());
  EXPECT_EQ(LockMem(script)[0], OP_PUSH_ONE);  // the lead actor's number, declared first
}

// A label's handle has the file number from bit 23 up and the offset below: 3 << 23 is 0x1800000,
// and x follows two chunks of 12 bytes, at 24. A quoted string brings its NUL, so "ab" b:7 makes
// four bytes. Unknown labels and unknown words throw.
TEST(ChunkSource, LabelsBecomeHandlesOfTheirFile) {
  auto bytes = glimdata::ChunkSourceBytes("chunk CHUNK_GLOBAL_CODE @x   # the code\nchunk 0x99 \"ab\" b:7\nlabel x\ndata 5\n", 3);
  std::vector<uint8_t> want = glimdata::ChainBytes({{CHUNK_GLOBAL_CODE, I32(0x1800000 | 24)}, {0x99, {'a', 'b', 0, 7}}});
  want.insert(want.end(), {5, 0, 0, 0});
  EXPECT_EQ(bytes, want);
  EXPECT_THROW(glimdata::ChunkSourceBytes("chunk CHUNK_SCENE @nowhere\n", 0), std::runtime_error);
  EXPECT_THROW(glimdata::ChunkSourceBytes("frob 1\n", 0), std::runtime_error);
}

TEST(ChunkProgram, AMissingMasterChunkEndsTheProgramWithItsBox) {
  std::string dir = host::test::TempDir("chunk-program");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  auto files = glimdata::ReadSampleList(glimtest::SampleSource());
  // Several required chunks are gone, not just the actor total. The box names CHUNK_TOTAL_ACTORS
  // because that one is looked for before the others.
  files[0].bytes = glimdata::ChainBytes({{CHUNK_TOTAL_GLOBALS, I32(1)}});
  glimdata::WriteDisc(fs::path(dir) / "disc1" / "zq2", files, 1);
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {}, {{"HOST_PROGRAM_DIR", dir}, {"HOST_EXIT_AFTER_MS", "3000"}});
  EXPECT_EQ(r.exitCode, 27) << r.stderrText;
  bool shown = false;
  // The program runs as a separate process, so its box can be checked only through the log it
  // leaves.
  for (const std::string& l : r.log)
    shown |= l == "MessageBox caption=\"Marrowick 2\" type=0x30 answer=ok text=\"Assert Message: Can't find "
                  "CHUNK_TOTAL_ACTORS\"";
  EXPECT_TRUE(shown);
}
