// The built-in control classes: BUTTON, EDIT, STATIC, LISTBOX and COMBOBOX, with the
// messages and notifications the programs use.
#include "kernel/Controls.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/winbase.h"
#include "kernel/Backend.h"
#include "kernel/Internal.h"

namespace host {
namespace {

// Packs the control's id into the low word and the notification code into the high word of wParam,
// with the control's handle in lParam. SendMessageA returns after the parent has handled it, so
// the handler runs in the middle of the calling method; callers therefore bring their state up to
// date before they notify. A control with no parent notifies nobody.
void Notify(HWND h, WORD code) {
  HWND parent = GetParent(h);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKELONG(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// Call this after the state has changed, because the redraw covers the whole root window and shows
// whatever the control holds at that moment.
void Changed(HWND h) {
  InvalidateRect(h, nullptr, TRUE);
  TheBackend().RedrawWindow(RootWindowOf(h));
}

LONG Style(HWND h) { return static_cast<LONG>(GetWindowLongA(h, GWL_STYLE)); }

// ---- buttons

int ButtonType(HWND h) { return Style(h) & BS_TYPEMASK; }
bool IsRadio(int t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// The controls of the group `h` is in: from the WS_GROUP at or before it to the next one.
std::vector<HWND> GroupOf(HWND h) {
  // Walks back from h to the nearest WS_GROUP control, or to the first child when there is none,
  // then forward until the next WS_GROUP. With children A(group) B C(group) D, the group of B is A
  // and B. The result is empty when h has no known parent, and includes h itself otherwise.
  std::vector<HWND> out;
  auto parent = FindWindowObject(GetParent(h));
  if (!parent) return out;
  const std::vector<HWND>& kids = parent->children;
  auto at = std::find(kids.begin(), kids.end(), h);
  if (at == kids.end()) return out;
  auto start = at;
  while (start != kids.begin() && !(Style(*start) & WS_GROUP)) --start;
  out.push_back(*start);
  for (auto it = start + 1; it != kids.end() && !(Style(*it) & WS_GROUP); ++it) out.push_back(*it);
  return out;
}

// The check state changes before BN_CLICKED goes out, so a handler that asks BM_GETCHECK sees the
// new value. BS_CHECKBOX, BS_3STATE and BS_RADIOBUTTON fall to the default case: they notify, and
// the program sets the mark itself.
void Click(HWND h, ControlState& s) {
  switch (ButtonType(h)) {
    case BS_AUTOCHECKBOX: s.check = s.check ? 0 : 1; break;
    // Steps through unchecked, checked and indeterminate: 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: s.check = (s.check + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
      // The other radio buttons are cleared with BM_SETCHECK, which redraws without notifying, so
      // the parent gets a single BN_CLICKED, from the button that was clicked.
      for (HWND o : GroupOf(h))
        if (o != h && IsRadio(ButtonType(o))) SendMessageA(o, BM_SETCHECK, BST_UNCHECKED, 0);
      s.check = 1;
      break;
    default: break;
  }
  Changed(h);
  Notify(h, BN_CLICKED);
}

// Mouse, space key and BM_CLICK all end in Click, which changes the mark and notifies. The pushed
// flag ties a press to its release: a button-up or key-up without an earlier press does nothing.
LRESULT CALLBACK ButtonProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = FindWindowObject(h);
  if (!w) return 0;
  ControlState& s = StateOf(*w);
  int type = ButtonType(h);
  switch (m) {
    // The dialog code steers the keyboard handling in Dialogs.cpp: PressDefault looks for the push
    // button bits, and IsDialogMessageA clicks a button reached by arrow key when it reports
    // DLGC_RADIOBUTTON.
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    case BM_GETCHECK: return s.check;
    case BM_SETCHECK:
      s.check = static_cast<int>(wp) & 3;
      Changed(h);
      return 0;
    case BM_GETSTATE: return s.check | (s.pushed ? BST_PUSHED : 0) | (GetFocus() == h ? BST_FOCUS : 0);
    case BM_SETSTATE:
      s.pushed = wp != 0;
      Changed(h);
      return 0;
    case BM_SETSTYLE:
      // Replaces the low 16 bits, where the button styles live, and keeps the WS_ bits in the high
      // half, such as WS_VISIBLE and WS_CHILD.
      w->style = (w->style & ~static_cast<DWORD>(0xFFFF)) | static_cast<DWORD>(wp & 0xFFFF);
      Changed(h);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(h)) Click(h, s);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      s.pushed = true;
      // The capture brings the button-up here even when the pointer has left the button, so that
      // the pushed state can be undone.
      SetCapture(h);
      SetFocus(h);
      Changed(h);
      return 0;
    case WM_LBUTTONUP: {
      if (!s.pushed) return 0;
      // Cleared before Click, so a handler of BN_CLICKED that asks for BM_GETSTATE no longer sees
      // the button as pushed.
      s.pushed = false;
      ReleaseCapture();
      RECT c;
      GetClientRect(h, &c);
      // The coordinates are signed: with the mouse captured, a release left of or above the button
      // gives negative values, which an unsigned word would turn into large positive ones.
      POINT p{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      // A release outside the client area cancels the click and just redraws the button as not
      // pushed.
      if (PtInRect(&c, p)) Click(h, s);
      else Changed(h);
      return 0;
    }
    case WM_KEYDOWN:
      if (wp == VK_SPACE && type != BS_GROUPBOX) {
        s.pushed = true;
        Changed(h);
      }
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && s.pushed) {
        s.pushed = false;
        Click(h, s);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Changed(h);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, m, wp, lp);
      Changed(h);
      return r;
    }
    default: return DefWindowProcA(h, m, wp, lp);
  }
}

// ---- edits

void EditChanged(HWND h) {
  // Sends both change notifications after the text is final. WM_SETTEXT comes through here too, so
  // a handler of EN_CHANGE that sets the text again re-enters EditProc and needs its own guard.
  Changed(h);
  Notify(h, EN_UPDATE);
  Notify(h, EN_CHANGE);
}

// The text lives in the window object and the caret in the control state, as a byte offset between
// 0 and the text's length. There is no selected range: typing and EM_REPLACESEL insert at the
// caret.
LRESULT CALLBACK EditProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = FindWindowObject(h);
  if (!w) return 0;
  ControlState& s = StateOf(*w);
  LONG style = Style(h);
  switch (m) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // A multiline edit with ES_WANTRETURN claims all keys, which keeps IsDialogMessageA from
      // turning Enter into a press of the default button.
      if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      DefWindowProcA(h, m, wp, lp);
      // The default procedure stores the text first; it is then cut to the limit, and the caret
      // goes to the end of what is left.
      if (w->text.size() > s.limit) w->text.resize(s.limit);
      s.caret = w->text.size();
      EditChanged(h);
      return TRUE;
    }
    case WM_CHAR: {
      if (style & ES_READONLY) return 0;
      int c = static_cast<int>(wp & 0xFF);
      // Backspace removes the byte before the caret and is handled ahead of the filters below,
      // since character 8 would be dropped there as a control character.
      if (c == 8) {
        if (s.caret > 0) {
          w->text.erase(s.caret - 1, 1);
          --s.caret;
          EditChanged(h);
        }
        return 0;
      }
      char add[2];
      size_t n = 0;
      if (c == 13) {
        // Enter adds a CR LF pair, which counts as two bytes against the limit. A single-line edit
        // ignores it.
        if (!(style & ES_MULTILINE)) return 0;
        add[n++] = '\r';
        add[n++] = '\n';
      } else if (c >= 32) {
        if ((style & ES_NUMBER) && !std::isdigit(c)) {
          MessageBeep(0);
          return 0;
        }
        if (style & ES_UPPERCASE) c = std::toupper(c);
        if (style & ES_LOWERCASE) c = std::tolower(c);
        add[n++] = static_cast<char>(c);
      } else {
        return 0;
      }
      // The addition is refused as a whole when it does not fit. With 29999 bytes and a limit of
      // 30000, a letter still goes in, but Enter needs two bytes and sends EN_MAXTEXT instead.
      if (w->text.size() + n > s.limit) {
        Notify(h, EN_MAXTEXT);
        return 0;
      }
      size_t at = std::min(s.caret, w->text.size());
      for (size_t i = 0; i < n; ++i) w->text.insert(at + i, 1, add[i]);
      s.caret = at + n;
      EditChanged(h);
      return 0;
    }
    case WM_KEYDOWN:
      switch (wp) {
        case VK_LEFT: if (s.caret) --s.caret; break;
        case VK_RIGHT: s.caret = std::min(s.caret + 1, w->text.size()); break;
        case VK_HOME: s.caret = 0; break;
        case VK_END: s.caret = w->text.size(); break;
        case VK_DELETE:
          if (!(style & ES_READONLY) && s.caret < w->text.size()) {
            w->text.erase(s.caret, 1);
            EditChanged(h);
          }
          break;
        default: return 0;
      }
      Changed(h);
      return 0;
    // Zero restores the default of 30000. Text that is already longer stays as it is until the
    // next change that checks the limit.
    case EM_LIMITTEXT: s.limit = wp ? static_cast<size_t>(wp) : 30000; return 0;
    case EM_GETSEL: {
      // The start and end reported are both the caret, which callers read as an empty selection.
      DWORD c = static_cast<DWORD>(s.caret);
      if (wp) *reinterpret_cast<DWORD*>(wp) = c;
      if (lp) *reinterpret_cast<DWORD*>(lp) = c;
      return MAKELONG(c, c);
    }
    case EM_SETSEL: {
      // Only the end of the range is used, as the new caret. A negative end or one past the text
      // means the end of the text, so the common call with 0 and -1 puts the caret after the last
      // character.
      LONG end = static_cast<LONG>(lp);
      s.caret = end < 0 || static_cast<size_t>(end) > w->text.size() ? w->text.size() : static_cast<size_t>(end);
      Changed(h);
      return 0;
    }
    case EM_REPLACESEL: {
      std::string add = lp ? reinterpret_cast<const char*>(lp) : "";
      size_t at = std::min(s.caret, w->text.size());
      w->text.insert(w->text.begin() + static_cast<ptrdiff_t>(at), add.begin(), add.end());
      s.caret = at + add.size();
      if (w->text.size() > s.limit) w->text.resize(s.limit);
      // The cut to the limit can leave the caret past the end. With limit 3, text "ab" and caret
      // 2, inserting "cde" sets the caret to 5; the text becomes "abc" and the caret is brought
      // back to 3.
      s.caret = std::min(s.caret, w->text.size());
      EditChanged(h);
      return 0;
    }
    case EM_SETREADONLY:
      // The style bit stops typing and the Delete key. WM_SETTEXT and EM_REPLACESEL do not test
      // it, so the program can still change a read-only field.
      w->style = wp ? (w->style | ES_READONLY) : (w->style & ~static_cast<DWORD>(ES_READONLY));
      Changed(h);
      return TRUE;
    case WM_LBUTTONDOWN:
      SetFocus(h);
      s.caret = w->text.size();
      return 0;
    case WM_SETFOCUS:
      Changed(h);
      Notify(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Changed(h);
      Notify(h, EN_KILLFOCUS);
      return 0;
    default: return DefWindowProcA(h, m, wp, lp);
  }
}

