// The built-in sound library "sos9503.dll", loaded and called as the demo does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/sos.h"
#include "host/sound.h"
#include "host/testing.h"
#include "host/windows.h"

namespace {

// Loads the sound library through the host's module calls, takes its entry points by name, and
// checks what they return and what they put into the mixed output. The first test covers loading,
// ordinals and load counts; the others go through Sos, which holds the entry points, the detected
// driver record and the driver handle. A sample test starts a descriptor, moves time on with
// AdvanceMs, and reads single output frames with At, counted from the Now taken before the start.
// Time moves by those calls, so frame positions can be checked exactly.
template <typename T>
T Proc(HMODULE m, const char* name) {
  // The step through void (*)() keeps GCC's warning about casts between function types quiet.
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

TEST(Modules, LoadByNameAndFindEntriesByNameAndOrdinal) {
  host::test::Start(host::test::TempDir("modules"));
  HMODULE sos = LoadLibraryA("sos9503.dll");
  ASSERT_NE(sos, nullptr);
  // This second load of the same module raises its count to two, which the two FreeLibrary calls
  // at the end rely on.
  EXPECT_EQ(LoadLibraryA("C:\\WINDOWS\\SYSTEM\\SOS9503"), sos);  // folder, case and ".dll" do not matter
  struct Case {
    const char* name;
    WORD ordinal;
  } entries[] = {{"sosTIMERInitSystem", 1}, {"sosDIGIDetectInit", 2}, {"sosDIGIDetectFindFirst", 3},
                 {"sosDIGIDetectUnInit", 4}, {"sosDIGIInitSystem", 5}, {"sosDIGIInitDriver", 6},
                 {"sosDIGISetActiveWindow", 7}, {"sosDIGIAcquireDriver", 8}, {"sosDIGIStartSample", 9},
                 {"sosDIGISampleDone", 10}, {"sosDIGIStopSample", 11}, {"sosDIGISetSampleVolume", 12},
                 {"sosDIGIUnInitDriver", 13}, {"sosDIGIReleaseDriver", 14}, {"sosDIGIUnInitSystem", 15},
                 {"sosTIMERUnInitSystem", 16}};
  for (const Case& e : entries) {
    SCOPED_TRACE(e.name);
    FARPROC byName = GetProcAddress(sos, e.name);
    EXPECT_NE(byName, nullptr);
    // MAKEINTRESOURCE puts the ordinal where the name pointer goes; GetProcAddress tells the two
    // apart by the pointer's high bits being zero.
    EXPECT_EQ(GetProcAddress(sos, MAKEINTRESOURCE(e.ordinal)), byName);
  }
  // Cleared first, so that an error left by an earlier call cannot pass for this one's.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(sos, "sosdigiinitdriver"), nullptr);  // names are matched exactly
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(sos, MAKEINTRESOURCE(17)), nullptr);

  // The Win32s library is not there, as on Windows 95; nor is any other.
  for (const char* name : {"sos32s03.dll", "dplayx.dll", "sos9503.dl"}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(name), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  }
  EXPECT_EQ(GetVersion() & 0x80000000u, 0x80000000u);  // the Windows 95 family
  // The low byte is the major version and the next the minor: 0x0004 is 4.0.
  EXPECT_EQ(GetVersion() & 0xFFFF, 0x0004u);

  EXPECT_TRUE(FreeLibrary(sos));
  EXPECT_NE(GetProcAddress(sos, "sosDIGIStartSample"), nullptr);  // still loaded once
  EXPECT_TRUE(FreeLibrary(sos));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(sos, "sosDIGIStartSample"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FreeLibrary(sos));
}

// The library's entry points, looked up by name.
struct Sos {
  // Must stay the first member: members are initialised in the order they are declared, and each
  // lookup below uses this handle.
  HMODULE module = LoadLibraryA("sos9503.dll");
  PSOSTIMERINITSYSTEM timerInit = Proc<PSOSTIMERINITSYSTEM>(module, "sosTIMERInitSystem");
  PSOSDIGIDETECTINIT detectInit = Proc<PSOSDIGIDETECTINIT>(module, "sosDIGIDetectInit");
  PSOSDIGIDETECTFINDFIRST findFirst = Proc<PSOSDIGIDETECTFINDFIRST>(module, "sosDIGIDetectFindFirst");
  PSOSDIGIDETECTUNINIT detectUnInit = Proc<PSOSDIGIDETECTUNINIT>(module, "sosDIGIDetectUnInit");
  PSOSDIGIINITSYSTEM initSystem = Proc<PSOSDIGIINITSYSTEM>(module, "sosDIGIInitSystem");
  PSOSDIGIINITDRIVER initDriver = Proc<PSOSDIGIINITDRIVER>(module, "sosDIGIInitDriver");
  PSOSDIGISTARTSAMPLE start = Proc<PSOSDIGISTARTSAMPLE>(module, "sosDIGIStartSample");
  PSOSDIGISAMPLEDONE done = Proc<PSOSDIGISAMPLEDONE>(module, "sosDIGISampleDone");
  PSOSDIGISTOPSAMPLE stop = Proc<PSOSDIGISTOPSAMPLE>(module, "sosDIGIStopSample");
  PSOSDIGISETSAMPLEVOLUME volume = Proc<PSOSDIGISETSAMPLEVOLUME>(module, "sosDIGISetSampleVolume");
  PSOSDIGIUNINITDRIVER unInitDriver = Proc<PSOSDIGIUNINITDRIVER>(module, "sosDIGIUnInitDriver");
  PSOSDIGIUNINITSYSTEM unInitSystem = Proc<PSOSDIGIUNINITSYSTEM>(module, "sosDIGIUnInitSystem");
  _SOS_DIGI_DRIVER record{};
  WORD driver = SOS_NO_HANDLE;

