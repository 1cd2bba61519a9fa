// The host's own drawing of the menu bar, its menus and the dialogs on the sdl
// backend, in the grey Windows 95 look, with text from FreeType. A person uses the
// menus here; dialogs are windows of the window system, so their mouse and keys go
// through the normal queue and this file only draws them.
#include "sdl/SdlUi.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "kernel/Backend.h"
#include "kernel/Controls.h"
#include "kernel/Internal.h"
#include "kernel/Window.h"

namespace host::sdl {
namespace {

constexpr int kBarHeight = 19;
constexpr int kRowHeight = 17;
constexpr int kSeparatorHeight = 8;

struct Rgb {
  Uint8 r, g, b;
};
constexpr Rgb kFace{192, 192, 192}, kShadow{128, 128, 128}, kLight{255, 255, 255}, kDark{0, 0, 0},
    kSelect{0, 0, 128}, kWhite{255, 255, 255}, kGreyText{128, 128, 128};

// ---- text

FT_Face g_face = nullptr;

// The host's one UI face, the one its dialog layout measures with.
bool Font() {
  // The face is asked for on each call, but a failure is reported once, since this runs whenever a
  // new string is drawn.
  static bool told = false;
  g_face = UiFace();
  if (!g_face && !told) {
    told = true;
    std::fprintf(stderr, "host: cannot load the font %s; menus and dialogs show no text\n", UiFontPath().c_str());
  }
  return g_face != nullptr;
}

// Windows-1252 bytes as code points (the 0x80-0x9F specials the programs do not use).
unsigned CodePoint(unsigned char c) { return c; }

// "&File" shows as "File"; "&&" is one '&'.
std::string Plain(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An '&' at the very end has nothing to mark and is kept as it stands.
    if (s[i] == '&' && i + 1 < s.size()) {
      if (s[i + 1] == '&') out += '&';
      ++i;
      if (s[i] != '&') out += s[i];
      continue;
    }
    out += s[i];
  }
  return out;
}

// The letter after the first single '&', in lower case, or 0 when there is none. A "&&" is stepped
// over as a pair, so "A&&B &C" gives 'c' and not 'b'.
char Mnemonic(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (s[i] == '&') {
      if (s[i + 1] == '&') {
        ++i;
        continue;
      }
      return static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 1])));
    }
  return 0;
}

int TextWidth(const std::string& s) { return UiTextWidth(s); }

struct CachedText {
  SDL_Texture* texture;
  int w, h;
};
// Drawn strings, kept because menus and dialogs draw the same ones again at each redraw. The
// renderer is part of the key because a texture belongs to the renderer that made it, and the
// colour because it is baked into the pixels. The map owns the textures.
std::map<std::tuple<SDL_Renderer*, std::string, Uint32>, CachedText> g_texts;