// ---- statics

LRESULT CALLBACK StaticProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = FindWindowObject(h);
  if (!w) return 0;
  ControlState& s = StateOf(*w);
  switch (m) {
    case STM_SETICON: {
      // The previous icon goes back to the caller and is not destroyed here.
      HICON old = s.icon;
      s.icon = reinterpret_cast<HICON>(wp);
      Changed(h);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return reinterpret_cast<LRESULT>(s.icon);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, m, wp, lp);
      Changed(h);
      return r;
    }
    default: return DefWindowProcA(h, m, wp, lp);
  }
}

// ---- list and combo boxes: the same item list

int Count(const ControlState& s) { return static_cast<int>(s.items.size()); }

// Returns the index the item ended up at. In sorted mode `at` is ignored and the item goes after
// those that compare equal without case: "apple" put into "Apple", "Pear" lands at 1. Otherwise an
// index out of range, such as -1, appends.
int Insert(ControlState& s, int at, const char* text, bool sorted) {
  ControlItem item{text ? text : "", 0};
  if (sorted) {
    at = 0;
    while (at < Count(s) && ToLower(s.items[static_cast<size_t>(at)].text) <= ToLower(item.text)) ++at;
  } else if (at < 0 || at > Count(s)) {
    at = Count(s);
  }
  s.items.insert(s.items.begin() + at, item);
  // Keeps the selection on the same item when the new one goes in at or before it: with current 1
  // and an insert at 1, current becomes 2. With nothing selected, -1 stays below every valid
  // index.
  if (s.current >= at) ++s.current;
  return at;
}