  // Detection and start-up; the answer of the first step that fails, else 0.
  WORD Up() {
    timerInit(0);
    if (WORD e = detectInit(2, 0)) return e;
    // Fills the record that initDriver takes below, so detection has to come before the driver is
    // started.
    if (WORD e = findFirst(&record)) return e;
    if (WORD e = detectUnInit()) return e;
    initSystem(0, 0);
    return initDriver(&record, &driver);
  }
  ~Sos() { FreeLibrary(module); }
};

class SosSamples : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetSetting("SOS_DRIVER", "");
    host::test::Start(host::test::TempDir("sos"));
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can use the driver
    // handle without checking it.
    ASSERT_EQ(sos_.Up(), SOS_ERR_NO_ERROR);
    ASSERT_NE(sos_.driver, SOS_NO_HANDLE);
  }
  // The descriptor points into `data` and does not own it, so the vector must outlive the playing.
  // The length is in bytes, two for each sample. At 22050 Hz one sample makes one frame of the
  // mixed output, which lets the tests count in frames.
  static _SOS_SAMPLE Descriptor(const std::vector<int16_t>& data, DWORD volume = 0x7FFF7FFF) {
    _SOS_SAMPLE d{};
    d.pSample = reinterpret_cast<PSTR>(const_cast<int16_t*>(data.data()));
    d.wLength = static_cast<DWORD>(data.size() * 2);
    d.wKind = 10;
    d.wVolume = volume;
    d.wRate = 22050;
    d.wBitsPerSample = 16;
    d.wChannels = 1;
    d.wPanPosition = SOS_PAN_CENTRE;
    return d;
  }
  // The mixed audio holds a left and a right value for each frame, hence half its size.
  static uint64_t Now() { return host::test::MixedAudio().size() / 2; }
  static std::pair<int, int> At(uint64_t frame) {
    std::vector<int16_t> a = host::test::MixedAudio();
    // A frame not mixed yet gives values no 16-bit sample can have, so it is never mistaken for
    // silence.
    if (frame * 2 + 1 >= a.size()) return {-99999, -99999};
    return {a[frame * 2], a[frame * 2 + 1]};
  }
  // Built with the fixture, so the library is loaded and its entries looked up before SetUp calls
  // Start.
  Sos sos_;
};

