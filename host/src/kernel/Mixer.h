// The one mixer every sound goes through: DirectSound buffers, the CD's tracks and the
// sound library's samples are Voices that it sums into 16-bit stereo at kMixerRate.
// All of it, and every Voice it plays, is guarded by one lock, taken both by the
// program's calls and by the thread that mixes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/sound.h"

namespace host::audio {

// One playing sound, owned by whoever started it. The mixer reads `data` from `pos`
// (frames, 16 fraction bits), `step` frames per output frame.
struct Voice {
  const uint8_t* data = nullptr;
  uint32_t frames = 0;       // whole frames at data
  int bits = 16;             // 8 or 16
  int channels = 1;          // 1 or 2
  bool unsigned8 = true;     // 8-bit data is unsigned (0x80 silence)
  uint64_t pos = 0;
  uint32_t step = 1 << 16;
  int32_t gainLeft = 1 << 16, gainRight = 1 << 16;  // 1 << 16 is full
  bool loop = false;
  // At the data's end when not looping: true when it set new data (a stream goes on).
  std::function<bool(Voice&)> atEnd;
  bool playing = false;      // in the mixer's list

  void SetRate(uint32_t rate);
  int BlockAlign() const { return bits / 8 * channels; }
};

// Gain of an attenuation in hundredths of a decibel (0 or less); -10,000 is silence.
int32_t GainOf(long hundredthsDb);

class Mixer {
 public:
  std::recursive_mutex& Lock() { return lock_; }

  // With the lock held.
  void Start(Voice& v);
  void Stop(Voice& v);
  // Mixes `frames` output frames into `out` (interleaved stereo) and keeps them in the
  // capture. With the lock held.
  void Mix(int16_t* out, int frames);
  void MixSilence(uint64_t frames);  // frames before the device started
  uint64_t FramesMixed() const { return framesMixed_.load(); }

  // A wait for the mixing thread's progress (tests only, bounded by the guard).
  bool WaitFrames(uint64_t frames, int guardMs);

  void Reset(bool keepInMemory, const std::string& capturePath);
  void FlushCapture();
  std::vector<int16_t> Captured();

 private:
  void Capture(const int16_t* out, int frames);

  std::recursive_mutex lock_;
  std::vector<Voice*> voices_;
  std::vector<int32_t> sum_;
  std::atomic<uint64_t> framesMixed_{0};
  std::mutex progressLock_;
  std::condition_variable progress_;

  bool keep_ = false;
  std::vector<int16_t> kept_;
  std::string capturePath_;
  FILE* capture_ = nullptr;
  uint64_t captureFrames_ = 0;
  std::vector<int16_t> pending_;
};

Mixer& TheMixer();

}  // namespace host::audio