// The search ignores case, starts after `after`, wraps round, and tests `after` itself last. In
// "Ada", "Bob", "Abe", looking for the prefix "a" after 0 gives 2, and after 2 it gives 0.
int Find(const ControlState& s, int after, const char* text, bool exact) {
  if (!text || s.items.empty()) return -1;
  std::string want = ToLower(text);
  int n = Count(s);
  for (int k = 1; k <= n; ++k) {
    int i = (after + k) % n;
    // An `after` outside the list, such as the usual -1, searches from the first item to the last.
    if (after < 0 || after >= n) i = k - 1;
    std::string have = ToLower(s.items[static_cast<size_t>(i)].text);
    if (exact ? have == want : have.rfind(want, 0) == 0) return i;
  }
  return -1;
}

// Messages list and combo boxes share, by their list-box numbers; -2 when not one.
LRESULT ListMessage(HWND h, ControlState& s, UINT lbMsg, WPARAM wp, LPARAM lp, bool sorted) {
  // lParam is read as text here, but whether it is text, an output buffer or item data depends on
  // the message, so `text` may be used just in the cases that take a string.
  const char* text = reinterpret_cast<const char*>(lp);
  int i = static_cast<int>(static_cast<INT_PTR>(wp));
  bool valid = i >= 0 && i < Count(s);
  switch (lbMsg) {
    case LB_ADDSTRING: return Insert(s, -1, text, sorted);
    // Inserting at a given index ignores the sort style, so a sorted list can be put out of order
    // this way.
    case LB_INSERTSTRING: return Insert(s, i, text, false);
    case LB_DELETESTRING:
      if (!valid) return LB_ERR;
      s.items.erase(s.items.begin() + i);
      // The selection is dropped if its item goes, and moves down by one if an earlier item goes.
      // With current 3, deleting 1 leaves current 2, the same item.
      if (s.current == i) s.current = -1;
      else if (s.current > i) --s.current;
      return Count(s);
    case LB_RESETCONTENT:
      s.items.clear();
      s.current = -1;
      s.top = 0;
      return 0;
    case LB_SETCURSEL:
      // An invalid index, including -1, clears the selection and gives LB_ERR, so that result is
      // normal when a program deselects on purpose.
      s.current = valid ? i : -1;
      return valid ? i : LB_ERR;
    case LB_GETCURSEL: return s.current >= 0 ? s.current : LB_ERR;
    case LB_GETTEXT:
      if (!valid || !lp) return LB_ERR;
      // The caller's buffer must have room for the text and its terminator; LB_GETTEXTLEN gives
      // the length without the terminator.
      std::strcpy(reinterpret_cast<char*>(lp), s.items[static_cast<size_t>(i)].text.c_str());
      return static_cast<LRESULT>(s.items[static_cast<size_t>(i)].text.size());
    case LB_GETTEXTLEN: return valid ? static_cast<LRESULT>(s.items[static_cast<size_t>(i)].text.size()) : LB_ERR;
    case LB_GETCOUNT: return Count(s);
    case LB_GETITEMDATA: return valid ? s.items[static_cast<size_t>(i)].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid) return LB_ERR;
      s.items[static_cast<size_t>(i)].data = lp;
      return 0;
    case LB_FINDSTRING: return Find(s, i, text, false);
    case LB_FINDSTRINGEXACT: return Find(s, i, text, true);
    case LB_SELECTSTRING: {
      int f = Find(s, i, text, false);
      if (f >= 0) s.current = f;
      return f;
    }
    default: (void)h; return -2;
  }
}

