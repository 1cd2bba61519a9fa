/*
 * Loads the game's 256 colours and keeps them in step with a GDI palette. The constructor reads a
 * text definition, which names a GIF whose colour table supplies the colours and lists the index
 * ranges; a failure there ends the program. BuildHPalette then fits the colours around the
 * system's static ones, and SelectAndRealize puts the result on the device context. logPalette is
 * the shared state: building and SetEntries read the GDI palette back into it, and the ramp
 * lookups use it. The parsers work on memory alone and report errors to their callers.
 */
#include "graphics/GPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "graphics/RenderState.h"
#include "host/crt.h"
#include "shell/Application.h"

CGPalette* thePalette = nullptr;

namespace {

// scanf-style reading of a text in memory: numbers and words skip the blanks before
// them, line ends included, as the C library's conversions do.
class TextScanner {
 public:
  explicit TextScanner(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

  // "%s", refusing a word longer than `limit`.
  bool Word(std::string& out, size_t limit) {
    // The word is measured before it is copied, so a refused one leaves the output untouched.
    SkipBlanks();
    const char* start = p_;
    while (p_ < end_ && !IsBlank(*p_)) ++p_;
    if (p_ == start || static_cast<size_t>(p_ - start) > limit) return false;
    out.assign(start, p_);
    return true;
  }
  // "%d", "%u" and "%hu": an optional sign and at least one digit; the value wraps
  // as the library's conversions store it, the caller keeps the width it needs.
  bool Number(uint64_t& out) {
    SkipBlanks();
    bool negative = false;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) negative = *p_++ == '-';
    if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
    uint64_t v = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') v = v * 10 + static_cast<uint64_t>(*p_++ - '0');
    // Negation is done unsigned: "-1" becomes the largest 64-bit value, which Int32 narrows back
    // to -1 and a WORD cast to 65535.
    out = negative ? 0 - v : v;
    return true;
  }
  bool Int32(int32_t& out) {
    uint64_t v = 0;
    if (!Number(v)) return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
  }
  bool Pair(int32_t& a, int32_t& b) { return Int32(a) && Int32(b); }
  // The rest of the line and its end.
  void SkipLine() {
    // Whatever follows the values on a line is dropped, so it can hold remarks. Without a line end
    // the scanner moves to the end of the text, and the next read fails.
    const void* nl = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
    p_ = nl ? static_cast<const char*>(nl) + 1 : end_;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
  void SkipBlanks() {
    while (p_ < end_ && IsBlank(*p_)) ++p_;
  }
  const char* p_;
  const char* end_;
};

// A text file read whole; text mode, so CR LF reads as LF.
bool ReadTextFile(const char* path, std::string& out) {
  // Only a failed open returns false; an empty file succeeds with no text, and the parsers then
  // reject it.
  FILE* f = fopen(path, "r");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return true;
}

// A bad definition ends the program even before the main window exists, where the
// error box alone would return.
[[noreturn]] void PaletteFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PaletteFatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  theApp.FatalErrorV(theApp.mainWindow, format, args);
  va_end(args);
  ExitProcess(kFatalExitCode);
}

// Flags are left out, since a static entry and a game entry of the same colour may carry different
// ones.
bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// A reserved entry stays open to AnimatePalette. The others get PC_NOCOLLAPSE, so that GDI gives
// them a slot of their own where one is free instead of merging equal colours.
BYTE GameFlags(const PALETTEENTRY& e) { return (e.peFlags & PC_RESERVED) ? PC_RESERVED : PC_NOCOLLAPSE; }

// These stand only until LoadDefinition replaces them. A pair is not always a first index and a
// count: RampSpans holds two ramp lengths less one, and TeamRemapWindow a first and a last index.
const CPaletteRange kDefaultRanges[CGPalette::kBands] = {{32, 239},  {128, 239}, {32, 127}, {7, 15},   {16, 16},
                                                         {32, 64},   {96, 32},   {128, 32}, {160, 32}, {192, 8},
                                                         {200, 8},   {208, 16},  {128, 159}};

}  // namespace

