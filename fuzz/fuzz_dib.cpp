// The DIB file reader on arbitrary files: no crash, and a bitmap it hands back holds
// every byte its header promises.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "graphics/DibFile.h"
#include "host/testing.h"
#include "host/winbase.h"
#include "shell/DiskFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string root = [] {
    std::string r = host::test::TempDir("fuzz-dib");
    host::test::Start(r, "vantorix");
    return r;
  }();
  {
    // The inner block closes the stream, so the bytes are written out before LoadDib opens the
    // file.
    std::ofstream out(root + "/f.bmp", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  void* dib = LoadDib("C:\\f.bmp");
  if (dib) {
    DibInfoHeader h = DibHeader(dib);
    // Header, four bytes a colour, then the image: 256 colours and 1000 image bytes need the
    // header plus 2024. The block must be exactly this long.
    size_t need = sizeof h + 4 * static_cast<size_t>(DibColourCount(h)) + h.sizeImage;
    if (GlobalSize(dib) != need || DibColourCount(h) > 256 || (h.compression == 0 && h.sizeImage < DibImageSize(h))) std::abort();
    const uint8_t* bytes = static_cast<const uint8_t*>(dib);
    unsigned sum = 0;
    // Touches each promised byte, so a block shorter than its header claims shows up as a bad
    // read.
    for (size_t i = 0; i < need; ++i) sum += bytes[i];
    if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
    GlobalUnlock(dib);
    GlobalFree(dib);
  }
  CDiskFile file;
  if (file.Open("C:\\f.bmp", CDiskFile::kRead)) {
    // The header reader gets the same file on its own; null is an accepted answer, and a block it
    // returns is freed here.
    void* head = ReadDibHeader(file);
    if (head) {
      GlobalUnlock(head);
      GlobalFree(head);
    }
  }
  return 0;
}