TEST_F(SosSamples, DetectionFillsTheCapabilities) {
  // All three bits of the mask, 0x10, 0x08 and 0x01, have to be set.
  EXPECT_EQ(sos_.record.wCapabilities & 0x19, 0x19);
  EXPECT_EQ(host::test::AudioDeviceName(), "headless");
}

TEST(SosDetection, SettingsAndAMachineWithoutSoundTakeTheSilentRoads) {
  struct Case {
    const char* audio;
    const char* driver;
    WORD caps;   // the capabilities found, when a driver is
    bool found;
  } cases[] = {{"", "none", 0, false}, {"", "nocaps", SOS_CAPS_MIXING, true}, {"none", "", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "audio '" << c.audio << "' driver '" << c.driver << "'");
    host::SetSetting("AUDIO", c.audio);
    host::SetSetting("SOS_DRIVER", c.driver);
    host::test::Start(host::test::TempDir("sos-detect"));
    Sos sos;
    sos.timerInit(0);
    ASSERT_EQ(sos.detectInit(2, 0), SOS_ERR_NO_ERROR);
    // A machine without sound shows here, not in detectInit, which succeeds in each case.
    EXPECT_EQ(sos.findFirst(&sos.record) == SOS_ERR_NO_ERROR, c.found);
    if (c.found) {
      EXPECT_EQ(sos.record.wCapabilities, c.caps);
      EXPECT_NE(sos.record.wCapabilities & 0x19, 0x19);
    }
  }
  // The last case leaves AUDIO at "none", with which no driver is found; the SosSamples fixture
  // sets only SOS_DRIVER, so AUDIO has to be put back here for tests that run later.
  host::SetSetting("AUDIO", "");
  host::SetSetting("SOS_DRIVER", "");
}

TEST_F(SosSamples, ASamplePlaysAtItsVolumeAndPanAndIsDoneWhenPlayedOut) {
  // Each volume word is a share of 0x8000: 0x2000 gives 16000 / 4 = 4000, and 0x7FFF gives
  // 15999.5, cut to 15999. Pan lowers only the side turned away from: at 0x4000 the right side has
  // 0x4000 / 0x8000, half, and at 0xC000 the left has.
  struct Case {
    DWORD volume, pan;
    int left, right;  // of a sample of 16,000
  } cases[] = {
      {0x80008000, SOS_PAN_CENTRE, 16000, 16000},
      {0x7FFF7FFF, SOS_PAN_CENTRE, 15999, 15999},
      {0x40002000, SOS_PAN_CENTRE, 4000, 8000},  // low word left
      {0x80008000, 0, 16000, 0},
      {0x80008000, 0x4000, 16000, 8000},
      {0x80008000, 0xC000, 8000, 16000},
  };
  std::vector<int16_t> data(2205, 16000);  // 100 ms
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "volume " << c.volume << " pan " << c.pan);
    _SOS_SAMPLE d = Descriptor(data, c.volume);
    d.wPanPosition = c.pan;
    WORD h = SOS_NO_HANDLE;
    uint64_t start = Now();
    ASSERT_EQ(sos_.start(sos_.driver, &d, &h), SOS_ERR_NO_ERROR);
    ASSERT_NE(h, SOS_NO_HANDLE);
    EXPECT_EQ(sos_.done(sos_.driver, h), 0);
    // 99 ms is about 2183 frames, short of the 2205 in the sample; the 2 ms more pass its end and
    // also mix the silent frame 2205 read below.
    host::test::AdvanceMs(99);
    EXPECT_EQ(sos_.done(sos_.driver, h), 0);
    host::test::AdvanceMs(2);
    EXPECT_NE(sos_.done(sos_.driver, h), 0);
    EXPECT_EQ(At(start + 100), std::make_pair(c.left, c.right));
    EXPECT_EQ(At(start + 2204), std::make_pair(c.left, c.right));
    EXPECT_EQ(At(start + 2205), std::make_pair(0, 0));
    // A sample that has played out keeps its handle until it is stopped, so this still succeeds.
    EXPECT_EQ(sos_.stop(sos_.driver, h), SOS_ERR_NO_ERROR);
  }
}

