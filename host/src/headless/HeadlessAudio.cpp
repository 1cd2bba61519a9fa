// The headless sound device: no sound card. The mixer runs on the program's virtual
// clock, one output frame for each 1/22,050 s, whenever the clock has moved and a
// sound call or the clock's owner asks, so play positions are exact and runs repeat.
#include <vector>

#include "kernel/AudioBackend.h"
#include "kernel/Backend.h"

namespace host::audio {
namespace {

uint64_t FrameAt(uint64_t us) { return us * kMixerRate / 1000000; }

class HeadlessAudio final : public AudioBackend {
 public:
  const char* Name() const override { return "headless"; }
  bool Open(Mixer&) override {
    openedAt_ = TheBackend().Now();
    return true;
  }
  void Close() override {}
  void CatchUp(Mixer& mixer) override {
    if (!started_) {
      // The timeline starts at the program's start: the time before the device is silence.
      started_ = true;
      mixer.MixSilence(FrameAt(openedAt_));
    }
    uint64_t target = FrameAt(TheBackend().Now());
    while (mixer.FramesMixed() < target) {
      int n = static_cast<int>(std::min<uint64_t>(target - mixer.FramesMixed(), kChunk));
      out_.resize(static_cast<size_t>(n) * 2);
      mixer.Mix(out_.data(), n);
    }
  }
  // Nothing lies between the mixer and the ear.
  int LeadFrames() const override { return 0; }

 private:
  static constexpr int kChunk = 2048;
  uint64_t openedAt_ = 0;
  bool started_ = false;
  std::vector<int16_t> out_;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateHeadlessAudio() { return std::make_unique<HeadlessAudio>(); }

}  // namespace host::audio