// The texture returned stays the cache's: callers must not destroy it, and must copy it out before
// asking for another string, since that call may empty the cache. An empty string or a missing
// font gives a null texture, and nothing is stored.
CachedText TextTexture(SDL_Renderer* r, const std::string& s, Rgb color) {
  Uint32 key = (Uint32(color.r) << 16) | (Uint32(color.g) << 8) | color.b;
  auto k = std::make_tuple(r, s, key);
  auto it = g_texts.find(k);
  if (it != g_texts.end()) return it->second;
  // The whole cache goes at once when it has outgrown its limit. Edit fields and lists bring ever
  // new strings, so without this it would grow for as long as the host runs.
  if (g_texts.size() > 1024) {
    for (auto& [kk, t] : g_texts) SDL_DestroyTexture(t.texture);
    g_texts.clear();
  }
  CachedText out{nullptr, 0, 0};
  if (!Font() || s.empty()) return out;
  // FreeType gives these sizes in 26.6 fixed point, so the shift by 6 makes whole pixels: 832 is
  // 13. The descender is negative, so subtracting it adds the part below the baseline.
  int ascent = static_cast<int>(g_face->size->metrics.ascender >> 6);
  int height = static_cast<int>((g_face->size->metrics.ascender - g_face->size->metrics.descender) >> 6);
  // At least one pixel, as a texture cannot have a width of 0.
  int width = std::max(1, TextWidth(s));
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surf) return out;
  SDL_FillRect(surf, nullptr, 0);
  int pen = 0;
  for (unsigned char c : s) {
    // A non-zero result is an error: that character is left out and the pen stays where it is.
    if (FT_Load_Char(g_face, CodePoint(c), FT_LOAD_RENDER)) continue;
    FT_GlyphSlot g = g_face->glyph;
    for (unsigned y = 0; y < g->bitmap.rows; ++y)
      for (unsigned x = 0; x < g->bitmap.width; ++x) {
        // The glyph's bearings place its bitmap: bitmap_left from the pen, bitmap_top up from the
        // baseline, which lies `ascent` rows down. A glyph may reach outside the measured box, so
        // each pixel is checked before it is written.
        int px = pen + g->bitmap_left + static_cast<int>(x), py = ascent - g->bitmap_top + static_cast<int>(y);
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        Uint8 a = g->bitmap.buffer[y * static_cast<unsigned>(g->bitmap.pitch) + x];
        // The glyph's coverage becomes the alpha and the colour is the same throughout, so
        // blending smooths the edges over any background. The surface's pitch is in bytes, hence
        // the division by 4 for 32-bit pixels.
        static_cast<Uint32*>(surf->pixels)[py * surf->pitch / 4 + px] =
            (Uint32(a) << 24) | (Uint32(color.r) << 16) | (Uint32(color.g) << 8) | color.b;
      }
    pen += static_cast<int>(g->advance.x >> 6);
  }
  out.texture = SDL_CreateTextureFromSurface(r, surf);
  out.w = width;
  out.h = height;
  SDL_FreeSurface(surf);
  if (out.texture) SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
  g_texts[k] = out;
  return out;
}

// ---- drawing primitives

void Fill(SDL_Renderer* r, int x, int y, int w, int h, Rgb c) {
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
  SDL_Rect rect{x, y, w, h};
  SDL_RenderFillRect(r, &rect);
}

void Line(SDL_Renderer* r, int x1, int y1, int x2, int y2, Rgb c) {
  SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 255);
  SDL_RenderDrawLine(r, x1, y1, x2, y2);
}

// A raised (or, sunken, pressed-in) 3D edge.
void Edge(SDL_Renderer* r, int x, int y, int w, int h, bool sunken) {
  Rgb tl = sunken ? kShadow : kLight, br = sunken ? kLight : kDark;
  // SDL draws both end points of a line, so the last column is x + w - 1 and the edge stays inside
  // its rectangle.
  Line(r, x, y, x + w - 1, y, tl);
  Line(r, x, y, x, y + h - 1, tl);
  Line(r, x, y + h - 1, x + w - 1, y + h - 1, br);
  Line(r, x + w - 1, y, x + w - 1, y + h - 1, br);
  if (!sunken) {
    Line(r, x + 1, y + h - 2, x + w - 2, y + h - 2, kShadow);
    Line(r, x + w - 2, y + 1, x + w - 2, y + h - 2, kShadow);
  }
}

// Text at (x, y) as its top-left, or centred in a width when `centreW` > 0.
void Text(SDL_Renderer* r, const std::string& s, int x, int y, Rgb c, int centreW = 0, bool right = false) {
  CachedText t = TextTexture(r, s, c);
  if (!t.texture) return;
  // `right` counts only together with a width: a 30 pixel text in a width of 100 starts at x + 70
  // when right-aligned and at x + 35 when centred.
  if (centreW > 0) x += right ? centreW - t.w : (centreW - t.w) / 2;
  SDL_Rect to{x, y, t.w, t.h};
  SDL_RenderCopy(r, t.texture, nullptr, &to);
}

int TextHeight() { return UiTextHeight(); }

// ---- menus

struct MenuUi {
  HWND top = nullptr;
  bool open = false;
  bool system = false;
  int bar = -1;    // the popup open from the bar, -1 none
  int hover = -1;  // the highlighted item of the open popup
} g_menu;

struct BarItem {
  int x, w;
  std::string text;
};