TEST_F(SosSamples, EightBitSamplesAreSignedUnlessMarkedUnsigned) {
  std::vector<uint8_t> bytes(1000, 0xC0);
  for (bool unsignedData : {true, false}) {
    _SOS_SAMPLE d{};
    d.pSample = reinterpret_cast<PSTR>(bytes.data());
    d.wLength = 1000;
    d.wVolume = 0x80008000;
    d.wRate = 11025;
    d.wBitsPerSample = 8;
    d.wChannels = 1;
    d.wFormat = unsignedData ? SOS_FORMAT_UNSIGNED : 0;
    d.wPanPosition = SOS_PAN_CENTRE;
    WORD h;
    uint64_t start = Now();
    ASSERT_EQ(sos_.start(sos_.driver, &d, &h), SOS_ERR_NO_ERROR);
    host::test::AdvanceMs(10);
    // Unsigned, 0xC0 lies 0x40 above the middle, 0x80; signed, it is -0x40. Either is shifted up
    // to 16 bits: 16384 or -16384.
    EXPECT_EQ(At(start + 5).first, unsignedData ? 0x40 << 8 : -(0x40 << 8));
    sos_.stop(sos_.driver, h);
  }
}

TEST_F(SosSamples, AStoppedSampleIsNeverReadAgain) {
  // One second of sound, so it is still playing when stopped after 10 ms; held by pointer so that
  // it can be freed in mid-test.
  auto data = std::make_unique<std::vector<int16_t>>(22050, 3000);
  _SOS_SAMPLE d = Descriptor(*data);
  WORD h;
  ASSERT_EQ(sos_.start(sos_.driver, &d, &h), SOS_ERR_NO_ERROR);
  host::test::AdvanceMs(10);
  EXPECT_EQ(sos_.stop(sos_.driver, h), SOS_ERR_NO_ERROR);
  data.reset();  // the sanitizer would see any later read
  uint64_t from = Now();
  host::test::AdvanceMs(100);
  EXPECT_EQ(At(from + 100).first, 0);
  EXPECT_NE(sos_.done(sos_.driver, h), 0);
  // The first stop gave the handle up, so a second is refused, though `done` still answers for it.
  EXPECT_EQ(sos_.stop(sos_.driver, h), SOS_ERR_INVALID_HANDLE);
}

TEST_F(SosSamples, VolumeChangesWhilePlaying) {
  std::vector<int16_t> data(22050, 16000);
  _SOS_SAMPLE d = Descriptor(data, 0x80008000);
  WORD h;
  uint64_t start = Now();
  ASSERT_EQ(sos_.start(sos_.driver, &d, &h), SOS_ERR_NO_ERROR);
  host::test::AdvanceMs(10);
  EXPECT_EQ(sos_.volume(sos_.driver, h, 0x20002000), SOS_ERR_NO_ERROR);
  uint64_t changed = Now();
  host::test::AdvanceMs(10);
  EXPECT_EQ(At(start + 10).first, 16000);
  // The new volume holds from the next frame mixed: 16000 * 0x2000 / 0x8000 = 4000. Frames mixed
  // before it keep the old one.
  EXPECT_EQ(At(changed + 10).first, 4000);
  sos_.stop(sos_.driver, h);
}

// A stream of three blocks that the next-buffer routine hands out in turn.
struct Ring {
  std::vector<int16_t> blocks[3];
  int calls = 0;
  int current = 0;
};
// The routine is handed only the descriptor, so it finds its ring through this pointer, set by the
// test before the stream starts.
Ring* g_ring;
void NextBlock(_SOS_SAMPLE* d) {
  ++g_ring->calls;
  // Moves on before handing out: block 0 is already playing from the descriptor, so the first call
  // gives block 1.
  g_ring->current = (g_ring->current + 1) % 3;
  d->pSample = reinterpret_cast<PSTR>(g_ring->blocks[g_ring->current].data());
  d->wLength = 441 * 2;
}

