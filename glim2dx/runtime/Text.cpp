/*
 * Turns text into chains of display objects, one for each character that has an image, and
 * measures lines with the same font data. A font is a header, an object description that serves as
 * template, and a table of image handles indexed by character code. Measuring and drawing both
 * step through the text with NextCode, so widths and positions agree for double-byte texts too.
 * The tag and talk fonts must be set before SetFontPalette is called. The one text buffer is
 * shared, so a text in it lasts only until the next is loaded.
 */
#include "runtime/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/Bytes.h"
#include "platform/DataWords.h"
#include "platform/Fatal.h"
#include "platform/Palettes.h"
#include "platform/Sprites.h"
#include "runtime/Actors.h"
#include "runtime/Background.h"
#include "runtime/LanguageTexts.h"
#include "runtime/SystemVars.h"

namespace {

constexpr uint32_t kFontHeaderBytes = 20;
constexpr uint32_t kFontTableOffset = 44;
constexpr uint32_t kImagePaletteOffset = 12;
// The system variable naming the palette entry that takes the tag colour (0: none).
constexpr int kTagColourEntryVar = 22;

char g_textBuffer[kTextBufferSize];
DataHandle g_tagFont;
DataHandle g_talkFont;
int32_t g_textSpeed;

struct FontHeader {
  int32_t characterSpacing;
  int32_t lineSpacing;
  int32_t spaceWidth;
};

bool ReadFontHeader(DataHandle font, FontHeader& out) {
  const uint8_t* p = LockedWords(font, kFontHeaderBytes / 4);
  if (!p) return false;
  out.characterSpacing = static_cast<int32_t>(ReadU32(p));
  out.lineSpacing = static_cast<int32_t>(ReadU32(p + 4));
  out.spaceWidth = static_cast<int32_t>(ReadU32(p + 16));
  return true;
}

// The image handle of a character code; 0 past the font's table.
DataHandle CharacterImage(DataHandle font, uint32_t code) {
  const uint8_t* p = LockMem(font);
  const uint32_t length = p ? LockedLength(font) : 0;
  // The table has no stored count; its size follows from the length of the data. A font of 52
  // bytes has (52 - 44) / 4 = 2 entries, so code 1 is found and code 2 gives 0. The first test
  // keeps the subtraction from wrapping below zero.
  if (length < kFontTableOffset || (length - kFontTableOffset) / 4 <= code) return 0;
  return ReadU32(p + kFontTableOffset + 4 * code);
}

bool CharacterRecord(DataHandle image, ImageRecord& out) {
  if (!image) return false;
  const uint8_t* p = LockMem(image);
  if (!p || LockedLength(image) < kImageRecordSize) return false;
  out = ReadImageRecord(p);
  return true;
}

// The next character code of the text at `*s`, which moves past it.
uint32_t NextCode(const char*& s) {
  const auto b = static_cast<uint8_t>(*s++);
  // In double-byte texts a set top bit marks the first of two bytes: 0x81 0x05 becomes 0x01 << 8 |
  // 0x05 = 261. A first byte with only the terminator after it is returned alone, so the pointer
  // never passes the end of the text.
  if (!(b & 0x80) || !TextIsDoubleByte() || !*s) return b;
  return (b & 0x7Fu) << 8 | static_cast<uint8_t>(*s++);
}

// The palette word of the image a font's characters are made from.
void SetTemplatePalette(DataHandle font, uint32_t palette) {
  ObjectDescription d{};
  // The template description lies directly behind the font header, so the font handle plus the
  // header size addresses it.
  if (!ReadObjectDescription(font + kFontHeaderBytes, d) || !d.image) return;
  uint8_t* p = LockMem(d.image);
  if (p && LockedLength(d.image) >= kImageRecordSize) PutU32(p + kImagePaletteOffset, palette);
}

int32_t Advance(DataHandle font, uint32_t code, const FontHeader& h) {
  ImageRecord r;
  // A code without an image, such as a space, takes the header's space width, just as
  // ObjectTextOut moves on by it.
  return CharacterRecord(CharacterImage(font, code), r) ? r.width : h.spaceWidth;
}

}  // namespace

char* GetTextBuffer() { return g_textBuffer; }
DataHandle TagFont() { return g_tagFont; }
DataHandle TalkFont() { return g_talkFont; }
void SetTagFont(DataHandle font) { g_tagFont = font; }
void SetTalkFont(DataHandle font) { g_talkFont = font; }

void SetFontPalette(uint32_t palette) {
  // Both fonts are checked before either is changed, so a missing one leaves both palettes as they
  // were.
  if (!g_tagFont) {
    FatalError(27, "Tag font not declared");
    return;
  }
  if (!g_talkFont) {
    FatalError(27, "Talk font not declared");
    return;
  }
  SetTemplatePalette(g_tagFont, palette);
  SetTemplatePalette(g_talkFont, palette);
  // With an entry named, the tag colour is also put into that palette entry; with 0 the palette
  // and the tag colour stay untouched.
  if (const int32_t entry = SystemVar(kTagColourEntryVar)) {
    const auto colour = static_cast<uint32_t>(GetActorRGB(-1));
    SetTagColour(colour);
    QueuePaletteUpdate(static_cast<uint32_t>(entry), 1, &colour);
  }
}

