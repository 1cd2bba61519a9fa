/*
 * Checks the resource file reader against files built by the sample tool's writer, and the LZSS
 * decoder on its own. The usual path runs from groups of entries through `Write` to a file on
 * disk, then opening it, loading by id and type, and comparing the handle's bytes with the source
 * data. Loaded resources live in handle memory that can move or be purged, and the map entry
 * remembers the handle, so many checks look at both. Two pieces of state outlast a call: the
 * decoder's place in its stream, and whether a library error ends the process.
 */
#include <cstring>
#include <string>

#include "LibraryFixture.h"
#include "lib/Lzss.h"
#include "lib/ResourceFile.h"
#include "tools/quelldemo/RezWriter.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

// Repeatable bytes from a seed. The noisy kind takes the top byte of each generator step and
// hardly packs; the other repeats every 91 bytes (13 values, each held for 7), disturbed by 0 to
// 15 at every 300th byte, and packs well.
rez::Bytes Pattern(size_t n, uint32_t seed, bool noisy) {
  rez::Bytes b(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    b[i] = noisy ? static_cast<uint8_t>(x >> 24) : static_cast<uint8_t>((i / 7) % 13 + (i % 300 == 0 ? x >> 28 : 0));
  }
  return b;
}

rez::Bytes Text(const std::string& s) { return rez::Bytes(s.begin(), s.end()); }

rez::Resource Res(rez::Bytes data, uint32_t slot = 0, bool fixed = false) { return rez::Resource{0, std::move(data), slot, fixed}; }

std::string Bytes(MemHandle h) {
  auto* p = static_cast<const char*>(HandleAddress(h));
  return p ? std::string(p, GetHandleSize(h)) : std::string("<none>");
}

std::string Str(const rez::Bytes& b) { return std::string(b.begin(), b.end()); }

// Stores the low byte first, as the file's fields are laid out: 0x1000 becomes 00 10 00 00.
void Put32(rez::Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Gives each test fresh handle memory and LZSS in decompressor slot 1. Slots 2 and 3 are left
// unregistered, which one test depends on.
class ResourceFileTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Both sizes have to be set before InitMemory. The block sizes in the compaction test are
    // chosen against these 4 MB, so changing the request can stop that test from compacting at
    // all.
    HandleRecordCount = 2000;
    SuperChunkRequest = 4 * 1024 * 1024;
    InitMemory();
    RegisterDecompressor(1, DecompressLzss);
  }
  void TearDown() override {
    // Closing frees the handles the files loaded, so it has to come while the handle memory is
    // still there.
    CloseAllResourceFiles();
    LibraryTest::TearDown();
  }
  void Write(const std::string& name, const std::vector<rez::Group>& groups) {
    rez::Bytes b = rez::BuildFile(groups);
    WriteFile(name, Str(b));
  }
};

TEST(Lzss, AStreamSplitAtAnyByteDecodesTheSame) {
  // Literals, short and long references, one overlapping its own output, and one 4,096 back.
  rez::Bytes data = Text("abcabcabcabcabcabcabcabcXYZ-hello hello hello, hello!");
  rez::Bytes filler = Pattern(4100, 7, true);
  data.insert(data.end(), filler.begin(), filler.end());
  data.insert(data.end(), filler.begin(), filler.begin() + 40);
  rez::Bytes packed = rez::CompressLzss(data);
  uint32_t total = static_cast<uint32_t>(data.size());
  // The packed data starts with a 4-byte length word. The decoder is given that length as `total`
  // and reads only the stream after it.
  const uint8_t* stream = packed.data() + 4;
  uint32_t length = static_cast<uint32_t>(packed.size() - 4);
  // Indexed by the decoder's returned state, to prove at the end that the splits really paused it
  // in all four kinds of place.
  bool seen[5] = {};
  for (uint32_t split = 0; split <= length; ++split) {
    rez::Bytes out(total, 0xEE);
    // A nonzero total begins a new stream, and a total of 0 carries on with the old one. With a
    // split of 10, this call takes bytes 0 to 9 and the second goes on from byte 10, still passing
    // the start of the output.
    int first = DecompressLzss(out.data(), stream, total, split);
    // Must stop the test here, since a negative state would index outside `seen`.
    ASSERT_GE(first, 0);
    seen[first] = true;
    int second = DecompressLzss(out.data(), stream + split, 0, length - split);
    ASSERT_EQ(second, kDecodeDone) << "split at " << split;
    ASSERT_EQ(out, data) << "split at " << split;
  }
  EXPECT_TRUE(seen[kDecodeBeforeLiteral] && seen[kDecodeBeforeFlags] && seen[kDecodeBeforeHighByte] &&
              seen[kDecodeBeforeReference]);
  // A byte at a time.
  rez::Bytes out(total);
  // No input yet: this only starts the stream, so that every byte in the loop goes through a
  // continuing call.
  int state = DecompressLzss(out.data(), stream, total, 0);
  for (uint32_t i = 0; i < length; ++i) state = DecompressLzss(out.data(), stream + i, 0, 1);
  EXPECT_EQ(state, kDecodeDone);
  EXPECT_EQ(out, data);
}