// Worked out anew from the menu at each use, so drawing and mouse hits agree even after the
// program changes its menu. The text keeps its '&' for Mnemonic, while the width is that of the
// plain text plus 14 pixels, which centring splits into 7 on each side.
std::vector<BarItem> BarLayout(HWND top) {
  std::vector<BarItem> out;
  HMENU m = GetMenu(top);
  int x = 0;
  for (int i = 0; m && i < GetMenuItemCount(m); ++i) {
    char buf[256];
    GetMenuStringA(m, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
    std::string plain = Plain(buf);
    int w = TextWidth(plain) + 14;
    out.push_back(BarItem{x, w, buf});
    x += w;
  }
  return out;
}

// Null when no menu is open, when no bar item is picked, or when the picked item has no popup.
// PopupLayout takes null and gives no rows.
HMENU OpenPopup() {
  if (!g_menu.open) return nullptr;
  if (g_menu.system) return GetSystemMenu(g_menu.top, FALSE);
  return g_menu.bar >= 0 ? GetSubMenu(GetMenu(g_menu.top), g_menu.bar) : nullptr;
}

struct PopupRow {
  int y, h;
  UINT id;
  UINT state;
  std::string text, accel;
};

// Rows are placed from the popup's own top, beginning at 2 to clear the edge; callers add the
// strip and PopupX. What follows a tab in an item's text is its shortcut, drawn in a column of its
// own.
std::vector<PopupRow> PopupLayout(HMENU popup, int& width) {
  std::vector<PopupRow> rows;
  int y = 2;
  int textW = 0, accelW = 0;
  for (int i = 0; popup && i < GetMenuItemCount(popup); ++i) {
    UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
    char buf[256] = "";
    GetMenuStringA(popup, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
    std::string s = buf, accel;
    size_t tab = s.find('\t');
    if (tab != std::string::npos) {
      accel = s.substr(tab + 1);
      s = s.substr(0, tab);
    }
    int h = (state & MF_SEPARATOR) ? kSeparatorHeight : kRowHeight;
    rows.push_back(PopupRow{y, h, GetMenuItemID(popup, i), state, s, accel});
    textW = std::max(textW, TextWidth(Plain(s)));
    accelW = std::max(accelW, TextWidth(accel));
    y += h;
  }
  // 20 pixels on the left for the check mark, 12 on the right, and a gap of 20 before the
  // shortcuts if there are any: a text of 60 and a shortcut of 40 make 20 + 60 + 60 + 12 = 152,
  // the text alone 92.
  width = 20 + textW + (accelW ? accelW + 20 : 0) + 12;
  return rows;
}

int PopupX() {
  if (g_menu.system || g_menu.bar < 0) return 0;
  auto bar = BarLayout(g_menu.top);
  return g_menu.bar < static_cast<int>(bar.size()) ? bar[static_cast<size_t>(g_menu.bar)].x : 0;
}

// Whether a row can be highlighted or chosen. An item with a popup of its own is refused too, as
// just one level of popup is opened here.
bool Usable(const PopupRow& r) { return !(r.state & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP)); }

// The state is cleared before the redraw, so that the redraw no longer finds a menu to draw; the
// window is remembered first because clearing loses it.
void Close() {
  HWND top = g_menu.top;
  g_menu = MenuUi{};
  if (top) TheBackend().RedrawWindow(top);
}

void OpenBarPopup(int index) {
  HMENU bar = GetMenu(g_menu.top);
  g_menu.bar = index;
  // The highlight is an index into the old popup's rows and would point at an unrelated row of the
  // new one.
  g_menu.hover = -1;
  if (HMENU sub = GetSubMenu(bar, index)) InitMenuPopup(g_menu.top, sub, index, false);
}

void Choose(UINT id) {
  // Both are copied because Close resets g_menu. The menu is gone before the command is passed on,
  // so whatever the command opens does not find it still open.
  HWND top = g_menu.top;
  bool system = g_menu.system;
  Close();
  ChooseMenuItem(top, id, system, false);
}

void DrawMenus(HWND top, SDL_Renderer* r, int strip) {
  if (strip > 0) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    Fill(r, 0, 0, 10000, strip, kFace);
    for (size_t i = 0; i < BarLayout(top).size(); ++i) {
      BarItem b = BarLayout(top)[i];
      bool on = g_menu.open && g_menu.top == top && !g_menu.system && g_menu.bar == static_cast<int>(i);
      UINT state = GetMenuState(GetMenu(top), static_cast<UINT>(i), MF_BYPOSITION);
      if (on) Fill(r, b.x, 1, b.w, strip - 2, kSelect);
      Text(r, Plain(b.text), b.x, (strip - TextHeight()) / 2, on ? kWhite : (state & MF_GRAYED) ? kGreyText : kDark, b.w);
    }
  }
  if (!g_menu.open || g_menu.top != top) return;
  HMENU popup = OpenPopup();
  if (!popup) return;
  int width = 0;
  std::vector<PopupRow> rows = PopupLayout(popup, width);
  int x = PopupX(), y = strip;
  // The last row's bottom plus 2 for the lower edge: two rows of 17 start at 2 and 19, which makes
  // 19 + 17 + 2 = 38. A popup without rows is just its edges.
  int height = rows.empty() ? 4 : rows.back().y + rows.back().h + 2;
  Fill(r, x, y, width, height, kFace);
  Edge(r, x, y, width, height, false);
  for (size_t i = 0; i < rows.size(); ++i) {
    const PopupRow& row = rows[i];
    if (row.state & MF_SEPARATOR) {
      // A dark line with a light one right below looks like a groove; rows 3 and 4 are the middle
      // of the separator's 8.
      Line(r, x + 2, y + row.y + 3, x + width - 3, y + row.y + 3, kShadow);
      Line(r, x + 2, y + row.y + 4, x + width - 3, y + row.y + 4, kLight);
      continue;
    }
    bool hover = static_cast<int>(i) == g_menu.hover;
    if (hover) Fill(r, x + 3, y + row.y, width - 6, row.h, kSelect);
    Rgb c = (row.state & (MF_GRAYED | MF_DISABLED)) ? kGreyText : hover ? kWhite : kDark;
    int ty = y + row.y + (row.h - TextHeight()) / 2;
    if (row.state & MF_CHECKED) Text(r, "\xD7", x + 6, ty, c);  // a mark the font has in Latin-1
    Text(r, Plain(row.text), x + 20, ty, c);
    if (!row.accel.empty()) Text(r, row.accel, x, ty, c, width - 12, true);
  }
}

