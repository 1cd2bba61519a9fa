/*
 * Tests how the file index is read and how data handles, each a file number with an offset, are
 * turned into memory. Start brings up the drives, the pool and the index in that order, and
 * LockMem then loads a file on first use or again after its memory was discarded. The tests
 * rewrite or remove files on the disc to tell a fresh read from data still in memory. Fatal errors
 * are caught and compared by exit code and box text. The CD play range and the locking of scenes
 * are covered at the end.
 */
#include <cstring>
#include <filesystem>

#include "glim2dx/tests/GlimTest.h"
#include "platform/DataHandles.h"
#include "platform/Memory.h"
#include "platform/Sprites.h"
#include "tools/glim2dx/ImageWriter.h"

using glimtest::Catch;
namespace fs = std::filesystem;

namespace {

class Index : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = glimtest::StartOnSample("index");
    disc1 = fs::path(dir) / "disc1" / "zq2";
    files = glimdata::ReadSampleList(glimtest::SampleSource());
  }
  // Drives, a small pool and "index", as the start-up brings them up.
  glimtest::Ending Start() {
    // Left to the tests instead of SetUp, so that they can change the disc beforehand. The ending
    // is returned because a bad index is expected to end the program here.
    return Catch([] {
      SetupDrives();
      Settings = GameSettings{};
      Settings.memoryMaximumKb = 1;
      InitMemory();
      ReadIndexFile();
    });
  }
  // The bytes a file had when the sample was built, whatever has been written over it on the disc
  // since.
  std::string Bytes(int file, size_t from, size_t n) {
    return std::string(files[file].bytes.begin() + from, files[file].bytes.begin() + from + n);
  }
  // Takes effect only before Start, which reads the index.
  void WriteIndex(const std::vector<uint8_t>& bytes) { glimdata::WriteBytes(disc1 / "index", bytes); }

  std::string dir;
  fs::path disc1;
  // The position is the file number used in handles. The tests count on 1 being the preloaded
  // objects.dat, 2 scene1.dat, 3 a file on disc 2 only, 4 longname.dat and 6 the empty 8-byte
  // record.
  std::vector<glimdata::SampleFile> files;
};

}  // namespace

TEST_F(Index, TheSampleIndexReadsBackAsBuilt) {
  auto e = Start();
  ASSERT_FALSE(e.ended) << e.box;
  ASSERT_EQ(IndexRecordCount(), static_cast<int>(files.size()));
  uint32_t largest = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    const IndexEntry* r = IndexRecord(static_cast<uint32_t>(i));
    EXPECT_EQ(r->name, files[i].name);
    EXPECT_EQ(r->size, files[i].bytes.size());
    EXPECT_EQ(r->discMask, files[i].discs);
    // A preloaded file owns a block and no node. Other files get a node, which starts out
    // discarded because nothing has been read yet, and a record of size 8 gets neither.
    bool preload = files[i].flags & INDEX_PRELOAD;
    EXPECT_EQ(r->block != nullptr, preload);
    EXPECT_EQ(r->node != nullptr, !preload && r->size != 8);
    if (r->node) {
      EXPECT_TRUE(r->node->flags & MEM_DISCARDED);
    }
    // Preloaded files are left out, as they do not have to be fitted into the pool later.
    if (!preload && r->size > largest) largest = r->size;
  }
  EXPECT_EQ(LargestFileSize(), largest);
  EXPECT_EQ(IsValidHandle(MakeHandle(6, 0)), 0);  // the empty 8-byte record names no data
  EXPECT_EQ(IsValidHandle(MakeHandle(2, 0)), 1);
  EXPECT_EQ(IsValidHandle(MakeHandle(static_cast<uint32_t>(files.size()), 0)), 0);
  EXPECT_EQ(CdNumber(MakeHandle(2, 0)), 1);
  uint32_t size2 = static_cast<uint32_t>(files[2].bytes.size());
  EXPECT_EQ(LockedLength(MakeHandle(2, 0)), size2);
  // The length runs from the handle's offset to the end of the file: 1 at the last byte and 0 one
  // past it.
  EXPECT_EQ(LockedLength(MakeHandle(2, size2 - 1)), 1u);
  EXPECT_EQ(LockedLength(MakeHandle(2, size2)), 0u);
  EXPECT_EQ(LockedLength(MakeHandle(1, 3)), files[1].bytes.size() - 3);
  EXPECT_EQ(LockedLength(MakeHandle(6, 0)), 0u);  // the 8-byte file holds nothing to lock
  EXPECT_EQ(LockedLength(MakeHandle(static_cast<uint32_t>(files.size()), 0)), 0u);
  EXPECT_FALSE(Catch([] { CheckLargestFileFits(); }).ended);
}

