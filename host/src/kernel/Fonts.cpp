// Text: fonts rendered with FreeType, one bit a pixel, into 8- and 16-bit DCs. Faces a
// program names that are not installed map to DejaVu.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "kernel/Controls.h"
#include "kernel/Gdi.h"
#include "kernel/Internal.h"
#include "kernel/Paths.h"

namespace host::fonts {
namespace {

// Turns a requested LOGFONTA into a FreeType face at one size, measures text with it and draws it
// into a DC's pixels. A call goes through Resolve, which picks the face and its g_sizes entry,
// then GlyphOf, which renders a character on first use and keeps it there; Extent adds up the
// advances and DrawRun puts the set pixels. g_faces owns the FT_Face handles, while g_sizes is
// keyed by path, so a path's sizes have to go when its face closes. Menus and dialogs measure with
// a separate face from UiFace.
struct Glyph {
  int left = 0, top = 0, width = 0, height = 0, advance = 0;
  std::vector<uint8_t> bits;  // one byte a pixel, 0 or 1
};

// One opened font file, identified by its path. Copying the struct copies the FT_Face handle
// without adding a reference, so only the entry in g_faces may be passed to FT_Done_Face.
struct Face {
  std::string path;
  FT_Face face = nullptr;
  std::string family;
  bool bold = false, italic = false;
  bool added = false;  // through AddFontResource
};

// Whole-pixel metrics and rendered glyphs of one face at one size. Ascent and descent both 0 mean
// "not filled yet", which Resolve tests. Glyphs are keyed by the text byte, before CodePoint
// translates it.
struct Sized {
  int ascent = 0, descent = 0, internalLeading = 0, avgWidth = 0, maxWidth = 0;
  std::map<unsigned, Glyph> glyphs;
};

// Shared by the GDI faces and UiFace. Reset closes the faces in g_faces but leaves the library
// open, because UiFace's face still belongs to it.
FT_Library g_library = nullptr;
std::deque<Face> g_faces;  // loaded ones, system and added
// The key is the face's path and the character size in 26.6 units. Map nodes keep their address,
// so Font::sized and the references GlyphOf returns survive the adding of other sizes and glyphs.
std::map<std::pair<std::string, long>, Sized> g_sizes;

// Windows-1252 bytes 0x80-0x9F as Unicode.
const uint16_t kCp1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                              0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Only 0x80-0x9F differ from Unicode's first 256 code points, so the other bytes pass through
// unchanged. Byte 0x92 reads kCp1252[18], which is 0x2019.
unsigned CodePoint(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kCp1252[c - 0x80] : c; }

bool EnsureLibrary() {
  if (g_library) return true;
  return FT_Init_FreeType(&g_library) == 0;
}

// Opens a file once and returns the same entry for later requests. Failures are not remembered, so
// the next request tries the file again.
Face* LoadFace(const std::string& path, bool added) {
  for (Face& f : g_faces)
    if (f.path == path) {
      // The flag only ever turns on here: a system face the program adds later becomes findable by
      // family name in Choose, and a later system request does not undo that.
      f.added = f.added || added;
      return &f;
    }
  if (!EnsureLibrary()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(g_library, path.c_str(), 0, &face) != 0) return nullptr;
  // Resolve asks for arbitrary sizes, which a face with only fixed bitmap strikes cannot give.
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  Face f;
  f.path = path;
  f.face = face;
  f.family = face->family_name ? face->family_name : "";
  f.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  f.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  f.added = added;
  // Growing a deque at its end leaves the other elements where they are, so Face pointers already
  // handed out stay good.
  g_faces.push_back(f);
  return &g_faces.back();
}

std::string FontDir() { return Setting("FONT_DIR", "/usr/share/fonts/truetype/dejavu"); }

// Tries the styled file, then the plain file of the same family, then DejaVuSans; null means that
// none of them opened.
Face* SystemFace(const char* base, bool bold, bool italic) {
  static const char* suffix[2][2] = {{"", "-Oblique"}, {"-Bold", "-BoldOblique"}};
  std::string b = base;
  const char* s = suffix[bold][italic];
  // The serif family's files say Italic where the table above says Oblique.
  if (b == "DejaVuSerif" && italic) s = bold ? "-BoldItalic" : "-Italic";
  Face* f = LoadFace(FontDir() + "/" + b + s + ".ttf", false);
  if (!f) f = LoadFace(FontDir() + "/" + b + ".ttf", false);
  if (!f) f = LoadFace(FontDir() + "/DejaVuSans.ttf", false);
  return f;
}

// Added faces win over the built-in name lists, and any name not recognised ends at DejaVuSans.
// The result is null only when SystemFace finds no file.
Face* Choose(const LOGFONTA& lf) {
  bool bold = lf.lfWeight >= FW_SEMIBOLD;
  bool italic = lf.lfItalic != 0;
  // strnlen stops at LF_FACESIZE, so a name that fills the array without a terminator is not read
  // past its end.
  std::string want = ToLower(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)));
  // A face the program added, by family name, in the closest style.
  Face* best = nullptr;
  int bestScore = -1;
  for (Face& f : g_faces) {
    if (!f.added || ToLower(f.family) != want) continue;
    // Weight counts more than slant: for a bold italic request, a bold upright face scores 2 and a
    // regular italic one 1. On equal scores the face loaded first stays.
    int score = (f.bold == bold ? 2 : 0) + (f.italic == italic ? 1 : 0);
    if (score > bestScore) {
      bestScore = score;
      best = &f;
    }
  }
  if (best) return best;
  static const char* mono[] = {"courier", "courier new", "fixedsys", "terminal", "lucida console", "dejavu sans mono"};
  static const char* serif[] = {"times", "times new roman", "ms serif", "georgia", "roman", "dejavu serif"};
  for (const char* m : mono)
    if (want == m) return SystemFace("DejaVuSansMono", bold, italic);
  for (const char* s : serif)
    if (want == s) return SystemFace("DejaVuSerif", bold, italic);
  // With no name given, the low two bits (pitch) and then the high four (family) decide.
  if (want.empty() && (lf.lfPitchAndFamily & 3) == FIXED_PITCH) return SystemFace("DejaVuSansMono", bold, italic);
  if (want.empty() && (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return SystemFace("DejaVuSerif", bold, italic);
  return SystemFace("DejaVuSans", bold, italic);
}

// The font at a size: a positive height is the cell (ascent + descent), a negative
// one the character height, 0 a default of 16.
struct Font {
  Face* face = nullptr;
  // Points into g_sizes and is null when no face was found. Reset and RemoveFontResourceA free
  // what it and face point at, so a Font is resolved anew in each call and not stored.
  Sized* sized = nullptr;
  long size26 = 0;  // character size, 26.6
};

Font Resolve(const LOGFONTA& lf) {
  Font out;
  out.face = Choose(lf);
  if (!out.face) return out;
  FT_Face f = out.face->face;
  double units = std::max(1, f->ascender - f->descender);
  double em = f->units_per_EM;
  long height = lf.lfHeight == 0 ? 16 : lf.lfHeight;
  height = std::clamp<long>(height, -2000, 2000);
  // A cell height is scaled by em / (ascender - descender). With em 2048, ascender 1901 and
  // descender -483, height 16 gives 16 * 2048 / 2384 = 13.75 pixels, and size26 becomes 880.
  // Height -16 is 16 pixels directly, size26 1024.
  double ppem = height > 0 ? height * em / units : double(-height);
  out.size26 = std::max(64L, std::lround(ppem * 64));
  Sized& s = g_sizes[{out.face->path, out.size26}];
  out.sized = &s;
  if (s.ascent == 0 && s.descent == 0) {
    double scale = ppem / em;
    if (height > 0) {
      s.ascent = static_cast<int>(std::lround(f->ascender * height / units));
      // Taking the remainder makes ascent plus descent equal the requested height exactly;
      // rounding both could miss by one. In the example above, ascent is 13 and descent 3.
      s.descent = static_cast<int>(height - s.ascent);
    } else {
      s.ascent = static_cast<int>(std::lround(f->ascender * scale));
      // FreeType's descender is negative below the baseline, while the GDI descent is positive.
      s.descent = static_cast<int>(std::lround(-f->descender * scale));
    }
    s.internalLeading = std::max(0, s.ascent + s.descent - static_cast<int>(std::lround(ppem)));
    s.maxWidth = static_cast<int>(std::lround((f->bbox.xMax - f->bbox.xMin) * scale));
    s.avgWidth = 0;  // filled from 'x' below
  }
  return out;
}

// Returns the cached glyph or renders it. A character that fails to load is cached as an empty
// glyph with advance 0, so it draws nothing and is not tried again.
const Glyph& GlyphOf(Font& font, unsigned char c) {
  auto it = font.sized->glyphs.find(c);
  if (it != font.sized->glyphs.end()) return it->second;
  Glyph g;
  FT_Face f = font.face->face;
  // One FT_Face serves several sizes, so the size has to be set before each load; otherwise the
  // glyph would come out at whatever size was used last. At 72 dpi a point is a pixel.
  FT_Set_Char_Size(f, 0, font.size26, 72, 72);
  if (FT_Load_Char(f, CodePoint(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
    FT_GlyphSlot slot = f->glyph;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    // Rounds 26.6 to whole pixels: 480 (7.5 pixels) plus 32, shifted by 6, gives 8.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.bits.resize(static_cast<size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y) {
      const uint8_t* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
      for (int x = 0; x < g.width; ++x) {
        // Monochrome rows hold eight pixels a byte, leftmost in the top bit: pixel 10 is byte 1,
        // shifted right by 5. A bitmap of another mode is read as a byte a pixel and cut at half
        // intensity.
        bool on = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - (x & 7))) & 1 : row[x] >= 128;
        g.bits[static_cast<size_t>(y) * g.width + x] = on ? 1 : 0;
      }
    }
  }
  return font.sized->glyphs.emplace(c, std::move(g)).first->second;
}

Font FontOf(gdi::DcObj& dc) { return Resolve(dc.font->lf); }

// Given dx, its entries replace the glyph advances, and DrawRun moves its pen by the same rule, so
// measure and drawing agree. The sum is 64-bit and clamped so that later int arithmetic cannot
// overflow.
int Extent(Font& font, const char* text, int length, const INT* dx) {
  long long w = 0;
  for (int i = 0; i < length; ++i)
    w += dx ? dx[i] : GlyphOf(font, static_cast<unsigned char>(text[i])).advance;
  return static_cast<int>(std::clamp<long long>(w, -(1 << 24), 1 << 24));
}

// Draws text with its cell's top-left at (x, y), clipped to `clip` (DC coordinates).
void DrawRun(gdi::DcObj& dc, Font& font, int x, int y, const char* text, int length, const INT* dx,
             const RECT& clip) {
  gdi::View v = gdi::ViewOf(dc);
  if (!v.px) return;
  uint32_t colour = gdi::DeviceIndex(dc, dc.textColor);
  RECT c{std::max<LONG>(clip.left, 0), std::max<LONG>(clip.top, 0), std::min<LONG>(clip.right, v.width),
         std::min<LONG>(clip.bottom, v.height)};
  // Glyph rows are placed from the baseline: with y 100, ascent 13 and a glyph top of 9, the first
  // row lands on 104.
  long long pen = x, baseline = (long long)y + font.sized->ascent;
  for (int i = 0; i < length; ++i) {
    const Glyph& g = GlyphOf(font, static_cast<unsigned char>(text[i]));
    for (int gy = 0; gy < g.height; ++gy) {
      long long py = baseline - g.top + gy;
      if (py < c.top || py >= c.bottom) continue;
      for (int gx = 0; gx < g.width; ++gx) {
        long long px = pen + g.left + gx;
        if (px < c.left || px >= c.right || !g.bits[static_cast<size_t>(gy) * g.width + gx]) continue;
        v.Put(static_cast<int>(px), static_cast<int>(py), colour);
      }
    }
    pen += dx ? dx[i] : g.advance;
  }
}

// The text's cell from the reference point and the alignment.
RECT CellOf(gdi::DcObj& dc, Font& font, int x, int y, int width) {
  int h = font.sized->ascent + font.sized->descent;
  UINT a = dc.align;
  int left = x;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE below contains TA_BOTTOM, so the wider
  // values must be compared whole and tested first.
  if ((a & TA_CENTER) == TA_CENTER) left = x - width / 2;
  else if (a & TA_RIGHT) left = x - width;
  int top = y;
  if ((a & TA_BASELINE) == TA_BASELINE) top = y - font.sized->ascent;
  else if (a & TA_BOTTOM) top = y - h;
  return RECT{left, top, left + width, top + h};
}

// The common path of TextOutA, ExtTextOutA and DrawTextA. It works from back to front: the opaque
// rectangle, the cell's background, then the glyphs. Null text or zero length still fills the
// ETO_OPAQUE rectangle.
bool TextOutImpl(gdi::DcObj& dc, int x, int y, UINT options, const RECT* rect, const char* text, int length,
                 const INT* dx) {
  Font font = FontOf(dc);
  if (!font.face) return false;
  if (length < 0) length = 0;
  // With TA_UPDATECP the caller's position is ignored in favour of the DC's current one, which is
  // moved on after drawing.
  if (dc.align & TA_UPDATECP) {
    x = dc.current.x;
    y = dc.current.y;
  }
  // Far outside any picture nothing shows; keeping there keeps the sums in range.
  const int kFar = 1 << 24;
  x = std::clamp(x, -kFar, kFar);
  y = std::clamp(y, -kFar, kFar);
  RECT given{};
  if (rect) {
    given = RECT{std::clamp<LONG>(rect->left, -kFar, kFar), std::clamp<LONG>(rect->top, -kFar, kFar),
                 std::clamp<LONG>(rect->right, -kFar, kFar), std::clamp<LONG>(rect->bottom, -kFar, kFar)};
    rect = &given;
  }
  int width = text ? Extent(font, text, length, dx) : 0;
  RECT cell = CellOf(dc, font, x, y, width);
  gdi::View v = gdi::ViewOf(dc);
  RECT clip{0, 0, v.width, v.height};
  // Without ETO_CLIPPED the rectangle does not limit the text; the whole view does.
  if (rect && (options & ETO_CLIPPED)) clip = *rect;
  if (rect && (options & ETO_OPAQUE)) gdi::FillView(v, *rect, gdi::DeviceIndex(dc, dc.bkColor));
  if (dc.bkMode == OPAQUE && text && length > 0) {
    RECT bg{std::max(cell.left, clip.left), std::max(cell.top, clip.top), std::min(cell.right, clip.right),
            std::min(cell.bottom, clip.bottom)};
    gdi::FillView(v, bg, gdi::DeviceIndex(dc, dc.bkColor));
  }
  if (text && length > 0) DrawRun(dc, font, cell.left, cell.top, text, length, dx, clip);
  if (dc.align & TA_UPDATECP) dc.current.x = std::clamp(x + width, -kFar, kFar);
  gdi::Drawn(dc);
  return true;
}

}  // namespace

