// DirectSound over the host's mixer: a secondary buffer is a byte ring that one Voice
// plays; every call takes the mixer's lock and brings the mixer up to the clock first.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "host/dsound.h"
#include "host/host.h"
#include "host/sound.h"
#include "kernel/AudioBackend.h"

namespace host::dsound {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// How many coming calls of one name are to fail, and with what code. FailDirectSoundCall sets it
// and Failing counts it down; at zero the entry stays but has no effect.
struct FailControl {
  int count = 0;
  HRESULT code = DSERR_GENERIC;
};
std::map<std::string, FailControl> g_fail;

// Called with the mixer's lock held.
bool Failing(const char* call, HRESULT* code) {
  auto it = g_fail.find(call);
  if (it != g_fail.end() && it->second.count > 0) {
    --it->second.count;
    *code = it->second.code;
    return true;
  }
  // Names in the setting are matched exactly, with no trimming of spaces, and fail on every call
  // rather than a counted number of times: "Play,Lock" fails both methods with DSERR_GENERIC.
  std::stringstream ss(Setting("DSOUND_FAIL"));
  std::string item;
  while (std::getline(ss, item, ','))
    if (item == call) {
      *code = DSERR_GENERIC;
      return true;
    }
  return false;
}

// Returns from the enclosing function, so it fits only where an HRESULT is returned, and it must
// come after the Guard because Failing changes g_fail. Placed ahead of the argument checks, a
// forced failure wins over a parameter error.
#define DS_FAIL_POINT(name)                   \
  do {                                        \
    HRESULT failCode;                         \
    if (Failing(name, &failCode)) return failCode; \
  } while (0)

// The COM counting both interfaces share, under the mixer's lock. Detach runs, with
// the lock held, when the last reference goes, before the object is deleted.
template <typename Base>
class Counted : public Base {
 public:
  HRESULT QueryInterface(REFIID, LPVOID* out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override {
    Guard g(audio::TheMixer().Lock());
    return ++refs_;
  }
  ULONG Release() override {
    {
      // The guard's scope ends before the delete, while the decrement and Detach share one hold of
      // the lock, so the mixer cannot run between them.
      Guard g(audio::TheMixer().Lock());
      if (refs_ == 0) return 0;
      if (--refs_) return refs_;
      Detach();
    }
    delete this;
    return 0;
  }

 protected:
  virtual ~Counted() = default;
  virtual void Detach() = 0;

 private:
  // The creator's reference, given up by its Release.
  ULONG refs_ = 1;
};

class Buffer;
class Device;
// Every buffer not yet detached, without owning it, so that Reset and LoseSoundBuffers can reach
// buffers whose device is gone.
std::set<Buffer*> g_buffers;
void ForgetBuffer(Device* owner, Buffer* b);

class Buffer final : public Counted<IDirectSoundBuffer> {
 public:
  // A null format makes a buffer with no memory and no frames, as CreateSoundBuffer does for the
  // primary.
  Buffer(Device* owner, DWORD flags, const PCMWAVEFORMAT* format, DWORD bytes)
      : owner_(owner), flags_(flags), primary_((flags & DSBCAPS_PRIMARYBUFFER) != 0) {
    if (format) {
      format_ = *format;
      // Silence is the midpoint 0x80 in unsigned 8-bit samples and 0 in 16-bit ones.
      memory_.assign(bytes, format->wBitsPerSample == 8 ? 0x80 : 0);
      voice_.bits = format->wBitsPerSample;
      voice_.channels = format->wf.nChannels;
      voice_.unsigned8 = true;
      voice_.SetRate(format->wf.nSamplesPerSec);
      // The voice reads straight from memory_, which must therefore never be resized while the
      // buffer lives.
      voice_.data = memory_.data();
      voice_.frames = bytes / static_cast<DWORD>(voice_.BlockAlign());
    }
    g_buffers.insert(this);
  }

  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    DS_FAIL_POINT("GetCurrentPosition");
    if (primary_) return DSERR_INVALIDCALL;
    DWORD p = PlayCursor();
    if (play) *play = p;
    if (write) {
      // The write cursor leads by 10 ms of the buffer's frames plus the mixer's lead, scaled by
      // the 16.16 step to this buffer's rate. At 22050 Hz, with a lead of 1000 frames, a step of
      // 32768 and 2-byte frames, that is (220 + 500) * 2 = 1440 bytes.
      DWORD lead = static_cast<DWORD>(format_.wf.nSamplesPerSec / 100 + audio::LeadFrames() * voice_.step / 65536u) *
                   format_.wf.nBlockAlign;
      *write = Size() ? (p + (voice_.playing ? lead : 0)) % Size() : 0;
    }
    return DS_OK;
  }
  HRESULT GetStatus(LPDWORD status) override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    DS_FAIL_POINT("GetStatus");
    if (!status) return DSERR_INVALIDPARAM;
    *status = 0;
    if (lost_) *status |= DSBSTATUS_BUFFERLOST;
    if (Playing()) *status |= DSBSTATUS_PLAYING | (voice_.loop ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
  }
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
               DWORD) override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    DS_FAIL_POINT("Lock");
    if (primary_) return DSERR_PRIOLEVELNEEDED;
    if (!part1 || !bytes1 || offset >= Size() || bytes == 0 || bytes > Size()) return DSERR_INVALIDPARAM;
    if (lost_) return DSERR_BUFFERLOST;
    // A range that passes the end is split in two. In a 1000-byte ring, offset 900 with 300 bytes
    // gives 100 bytes at 900 and 200 at the start.
    DWORD first = std::min(bytes, Size() - offset);
    *part1 = memory_.data() + offset;
    *bytes1 = first;
    if (part2) *part2 = bytes > first ? memory_.data() : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    if (bytes > first && !part2) return DSERR_INVALIDPARAM;
    return DS_OK;
  }
  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    Guard g(audio::TheMixer().Lock());
    audio::Mixer& mixer = audio::Caught();
    DS_FAIL_POINT("Play");
    if (lost_) return DSERR_BUFFERLOST;
    if (primary_) {
      primaryPlaying_ = true;
      return DS_OK;
    }
    voice_.loop = (flags & DSBPLAY_LOOPING) != 0;
    if (voice_.frames == 0) return DS_OK;
    // A position at or past the end starts over; a buffer stopped midway goes on from where it
    // was.
    if (voice_.pos >= static_cast<uint64_t>(voice_.frames) << 16) voice_.pos = 0;
    mixer.Start(voice_);
    return DS_OK;
  }
  HRESULT SetCurrentPosition(DWORD position) override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    DS_FAIL_POINT("SetCurrentPosition");
    if (primary_) return DSERR_INVALIDCALL;
    if (position >= Size()) return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame, kept in 16.16: byte 7 with 4-byte frames is frame 1.
    // CreateSoundBuffer's format check keeps the divisor from being zero.
    voice_.pos = static_cast<uint64_t>(position / format_.wf.nBlockAlign) << 16;
    return DS_OK;
  }
  HRESULT SetVolume(LONG volume) override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    DS_FAIL_POINT("SetVolume");
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume_ = volume;
    ApplyGains();
    return DS_OK;
  }
  HRESULT SetPan(LONG pan) override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    DS_FAIL_POINT("SetPan");
    if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    pan_ = pan;
    ApplyGains();
    return DS_OK;
  }
  HRESULT Stop() override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    DS_FAIL_POINT("Stop");
    primaryPlaying_ = false;
    audio::TheMixer().Stop(voice_);
    return DS_OK;
  }
  // Lock hands out pointers into the ring itself, so there is nothing to copy back; this only
  // checks that the parts lie within it.
  HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    DS_FAIL_POINT("Unlock");
    if (primary_) return DSERR_INVALIDCALL;
    auto inside = [&](LPVOID p, DWORD n) {
      // Lock gives a null second part with 0 bytes when the range does not wrap, and that pair
      // must be accepted here.
      if (!p) return n == 0;
      auto* b = static_cast<uint8_t*>(p);
      return b >= memory_.data() && b + n <= memory_.data() + memory_.size();
    };
    if (!inside(part1, bytes1) || !inside(part2, bytes2)) return DSERR_INVALIDPARAM;
    return DS_OK;
  }
  HRESULT Restore() override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    DS_FAIL_POINT("Restore");
    // Only the flag is cleared: the bytes stay as they were and play does not resume until the
    // next Play.
    lost_ = false;
    return DS_OK;
  }

  // Until Restore, Lock and Play answer DSERR_BUFFERLOST. The caller holds the mixer's lock.
  void Lose() {
    lost_ = true;
    primaryPlaying_ = false;
    audio::TheMixer().Stop(voice_);
  }
  // Cuts the tie to the device, so that the buffer's own Detach later does not reach for a deleted
  // owner.
  void Orphan() {
    if (owner_) ForgetBuffer(owner_, this);
    owner_ = nullptr;
    Lose();
  }

 private:
  // Out of the mixer before the memory goes.
  void Detach() override {
    audio::TheMixer().Stop(voice_);
    g_buffers.erase(this);
    if (owner_) ForgetBuffer(owner_, this);
  }
  DWORD Size() const { return static_cast<DWORD>(memory_.size()); }
  bool Playing() const { return primary_ ? primaryPlaying_ : voice_.playing; }
  DWORD PlayCursor() const {
    if (voice_.frames == 0) return 0;
    uint64_t frame = voice_.pos >> 16;
    // The stored position is left alone; only the reported one goes back to 0.
    if (frame >= voice_.frames) frame = 0;  // a buffer played once ends at its start
    return static_cast<DWORD>(frame) * format_.wf.nBlockAlign;
  }
  // Pan only lowers the side it moves away from. Volume -600 with pan 1000 gives -1600 on the left
  // and -600 on the right; pan -1000 swaps them.
  void ApplyGains() {
    voice_.gainLeft = audio::GainOf(volume_ + std::min(0L, -static_cast<long>(pan_)));
    voice_.gainRight = audio::GainOf(volume_ + std::min(0L, static_cast<long>(pan_)));
  }

  // Holds no reference on the device; null once orphaned.
  Device* owner_;
  DWORD flags_;
  bool primary_;
  bool primaryPlaying_ = false;
  PCMWAVEFORMAT format_{};
  std::vector<uint8_t> memory_;
  audio::Voice voice_;
  bool lost_ = false;
  long volume_ = 0, pan_ = 0;
};

