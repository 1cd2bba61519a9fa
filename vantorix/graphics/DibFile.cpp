// The header's counts come from the file: the colour table is at most 256 entries,
// uncompressed pixels must fill every row the header claims, and the pixels must be
// in the file before any memory is taken for them.
#include "graphics/DibFile.h"

#include <cstring>

#include "host/winbase.h"
#include "shell/DiskFile.h"
#include "shell/LittleEndian.h"

namespace {

constexpr uint32_t kCompressionNone = 0;
constexpr uint64_t kLargestImage = 0x40000000;  // 1 GB: far beyond any bitmap of the game

// Runs before any allocation. The bit count is tested first because the size calculations below
// depend on it: with at most 32 bits per pixel, DibImageSize fits in 64 bits for any width and
// height.
bool SaneHeader(const DibInfoHeader& h) {
  switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  // A negative height is accepted and marks rows stored top-down. INT32_MIN is refused because it
  // has no positive counterpart in 32 bits.
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return false;
  if (DibColourCount(h) > kDibMaxColours) return false;
  uint64_t rows = DibImageSize(h);
  if (rows > kLargestImage || h.sizeImage > kLargestImage) return false;
  // Fewer bytes than the rows need would leave readers of the bits past the block.
  if (h.compression == kCompressionNone && h.sizeImage != 0 && h.sizeImage < rows) return false;
  return true;
}

// Takes the locked address as the handle as well, which works because the blocks here are fixed
// ones.
void FreeDib(void* dib) {
  GlobalUnlock(dib);
  GlobalFree(dib);
}

}  // namespace

uint32_t DibColourCount(const DibInfoHeader& header) {
  if (header.clrUsed != 0) return header.clrUsed;
  return header.bitCount <= 8 ? 1u << header.bitCount : 0;
}

uint64_t DibImageSize(const DibInfoHeader& header) {
  // Widening before the multiplication keeps a large width from overflowing 32 bits.
  uint64_t rowBits = static_cast<uint64_t>(header.bitCount) * static_cast<uint64_t>(header.width < 0 ? 0 : header.width);
  uint64_t rows = header.height < 0 ? -static_cast<int64_t>(header.height) : header.height;
  // Rows are rounded up to whole 32-bit words. A 24-bit row of 3 pixels has 72 bits; (72 + 31) /
  // 32 is 3 words, so 12 bytes.
  return (rowBits + 31) / 32 * 4 * rows;
}

DibInfoHeader DibHeader(const void* dib) {
  DibInfoHeader h;
  std::memcpy(&h, dib, sizeof h);
  return h;
}

const DibColour* DibColours(const void* dib) {
  return reinterpret_cast<const DibColour*>(static_cast<const uint8_t*>(dib) + sizeof(DibInfoHeader));
}

const uint8_t* DibBits(const void* dib) {
  // The distance to the pixels depends on the colour count in the block's own header, so clrUsed
  // must not be changed once the table is laid out.
  return static_cast<const uint8_t*>(dib) + sizeof(DibInfoHeader) + 4 * DibColourCount(DibHeader(dib));
}

