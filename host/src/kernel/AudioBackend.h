// What differs between the sound devices: one table, apart from the window backend's
// (SDL keeps audio apart from video too), one folder per device. The mixing is the
// same on every device and lives above it (kernel/Mixer.h).
#pragma once

#include <memory>
#include <string>

#include "kernel/Mixer.h"

namespace host::audio {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* Name() const = 0;
  // Starts output from the mixer; false when there is no device.
  virtual bool Open(Mixer& mixer) = 0;
  virtual void Close() = 0;
  // With the mixer's lock held, before a call reads or changes what plays: a device
  // that mixes on the program's clock mixes up to now.
  virtual void CatchUp(Mixer& mixer) = 0;
  // Output frames that lie between the mixer's read position and what is heard.
  virtual int LeadFrames() const = 0;
};

std::unique_ptr<AudioBackend> CreateHeadlessAudio();
std::unique_ptr<AudioBackend> CreateSdlAudio();

// Opens the device once (HOST_AUDIO), without the mixer's lock held: the calls that
// may be the program's first sound call do this first.
void OpenDevice();
// The open device's mixer, caught up; null when there is none (a machine without
// sound). With the mixer's lock held.
Mixer* Device();
// The mixer, caught up, whether or not there is a device.
Mixer& Caught();
const char* DeviceName();
int LeadFrames();  // of the open device

// The virtual clock moved: the headless device mixes up to it.
void ClockMoved();
void ResetAudio(bool keepInMemory);

}  // namespace host::audio

// Each sound interface forgets what a previous run in this process left playing.
namespace host::dsound { void Reset(); }
namespace host::cdaudio { void Reset(); }
namespace host::sos { void Reset(); }