TEST_F(Index, LockMemLoadsDiscardsAndReloads) {
  ASSERT_FALSE(Start().ended);
  Loop.tickCounter = 3;
  uint8_t* p = LockMem(MakeHandle(4, 5));  // "longname.dat": all twelve characters
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 10), Bytes(4, 5, 10));
  const IndexEntry* r = IndexRecord(4);
  EXPECT_TRUE(r->flags & INDEX_LOADED);
  // The lock stamps the node with the current tick, which compaction later uses as its age.
  EXPECT_EQ(r->node->lastUse, 3u);
  // Loaded: the next lock does not read the disc again.
  glimdata::WriteBytes(disc1 / "longname.dat", std::vector<uint8_t>(files[4].bytes.size(), 'z'));
  // The file on the disc now holds only 'z', so the old first byte must come from memory.
  EXPECT_EQ(LockMem(MakeHandle(4, 0))[0], files[4].bytes[0]);
  // Discarded by compaction once older than the tick: read again from the data directory.
  Loop.tickCounter = 10;
  uint32_t fixed = 0;
  // The nodes form a ring that starts and ends at MemHead, so the walk stops when it is back
  // there.
  for (MemNode* n = MemHead.next; n != &MemHead; n = n->next)
    if (n->flags & MEM_FIXED) fixed += n->size;
  // Asks for all the pool that is not fixed, which can only be met by discarding the loaded file.
  ASSERT_NE(MemoryAllocate(MEM_MOVEABLE, PoolSize() - fixed), nullptr);
  EXPECT_TRUE(r->node->flags & MEM_DISCARDED);
  // The loaded flag outlives the discard, so it does not prove that the data is there; the node's
  // flag has to be looked at too.
  EXPECT_TRUE(r->flags & INDEX_LOADED);
  auto e = Catch([] { LockMem(MakeHandle(4, 0)); });  // no room for it now
  EXPECT_EQ(e.code, 15u);
  EXPECT_EQ(e.box, "Marrowick out of memory");
}

TEST_F(Index, ADiscardedFileIsReadAgain) {
  ASSERT_FALSE(Start().ended);
  ASSERT_NE(LockMem(MakeHandle(2, 0)), nullptr);
  MemoryDiscard(IndexRecord(2)->node);
  glimdata::WriteBytes(disc1 / "scene1.dat", std::vector<uint8_t>(files[2].bytes.size(), 'z'));
  // The disc was overwritten after the discard, so a 'z' shows a new read.
  uint8_t* p = LockMem(MakeHandle(2, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 'z');
}

// An image drawn from a file again and again, then discarded and read again from other
// bytes, into another place of the pool and then into its own: the bytes read are drawn.
TEST_F(Index, AnImageReadAgainFromItsFileIsDrawnAsReadAgain) {
  ASSERT_FALSE(Start().ended);
  InitDrawBuffers();
  // Draws the same request in two ways: from the given bytes, which makes the reference picture,
  // or with null through the handle, which goes by way of the loaded file. Clearing the buffer
  // first keeps an earlier picture out of the result.
  auto draw = [](const uint8_t* pixels, uint32_t n) {
    FillBuffer(DrawBuffer, 0);
    DrawRequest r{};
    r.flags = DRAW_RUN_LENGTH;
    r.width = 24;
    r.height = 10;
    r.imageData = MakeHandle(2, 0);
    r.screenX = 30;
    r.screenY = 40;
    if (pixels)
      DrawObjectPixels(r, pixels, n);
    else
      DrawObject(r);
    return std::vector<uint8_t>(DrawBuffer, DrawBuffer + kDrawBufferSize);
  };
  std::vector<uint8_t> last;
  for (uint8_t first : {1, 60, 120, 180}) {
    SCOPED_TRACE(int{first});
    std::vector<uint8_t> bytes = glimdata::EncodeRunLength(glimdata::TestCard(24, 10, first));
    // Brought to the size recorded in the index, because a file shorter than its record is refused
    // as corrupt.
    bytes.resize(files[2].bytes.size(), 0);
    glimdata::WriteBytes(disc1 / "scene1.dat", bytes);
    MemoryDiscard(IndexRecord(2)->node);
    std::vector<uint8_t> want = draw(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The picture must differ from the previous round's, or drawing stale data would go unnoticed.
    EXPECT_NE(want, last);
    // The first pass reads the file again after the discard; the next two draw from the memory it
    // was loaded into.
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(draw(nullptr, 0), want) << "pass " << pass;
    if (first == 60) {
      // The rest of the pool taken: the file can come back only to its own place.
      std::vector<uint32_t> spaces;
      // The sizes of the free nodes are gathered before anything is allocated, since an allocation
      // changes the list being walked.
      for (MemNode* n = MemHead.next; n != &MemHead; n = n->next)
        if (n->flags == 0 && n->size) spaces.push_back(n->size);
      for (uint32_t size : spaces) ASSERT_NE(MemoryAllocate(MEM_MOVEABLE, size), nullptr);
    }
    last = want;
  }
}

TEST_F(Index, PreloadedFilesNeverTouchTheDisc) {
  ASSERT_FALSE(Start().ended);
  // Removed after Start has read it, so a lock that went to the disc would fail.
  fs::remove(disc1 / "objects.dat");
  uint8_t* p = LockMem(MakeHandle(1, 2));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 5), Bytes(1, 2, 5));
  // A fixed and locked block is neither moved nor discarded, so the data stays at hand without the
  // disc.
  EXPECT_EQ(FindMemNode(IndexRecord(1)->block)->flags, MEM_FIXED | MEM_LOCKED);
}