class Device final : public Counted<IDirectSound> {
 public:
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* out, LPUNKNOWN outer) override {
    Guard g(audio::TheMixer().Lock());
    audio::Caught();
    if (out) *out = nullptr;
    DS_FAIL_POINT("CreateSoundBuffer");
    if (!desc || !out || outer) return DSERR_INVALIDPARAM;
    if (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != 20) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      Keep(*out = new Buffer(this, desc->dwFlags, nullptr, 0));
      return DS_OK;
    }
    if (!desc->lpwfxFormat || desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX)
      return DSERR_INVALIDPARAM;
    PCMWAVEFORMAT format;
    // Copies just the PCM part of the caller's format, so the checks and the buffer work from the
    // same values.
    std::memcpy(&format, desc->lpwfxFormat, sizeof format);
    const WAVEFORMAT& f = format.wf;
    WORD bits = format.wBitsPerSample;
    // The block size must agree with the other fields, for instance 16 / 8 * 2 = 4 for 16-bit
    // stereo, since cursors and positions are computed from it.
    if (f.wFormatTag != WAVE_FORMAT_PCM || (bits != 8 && bits != 16) || (f.nChannels != 1 && f.nChannels != 2) ||
        f.nSamplesPerSec < 100 || f.nSamplesPerSec > 100000 || f.nBlockAlign != bits / 8 * f.nChannels)
      return DSERR_BADFORMAT;
    Keep(*out = new Buffer(this, desc->dwFlags, &format, desc->dwBufferBytes));
    return DS_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD level) override {
    Guard g(audio::TheMixer().Lock());
    DS_FAIL_POINT("SetCooperativeLevel");
    if (level != DSSCL_NORMAL && level != DSSCL_PRIORITY) return DSERR_INVALIDPARAM;
    level_ = level;
    return DS_OK;
  }

 private:
  // Its buffers fall silent; the program still holds them until it releases them.
  void Detach() override {
    // Works on a copy because Orphan calls ForgetBuffer, which erases from buffers_ and would
    // upset the loop.
    std::vector<Buffer*> held = buffers_;
    for (Buffer* b : held) b->Orphan();
  }
  // Takes no reference: the only one belongs to the program, and the buffer takes itself off the
  // list when it goes.
  void Keep(IDirectSoundBuffer* b) { buffers_.push_back(static_cast<Buffer*>(b)); }
  friend void ForgetBuffer(Device* owner, Buffer* b);
  DWORD level_ = 0;
  std::vector<Buffer*> buffers_;
};

