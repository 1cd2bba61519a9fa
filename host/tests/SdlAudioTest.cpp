// The sdl sound device on SDL2's "dummy" driver: SDL's own thread mixes, at the pace
// of the real clock, while the program's calls change what plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/dsound.h"
#include "host/sos.h"
#include "host/sound.h"
#include "host/testing.h"
#include "host/windows.h"

namespace {

constexpr int kGuardMs = 20000;  // only a failure waits this long

std::atomic<int> g_blocks{0};
std::atomic<bool> g_onMainThread{false};
std::thread::id g_mainThread;
int16_t g_block[441];

void NextBlock(_SOS_SAMPLE* d) {
  if (std::this_thread::get_id() == g_mainThread) g_onMainThread = true;
  ++g_blocks;
  d->pSample = reinterpret_cast<PSTR>(g_block);
  d->wLength = sizeof g_block;
}

template <typename T>
T Proc(HMODULE m, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

TEST(SdlAudio, TheDummyDriversThreadMixesUnderTheMixersLock) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::SetSetting("AUDIO", "sdl");
  host::test::Start(host::test::TempDir("sdl-audio"));
  g_mainThread = std::this_thread::get_id();

  LPDIRECTSOUND ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  if (host::test::AudioDeviceName() != "sdl") GTEST_SKIP() << "SDL2 has no dummy audio driver here";
  PCMWAVEFORMAT f{{WAVE_FORMAT_PCM, 1, 22050, 44100, 2}, 16};
  DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLVOLUME, 4410, 0, reinterpret_cast<LPWAVEFORMATEX>(&f)};
  LPDIRECTSOUNDBUFFER b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  LPVOID p1, p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, 4410, &p1, &n1, &p2, &n2, 0), DS_OK);
  for (DWORD i = 0; i < n1 / 2; ++i) static_cast<int16_t*>(p1)[i] = 1000;
  b->Unlock(p1, n1, p2, n2);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

  // A stream through the sound library at the same time.
  HMODULE sos = LoadLibraryA("sos9503.dll");
  ASSERT_NE(sos, nullptr);
  _SOS_DIGI_DRIVER record{};
  WORD driver = SOS_NO_HANDLE, sample = SOS_NO_HANDLE;
  Proc<PSOSDIGIDETECTINIT>(sos, "sosDIGIDetectInit")(2, 0);
  ASSERT_EQ(Proc<PSOSDIGIDETECTFINDFIRST>(sos, "sosDIGIDetectFindFirst")(&record), SOS_ERR_NO_ERROR);
  Proc<PSOSDIGIINITSYSTEM>(sos, "sosDIGIInitSystem")(0, 0);
  ASSERT_EQ(Proc<PSOSDIGIINITDRIVER>(sos, "sosDIGIInitDriver")(&record, &driver), SOS_ERR_NO_ERROR);
  for (int16_t& s : g_block) s = 500;
  _SOS_SAMPLE d{};
  d.pSample = reinterpret_cast<PSTR>(g_block);
  d.wLength = sizeof g_block;
  d.wVolume = 0x80008000;
  d.wRate = 22050;
  d.wBitsPerSample = 16;
  d.wChannels = 1;
  d.wPanPosition = SOS_PAN_CENTRE;
  d.pfnNextBuffer = &NextBlock;
  ASSERT_EQ(Proc<PSOSDIGISTARTSAMPLE>(sos, "sosDIGIStartSample")(driver, &d, &sample), SOS_ERR_NO_ERROR);

  // The program keeps calling while the device's thread mixes.
  uint64_t target = host::test::MixedFrames() + 4 * 441;
  DWORD lastPlay = 0;
  int moves = 0;
  while (host::test::MixedFrames() < target || g_blocks.load() < 3) {
    ASSERT_TRUE(host::test::WaitMixedFrames(host::test::MixedFrames() + 1, kGuardMs)) << "the device does not run";
    DWORD play = 0, status = 0;
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    moves += play != lastPlay;
    lastPlay = play;
    b->SetVolume(-(moves % 2) * 100);
  }
  EXPECT_GE(g_blocks.load(), 3);
  EXPECT_FALSE(g_onMainThread.load());  // the routine runs on the mixer's thread
  EXPECT_GT(moves, 0);
  std::vector<int16_t> heard = host::test::MixedAudio();
  bool both = false;
  for (size_t i = 0; i < heard.size(); i += 2) both |= heard[i] >= 1400 && heard[i] <= 1500;
  EXPECT_TRUE(both);  // 1,000 from the buffer (or a little less) plus 500 from the stream

  // Released and stopped while the thread mixes.
  EXPECT_EQ(b->Release(), 0u);
  EXPECT_EQ(Proc<PSOSDIGISTOPSAMPLE>(sos, "sosDIGIStopSample")(driver, sample), SOS_ERR_NO_ERROR);
  uint64_t after = host::test::MixedFrames();
  ASSERT_TRUE(host::test::WaitMixedFrames(after + 2048, kGuardMs));
  heard = host::test::MixedAudio();
  EXPECT_EQ(heard[heard.size() - 2], 0);
  ds->Release();
  FreeLibrary(sos);

  host::SetSetting("AUDIO", "");
  host::test::Start(host::test::TempDir("sdl-audio-done"));  // closes the device
}

// Where SDL opens no device, a silent output mixes at the device's pace: DirectSound
// works as with a sound card, the mix is heard in the capture, and the log says so once.
TEST(SdlAudio, WithNoDeviceToOpenTheProgramPlaysIntoASilentOutput) {
  setenv("SDL_AUDIODRIVER", "nosuch", 1);
  host::SetSetting("AUDIO", "sdl");
  host::test::Start(host::test::TempDir("sdl-audio-silent"));
  LPDIRECTSOUND ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  EXPECT_EQ(host::test::AudioDeviceName(), "silent");
  PCMWAVEFORMAT f{{WAVE_FORMAT_PCM, 1, 22050, 44100, 2}, 16};
  DSBUFFERDESC desc{sizeof desc, 0, 4410, 0, reinterpret_cast<LPWAVEFORMATEX>(&f)};
  LPDIRECTSOUNDBUFFER b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  LPVOID p1, p2;
  DWORD n1, n2;
  ASSERT_EQ(b->Lock(0, 4410, &p1, &n1, &p2, &n2, 0), DS_OK);
  for (DWORD i = 0; i < n1 / 2; ++i) static_cast<int16_t*>(p1)[i] = 1000;
  b->Unlock(p1, n1, p2, n2);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  // Played once, the buffer stops at its end as the output's thread reads it.
  for (DWORD status = DSBSTATUS_PLAYING; status & DSBSTATUS_PLAYING;) {
    ASSERT_TRUE(host::test::WaitMixedFrames(host::test::MixedFrames() + 512, kGuardMs)) << "the output does not run";
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
  }
  std::vector<int16_t> heard = host::test::MixedAudio();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), int16_t{1000}), 2 * 2205);  // both channels, every frame
  int lines = 0;
  for (const std::string& l : host::LogLines()) lines += l.find("playing into a silent output") != std::string::npos;
  EXPECT_EQ(lines, 1);
  b->Release();
  ds->Release();
  host::SetSetting("AUDIO", "");
  host::test::Start(host::test::TempDir("sdl-audio-silent-done"));  // closes the output
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