// ---- dialogs

void DrawControl(SDL_Renderer* r, HWND c, int ox, int oy) {
  auto w = FindWindowObject(c);
  if (!w || !(w->style & WS_VISIBLE)) return;
  RECT wr;
  GetWindowRect(c, &wr);
  int x = wr.left + ox, y = wr.top + oy, cw = wr.right - wr.left, ch = wr.bottom - wr.top;
  // A disabled dialog greys its controls too, even those that are enabled themselves.
  bool enabled = IsWindowEnabled(c) && IsWindowEnabled(GetParent(c));
  bool focus = GetFocus() == c;
  Rgb ink = enabled ? kDark : kGreyText;
  ControlState& s = StateOf(*w);
  std::string text = Plain(w->text);
  int th = TextHeight();
  switch (KindOf(*w)) {
    case ControlKind::Button: {
      int type = static_cast<int>(w->style & BS_TYPEMASK);
      if (type == BS_GROUPBOX) {
        // The frame begins half a text line down so that it runs through the caption's middle. The
        // fill then wipes the piece of frame behind the caption, so it must come after the edge
        // and before the text.
        Edge(r, x, y + th / 2, cw, ch - th / 2, true);
        int tw = TextWidth(text);
        Fill(r, x + 6, y, tw + 4, th, kFace);
        Text(r, text, x + 8, y, ink);
      } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) {
        Fill(r, x, y, cw, ch, kFace);
        // A plain push button with the focus gets the default button's black frame as well. The 3D
        // edge then moves in by one pixel to make room for it.
        bool def = type == BS_DEFPUSHBUTTON || (focus && type == BS_PUSHBUTTON);
        if (def) {
          SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
          SDL_Rect o{x, y, cw, ch};
          SDL_RenderDrawRect(r, &o);
          Edge(r, x + 1, y + 1, cw - 2, ch - 2, s.pushed);
        } else {
          Edge(r, x, y, cw, ch, s.pushed);
        }
        // The text of a pressed button moves one pixel right and down along with its face.
        Text(r, text, x + (s.pushed ? 1 : 0), y + (ch - th) / 2 + (s.pushed ? 1 : 0), ink, cw);
        if (focus) {
          SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
          SDL_Rect f{x + 4, y + 4, cw - 8, ch - 8};
          SDL_RenderDrawRect(r, &f);
        }
      } else {
        // Button types not handled above are drawn as a 13 pixel box with text beside it; those
        // that are not radio buttons get the check box's marks.
        bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        int bx = x, by = y + (ch - 13) / 2;
        Fill(r, bx, by, 13, 13, enabled ? kWhite : kFace);
        Edge(r, bx, by, 13, 13, true);
        if (s.check == BST_CHECKED) {
          if (radio) {
            Fill(r, bx + 4, by + 4, 5, 5, kDark);
          } else {
            // The tick is two strokes, down to the right and then up, drawn three times one pixel
            // lower each time to make it three pixels thick.
            for (int i = 0; i < 3; ++i) {
              Line(r, bx + 3, by + 5 + i, bx + 5, by + 7 + i, ink);
              Line(r, bx + 5, by + 7 + i, bx + 9, by + 3 + i, ink);
            }
          }
        } else if (s.check == BST_INDETERMINATE) {
          Fill(r, bx + 3, by + 3, 7, 7, kShadow);
        }
        Text(r, text, x + 17, y + (ch - th) / 2, ink);
        if (focus) {
          SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
          SDL_Rect f{x + 15, y + (ch - th) / 2 - 1, TextWidth(text) + 4, th + 2};
          SDL_RenderDrawRect(r, &f);
        }
      }
      break;
    }
    case ControlKind::Edit: {
      Fill(r, x, y, cw, ch, enabled && !(w->style & ES_READONLY) ? kWhite : kFace);
      Edge(r, x, y, cw, ch, true);
      // One star for each byte of the text, so the caret's index fits the stars as it fits the
      // text.
      std::string shown = (w->style & ES_PASSWORD) ? std::string(w->text.size(), '*') : w->text;
      Text(r, shown, x + 3, y + (ch - th) / 2, ink);
      if (focus) {
        // The caret stands after the width of the text before it. Its index is held to the text's
        // length, since substr with a longer count would hide a caret that lies past the end.
        int cx = x + 3 + TextWidth(shown.substr(0, std::min(s.caret, shown.size())));
        Line(r, cx, y + 3, cx, y + ch - 4, kDark);
      }
      break;
    }
    case ControlKind::Static: {
      DWORD type = w->style & SS_TYPEMASK;
      if (type == SS_ICON) {
        Fill(r, x, y, 32, 32, kSelect);
        Edge(r, x, y, 32, 32, false);
      } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
        Fill(r, x, y, cw, ch, type == SS_BLACKRECT ? kDark : type == SS_GRAYRECT ? kShadow : kWhite);
      } else if (type == SS_BLACKFRAME) {
        Edge(r, x, y, cw, ch, true);
      } else {
        // One line a row, word-wrapped at the control's width.
        int ly = y;
        // With SS_NOPREFIX an '&' is an ordinary character, so the raw text is used in place of
        // the plain one.
        for (const std::string& line : StaticTextLines((w->style & SS_NOPREFIX) ? w->text : text, cw, w->style)) {
          if (type == SS_CENTER) Text(r, line, x, ly, ink, cw);
          else if (type == SS_RIGHT) Text(r, line, x, ly, ink, cw, true);
          else Text(r, line, x, ly, ink);
          ly += th;
        }
      }
      break;
    }
    case ControlKind::ListBox: {
      Fill(r, x, y, cw, ch, kWhite);
      Edge(r, x, y, cw, ch, true);
      // Whole rows that fit between the 2 pixel borders, at least one. Drawing starts from the
      // first visible item, s.top, and stops at the list's end.
      int rows = std::max(1, (ch - 4) / kListRowHeight);
      for (int i = 0; i < rows && s.top + i < static_cast<int>(s.items.size()); ++i) {
        int idx = s.top + i;
        int ry = y + 2 + i * kListRowHeight;
        bool sel = idx == s.current;
        if (sel) Fill(r, x + 2, ry, cw - 4, kListRowHeight, kSelect);
        Text(r, s.items[static_cast<size_t>(idx)].text, x + 4, ry + (kListRowHeight - th) / 2, sel ? kWhite : ink);
      }
      break;
    }
    case ControlKind::ComboBox: {
      Fill(r, x, y, cw, ch, enabled ? kWhite : kFace);
      Edge(r, x, y, cw, ch, true);
      int bw = ch - 4;
      Fill(r, x + cw - bw - 2, y + 2, bw, ch - 4, kFace);
      Edge(r, x + cw - bw - 2, y + 2, bw, ch - 4, s.dropped);
      int ax = x + cw - bw - 2 + bw / 2, ay = y + ch / 2 - 2;
      // The arrow is four lines that shrink by a pixel at both ends: 7, 5, 3 and 1 pixels wide.
      for (int i = 0; i < 4; ++i) Line(r, ax - 3 + i, ay + i, ax + 3 - i, ay + i, ink);
      bool list = (w->style & 3) == CBS_DROPDOWNLIST;
      // A drop-down list has no edit field and so no caret; the highlighted text shows the focus
      // instead.
      if (focus && list) Fill(r, x + 3, y + 3, cw - bw - 8, ch - 6, kSelect);
      Text(r, w->text, x + 4, y + (ch - th) / 2, focus && list ? kWhite : ink);
      break;
    }
    default: break;
  }
}