void ForgetBuffer(Device* owner, Buffer* b) {
  owner->buffers_.erase(std::remove(owner->buffers_.begin(), owner->buffers_.end(), b), owner->buffers_.end());
}

}  // namespace

void Reset() {
  g_fail.clear();
  // Orphan leaves g_buffers unchanged, so the loop can run over it directly; each buffer leaves
  // the set at its last Release.
  for (Buffer* b : g_buffers) b->Orphan();
}

}  // namespace host::dsound

HRESULT WINAPI DirectSoundCreate(LPGUID guid, LPDIRECTSOUND* out, LPUNKNOWN outer) {
  using namespace host::dsound;
  host::audio::OpenDevice();
  Guard g(host::audio::TheMixer().Lock());
  if (out) *out = nullptr;
  DS_FAIL_POINT("DirectSoundCreate");
  if (!out || outer) return DSERR_INVALIDPARAM;
  if (guid) return DSERR_NODRIVER;  // only the default device exists
  if (!host::audio::Device()) return DSERR_NODRIVER;
  *out = new Device;
  return DS_OK;
}

namespace host::test {
// The mixer is brought up to the clock first, so that sound due before the loss is still mixed.
void LoseSoundBuffers() {
  std::lock_guard<std::recursive_mutex> g(audio::TheMixer().Lock());
  audio::Caught();
  for (dsound::Buffer* b : dsound::g_buffers) b->Lose();
}
void FailDirectSoundCall(const std::string& call, int count, HRESULT code) {
  std::lock_guard<std::recursive_mutex> g(audio::TheMixer().Lock());
  // Replaces any earlier order for the same call; a count of 0 cancels it, though the DSOUND_FAIL
  // setting still applies.
  dsound::g_fail[call] = dsound::FailControl{count, code};
}
}  // namespace host::test
