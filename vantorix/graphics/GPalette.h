// The game's 256-colour palette: its entries in fixed bands (grey scale, arena and
// object shading ramps, the two teams, the rok, effects, general), the GDI palette
// realised into the main window's DC, the definition file "Custom.pal" with the GIF
// that gives the colours, the ".vkp" patches that models load, and the shading-ramp
// arithmetic of the software renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/windows.h"
#include "shell/RefString.h"

// Two values: (first index, count) or (first index, last index), by band.
class CPaletteRange {
 public:
  CPaletteRange() = default;
  CPaletteRange(int32_t a, int32_t b) : first(a), count(b) {}
  ~CPaletteRange() {}
  bool operator==(const CPaletteRange&) const = default;

  int32_t first = 0;
  int32_t count = 0;  // or the last index
};

// The palette's LOGPALETTE image with room for all its entries.
struct GameLogPalette {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[256];
};

constexpr WORD kPaletteVersion = 0x302;  // 770
constexpr int kPaletteEntries = 256;
// Longest GIF name "Custom.pal" may give.
constexpr size_t kPaletteNameSize = MAX_PATH;

// The definition's texts; each ends the program.
inline constexpr const char* kPaletteNotFound = "Palette definition file not found or corrupt.";
inline constexpr const char* kPaletteCorrupt = "Palette definition file corrupt.";
inline constexpr const char* kPaletteWrongVersion = "Palette definition file contains wrong version %3x.\nExpecting %3x.";

// "Custom.pal" as read: the GIF's name, version and count, the first eleven bands.
struct PaletteDefinition {
  std::string name;
  WORD version = 0;
  WORD count = 0;
  CPaletteRange ranges[11];
};
enum class PaletteDefinitionError { kNone, kNotFoundOrCorrupt, kWrongVersion };
PaletteDefinitionError ParsePaletteDefinition(const std::string& text, PaletteDefinition& out);

// The GIF header's global colour table: its entry count, 0 without one, -1 when the
// bytes end first. At most 256 colours are copied into `colours`.
int ReadGifColourTable(const uint8_t* data, size_t size, PALETTEENTRY colours[256]);
// Bytes enough for the header and the largest global table.
constexpr size_t kGifHeaderMaxBytes = 13 + 3 * 256;

// A ".vkp" file as read: version, count and the entries (index, red, green, blue).
struct VkpEntry {
  uint32_t index, red, green, blue;
};
struct VkpFile {
  int32_t version = 0;
  int32_t count = 0;
  std::vector<VkpEntry> entries;
};
// -1 when the first line does not convert, 0 when an entry line does not, else 1.
int ParseVkp(const std::string& text, VkpFile& out);

class CGPalette {
 public:
  // The range table's slots.
  enum Band {
    ShadeBand = 0,  // first, last
    Ramp8Band,      // first, last
    Ramp16Band,     // first, last
    RampSpans,      // 8-entry span, 16-entry span
    GrayScale,
    Arenas,
    Objects,
    TeamA,
    TeamB,
    theRok,
    Open,
    General,
    TeamRemapWindow,  // first, last
    kBands
  };

  CGPalette();
  ~CGPalette();
  CGPalette(const CGPalette&) = delete;
  CGPalette& operator=(const CGPalette&) = delete;

  // Reads "Custom.pal" and its GIF; a bad definition ends the program.
  int LoadDefinition();
  HPALETTE Install(int mode);
  // Answers 1 when the screen's colours changed.
  UINT Realize();
  // (first, count) of a range type 1-24; (0, 0) for any other.
  CPaletteRange GetRange(int type) const;
  UINT SetEntries(int first, int count, const PALETTEENTRY* entries);
  bool AnimateEntries(int first, int count, const PALETTEENTRY* entries);
  int LoadPaletteEntries(const char* name, bool moveToTeamB);
  PALETTEENTRY GetRampTopEntry(int index) const;
  bool IsRampStart(int index) const;
  int ShadeIndex(int mode, float brightness, int index) const;
  static void BuildRamp(PALETTEENTRY* out, int count, DWORD colour, float startFraction);
  void BuildHPalette();
  void ClearSystemPalette();
  // Selects the GDI palette into the window DC and realises it.
  UINT SelectAndRealize();

  GameLogPalette logPalette;
  HPALETTE hpalette = nullptr;
  HPALETTE previousPalette = nullptr;
  CRefString name;
  CPaletteRange ranges[kBands];
  HDC dc = nullptr;

 private:
  bool InBand(int band, int index) const { return index >= ranges[band].first && index <= ranges[band].count; }
};
extern CGPalette* thePalette;

// Range types of GetRange that other parts name.
constexpr int kRangeTheRok = 22;
constexpr int kRangeOpen = 23;
constexpr int kRangeGeneral = 24;