// Sizes go first, then the faces they were made from. Faces the program added are forgotten too
// and must be added again; system faces reload on demand.
void Reset() {
  g_sizes.clear();
  for (Face& f : g_faces) FT_Done_Face(f.face);
  g_faces.clear();
}

}  // namespace host::fonts

namespace host {
namespace {

constexpr int kUiFontPixels = 11;

}  // namespace

std::string UiFontPath() { return Setting("FONT", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }

// The menus' and dialogs' face, loaded apart from the GDI faces (a test's font reset
// leaves it be): the layout measures with it and the sdl backend draws with it.
FT_Face UiFace() {
  static FT_Face face = nullptr;
  static bool tried = false;
  // The file is tried once; after a failure every later call returns null, and the measuring
  // functions use fixed estimates instead.
  if (tried) return face;
  tried = true;
  if (!fonts::EnsureLibrary()) return nullptr;
  if (FT_New_Face(fonts::g_library, UiFontPath().c_str(), 0, &face) != 0) {
    face = nullptr;
    return nullptr;
  }
  FT_Set_Pixel_Sizes(face, 0, kUiFontPixels);
  return face;
}

int UiFontPixels() { return kUiFontPixels; }

// Each advance is cut to whole pixels before it is added. Without a face a character counts as 6
// pixels, and a glyph that fails to load adds nothing.
int UiTextWidth(const std::string& text) {
  FT_Face face = UiFace();
  if (!face) return static_cast<int>(text.size()) * 6;
  int width = 0;
  for (unsigned char c : text)
    if (!FT_Load_Char(face, c, FT_LOAD_DEFAULT)) width += static_cast<int>(face->glyph->advance.x >> 6);
  return width;
}

int UiTextHeight() {
  FT_Face face = UiFace();
  // The metrics are in 26.6 units and the descender is negative, so the subtraction adds the part
  // below the baseline.
  return face ? static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6) : 12;
}

std::vector<std::string> StaticTextLines(const std::string& text, int width, DWORD style) {
  const DWORD type = style & SS_TYPEMASK;
  const bool wraps = type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE;
  std::vector<std::string> lines;
  std::string line, word;
  for (size_t i = 0; i <= text.size(); ++i) {
    // A newline is supplied past the end, so the last word and line are flushed by the same code
    // as the others. Empty text therefore yields one empty line.
    const char c = i < text.size() ? text[i] : '\n';
    if (c == '\r') continue;
    if (c != ' ' && c != '\n') {
      word += c;
      continue;
    }
    // Only a word breaks a line: blanks past the edge stay on it, and no line ends in them.
    std::string next = line.empty() ? word : line + " " + word;
    // An empty line takes its word whatever the width, so a word wider than the control gets a
    // line to itself and is not split.
    if (!line.empty() && !word.empty() && wraps && UiTextWidth(next) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = next;
    }
    word.clear();
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    }
  }
  for (std::string& l : lines)
    while (!l.empty() && l.back() == ' ') l.pop_back();
  return lines;
}