// Expects the GIF's name on the first line, then version and count, then one pair of numbers for
// each range. The output is filled as reading goes on, so after an error it is partly set; the
// wrong-version message relies on the version already being there.
PaletteDefinitionError ParsePaletteDefinition(const std::string& text, PaletteDefinition& out) {
  TextScanner in(text);
  if (!in.Word(out.name, kPaletteNameSize - 1)) return PaletteDefinitionError::kNotFoundOrCorrupt;
  in.SkipLine();
  uint64_t version = 0, count = 0;
  if (!in.Number(version) || !in.Number(count)) return PaletteDefinitionError::kNotFoundOrCorrupt;
  out.version = static_cast<WORD>(version);
  out.count = static_cast<WORD>(count);
  if (out.version != kPaletteVersion) return PaletteDefinitionError::kWrongVersion;
  // The palette holds 256 entries; a larger count would reach past them.
  if (out.count > kPaletteEntries) return PaletteDefinitionError::kNotFoundOrCorrupt;
  in.SkipLine();
  for (CPaletteRange& r : out.ranges) {
    if (!in.Pair(r.first, r.count)) return PaletteDefinitionError::kNotFoundOrCorrupt;
    in.SkipLine();
  }
  return PaletteDefinitionError::kNone;
}

// Returns the number of colours read, 0 when the file has no global colour table and -1 when the
// data ends too soon. Entries past the returned number are not written.
int ReadGifColourTable(const uint8_t* data, size_t size, PALETTEENTRY colours[256]) {
  // Signature and version (6), screen width and height (2 + 2), packed byte,
  // background index, pixel aspect.
  constexpr size_t kHeader = 13;
  if (size < kHeader) return -1;
  uint8_t packed = data[10];
  if (!(packed & 0x80)) return 0;
  // The low three bits give the size as a power of two: 7 means 1 << 8 = 256 entries, which need
  // 13 + 768 = 781 bytes.
  int entries = 1 << ((packed & 7) + 1);
  if (size < kHeader + 3 * static_cast<size_t>(entries)) return -1;
  for (int i = 0; i < entries; ++i) {
    const uint8_t* c = data + kHeader + 3 * i;
    colours[i] = {c[0], c[1], c[2], 0};
  }
  return entries;
}

// Returns -1 for an unreadable header, 0 when an entry is incomplete and 1 when all were read.
// Version and count are set in the last two cases, so the caller can still check the version. A
// count of zero or less reads no entries and returns 1.
int ParseVkp(const std::string& text, VkpFile& out) {
  TextScanner in(text);
  if (!in.Pair(out.version, out.count)) return -1;
  in.SkipLine();
  for (int32_t i = 0; i < out.count; ++i) {
    uint64_t v[4];
    for (uint64_t& x : v)
      if (!in.Number(x)) return 0;
    out.entries.push_back({static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
                           static_cast<uint32_t>(v[3])});
    in.SkipLine();
  }
  return 1;
}

CGPalette::CGPalette() {
  logPalette.palVersion = kPaletteVersion;
  logPalette.palNumEntries = 0;
  std::memset(logPalette.palPalEntry, 0, sizeof logPalette.palPalEntry);
  std::copy(std::begin(kDefaultRanges), std::end(kDefaultRanges), ranges);
  dc = GetDC(nullptr);
  if (dc) {
    // The screen's colours are only a starting point; LoadDefinition overwrites all 256.
    logPalette.palNumEntries = static_cast<WORD>(GetSystemPaletteEntries(dc, 0, kPaletteEntries, logPalette.palPalEntry));
    ReleaseDC(nullptr, dc);
    // The screen context was borrowed for this one read. While the field is null, SelectAndRealize
    // and ClearSystemPalette do nothing.
    dc = nullptr;
  }
  LoadDefinition();
}

CGPalette::~CGPalette() = default;

int CGPalette::LoadDefinition() {
  std::string text;
  if (!ReadTextFile(theApp.dataFolder + "Custom.pal", text)) PaletteFatal("%s", kPaletteNotFound);
  PaletteDefinition definition;
  switch (ParsePaletteDefinition(text, definition)) {
    case PaletteDefinitionError::kNone: break;
    // PaletteFatal does not return, so these cases cannot fall through.
    case PaletteDefinitionError::kNotFoundOrCorrupt: PaletteFatal("%s", kPaletteNotFound);
    case PaletteDefinitionError::kWrongVersion:
      PaletteFatal(kPaletteWrongVersion, definition.version, kPaletteVersion);
  }
  FILE* gif = fopen(theApp.dataFolder + definition.name.c_str(), "rb");
  if (!gif) PaletteFatal("%s", kPaletteNotFound);
  uint8_t header[kGifHeaderMaxBytes];
  size_t got = std::fread(header, 1, sizeof header, gif);
  std::fclose(gif);
  PALETTEENTRY colours[kPaletteEntries];
  int count = ReadGifColourTable(header, got, colours);
  if (count == 0) PaletteFatal("%s", kPaletteNotFound);
  // Catches both -1 and a smaller table. Past this point all 256 local colours are filled, which
  // the copy below depends on.
  if (count != kPaletteEntries) PaletteFatal("%s", kPaletteCorrupt);

  name = definition.name.c_str();
  logPalette.palVersion = definition.version;
  // May be lower than the 256 colours copied; BuildHPalette uses it to tell which entries count as
  // the game's.
  logPalette.palNumEntries = definition.count;
  std::copy(std::begin(definition.ranges), std::end(definition.ranges), ranges);
  std::copy(colours, colours + count, logPalette.palPalEntry);
  return count;
}

