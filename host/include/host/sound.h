// The sound output's controls. The mixer sums every playing sound into 16-bit stereo
// at 22,050 samples a second. HOST_AUDIO picks its device: `sdl` (SDL2 audio),
// `headless` (mixed on the virtual clock) or `none` (a machine without sound); by
// default it follows HOST_BACKEND. HOST_AUDIO_CAPTURE=<file.wav> writes all that was
// mixed, from the program's start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/wintypes.h"

namespace host {
constexpr int kMixerRate = 22050;
}

namespace host::test {

// What the mixer has mixed since the host started: interleaved left, right samples,
// one pair for each 1/22,050 s of the program's clock (in-process tests only).
std::vector<int16_t> MixedAudio();

// Frames mixed so far, and a wait until at least `frames` are mixed; false when the
// guard passes first (a real device that does not run).
uint64_t MixedFrames();
bool WaitMixedFrames(uint64_t frames, int guardMs);

// "sdl", "headless" or "none": the sound device in use (after the first sound call).
std::string AudioDeviceName();

// Every DirectSound buffer is lost: calls answer DSERR_BUFFERLOST until Restore.
void LoseSoundBuffers();

// The next `count` calls of one DirectSound call answer `code`: "DirectSoundCreate",
// "SetCooperativeLevel", "CreateSoundBuffer", "GetCurrentPosition", "GetStatus",
// "Lock", "Play", "SetCurrentPosition", "SetVolume", "SetPan", "Stop", "Unlock" or
// "Restore". HOST_DSOUND_FAIL=<call>,... makes the named calls fail every time.
void FailDirectSoundCall(const std::string& call, int count, HRESULT code = (HRESULT)0x80004005L);

}  // namespace host::test
