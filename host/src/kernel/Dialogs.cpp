// Dialogs from the program's templates: modal and modeless, the default dialog
// procedure, keyboard navigation, the item helpers and the scripted dialog actions.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/resources.h"
#include "host/winbase.h"
#include "host/wingdi.h"
#include "kernel/Backend.h"
#include "kernel/Controls.h"
#include "kernel/Internal.h"
#include "kernel/TextDialog.h"
#include "kernel/WindowInput.h"

namespace host {
namespace {

// The standard class name of dialog windows; RegisterDialogClass must have run before
// CreateFromTemplate uses it.
const char* const kDialogClass = "#32770";

// A name made with MAKEINTRESOURCE is matched against the ids of templates that have no name; a
// string is compared without case against the named ones. The result points into the program's
// resource table, so nobody frees it.
const DialogResource* FindTemplate(LPCSTR name) {
  const ProgramResources* r = ProgramResourceTables();
  if (!r || !name) return nullptr;
  for (size_t i = 0; i < r->dialogCount; ++i) {
    const DialogResource& d = r->dialogs[i];
    bool match = IS_INTRESOURCE(name) ? (!d.name && d.id == static_cast<UINT>(reinterpret_cast<uintptr_t>(name)))
                                      : (d.name && EqualsNoCase(d.name, name));
    if (match) return &d;
  }
  return nullptr;
}

// Null for a window that is gone or is not a dialog, so callers must test it. The pointer is
// borrowed from the window object and must not be kept.
DialogState* StateOfDialog(HWND h) {
  auto w = FindWindowObject(h);
  return w && w->dialog ? w->dialog.get() : nullptr;
}

// Converts both edges rather than position and size, so neighbours that touch in dialog units also
// touch in pixels. With base units 6 by 13, x 10 and width 50 give 10 * 6 / 4 = 15 and 60 * 6 / 4
// = 90.
RECT Units(const DialogState& s, int x, int y, int cx, int cy) {
  return RECT{x * s.baseX / 4, y * s.baseY / 8, (x + cx) * s.baseX / 4, (y + cy) * s.baseY / 8};
}

bool IsTabStop(HWND c) {
  LONG_PTR style = GetWindowLongA(c, GWL_STYLE);
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Takes the direct children in their creation order, so the order of the controls in the template
// decides where the focus starts.
HWND FirstTabStop(HWND dlg) {
  auto w = FindWindowObject(dlg);
  if (!w) return nullptr;
  for (HWND c : w->children)
    if (IsTabStop(c)) return c;
  return nullptr;
}

// Builds the window hidden, attaches state and procedure, makes the font and controls, and then
// sends WM_INITDIALOG, so the program's handler finds a complete dialog. Returns null when the
// window cannot be made or the handler destroyed it. A modal dialog is left hidden for RunModal to
// show.
HWND CreateFromTemplate(HINSTANCE instance, const DialogResource& t, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal) {
  auto state = std::make_shared<DialogState>();
  state->modal = modal;
  // The default base units, 6 by 13, belong to 8 points and are scaled for other sizes in whole
  // numbers: 10 points give 60 / 8 = 7 across and 130 / 8 = 16 down.
  if (t.pointSize && t.pointSize != 8) {
    state->baseX = 6 * t.pointSize / 8;
    state->baseY = 13 * t.pointSize / 8;
  }
  // WS_VISIBLE is held back so the dialog does not appear before its controls exist; the
  // template's own style is looked at again at the end.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (!(style & WS_CHILD)) style |= WS_POPUP;
  // The template's size is the client area's; its position is the window's corner.
  RECT r = Units(*state, 0, 0, t.cx, t.cy);
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  RECT at = Units(*state, t.x, t.y, 0, 0);
  // Joins the converted position with the size that now includes frame and caption.
  // AdjustWindowRectEx moves the left and top edges, so just its width and height are taken.
  r = RECT{at.left, at.top, at.left + (r.right - r.left), at.top + (r.bottom - r.top)};
  SIZE desk = DesktopSize();
  if (t.style & DS_CENTER) {
    // Centres on the owner window, or on the desktop when there is no owner.
    RECT around{0, 0, desk.cx, desk.cy};
    if (owner) GetWindowRect(owner, &around);
    OffsetRect(&r, (around.left + around.right - (r.right - r.left)) / 2 - r.left,
               (around.top + around.bottom - (r.bottom - r.top)) / 2 - r.top);
  } else if (owner && !(t.style & DS_ABSALIGN)) {
    // Without DS_ABSALIGN the template's position counts from the corner of the owner's client
    // area.
    POINT o{0, 0};
    ClientToScreen(owner, &o);
    OffsetRect(&r, o.x, o.y);
  }
  // Keep it on the desktop, as Windows does.
  if (r.right > desk.cx) OffsetRect(&r, desk.cx - r.right, 0);
  if (r.bottom > desk.cy) OffsetRect(&r, 0, desk.cy - r.bottom);
  // Left and top come last, so a dialog larger than the desktop overflows at the right and bottom
  // and keeps its caption corner in view.
  if (r.left < 0) OffsetRect(&r, -r.left, 0);
  if (r.top < 0) OffsetRect(&r, 0, -r.top);

  HWND h = CreateWindowExA(exStyle, kDialogClass, t.caption ? t.caption : "", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, owner, nullptr, instance, nullptr);
  if (!h) return nullptr;
  auto w = FindWindowObject(h);
  // State and procedure are attached once the window exists, so messages sent during its creation
  // find neither; this is why DefDlgProcA copes with both being absent.
  w->dialog = state;
  SetWindowLongA(h, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (t.fontName) {
    int points = t.pointSize ? t.pointSize : 8;
    // Points become pixels at 96 dots per inch, rounded: 8 points give (768 + 36) / 72 = 11. The
    // negative height asks for the character height without internal leading.
    state->font = CreateFontA(-((points * 96 + 36) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                              t.fontName);
    w->font = state->font;
  }
  for (size_t i = 0; i < t.controlCount; ++i) {
    const DialogControlResource& c = t.controls[i];
    RECT cr = Units(*state, c.x, c.y, c.cx, c.cy);
    bool combo = EqualsNoCase(c.className, "COMBOBOX");
    int height = cr.bottom - cr.top;
    bool icon = EqualsNoCase(c.className, "STATIC") && (c.style & SS_TYPEMASK) == SS_ICON;
    // A combo box is created at its closed height, because the height in a template includes the
    // open list. An icon control gets no caption, since its text names the icon.
    HWND ch = CreateWindowExA(c.exStyle, c.className, icon ? "" : c.text, c.style | WS_CHILD | WS_VISIBLE, cr.left,
                              cr.top, cr.right - cr.left, combo ? kComboClosedHeight : height, h,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
    if (!ch) {
      std::fprintf(stderr, "host: dialog control %d of class %s could not be made\n", c.id, c.className);
      // A control that cannot be made is reported and skipped, and the dialog opens without it;
      // GetDlgItem then returns null for its id.
      continue;
    }
    if (state->font) SendMessageA(ch, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    if (auto cw = FindWindowObject(ch)) {
      // The rest of the template height becomes the list, but at least three rows. A height of 97
      // pixels leaves 97 - 20 = 77, while a height of 30 gives the minimum of 39.
      if (combo) StateOf(*cw).listHeight = std::max(height - kComboClosedHeight, 3 * kListRowHeight);
      if (icon && c.text) {
        // A text such as "#101" means the icon with id 101; other text is the icon's name.
        HICON ic = LoadIconA(instance, c.text[0] == '#' ? MAKEINTRESOURCE(std::atoi(c.text + 1)) : c.text);
        SendMessageA(ch, STM_SETICON, reinterpret_cast<WPARAM>(ic), 0);
      }
    }
  }
  // The first BS_DEFPUSHBUTTON among the children becomes the default. This comes before
  // WM_INITDIALOG, so the handler can still replace it with DM_SETDEFID.
  if (!state->defId) {
    for (HWND c : w->children)
      if (KindOf(*FindWindowObject(c)) == ControlKind::Button && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        state->defId = GetDlgCtrlID(c);
        break;
      }
  }
  // The focus goes to the first tab stop (when WM_INITDIALOG answers TRUE) once the
  // dialog is shown and active.
  HWND first = FirstTabStop(h);
  if (SendMessageA(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(h)) {
    if (first) state->savedFocus = first;
  } else if (HWND f = GetFocus(); f && IsChild(h, f)) {
    state->savedFocus = f;
  }
  // The handler may have destroyed the dialog while it was being initialised.
  if (!IsWindow(h)) return nullptr;
  // A modeless dialog appears here if its template asks for it, unless the handler has already
  // called EndDialog.
  if ((t.style & WS_VISIBLE) && !modal && !state->ended) ShowWindow(h, SW_SHOWNORMAL);
  return h;
}

// Raises the owner to its root window, so that a program may pass a child control and the whole
// window is still what gets disabled.
HWND TemplateOwner(HWND owner) { return owner ? RootWindowOf(owner) : nullptr; }

// Enter presses the push button that has the focus; otherwise the dialog's default id, and IDOK if
// the dialog reports none. A disabled button swallows the key. With no such button the command is
// still sent, with a null handle, so dialogs without an OK button can react to Enter.
void PressDefault(HWND dlg, HWND focus) {
  int id = IDOK;
  if (focus && IsChild(dlg, focus) && (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    id = GetDlgCtrlID(focus);
  } else {
    LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
  }
  HWND button = GetDlgItem(dlg, id);
  if (button && !IsWindowEnabled(button)) return;
  SendMessageA(dlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// ---- scripted dialog actions

HWND ScriptControl(const char* kind, const std::vector<std::string>& args, HWND& dlg) {
  // Finds the control a script names and reports what is wrong on stderr. A null `dlg` tells the
  // caller to stop. A null result with `dlg` set means the control was not found or no id was
  // given, which dlgpress tells apart. Ids may be decimal or hex, as 1001 or 0x3E9.
  dlg = ActiveDialog();
  if (!dlg) {
    std::fprintf(stderr, "host: script: %s: no dialog is open\n", kind);
    return nullptr;
  }
  if (args.empty()) {
    std::fprintf(stderr, "host: script: %s: expected a control id\n", kind);
    return nullptr;
  }
  int id = static_cast<int>(std::strtol(args[0].c_str(), nullptr, 0));
  HWND c = GetDlgItem(dlg, id);
  if (!c && id != IDOK && id != IDCANCEL)
    std::fprintf(stderr, "host: script: %s: the dialog has no control %d\n", kind, id);
  if (c && !IsWindowEnabled(c)) {
    std::fprintf(stderr, "host: script: %s: control %d is disabled\n", kind, id);
    // Clearing `dlg` keeps dlgpress from taking a disabled OK or Cancel for a missing one and
    // sending its command anyway.
    dlg = nullptr;
    return nullptr;
  }
  return c;
}

void RegisterDialogScriptKinds() {
  // Registers an action that is queued rather than run on the spot; the arguments are copied into
  // it because it runs later. The gate holds true while a dialog is open.
  auto each = [](const char* kind, void (*fn)(const char*, const std::vector<std::string>&)) {
    RegisterScriptKind(kind, [kind, fn](const std::vector<std::string>& args) {
      QueueHostAction([kind, fn, args] { fn(kind, args); });
    });
    RegisterScriptGate(kind, [] { return ActiveDialog() != nullptr; });
  };
  // waitcount <id> <n>: waits until the open dialog's list or combo box holds n items.
  RegisterScriptWait("waitcount", [](const std::vector<std::string>& args) {
    HWND dlg = ActiveDialog();
    HWND c = dlg && !args.empty() ? GetDlgItem(dlg, static_cast<int>(std::strtol(args[0].c_str(), nullptr, 0))) : nullptr;
    auto w = c ? FindWindowObject(c) : nullptr;
    if (!w) return false;
    const bool combo = KindOf(*w) == ControlKind::ComboBox;
    // Without a second argument it waits for one item. A missing dialog or control counts as not
    // ready, not as an error.
    const long want = args.size() > 1 ? std::strtol(args[1].c_str(), nullptr, 0) : 1;
    return SendMessageA(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0) >= want;
  });
  // waittext <id> "<text>": waits until a control of the open dialog shows the text.
  RegisterScriptWait("waittext", [](const std::vector<std::string>& args) {
    HWND dlg = ActiveDialog();
    HWND c = dlg && !args.empty() ? GetDlgItem(dlg, static_cast<int>(std::strtol(args[0].c_str(), nullptr, 0))) : nullptr;
    if (!c) return false;
    // The buffer holds 255 characters and a terminator, so the expected text must not be longer
    // than that.
    char text[256] = {};
    GetWindowTextA(c, text, sizeof text);
    return text == (args.size() > 1 ? args[1] : std::string());
  });
  // dlgpress <id>: a click on the button (IDOK and IDCANCEL also without one).
  each("dlgpress", [](const char* kind, const std::vector<std::string>& args) {
    HWND dlg;
    HWND c = ScriptControl(kind, args, dlg);
    if (!dlg || args.empty()) return;
    int id = static_cast<int>(std::strtol(args[0].c_str(), nullptr, 0));
    if (c) {
      SetFocus(c);
      SendMessageA(c, BM_CLICK, 0, 0);
    } else if (id == IDOK || id == IDCANCEL) {
      // No button to click, so the command is sent straight to the dialog, as Enter and Esc do.
      SendMessageA(dlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), 0);
    }
  });
  // dlgcheck <id> [0|1|2]: clicks a check box or radio button until it shows the state.
  each("dlgcheck", [](const char* kind, const std::vector<std::string>& args) {
    HWND dlg;
    HWND c = ScriptControl(kind, args, dlg);
    if (!c) return;
    int want = args.size() > 1 ? std::atoi(args[1].c_str()) : 1;
    SetFocus(c);
    // Three clicks are enough to go round a three-state box. The limit also ends the loop when the
    // button cannot reach the wanted state, and IsWindow is tested because a click may close the
    // dialog.
    for (int i = 0; i < 3 && IsWindow(c) && static_cast<int>(SendMessageA(c, BM_GETCHECK, 0, 0)) != want; ++i)
      SendMessageA(c, BM_CLICK, 0, 0);
  });
  // dlgtext <id> "<text>": types over the text of an edit field or combo box.
  each("dlgtext", [](const char* kind, const std::vector<std::string>& args) {
    HWND dlg;
    HWND c = ScriptControl(kind, args, dlg);
    if (!c) return;
    SetFocus(c);
    std::string text = args.size() > 1 ? args[1] : "";
    SetWindowTextA(c, text.c_str());
    auto w = FindWindowObject(c);
    // An edit field sends EN_CHANGE by itself when its text is set, but a combo box does not
    // notify on WM_SETTEXT, so the notification that typing would cause is sent here.
    if (w && KindOf(*w) == ControlKind::ComboBox)
      SendMessageA(GetParent(c), WM_COMMAND, MAKELONG(GetDlgCtrlID(c), CBN_EDITCHANGE), reinterpret_cast<LPARAM>(c));
  });
  // dlgselect <id> <index>|"<text>": picks an item of a list or combo box.
  each("dlgselect", [](const char* kind, const std::vector<std::string>& args) {
    HWND dlg;
    HWND c = ScriptControl(kind, args, dlg);
    if (!c || args.size() < 2) return;
    auto w = FindWindowObject(c);
    bool combo = KindOf(*w) == ControlKind::ComboBox;
    char* end = nullptr;
    long index = std::strtol(args[1].c_str(), &end, 0);
    // An argument that is not entirely a number is looked up as the item's full text, without
    // case. An item whose text is itself a number has to be picked by its index.
    if (!end || *end) index = SendMessageA(c, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(args[1].c_str()));
    int count = static_cast<int>(SendMessageA(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) {
      std::fprintf(stderr, "host: script: %s: no item %s\n", kind, args[1].c_str());
      return;
    }
    SetFocus(c);
    ControlState& s = StateOf(*w);
    // Picking the item that is already current sends nothing, as with a user's choice.
    if (s.current == index) return;
    // Setting the selection by message does not notify, so the parent is told by hand below; for a
    // list box just when it has LBS_NOTIFY, as after a real click.
    SendMessageA(c, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (combo)
      SendMessageA(GetParent(c), WM_COMMAND, MAKELONG(GetDlgCtrlID(c), CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
    else if (GetWindowLongA(c, GWL_STYLE) & LBS_NOTIFY)
      SendMessageA(GetParent(c), WM_COMMAND, MAKELONG(GetDlgCtrlID(c), LBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
  });
}

}  // namespace

bool IsDialogWindow(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  return w && w->dialog;
}

// Prefers the active window. If that is no dialog, the top-level windows are searched from the end
// for one that is visible and enabled, which passes over a dialog disabled by a modal one above
// it.
HWND ActiveDialog() {
  HWND a = GetActiveWindow();
  if (a && IsDialogWindow(a)) return a;
  std::vector<HWND> tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (IsDialogWindow(*it) && IsWindowVisible(*it) && IsWindowEnabled(*it)) return *it;
  return nullptr;
}

void RegisterDialogClass() {
  WNDCLASSA wc{};
  wc.style = CS_SAVEBITS | CS_DBLCLKS;
  wc.lpfnWndProc = DefDlgProcA;
  // DLGWINDOWEXTRA reserves the extra bytes that the DWL_DLGPROC, DWL_MSGRESULT and DWL_USER slots
  // are kept in.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = kDialogClass;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  RegisterDialogScriptKinds();
}

void ResetDialogs() {}

// Runs a message loop of its own until EndDialog marks the state as ended or the window is gone.
// Returns the value given to EndDialog, 0 if the dialog went away without one, and -1 if it could
// not be created.
INT_PTR RunModal(HINSTANCE instance, const DialogResource& t, HWND owner, DLGPROC proc, LPARAM param) {
  HWND top = TemplateOwner(owner);
  HWND h = CreateFromTemplate(instance, t, top, proc, param, true);
  if (!h) return -1;
  auto w = FindWindowObject(h);
  // Holding a share of the state keeps `ended` and `result` readable after the window has been
  // destroyed.
  std::shared_ptr<DialogState> state = w->dialog;
  // Remembers whether the owner was enabled, so that a dialog opened over an already disabled
  // window does not enable it on closing.
  bool reenable = top && IsWindowEnabled(top);
  if (reenable) EnableWindow(top, FALSE);
  // The handler of WM_INITDIALOG may already have called EndDialog; the dialog is then never
  // shown.
  if (!state->ended) {
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    RefreshCursorUnderPointer();
  }
  while (IsWindow(h) && !state->ended) {
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Sleeps until something arrives, then goes back to the loop condition, since handling it
      // may have ended the dialog.
      WaitForMessage(nullptr, 0, 0);
      continue;
    }
    if (m.message == WM_QUIT) {
      // The quit message was taken from the queue here, so it is posted again for the outer loop,
      // which also has to end.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (!IsDialogMessageA(h, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // The owner is enabled before the dialog is destroyed, because a disabled window could not take
  // over the activation.
  if (reenable && IsWindow(top)) {
    EnableWindow(top, TRUE);
    HWND active = GetActiveWindow();
    if ((!active || active == h) && IsWindowVisible(top)) SetActiveWindow(top);
  }
  if (IsWindow(h)) DestroyWindow(h);
  RefreshCursorUnderPointer();
  return state->result;
}

namespace {

struct BoxButton {
  int id;
  const char* text;
};

struct BoxState {
  UINT type;
  int defaultAnswer;
};

// Receives its BoxState through the WM_INITDIALOG parameter and keeps the pointer in DWL_USER. It
// answers FALSE there because it sets the focus itself, to the default button.
INT_PTR CALLBACK BoxProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    auto* box = reinterpret_cast<BoxState*>(lp);
    SetWindowLongA(d, DWL_USER, lp);
    if (HWND b = GetDlgItem(d, box->defaultAnswer)) SetFocus(b);
    return FALSE;
  }
  if (m != WM_COMMAND || HIWORD(wp) != BN_CLICKED) return FALSE;
  auto* box = reinterpret_cast<BoxState*>(GetWindowLongA(d, DWL_USER));
  int id = LOWORD(wp);
  // Esc and the close box arrive as IDCANCEL even when the box has no such button. A plain OK box
  // treats them as OK; boxes such as Yes/No stay open.
  if (id == IDCANCEL && !GetDlgItem(d, IDCANCEL)) {
    if (!box || (box->type & 0xF) != MB_OK) return TRUE;  // Esc does nothing without a Cancel
    id = IDOK;
  }
  EndDialog(d, id);
  return TRUE;
}

}  // namespace

// A message box drawn by the host over the program's window, so that the program's
// timers keep coming while it is up; with no window shown, in a window of its own.
// 0 when called off the main thread, which the window system does not serve.
int RunMessageBoxDialog(HWND owner, const std::string& text, const std::string& caption, UINT type,
                        int defaultAnswer) {
  // Builds a template in memory and runs it like a program's own dialog. The template points at
  // the strings and arrays of this method, which is sound because RunModal returns after the
  // dialog has closed.
  if (!IsMainThread()) return 0;
  HWND top = owner ? RootWindowOf(owner) : GetActiveWindow();
  if (!top || !IsWindowVisible(top)) top = MainWindow();
  if (!top || !IsWindowVisible(top)) top = nullptr;
  static const BoxButton ok[] = {{IDOK, "OK"}}, okCancel[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}},
                         ari[] = {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}},
                         ync[] = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}},
                         yn[] = {{IDYES, "&Yes"}, {IDNO, "&No"}}, rc[] = {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
  const BoxButton* buttons = ok;
  size_t count = 1;
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = okCancel, count = 2; break;
    case MB_ABORTRETRYIGNORE: buttons = ari, count = 3; break;
    case MB_YESNOCANCEL: buttons = ync, count = 3; break;
    case MB_YESNO: buttons = yn, count = 2; break;
    case MB_RETRYCANCEL: buttons = rc, count = 2; break;
    default: break;
  }
  // Size the text in dialog units: about 4 a character, 8 a line.
  int lines = 1, longest = 0, run = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      run = 0;
    } else {
      longest = std::max(longest, ++run);
    }
  }
  // The width is kept between 60 and 300 units. A line of 100 characters needs 408, so it gets
  // 300, and 408 / 300 adds one line for the wrapping.
  int textW = std::clamp(longest * 4 + 8, 60, 300);
  lines += longest * 4 + 8 > 300 ? (longest * 4 + 8) / 300 : 0;
  // Buttons are 50 wide with a gap of 6, so three take 3 * 56 - 6 = 162 units. The box is as wide
  // as the wider of text and buttons, plus a margin of 10 on both sides.
  int buttonsW = static_cast<int>(count) * 56 - 6;
  int width = std::max(textW, buttonsW) + 20;
  int textH = lines * 8;
  std::vector<DialogControlResource> controls;
  controls.push_back(DialogControlResource{"STATIC", text.c_str(), 0xFFFF, 10, 10, static_cast<short>(width - 20),
                                           static_cast<short>(textH), SS_LEFT | SS_NOPREFIX});
  int x = (width - buttonsW) / 2;
  for (size_t i = 0; i < count; ++i, x += 56)
    controls.push_back(DialogControlResource{
        "BUTTON", buttons[i].text, buttons[i].id, static_cast<short>(x), static_cast<short>(textH + 20), 50, 14,
        static_cast<DWORD>((buttons[i].id == defaultAnswer ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP |
                           (i == 0 ? WS_GROUP : 0))});
  // The height adds 44 to the text: 10 above it, 10 between text and buttons, 14 for the buttons
  // and 10 below.
  DialogResource t{nullptr, 0, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0,
                   static_cast<short>(width), static_cast<short>(textH + 44), caption.c_str(), "MS Sans Serif", 8,
                   controls.data(), controls.size()};
  BoxState box{type, defaultAnswer};
  INT_PTR r = RunModal(nullptr, t, top, BoxProc, reinterpret_cast<LPARAM>(&box));
  // Zero or less means the dialog failed or ended without an answer, for example on WM_QUIT; the
  // caller then gets the default answer.
  return r > 0 ? static_cast<int>(r) : defaultAnswer;
}

namespace {

struct TextDialog {
  std::string* text;
};

// OK copies the field into the string the caller passed in; Cancel leaves it untouched. The field
// is read before EndDialog, while the control still exists. At most 255 characters are taken.
INT_PTR CALLBACK TextDialogProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    SetWindowLongA(d, DWL_USER, lp);
    auto* t = reinterpret_cast<TextDialog*>(lp);
    SetDlgItemTextA(d, kTextDialogEdit, t->text->c_str());
    SetFocus(GetDlgItem(d, kTextDialogEdit));
    return FALSE;
  }
  if (m != WM_COMMAND || HIWORD(wp) != BN_CLICKED || (LOWORD(wp) != IDOK && LOWORD(wp) != IDCANCEL)) return FALSE;
  if (LOWORD(wp) == IDOK) {
    auto* t = reinterpret_cast<TextDialog*>(GetWindowLongA(d, DWL_USER));
    char typed[256] = {};
    GetDlgItemTextA(d, kTextDialogEdit, typed, sizeof typed);
    *t->text = typed;
  }
  EndDialog(d, LOWORD(wp));
  return TRUE;
}

}  // namespace

bool RunTextDialog(const std::string& caption, const std::string& prompt, std::string& text) {
  if (!IsMainThread()) return false;
  HWND top = GetActiveWindow();
  // Uses the active window as owner if it is visible, then the main window, and otherwise none, in
  // which case the dialog is centred on the desktop.
  if (!top || !IsWindowVisible(top)) top = MainWindow();
  if (!top || !IsWindowVisible(top)) top = nullptr;
  const DialogControlResource controls[] = {
      {"STATIC", prompt.c_str(), 0xFFFF, 10, 10, 200, 16, SS_LEFT | SS_NOPREFIX},
      {"EDIT", "", kTextDialogEdit, 10, 30, 200, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
      {"BUTTON", "OK", IDOK, 54, 50, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
      {"BUTTON", "Cancel", IDCANCEL, 116, 50, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
  };
  DialogResource t{nullptr, 0, DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 220, 72,
                   caption.c_str(), "MS Sans Serif", 8, controls, sizeof controls / sizeof controls[0]};
  // The dialog works on a copy, so `text` keeps its old value unless OK was pressed.
  std::string typed = text;
  TextDialog state{&typed};
  const INT_PTR r = RunModal(nullptr, t, top, TextDialogProc, reinterpret_cast<LPARAM>(&state));
  host::Log("dialog \"%s\" ended with %ld", caption.c_str(), static_cast<long>(r));
  if (r != IDOK) return false;
  text = typed;
  return true;
}

}  // namespace host

using host::FindWindowObject;

// Gives the program's dialog procedure the first look at a message, and adds the standard
// behaviour when that returns zero. This is the window procedure of the dialog class, so the
// program's own procedure must not pass messages back to it.
LRESULT DefDlgProcA(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongA(h, DWL_DLGPROC));
  // Cleared before the call, so a result left from an earlier message is not returned for this
  // one.
  SetWindowLongA(h, DWL_MSGRESULT, 0);
  INT_PTR r = proc ? proc(h, m, wp, lp) : 0;
  // The procedure may have destroyed the dialog, after which its window slots and state must not
  // be touched.
  if (!IsWindow(h)) return r;
  if (m == WM_NCDESTROY) {
    // The font was made by CreateFromTemplate and is deleted with the window, after the dialog
    // procedure has seen its last message.
    host::DialogState* ds = host::StateOfDialog(h);
    if (ds && ds->font) {
      DeleteObject(ds->font);
      ds->font = nullptr;
    }
  }
  if (r) {
    // For these messages the procedure's return value is itself the answer, such as a brush. For
    // the others a nonzero return just means handled, and the result is whatever was stored in
    // DWL_MSGRESULT.
    switch (m) {
      case WM_INITDIALOG:
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSCROLLBAR:
      case WM_CTLCOLORSTATIC: return r;
      default: return GetWindowLongA(h, DWL_MSGRESULT);
    }
  }
  host::DialogState* s = host::StateOfDialog(h);
  switch (m) {
    case WM_CLOSE:
      // Closing is turned into a Cancel command, so programs handle the close box and the Cancel
      // button in one place.
      SendMessageA(h, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_INITDIALOG: return 0;
    case WM_ACTIVATE:
      if (!s) break;
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        // Remembers which control had the focus when the dialog loses activation, so the branch
        // below can give it back.
        if (f && IsChild(h, f)) s->savedFocus = f;
      } else {
        HWND f = s->savedFocus && IsWindow(s->savedFocus) ? s->savedFocus : host::FirstTabStop(h);
        SetFocus(f ? f : h);
      }
      return 0;
    case WM_SETFOCUS:
      if (s) {
        // When the dialog itself gets the focus it passes it on to the saved control, or to the
        // first tab stop if that one is gone.
        HWND f = s->savedFocus && IsWindow(s->savedFocus) ? s->savedFocus : host::FirstTabStop(h);
        if (f) SetFocus(f);
      }
      return 0;
    case DM_GETDEFID: return MAKELONG(s && s->defId ? s->defId : IDOK, DC_HASDEFID);
    case DM_SETDEFID:
      if (s) s->defId = static_cast<int>(wp);
      return TRUE;
    case WM_NEXTDLGCTL: {
      // With lParam set, wParam is the control to go to; without it, wParam is a direction, where
      // nonzero means backwards.
      HWND to = lp ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(h, GetFocus(), wp != 0);
      if (to) SetFocus(to);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(h, m, wp, lp);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const host::DialogResource* t = host::FindTemplate(name);
  if (!t) {
    SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
    return nullptr;
  }
  // Returns at once with the dialog's handle; the program's own loop must call IsDialogMessageA
  // for keyboard navigation and destroy the window when done.
  return host::CreateFromTemplate(instance, *t, host::TemplateOwner(owner), proc, param, false);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const host::DialogResource* t = host::FindTemplate(name);
  if (!t) {
    SetLastError(1814);
    return -1;
  }
  const INT_PTR result = host::RunModal(instance, *t, owner, proc, param);
  // How a program's dialog ended shows in its log, for runs without a screen.
  host::Log("dialog %u \"%s\" ended with %ld", t->id, t->caption ? t->caption : "", static_cast<long>(result));
  return result;
}

// Just records the result and hides a modal dialog; RunModal notices the flag after the current
// message and destroys the window. A modeless dialog stays on screen until the program destroys
// it.
BOOL EndDialog(HWND h, INT_PTR result) {
  host::DialogState* s = host::StateOfDialog(h);
  if (!s) return FALSE;
  s->result = result;
  s->ended = true;
  if (s->modal) ShowWindow(h, SW_HIDE);
  return TRUE;
}

// TRUE means the message has been fully dealt with, dispatching included, so the caller must not
// dispatch it again. FALSE means it belongs to a window outside this dialog.
BOOL IsDialogMessageA(HWND dlg, LPMSG msg) {
  if (!dlg || !msg || !IsWindow(dlg)) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    // Asks the control with the focus which keys it wants for itself. A `break` in the cases below
    // leaves the key to that control through the normal dispatch at the end.
    LRESULT code = msg->hwnd ? SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
        SendMessageA(dlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
        return TRUE;
      case VK_RETURN:
        if (code & DLGC_WANTALLKEYS) break;
        host::PressDefault(dlg, GetFocus());
        return TRUE;
      case VK_ESCAPE:
        if (code & DLGC_WANTALLKEYS) break;
        {
          HWND cancel = GetDlgItem(dlg, IDCANCEL);
          // A disabled Cancel button swallows Esc; a missing one does not, and the command goes
          // out with a null handle.
          if (cancel && !IsWindowEnabled(cancel)) return TRUE;
          SendMessageA(dlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        }
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (code & DLGC_WANTARROWS) break;
        // Left and Up go back, Right and Down go forward, within the group and wrapping at its
        // ends.
        if (HWND next = GetNextDlgGroupItem(dlg, msg->hwnd, msg->wParam == VK_LEFT || msg->wParam == VK_UP)) {
          SetFocus(next);
          // The type bits mean something else in other window classes, so the control must also
          // report itself as a radio button before it is clicked.
          if ((GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
              (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            SendMessageA(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      default: break;
    }
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

// Looks at direct children and returns the first with this id, so of several controls sharing an
// id, as labels often do, just the first can be reached.
HWND GetDlgItem(HWND dlg, int id) {
  auto w = FindWindowObject(dlg);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    auto cw = FindWindowObject(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND c) {
  auto w = FindWindowObject(c);
  // The id counts for child windows; for other windows the result is 0.
  return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  // A missing control also gives 0, which cannot be told from a real result of 0.
  return c ? SendMessageA(c, msg, wp, lp) : 0;
}

BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buffer, int size) {
  // Emptied first, so the buffer holds a valid string even when the control does not exist.
  if (buffer && size > 0) buffer[0] = 0;
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(GetWindowTextA(c, buffer, size)) : 0;
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  // Room for the longest value, "-2147483648", with its terminator.
  char buf[16];
  if (isSigned)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else
    std::snprintf(buf, sizeof buf, "%u", value);
  return SetDlgItemTextA(dlg, id, buf);
}

// Accepts spaces around a run of digits, and a minus sign when signed. Anything else gives 0 with
// `translated` set to FALSE, which is how a caller tells a failure from a real 0.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char buf[64];
  if (!GetDlgItem(dlg, id)) return 0;
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  const char* p = buf;
  while (*p == ' ') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    // Checked after every digit, so `v` cannot overflow. The signed limit is one above the largest
    // positive value because -2147483648 is allowed; the positive case is checked again after the
    // loop.
    if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;  // does not fit
  }
  while (*p == ' ') ++p;
  if (*p) return 0;
  if (isSigned && !negative && v > 0x7FFFFFFFull) return 0;
  if (translated) *translated = TRUE;
  // Negative values come back as their 32-bit pattern: "-5" gives 0xFFFFFFFB, which the caller
  // casts to int.
  return negative ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  // Setting the mark by message sends no BN_CLICKED, so the program's click handler does not run.
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

// Goes by the range of ids and not by WS_GROUP, so ids of unrelated controls must stay outside
// `first` to `last`.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  auto w = FindWindowObject(dlg);
  if (!w) return FALSE;
  for (HWND c : w->children) {
    int id = GetDlgCtrlID(c);
    if (id >= first && id <= last) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

// Tries the children in order from the one beside `control`, wrapping round, and skips those that
// are hidden, disabled or lack WS_TABSTOP. The last one tried is `control` itself, and it is also
// returned when nothing fits.
HWND GetNextDlgTabItem(HWND dlg, HWND control, BOOL previous) {
  auto w = FindWindowObject(dlg);
  if (!w || w->children.empty()) return nullptr;
  const std::vector<HWND>& kids = w->children;
  int n = static_cast<int>(kids.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[static_cast<size_t>(i)] == control) at = i;
  for (int k = 1; k <= n; ++k) {
    // Adding multiples of n keeps the remainder from going negative: with 4 children, one step
    // back from 0 is (0 - 1 + 8) % 4 = 3.
    int i = previous ? (at - k + n * 2) % n : (at + k + n) % n;
    // If `control` is not a direct child, for example when nothing has the focus, the search runs
    // from the first child, or from the last when going back.
    if (at < 0) i = previous ? n - k : k - 1;
    if (host::IsTabStop(kids[static_cast<size_t>(i)])) return kids[static_cast<size_t>(i)];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND control, BOOL previous) {
  auto w = FindWindowObject(dlg);
  if (!w || !IsChild(dlg, control)) return nullptr;
  const std::vector<HWND>& kids = w->children;
  auto at = std::find(kids.begin(), kids.end(), control);
  auto start = at;
  while (start != kids.begin() && !(GetWindowLongA(*start, GWL_STYLE) & WS_GROUP)) --start;
  auto end = at + 1;
  while (end != kids.end() && !(GetWindowLongA(*end, GWL_STYLE) & WS_GROUP)) ++end;
  std::vector<HWND> group;
  for (auto it = start; it != end; ++it)
    if ((GetWindowLongA(*it, GWL_STYLE) & WS_VISIBLE) && IsWindowEnabled(*it)) group.push_back(*it);
  if (group.empty()) return control;
  auto pos = std::find(group.begin(), group.end(), control);
  // If `control` has itself been filtered out, the step counts from the first usable member.
  long i = pos == group.end() ? 0 : pos - group.begin();
  long n = static_cast<long>(group.size());
  i = previous ? (i - 1 + n) % n : (i + 1) % n;
  return group[static_cast<size_t>(i)];
}

// Uses the base units of this dialog, which depend on its point size, so equal rectangles can give
// different pixels in different dialogs.
BOOL MapDialogRect(HWND dlg, LPRECT r) {
  host::DialogState* s = host::StateOfDialog(dlg);
  if (!s || !r) return FALSE;
  *r = host::Units(*s, r->left, r->top, r->right - r->left, r->bottom - r->top);
  return TRUE;
}

// These fixed units are not the ones template dialogs are laid out with; MapDialogRect converts
// with those.
LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }  // the system font's
