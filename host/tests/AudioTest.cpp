// DirectSound through the mixer, on the headless device: what the mixer sums is read
// back frame by frame at the program's virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "host/dsound.h"
#include "host/sound.h"
#include "host/testing.h"
#include "host/windows.h"

namespace {

// The numbers below rest on 22,050 frames a second: 4,410 bytes of 16-bit mono are 2,205 frames,
// or 100 ms. A buffer made at this rate gives the mixer one sample for each frame it mixes.
constexpr int kRate = host::kMixerRate;

// The sides are ints so that they can hold At's -99999, which no 16-bit sample equals.
struct Frame {
  int left, right;
};

// The tests share one pattern: note Now(), advance the virtual clock, then read a frame a little
// after the noted one with At(). Mixing follows that clock, so the frame numbers are exact.
class Audio : public ::testing::Test {
 protected:
  // The settings are cleared before Start and DirectSoundCreate, so a value left by a test that
  // broke off early cannot reach this one.
  void SetUp() override {
    host::SetSetting("AUDIO", "");
    host::SetSetting("DSOUND_FAIL", "");
    host::test::Start(host::test::TempDir("audio"));
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  // A test that releases the object itself sets ds_ to null, which keeps it from being released
  // twice.
  void TearDown() override {
    if (ds_) ds_->Release();
  }

  // The caller owns the buffer and releases it. The block size and byte rate are derived: 16-bit
  // stereo has 16 / 8 * 2 = 4 bytes a frame, so 22,050 Hz makes 88,200 bytes a second.
  LPDIRECTSOUNDBUFFER Make(int rate, int bits, int channels, DWORD bytes, DWORD flags = 0) {
    PCMWAVEFORMAT f{};
    f.wf.wFormatTag = WAVE_FORMAT_PCM;
    f.wf.nChannels = static_cast<WORD>(channels);
    f.wf.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wf.nBlockAlign = static_cast<WORD>(bits / 8 * channels);
    f.wf.nAvgBytesPerSec = f.wf.nSamplesPerSec * f.wf.nBlockAlign;
    f.wBitsPerSample = static_cast<WORD>(bits);
    // In order: record size, flags, buffer bytes, a reserved zero and the format.
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), flags, bytes, 0, reinterpret_cast<LPWAVEFORMATEX>(&f)};
    LPDIRECTSOUNDBUFFER b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    return b;
  }
  // Writes bytes at an offset through Lock and Unlock, as the programs do.
  static void Write(LPDIRECTSOUNDBUFFER b, DWORD offset, const std::string& bytes) {
    LPVOID p1, p2;
    DWORD n1, n2;
    ASSERT_EQ(b->Lock(offset, static_cast<DWORD>(bytes.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, bytes.data(), n1);
    // The second part is null when the range does not cross the buffer's end. When it does, the
    // source goes on after the n1 bytes already copied.
    if (p2) std::memcpy(p2, bytes.data() + n1, n2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  }
  // The frame number the mixer has reached now.
  static uint64_t Now() { return host::test::MixedAudio().size() / 2; }
  // Frame n is samples 2n and 2n + 1 of the mix. A frame not mixed yet gives -99999 on both sides,
  // so a test that reads too far ahead fails instead of taking it for silence.
  static Frame At(uint64_t frame) {
    std::vector<int16_t> a = host::test::MixedAudio();
    if (frame * 2 + 1 >= a.size()) return {-99999, -99999};
    return {a[frame * 2], a[frame * 2 + 1]};
  }

  LPDIRECTSOUND ds_ = nullptr;
};

// The level a DirectSound attenuation gives a sample, computed by hand.
int Attenuated(int sample, long hundredths) {
  // The bottom of the scale is full silence. Without this line floor would turn a small negative
  // product into -1.
  if (hundredths <= -10000) return 0;
  // The 2000 is the 20 of the decibel formula times 100 for hundredths: at -600 a sample of 20,000
  // becomes 20,000 * 10^-0.3, about 10,023.
  return static_cast<int>(std::floor(sample * std::pow(10.0, hundredths / 2000.0)));
}

// Volume lowers both sides and pan lowers the side it moves away from; in decibels the two add.
// Volume -1000 with pan 500 leaves the right at -1000 and the left at -1500.
TEST_F(Audio, VolumeAndPanAttenuateAsDecibels) {
  struct Case {
    long volume, pan;
    long left, right;  // attenuation of each side, hundredths of a dB
  } cases[] = {
      {0, 0, 0, 0},          {-600, 0, -600, -600},       {0, -2000, 0, -2000},
      {0, 2000, -2000, 0},   {-1000, 500, -1500, -1000},  {0, DSBPAN_RIGHT, -10000, 0},
      {0, DSBPAN_LEFT, 0, -10000}, {DSBVOLUME_MIN, 0, -10000, -10000},
  };
  LPDIRECTSOUNDBUFFER b = Make(kRate, 16, 1, 4410, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN);
  // A constant level fills the whole looping buffer, so what is heard depends on the gain alone
  // and not on where the cursor stands between cases.
  Write(b, 0, host::test::Samples16(std::vector<int16_t>(2205, 20000)));
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    uint64_t from = Now();
    host::test::AdvanceMs(10);
    // 10 ms mix 220 frames, so frame 100 after the change is already there.
    Frame f = At(from + 100);
    // One step of tolerance leaves room for the mixer's own rounding.
    EXPECT_NEAR(f.left, Attenuated(20000, c.left), 1);
    EXPECT_NEAR(f.right, Attenuated(20000, c.right), 1);
  }
  b->Release();
}

// The buffers hold one frame over and over, so converting the rate must not change the level; mono
// must come out alike on both sides.
TEST_F(Audio, EightAndSixteenBitMonoAndStereoAtAnyRate) {
  // 8-bit samples are unsigned around 0x80 and are heard scaled by 256: 0xC0 gives (192 - 128) *
  // 256 = 16,384, 0x00 gives -32,768 and 0x80 gives 0.
  struct Case {
    int rate, bits, channels;
    std::string frame;  // one frame, repeated through the buffer
    Frame heard;
  } cases[] = {
      {22050, 16, 1, host::test::Samples16({-1234}), {-1234, -1234}},
      {11025, 16, 2, host::test::Samples16({300, -700}), {300, -700}},
      {44100, 8, 1, std::string(1, char(0xC0)), {16384, 16384}},
      {8000, 8, 2, std::string{char(0x00), char(0x80)}, {-32768, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bits << " bits, " << c.channels << " channels");
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += c.frame;
    LPDIRECTSOUNDBUFFER b = Make(c.rate, c.bits, c.channels, static_cast<DWORD>(bytes.size()));
    Write(b, 0, bytes);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    uint64_t from = Now();
    host::test::AdvanceMs(20);
    Frame f = At(from + 50);
    EXPECT_EQ(f.left, c.heard.left);
    EXPECT_EQ(f.right, c.heard.right);
    b->Release();
  }
}

// 20,000 and 15,000 make 35,000, which must stop at 32,767; kept to 16 bits without clipping it
// would wrap to -30,536. The first buffer is heard alone beforehand, so the second reading shows
// the sum.
TEST_F(Audio, SourcesSumAndClip) {
  LPDIRECTSOUNDBUFFER a = Make(kRate, 16, 1, 2000), b = Make(kRate, 16, 1, 2000);
  Write(a, 0, host::test::Samples16(std::vector<int16_t>(1000, 20000)));
  Write(b, 0, host::test::Samples16(std::vector<int16_t>(1000, 15000)));
  a->Play(0, 0, DSBPLAY_LOOPING);
  uint64_t from = Now();
  host::test::AdvanceMs(5);
  EXPECT_EQ(At(from + 10).left, 20000);
  b->Play(0, 0, DSBPLAY_LOOPING);
  from = Now();
  host::test::AdvanceMs(5);
  EXPECT_EQ(At(from + 10).left, 32767);
  a->Release();
  b->Release();
}

// A 100 ms ring of frame numbers: what plays at each moment shows where the cursor is.
TEST_F(Audio, PositionsFollowTheVirtualClockAndLoopAcrossTheWrap) {
  std::vector<int16_t> ramp(2205);
  for (int i = 0; i < 2205; ++i) ramp[i] = static_cast<int16_t>(i);
  LPDIRECTSOUNDBUFFER b = Make(kRate, 16, 1, 4410);
  Write(b, 0, host::test::Samples16(ramp));
  // The cursors start at 1 so that the zeros expected below must come from the call.
  DWORD play = 1, write = 1, status = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);  // not playing: the cursors stand together

  uint64_t start = Now();
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  host::test::AdvanceMs(150);
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  // 150 ms are 3,307 whole frames; less one turn of 2,205 that leaves frame 1,102, at byte 2,204.
  EXPECT_EQ(play, (3307u % 2205u) * 2);
  EXPECT_EQ(write, (play + 220 * 2) % 4410);  // 10 ms ahead
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  EXPECT_EQ(At(start + 2204).left, 2204);
  EXPECT_EQ(At(start + 2205).left, 0);  // the wrap, with no gap
  EXPECT_EQ(At(start + 2206).left, 1);

  // Played once: it stops at its end and the cursor goes back to its start.
  ASSERT_EQ(b->SetCurrentPosition(4000), DS_OK);
  // Byte 4,000 is frame 2,000, so 205 frames remain, a little over 9 ms; the 20 ms advanced below
  // run past the end.
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  start = Now();
  host::test::AdvanceMs(20);
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  // A null pointer is accepted for the cursor that is not wanted.
  ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(At(start).left, 2000);
  EXPECT_EQ(At(start + 204).left, 2204);
  EXPECT_EQ(At(start + 205).left, 0);
  // Frame 205 would be 0 even if the buffer had looped, as the ramp starts at 0. Here a loop would
  // give 2,000 + 300 - 2,205 = 95, so this reading tells silence from a wrap.
  EXPECT_EQ(At(start + 300).left, 0);

  // At half the rate, 100 ms moves the cursor 50 ms of sound.
  LPDIRECTSOUNDBUFFER half = Make(11025, 16, 1, 44100);
  half->Play(0, 0, DSBPLAY_LOOPING);
  host::test::AdvanceMs(100);
  half->GetCurrentPosition(&play, nullptr);
  // 100 ms at 11,025 Hz are 1,102 whole frames of two bytes. The buffer lasts two seconds, so the
  // cursor has not wrapped.
  EXPECT_EQ(play, 1102u * 2);
  half->Release();
  b->Release();
}

// From 800 in a buffer of 1,000 bytes, 400 bytes split into 200 up to the end and 200 from the
// start. The pointers' distance of 800 shows that the second part begins at the buffer's first
// byte.
TEST_F(Audio, LockGivesTwoPartsAcrossTheWrapAndChecksItsRange) {
  LPDIRECTSOUNDBUFFER b = Make(kRate, 16, 1, 1000);
  LPVOID p1, p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(800, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 800);
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(n2, 200u);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  ASSERT_EQ(b->Lock(0, 1000, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 1000u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  // The second part is where the write goes on: a sound written across the end plays
  // on from the start.
  b->Unlock(p1, n1, p2, n2);

  // secondPart false passes null for the second part, so a range that wraps, as 999 with 2 does,
  // has nowhere to go and is refused. The last case catches a sum done in 32 bits: 0xFFFFFFFF + 10
  // would come to 9 and look in range.
  struct Bad {
    DWORD offset, bytes;
    bool secondPart;
  } bad[] = {{1000, 1, true}, {0, 1001, true}, {0, 0, true}, {999, 2, false}, {0xFFFFFFFF, 10, true}};
  for (const Bad& c : bad) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " bytes " << c.bytes);
    EXPECT_EQ(b->Lock(c.offset, c.bytes, &p1, &n1, c.secondPart ? &p2 : nullptr, c.secondPart ? &n2 : nullptr, 0),
              DSERR_INVALIDPARAM);
  }
  // Unlock must be given memory that belongs to the buffer.
  char elsewhere[16];
  EXPECT_EQ(b->Unlock(elsewhere, 16, nullptr, 0), DSERR_INVALIDPARAM);
  // The lock ends exactly at the buffer's end, so 10 bytes from p1 are the most that fit and 11
  // are one too many.
  ASSERT_EQ(b->Lock(990, 10, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(b->Unlock(p1, 11, nullptr, 0), DSERR_INVALIDPARAM);  // past the buffer's end
  b->Release();
}

// A bad record size or byte count is an invalid parameter, while sound the mixer does not take is
// a bad format. The size 20 is four 32-bit fields and a 32-bit pointer; it must be accepted even
// where sizeof gives more.
TEST_F(Audio, BuffersAreCheckedWhenMade) {
  struct Case {
    const char* what;
    DWORD size, flags, bytes;
    WORD tag, channels, bits;
    DWORD rate;
    HRESULT result;
  } cases[] = {
      {"the Win32 record size", 20, 0, 100, 1, 1, 16, 22050, DS_OK},
      {"a wrong record size", 12, 0, 100, 1, 1, 16, 22050, DSERR_INVALIDPARAM},
      {"no bytes", sizeof(DSBUFFERDESC), 0, 0, 1, 1, 16, 22050, DSERR_INVALIDPARAM},
      {"too many bytes", sizeof(DSBUFFERDESC), 0, DSBSIZE_MAX + 1, 1, 1, 16, 22050, DSERR_INVALIDPARAM},
      {"not PCM", sizeof(DSBUFFERDESC), 0, 100, 2, 1, 16, 22050, DSERR_BADFORMAT},
      {"12 bits", sizeof(DSBUFFERDESC), 0, 100, 1, 1, 12, 22050, DSERR_BADFORMAT},
      {"3 channels", sizeof(DSBUFFERDESC), 0, 100, 1, 3, 16, 22050, DSERR_BADFORMAT},
      {"a zero rate", sizeof(DSBUFFERDESC), 0, 100, 1, 1, 16, 0, DSERR_BADFORMAT},
      {"a primary with bytes", sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 100, 1, 1, 16, 22050, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A PCMWAVEFORMAT alone, as the programs pass it: nothing past its 16 bytes is read.
    auto* f = new PCMWAVEFORMAT{};
    // The record is on the heap at its own size, where an address sanitizer can see a read past
    // its end.
    f->wf = {c.tag, c.channels, c.rate, c.rate * (c.bits / 8) * c.channels, static_cast<WORD>(c.bits / 8 * c.channels)};
    f->wBitsPerSample = c.bits;
    DSBUFFERDESC d{c.size, c.flags, c.bytes, 0, reinterpret_cast<LPWAVEFORMATEX>(f)};
    // Starts as a pointer that is not null, so the check below proves that a refused call cleared
    // it. It is released only after a success has replaced it.
    LPDIRECTSOUNDBUFFER b = reinterpret_cast<LPDIRECTSOUNDBUFFER>(1);
    EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), c.result);
    if (c.result == DS_OK)
      b->Release();
    else
      EXPECT_EQ(b, nullptr);
    delete f;
  }
  // The primary buffer: no bytes, no format; it plays and stops, but is not locked.
  DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  LPDIRECTSOUNDBUFFER primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&d, &primary, nullptr), DS_OK);
  DWORD status = 9;
  EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  primary->GetStatus(&status);
  // Only the playing bit is compared, which leaves the other status bits open.
  EXPECT_EQ(status & DSBSTATUS_PLAYING, DWORD(DSBSTATUS_PLAYING));
  EXPECT_EQ(primary->Stop(), DS_OK);
  LPVOID p1;
  DWORD n1;
  EXPECT_NE(primary->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
  primary->Release();

  // Controls the buffer was not made with are unavailable; values out of range are refused.
  LPDIRECTSOUNDBUFFER plain = Make(kRate, 8, 1, 100);
  EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
  plain->Release();
  // With the controls present the refusals come from the values: volume only attenuates and runs
  // from -10,000 to 0, pan runs to 10,000, and a position must lie below the buffer's 100 bytes.
  LPDIRECTSOUNDBUFFER ctrl = Make(kRate, 8, 1, 100, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY);
  EXPECT_EQ(ctrl->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(ctrl->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(ctrl->SetPan(10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(ctrl->SetCurrentPosition(100), DSERR_INVALIDPARAM);
  ctrl->Release();
  EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, 7), DSERR_INVALIDPARAM);
}

// A new buffer holds silence: 0x80 for 8-bit sound, 0 for 16-bit.
TEST_F(Audio, NewBuffersHoldSilence) {
  for (int bits : {8, 16}) {
    LPDIRECTSOUNDBUFFER b = Make(kRate, bits, 1, 64);
    LPVOID p1, p2;
    DWORD n1, n2;
    ASSERT_EQ(b->Lock(0, 64, &p1, &n1, &p2, &n2, 0), DS_OK);
    // The last byte is looked at, which a fill that stopped short would not have reached.
    EXPECT_EQ(static_cast<uint8_t*>(p1)[63], bits == 8 ? 0x80 : 0);
    b->Unlock(p1, n1, p2, n2);
    // Playing it also checks the conversion: 8-bit bytes of 0 instead of 0x80 would be heard as
    // -32,768.
    b->Play(0, 0, DSBPLAY_LOOPING);
    uint64_t from = Now();
    host::test::AdvanceMs(5);
    EXPECT_EQ(At(from + 10).left, 0);
    b->Release();
  }
}

// Stop keeps the cursor, so Play can resume there; Release ends the sound for good. After each,
// the clock is moved on to show that nothing more is mixed.
TEST_F(Audio, StopAndReleaseWhilePlayingEndTheSoundAtOnce) {
  LPDIRECTSOUNDBUFFER b = Make(kRate, 16, 1, 4410);
  std::vector<int16_t> ramp(2205);
  // The ramp starts at 1, so no frame of it is 0 and a 0 in the mix can only be silence.
  for (int i = 0; i < 2205; ++i) ramp[i] = static_cast<int16_t>(i + 1);
  Write(b, 0, host::test::Samples16(ramp));
  b->Play(0, 0, DSBPLAY_LOOPING);
  host::test::AdvanceMs(10);
  ASSERT_EQ(b->Stop(), DS_OK);
  DWORD status = 9, play = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  b->GetCurrentPosition(&play, nullptr);
  // 10 ms are 220 whole frames of two bytes.
  EXPECT_EQ(play, 220u * 2);
  uint64_t from = Now();
  host::test::AdvanceMs(10);
  EXPECT_EQ(At(from + 100).left, 0);
  // Play goes on from where Stop left it.
  b->Play(0, 0, DSBPLAY_LOOPING);
  from = Now();
  host::test::AdvanceMs(10);
  // The cursor stood at frame 220, and frame i holds i + 1.
  EXPECT_EQ(At(from).left, 221);
  // Released while playing: the mixer lets go of its memory first (the sanitizer
  // would see a read of the freed buffer).
  EXPECT_EQ(b->Release(), 0u);
  from = Now();
  host::test::AdvanceMs(50);
  EXPECT_EQ(At(from + 500).left, 0);
}

// The buffer outlives the object that made it: it falls silent, but the test still holds it and
// must be able to release it afterwards.
TEST_F(Audio, ReleasingDirectSoundSilencesItsBuffers) {
  LPDIRECTSOUNDBUFFER b = Make(kRate, 16, 1, 200);
  Write(b, 0, host::test::Samples16(std::vector<int16_t>(100, 5000)));
  b->Play(0, 0, DSBPLAY_LOOPING);
  EXPECT_EQ(ds_->Release(), 0u);
  // Keeps TearDown from releasing the object again.
  ds_ = nullptr;
  uint64_t from = Now();
  host::test::AdvanceMs(10);
  EXPECT_EQ(At(from + 50).left, 0);
  b->Release();
}

// While lost, the buffer is silent and refuses Lock and Play. Restore makes both possible again,
// and the test then calls Play anew.
TEST_F(Audio, LostBuffersAnswerBufferLostUntilRestored) {
  LPDIRECTSOUNDBUFFER b = Make(kRate, 16, 1, 200);
  Write(b, 0, host::test::Samples16(std::vector<int16_t>(100, 5000)));
  b->Play(0, 0, DSBPLAY_LOOPING);
  host::test::LoseSoundBuffers();
  DWORD status = 0;
  b->GetStatus(&status);
  // The whole status is compared, so the playing and looping bits must be gone as well.
  EXPECT_EQ(status, DWORD(DSBSTATUS_BUFFERLOST));
  LPVOID p1, p2;
  DWORD n1, n2;
  EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
  uint64_t from = Now();
  host::test::AdvanceMs(5);
  EXPECT_EQ(At(from + 10).left, 0);
  EXPECT_EQ(b->Restore(), DS_OK);
  EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DS_OK);
  b->Unlock(p1, n1, p2, n2);
  EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  b->Release();
}

// A failure asked for by FailDirectSoundCall hits one call and is then used up; one named in the
// DSOUND_FAIL setting stays until the setting is cleared.
TEST_F(Audio, NamedCallsFailOnRequest) {
  struct Case {
    const char* call;
    HRESULT code;
  } cases[] = {{"CreateSoundBuffer", DSERR_BADFORMAT}, {"Lock", DSERR_GENERIC}, {"Play", DSERR_GENERIC},
               {"GetCurrentPosition", DSERR_GENERIC}, {"SetVolume", DSERR_GENERIC}};
  // Made with volume control, or SetVolume would answer DSERR_CONTROLUNAVAIL where DS_OK is
  // expected.
  LPDIRECTSOUNDBUFFER b = Make(kRate, 16, 1, 200, DSBCAPS_CTRLVOLUME);
  // Makes the one call named and undoes a success, releasing the new buffer or unlocking the
  // range, so the calls do not affect each other. A name not tested for falls through to
  // SetVolume.
  auto call = [&](const std::string& name) -> HRESULT {
    LPVOID p1, p2;
    DWORD n1, n2, play;
    if (name == "CreateSoundBuffer") {
      PCMWAVEFORMAT f{{WAVE_FORMAT_PCM, 1, 22050, 44100, 2}, 16};
      DSBUFFERDESC d{sizeof d, 0, 100, 0, reinterpret_cast<LPWAVEFORMATEX>(&f)};
      LPDIRECTSOUNDBUFFER out = nullptr;
      HRESULT hr = ds_->CreateSoundBuffer(&d, &out, nullptr);
      if (out) out->Release();
      return hr;
    }
    if (name == "Lock") {
      HRESULT hr = b->Lock(0, 10, &p1, &n1, &p2, &n2, 0);
      if (hr == DS_OK) b->Unlock(p1, n1, p2, n2);
      return hr;
    }
    if (name == "Play") return b->Play(0, 0, 0);
    if (name == "GetCurrentPosition") return b->GetCurrentPosition(&play, nullptr);
    return b->SetVolume(-100);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    host::test::FailDirectSoundCall(c.call, 1, c.code);
    EXPECT_EQ(call(c.call), c.code);
    EXPECT_EQ(call(c.call), DS_OK);  // once only
  }
  b->Release();

  host::test::FailDirectSoundCall("DirectSoundCreate", 1, DSERR_NODRIVER);
  // Not null at first, so the check after the failed call proves that it was cleared.
  LPDIRECTSOUND other = reinterpret_cast<LPDIRECTSOUND>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(other, nullptr);
  ASSERT_EQ(DirectSoundCreate(nullptr, &other, nullptr), DS_OK);
  other->Release();

  // The setting names calls that fail every time.
  host::SetSetting("DSOUND_FAIL", "SetCooperativeLevel,Restore");
  EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_GENERIC);
  // The second failure is what sets the setting apart from a failure that is used up after one
  // call.
  EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_GENERIC);
  // The change is seen by the next call, without a new Start.
  host::SetSetting("DSOUND_FAIL", "");
  EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
}

// The setting must be in place before Start. DirectSoundCreate then fails and clears the pointer,
// which begins as 1 to show it.
TEST(AudioDevice, WithoutASoundDeviceDirectSoundHasNoDriver) {
  host::SetSetting("AUDIO", "none");
  host::test::Start(host::test::TempDir("audio-none"));
  LPDIRECTSOUND ds = reinterpret_cast<LPDIRECTSOUND>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  EXPECT_EQ(host::test::AudioDeviceName(), "none");
  // The setting outlives the test, so it is put back for those that follow.
  host::SetSetting("AUDIO", "");
}

// The capture must begin with the program's clock and not with the first sound, so that a frame's
// place in the file gives its time.
TEST(AudioDevice, CaptureWritesWhatWasMixedFromTheStart) {
  std::string dir = host::test::TempDir("audio-capture");
  host::SetSetting("AUDIO_CAPTURE", dir + "/out.wav");
  host::test::Start(dir);
  host::test::AdvanceMs(1000);  // a second of silence before the first sound call
  LPDIRECTSOUND ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  PCMWAVEFORMAT f{{WAVE_FORMAT_PCM, 1, 22050, 44100, 2}, 16};
  DSBUFFERDESC d{sizeof d, 0, 200, 0, reinterpret_cast<LPWAVEFORMATEX>(&f)};
  LPDIRECTSOUNDBUFFER b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  LPVOID p1, p2;
  DWORD n1, n2;
  b->Lock(0, 200, &p1, &n1, &p2, &n2, 0);
  // The lock covers the whole 200-byte buffer from 0, so there is no second part and all 100
  // samples are reached through p1.
  for (int i = 0; i < 100; ++i) static_cast<int16_t*>(p1)[i] = 777;
  b->Unlock(p1, n1, p2, n2);
  b->Play(0, 0, DSBPLAY_LOOPING);
  host::test::AdvanceMs(500);
  b->Release();
  ds->Release();
  // Cleared before the next Start, so that start is not asked for a capture again.
  host::SetSetting("AUDIO_CAPTURE", "");
  host::test::Start(dir);  // a new start closes the file

  std::ifstream in(dir + "/out.wav", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // Puts four bytes together low byte first, whatever the host's own byte order.
  auto le32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  // Bytes 24, 40 and 4 of the header hold the rate, the length of the data and the length of the
  // file after its first 8 bytes.
  EXPECT_EQ(le32(24), 22050u);
  EXPECT_EQ(le32(40), bytes.size() - 44);
  EXPECT_EQ(le32(4), bytes.size() - 8);
  // 1,000 ms of silence and 500 ms of sound make 33,075 frames of four bytes, with none lost or
  // added.
  EXPECT_EQ((bytes.size() - 44) / 4, 1500u * 22050 / 1000);
  // Reads the left side only: frame n starts at byte 44 + 4n.
  auto sample = [&](size_t frame) { return int16_t(uint8_t(bytes[44 + frame * 4]) | uint8_t(bytes[45 + frame * 4]) << 8); };
  // Frame 22,049 is the last of the silent second; the sound begins with the next one.
  EXPECT_EQ(sample(22050 - 1), 0);
  EXPECT_EQ(sample(22050 + 100), 777);
}

}  // namespace