// Deletes the old handle, so anything that kept it must take the returned one. Any mode but 3 ends
// with no palette and returns null.
HPALETTE CGPalette::Install(int mode) {
  if (hpalette) {
    DeleteObject(hpalette);
    hpalette = nullptr;
  }
  ClearSystemPalette();
  if (mode == 3) BuildHPalette();
  return hpalette;
}

UINT CGPalette::Realize() {
  BuildHPalette();
  UINT changed = SelectAndRealize();
  // Changed system entries alter how pixels already on the screen look, so the window is
  // repainted, without erasing its background first.
  if (changed && theApp.mainWindow) InvalidateRect(theApp.mainWindow, nullptr, FALSE);
  return changed ? 1 : 0;
}

UINT CGPalette::SelectAndRealize() {
  if (!dc || !hpalette) return 0;
  HPALETTE old = SelectPalette(dc, hpalette, FALSE);
  // On a repeated call the palette selected before is our own; storing it would lose the one that
  // was there first.
  if (old != hpalette) previousPalette = old;
  UINT changed = RealizePalette(dc);
  return changed == static_cast<UINT>(GDI_ERROR) ? 0 : changed;
}

// Fills a full set of 256 entries, then updates the existing handle or creates one. The game's
// colours may be altered on the way, as they must not match the upper static colours.
void CGPalette::BuildHPalette() {
  GameLogPalette built;
  built.palVersion = 0x300;
  built.palNumEntries = kPaletteEntries;
  PALETTEENTRY* out = built.palPalEntry;
  PALETTEENTRY* game = logPalette.palPalEntry;
  int count = std::min<int>(logPalette.palNumEntries, kPaletteEntries);
  if (GetSystemPaletteUse(dc) == SYSPAL_NOSTATIC) {
    for (int i = 0; i < kPaletteEntries; ++i) {
      out[i] = game[i];
      out[i].peFlags = i < count ? GameFlags(game[i]) : PC_NOCOLLAPSE;
    }
    // Even without the other static colours the system keeps black and white, at the two ends.
    out[0] = {0, 0, 0, 0};
    out[255] = {255, 255, 255, 0};
  } else {
    // With 20 static colours n is 10, so entries 0 to 9 and 246 to 255 are the system's. Above 8
    // bits a pixel NUMCOLORS is -1, n becomes 0 and no game colour is moved.
    int n = std::clamp(GetDeviceCaps(dc, NUMCOLORS) / 2, 0, kPaletteEntries / 2);
    GetSystemPaletteEntries(dc, 0, n, out);
    GetSystemPaletteEntries(dc, kPaletteEntries - n, n, out + kPaletteEntries - n);
    for (int i = 0; i < n; ++i) out[i].peFlags = out[kPaletteEntries - 1 - i].peFlags = 0;
    const PALETTEENTRY* top = out + kPaletteEntries - n;
    for (int i = n; i < kPaletteEntries - n; ++i) {
      // With a count of 236 and n of 10, entries 226 to 245 are copied as they are, with no search
      // for a matching static colour.
      if (i >= count - n) {
        out[i] = game[i];
        out[i].peFlags = PC_NOCOLLAPSE;
        continue;
      }
      // A game colour equal to a top static colour would collapse onto it: move its
      // blue until it matches none (bounded, should the statics hold a chain).
      for (int tries = 0; tries < kPaletteEntries; ++tries) {
        const PALETTEENTRY* same =
            std::find_if(top, top + n, [&](const PALETTEENTRY& s) { return SameColour(s, game[i]); });
        if (same == top + n) break;
        // Written to the game's own entry, so the next comparison sees the new value. Blue 0
        // becomes 1, while 255 steps down to 254 because it cannot go up.
        game[i].peBlue = game[i].peBlue == 255 ? 254 : static_cast<BYTE>(game[i].peBlue + 1);
      }
      out[i] = game[i];
      out[i].peFlags = GameFlags(game[i]);
    }
  }
  // The handle stays the same once made, so the window, the display and the effects
  // that hold it keep a live palette.
  if (hpalette)
    SetPaletteEntries(hpalette, 0, kPaletteEntries, out);
  else
    hpalette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&built));
  // Reads back what GDI holds, so lookups in logPalette agree with the handle, static colours
  // included.
  if (hpalette) GetPaletteEntries(hpalette, 0, kPaletteEntries, logPalette.palPalEntry);
}

