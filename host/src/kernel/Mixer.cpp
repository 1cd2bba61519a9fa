// The mixer: each voice is read at its own rate (the nearest earlier sample, as the
// sound cards of the time did), scaled by its two gains and summed, then clipped.
#include "kernel/Mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace host::audio {

void Voice::SetRate(uint32_t rate) {
  step = static_cast<uint32_t>((static_cast<uint64_t>(rate) << 16) / kMixerRate);
  if (step == 0) step = 1;
}

int32_t GainOf(long hundredthsDb) {
  if (hundredthsDb <= -10000) return 0;
  if (hundredthsDb >= 0) return 1 << 16;
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

namespace {

template <int Bits, bool Unsigned>
inline int32_t Sample(const uint8_t* p) {
  if constexpr (Bits == 16)
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  else if constexpr (Unsigned)
    return (static_cast<int32_t>(p[0]) - 128) << 8;
  else
    return static_cast<int32_t>(static_cast<int8_t>(p[0])) << 8;
}

// Adds `count` output frames of one voice to `sum`, from its position on; the caller
// has made sure they all lie inside its data.
template <int Bits, int Channels, bool Unsigned>
void MixRun(Voice& v, int32_t* sum, int count) {
  constexpr int align = Bits / 8 * Channels;
  const uint8_t* data = v.data;
  uint64_t pos = v.pos;
  const uint32_t step = v.step;
  const int32_t gl = v.gainLeft, gr = v.gainRight;
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = data + (pos >> 16) * align;
    int32_t l = Sample<Bits, Unsigned>(p);
    int32_t r = Channels == 2 ? Sample<Bits, Unsigned>(p + Bits / 8) : l;
    sum[2 * i] += (l * gl) >> 16;
    sum[2 * i + 1] += (r * gr) >> 16;
    pos += step;
  }
  v.pos = pos;
}

void MixRunAny(Voice& v, int32_t* sum, int count) {
  if (v.bits == 16)
    v.channels == 2 ? MixRun<16, 2, false>(v, sum, count) : MixRun<16, 1, false>(v, sum, count);
  else if (v.unsigned8)
    v.channels == 2 ? MixRun<8, 2, true>(v, sum, count) : MixRun<8, 1, true>(v, sum, count);
  else
    v.channels == 2 ? MixRun<8, 2, false>(v, sum, count) : MixRun<8, 1, false>(v, sum, count);
}

// False when the voice has ended.
bool MixVoice(Voice& v, int32_t* sum, int frames) {
  int done = 0;
  int ends = 0;  // a stream that keeps handing back empty blocks ends
  while (done < frames) {
    uint64_t end = static_cast<uint64_t>(v.frames) << 16;
    if (v.pos >= end) {
      if (v.loop && end) {
        v.pos %= end;
      } else {
        uint64_t over = v.pos - end;
        if (!v.atEnd || ++ends > 64 || !v.atEnd(v)) return false;
        v.pos = over;
        continue;
      }
    }
    uint64_t left = (end - v.pos + v.step - 1) / v.step;
    int count = static_cast<int>(std::min<uint64_t>(left, static_cast<uint64_t>(frames - done)));
    MixRunAny(v, sum + 2 * done, count);
    done += count;
    ends = 0;
  }
  return true;
}

}  // namespace

void Mixer::Start(Voice& v) {
  if (v.playing) return;
  v.playing = true;
  voices_.push_back(&v);
}

void Mixer::Stop(Voice& v) {
  if (!v.playing) return;
  v.playing = false;
  voices_.erase(std::remove(voices_.begin(), voices_.end(), &v), voices_.end());
}

void Mixer::Mix(int16_t* out, int frames) {
  sum_.assign(static_cast<size_t>(frames) * 2, 0);
  // A voice's end routine may start or stop voices: work on a copy of the list.
  std::vector<Voice*> now = voices_;
  for (Voice* v : now) {
    if (!v->playing) continue;
    if (!MixVoice(*v, sum_.data(), frames)) Stop(*v);
  }
  for (size_t i = 0; i < sum_.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(sum_[i], -32768, 32767));
  Capture(out, frames);
  framesMixed_ += static_cast<uint64_t>(frames);
  std::lock_guard<std::mutex> g(progressLock_);
  progress_.notify_all();
}

void Mixer::MixSilence(uint64_t frames) {
  std::vector<int16_t> zero(4096 * 2, 0);
  while (frames) {
    int n = static_cast<int>(std::min<uint64_t>(frames, 4096));
    Capture(zero.data(), n);
    framesMixed_ += static_cast<uint64_t>(n);
    frames -= static_cast<uint64_t>(n);
  }
}

bool Mixer::WaitFrames(uint64_t frames, int guardMs) {
  std::unique_lock<std::mutex> g(progressLock_);
  return progress_.wait_for(g, std::chrono::milliseconds(guardMs), [&] { return framesMixed_.load() >= frames; });
}

// ---- capture: kept in memory for in-process tests, and written to a WAVE file whose
// sizes are brought up to date at each flush, so the file is whole when the program ends.

static void PutLe(FILE* f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

void Mixer::Capture(const int16_t* out, int frames) {
  if (keep_) kept_.insert(kept_.end(), out, out + 2 * frames);
  if (!capture_) return;
  pending_.insert(pending_.end(), out, out + 2 * frames);
  if (pending_.size() >= static_cast<size_t>(kMixerRate) * 2) FlushCapture();
}

void Mixer::FlushCapture() {
  if (!capture_) return;
  std::fseek(capture_, 0, SEEK_END);
  for (int16_t s : pending_) PutLe(capture_, static_cast<uint16_t>(s), 2);
  captureFrames_ += pending_.size() / 2;
  pending_.clear();
  uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(captureFrames_ * 4, 0xFFFFFFF0u));
  std::fseek(capture_, 4, SEEK_SET);
  PutLe(capture_, 36 + data, 4);
  std::fseek(capture_, 40, SEEK_SET);
  PutLe(capture_, data, 4);
  std::fflush(capture_);
}

void Mixer::Reset(bool keepInMemory, const std::string& capturePath) {
  for (Voice* v : voices_) v->playing = false;
  voices_.clear();
  framesMixed_ = 0;
  keep_ = keepInMemory;
  kept_.clear();
  if (capture_) {
    FlushCapture();
    std::fclose(capture_);
    capture_ = nullptr;
  }
  pending_.clear();
  captureFrames_ = 0;
  capturePath_ = capturePath;
  if (capturePath_.empty()) return;
  capture_ = std::fopen(capturePath_.c_str(), "wb");
  if (!capture_) {
    std::fprintf(stderr, "host: cannot write HOST_AUDIO_CAPTURE file %s\n", capturePath_.c_str());
    return;
  }
  std::fwrite("RIFF", 1, 4, capture_);
  PutLe(capture_, 36, 4);
  std::fwrite("WAVEfmt ", 1, 8, capture_);
  PutLe(capture_, 16, 4);
  PutLe(capture_, 1, 2);  // PCM
  PutLe(capture_, 2, 2);
  PutLe(capture_, kMixerRate, 4);
  PutLe(capture_, kMixerRate * 4, 4);
  PutLe(capture_, 4, 2);
  PutLe(capture_, 16, 2);
  std::fwrite("data", 1, 4, capture_);
  PutLe(capture_, 0, 4);
  std::fflush(capture_);
}

std::vector<int16_t> Mixer::Captured() { return kept_; }

Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;  // lives to the process's end: a mixing thread may outlive statics
  return *mixer;
}

}  // namespace host::audio