// Scrolls by as little as needed to show the current item. A client height of 60 holds 60 / 13 = 4
// rows, so with top 0 and current 6 the new top is 3, showing items 3 to 6. The final clamp stops
// the list from scrolling past its last full page.
void KeepVisible(HWND h, ControlState& s) {
  RECT c;
  GetClientRect(h, &c);
  int rows = std::max(1, static_cast<int>(c.bottom) / kListRowHeight);
  if (s.current >= 0 && s.current < s.top) s.top = s.current;
  if (s.current >= s.top + rows) s.top = s.current - rows + 1;
  s.top = std::clamp(s.top, 0, std::max(0, Count(s) - rows));
}

// Messages from the program change the selection silently; clicks and keys send LBN_SELCHANGE, and
// just when LBS_NOTIFY is set.
LRESULT CALLBACK ListBoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = FindWindowObject(h);
  if (!w) return 0;
  ControlState& s = StateOf(*w);
  LONG style = Style(h);
  bool notify = (style & LBS_NOTIFY) != 0;
  if (m >= LB_ADDSTRING && m <= LB_FINDSTRINGEXACT) {
    LRESULT r = ListMessage(h, s, m, wp, lp, (style & LBS_SORT) != 0);
    if (r != -2) {
      if (m == LB_SETCURSEL || m == LB_SELECTSTRING) KeepVisible(h, s);
      if (m == LB_SETTOPINDEX) s.top = std::clamp(static_cast<int>(wp), 0, std::max(0, Count(s) - 1));
      Changed(h);
      return r;
    }
    // The scroll and selection queries a combo box does not share are answered here, after
    // ListMessage has passed on them.
    if (m == LB_SETTOPINDEX) {
      s.top = std::clamp(static_cast<int>(wp), 0, std::max(0, Count(s) - 1));
      Changed(h);
      return 0;
    }
    if (m == LB_GETTOPINDEX) return s.top;
    if (m == LB_GETSEL) return static_cast<int>(wp) == s.current && s.current >= 0;
    if (m == LB_SETSEL) {
      int i = static_cast<int>(static_cast<INT_PTR>(lp));
      if (wp) s.current = (i >= 0 && i < Count(s)) ? i : s.current;
      else if (i == s.current || i == -1) s.current = -1;
      Changed(h);
      return 0;
    }
    return LB_ERR;
  }
  switch (m) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      // Rows are counted from the first visible one: with top 5, a click at y 30 is 30 / 13 = 2
      // rows down, item 7.
      int row = s.top + static_cast<SHORT>(HIWORD(lp)) / kListRowHeight;
      if (row < 0 || row >= Count(s)) return 0;
      bool changed = row != s.current;
      s.current = row;
      Changed(h);
      if (changed && notify) Notify(h, LBN_SELCHANGE);
      if (m == WM_LBUTTONDBLCLK && notify) Notify(h, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      int n = Count(s);
      if (!n) return 0;
      int to = s.current;
      switch (wp) {
        // With nothing selected current is -1, and both Up and Down then pick item 0.
        case VK_UP: to = std::max(0, s.current - 1); break;
        case VK_DOWN: to = std::min(n - 1, s.current + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        default: return 0;
      }
      if (to != s.current) {
        s.current = to;
        KeepVisible(h, s);
        Changed(h);
        if (notify) Notify(h, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS:
      Changed(h);
      if (notify) Notify(h, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Changed(h);
      if (notify) Notify(h, LBN_KILLFOCUS);
      return 0;
    default: return DefWindowProcA(h, m, wp, lp);
  }
}

// Gives the list-box number of a combo message so that ListMessage can serve both classes. Zero
// means the message is not a list operation and ComboBoxProc must handle it itself.
UINT ComboToList(UINT m) {
  switch (m) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_SETCURSEL: return LB_SETCURSEL;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_SELECTSTRING: return LB_SELECTSTRING;
    default: return 0;
  }
}

bool HasEdit(LONG style) { return (style & 3) != CBS_DROPDOWNLIST; }

// Copies the current item's text into the window text, which is what a combo box shows while
// closed; without a selection the text becomes empty.
void ShowSelection(Window& w, ControlState& s) {
  w.text = s.current >= 0 && s.current < Count(s) ? s.items[static_cast<size_t>(s.current)].text : "";
}

void Drop(HWND h, ControlState& s, bool drop) {
  // Asking for the present state does nothing, so CBN_DROPDOWN and CBN_CLOSEUP are not repeated.
  if (s.dropped == drop) return;
  s.dropped = drop;
  if (drop) {
    Notify(h, CBN_DROPDOWN);
    // While the list is open the capture brings in clicks below the control's own client area,
    // which is where the list lies.
    SetCapture(h);
  } else {
    if (GetCapture() == h) ReleaseCapture();
    Notify(h, CBN_CLOSEUP);
  }
  Changed(h);
}

// The path for choices made by the user. The text is updated before CBN_SELCHANGE goes out, so a
// handler that reads the window text gets the new item. CB_SETCURSEL bypasses this and does not
// notify.
void ComboSelect(HWND h, Window& w, ControlState& s, int to) {
  if (to == s.current) return;
  s.current = to;
  ShowSelection(w, s);
  Changed(h);
  Notify(h, CBN_SELCHANGE);
}

LRESULT CALLBACK ComboBoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  auto w = FindWindowObject(h);
  if (!w) return 0;
  ControlState& s = StateOf(*w);
  LONG style = Style(h);
  if (UINT lb = ComboToList(m)) {
    LRESULT r = ListMessage(h, s, lb, wp, lp, (style & CBS_SORT) != 0);
    // The text follows the selection for messages that set or drop it. Adding an item leaves the
    // shown text alone. LB_ERR and CB_ERR are both -1, so the list result can be returned
    // unchanged.
    if (m == CB_SETCURSEL || m == CB_SELECTSTRING || m == CB_RESETCONTENT ||
        (m == CB_DELETESTRING && s.current < 0))
      ShowSelection(*w, s);
    Changed(h);
    return r;
  }
  switch (m) {
    case CB_SHOWDROPDOWN: Drop(h, s, wp != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped;
    case CB_LIMITTEXT: s.limit = wp ? static_cast<size_t>(wp) : 30000; return TRUE;
    // With the list open it claims all keys, so that Enter and Esc reach the WM_KEYDOWN case below
    // and close the list instead of the dialog.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN: {
      POINT p{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
      RECT c;
      GetClientRect(h, &c);
      if (!s.dropped) {
        if (!PtInRect(&c, p)) return 0;
        SetFocus(h);
        Drop(h, s, true);
        return 0;
      }
      // The open list starts at the bottom of the client area and is listHeight pixels high. With
      // a client height of 20, a click at y 50 is (50 - 20) / 13 = 2 rows below the first visible
      // item. A click elsewhere closes the list and keeps the selection.
      if (p.x >= 0 && p.x < c.right && p.y >= c.bottom && p.y < c.bottom + s.listHeight) {
        int row = s.top + (p.y - c.bottom) / kListRowHeight;
        if (row >= 0 && row < Count(s)) ComboSelect(h, *w, s, row);
        Notify(h, CBN_SELENDOK);
      } else {
        Notify(h, CBN_SELENDCANCEL);
      }
      Drop(h, s, false);
      return 0;
    }
    case WM_KEYDOWN: {
      int n = Count(s);
      if (wp == VK_F4 || (wp == VK_DOWN && (GetKeyState(VK_MENU) & 0x8000))) {
        Drop(h, s, !s.dropped);
        return 0;
      }
      if (s.dropped && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        Notify(h, wp == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
        Drop(h, s, false);
        return 0;
      }
      if (!n) return 0;
      if (wp == VK_UP) ComboSelect(h, *w, s, std::max(0, s.current - 1));
      if (wp == VK_DOWN) ComboSelect(h, *w, s, std::min(n - 1, s.current + 1));
      if (wp == VK_HOME) ComboSelect(h, *w, s, 0);
      if (wp == VK_END) ComboSelect(h, *w, s, n - 1);
      return 0;
    }
    case WM_CHAR: {
      int c = static_cast<int>(wp & 0xFF);
      if (HasEdit(style)) {
        if (c == 8 && !w->text.empty()) w->text.pop_back();
        else if (c >= 32 && w->text.size() < s.limit) w->text += static_cast<char>(c);
        else return 0;
        Changed(h);
        Notify(h, CBN_EDITCHANGE);
        return 0;
      }
      char key[2] = {static_cast<char>(c), 0};
      // The search starts after the current item, so pressing the same letter again moves on to
      // the next item that begins with it.
      int f = Find(s, s.current, key, false);
      if (f >= 0) ComboSelect(h, *w, s, f);
      return 0;
    }
    case WM_SETFOCUS:
      Changed(h);
      Notify(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Closing the list here also releases the capture before CBN_KILLFOCUS is sent.
      if (s.dropped) Drop(h, s, false);
      Changed(h);
      Notify(h, CBN_KILLFOCUS);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, m, wp, lp);
      Changed(h);
      return r;
    }
    default: return DefWindowProcA(h, m, wp, lp);
  }
}

void Register(const char* name, WNDPROC proc, UINT style) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  // The class gets the arrow cursor, and its name is what KindOf later compares to tell the
  // controls apart.
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
}

}  // namespace