// A font's widths and spacings come from its data: sums are taken wide and kept in range.
namespace {
int32_t Clamped(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

int32_t LineWidth(const char* text, DataHandle font) {
  FontHeader h;
  if (!ReadFontHeader(font, h)) return 0;
  int64_t width = 0;
  for (const char* s = text; *s && *s != '\n';)
    width += int64_t{Advance(font, NextCode(s), h)} + h.characterSpacing;
  // Spacing belongs between characters, so the one added after the last is taken off again. Widths
  // 10 and 8 with spacing 1 give 10 + 1 + 8 + 1 - 1 = 19.
  width -= h.characterSpacing;
  return width < 1 ? 0 : Clamped(width);
}

int32_t LineStart(const char* text, int32_t x, DataHandle font, int mode) {
  // Only the line up to the next newline is measured, so each line is centred by itself. A width
  // of 19 centred on 100 starts at 100 - 9 = 91.
  if (mode == TEXT_CENTRE) return Clamped(int64_t{x} - LineWidth(text, font) / 2);
  if (mode == TEXT_RIGHT) return Clamped(int64_t{x} - LineWidth(text, font));
  return x;
}

int CharacterHasImage(DataHandle font, int code) {
  // Codes above 255 are refused, so double-byte characters cannot be asked about here.
  return code >= 0 && code < 256 && CharacterImage(font, static_cast<uint32_t>(code)) ? 1 : 0;
}

DisplayObject* ObjectTextOut(DisplayList* list, const char* text, uint32_t colour, int32_t x, int32_t y,
                             DataHandle font, int mode) {
  FontHeader h;
  if (!ReadFontHeader(font, h)) return nullptr;
  ObjectDescription template_{};
  if (!ReadObjectDescription(font + kFontHeaderBytes, template_)) return nullptr;
  ImageRecord w;
  // The height of W stands for every line, whatever characters the line holds; without an image
  // for it, lines are only the line spacing apart.
  const int32_t lineHeight = Clamped(int64_t{CharacterRecord(CharacterImage(font, 'W'), w) ? w.height : 0} + h.lineSpacing);
  DisplayObject* first = nullptr;
  DisplayObject* last = nullptr;
  int32_t lineY = y;
  for (const char* line = text;;) {
    int32_t at = LineStart(line, x, font, mode);
    const char* s = line;
    while (*s && *s != '\n') {
      const uint32_t code = NextCode(s);
      const DataHandle image = CharacterImage(font, code);
      ImageRecord r;
      if (CharacterRecord(image, r)) {
        DisplayObject* o = CreateObject(template_);
        if (!o) break;
        o->image = image;
        o->width = r.width;
        o->height = r.height;
        o->imageData = r.pixels;
        o->colour = colour;
        // Object positions are 16.16 fixed point: pixel 3 is stored as 196608. The shift is done
        // unsigned because shifting a negative position left as a signed value is not dependable.
        o->x = static_cast<int32_t>(static_cast<uint32_t>(at) << 16);
        // Taking off each image's own vertical anchor lines up characters of different heights on
        // the same line.
        o->y = static_cast<int32_t>(static_cast<uint32_t>(Clamped(int64_t{lineY} - r.anchorY)) << 16);
        (last ? last->nextPart : first) = o;
        // Parts are linked in reading order and the first stands for the whole text, so callers
        // must keep that one to move or remove it.
        last = o;
        InsertObject(list, o);
        at = Clamped(int64_t{at} + r.width);
      } else {
        at = Clamped(int64_t{at} + h.spaceWidth);
      }
      at = Clamped(int64_t{at} + h.characterSpacing);
    }
    if (!*s) break;
    line = s + 1;
    lineY = Clamped(int64_t{lineY} + lineHeight);
  }
  // Still null when no character had an image, as for an empty text or one of spaces; callers have
  // to allow for that.
  return first;
}

void SetTextSpeed(int32_t speed) { g_textSpeed = speed; }
int32_t TextSpeed() { return g_textSpeed; }

int32_t TextTime(const char* text) {
  const auto length = static_cast<int64_t>(std::strlen(text));
  // The length is in bytes, so a double-byte character counts twice. For 30 bytes at speed 50 the
  // time is 30 + 24 + 50 * 120 / 100 = 114.
  return Clamped(length + 24 + (g_textSpeed ? int64_t{g_textSpeed} * 120 / 100 : 0));
}

void KeepTextOnScreen(DisplayObject* text, int32_t* x, int32_t* y) {
  if (!text) return;
  // The bounds and the move take in the whole chain of characters.
  int32_t dx = 0, dy = 0;
  // The left edge is tested first, so a text wider than the screen keeps its beginning in view and
  // runs off on the right. A left edge at -12 moves the text by 12.
  if (ObjectLeft(text) < 0)
    dx = -ObjectLeft(text);
  else if (ObjectRight(text) > kTextScreenWidth)
    dx = kTextScreenWidth - ObjectRight(text);
  if (ObjectTop(text) < 0)
    dy = -ObjectTop(text);
  else if (ObjectBottom(text) > kTextScreenHeight)
    dy = kTextScreenHeight - ObjectBottom(text);
  // The caller's position shifts by the same amount as the text, so later moves reckoned from it
  // still fit.
  MoveObject(text, dx, dy);
  *x += dx;
  *y += dy;
}
