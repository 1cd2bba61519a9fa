/*
 * Saves and loads whole files, appends to the log and writes BMP pictures. Except for the log,
 * names pass through ToNativePath, whose result is freed here after use. Failures come back as
 * return values, and most also record a message with RecordLibraryError. SaveBmp opens its file
 * through OpenLibraryFile and builds the header in memory with Put16 and Put32 before writing the
 * rows.
 */
#include "lib/Files.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/crt.h"
#include "host/windows.h"
#include "lib/Memory.h"
#include "lib/Numbers.h"
#include "lib/Paths.h"

// Written whole to a file beside the target and renamed over it, so that a full disk
// or a kill halfway leaves the old file as it was.
int SaveFile(const char* path, const void* data, uint32_t length) {
  char* native = ToNativePath(path);
  // A path without a native name becomes an empty target, which skips fopen and ends in the same
  // error as a failed open.
  std::string target = native ? native : "";
  FreePointer(native);
  std::string temporary = target + ".tmp";
  FILE* f = target.empty() ? nullptr : fopen(temporary.c_str(), "wb");
  if (!f) {
    RecordLibraryError("Can't open the file to save to\n");
    return 0;
  }
  // With length 0 nothing is read from data, and an empty file is saved.
  size_t written = length ? std::fwrite(data, 1, length, f) : 0;
  // Closing flushes the buffered bytes, so a full disk may show only here; the result must be
  // checked before the rename replaces the old file.
  int closed = std::fclose(f);
  if (written != length || closed != 0) {
    _unlink(temporary.c_str());
    RecordLibraryError("Error in saving file contents\n");
    return 0;
  }
  if (host_rename(temporary.c_str(), target.c_str()) != 0) {  // a folder in its place, say
    _unlink(temporary.c_str());
    RecordLibraryError("Can't open the file to save to\n");
    return 0;
  }
  return 1;
}

void* LoadFile(const char* path, uint32_t* length) {
  // Cleared first, so every failure below leaves the length at 0.
  if (length) *length = 0;
  char* native = ToNativePath(path);
  FILE* f = native ? fopen(native, "rb") : nullptr;
  FreePointer(native);
  if (!f) {
    RecordLibraryError("File not found\n");
    return nullptr;
  }
  // Stays -1 when the seek fails, which leads to the loading error below. An empty file is refused
  // as well, with its own message.
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (size <= 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) {
    std::fclose(f);
    RecordLibraryError(size == 0 ? "Empty file\n" : "Error in loading file\n");
    return nullptr;
  }
  uint32_t n = static_cast<uint32_t>(size);
  void* data = AllocPointer(n);
  if (!data) {
    std::fclose(f);
    return nullptr;
  }
  size_t got = std::fread(data, 1, n, f);
  std::fclose(f);
  if (got != n) {
    FreePointer(data);
    RecordLibraryError("Error in loading file\n");
    return nullptr;
  }
  if (length) *length = n;
  return data;
}

// Records no error itself. nativePath is filled in even when fopen fails, but is left alone when
// the path has no native name.
FILE* OpenLibraryFile(const char* path, const char* mode, std::string* nativePath) {
  char* native = ToNativePath(path);
  if (!native) return nullptr;
  FILE* f = fopen(native, mode);
  if (nativePath) *nativePath = native;
  FreePointer(native);
  return f;
}

void AppendToLog(const char* text) {
  if (!text) return;
  // Opened and closed for each text, so earlier entries are already handed to the system if the
  // program ends abruptly. The debugger gets the text even when the file can't be opened.
  if (FILE* f = fopen("LogFile.Txt", "ab")) {
    std::fputs(text, f);
    std::fclose(f);
  }
  OutputDebugStringA(text);
}

void LogNumber(uint32_t n) {
  // The largest value, 4294967295, has 10 digits, which leaves room for the terminator.
  char digits[12];
  FormatDecimal(n, digits, 0);
  AppendToLog(digits);
}