// A dropped combo box's list goes over everything else of its dialog.
void DrawDroppedList(SDL_Renderer* r, HWND c, int ox, int oy) {
  auto w = FindWindowObject(c);
  if (!w || KindOf(*w) != ControlKind::ComboBox || !StateOf(*w).dropped) return;
  ControlState& s = StateOf(*w);
  RECT wr;
  GetWindowRect(c, &wr);
  int x = wr.left + ox, y = wr.bottom + oy, cw = wr.right - wr.left;
  int rows = std::max(1, s.listHeight / kListRowHeight);
  // The list is as tall as its items when they need less than the room it has: 3 items with room
  // for 8 show 3 rows. An empty list still gets the height of one.
  int shown = std::min(rows, static_cast<int>(s.items.size()));
  int h = std::max(1, shown) * kListRowHeight + 2;
  Fill(r, x, y, cw, h, kWhite);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_Rect o{x, y, cw, h};
  SDL_RenderDrawRect(r, &o);
  for (int i = 0; i < shown; ++i) {
    int idx = s.top + i;
    if (idx >= static_cast<int>(s.items.size())) break;
    int ry = y + 1 + i * kListRowHeight;
    bool sel = idx == s.current;
    if (sel) Fill(r, x + 1, ry, cw - 2, kListRowHeight, kSelect);
    Text(r, s.items[static_cast<size_t>(idx)].text, x + 3, ry + (kListRowHeight - TextHeight()) / 2, sel ? kWhite : kDark);
  }
}