// Goes by the name of the window's class without regard to case, so a class a program registers
// under its own name counts as Other, whatever it does.
ControlKind KindOf(const Window& w) {
  if (!w.cls) return ControlKind::Other;
  const std::string& n = w.cls->name;
  if (EqualsNoCase(n, "BUTTON")) return ControlKind::Button;
  if (EqualsNoCase(n, "EDIT")) return ControlKind::Edit;
  if (EqualsNoCase(n, "STATIC")) return ControlKind::Static;
  if (EqualsNoCase(n, "LISTBOX")) return ControlKind::ListBox;
  if (EqualsNoCase(n, "COMBOBOX")) return ControlKind::ComboBox;
  return ControlKind::Other;
}

// Creates the state on first use and fixes its kind then. The window object owns it, so the
// reference must not be kept longer than the window object.
ControlState& StateOf(Window& w) {
  if (!w.control) {
    w.control = std::make_shared<ControlState>();
    w.control->kind = KindOf(w);
  }
  return *w.control;
}

void RegisterDialogClass();

void RegisterControlClasses() {
  Register("BUTTON", ButtonProc, 0);
  Register("EDIT", EditProc, 0);
  Register("STATIC", StaticProc, 0);
  // CS_DBLCLKS makes the system send WM_LBUTTONDBLCLK, which LBN_DBLCLK depends on. The other
  // controls go without it, so a fast second click on a button arrives as an ordinary press.
  Register("LISTBOX", ListBoxProc, CS_DBLCLKS);
  Register("COMBOBOX", ComboBoxProc, 0);
  RegisterDialogClass();
}

}  // namespace host
