// The built-in "sos9503.dll": the HMI Sound Operating System's digital entry points
// over the host's mixer. Detection finds one driver while there is a sound device.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "host/host.h"
#include "host/sos.h"
#include "kernel/AudioBackend.h"
#include "kernel/Modules.h"

namespace host::sos {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Plays a program's digital samples through the host's mixer behind a C-style driver interface.
// The state is one global record, guarded by the mixer's own recursive lock. Calls build on each
// other: detection must be started before a driver can be found, opening the driver needs both a
// found driver and a started system, and starting, stopping or adjusting samples needs the handle
// that opening returned. Closing the driver or the system stops every sample. A table at the end
// binds the exported names to these functions.
constexpr WORD kDriverHandle = 1;
constexpr WORD kCapabilities = SOS_CAPS_MIXING | SOS_CAPS_16BIT | SOS_CAPS_STEREO;

// Held through a unique_ptr so that its address never changes: the end-of-block callback keeps a
// raw pointer to it.
struct Sample {
  audio::Voice voice;
  // The caller's own descriptor, not a copy. With a next-buffer callback it is read again at each
  // block's end, so it must stay valid while the sample plays.
  PSOSSAMPLE desc;
  DWORD pan;  // as it was at the start
};

struct State {
  bool detecting = false;
  // Set by a successful search and cleared only by Reset, so ending detection or closing the
  // system does not force a new search.
  bool found = false;
  bool system = false;
  WORD driver = SOS_NO_HANDLE;
  HWND window = nullptr;
  std::map<WORD, std::unique_ptr<Sample>> samples;
  // Where the search for a free handle begins. It moves on with each try, so a handle just given
  // up is not the first to be reused.
  WORD next = 0;
};
State g;

// The voices live inside the samples, so each is stopped before the map destroys it. The callers
// hold the mixer lock.
void StopAll() {
  for (auto& [h, s] : g.samples) audio::TheMixer().Stop(s->voice);
  g.samples.clear();
}

// Volume word: a 16-bit level for each side, 0x8000 full. Pan: 0 left, 0x8000 centre.
void SetGains(audio::Voice& v, DWORD volume, DWORD pan) {
  // The low word is the left side and the high word, below, the right. Doubling makes full volume
  // 0x10000, so 0x4000 gives 0x8000, half gain; levels above 0x8000 count as full.
  int64_t left = std::min<int64_t>(volume & 0xFFFF, 0x8000) * 2;
  int64_t right = std::min<int64_t>(volume >> 16, 0x8000) * 2;
  int64_t p = std::min<int64_t>(pan, 0xFFFF);
  // Panning lowers only the far side. At centre both factors are 0x8000, which is full; at 0xC000
  // the left drops to 0x4000, half, and the right stays full.
  int64_t panLeft = std::min<int64_t>(0x10000 - p, 0x8000), panRight = std::min<int64_t>(p, 0x8000);
  // The product can reach 0x10000 * 0x8000 = 2^31, one more than int32_t holds, hence the 64-bit
  // arithmetic.
  v.gainLeft = static_cast<int32_t>(left * panLeft / 0x8000);
  v.gainRight = static_cast<int32_t>(right * panRight / 0x8000);
}

// The descriptor's current block, checked; false when it holds nothing to play.
bool TakeBlock(audio::Voice& v, const _SOS_SAMPLE& d) {
  // BlockAlign has to reflect the sample's format already, so bits and channels are set before the
  // first call. On false the voice is left as it was.
  if (!d.pSample || d.wLength < static_cast<DWORD>(v.BlockAlign())) return false;
  v.data = reinterpret_cast<const uint8_t*>(d.pSample);
  // The length is in bytes and an incomplete last frame is dropped: 1003 bytes of 16-bit stereo, 4
  // bytes a frame, make 250 frames.
  v.frames = d.wLength / static_cast<DWORD>(v.BlockAlign());
  return true;
}

// The first test matters while no driver is open: g.driver is then SOS_NO_HANDLE, and a caller
// passing that same value would otherwise match.
bool ValidDriver(WORD driver) { return g.driver != SOS_NO_HANDLE && driver == g.driver; }

WORD TimerInitSystem(WORD) { return SOS_ERR_NO_ERROR; }
WORD TimerUnInitSystem() { return SOS_ERR_NO_ERROR; }

WORD DetectInit(WORD, WORD) {
  Guard l(audio::TheMixer().Lock());
  g.detecting = true;
  return SOS_ERR_NO_ERROR;
}

WORD DetectFindFirst(PSOSDIGIDRIVER driver) {
  audio::OpenDevice();
  Guard l(audio::TheMixer().Lock());
  if (!g.detecting) return SOS_ERR_NOT_INITIALIZED;
  if (!driver) return SOS_ERR_INVALID_POINTER;
  std::string setting = Setting("SOS_DRIVER");
  // The setting "none" hides the driver even where there is a device; "nocaps" below still finds
  // it but reports mixing alone.
  if (setting == "none" || !audio::Device()) return SOS_ERR_NO_DRIVER_FOUND;
  std::memset(driver, 0, sizeof *driver);
  driver->wCapabilities = setting == "nocaps" ? SOS_CAPS_MIXING : kCapabilities;
  g.found = true;
  return SOS_ERR_NO_ERROR;
}

WORD DetectUnInit() {
  Guard l(audio::TheMixer().Lock());
  if (!g.detecting) return SOS_ERR_NOT_INITIALIZED;
  g.detecting = false;
  return SOS_ERR_NO_ERROR;
}

WORD DigiInitSystem(WORD, WORD) {
  Guard l(audio::TheMixer().Lock());
  g.system = true;
  return SOS_ERR_NO_ERROR;
}

// Forgets the driver too, so its old handle is refused until DigiInitSystem and DigiInitDriver
// have run again.
WORD DigiUnInitSystem() {
  Guard l(audio::TheMixer().Lock());
  StopAll();
  g.system = false;
  g.driver = SOS_NO_HANDLE;
  return SOS_ERR_NO_ERROR;
}

WORD DigiInitDriver(PSOSDIGIDRIVER driver, WORD* handle) {
  audio::OpenDevice();
  Guard l(audio::TheMixer().Lock());
  if (!driver || !handle) return SOS_ERR_INVALID_POINTER;
  if (!g.system || !g.found) return SOS_ERR_NOT_INITIALIZED;
  if (!audio::Device()) return SOS_ERR_DRIVER_FAILED;
  // There is a single driver, so opening it twice gives the same handle and leaves playing samples
  // alone.
  g.driver = kDriverHandle;
  *handle = g.driver;
  return SOS_ERR_NO_ERROR;
}

// The system stays started, so DigiInitDriver can open the driver again straight away.
WORD DigiUnInitDriver(WORD driver) {
  Guard l(audio::TheMixer().Lock());
  if (!ValidDriver(driver)) return SOS_ERR_INVALID_HANDLE;
  StopAll();
  g.driver = SOS_NO_HANDLE;
  return SOS_ERR_NO_ERROR;
}

WORD DigiSetActiveWindow(WORD driver, HWND window) {
  Guard l(audio::TheMixer().Lock());
  if (!ValidDriver(driver)) return SOS_ERR_INVALID_HANDLE;
  g.window = window;
  return SOS_ERR_NO_ERROR;
}

WORD DigiAcquireDriver(WORD) { return SOS_ERR_NO_ERROR; }
WORD DigiReleaseDriver(WORD, WORD) { return SOS_ERR_NO_ERROR; }

WORD DigiStartSample(WORD driver, PSOSSAMPLE desc, WORD* handle) {
  Guard l(audio::TheMixer().Lock());
  audio::Mixer& mixer = audio::Caught();
  if (!ValidDriver(driver)) return SOS_ERR_INVALID_HANDLE;
  if (!desc || !handle) return SOS_ERR_INVALID_POINTER;
  if (desc->wRate == 0 || desc->wRate > 192000 || (desc->wBitsPerSample != 8 && desc->wBitsPerSample != 16) ||
      (desc->wChannels != 1 && desc->wChannels != 2))
    return SOS_ERR_INVALID_FORMAT;
  // A null pointer passes only with zero length, which lets a streaming caller leave its first
  // block to the callback.
  if (!desc->pSample && desc->wLength) return SOS_ERR_INVALID_POINTER;
  // The next free handle; a sample that has played out gives its handle up.
  WORD h = SOS_NO_HANDLE;
  // Tries each handle from 0 to SOS_NO_HANDLE - 1 at most once; the modulo keeps the reserved
  // value from ever being handed out.
  for (int tries = 0; tries < SOS_NO_HANDLE; ++tries) {
    WORD c = g.next;
    g.next = static_cast<WORD>((g.next + 1) % SOS_NO_HANDLE);
    auto it = g.samples.find(c);
    if (it == g.samples.end() || !it->second->voice.playing) {
      // The finished sample goes now, and its old handle will name the new one. Until this point a
      // played-out sample keeps its entry.
      if (it != g.samples.end()) g.samples.erase(it);
      h = c;
      break;
    }
  }
  if (h == SOS_NO_HANDLE) return SOS_ERR_NO_HANDLES;
  auto s = std::make_unique<Sample>();
  s->desc = desc;
  s->pan = desc->wPanPosition;
  audio::Voice& v = s->voice;
  v.bits = static_cast<int>(desc->wBitsPerSample);
  v.channels = static_cast<int>(desc->wChannels);
  v.unsigned8 = (desc->wFormat & SOS_FORMAT_UNSIGNED) != 0;
  v.SetRate(desc->wRate);
  SetGains(v, desc->wVolume, desc->wPanPosition);
  // Has to follow the format fields above, since the frame count is worked out from them.
  bool hasData = TakeBlock(v, *desc);
  if (desc->pfnNextBuffer) {
    Sample* me = s.get();
    v.atEnd = [me](audio::Voice& voice) {
      // The callback is expected to put the next block into the same descriptor, which is then
      // checked afresh; an empty or missing block returns false.
      me->desc->pfnNextBuffer(me->desc);
      return TakeBlock(voice, *me->desc);
    };
  }
  // With neither data nor a callback the voice is not started, yet the caller still gets a handle
  // and no error.
  if (hasData || desc->pfnNextBuffer) mixer.Start(v);
  *handle = h;
  // Moving the unique_ptr leaves the Sample where it is, so the pointer captured by the callback
  // still holds.
  g.samples[h] = std::move(s);
  return SOS_ERR_NO_ERROR;
}

// Returns a flag, not an error code. A wrong driver or an unknown handle also counts as done, so a
// loop waiting for the end does not hang on it.
WORD DigiSampleDone(WORD driver, WORD handle) {
  Guard l(audio::TheMixer().Lock());
  audio::Caught();
  if (!ValidDriver(driver)) return 1;
  auto it = g.samples.find(handle);
  return it == g.samples.end() || !it->second->voice.playing ? 1 : 0;
}

WORD DigiStopSample(WORD driver, WORD handle) {
  Guard l(audio::TheMixer().Lock());
  audio::Mixer& mixer = audio::Caught();
  if (!ValidDriver(driver)) return SOS_ERR_INVALID_HANDLE;
  auto it = g.samples.find(handle);
  if (it == g.samples.end()) return SOS_ERR_INVALID_HANDLE;
  mixer.Stop(it->second->voice);  // never read again
  // The handle is unknown from here on: a second stop returns SOS_ERR_INVALID_HANDLE, and
  // DigiSampleDone answers 1.
  g.samples.erase(it);
  return SOS_ERR_NO_ERROR;
}

WORD DigiSetSampleVolume(WORD driver, WORD handle, DWORD volume) {
  Guard l(audio::TheMixer().Lock());
  audio::Caught();
  if (!ValidDriver(driver)) return SOS_ERR_INVALID_HANDLE;
  auto it = g.samples.find(handle);
  if (it == g.samples.end()) return SOS_ERR_INVALID_HANDLE;
  // Uses the pan saved at the start, so later changes to the descriptor's pan have no effect here.
  SetGains(it->second->voice, volume, it->second->pan);
  return SOS_ERR_NO_ERROR;
}

// The entry's type is the header's: a function that does not match does not compile.
// (void (*)() is the type every function pointer may pass through.)
template <typename F>
FARPROC Entry(F f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

void Reset() {
  Guard l(audio::TheMixer().Lock());
  // Must come before the assignment, which destroys the samples and would leave voices unstopped.
  StopAll();
  g = State{};
}

}  // namespace host::sos

namespace host::modules {

// The table is built on the first call and lives until the process ends, so the reference stays
// good. Each row's template argument makes the compiler check the function against its header
// type.
const Module& SosModule() {
  using namespace host::sos;
  static const Module module{"sos9503.dll",
                             {
                                 {"sosTIMERInitSystem", 1, Entry<PSOSTIMERINITSYSTEM>(&TimerInitSystem)},
                                 {"sosDIGIDetectInit", 2, Entry<PSOSDIGIDETECTINIT>(&DetectInit)},
                                 {"sosDIGIDetectFindFirst", 3, Entry<PSOSDIGIDETECTFINDFIRST>(&DetectFindFirst)},
                                 {"sosDIGIDetectUnInit", 4, Entry<PSOSDIGIDETECTUNINIT>(&DetectUnInit)},
                                 {"sosDIGIInitSystem", 5, Entry<PSOSDIGIINITSYSTEM>(&DigiInitSystem)},
                                 {"sosDIGIInitDriver", 6, Entry<PSOSDIGIINITDRIVER>(&DigiInitDriver)},
                                 {"sosDIGISetActiveWindow", 7, Entry<PSOSDIGISETACTIVEWINDOW>(&DigiSetActiveWindow)},
                                 {"sosDIGIAcquireDriver", 8, Entry<PSOSDIGIACQUIREDRIVER>(&DigiAcquireDriver)},
                                 {"sosDIGIStartSample", 9, Entry<PSOSDIGISTARTSAMPLE>(&DigiStartSample)},
                                 {"sosDIGISampleDone", 10, Entry<PSOSDIGISAMPLEDONE>(&DigiSampleDone)},
                                 {"sosDIGIStopSample", 11, Entry<PSOSDIGISTOPSAMPLE>(&DigiStopSample)},
                                 {"sosDIGISetSampleVolume", 12, Entry<PSOSDIGISETSAMPLEVOLUME>(&DigiSetSampleVolume)},
                                 {"sosDIGIUnInitDriver", 13, Entry<PSOSDIGIUNINITDRIVER>(&DigiUnInitDriver)},
                                 {"sosDIGIReleaseDriver", 14, Entry<PSOSDIGIRELEASEDRIVER>(&DigiReleaseDriver)},
                                 {"sosDIGIUnInitSystem", 15, Entry<PSOSDIGIUNINITSYSTEM>(&DigiUnInitSystem)},
                                 {"sosTIMERUnInitSystem", 16, Entry<PSOSTIMERUNINITSYSTEM>(&TimerUnInitSystem)},
                             }};
  return module;
}

}  // namespace host::modules