void* ReadDibHeader(CDiskFile& file) {
  // The bitmap may begin in the middle of a larger file, so its start is kept for the seeks below.
  long start = file.Seek(0, CDiskFile::kFromCurrent);
  if (start < 0) return nullptr;
  unsigned char fileHeader[14];
  if (file.Read(fileHeader, sizeof fileHeader) != sizeof fileHeader) return nullptr;
  uint32_t pixelOffset = 0;
  bool hasFileHeader = Le16(fileHeader) == kDibFileType;
  if (hasFileHeader) {
    pixelOffset = Le32(fileHeader + 10);
  } else {
    // Without the file header, the 14 bytes just read belong to the information header and must be
    // read again.
    file.Seek(start, CDiskFile::kFromBeginning);
  }

  unsigned char info[40];
  if (file.Read(info, sizeof info) != sizeof info) return nullptr;
  DibInfoHeader h{};
  h.size = Le32(info);
  bool core = h.size == kDibCoreHeaderSize;
  if (core) {
    h.width = Le16(info + 4);
    h.height = Le16(info + 6);
    h.planes = Le16(info + 8);
    h.bitCount = Le16(info + 10);
    h.size = kDibInfoHeaderSize;
    // The rest of those 40 bytes is the start of the colour table.
    file.Seek(-28, CDiskFile::kFromCurrent);
  } else if (h.size == kDibInfoHeaderSize) {
    h.width = static_cast<int32_t>(Le32(info + 4));
    h.height = static_cast<int32_t>(Le32(info + 8));
    h.planes = Le16(info + 12);
    h.bitCount = Le16(info + 14);
    h.compression = Le32(info + 16);
    h.sizeImage = Le32(info + 20);
    h.xPelsPerMeter = static_cast<int32_t>(Le32(info + 24));
    h.yPelsPerMeter = static_cast<int32_t>(Le32(info + 28));
    h.clrUsed = Le32(info + 32);
    h.clrImportant = Le32(info + 36);
  } else {
    return nullptr;  // the block holds a 40-byte header, whatever the file's
  }
  // The implied count is written out, so an 8-bit file with 0 here is stored with 256.
  if (h.bitCount <= 8 && h.bitCount > 0 && h.clrUsed == 0) h.clrUsed = 1u << h.bitCount;
  if (!SaneHeader(h)) return nullptr;
  if (h.sizeImage == 0) h.sizeImage = static_cast<uint32_t>(DibImageSize(h));

  uint32_t colours = DibColourCount(h);
  // SaneHeader has limited the colours to 256, so this block is at most 40 + 1024 bytes. The
  // pixels are not included; LoadDib enlarges the block for them.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof h + 4 * colours);
  if (!block) return nullptr;
  auto* dib = static_cast<uint8_t*>(GlobalLock(block));
  std::memcpy(dib, &h, sizeof h);
  uint8_t* table = dib + sizeof h;
  if (core) {
    // Core files hold 3 bytes per colour. The block has room for 4 per colour, so the triples can
    // be read into the same place and widened there.
    unsigned int bytes = 3 * colours;
    if (file.Read(table, bytes) != static_cast<int>(bytes)) {
      FreeDib(dib);
      return nullptr;
    }
    // Spread the triples in place, from the last entry backwards.
    for (uint32_t i = colours; i-- > 0;) {
      // The triple is copied out first because its new place can overlap it: entry 1 is read from
      // bytes 3 to 5 and written to 4 to 7. Going backwards, entry i writes from 4i on, past the
      // unread triples, which end at 3i - 1.
      uint8_t b = table[3 * i], g = table[3 * i + 1], r = table[3 * i + 2];
      table[4 * i] = b;
      table[4 * i + 1] = g;
      table[4 * i + 2] = r;
      table[4 * i + 3] = 0;
    }
  } else {
    unsigned int bytes = 4 * colours;
    if (file.Read(table, bytes) != static_cast<int>(bytes)) {
      FreeDib(dib);
      return nullptr;
    }
  }
  // The stored offset counts from the start of the bitmap, not of the file, and may skip bytes
  // between the table and the pixels. Without it the pixels are taken to follow the table.
  if (hasFileHeader && pixelOffset != 0) file.Seek(start + static_cast<long>(pixelOffset), CDiskFile::kFromBeginning);
  return dib;
}

void* LoadDib(const char* path) {
  CDiskFile file;
  if (!file.Open(path, CDiskFile::kRead)) return nullptr;
  void* dib = ReadDibHeader(file);
  if (!dib) return nullptr;
  DibInfoHeader h = DibHeader(dib);
  size_t tableEnd = sizeof h + 4 * DibColourCount(h);
  long at = file.Seek(0, CDiskFile::kFromCurrent);
  long length = file.Length();
  // Comparing with what the file still holds comes before the block is enlarged, so a false size
  // in the header costs no memory.
  if (at < 0 || length < at || static_cast<uint64_t>(length - at) < h.sizeImage) {
    FreeDib(dib);  // the pixel area is cut short
    return nullptr;
  }
  GlobalUnlock(dib);
  // For a fixed block, GMEM_MOVEABLE lets the system move it to a new address while it stays
  // fixed. The old pointer must not be used after this succeeds.
  HGLOBAL grown = GlobalReAlloc(dib, tableEnd + h.sizeImage, GMEM_MOVEABLE);
  if (!grown) {
    // A failed reallocation leaves the original block in place, so it still has to be freed; it is
    // already unlocked.
    GlobalFree(dib);
    return nullptr;
  }
  auto* bits = static_cast<uint8_t*>(GlobalLock(grown));
  // The size is at most 1 GB by SaneHeader, so it fits the int that Read's result is compared
  // with.
  if (file.Read(bits + tableEnd, h.sizeImage) != static_cast<int>(h.sizeImage)) {
    FreeDib(bits);
    return nullptr;
  }
  file.Close();
  return bits;
}