// `d` must be a living window, as its object is used without a check; DrawUi passes handles it has
// just taken from the list of top-level windows.
void DrawDialog(SDL_Renderer* r, HWND d, int ox, int oy) {
  auto w = FindWindowObject(d);
  RECT wr;
  GetWindowRect(d, &wr);
  int x = wr.left + ox, y = wr.top + oy, ww = wr.right - wr.left, wh = wr.bottom - wr.top;
  Fill(r, x, y, ww, wh, kFace);
  Edge(r, x, y, ww, wh, false);
  RECT client = ClientScreenRect(*w);
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    bool active = GetActiveWindow() == d;
    // The title strip lies in the 19 pixels above the client area and is 18 high, which leaves one
    // pixel of face between them.
    int cx = client.left + ox, cy = client.top + oy - 19;
    Fill(r, cx, cy, client.right - client.left, 18, active ? kSelect : kShadow);
    Text(r, w->text, cx + 4, cy + (18 - TextHeight()) / 2, active ? kWhite : kFace);
  }
  for (HWND c : w->children) DrawControl(r, c, ox, oy);
  // A second pass, because a control made after the combo box would otherwise be painted over its
  // dropped list.
  for (HWND c : w->children) DrawDroppedList(r, c, ox, oy);
}

}  // namespace

