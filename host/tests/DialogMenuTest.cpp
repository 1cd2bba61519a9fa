// Dialogs from templates and menus from resource tables, driven by control and
// command ids on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/mmsystem.h"
#include "host/resources.h"
#include "host/testing.h"
#include "host/testing_dialogs.h"
#include "host/windows.h"
#include "kernel/Window.h"

namespace {

// The order is the tab order: the edit comes first and gets the first focus, and one Tab leads to
// check box 1014. WS_GROUP on 1021 and again on 1008 bounds the radio buttons' group.
// BS_DEFPUSHBUTTON makes Enter press Accept, and LBS_NOTIFY makes the list box send the
// notifications the modal test compares.
const host::DialogControlResource kKeysControls[] = {
    {"EDIT", "", 1052, 10, 10, 80, 12, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER},
    {"BUTTON", "Ctrl", 1014, 10, 30, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "Keyboard", 1021, 10, 45, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {"BUTTON", "Joystick", 1020, 60, 45, 40, 10, BS_AUTORADIOBUTTON},
    {"COMBOBOX", "", 1008, 10, 60, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP},
    {"LISTBOX", "", 1069, 100, 10, 60, 40, LBS_NOTIFY | WS_TABSTOP},
    {"STATIC", "#999", 1000, 120, 60, 20, 20, SS_ICON},
    {"BUTTON", "Accept", IDOK, 10, 100, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
    {"BUTTON", "Cancel", IDCANCEL, 60, 100, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
// The same controls twice: one template is found by number (317), the other by name. "Status"
// carries WS_VISIBLE because CreateDialogParam does not show a dialog without it, while a modal
// dialog is shown by its own call.
const host::DialogResource kDialogs[] = {
    {nullptr, 317, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 20, 20, 180, 120, "Configure Keyboard",
     "MS Sans Serif", 8, kKeysControls, std::size(kKeysControls)},
    {"Status", 0, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 100, 40, "Status", "MS Sans Serif", 8, kKeysControls,
     std::size(kKeysControls)},
};

// The separator counts as an item, so the popup has five and Exit is at position 4. Item 4 starts
// checked and 155 greyed; the menu tests rely on both.
const host::MenuItemResource kGameItems[] = {
    {"&Pause\tF9", 101}, {"&Resolution 640x480", 4, MF_CHECKED}, {nullptr, 0, MF_SEPARATOR},
    {"&Joystick...", 155, MF_GRAYED}, {"E&xit", 102}};
const host::MenuItemResource kHelpItems[] = {{"&About...", 201}};
const host::MenuItemResource kAppMenu[] = {{"&Game", kGameItems}, {"&Help", kHelpItems}};
const host::MenuResource kMenus[] = {{"AppMenu", 0, kAppMenu, std::size(kAppMenu)}};

// Built in a lambda so that the fields can be set by name. The host is handed this object's
// address, so it has static lifetime.
const host::ProgramResources kResources = [] {
  host::ProgramResources r{"test"};
  r.menus = kMenus;
  r.menuCount = std::size(kMenus);
  r.dialogs = kDialogs;
  r.dialogCount = std::size(kDialogs);
  return r;
}();

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// The messages each window procedure got, in order of arrival; SetUp empties both lists.
std::vector<Seen> g_main, g_dialog;
int g_mainTimers = 0, g_dialogTimers = 0;

// What KeysProc read from the controls when Accept was pressed. Cancel fills in none of it, so
// after a cancel path is still empty and ctrl 0, as the Esc cases expect.
struct DialogResult {
  std::string path;
  UINT ctrl = 0, joystick = 0;
  int combo = -1, list = -1;
  bool ownerDisabled = false;
  bool destroyed = false;
} g_result;

LRESULT CALLBACK MainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  g_main.push_back(Seen{h, m, wp, lp});
  if (m == WM_TIMER) ++g_mainTimers;
  return DefWindowProc(h, m, wp, lp);
}

// Serves the modal and the modeless tests alike. TRUE means the message was handled, FALSE leaves
// it to the dialog's default handling; for WM_INITDIALOG, TRUE lets the dialog set the first focus
// itself.
INT_PTR CALLBACK KeysProc(HWND d, UINT m, WPARAM wp, LPARAM lp) {
  g_dialog.push_back(Seen{d, m, wp, lp});
  switch (m) {
    case WM_INITDIALOG:
      for (const char* k : {"Left", "Right", "Up", "Down"}) SendDlgItemMessage(d, 1008, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(k));
      SendDlgItemMessage(d, 1008, CB_SETCURSEL, 0, 0);
      for (const char* p : {"Modem", "IPX", "Serial"}) {
        LRESULT i = SendDlgItemMessage(d, 1069, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
        // The item data is 1000 plus the index LB_ADDSTRING answered: Modem 1000, IPX 1001, Serial
        // 1002. It differs from the index, so a test can tell the two apart.
        SendDlgItemMessage(d, 1069, LB_SETITEMDATA, static_cast<WPARAM>(i), 1000 + i);
      }
      // Starts with Keyboard (1021) ticked, so that pressing Joystick (1020) has something to
      // change.
      CheckRadioButton(d, 1020, 1021, 1021);
      // Every control has the dialog's font.
      EXPECT_TRUE(SendDlgItemMessage(d, 1000, WM_GETFONT, 0, 0));
      EXPECT_EQ(SendDlgItemMessage(d, 1000, WM_GETFONT, 0, 0), SendMessage(d, WM_GETFONT, 0, 0));
      // Keeps the creation parameter in the dialog itself; Accept ends the dialog with it, which
      // is how 42 passed to DialogBoxParam comes back as the result.
      SetWindowLongPtr(d, DWL_USER, static_cast<LONG_PTR>(lp));
      SetTimer(d, 1, 100, nullptr);
      return TRUE;
    case WM_TIMER: ++g_dialogTimers; return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        char buf[64];
        GetDlgItemText(d, 1052, buf, sizeof buf);
        g_result.path = buf;
        g_result.ctrl = IsDlgButtonChecked(d, 1014);
        g_result.joystick = IsDlgButtonChecked(d, 1020);
        g_result.combo = static_cast<int>(SendDlgItemMessage(d, 1008, CB_GETCURSEL, 0, 0));
        LRESULT sel = SendDlgItemMessage(d, 1069, LB_GETCURSEL, 0, 0);
        // With nothing selected LB_GETCURSEL answers a negative value, which must not be passed on
        // as an index.
        g_result.list = sel < 0 ? -1 : static_cast<int>(SendDlgItemMessage(d, 1069, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
        // Has to be read while the dialog still runs: the owner is enabled again once the modal
        // call is over.
        g_result.ownerDisabled = !IsWindowEnabled(GetParent(d));
        EndDialog(d, GetWindowLongPtr(d, DWL_USER));
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(d, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      g_result.destroyed = true;
      KillTimer(d, 1);
      return FALSE;
    default: return FALSE;
  }
}

// The dialog's WM_COMMANDs in order, each as control id (low word) and notification code (high
// word).
std::vector<std::pair<int, int>> Commands() {
  std::vector<std::pair<int, int>> out;
  for (const Seen& s : g_dialog)
    if (s.msg == WM_COMMAND) out.emplace_back(LOWORD(s.wParam), HIWORD(s.wParam));
  return out;
}

class DialogMenuTest : public ::testing::Test {
 protected:
  // KeysInADialogMoveFocusAndPressItsButtons calls this again for each case, so it has to reset
  // all the recorded state. The resources are registered before the window is created because its
  // menu, "AppMenu", comes from them.
  void SetUp() override {
    host::test::Start(host::test::TempDir("dialog"));
    host::RegisterProgramResources(&kResources);
    g_main.clear();
    g_dialog.clear();
    g_mainTimers = g_dialogTimers = 0;
    g_result = DialogResult{};
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_OWNDC;
    wc.lpfnWndProc = MainProc;
    // CreateWindowExA is given no menu, so the window takes the one its class names.
    wc.lpszMenuName = "AppMenu";
    wc.lpszClassName = "Vantorix";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, "Vantorix", "Vantorix", WS_BORDER | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                            host::ProgramInstance(), nullptr);
    ASSERT_TRUE(main_);
  }
  void TearDown() override { host::RegisterProgramResources(nullptr); }

  HWND main_ = nullptr;
};

TEST_F(DialogMenuTest, ModalDialogDrivenByControlIdsEndToEnd) {
  SetTimer(main_, 9, 50, nullptr);  // keeps coming inside the dialog's loop
  host::test::LoadScript(
      "100 dlgtext 1052 \"Data\\DftStick.cfg\"\n"
      "200 dlgcheck 1014 1\n"
      "300 dlgpress 1020\n"
      "400 dlgselect 1008 Down\n"
      "500 dlgselect 1069 Serial\n"
      "1000 dlgpress 1\n");
  // Returns only when the script's last line presses Accept (id 1) at 1000 ms; until then the
  // dialog's own loop runs the script and both timers.
  INT_PTR r = DialogBoxParam(host::ProgramInstance(), MAKEINTRESOURCE(317), main_, KeysProc, 42);
  EXPECT_EQ(r, 42);
  EXPECT_EQ(host::LogLines().back(), "dialog 317 \"Configure Keyboard\" ended with 42");
  EXPECT_EQ(g_result.path, "Data\\DftStick.cfg");
  EXPECT_EQ(g_result.ctrl, BST_CHECKED);
  EXPECT_EQ(g_result.joystick, BST_CHECKED);
  EXPECT_EQ(g_result.combo, 3);  // Left, Right, Up, Down: the combo box does not sort
  // Serial is at index 2, so its item data is 1002.
  EXPECT_EQ(g_result.list, 1002);
  EXPECT_TRUE(g_result.ownerDisabled);
  EXPECT_TRUE(g_result.destroyed);
  EXPECT_TRUE(IsWindowEnabled(main_));
  EXPECT_EQ(GetActiveWindow(), main_);
  // About 1000 ms give some 20 ticks of the 50 ms timer and 10 of the dialog's 100 ms one; the
  // limits leave room for a few less.
  EXPECT_GE(g_mainTimers, 15);
  EXPECT_GE(g_dialogTimers, 8);
  EXPECT_EQ(g_dialog.front().msg, static_cast<UINT>(WM_INITDIALOG));
  auto cmds = Commands();
  // Focus moves as it would for a user: the edit's EN_KILLFOCUS comes just before the click on
  // 1014, and both lists gain the focus, change and lose it again.
  std::vector<std::pair<int, int>> want{{1052, EN_SETFOCUS}, {1052, EN_UPDATE},   {1052, EN_CHANGE},
                                        {1052, EN_KILLFOCUS}, {1014, BN_CLICKED}, {1020, BN_CLICKED},
                                        {1008, CBN_SETFOCUS}, {1008, CBN_SELCHANGE}, {1008, CBN_KILLFOCUS},
                                        {1069, LBN_SETFOCUS}, {1069, LBN_SELCHANGE}, {1069, LBN_KILLFOCUS},
                                        {IDOK, BN_CLICKED}};
  // The first focus goes to the edit from WM_INITDIALOG's answer, before the script.
  cmds.erase(std::remove_if(cmds.begin(), cmds.end(), [](auto& c) { return c.first == 1052 && c.second == EN_SETFOCUS; }),
             cmds.end());
  // All the edit's EN_SETFOCUS entries were taken out of cmds, so the one that opens this list
  // goes too.
  want.erase(want.begin());
  EXPECT_EQ(cmds, want);
}

TEST_F(DialogMenuTest, KeysInADialogMoveFocusAndPressItsButtons) {
  // In the first case the text lands in the edit because it has the first focus. The clicks at
  // (60, 117) fall 5 pixels right of and 8 below the check box's corner at (38 + 17, 57 + 52) =
  // (55, 109); a second click unticks it.
  struct Case {
    const char* script;
    INT_PTR result;
    const char* path;
    UINT ctrl;
  } cases[] = {
      {"10 text abc\n20 key RETURN\n", 42, "abc", 0},        // Enter presses the default button
      {"10 key ESCAPE\n", 0, "", 0},                          // Esc is Cancel
      {"10 key TAB\n20 key SPACE\n30 key RETURN\n", 42, "", 1},  // Tab to the check box, Space ticks it
      {"10 sysmenu close\n", 0, "", 0},                       // closing the dialog is Cancel
      // A click goes through the window under the mouse: the check box, at (10, 30)
      // dialog units (17, 52 pixels at the host font's 7x14 a 4x8) of a dialog whose
      // client area starts at (38, 57) of the main window's.
      {"10 click 60 117\n20 key RETURN\n", 42, "", 1},
      {"10 click 60 117\n20 click 60 117\n30 key RETURN\n", 42, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Every case gets a fresh window, an empty g_result and script times that start over.
    SetUp();
    host::test::LoadScript(c.script);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(317), main_, KeysProc, 42), c.result);
    EXPECT_EQ(g_result.path, c.path);
    EXPECT_EQ(g_result.ctrl, c.ctrl);
  }
}

// A room that opens the dialog on any mouse button message, as a game's screen may.
int g_roomDialogs = 0;
std::vector<UINT> g_roomButtons;
LRESULT CALLBACK RoomProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // The range takes in presses, releases and double clicks of the left, right and middle buttons,
  // so a release that got through would open a dialog as surely as a press.
  if (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK) {
    // Recorded before the dialog opens, since DialogBoxParam does not return until it has closed.
    g_roomButtons.push_back(m);
    ++g_roomDialogs;
    DialogBoxParam(nullptr, MAKEINTRESOURCE(317), h, KeysProc, 42);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

// A scripted click posts its press and release together: the press opens the modal
// dialog, which disables the room, so the release read inside the dialog's loop goes
// nowhere and no second dialog opens.
TEST_F(DialogMenuTest, AClickWhosePressOpensAModalDialogDoesNotOpenASecondOne) {
  g_roomDialogs = 0;
  g_roomButtons.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = RoomProc;
  wc.lpszClassName = "Room";
  RegisterClassA(&wc);
  // Leaves the room as the window under the scripted click.
  DestroyWindow(main_);
  HWND room = CreateWindowExA(0, "Room", "Room", WS_BORDER | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                              host::ProgramInstance(), nullptr);
  ASSERT_TRUE(room);
  // The first Esc closes the dialog. The second is there for a second dialog, should one open: the
  // test then fails on its count instead of waiting forever.
  host::test::LoadScript("10 click 300 300 right\n100 key ESCAPE\n400 key ESCAPE\n");
  host::test::AdvanceMs(20);
  // Dispatching the press runs the whole dialog inside this loop, up to the Esc at 100 ms.
  for (MSG m; PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessage(&m);
  EXPECT_EQ(g_roomDialogs, 1);
  EXPECT_EQ(g_roomButtons, std::vector<UINT>{WM_RBUTTONDOWN});
  EXPECT_TRUE(IsWindowEnabled(room));
  // A click after the dialog closed reaches the room whole.
  host::test::LoadScript("10 click 300 300 right\n100 key ESCAPE\n200 key ESCAPE\n");
  host::test::AdvanceMs(20);
  for (MSG m; PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessage(&m);
  // The count goes on from the first click: one more dialog, not two.
  EXPECT_EQ(g_roomDialogs, 2);
  DestroyWindow(room);
}

TEST_F(DialogMenuTest, HostMessageBoxKeepsTheTimersGoing) {
  SetTimer(main_, 3, 10, nullptr);
  struct Case {
    const char* script;
    UINT type;
    int answer;
  } cases[] = {{"100 dlgpress 7", MB_YESNO | MB_ICONQUESTION, IDNO},
               {"100 key RETURN", MB_YESNO | MB_DEFBUTTON2, IDNO},
               {"100 key ESCAPE\n200 dlgpress 6", MB_YESNO, IDYES},  // Esc does nothing without Cancel
               {"100 key ESCAPE", MB_OK, IDOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    g_mainTimers = 0;
    // Each line's time counts from now.
    std::string script, line;
    // Splits the script at newlines and adds the present time to each line's number: at 250 ms,
    // "100 dlgpress 7" becomes "350 dlgpress 7". The end of the string closes the last line, which
    // has no newline, and only then ends the loop.
    for (const char* p = c.script;; ++p) {
      if (*p && *p != '\n') {
        line += *p;
        continue;
      }
      script += std::to_string(timeGetTime() + std::stoul(line)) + line.substr(line.find(' ')) + "\n";
      line.clear();
      if (!*p) break;
    }
    host::test::LoadScript(script);
    // The default button is handed over separately from the type, so it is worked out here: the
    // second button of a Yes/No box is No, and the low four bits tell an OK box from a Yes/No one.
    int def = (c.type & MB_DEFBUTTON2) ? IDNO : (c.type & 0xF) == MB_OK ? IDOK : IDYES;
    EXPECT_EQ(host::RunMessageBoxDialog(main_, "Are You Sure You Want to Quit the Game?", "Vantorix", c.type, def),
              c.answer);
    // 100 ms of a 10 ms timer are about ten ticks; half of them prove that the box's loop serves
    // the main window.
    EXPECT_GE(g_mainTimers, 5);
    EXPECT_TRUE(IsWindowEnabled(main_));
  }
  // With no window to show it over, the box is a window of its own and still waits for
  // its answer.
  ShowWindow(main_, SW_HIDE);
  host::test::LoadScript(std::to_string(timeGetTime() + 100) + " dlgpress 2\n");
  // The default is OK and the script presses Cancel (2), so this answer can only come from the
  // script.
  EXPECT_EQ(host::RunMessageBoxDialog(main_, "No window to show it over", "x", MB_OKCANCEL, IDOK), IDCANCEL);
}

// A message box is as wide as its widest line takes in the font the host draws it in,
// up to 300 dialog units, and as high as the lines the text wraps to there: wide
// letters, long lines and many lines all fit.
TEST_F(DialogMenuTest, AMessageBoxsTextFitsItsBox) {
  const char* cases[] = {
      "x",
      "Are You Sure You Want to Quit the Game?",
      "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
      "Could not find model: DROMER in model database.  Check model directory. The program cannot go on without it "
      "and ends now, so that nothing is drawn without its model.",
      "one\ntwo\n\nfour\nfive",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const std::vector<host::test::DialogText> texts = host::test::MessageBoxStaticTexts(text, "Box", MB_YESNO);
    // Fatal, because the lines below read texts[0].
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_LE(texts[0].textWidth, texts[0].width);
    EXPECT_LE(texts[0].textHeight, texts[0].height);
  }
}

TEST_F(DialogMenuTest, MissingTemplateAnswersMinusOne) {
  // -1 and not 0, since 0 is what KeysProc ends a cancelled dialog with.
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(999), main_, KeysProc, 0), -1);
  EXPECT_EQ(CreateDialog(nullptr, "NoSuch", main_, KeysProc), nullptr);
}

TEST_F(DialogMenuTest, ModelessDialogRunsThroughIsDialogMessage) {
  HWND d = CreateDialogParam(nullptr, "Status", main_, KeysProc, 7);
  ASSERT_TRUE(d);
  EXPECT_TRUE(IsWindowVisible(d));
  EXPECT_EQ(GetParent(d), main_);
  // Written as signed, so the edit holds "-25". Read as signed it comes back whole; read as
  // unsigned the minus sign makes the conversion fail, which is told through ok.
  SetDlgItemInt(d, 1052, static_cast<UINT>(-25), TRUE);
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(d, 1052, &ok, TRUE)), -25);
  EXPECT_TRUE(ok);
  GetDlgItemInt(d, 1052, &ok, FALSE);
  EXPECT_FALSE(ok);
  // The script presses this button first, and a disabled one must send no command.
  EnableWindow(GetDlgItem(d, IDOK), FALSE);
  host::test::LoadScript("10 dlgpress 1\n20 dlgpress 2\n");
  MSG m;
  // IsWindow is asked before GetMessage, so once the dialog is destroyed the loop ends instead of
  // waiting for a message that may not come.
  while (IsWindow(d) && GetMessage(&m, nullptr, 0, 0)) {
    if (!IsDialogMessage(d, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    // EndDialog is meant for modal dialogs; a modeless one is destroyed by its owner's code, here
    // as soon as Cancel's command has been recorded.
    if (!g_dialog.empty() && g_dialog.back().msg == WM_COMMAND && LOWORD(g_dialog.back().wParam) == IDCANCEL)
      DestroyWindow(d);
  }
  auto cmds = Commands();
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), std::make_pair(IDOK, 0)), 0);  // it was disabled
  EXPECT_TRUE(g_result.destroyed);
}

TEST_F(DialogMenuTest, MenuFromTheClassAndItsCheckState) {
  HMENU menu = GetMenu(main_);
  ASSERT_TRUE(menu);
  RECT c;
  GetClientRect(main_, &c);
  // 480 - 6 - 38 leaves 436 pixels.
  EXPECT_EQ(c.bottom, 480 - 3 - 3 - 19 - 19);  // fixed frame, caption and menu bar
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU game = GetSubMenu(menu, 0);
  EXPECT_EQ(GetMenuItemCount(game), 5);
  EXPECT_EQ(GetMenuItemID(game, 4), 102u);
  // An item that opens a popup has no command id and answers -1.
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1));
  // CheckMenuItem answers the state before the call; logic depends on it.
  EXPECT_EQ(CheckMenuItem(menu, 4, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 4, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 4, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED)) << "Help popup";
  // No item has id 122, and -1 says so; it cannot be confused with either check state.
  EXPECT_EQ(CheckMenuItem(menu, 122, MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_EQ(GetMenuState(menu, 4, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  // Like CheckMenuItem, this answers the state before the call: greyed first, then enabled.
  EXPECT_EQ(EnableMenuItem(menu, 155, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 155, MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
  char text[32];
  GetMenuString(menu, 101, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Pause\tF9");
}

TEST_F(DialogMenuTest, ScriptedMenuCommandsComeAsWmCommand) {
  // FALSE asks for the window's own copy of the system menu, which can be added to; TRUE would put
  // the standard one back.
  HMENU sys = GetSystemMenu(main_, FALSE);
  ASSERT_TRUE(sys);
  AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
  AppendMenu(sys, MF_STRING, 1000, "About Marrowick...");
  g_main.clear();
  host::test::LoadScript("10 menu 101\n20 menu 155\n30 sysmenu 1000\n40 menu 102\n50 command 158 155\n");
  // Keeps messages coming, so that GetMessage returns and the loop sees the clock reach its limit.
  SetTimer(main_, 1, 10, nullptr);
  MSG m;
  while (timeGetTime() < 60 && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  std::vector<std::pair<UINT, WPARAM>> got;
  // The two menu-opening messages carry a menu handle in wParam, which is no fixed value, so 0
  // stands in its place.
  for (const Seen& s : g_main)
    if (s.msg == WM_COMMAND || s.msg == WM_SYSCOMMAND || s.msg == WM_INITMENU || s.msg == WM_INITMENUPOPUP)
      got.emplace_back(s.msg, s.msg == WM_INITMENU || s.msg == WM_INITMENUPOPUP ? 0 : s.wParam);
  std::vector<std::pair<UINT, WPARAM>> want{
      {WM_INITMENU, 0}, {WM_INITMENUPOPUP, 0}, {WM_COMMAND, 101},  // chosen
      {WM_INITMENU, 0}, {WM_INITMENUPOPUP, 0},                     // 155 is greyed: nothing comes
      {WM_INITMENU, 0}, {WM_INITMENUPOPUP, 0}, {WM_SYSCOMMAND, 1000},
      {WM_INITMENU, 0}, {WM_INITMENUPOPUP, 0}, {WM_COMMAND, 102},
      {WM_COMMAND, 158}, {WM_COMMAND, 155}};  // posted as they stand, no menu asked
  EXPECT_EQ(got, want);
  // The standard items follow the window's state.
  ShowWindow(main_, SW_MINIMIZE);
  g_main.clear();
  host::test::LoadScript("70 sysmenu minimize\n80 sysmenu restore\n");
  while (timeGetTime() < 100 && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  std::vector<WPARAM> commands;
  for (const Seen& s : g_main)
    if (s.msg == WM_SYSCOMMAND) commands.push_back(s.wParam);
  // The window is already minimised, so its Minimize item sends nothing and Restore's command
  // alone arrives. MainProc passes that to DefWindowProc, which restores the window.
  EXPECT_EQ(commands, (std::vector<WPARAM>{SC_RESTORE}));
  EXPECT_FALSE(IsIconic(main_));
}

TEST_F(DialogMenuTest, SetMenuChangesTheClientArea) {
  RECT before, after;
  GetClientRect(main_, &before);
  HMENU old = GetMenu(main_);
  SetMenu(main_, nullptr);
  GetClientRect(main_, &after);
  // The client area grows by the height of the menu bar.
  EXPECT_EQ(after.bottom - before.bottom, 19);
  // A menu taken off its window is no longer destroyed with it, so the test does that. The second
  // call gets a handle that is no longer valid and must fail.
  EXPECT_TRUE(DestroyMenu(old));
  EXPECT_FALSE(DestroyMenu(old));
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 7, "&Seven");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Numbers");
  // By command, the 7 names the item to insert before, not a position, so the new item 6 comes
  // first.
  InsertMenu(popup, 7, MF_BYCOMMAND | MF_STRING, 6, "S&ix");
  EXPECT_EQ(GetMenuItemID(popup, 0), 6u);
  SetMenu(main_, bar);
  EXPECT_EQ(GetMenu(main_), bar);
  // Item 6 is in the popup, yet it is found from the bar; the popup keeps "&Seven" alone.
  EXPECT_TRUE(DeleteMenu(bar, 6, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(popup), 1);
}

}  // namespace