TEST(Lzss, BadReferencesAndOverrunsStayInsideTheOutput) {
  struct Case {
    const char* name;
    rez::Bytes stream;
    uint32_t total;
    int state;
    std::string output;
  } cases[] = {
      // Flags 0b10 : literal 'a', then a reference 2 back (before the start).
      {"before the start", {0x01 | 0x00, 'a', 0xFE, 0x0F}, 8, kDecodeCorrupt, "a"},
      // Literal 'a', then distance 1, length 18: stops at the output end of 5.
      {"past the end", {0x01, 'a', 0xFF, 0xFF}, 5, kDecodeDone, "aaaaa"},
      {"ends early", {0xFF, 'a', 'b'}, 4, kDecodeBeforeLiteral, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out(c.total, '\0');
    int state = DecompressLzss(reinterpret_cast<uint8_t*>(out.data()), c.stream.data(), c.total,
                               static_cast<uint32_t>(c.stream.size()));
    EXPECT_EQ(state, c.state);
    // Only the expected prefix is compared. In the "past the end" case the reference asks for 18
    // bytes but only 4 fit after the literal, giving five in all.
    EXPECT_EQ(out.substr(0, c.output.size()), c.output);
    // With no new total and no input, the call just reports the state it kept, so a corrupt or
    // finished stream stays so.
    EXPECT_EQ(DecompressLzss(reinterpret_cast<uint8_t*>(out.data()), c.stream.data(), 0, 0), c.state);
  }
}

TEST_F(ResourceFileTest, StoredAndCompressedEntriesRoundTrip) {
  struct Case {
    const char* name;
    rez::Bytes data;
    uint32_t slot;
    bool fixed;
  } cases[] = {
      {"stored", Text("a palette, say"), 0, false},
      {"compressed", Pattern(3000, 1, false), 1, false},
      {"one byte compressed", Text("x"), 1, false},
      {"stored, larger than 64 KB", Pattern(100000, 2, true), 0, false},
      {"compressed, larger than 64 KB before and after", Pattern(150000, 3, true), 1, false},
      {"compressed well, larger than 64 KB", Pattern(300000, 4, false), 1, false},
      {"fixed", Pattern(5000, 5, false), 1, true},
  };
  rez::Group group{1, 100, {}};
  // Ids run on from the group's first id, 100, so case i is loaded as 100 + i below.
  for (const Case& c : cases) group.entries.push_back(Res(c.data, c.slot, c.fixed));
  Write("Test.Rez", {group});
  // The file was written as "Test.Rez"; opening it in lower case shows that the name's case
  // doesn't matter.
  ASSERT_EQ(OpenResourceFile("test.rez"), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    uint32_t id = 100 + static_cast<uint32_t>(i);
    std::optional<ResourceEntry> entry = LookupResourceEntry(id, 1);
    ASSERT_TRUE(entry);
    // The shift binds before the mask, so this picks the two-bit slot number out of the location
    // word.
    EXPECT_EQ(entry->location >> kEntrySlotShift & 3, c.slot);
    MemHandle h = LoadResourceHandle(id, 1);
    ASSERT_TRUE(h);
    EXPECT_EQ(Bytes(h), Str(c.data));
    uint32_t attributes = GetHandleAttributes(h);
    // The upper half of the attributes carries the id with 0x1000 set: id 100 (0x64) gives 0x1064.
    EXPECT_EQ(attributes >> 16, 0x1000 | id);
    EXPECT_EQ((attributes & kHandleFixed) != 0, c.fixed);
    EXPECT_EQ(attributes & (kHandleLocked | kPurgeLevelMask), 0u);
    EXPECT_EQ(LookupResourceEntry(id, 1)->handle, h);
    // Locked loads give the same handle's bytes; a release leaves it purgeable.
    EXPECT_EQ(LoadResourceLocked(id, 1), HandleAddress(h));
    EXPECT_NE(GetHandleAttributes(h) & kHandleLocked, 0u);
    ReleaseResource(id, 1);
    // Equal to 1 means two things at once: the lock is gone and the purge level is 1.
    EXPECT_EQ(GetHandleAttributes(h) & (kHandleLocked | kPurgeLevelMask), 1u);
    EXPECT_EQ(LoadResourceHandle(id, 1), h);
    // Loading again takes the block back out of purging without making a new handle.
    EXPECT_EQ(GetHandleAttributes(h) & kPurgeLevelMask, 0u);
  }
  EXPECT_EQ(LastLibraryError, "");
}

TEST_F(ResourceFileTest, LookupsByGroupAndByFile) {
  Write("First.Rez", {rez::Group{1, 10, {Res(Text("1:10 first")), Res(Text("1:11 first"))}},
                      rez::Group{2, 10, {Res(Text("2:10 first"))}},
                      rez::Group{1, 11, {Res(Text("1:11 later group")), Res(Text("1:12 later group"))}}});
  Write("Second.Rez", {rez::Group{2, 9, {Res(Text("2:9 second")), Res(Text("2:10 second"))}}});
  // Without this the two missing ids in the table would end the process instead of returning an
  // empty handle.
  SetErrorsFatal(false);
  ASSERT_EQ(OpenResourceFile("First.Rez"), 0);
  ASSERT_EQ(OpenResourceFile("Second.Rez"), 1);
  struct Case {
    uint32_t type, id;
    const char* text;
  } cases[] = {
      {1, 10, "1:10 first"},
      {1, 11, "1:11 first"},        // the first group of the type that holds it
      {1, 12, "1:12 later group"},  // one past the end of the first group
      {2, 10, "2:10 second"},       // the later file hides the earlier one
      {2, 9, "2:9 second"},
      {1, 13, "<none>"},
      {3, 10, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared for each case, so that a successful lookup can be shown to report nothing.
    LastLibraryError.clear();
    EXPECT_EQ(Bytes(LoadResourceHandle(c.id, c.type)), c.text);
    std::string missing = "Resource #" + std::to_string(c.id) + ", type #" + std::to_string(c.type) + " not in map\n";
    EXPECT_EQ(LastLibraryError, std::string(c.text) == "<none>" ? missing : "");
  }
  // Closing the later file uncovers the 2:10 it was hiding in the first.
  CloseResourceFile(1);
  EXPECT_EQ(Bytes(LoadResourceHandle(10, 2)), "2:10 first");
  // Index 5 was never opened; closing it must leave the one open file alone.
  CloseResourceFile(5);
  EXPECT_EQ(OpenResourceFileCount(), 1);
}

TEST_F(ResourceFileTest, AMissingResourceWithErrorsFatalEndsTheProcess) {
  Write("QuelDemo.Rez", {rez::Group{1, 4, {Res(Text("palette"))}}});
  ASSERT_EQ(OpenDefaultResourceFile(), 0);
  // Errors are still fatal here, so the miss exits with code 55 and its message goes to the log.
  EXPECT_EQ(ExitCodeOf([] { LoadResourceLocked(46, 1); }), 55);
  EXPECT_EQ(LogText(), "Resource #46, type #1 not in map\n");
  EXPECT_EQ(OpenResourceFileCount(), 0);  // the exit closed it
}

TEST_F(ResourceFileTest, PurgedAndDiscardedResourcesAreReadAgain) {
  rez::Bytes data = Pattern(20000, 9, false);
  Write("A.Rez", {rez::Group{1, 7, {Res(data, 1), Res(Text("other"))}}});
  ASSERT_EQ(OpenResourceFile("A.Rez"), 0);
  MemHandle h = LoadResourceHandle(7, 1);
  ASSERT_TRUE(h);
  std::memset(HandleAddress(h), 0, 100);  // so a reload shows
  // The release comes first because it unlocks the block and sets purge level 1, which lets
  // PurgeHandles(1) drop it.
  ReleaseResource(7, 1);
  PurgeHandles(1);
  EXPECT_EQ(HandleAddress(h), nullptr);
  MemHandle again = LoadResourceHandle(7, 1);
  EXPECT_EQ(Bytes(again), Str(data));
  EXPECT_EQ(LookupResourceEntry(7, 1)->handle, again);
  std::memset(HandleAddress(again), 0, 100);
  DiscardResource(7, 1);
  // A discard also clears the handle in the map entry, so the next load has to read the file.
  EXPECT_EQ(LookupResourceEntry(7, 1)->handle, 0u);
  EXPECT_EQ(Bytes(LoadResourceHandle(7, 1)), Str(data));
  // Closing the file frees every handle it loaded.
  MemHandle other = LoadResourceHandle(8, 1);
  ASSERT_TRUE(other);
  CloseResourceFile(0);
  // A freed handle reports size 0, which is how the test sees that closing released it.
  EXPECT_EQ(GetHandleSize(other), 0u);
}

TEST_F(ResourceFileTest, EntriesOfDecompressorsTwoAndThreeLoadAsStoredBytes) {
  rez::Bytes data = Pattern(500, 4, false);
  Write("A.Rez", {rez::Group{5, 1, {Res(data, 2), Res(data, 3)}}});
  ASSERT_EQ(OpenResourceFile("A.Rez"), 0);
  // The writer packs for any of these slots, but no decoder is registered for 2 and 3, so the
  // packed bytes come back as they are, length word included.
  EXPECT_EQ(Bytes(LoadResourceHandle(1, 5)), Str(rez::CompressLzss(data)));
  EXPECT_EQ(Bytes(LoadResourceHandle(2, 5)), Str(rez::CompressLzss(data)));
}

TEST_F(ResourceFileTest, TheMapStaysPutWhileALoadCompactsMemory) {
  // A movable block below the loaded resources, then freed, leaves a hole that only
  // the next load's compaction can use, by moving the resources down.
  MemHandle below = AllocHandle(700000, 0);
  std::vector<rez::Resource> entries = {Res(Pattern(1000000, 1, false), 1), Res(Pattern(1000000, 2, false), 1),
                                        Res(Pattern(1600000, 3, false), 1)};
  Write("A.Rez", {rez::Group{1, 1, entries}});
  ASSERT_EQ(OpenResourceFile("A.Rez"), 0);
  MemHandle one = LoadResourceHandle(1, 1);
  // Now 2,700,000 of the 4,194,304 bytes are taken. The third resource needs 1,600,000 and fewer
  // than 1,500,000 are left, even after `below` is freed, unless the hole is closed up.
  MemHandle two = LoadResourceHandle(2, 1);
  ASSERT_TRUE(one && two);
  uint32_t twoWas = Offset(two);
  FreeHandle(below);
  MemHandle three = LoadResourceHandle(3, 1);
  ASSERT_TRUE(three);
  // Moved down by exactly the freed size, while the handle itself stays the same.
  EXPECT_EQ(Offset(two), twoWas - 700000);
  EXPECT_EQ(Bytes(one), Str(entries[0].data));
  EXPECT_EQ(Bytes(two), Str(entries[1].data));
  EXPECT_EQ(Bytes(three), Str(entries[2].data));
  for (uint32_t id = 1; id <= 3; ++id) EXPECT_EQ(LookupResourceEntry(id, 1)->handle, id == 1 ? one : id == 2 ? two : three);
  EXPECT_EQ(LoadResourceHandle(3, 1), three);
  DumpHandles();
  EXPECT_NE(LogText().find(" 0040 FFF1 "), std::string::npos);  // the map: a fixed handle
}

TEST_F(ResourceFileTest, BadFilesGetALibraryError) {
  rez::Bytes good = rez::BuildFile({rez::Group{1, 4, {Res(Text("palette")), Res(Pattern(2000, 1, false), 1)}}});
  // good: header 12, map 12 + 24, entry 0 data at 48 (7 bytes), entry 1 data at 55.
  auto patched = [&](size_t at, uint32_t v) {
    // Offsets used below: 4 is the group count, 8 the map size, 16 the first id, 20 the entry
    // count, 24 and 28 the position and size of entry 0, 40 the size of entry 1, and 55 its length
    // word.
    rez::Bytes b = good;
    Put32(b, at, v);
    return b;
  };
  rez::Bytes truncated(good.begin(), good.end() - 10);
  rez::Bytes badMagic = good;
  badMagic[3] = 'Y';
  rez::Bytes badStream = good;
  badStream[55 + 4] = 0x00;  // first item a reference, with nothing written yet
  badStream[55 + 5] = 0x00;
  struct Case {
    const char* name;
    rez::Bytes file;
    // Faults in the map are refused on opening; faults inside an entry's data show only on
    // loading. Two values test 32-bit wrapping: 0x40000000 entries of 12 bytes come to 0, and 48 +
    // 0xFFFFFFF0 comes to 32, both of which would seem to fit.
    bool opens;
    uint32_t load;  // id loaded when it opens
    const char* error;
  } cases[] = {
      {"not there", {}, false, 0, "Can't open the resource file\n"},
      {"short header", rez::Bytes(good.begin(), good.begin() + 6), false, 0, "Invalid Resource file!\n"},
      {"bad magic", badMagic, false, 0, "Invalid Resource file!\n"},
      {"map past the end", patched(8, 0x100000), false, 0, "Invalid Resource file!\n"},
      {"empty map", patched(8, 0), false, 0, "Invalid Resource file!\n"},
      {"more groups than the map holds", patched(4, 2), false, 0, "Invalid Resource file!\n"},
      {"more entries than the map holds", patched(20, 3), false, 0, "Invalid Resource file!\n"},
      {"huge entry count", patched(20, 0x40000000), false, 0, "Invalid Resource file!\n"},
      {"data past the end", patched(24, 0x1000), false, 0, "Invalid Resource file!\n"},
      {"size past the end", patched(28, 0xFFFFFFF0), false, 0, "Invalid Resource file!\n"},
      {"truncated data", truncated, false, 0, "Invalid Resource file!\n"},
      {"ids past 2^32", patched(16, 0xFFFFFFFF), false, 0, "Invalid Resource file!\n"},
      {"length beyond any stream", patched(55, 0x7FFFFFFF), true, 5, "Invalid Resource file!\n"},
      {"zero length", patched(55, 0), true, 5, "Invalid Resource file!\n"},
      {"stream shorter than its length", patched(55, 2500), true, 5, "Invalid Resource file!\n"},
      {"reference before the start", badStream, true, 5, "Invalid Resource file!\n"},
      {"compressed entry shorter than its length word", patched(40, 3), true, 5, "Invalid Resource file!\n"},
      {"empty stored entry", patched(28, 0), true, 4, "Invalid Resource file!\n"},
  };
  SetErrorsFatal(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LastLibraryError.clear();
    // Removes the previous case's file, since an empty `file` means that none should exist.
    std::remove((root_ + "/Bad.Rez").c_str());
    if (!c.file.empty()) WriteFile("Bad.Rez", Str(c.file));
    int index = OpenResourceFile("Bad.Rez");
    EXPECT_EQ(index >= 0, c.opens);
    if (index >= 0) {
      EXPECT_EQ(LoadResourceHandle(c.load, 1), 0u);
      // A failed load must leave no handle behind in the map entry.
      EXPECT_EQ(LookupResourceEntry(c.load, 1)->handle, 0u);
      CloseResourceFile(index);
    }
    EXPECT_EQ(LastLibraryError, c.error);
    // Holds after a refused opening too, which must not use up a file slot.
    EXPECT_EQ(OpenResourceFileCount(), 0);
  }
}

TEST_F(ResourceFileTest, AtMostEightFilesOpen) {
  Write("A.Rez", {rez::Group{1, 1, {Res(Text("a"))}}});
  // The same file may be opened repeatedly, each time under the next index.
  for (int i = 0; i < kMaxResourceFiles; ++i) ASSERT_EQ(OpenResourceFile("A.Rez"), i);
  SetErrorsFatal(false);
  EXPECT_EQ(OpenResourceFile("A.Rez"), -1);
  EXPECT_EQ(LastLibraryError, "Resource map full!\n");
  CloseAllResourceFiles();
  EXPECT_EQ(OpenResourceFileCount(), 0);
}

TEST_F(ResourceFileTest, TheSampleFileHoldsEachResourceByteForByte) {
  std::ifstream in(std::string(DX_PROGRAM_DIR) + "/QuelDemo.Rez", std::ios::binary);
  ASSERT_TRUE(in) << "the sample data set is missing";
  std::stringstream ss;
  ss << in.rdbuf();
  // Copied into the test's own directory, where the default file is looked for.
  WriteFile("QuelDemo.Rez", ss.str());
  ASSERT_EQ(OpenDefaultResourceFile(), 0);
  int count = 0;
  for (const auto& [type, byId] : sample::SampleResources())
    for (const auto& [id, resource] : byId) {
      SCOPED_TRACE(std::to_string(type) + ":" + std::to_string(id));
      void* p = LoadResourceLocked(id, type);
      ASSERT_NE(p, nullptr);
      MemHandle h = LookupResourceEntry(id, type)->handle;
      EXPECT_EQ(Bytes(h), Str(resource.data));
      // Released before the next load, so that resources don't pile up locked in the 4 MB.
      ReleaseResource(id, type);
      ++count;
    }
  // Keeps the test from passing on an empty sample set.
  EXPECT_GE(count, 4);
  // Four leading bytes and one byte for each pixel, 307,204 in all; the palettes below are 256
  // entries of 3 bytes.
  EXPECT_EQ(GetHandleSize(LoadResourceHandle(27, 1)), 4u + 640u * 480u);
  EXPECT_EQ(GetHandleSize(LoadResourceHandle(4, 1)), 768u);
  EXPECT_EQ(GetHandleSize(LoadResourceHandle(5, 1)), 768u);
}