int MenuBarHeight(HWND top) { return GetMenu(top) ? kBarHeight : 0; }

// Must answer true wherever DrawUi would draw something: on false the caller shows the picture
// alone and DrawUi is not called, so a new thing drawn there needs its case here.
bool DrawsUi(HWND top, int strip) {
  if (strip > 0 || (g_menu.open && g_menu.top == top) || (IsDialogWindow(top) && ViewHostOf(top) == top)) return true;
  for (HWND d : TopLevelWindows())
    if (d != top && IsDialogWindow(d) && IsWindowVisible(d) && ViewHostOf(d) == top) return true;
  return false;
}

void DrawUi(HWND top, SDL_Renderer* r, int strip, POINT origin) {
  // Dialogs that belong to this window, in the order they were made.
  int ox = -origin.x, oy = strip - origin.y;
  for (HWND d : TopLevelWindows()) {
    if (d == top || !IsDialogWindow(d) || !IsWindowVisible(d) || ViewHostOf(d) != top) continue;
    DrawDialog(r, d, ox, oy);
  }
  if (IsDialogWindow(top) && ViewHostOf(top) == top) {
    RECT wr;
    GetWindowRect(top, &wr);
    RECT cl = ClientScreenRect(*FindWindowObject(top));
    // A dialog with its own SDL window shows its client area only.
    (void)wr;
    int dx = -cl.left, dy = strip - cl.top;
    auto w = FindWindowObject(top);
    Fill(r, 0, strip, cl.right - cl.left, cl.bottom - cl.top, kFace);
    for (HWND c : w->children) DrawControl(r, c, dx, dy);
    for (HWND c : w->children) DrawDroppedList(r, c, dx, dy);
  }
  // The menus come last so that an open popup lies over the dialogs.
  DrawMenus(top, r, strip);
}

// True means the event is used up and the program must not see it. With no menu open, just a left
// press on the strip is taken; once one is open, all mouse events of its window are.
bool UiMouse(HWND top, int x, int y, int button, bool down, bool motion) {
  int strip = MenuBarHeight(top);
  bool mine = g_menu.open && g_menu.top == top;
  if (!mine && (y >= strip || !down || button != 0)) return false;
  if (!mine && y < strip) {
    auto bar = BarLayout(top);
    for (size_t i = 0; i < bar.size(); ++i)
      if (x >= bar[i].x && x < bar[i].x + bar[i].w) {
        g_menu = MenuUi{top, true, false, -1, -1};
        EnterMenu(top, false);
        HMENU m = GetMenu(top);
        UINT state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
        // A bar item without a popup is a command itself and is chosen at the press.
        if (!(state & MF_POPUP)) {
          Choose(GetMenuItemID(m, static_cast<int>(i)));
          return true;
        }
        OpenBarPopup(static_cast<int>(i));
        return true;
      }
    return true;  // the strip is not the program's
  }
  // The menu is open: the bar switches popups, the popup chooses, elsewhere closes.
  if (y < strip && !g_menu.system) {
    auto bar = BarLayout(top);
    for (size_t i = 0; i < bar.size(); ++i)
      if (x >= bar[i].x && x < bar[i].x + bar[i].w) {
        // With a menu open, moving along the bar switches popups without a press, while a press on
        // the item already open closes it.
        if (motion && static_cast<int>(i) != g_menu.bar) OpenBarPopup(static_cast<int>(i));
        if (down && button == 0) {
          if (static_cast<int>(i) == g_menu.bar) Close();
          else OpenBarPopup(static_cast<int>(i));
        }
        return true;
      }
  }
  int width = 0;
  // The same layout that draws the popup is used for the hit test, so a row is hit exactly where
  // it shows.
  std::vector<PopupRow> rows = PopupLayout(OpenPopup(), width);
  int px = PopupX();
  int hit = -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (x >= px && x < px + width && y >= strip + rows[i].y && y < strip + rows[i].y + rows[i].h) hit = static_cast<int>(i);
  if (motion) {
    g_menu.hover = hit >= 0 && Usable(rows[static_cast<size_t>(hit)]) ? hit : -1;
    return true;
  }
  // The choice falls on the release, so both a click on a row and a drag from the bar work. A
  // release elsewhere leaves the menu open, which lets the click that opened it end on the bar.
  if (!down) {
    if (hit >= 0 && Usable(rows[static_cast<size_t>(hit)])) Choose(rows[static_cast<size_t>(hit)].id);
    return true;
  }
  if (hit < 0) Close();
  return true;
}