TEST_F(Index, BadHandlesAreFatal) {
  ASSERT_FALSE(Start().ended);
  // File numbers start at 0, so the count itself is the first one out of range. In the same way,
  // an offset equal to the file's size is the first one past its end.
  uint32_t count = static_cast<uint32_t>(files.size());
  struct Case {
    DataHandle handle;
    unsigned code;
    const char* box;
  } cases[] = {
      {MakeHandle(count, 0), 27, "Assert Message: LockMem(): Invalid data handle"},
      {0xFFFFFFFFu, 27, "Assert Message: LockMem(): Invalid data handle"},
      {MakeHandle(6, 0), 27, "Assert Message: LockMem(): Invalid data handle"},  // the 8-byte file
      {MakeHandle(2, static_cast<uint32_t>(files[2].bytes.size())), 27,
       "Assert Message: LockMem(): Invalid data handle"},
      {MakeHandle(1, static_cast<uint32_t>(files[1].bytes.size())), 27,
       "Assert Message: LockMem(): Invalid data handle"},
      {MakeHandle(3, 0), 28, "Fatal Message: Yo"},  // on disc 2 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    auto e = Catch([&] { LockMem(c.handle); });
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
  }
  auto e = Catch([&] { CdNumber(MakeHandle(count, 0)); });
  EXPECT_EQ(e.box, "Assert Message: CdNumber(): Invalid data handle");
}

