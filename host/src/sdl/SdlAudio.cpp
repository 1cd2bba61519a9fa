// The sdl sound device: SDL2's audio device, 16-bit stereo at the mixer's rate. SDL's
// callback thread mixes under the mixer's lock, the same lock the program's calls take.
// Where SDL can open no device (no sound card, no sound server), a thread of ours
// takes the callback's place at the same pace and drops what it mixes: the programs
// run as with a sound card, and the capture still hears everything.
#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "kernel/AudioBackend.h"

namespace host::audio {
namespace {

constexpr int kDeviceFrames = 512;

class SdlAudio final : public AudioBackend {
 public:
  const char* Name() const override { return silent_.joinable() ? "silent" : "sdl"; }
  bool Open(Mixer& mixer) override {
    mixer_ = &mixer;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      OpenSilent(std::string("SDL audio cannot start: ") + SDL_GetError());
      return true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kMixerRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
      std::string why = std::string("no SDL audio device: ") + SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      OpenSilent(why);
      return true;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void Close() override {
    if (silent_.joinable()) {
      {
        std::lock_guard<std::mutex> g(stopLock_);
        stop_ = true;
      }
      stopped_.notify_all();
      silent_.join();
      return;
    }
    if (!device_) return;
    SDL_CloseAudioDevice(device_);  // waits for the callback thread
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  void CatchUp(Mixer&) override {}
  int LeadFrames() const override { return kDeviceFrames; }

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int len) {
    auto* me = static_cast<SdlAudio*>(self);
    std::lock_guard<std::recursive_mutex> g(me->mixer_->Lock());
    me->mixer_->Mix(reinterpret_cast<int16_t*>(stream), len / 4);
  }

  void OpenSilent(const std::string& why) {
    std::fprintf(stderr, "host: %s\n", why.c_str());
    Log("sound: %s; playing into a silent output", why.c_str());
    stop_ = false;
    silent_ = std::thread([this] { RunSilent(); });
  }

  // A block each 512/22,050 s on the steady clock, as a card's interrupt would ask.
  void RunSilent() {
    std::vector<int16_t> block(static_cast<size_t>(kDeviceFrames) * 2);
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t blocks = 1;; ++blocks) {
      Callback(this, reinterpret_cast<Uint8*>(block.data()), static_cast<int>(block.size() * sizeof(int16_t)));
      const auto due = start + std::chrono::microseconds(blocks * kDeviceFrames * 1000000 / kMixerRate);
      std::unique_lock<std::mutex> g(stopLock_);
      if (stopped_.wait_until(g, due, [this] { return stop_; })) return;
    }
  }

  Mixer* mixer_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  std::thread silent_;
  std::mutex stopLock_;
  std::condition_variable stopped_;
  bool stop_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateSdlAudio() { return std::make_unique<SdlAudio>(); }

}  // namespace host::audio
