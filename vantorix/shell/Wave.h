// Reading RIFF WAVE sound files through the buffered mmio calls: open and read the
// format, find the data chunk, read its bytes, close. 0 is success; the mmio
// functions' own codes pass through unchanged.
#pragma once

#include "host/mmio.h"

enum WaveResult : int {
  kWaveOk = 0,
  kWaveNoMemory = 0xE000,      // no memory for the format record
  kWaveCannotOpen = 0xE100,    // the file cannot be opened
  kWaveNotWaveFile = 0xE101,   // not RIFF WAVE, a short format chunk, or extra format bytes missing
  kWaveCannotRead = 0xE102,    // the format (16 bytes, or the extra count) cannot be read
  kWaveCorruptFile = 0xE103,   // the data ends before the requested bytes
};

// The format record handed back is a fixed GlobalAlloc block of 18 + cbSize bytes,
// the extra format bytes following the record; the caller owns it until WaveClose.
int WaveOpen(const char* fileName, HMMIO* mmio, WAVEFORMATEX** format, MMCKINFO* riff);
int WaveSeekData(HMMIO* mmio, MMCKINFO* data, MMCKINFO* riff);
// Reads at most the data chunk's remaining bytes and counts them off its size.
int WaveRead(HMMIO mmio, UINT count, BYTE* destination, MMCKINFO* data, UINT* bytesRead);
int WaveClose(HMMIO* mmio, WAVEFORMATEX** format);
