// The mmio functions over the kernel's file calls: one read buffer per open file,
// chunk descent and ascent with RIFF's even padding.
#include "host/mmio.h"

#include <cstring>
#include <vector>

#include "host/winbase.h"
#include "kernel/Handles.h"

namespace host {
namespace {

// State behind an HMMIO, held through shared_ptr. The file position is kept here as bufOffset +
// next, not in the file handle, whose own pointer is set again on each Fill. At all times next <=
// end <= buffer.size(); next == end means the next read must refill.
struct MmioFile : KernelObject {
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD flags = 0;
  std::vector<char> buffer;
  int64_t bufOffset = 0;  // file offset of buffer[0]
  size_t next = 0;        // next byte to hand out
  size_t end = 0;         // bytes of the buffer that hold file data
  // Runs when the last shared_ptr goes, so a call still holding one from Find keeps the file open
  // until it returns.
  ~MmioFile() override {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  int64_t Position() const { return bufOffset + static_cast<int64_t>(next); }
  int64_t Length() const {
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    // INVALID_FILE_SIZE is also a possible low half of a real size, so only the last error tells a
    // failure from a file that long.
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return -1;
    return (static_cast<int64_t>(high) << 32) | low;
  }
  // Refills the buffer from the given file offset; false when the read failed.
  bool Fill(int64_t offset) {
    bufOffset = offset;
    // Emptied before any call that can fail, so after an error no stale bytes pass for data at the
    // new offset.
    next = end = 0;
    LONG high = static_cast<LONG>(offset >> 32);
    if (SetFilePointer(file, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
      return false;
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    end = got;
    return true;
  }
  void SeekTo(int64_t pos) {
    // Moves without disk access: inside the buffered range only next changes, otherwise the buffer
    // is dropped and the next Read fills it. With bufOffset 8192 and end 8192, position 10000
    // gives next = 1808. The range includes its end, where next == end makes Read go on with the
    // following block.
    if (pos >= bufOffset && pos <= bufOffset + static_cast<int64_t>(end)) {
      next = static_cast<size_t>(pos - bufOffset);
    } else {
      bufOffset = pos;
      next = end = 0;
    }
  }
  // Copies up to count bytes from the current position; -1 on a read error.
  LONG Read(char* out, LONG count) {
    LONG done = 0;
    while (done < count) {
      // Position() is worked out before Fill resets next, so the refill starts right after the
      // last byte handed out.
      if (next == end && !Fill(Position())) return -1;
      // Still empty after a successful refill means end of file; the caller gets the shorter
      // count, or 0.
      if (next == end) break;  // end of the file
      size_t n = end - next;
      if (n > static_cast<size_t>(count - done)) n = static_cast<size_t>(count - done);
      std::memcpy(out + done, buffer.data() + next, n);
      next += n;
      done += static_cast<LONG>(n);
    }
    return done;
  }
  // The pointers lead into this object's own buffer. It is sized once in mmioOpenA and not resized
  // afterwards, so they hold until the file object is destroyed, though each refill changes the
  // bytes beneath them.
  void ShowInfo(MMIOINFO* info, HMMIO self) {
    std::memset(info, 0, sizeof *info);
    info->dwFlags = flags;
    info->cchBuffer = static_cast<LONG>(buffer.size());
    info->pchBuffer = buffer.data();
    info->pchNext = buffer.data() + next;
    info->pchEndRead = buffer.data() + end;
    info->pchEndWrite = buffer.data() + buffer.size();
    info->lBufOffset = static_cast<LONG>(bufOffset);
    // The offset just past the buffered bytes, where a sequential refill would start.
    info->lDiskOffset = static_cast<LONG>(bufOffset + static_cast<int64_t>(end));
    info->hmmio = self;
  }
};

std::shared_ptr<MmioFile> Find(HMMIO h) { return Lookup<MmioFile>(reinterpret_cast<HANDLE>(h)); }

// Puts the value together from little-endian bytes, whatever the host's own order: 10 27 00 00 in
// hex gives 10000. Fewer than four bytes left counts as failure, with out untouched.
bool ReadDword(MmioFile& f, DWORD* out) {
  unsigned char b[4];
  if (f.Read(reinterpret_cast<char*>(b), 4) != 4) return false;
  *out = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
         (static_cast<DWORD>(b[3]) << 24);
  return true;
}

}  // namespace
}  // namespace host

HMMIO mmioOpenA(LPCSTR name, LPMMIOINFO info, DWORD flags) {
  using namespace host;
  auto fail = [info](UINT code) -> HMMIO {
    if (info) info->wErrorRet = code;
    return nullptr;
  };
  if (!name) return fail(MMIOERR_CANNOTOPEN);
  // Files are read-only here: any flag asking to write or create is refused before the disk is
  // touched.
  if (flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) return fail(MMIOERR_CANNOTOPEN);
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return fail(GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND
                    ? MMIOERR_FILENOTFOUND
                    : MMIOERR_CANNOTOPEN);
  auto f = std::make_shared<MmioFile>();
  f->file = file;
  f->flags = flags;
  // The caller's buffer size counts only when positive. A zero-sized buffer would make every Fill
  // return no bytes, which Read takes for end of file.
  LONG size = (info && info->cchBuffer > 0) ? info->cchBuffer : MMIO_DEFAULTBUFFER;
  f->buffer.resize(static_cast<size_t>(size));
  if (info) info->wErrorRet = 0;
  return reinterpret_cast<HMMIO>(AddObject(f));
}

MMRESULT mmioClose(HMMIO mmio, UINT) {
  // RemoveObject takes any HANDLE, so the lookup comes first to make sure this one belongs to an
  // mmio file.
  if (!host::Find(mmio)) return MMSYSERR_INVALHANDLE;
  return host::RemoveObject(reinterpret_cast<HANDLE>(mmio)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

LONG mmioRead(HMMIO mmio, HPSTR buffer, LONG count) {
  auto f = host::Find(mmio);
  if (!f || count < 0 || (count > 0 && !buffer)) return -1;
  return f->Read(buffer, count);
}

LONG mmioSeek(HMMIO mmio, LONG offset, int origin) {
  auto f = host::Find(mmio);
  if (!f) return -1;
  int64_t base;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = f->Position(); break;
    case SEEK_END: base = f->Length(); break;
    default: return -1;
  }
  // Also catches the -1 that Length gives when the size cannot be read.
  if (base < 0) return -1;
  int64_t pos = base + offset;
  // The result is a LONG, so positions stop at 2 GB - 1. Positions past the end of the file are
  // accepted, and a read there returns 0. From the end of a 1000-byte file, offset -16 gives 984.
  if (pos < 0 || pos > 0x7FFFFFFF) return -1;
  f->SeekTo(pos);
  return static_cast<LONG>(pos);
}

MMRESULT mmioDescend(HMMIO mmio, LPMMCKINFO ck, LPCMMCKINFO parent, UINT flags) {
  auto f = host::Find(mmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!ck) return MMSYSERR_INVALPARAM;
  // The wanted id and type are taken from ck up front, because a match overwrites ck. On failure
  // ck keeps the caller's values.
  FOURCC wantId = ck->ckid, wantType = ck->fccType;
  if (flags & MMIO_FINDRIFF) wantId = FOURCC_RIFF;
  if (flags & MMIO_FINDLIST) wantId = FOURCC_LIST;
  bool find = flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
  // A search stops at the parent's end; a parent's data begins with its form type.
  int64_t limit = parent ? static_cast<int64_t>(parent->dwDataOffset) + parent->cksize : INT64_MAX;
  for (;;) {
    int64_t start = f->Position();
    // The whole 8-byte header must lie inside the parent. With parent data at 8 and size 100 the
    // limit is 108: a header at 100 is still read, one at 102 ends the search.
    if (start + 8 > limit) return MMIOERR_CHUNKNOTFOUND;
    MMCKINFO got{};
    if (!host::ReadDword(*f, &got.ckid) || !host::ReadDword(*f, &got.cksize)) return MMIOERR_CHUNKNOTFOUND;
    got.dwDataOffset = static_cast<DWORD>(start + 8);
    bool list = got.ckid == FOURCC_RIFF || got.ckid == FOURCC_LIST;
    // RIFF and LIST chunks carry a form type, and reading it leaves the position at their first
    // child. dwDataOffset still points at the type itself, since cksize counts those four bytes.
    if (list && !host::ReadDword(*f, &got.fccType)) return MMIOERR_CHUNKNOTFOUND;
    // With no find flag the chunk at the current position is taken whatever it is; the type is
    // compared only for RIFF and LIST searches.
    bool match = !find || (got.ckid == wantId && (!(flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) || got.fccType == wantType));
    if (match) {
      *ck = got;
      return MMSYSERR_NOERROR;
    }
    // Skips the data and its pad byte: data at 20 with size 5 gives 20 + 5 + 1 = 26. The sum is
    // 64-bit so that a huge cksize cannot wrap round and send the search backwards.
    int64_t after = static_cast<int64_t>(got.dwDataOffset) + got.cksize + (got.cksize & 1);
    if (after > 0x7FFFFFFF) return MMIOERR_CHUNKNOTFOUND;
    f->SeekTo(after);
  }
}

MMRESULT mmioAscend(HMMIO mmio, LPMMCKINFO ck, UINT) {
  auto f = host::Find(mmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!ck) return MMSYSERR_INVALPARAM;
  // Works from ck alone, not from the current position, so it needs the values mmioDescend stored
  // and lands on the next sibling however much of the chunk was read.
  int64_t after = static_cast<int64_t>(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
  if (after > 0x7FFFFFFF) return MMIOERR_CANNOTSEEK;
  f->SeekTo(after);
  return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO mmio, LPMMIOINFO info, UINT) {
  auto f = host::Find(mmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!info) return MMSYSERR_INVALPARAM;
  f->ShowInfo(info, mmio);
  return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO mmio, LPCMMIOINFO info, UINT) {
  auto f = host::Find(mmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  // Only pchNext is taken from info. It must lie within the bytes read so far; pointing at their
  // end is allowed and makes the next read refill.
  if (!info || info->pchNext < f->buffer.data() || info->pchNext > f->buffer.data() + f->end)
    return MMSYSERR_INVALPARAM;
  f->next = static_cast<size_t>(info->pchNext - f->buffer.data());
  return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO mmio, LPMMIOINFO info, UINT flags) {
  auto f = host::Find(mmio);
  if (!f) return MMSYSERR_INVALHANDLE;
  // A buffer exists for every open file, but direct access to it is granted only when the open
  // flags asked for one.
  if (!(f->flags & MMIO_ALLOCBUF)) return MMIOERR_UNBUFFERED;
  if (flags & MMIO_WRITE) return MMIOERR_CANNOTOPEN;
  // Bytes the caller took from the buffer count as read.
  if (info && info->pchNext >= f->buffer.data() && info->pchNext <= f->buffer.data() + f->end)
    f->next = static_cast<size_t>(info->pchNext - f->buffer.data());
  // Refills from the current position, so bytes not yet taken move to the front of the buffer. At
  // end of file this succeeds with pchNext equal to pchEndRead.
  if (!f->Fill(f->Position())) return MMIOERR_CANNOTREAD;
  if (info) f->ShowInfo(info, mmio);
  return MMSYSERR_NOERROR;
}
