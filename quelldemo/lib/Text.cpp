// The font stays locked while it is selected, so the parsed header may point into it.
#include "lib/Text.h"

#include <algorithm>
#include <string>

#include "lib/Display.h"
#include "lib/Memory.h"
#include "lib/Numbers.h"
#include "lib/Palette.h"
#include "lib/ResourceFile.h"

TextState CurrentTextState;

namespace {

// The parsed header of the selected font. widths and offsets point into the locked resource, so
// they hold only until ReleaseFont, which also clears them.
struct FontHeader {
  uint32_t height = 0, count = 0, firstCode = 0;
  const uint8_t* widths = nullptr;
  const uint8_t* offsets = nullptr;  // n + 1 u16 offsets, counted from here
};

FontHeader g_font;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Every glyph and the colour set inside the resource.
bool ParseFont(const uint8_t* p, uint32_t size, FontHeader* out) {
  if (size < 6) return false;
  FontHeader f;
  f.height = Get16(p);
  f.count = Get16(p + 2);
  f.firstCode = Get16(p + 4);
  uint64_t table = 6 + static_cast<uint64_t>(f.count);
  // With two glyphs the table starts at 8 and its three offsets end at 14, so a shorter resource
  // is refused before any offset is read.
  if (table + 2 * (f.count + 1) > size) return false;
  f.widths = p + 6;
  f.offsets = p + table;
  for (uint32_t i = 0; i < f.count; ++i) {
    uint64_t glyph = table + Get16(f.offsets + 2 * i);
    // A glyph 5 pixels wide takes 3 bytes a row, so at height 8 its 24 bytes must end inside the
    // resource. DrawChar relies on this and does not check the source again.
    if (glyph + static_cast<uint64_t>(f.height) * ((f.widths[i] + 1) / 2) > size) return false;
  }
  uint64_t set = table + Get16(f.offsets + 2 * f.count);
  if (set + 1 > size) return false;
  uint32_t colours = std::min<uint32_t>(p[set], 16);
  if (set + 1 + 3 * colours > size) return false;
  *out = f;
  return true;
}

const uint8_t* FontColourSet() { return g_font.offsets + Get16(g_font.offsets + 2 * g_font.count); }

}  // namespace

void ReleaseFont() {
  if (CurrentTextState.font) ReleaseResource(CurrentTextState.font, kTypeGraphics);
  CurrentTextState.font = 0;
  g_font = FontHeader{};
}

void SelectFont(uint32_t id) {
  uint32_t font = id & ~kKeepFontColours;
  // Selecting the font already in use does nothing, so its own colours are not reloaded even
  // without kKeepFontColours.
  if (font == CurrentTextState.font) return;
  // The old font goes first, so if the new one cannot be locked or parsed, none is selected
  // afterwards.
  ReleaseFont();
  if (!font) return;
  uint32_t size = 0;
  const uint8_t* p = LockShapeResource(font, &size);
  if (!p) return;
  FontHeader header;
  if (!ParseFont(p, size, &header)) {
    ReleaseResource(font, kTypeGraphics);
    char number[12];
    FormatDecimal(font, number, 0);
    RecordLibraryError((std::string("Resource #") + number + " is not a font\n").c_str());
    return;
  }
  g_font = header;
  CurrentTextState.font = font;
  if (!(id & kKeepFontColours)) SetFontColours(FontColourSet());
}

void ResetFontColours() {
  for (int i = 0; i < 16; ++i) CurrentTextState.transparent[i] = i == 0;
  CurrentTextState.colours[0] = 0;
}

// Entries past the set's count keep their colours, and the transparent flags are not touched. The
// match is made against CurrentPalette as it is now; only the indices found are kept.
void SetFontColours(const uint8_t* colourSet) {
  int count = std::min<int>(colourSet[0], 16);
  for (int i = 0; i < count; ++i) {
    const uint8_t* c = colourSet + 1 + 3 * i;
    CurrentTextState.colours[i] = static_cast<uint8_t>(NearestColour(CurrentPalette, c[0], c[1], c[2]));
  }
}

void SetFontColour(int i, uint8_t paletteIndex) {
  if (i >= 0 && i < 16) CurrentTextState.colours[i] = paletteIndex;
}

void SetPen(int32_t x, int32_t y) {
  CurrentTextState.penX = x;
  CurrentTextState.penY = y;
}

void DrawChar(uint32_t code) {
  if (!CurrentTextState.font) return;
  // A code below firstCode wraps to a huge unsigned index, so the one comparison below rejects
  // codes on both sides of the range.
  uint32_t index = code - g_font.firstCode;
  if (index >= g_font.count) return;
  const int width = g_font.widths[index], height = static_cast<int>(g_font.height);
  const int64_t x = CurrentTextState.penX, y = CurrentTextState.penY;
  // The pen advances before the target test and the clipping, so text off the screen still moves
  // it. The unsigned addition wraps where a signed one would overflow.
  CurrentTextState.penX = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(width));
  if (!DrawingTarget) return;
  const uint8_t* glyph = g_font.offsets + Get16(g_font.offsets + 2 * index);
  const int rowBytes = (width + 1) / 2;
  const int64_t screenHeight = std::min(ScreenHeight, kRowTableSize);
  // Clips in glyph coordinates: with x = -3 and a width of 8, columns 3 to 7 are drawn. In 64 bits
  // -x and -y cannot overflow.
  int64_t c0 = std::max<int64_t>(0, -x), c1 = std::min<int64_t>(width, ScreenWidth - x);
  int64_t r0 = std::max<int64_t>(0, -y), r1 = std::min<int64_t>(height, screenHeight - y);
  for (int64_t r = r0; r < r1; ++r) {
    const uint8_t* src = glyph + r * rowBytes;
    uint8_t* out = DrawingTarget + RowTable[y + r];
    for (int64_t c = c0; c < c1; ++c) {
      int p = (c & 1) ? src[c >> 1] & 15 : src[c >> 1] >> 4;
      if (!CurrentTextState.transparent[p]) out[x + c] = CurrentTextState.colours[p];
    }
  }
}

void DrawString(const char* text) {
  for (; *text; ++text) DrawChar(static_cast<uint8_t>(*text));
}

int32_t StringWidth(const char* text) {
  if (!CurrentTextState.font) return 0;
  int32_t width = 0;
  for (; *text; ++text) {
    uint32_t index = static_cast<uint8_t>(*text) - g_font.firstCode;
    if (index < g_font.count) width += g_font.widths[index];
  }
  return width;
}

int FontHeight() { return CurrentTextState.font ? static_cast<int>(g_font.height) : 0; }

void SaveTextState(TextState* record) { *record = CurrentTextState; }

// A record holds the font's id but no lock, so SelectFont has to lock the font again. A saved font
// of 0 leaves the present one selected.
void RestoreTextState(const TextState* record) {
  TextState saved = *record;
  if (saved.penX != kKeepPen) SetPen(saved.penX, saved.penY);
  if (saved.font) SelectFont(saved.font | kKeepFontColours);
  std::copy(std::begin(saved.transparent), std::end(saved.transparent), CurrentTextState.transparent);
  std::copy(std::begin(saved.colours), std::end(saved.colours), CurrentTextState.colours);
}