void CGPalette::ClearSystemPalette() {
  if (!dc) return;
  GameLogPalette black;
  black.palVersion = 0x300;
  black.palNumEntries = kPaletteEntries;
  // Without PC_NOCOLLAPSE the equal blacks would all map to one system entry and leave the others
  // as they were.
  for (PALETTEENTRY& e : black.palPalEntry) e = {0, 0, 0, PC_NOCOLLAPSE};
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&black));
  if (!palette) return;
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  // The temporary palette has to be out of the device context before it is deleted. The old one is
  // selected again but not realized here.
  if (old) SelectPalette(dc, old, FALSE);
  DeleteObject(palette);
}

// Maps a type number to a first index and a count. Some types name a whole band and others one
// ramp inside it: if Arenas starts at 32 and the longer span is 16, type 5 is 32 + 2 * 16 = 64
// with 16 entries. An unknown type gives an empty range.
CPaletteRange CGPalette::GetRange(int type) const {
  const int span8 = ranges[RampSpans].first + 1;
  const int span16 = ranges[RampSpans].count + 1;
  auto eights = [&](int band, int k) { return CPaletteRange(ranges[band].first + k * 8, span8); };
  if (type == 1) return ranges[GrayScale];
  if (type == 2) return ranges[Arenas];
  if (type >= 3 && type <= 6) return {ranges[Arenas].first + (type - 3) * span16, 16};
  if (type == 7) return ranges[Objects];
  if (type >= 8 && type <= 11) return eights(Objects, type - 8);
  if (type == 12) return ranges[TeamA];
  if (type >= 13 && type <= 16) return eights(TeamA, type - 13);
  if (type == 17) return ranges[TeamB];
  if (type >= 18 && type <= 21) return eights(TeamB, type - 18);
  if (type == kRangeTheRok) return ranges[theRok];
  if (type == kRangeOpen) return ranges[Open];
  if (type == kRangeGeneral) return ranges[General];
  return {0, 0};
}

UINT CGPalette::SetEntries(int first, int count, const PALETTEENTRY* entries) {
  if (first < 0 || first >= kPaletteEntries || count <= 0) return 0;
  UINT result = SetPaletteEntries(hpalette, static_cast<UINT>(first), static_cast<UINT>(count), entries);
  // The read-back is cut at the end of the table: 10 entries from 250 read only 6, or the copy
  // would run past logPalette.
  GetPaletteEntries(hpalette, static_cast<UINT>(first), static_cast<UINT>(std::min(count, kPaletteEntries - first)),
                    logPalette.palPalEntry + first);
  return result;
}

// Changes the GDI palette only; logPalette keeps the old colours. AnimatePalette affects just the
// entries flagged PC_RESERVED.
bool CGPalette::AnimateEntries(int first, int count, const PALETTEENTRY* entries) {
  if (first < 0 || count < 0) return false;
  return AnimatePalette(hpalette, static_cast<UINT>(first), static_cast<UINT>(count), entries) != FALSE;
}