TEST_F(SosSamples, AStreamCallsItsRoutineAtEachBlocksEnd) {
  Ring ring;
  g_ring = &ring;
  for (int i = 0; i < 3; ++i) ring.blocks[i].assign(441, static_cast<int16_t>(1000 * (i + 1)));
  _SOS_SAMPLE d = Descriptor(ring.blocks[0], 0x80008000);
  d.wKind = 0;
  d.pfnNextBuffer = &NextBlock;
  WORD h;
  uint64_t start = Now();
  ASSERT_EQ(sos_.start(sos_.driver, &d, &h), SOS_ERR_NO_ERROR);
  host::test::AdvanceMs(100);  // 2,205 frames: five blocks, the routine called at four ends
  // The fifth block ends exactly at frame 2205, and the routine is not called for its end until
  // more frames are wanted.
  EXPECT_EQ(ring.calls, 4);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // The first and last frame of each block, so that a gap or overlap at a join shows. The blocks
    // run 0, 1, 2, 0, 1, giving 1000, 2000, 3000, 1000, 2000.
    EXPECT_EQ(At(start + 441 * k).first, 1000 * (k % 3 + 1));
    EXPECT_EQ(At(start + 441 * k + 440).first, 1000 * (k % 3 + 1));
  }
  EXPECT_EQ(sos_.done(sos_.driver, h), 0);
  // A routine that leaves no data ends the stream.
  d.pfnNextBuffer = [](_SOS_SAMPLE* s) { s->wLength = 0; };
  // The routine was changed in the caller's own descriptor after the start and is still the one
  // called, so `d` must live until the sample is stopped.
  host::test::AdvanceMs(30);
  EXPECT_NE(sos_.done(sos_.driver, h), 0);
  sos_.stop(sos_.driver, h);
}

TEST_F(SosSamples, BadDescriptorsAreRefused) {
  std::vector<int16_t> data(100, 1);
  struct Case {
    const char* what;
    void (*spoil)(_SOS_SAMPLE&);
    WORD error;
  } cases[] = {
      {"a zero rate", [](_SOS_SAMPLE& d) { d.wRate = 0; }, SOS_ERR_INVALID_FORMAT},
      {"12 bits", [](_SOS_SAMPLE& d) { d.wBitsPerSample = 12; }, SOS_ERR_INVALID_FORMAT},
      {"3 channels", [](_SOS_SAMPLE& d) { d.wChannels = 3; }, SOS_ERR_INVALID_FORMAT},
      {"no data", [](_SOS_SAMPLE& d) { d.pSample = nullptr; }, SOS_ERR_INVALID_POINTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _SOS_SAMPLE d = Descriptor(data);
    c.spoil(d);
    // A marker value: a refused start must leave the caller's handle as it was.
    WORD h = 1234;
    EXPECT_EQ(sos_.start(sos_.driver, &d, &h), c.error);
    EXPECT_EQ(h, 1234);
  }
  _SOS_SAMPLE d = Descriptor(data);
  WORD h;
  EXPECT_EQ(sos_.start(sos_.driver, nullptr, &h), SOS_ERR_INVALID_POINTER);
  EXPECT_EQ(sos_.start(static_cast<WORD>(sos_.driver + 1), &d, &h), SOS_ERR_INVALID_HANDLE);
  // After the driver is shut down nothing plays.
  ASSERT_EQ(sos_.start(sos_.driver, &d, &h), SOS_ERR_NO_ERROR);
  // No time has passed since the start, so it is the shutdown that makes `done` answer non-zero
  // below, not the sample's end.
  EXPECT_EQ(sos_.unInitDriver(sos_.driver), SOS_ERR_NO_ERROR);
  EXPECT_NE(sos_.done(sos_.driver, h), 0);
  EXPECT_EQ(sos_.start(sos_.driver, &d, &h), SOS_ERR_INVALID_HANDLE);
  sos_.unInitSystem();
}

}  // namespace
