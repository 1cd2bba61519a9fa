// The sdl sound device: SDL2's audio device, 16-bit stereo at the mixer's rate. SDL's
// callback thread mixes under the mixer's lock, the same lock the program's calls take.
#include <SDL2/SDL.h>

#include <cstdio>

#include "kernel/AudioBackend.h"

namespace host::audio {
namespace {

constexpr int kDeviceFrames = 512;

class SdlAudio final : public AudioBackend {
 public:
  const char* Name() const override { return "sdl"; }
  bool Open(Mixer& mixer) override {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "host: SDL audio cannot start: %s\n", SDL_GetError());
      return false;
    }
    mixer_ = &mixer;
    SDL_AudioSpec want{}, have{};
    want.freq = kMixerRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
      std::fprintf(stderr, "host: no SDL audio device: %s\n", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  void Close() override {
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

  Mixer* mixer_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateSdlAudio() { return std::make_unique<SdlAudio>(); }

}  // namespace host::audio