TEST_F(Index, MisshapenIndexFilesAreFatal) {
  auto record = [](const char* name, uint32_t size, uint8_t flags) {
    std::vector<uint8_t> v;
    glimdata::AppendIndexRecord(v, name, size, flags, 3);
    return v;
  };
  std::vector<uint8_t> big;
  // The records are well formed on their own, so it is their number that gets the index refused.
  for (int i = 0; i < 513; ++i) glimdata::AppendIndexRecord(big, "dummy.dat", 8, 0, 3);
  struct Case {
    const char* what;
    std::vector<uint8_t> index;
    bool present;
    unsigned code;
    const char* box;
  } cases[] = {
      {"25 bytes", std::vector<uint8_t>(25, 0), true, 5, "File index is corrupt!"},
      {"empty", {}, true, 5, "File index is corrupt!"},
      {"missing", {}, false, 4, "Cannot find the file index!"},
      {"513 records", big, true, 5, "File index is corrupt!"},
      {"a path for a name", record("..\\glimmer", 8, 0), true, 5, "File index is corrupt!"},
      {"no name", record("", 8, 0), true, 5, "File index is corrupt!"},
      {"preloaded file missing", record("absent.dat", 10, 1), true, 4, "Cannot find the file absent.dat!"},
      {"preloaded file short", record("longname.dat", 5000, 1), true, 5, "File longname.dat is corrupt!"},
      {"compressed", record("scene1.dat", 10, 0x11), true, 28, "Fatal Message: Compression handling has been removed!"},
      {"preload too large", record("scene1.dat", 0xFFFFFF, 1), true, 7, "Cannot allocate memory for preload graphics!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Run again by hand for a fresh sample, since the case before has overwritten or removed the
    // index.
    SetUp();
    if (c.present)
      WriteIndex(c.index);
    else
      fs::remove(disc1 / "index");
    auto e = Start();
    EXPECT_TRUE(e.ended);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
  }
}

TEST_F(Index, DataFileFaultsAtLoad) {
  std::vector<uint8_t> index;
  // Takes file number 0, so that the three faulty files are numbers 1 to 3.
  glimdata::AppendIndexRecord(index, "dummy.dat", 8, 0, 3);
  glimdata::AppendIndexRecord(index, "absent.dat", 100, 0, 3);
  glimdata::AppendIndexRecord(index, "longname.dat", 5000, 0, 3);
  glimdata::AppendIndexRecord(index, "huge.dat", 0xFFFFFF, 0, 3);
  WriteIndex(index);
  // None of these records is preloaded, so a missing or short file does not show until it is
  // locked.
  ASSERT_FALSE(Start().ended);
  struct Case {
    DataHandle handle;
    unsigned code;
    const char* box;
  } cases[] = {
      {MakeHandle(1, 0), 4, "Cannot find the file absent.dat!"},
      {MakeHandle(2, 0), 5, "File longname.dat is corrupt!"},
      {MakeHandle(3, 0), 15, "Marrowick out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    auto e = Catch([&] { LockMem(c.handle); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.box, c.box);
  }
  // The largest file does not fit in the pool.
  EXPECT_EQ(Catch([] { CheckLargestFileFits(); }).code, 6u);
}

TEST_F(Index, TheCdPlayRange) {
  ASSERT_FALSE(Start().ended);
  SetCdPlayFile(7, "scene1.dat");  // the range is read from this file into entry 4's memory
  SetCdPlayHandle(4);
  // The range is half open: offsets 10 to 19 can be locked, 20 cannot.
  SetCdPlayRange(MakeHandle(4, 10), MakeHandle(4, 20));
  uint8_t* p = LockMem(MakeHandle(4, 10));  // the start is inside
  ASSERT_NE(p, nullptr);
  // Offsets in entry 4 count from the start of the play file, so offset 10 gives byte 10 of
  // scene1.dat.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 10), Bytes(2, 10, 10));
  // Only the range is held in memory and not the whole file: 10 bytes, in a node of 12.
  EXPECT_EQ(IndexRecord(4)->node->size, 12u);
  EXPECT_EQ(*LockMem(MakeHandle(4, 19)), files[2].bytes[19]);
  // Counted to the end of the range and not of the file: 20 - 12 = 8.
  EXPECT_EQ(LockedLength(MakeHandle(4, 12)), 8u);
  EXPECT_EQ(LockedLength(MakeHandle(4, 20)), 0u);
  auto e = Catch([] { LockMem(MakeHandle(4, 20)); });  // the end is not
  EXPECT_EQ(e.code, 19u);
  EXPECT_EQ(e.box, "Overlapping (in time) CD-plays!");
  // Offset 9 lies just before the start and is refused like the end.
  EXPECT_EQ(Catch([] { LockMem(MakeHandle(4, 9)); }).code, 19u);
  // A new range replaces the loaded one.
  SetCdPlayRange(MakeHandle(4, 30), MakeHandle(4, 34));
  EXPECT_EQ(*LockMem(MakeHandle(4, 31)), files[2].bytes[31]);
  // An empty range, a reversed one and one that starts in another file are each refused.
  for (auto range : {std::pair{MakeHandle(4, 5), MakeHandle(4, 5)}, std::pair{MakeHandle(4, 9), MakeHandle(4, 2)},
                     std::pair{MakeHandle(2, 0), MakeHandle(4, 2)}}) {
    auto bad = Catch([&] { SetCdPlayRange(range.first, range.second); });
    EXPECT_EQ(bad.code, 27u);
  }
  // Naming a missing file goes through; the error comes when it is opened.
  SetCdPlayFile(7, "absent.dat");
  EXPECT_EQ(Catch([] { OpenCdPlayFile(); }).box, "Cannot find the file absent.dat!");
}

TEST_F(Index, LockSceneKeepsTheSceneFileFromBeingDiscarded) {
  ASSERT_FALSE(Start().ended);
  ASSERT_NE(LockMem(MakeHandle(2, 0)), nullptr);
  LockScene(MakeHandle(2, 0));
  MemNode* node = IndexRecord(2)->node;
  // Locking the scene takes away the discardable flag, and unlocking puts it back.
  EXPECT_EQ(node->flags, MEM_MOVEABLE);
  Loop.tickCounter = 50;
  // At tick 50 the file is old enough to be discarded, and this request cannot be met without its
  // memory. It fails because the scene is kept.
  EXPECT_EQ(MemoryAllocate(MEM_MOVEABLE, PoolSize() - 100), nullptr);
  EXPECT_FALSE(node->flags & MEM_DISCARDED);
  UnlockScene(MakeHandle(2, 0));
  EXPECT_EQ(node->flags, MEM_MOVEABLE | MEM_DISCARDABLE);
  LockScene(MakeHandle(1, 0));  // preloaded: nothing to change
  MemoryDiscard(node);
  // LockScene does not load anything: the scene has to be in memory already, or the call ends in
  // an assertion.
  EXPECT_EQ(Catch([] { LockScene(MakeHandle(2, 0)); }).code, 27u);
}