uint8_t ExpandRgb555(uint32_t v) {
  v &= 0x1F;
  // Repeating the top three bits at the bottom stretches 0-31 over the full 0-255: 16 gives 132
  // and 31 gives 255. The mask above lets callers pass a whole pixel shifted down.
  return static_cast<uint8_t>((v << 3) | (v >> 2));
}

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// Writes 8-bit images with their palette and turns 16-bit ones into 24-bit. All checks on the
// image come before the open, because mode "wb" empties an existing file at once.
int SaveBmp(const ImageRecord* image, const char* path) {
  if (!image || image->width == 0) {
    RecordLibraryError("Can't save a zero width image!\n");
    return 1;
  }
  if (image->height == 0) {
    RecordLibraryError("Can't save a zero height image!\n");
    return 1;
  }
  if (!image->pixels) {
    RecordLibraryError("No pixel data im image structure!\n");
    return 1;
  }
  uint32_t depth = image->depth;
  if (depth != 8 && depth != 16 && depth != 24) {
    RecordLibraryError("Image is not 8, 16 or 24 bits deep!\n");
    return 1;
  }
  if (depth == 8 && !image->palette) {
    RecordLibraryError("Palette required for 8 bit images\n");
    return 1;
  }
  uint64_t outRow = static_cast<uint64_t>(image->width) * (depth == 8 ? 1 : 3);
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, stored as 16.
  // The sums are 64-bit so that large sizes can't wrap before the limit check.
  uint64_t padded = (outRow + 3) & ~3ull;
  // 14 bytes of file header and 40 of info header make 54; a palette of 256 x 4 bytes brings it to
  // 1078.
  uint32_t dataOffset = depth == 8 ? 1078 : 54;
  uint64_t imageSize = padded * image->height;
  if (imageSize + dataOffset > 0xFFFFFFFFull) return 1;  // no BMP can say its size
  std::string target;
  FILE* f = OpenLibraryFile(path, "wb", &target);
  if (!f) return 1;

  std::vector<uint8_t> header;
  header.push_back('B');
  header.push_back('M');
  Put32(header, dataOffset + static_cast<uint32_t>(imageSize));
  Put32(header, 0);
  Put32(header, dataOffset);
  Put32(header, 40);
  Put32(header, image->width);
  // A positive height means the bottom row is stored first, which is why the row loop below counts
  // down.
  Put32(header, image->height);
  Put16(header, 1);
  Put16(header, depth == 8 ? 8 : 24);
  Put32(header, 0);
  Put32(header, static_cast<uint32_t>(imageSize));
  Put32(header, 2835);
  Put32(header, 2835);
  Put32(header, 0);
  Put32(header, 0);
  if (depth == 8) {
    for (int i = 0; i < 256; ++i) {
      // BMP palette entries are blue, green, red and a zero byte, the reverse of the record's
      // order.
      const uint8_t* rgb = image->palette + 3 * i;
      header.push_back(rgb[2]);
      header.push_back(rgb[1]);
      header.push_back(rgb[0]);
      header.push_back(0);
    }
  }
  bool written = std::fwrite(header.data(), 1, header.size(), f) == header.size();

  uint64_t inRow = static_cast<uint64_t>(image->width) * (depth / 8);
  // The pixels never reach the padding bytes, so these keep their zeros for every row.
  std::vector<uint8_t> row(padded, 0);
  // Testing before the decrement takes a height of 3 through rows 2, 1 and 0 without the unsigned
  // y running below 0 inside the loop. A failed write ends it.
  for (uint32_t y = image->height; written && y-- > 0;) {
    const uint8_t* src = image->pixels + inRow * y;
    if (depth == 8) {
      std::memcpy(row.data(), src, image->width);
    } else {
      for (uint32_t x = 0; x < image->width; ++x) {
        uint8_t* px = row.data() + 3 * x;
        if (depth == 24) {
          px[0] = src[3 * x + 2];
          px[1] = src[3 * x + 1];
          px[2] = src[3 * x];
        } else {
          // Blue is in the low five bits, green in the next five and red above them; the top bit
          // is ignored.
          uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
          px[0] = ExpandRgb555(v);
          px[1] = ExpandRgb555(v >> 5);
          px[2] = ExpandRgb555(v >> 10);
        }
      }
    }
    written = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  int closed = std::fclose(f);
  if (!written || closed != 0) {
    // A full disk leaves no empty or cut-off picture behind.
    _unlink(target.c_str());
    RecordLibraryError("Error in saving file contents\n");
    return 1;
  }
  return 0;
}