// Returns 0 when the file cannot be opened or parsed, 1 for a wrong version, and otherwise the
// count given in the file. The version is tested before incomplete entries, so a file with both
// problems is logged and returns 1.
int CGPalette::LoadPaletteEntries(const char* fileName, bool moveToTeamB) {
  CRefString path = FormatFileName(theApp.modelsFolder, fileName, "vkp");
  std::string text;
  if (!ReadTextFile(path, text)) {
    AppPrintf(&theApp, "CGPalette::LoadPaletteEntries could not open %s!", path.c_str());
    return 0;
  }
  // The whole file is read before any entry changes, so a bad line changes nothing.
  VkpFile file;
  int read = ParseVkp(text, file);
  if (read < 0) return 0;
  if (file.version != kPaletteVersion) {
    AppPrintf(&theApp, "Palette definition file %s contains wrong version %3x.\nExpecting %3x. Changes will be ignored.",
              path.c_str(), file.version, kPaletteVersion);
    return 1;
  }
  if (read == 0) return 0;
  for (const VkpEntry& v : file.entries) {
    PALETTEENTRY e = {static_cast<BYTE>(v.red), static_cast<BYTE>(v.green), static_cast<BYTE>(v.blue), PC_NOCOLLAPSE};
    int64_t index = v.index;
    // Both ends of the window are included. With a window of 128 to 159 and 32 entries in TeamA,
    // index 130 moves to 162; an index outside stays put.
    if (moveToTeamB && index >= ranges[TeamRemapWindow].first && index <= ranges[TeamRemapWindow].count)
      index += ranges[TeamA].count;
    // Only the low byte is used, so index 300 sets entry 44.
    SetEntries(static_cast<int>(index & 0xFF), 1, &e);
  }
  return file.count;
}

// Takes the index as the start of its ramp: in a 16-step ramp, 32 gives entry 47, but 35 would
// give 50, in the next ramp. Outside the shade band a colour is its own top.
PALETTEENTRY CGPalette::GetRampTopEntry(int index) const {
  int top = index;
  if (InBand(ShadeBand, index)) top = index + (InBand(Ramp16Band, index) ? 15 : 7);
  return logPalette.palPalEntry[top & 0xFF];
}

// An index that belongs to no ramp counts as a start, being a single colour. Ramps are taken to
// lie on multiples of their length.
bool CGPalette::IsRampStart(int index) const {
  if (!InBand(ShadeBand, index)) return true;
  if (InBand(Ramp8Band, index)) return index % 8 == 0;
  if (InBand(Ramp16Band, index)) return index % 16 == 0;
  return true;
}

// Mode 0 gives the ramp's first entry, mode 1 its last and mode 2 one chosen by brightness. The
// shade band is not tested, so an index outside the 16-step band is treated as the start of 8
// steps.
int CGPalette::ShadeIndex(int mode, float brightness, int index) const {
  const int span = InBand(Ramp16Band, index) ? 15 : 7;
  // The renderer asks with a brightness of 0 to 1; keep any other inside the ramp.
  double b = std::isnan(brightness) ? 0.0 : std::clamp(static_cast<double>(brightness), 0.0, 1.0);
  int result = 0;
  switch (mode) {
    case 0: result = index; break;
    case 1: result = index + span; break;
    case 2:
      // Both formulas run from the first step at 0 to the last at 1, but baking follows a power
      // curve. At brightness 0.5 in a 16-step ramp it adds 16^0.5 - 1 = 3, the linear form 7.
      result = RenderState.baking ? index + static_cast<int>(std::pow(span + 1, b)) - 1
                                  : index + static_cast<int>(b * span);
      break;
    default: return 0;
  }
  return result & 0xFF;
}

// Brightness grows by a constant ratio from the start fraction to the full colour. Three entries
// from 0.25 have a ratio of 2 and factors 0.25, 0.5 and 1, so a red of 200 becomes 50, 100, 200.
// The colour has red in its low byte, and its top byte is copied to the flags.
void CGPalette::BuildRamp(PALETTEENTRY* out, int count, DWORD colour, float startFraction) {
  if (count <= 0) return;
  const BYTE rgb[3] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16)};
  const BYTE flags = static_cast<BYTE>(colour >> 24);
  double f = startFraction;
  double ratio = count > 1 ? std::pow(1.0 / f, 1.0 / (count - 1)) : 1.0;
  for (int i = 0; i < count; ++i) {
    // The last entry is the full colour; a ramp of one entry is only that.
    double factor = i == count - 1 ? 1.0 : f * std::pow(ratio, i);
    BYTE c[3];
    for (int k = 0; k < 3; ++k) {
      double v = factor * rgb[k];
      // A start fraction of 0 makes the ratio infinite and later products not a number; those are
      // stored as 0, so all but the last entry are black.
      c[k] = static_cast<BYTE>(std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 255.0));
    }
    out[i] = {c[0], c[1], c[2], flags};
  }
}