bool UiKey(HWND top, SDL_Keycode key, bool down) {
  if (!g_menu.open || g_menu.top != top) return false;
  // Key releases are taken as well while the menu is open, so the program does not get the release
  // of a key whose press went to the menu.
  if (!down) return true;
  int width = 0;
  std::vector<PopupRow> rows = PopupLayout(OpenPopup(), width);
  auto step = [&](int dir) {
    int n = static_cast<int>(rows.size());
    for (int k = 1; k <= n; ++k) {
      // Goes round the rows until one is usable. Adding n * 4 keeps the sum positive before the
      // remainder: with 5 rows and no highlight, down gives (-1 + 1 + 20) % 5 = 0, the first, and
      // up gives (0 - 1 + 20) % 5 = 4, the last. With no rows the loop does not run, so there is
      // no division by 0.
      int i = ((g_menu.hover < 0 ? (dir > 0 ? -1 : 0) : g_menu.hover) + dir * k + n * 4) % n;
      if (Usable(rows[static_cast<size_t>(i)])) {
        g_menu.hover = i;
        return;
      }
    }
  };
  int barCount = static_cast<int>(BarLayout(top).size());
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_F10: Close(); break;
    case SDLK_DOWN: step(1); break;
    case SDLK_UP: step(-1); break;
    case SDLK_LEFT:
    case SDLK_RIGHT:
      // Left adds barCount - 1 rather than taking 1 away, which wraps without going negative: from
      // item 0 of 3 it is (0 + 2) % 3 = 2.
      if (!g_menu.system && barCount > 0) OpenBarPopup((g_menu.bar + (key == SDLK_RIGHT ? 1 : barCount - 1)) % barCount);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (g_menu.hover >= 0 && Usable(rows[static_cast<size_t>(g_menu.hover)])) Choose(rows[static_cast<size_t>(g_menu.hover)].id);
      break;
    default:
      if (key >= 32 && key < 127) {
        char c = static_cast<char>(std::tolower(static_cast<int>(key)));
        // Mnemonic gives lower case, hence the tolower above. A row without a mnemonic gives 0,
        // which no key in this range equals. The first usable match is chosen.
        for (const PopupRow& row : rows)
          if (Usable(row) && Mnemonic(row.text) == c) {
            Choose(row.id);
            return true;
          }
      }
      break;
  }
  return true;
}

void OpenMenu(HWND top, bool system, int key) {
  // Asked for again while a menu is open, it closes that one and opens nothing, so the same key
  // works as a switch.
  if (g_menu.open) {
    Close();
    return;
  }
  if (!system && !GetMenu(top)) return;
  g_menu = MenuUi{top, true, system, -1, -1};
  EnterMenu(top, system);
  if (system) {
    InitMenuPopup(top, GetSystemMenu(top, FALSE), 0, true);
  } else {
    // The first popup opens when no key is given or none matches. With "&File" and "&Edit" the key
    // 'E' opens number 1.
    int open = 0;
    auto bar = BarLayout(top);
    char want = static_cast<char>(std::tolower(key & 0xFF));
    for (size_t i = 0; key && i < bar.size(); ++i)
      if (Mnemonic(bar[i].text) == want) open = static_cast<int>(i);
    OpenBarPopup(open);
  }
  TheBackend().RedrawWindow(top);
}

HWND ViewHostOf(HWND top) {
  auto w = FindWindowObject(top);
  if (!w || !w->dialog) return top;
  // Goes up the owners, past other dialogs and hidden windows, to the first visible window that is
  // no dialog. A dialog without one is its own host and so gets a window of its own.
  for (HWND o = w->owner; o;) {
    auto ow = FindWindowObject(o);
    if (!ow) break;
    if (!ow->dialog && (ow->style & WS_VISIBLE)) return o;
    o = ow->owner;
  }
  return top;
}

}  // namespace host::sdl