// Windows takes a dialog's base units from its font: the mean width of the 52
// letters, rounded, and the cell height. The host draws every dialog in its one UI
// font, so they come from that.
void UiDialogBaseUnits(int& baseX, int& baseY) {
  const int letters = UiTextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Dividing by 26 gives twice the mean of 52 letters; adding 1 and halving rounds it. A total of
  // 340 gives 13, then 14 / 2 = 7, for a mean of 6.5.
  baseX = std::max(1, (letters / 26 + 1) / 2);
  baseY = std::max(1, UiTextHeight());
}

}  // namespace host

namespace host::display {
void ResetFonts() { fonts::Reset(); }
}  // namespace host::display

using namespace host;
using namespace host::fonts;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  auto f = std::make_shared<gdi::FontObj>();
  f->lf = *lf;
  // Ends the name even if the caller's array had no terminator. No face is looked up here; that
  // happens when text is measured or drawn.
  f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  return static_cast<HFONT>(AddObject(f));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // The structure starts zeroed and one byte fewer than its size is copied, so a long name is cut
  // and still terminated.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

int AddFontResourceA(LPCSTR file) {
  if (!file || !*file) return 0;
  std::string path = ResolvePath(file);
  if (path.empty()) return 0;
  Face* f = LoadFace(path, true);
  if (!f) {
    Log("AddFontResource %s: not a font", file);
    return 0;
  }
  return 1;
}

