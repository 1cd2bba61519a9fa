// Every chunk is checked against what holds it: the RIFF chunk against the file,
// the format and data chunks against the RIFF chunk.
#include "shell/Wave.h"

#include <cstdint>
#include <cstring>

#include "host/winbase.h"
#include "shell/Application.h"
#include "shell/LittleEndian.h"

namespace {

const FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
const FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
const FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

// Added in 64 bits: a size near 4 GB plus the offset would wrap in 32 bits and pass the bounds
// checks.
uint64_t ChunkEnd(const MMCKINFO& ck) { return static_cast<uint64_t>(ck.dwDataOffset) + ck.cksize; }

bool Inside(const MMCKINFO& inner, const MMCKINFO& outer) {
  return inner.dwDataOffset >= outer.dwDataOffset && ChunkEnd(inner) <= ChunkEnd(outer);
}

// The file's length, the position put back at the beginning; -1 when unknown.
LONG FileLength(HMMIO mmio) {
  LONG length = mmioSeek(mmio, 0, SEEK_END);
  if (mmioSeek(mmio, 0, SEEK_SET) != 0) return -1;
  return length;
}

}  // namespace

int WaveOpen(const char* fileName, HMMIO* mmio, WAVEFORMATEX** format, MMCKINFO* riff) {
  *format = nullptr;
  *mmio = nullptr;
  HMMIO file = mmioOpen(fileName, nullptr, MMIO_ALLOCBUF | MMIO_READ);
  if (!file) return kWaveCannotOpen;

  WAVEFORMATEX* record = nullptr;
  int result = kWaveOk;
  // Every failure after the open leaves through here, so the file and any record are released; the
  // caller's pointers stay null because they are set only at the end.
  auto fail = [&](int code) {
    if (record) GlobalFree(record);
    mmioClose(file, 0);
    return code;
  };

  LONG fileLength = FileLength(file);
  if (fileLength < 0) return fail(kWaveNotWaveFile);
  result = mmioDescend(file, riff, nullptr, 0);
  if (result != 0) return fail(result);
  // The chunk must hold at least its four-byte form type, which the descend has already read into
  // fccType.
  if (riff->ckid != FOURCC_RIFF || riff->fccType != kWave || riff->cksize < 4 ||
      ChunkEnd(*riff) > static_cast<uint64_t>(fileLength))
    return fail(kWaveNotWaveFile);

  MMCKINFO fmt{};
  fmt.ckid = kFmt;
  result = mmioDescend(file, &fmt, riff, MMIO_FINDCHUNK);
  if (result != 0) return fail(result);
  if (fmt.cksize < 16 || !Inside(fmt, *riff)) return fail(kWaveNotWaveFile);

  unsigned char pcm[16];
  if (mmioRead(file, reinterpret_cast<HPSTR>(pcm), 16) != 16) return fail(kWaveCannotRead);
  uint16_t tag = Le16(pcm);
  uint16_t extra = 0;
  // A PCM format ends after 16 bytes; other formats carry a 16-bit count of extra bytes next, so
  // their chunk needs at least 18.
  if (tag != WAVE_FORMAT_PCM) {
    unsigned char count[2];
    if (fmt.cksize < 18 || mmioRead(file, reinterpret_cast<HPSTR>(count), 2) != 2) return fail(kWaveCannotRead);
    extra = Le16(count);
  }

  record = static_cast<WAVEFORMATEX*>(GlobalAlloc(GMEM_FIXED, sizeof(WAVEFORMATEX) + extra));
  if (!record) return fail(kWaveNoMemory);
  record->wFormatTag = tag;
  record->nChannels = Le16(pcm + 2);
  record->nSamplesPerSec = Le32(pcm + 4);
  record->nAvgBytesPerSec = Le32(pcm + 8);
  record->nBlockAlign = Le16(pcm + 12);
  record->wBitsPerSample = Le16(pcm + 14);
  record->cbSize = extra;
  if (extra > 0) {
    // Checked before reading, so the extra bytes cannot come from the following chunk: a count of
    // 32 needs a format chunk of at least 50 bytes.
    if (18u + extra > fmt.cksize) return fail(kWaveNotWaveFile);
    HPSTR bytes = reinterpret_cast<HPSTR>(record) + sizeof(WAVEFORMATEX);
    if (mmioRead(file, bytes, extra) != extra) return fail(kWaveNotWaveFile);
  }

  result = mmioAscend(file, &fmt, 0);
  if (result != 0) return fail(result);
  *mmio = file;
  *format = record;
  return kWaveOk;
}

int WaveSeekData(HMMIO* mmio, MMCKINFO* data, MMCKINFO* riff) {
  // Searches again from just behind the form type, so the data chunk is found wherever the format
  // chunk left the position. With RIFF at 0 its data offset is 8 and the search starts at 12.
  if (mmioSeek(*mmio, static_cast<LONG>(riff->dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1) {
    AppErrorf(&theApp, "mmioSeek failure in Wave line 186");
    return MMIOERR_CANNOTSEEK;
  }
  data->ckid = kData;
  int result = mmioDescend(*mmio, data, riff, MMIO_FINDCHUNK);
  if (result != 0) return result;
  // The sound is later read straight from the file at this offset and length.
  if (!Inside(*data, *riff)) return kWaveCorruptFile;
  return kWaveOk;
}

// Copies straight out of the mmio buffer. With 1000 bytes left, a request for 4096 copies 1000 and
// leaves cksize 0; the next call succeeds with 0 bytes. On an error bytesRead stays 0.
int WaveRead(HMMIO mmio, UINT count, BYTE* destination, MMCKINFO* data, UINT* bytesRead) {
  *bytesRead = 0;
  MMIOINFO info{};
  if (mmioGetInfo(mmio, &info, 0) != 0) return 1;
  if (count > data->cksize) count = data->cksize;
  data->cksize -= count;
  for (UINT i = 0; i < count; ++i) {
    if (info.pchNext == info.pchEndRead) {
      int result = mmioAdvance(mmio, &info, MMIO_READ);
      if (result != 0) return result;
      // An advance that succeeds but brings no bytes means the file has ended.
      if (info.pchNext == info.pchEndRead) return kWaveCorruptFile;
    }
    destination[i] = static_cast<BYTE>(*info.pchNext++);
  }
  // Hands the moved read pointer back to mmio; without it the next read would start at the old
  // place.
  int result = mmioSetInfo(mmio, &info, 0);
  if (result != 0) return result;
  *bytesRead = count;
  return kWaveOk;
}

// Accepts the nulls a failed WaveOpen leaves, and nulls what it frees, so a second call does
// nothing.
int WaveClose(HMMIO* mmio, WAVEFORMATEX** format) {
  if (*format) {
    GlobalFree(*format);
    *format = nullptr;
  }
  if (*mmio) {
    mmioClose(*mmio, 0);
    *mmio = nullptr;
  }
  return kWaveOk;
}
