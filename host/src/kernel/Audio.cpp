// The sound device: chosen once (HOST_AUDIO, else the window backend's name), opened
// on the first sound call, closed when the program ends.
#include <atomic>
#include <cstdio>

#include "host/host.h"
#include "host/sound.h"
#include "kernel/AudioBackend.h"
#include "kernel/Backend.h"

namespace host::audio {
namespace {

std::unique_ptr<AudioBackend> g_device;
bool g_tried = false;
std::string g_name = "none";
std::atomic<bool> g_open{false};
std::mutex g_openLock;

void CloseDevice() {
  // Not under the mixer's lock: closing waits for the mixing thread, which takes it.
  std::unique_ptr<AudioBackend> device;
  {
    std::lock_guard<std::recursive_mutex> g(TheMixer().Lock());
    device = std::move(g_device);
    g_open = false;
    TheMixer().FlushCapture();
  }
  if (device) device->Close();
}

}  // namespace

void OpenDevice() {
  // Not under the mixer's lock: a device's own locks come before it on its thread.
  std::lock_guard<std::mutex> opening(g_openLock);
  {
    std::lock_guard<std::recursive_mutex> g(TheMixer().Lock());
    if (g_tried) return;
  }
  std::string want = Setting("AUDIO");
  if (want.empty()) want = TheBackend().Name();
  std::unique_ptr<AudioBackend> device;
  if (want == "sdl")
    device = CreateSdlAudio();
  else if (want == "headless")
    device = CreateHeadlessAudio();
  else if (want != "none")
    std::fprintf(stderr, "host: unknown HOST_AUDIO '%s'; no sound\n", want.c_str());
  if (device && !device->Open(TheMixer())) {
    device.reset();
    std::fprintf(stderr, "host: no sound device\n");
  }
  std::lock_guard<std::recursive_mutex> g(TheMixer().Lock());
  g_tried = true;
  if (!device) return;
  g_device = std::move(device);
  g_name = g_device->Name();
  g_open = true;
  AddExitHook(CloseDevice);
}

Mixer* Device() {
  if (!g_device) return nullptr;
  g_device->CatchUp(TheMixer());
  return &TheMixer();
}

Mixer& Caught() {
  Device();
  return TheMixer();
}


const char* DeviceName() { return g_name.c_str(); }

int LeadFrames() { return g_device ? g_device->LeadFrames() : 0; }

void ClockMoved() {
  if (!g_open.load()) return;
  std::lock_guard<std::recursive_mutex> g(TheMixer().Lock());
  if (g_device) g_device->CatchUp(TheMixer());
}

void ResetAudio(bool keepInMemory) {
  CloseDevice();
  std::lock_guard<std::recursive_mutex> g(TheMixer().Lock());
  dsound::Reset();
  cdaudio::Reset();
  sos::Reset();
  g_tried = false;
  g_name = "none";
  TheMixer().Reset(keepInMemory, Setting("AUDIO_CAPTURE"));
}

}  // namespace host::audio

namespace host::test {

std::vector<int16_t> MixedAudio() {
  audio::OpenDevice();
  std::lock_guard<std::recursive_mutex> g(audio::TheMixer().Lock());
  return audio::Caught().Captured();
}

uint64_t MixedFrames() { return audio::TheMixer().FramesMixed(); }

bool WaitMixedFrames(uint64_t frames, int guardMs) { return audio::TheMixer().WaitFrames(frames, guardMs); }

std::string AudioDeviceName() {
  audio::OpenDevice();
  std::lock_guard<std::recursive_mutex> g(audio::TheMixer().Lock());
  audio::Device();
  return audio::DeviceName();
}

}  // namespace host::test