BOOL RemoveFontResourceA(LPCSTR file) {
  if (!file || !*file) return FALSE;
  std::string path = ResolvePath(file);
  for (auto it = g_faces.begin(); it != g_faces.end(); ++it) {
    if (it->path != path || !it->added) continue;
    // The cached sizes go before the face, or a file loaded again from the same path would be
    // given the old glyphs.
    for (auto s = g_sizes.begin(); s != g_sizes.end();) s = s->first.first == path ? g_sizes.erase(s) : std::next(s);
    FT_Done_Face(it->face);
    g_faces.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
  auto dc = gdi::LookupDc(hdc);
  if (!dc || (!text && length > 0)) return FALSE;
  return TextOutImpl(*dc, x, y, 0, nullptr, text, length, nullptr) ? TRUE : FALSE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT* dx) {
  auto dc = gdi::LookupDc(hdc);
  // The length is unsigned here, so the cap also keeps the cast to int below from turning
  // negative.
  if (!dc || (!text && length > 0) || length > 8192) return FALSE;
  return TextOutImpl(*dc, x, y, options, rect, text, static_cast<int>(length), dx) ? TRUE : FALSE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
  auto dc = gdi::LookupDc(hdc);
  if (!dc || !size || length < 0 || (!text && length > 0)) return FALSE;
  Font font = FontOf(*dc);
  if (!font.face) return FALSE;
  size->cx = Extent(font, text, length, nullptr);
  size->cy = font.sized->ascent + font.sized->descent;
  return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int length, LPSIZE size) {
  return GetTextExtentPoint32A(hdc, text, length, size);
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
  auto dc = gdi::LookupDc(hdc);
  if (!dc || !tm) return FALSE;
  Font font = FontOf(*dc);
  if (!font.face) return FALSE;
  std::memset(tm, 0, sizeof *tm);
  const Sized& s = *font.sized;
  tm->tmAscent = s.ascent;
  tm->tmDescent = s.descent;
  tm->tmHeight = s.ascent + s.descent;
  tm->tmInternalLeading = s.internalLeading;
  tm->tmAveCharWidth = GlyphOf(font, 'x').advance;
  tm->tmMaxCharWidth = std::max(s.maxWidth, static_cast<int>(GlyphOf(font, 'W').advance));
  // A weight of 0 in the LOGFONTA means "don't care" and is reported as normal.
  tm->tmWeight = dc->font->lf.lfWeight ? dc->font->lf.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = dc->font->lf.lfItalic;
  tm->tmPitchAndFamily = static_cast<BYTE>(0x06 | (dc->font->lf.lfPitchAndFamily & 0xF0));  // TrueType, variable
  tm->tmCharSet = dc->font->lf.lfCharSet;
  return TRUE;
}

// Splits the text into lines first, then either measures them (DT_CALCRECT) or draws each through
// TextOutImpl. Both return the total height, and 0 means failure.
int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
  auto dc = gdi::LookupDc(hdc);
  if (!dc || !rect || !text) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  Font font = FontOf(*dc);
  if (!font.face) return 0;
  // '&' marks a mnemonic and is not drawn; "&&" draws one '&'.
  std::string s(text, static_cast<size_t>(length));
  if (!(format & DT_NOPREFIX)) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      // Skips the marker and copies whatever follows it, so "A&&B &C" becomes "A&B C". A lone '&'
      // at the end is dropped.
      if (s[i] == '&' && i + 1 < s.size()) ++i;
      else if (s[i] == '&') continue;
      out += s[i];
    }
    s = out;
  }
  std::vector<std::string> lines;
  const LONG kFar = 1 << 24;
  RECT box{std::clamp(rect->left, -kFar, kFar), std::clamp(rect->top, -kFar, kFar),
           std::clamp(rect->right, -kFar, kFar), std::clamp(rect->bottom, -kFar, kFar)};
  int limit = box.right - box.left;
  auto widthOf = [&](const std::string& t) { return Extent(font, t.data(), static_cast<int>(t.size()), nullptr); };
  if (format & DT_SINGLELINE) {
    for (char& c : s)
      if (c == '\n' || c == '\r') c = ' ';
    lines.push_back(s);
  } else {
    size_t start = 0;
    // The test is <= so that empty text, or text ending in a newline, still yields its empty last
    // line.
    while (start <= s.size()) {
      size_t nl = s.find('\n', start);
      std::string line = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if ((format & DT_WORDBREAK) && widthOf(line) > limit) {
        std::string cur;
        size_t i = 0;
        while (i < line.size()) {
          size_t sp = line.find(' ', i);
          // A word carries the blank after it, so joining words restores the spacing. Blanks at
          // the end of a finished line are removed before it is stored.
          std::string word = line.substr(i, sp == std::string::npos ? std::string::npos : sp - i + 1);
          if (!cur.empty() && widthOf(cur + word) > limit) {
            while (!cur.empty() && cur.back() == ' ') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
          }
          cur += word;
          i = sp == std::string::npos ? line.size() : sp + 1;
        }
        while (!cur.empty() && cur.back() == ' ') cur.pop_back();
        lines.push_back(cur);
      } else {
        lines.push_back(line);
      }
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  int lineHeight = font.sized->ascent + font.sized->descent;
  int total = lineHeight * static_cast<int>(lines.size());
  int widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, widthOf(l));
  if (format & DT_CALCRECT) {
    // Only the right and bottom edges change; nothing is drawn and the DC is left as it was.
    rect->right = box.left + widest;
    rect->bottom = box.top + total;
    return total;
  }
  int y = box.top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = box.top + (box.bottom - box.top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = box.bottom - lineHeight;
  }
  UINT savedAlign = dc->align;
  // The x and y below are already the top-left corner of each line, so the DC's own alignment
  // would shift them a second time, and TA_UPDATECP would replace them. It is restored after the
  // loop.
  dc->align = TA_LEFT | TA_TOP;
  for (const std::string& l : lines) {
    int w = widthOf(l);
    int x = box.left;
    if (format & DT_CENTER) x = box.left + (limit - w) / 2;
    else if (format & DT_RIGHT) x = box.right - w;
    TextOutImpl(*dc, x, y, (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, &box, l.data(), static_cast<int>(l.size()),
                nullptr);
    y += lineHeight;
  }
  dc->align = savedAlign;
  return total;
}
