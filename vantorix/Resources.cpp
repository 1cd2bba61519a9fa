// vantorix's resource tables.
#include "host/resources.h"
#include "host/winbase.h"

namespace {
// Text is found by its number, not by its place, so the gaps in the numbering are harmless and a
// new entry needs an unused number. String 60 is the Win32 query path for version strings: with
// "ProductName" added it becomes \StringFileInfo\040904e4\ProductName. Its middle part holds the
// same hex digits as the block key in kVersion, differing only in letter case, so a change of
// language or code page has to be made in both places.
const host::StringResource kStrings[] = {
    {23, "EMP_BLDR.TTF"},
    {24, "EmpireBuilder"},
    {32, "AA_"},
    {35, "Alert"},
    {36, "Out of memory!"},
    {60, "\\StringFileInfo\\040904e4\\"},
    {61, "Arial"},
    {66, "id_MSG"},
    {67, "Vantorix"},
    {70, "GAME OPTIONS"},
    {71, "INSTANT REPLAY"},
    {72, "SUBSTITUTIONS"},
    {73, "ROSTERDEX"},
    {74, "TIME OUT"},
    {75, "RETURN"},
    {76, "EXIT GAME"},
    {91, "REAL_ZERO Normal in Plane Construction!"},
};

// The names on the left are the standard Win32 version keys and must keep their exact spelling.
// Five of them, FileDescription, ProductVersion, LegalCopyright, CompanyName and LegalTrademarks,
// are also the texts of static controls in dialog 314, so renaming one here leaves the two tables
// out of step.
const host::VersionString kVersionStrings[] = {
    {"CompanyName", "Vantorix Arena Sports"},
    {"FileDescription", "Vantorix arena sport game"},
    {"FileVersion", "1.0.0.1"},
    {"InternalName", "Vantorix"},
    {"LegalCopyright", "Copyright (C) 1996 Vantorix Arena Sports"},
    {"LegalTrademarks", "Vantorix is a trademark of Vantorix Arena Sports"},
    {"OriginalFilename", "Vantorix.exe"},
    {"ProductName", "Vantorix"},
    {"ProductVersion", "1.0"},
};
const host::VersionResource kVersion{
    {1, 0, 0, 1}, {1, 0, 0, 0}, "040904E4", kVersionStrings, sizeof kVersionStrings / sizeof kVersionStrings[0]};

// ---- the main window's menu
using Item = host::MenuItemResource;
// A separator has no text and no command, so it can't be chosen. The menus below take copies of
// this one, and it stands before them because objects in one source file are initialized from top
// to bottom.
const Item kSeparator{nullptr, 0, MF_SEPARATOR};

// Each entry pairs a label with the command number it sends. The ampersand underlines the letter
// after it as the keyboard shortcut, so "E&xit" answers to X. Command numbers follow no order, and
// the program must handle the same values, so don't renumber them to tidy the list.
const Item kFileMenu[] = {{"&New Game", 124}, {"E&xit", 2}};
// The flags set only the opening state. Windows neither moves a check mark nor enables a grayed
// entry by itself, so code that switches the resolution has to update the marks. Until something
// enables the other two sizes, 640x480 is the only one a player can pick.
const Item kResolutionMenu[] = {{"&640x480", 4, MF_CHECKED}, {"&480x360", 102, MF_GRAYED}, {"&320x240", 5, MF_GRAYED}};
// All three entries start grayed: the submenu opens, but nothing in it can be chosen until the
// program enables it. The X shortcut is also used by the parent entry "Te&xture"; the two don't
// clash because shortcuts need to differ only within one menu level.
const Item kTextureMenu[] = {
    {"Te&xture Mapping On", 142, MF_GRAYED}, {"Perspective Texturing", 157, MF_GRAYED},
    {"Bilinear Texture Filter", 156, MF_GRAYED}};
// Where a command has its number, an entry that opens a submenu has the submenu's array instead,
// so "&Resolution" and "Te&xture" send no command of their own. The letters V, B, R, X and D
// differ, which a new entry should keep so that one key still picks one line.
const Item kViewMenu[] = {
    {"O&ver the Shoulder", 123, MF_CHECKED}, {"&Birds Eye View", 101}, kSeparator, {"&Resolution", kResolutionMenu},
    {"Te&xture", kTextureMenu}, kSeparator, {"&Display Frame Rate", 3}};
// "Players..." starts grayed while "&Connection..." can be chosen at once, so the connection is
// the only way in at first. The three dots follow the Windows custom for commands that ask for
// more input.
const Item kNetworkMenu[] = {{"&Connection...", 138}, {"Players...", 140, MF_GRAYED}};
// These are command numbers and not dialog numbers, which form a separate series: the physics
// entry sends 120, while the dialog titled "Configure Physics" is 318. Adding a developer dialog
// therefore takes a number in each series.
const Item kDebugMenu[] = {
    {"&Set Environment Physics...", 120}, {"&Plans...", 134}, {"&Ratings...", 136}, {"&Debug...", 132}};
// The "Off" labels are negative, so a check mark means the thing is switched off: as the menu
// opens first, "&Midi Off" is marked and "&Sound Off" is not. "&One on One" and "&Two on Two" are
// alternatives of which just the second starts marked. These marks are a second copy of the
// program's starting settings, so a changed default has to be changed here too.
const Item kOptionsMenu[] = {
    {"&Configure Keyboard Controls...", 106}, {"Configure &Network", kNetworkMenu}, kSeparator,
    {"2 Player Mode", 155}, kSeparator, {"&Drag Off", 135}, {"&Sound Off", 107}, {"&Midi Off", 204, MF_CHECKED},
    kSeparator, {"&One on One", 104}, {"&Two on Two", 105, MF_CHECKED}, kSeparator,
    {"Show &Goalies", 125, MF_CHECKED}, kSeparator, {"De&bug dialogs", kDebugMenu}};
// A list of one, kept as an array so that Help is a submenu like its neighbours on the menu bar.
const Item kHelpMenu[] = {{"&About Vantorix...", 1}};
// The menu bar from left to right. The tables are built from the inside out: each submenu has to
// be declared before the menu that refers to it, so the bar comes last. Alt with F, V, O or H
// opens the four menus.
const Item kAppMenu[] = {
    {"&File", kFileMenu}, {"&View", kViewMenu}, {"&Options", kOptionsMenu}, {"&Help", kHelpMenu}};
// The menu is identified by its name, with 0 in the number's place, whereas the dialogs below have
// a null name and a number. The count covers only the four entries of the bar, not those inside
// the submenus.
const host::MenuResource kMenus[] = {{"AppMenu", 0, kAppMenu, sizeof kAppMenu / sizeof kAppMenu[0]}};

// ---- dialogs
using Control = host::DialogControlResource;

// 314: the start-up dialog, without a caption.
const Control kStartupControls[] = {
    {"BUTTON", "Play", 1031, 150, 100, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Setup", 1032, 150, 120, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"STATIC", "APPICON", -1, 10, 10, 21, 20, SS_ICON},
    {"STATIC", "FileDescription", 1000, 40, 10, 160, 10, SS_LEFT},
    {"STATIC", "ProductVersion", 1001, 40, 24, 160, 10, SS_LEFT},
    {"STATIC", "LegalCopyright", 1002, 40, 38, 160, 10, SS_LEFT},
    {"STATIC", "CompanyName", 1003, 40, 52, 160, 10, SS_LEFT},
    {"STATIC", "LegalTrademarks", 1004, 40, 66, 160, 20, SS_LEFT},
    {"STATIC", "", 501, 10, 90, 130, 40, SS_LEFT},
};

// 321: Debug Parameters; its check boxes are shown and never read.
const Control kDebugControls[] = {
    {"BUTTON", "&Graphics", 1053, 10, 10, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "&Networking", 1054, 10, 24, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "&Behaviors", 1055, 10, 38, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "Game &Play", 1056, 10, 52, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "&Single Step", 1057, 10, 66, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "&Frame Rate", 1058, 100, 10, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "Text Out &1", 1061, 100, 24, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "Text Out &2", 1062, 100, 38, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "&Animation", 1063, 100, 52, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "Debug F&lag 2", 1065, 100, 66, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "OK", 1, 40, 90, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Cancel", 2, 100, 90, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};

// 317: the key bindings and the standard key configuration files.
const Control kControlsControls[] = {
    {"STATIC", "Control_Functions", -1, 10, 8, 110, 10, SS_LEFT},
    {"COMBOBOX", "", 1008, 10, 20, 110, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", "Keystrokes", -1, 130, 8, 110, 10, SS_LEFT},
    {"COMBOBOX", "", 1009, 130, 20, 110, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"BUTTON", "Ctrl", 1014, 130, 38, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "Shift", 1015, 180, 38, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"STATIC",
     "Select function from left hand list to see its binding on the right.\nMake selections in the right hand list "
     "to assign functions to new keys.   ",
     -1, 10, 54, 230, 20, SS_LEFT},
    {"BUTTON", "Configurations", -1, 10, 78, 230, 74, BS_GROUPBOX},
    {"BUTTON", "Standard &Keyboard Interface", 1021, 18, 90, 130, 10,
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {"BUTTON", "Standard &Joystick Interface", 1020, 18, 102, 130, 10, BS_AUTORADIOBUTTON},
    {"BUTTON", "Use as default ", 1050, 160, 90, 70, 10, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP},
    {"STATIC", "when starting up ", -1, 170, 101, 66, 10, SS_LEFT},
    {"STATIC", "Custom File:", -1, 18, 118, 50, 10, SS_LEFT},
    {"EDIT", "", 1052, 70, 116, 162, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"BUTTON", "Save As. . .", 1011, 70, 132, 70, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Load Config. . .", 1012, 150, 132, 70, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Accept", 1, 70, 160, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Cancel", 2, 130, 160, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};

// 318, 319 and 320: the developer dialogs of the world and the plans.
const Control kPhysicsControls[] = {
    {"STATIC", "Force Increment ", -1, 7, 9, 90, 8, SS_LEFT},
    {"EDIT", "", 1017, 100, 7, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Maximum Acceleration", -1, 7, 25, 90, 8, SS_LEFT},
    {"EDIT", "", 1018, 100, 23, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Maximum Speed", -1, 7, 41, 90, 8, SS_LEFT},
    {"EDIT", "", 1019, 100, 39, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Force Relaxation Factor", -1, 7, 57, 90, 8, SS_LEFT},
    {"EDIT", "", 1022, 100, 55, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Stop Force Factor", -1, 7, 73, 90, 8, SS_LEFT},
    {"EDIT", "", 1023, 100, 71, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Speed Burst Factor", -1, 7, 89, 90, 8, SS_LEFT},
    {"EDIT", "", 1024, 100, 87, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Gliding Gravity", -1, 162, 9, 90, 8, SS_LEFT},
    {"EDIT", "", 1035, 255, 7, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Flying Gravity", -1, 162, 25, 90, 8, SS_LEFT},
    {"EDIT", "", 1036, 255, 23, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Bandwidth", -1, 162, 41, 90, 8, SS_LEFT},
    {"EDIT", "", 1037, 255, 39, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Net tracking \"stiffness\"", -1, 162, 57, 90, 8, SS_LEFT},
    {"EDIT", "", 1041, 255, 55, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "View Steepness Factor", -1, 162, 73, 90, 8, SS_LEFT},
    {"EDIT", "", 1044, 255, 71, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "All Scaling Factors Are Relative", -1, 162, 89, 140, 8, SS_LEFT},
    {"BUTTON", "Energy On", 1038, 7, 107, 90, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "Enable Impactview (TM)", 1054, 100, 107, 110, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "&OK", 1, 7, 125, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "&Cancel", 2, 65, 125, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Save As...", 1011, 255, 125, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};

// Control numbers need to be unique only inside one dialog: 1055 is the Models list here, the
// Player list in the ratings dialog and a check box in dialog 321, so code must look a control up
// in the right dialog. The layout is a grid: buttons 54 wide stand 58 apart at 7, 65, 123 and 181,
// and the last ends at 235, leaving a margin of 7 in the dialog's width of 242.
const Control kPlanDebugControls[] = {
    {"STATIC", "Models", -1, 7, 7, 110, 8, SS_LEFT},
    {"COMBOBOX", "", 1055, 7, 17, 110, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", "Plans", -1, 125, 7, 110, 8, SS_LEFT},
    {"COMBOBOX", "", 1056, 125, 17, 110, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", "Behaviors", -1, 7, 37, 110, 8, SS_LEFT},
    {"COMBOBOX", "", 1071, 7, 47, 110, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", "Messages", -1, 125, 37, 110, 8, SS_LEFT},
    {"COMBOBOX", "", 1072, 125, 47, 110, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"BUTTON", "&Load Plan", 1032, 7, 70, 54, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "&Compile", 1057, 65, 70, 54, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Compile &All", 1058, 123, 70, 54, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "&Proceed To", 1074, 7, 88, 54, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "&Send", 1075, 65, 88, 54, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "OK", 1, 181, 70, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Cancel", 2, 181, 88, 54, 14, BS_PUSHBUTTON | WS_TABSTOP},
};

// The order of the entries is also the Tab order: player, category, value, OK, Cancel. The two
// drop-down lists accept only a choice from the list, but the value is a plain edit field without
// a digits-only style, so whatever reads it must cope with empty or non-numeric text. A combo
// box's height, 100 or 120 here, includes its opened list, which is why it exceeds the dialog's
// own 79.
const Control kRatingsControls[] = {
    {"STATIC", "Player", -1, 7, 7, 100, 8, SS_LEFT},
    {"COMBOBOX", "", 1055, 7, 17, 100, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", "Rating Category", -1, 115, 7, 100, 8, SS_LEFT},
    {"COMBOBOX", "", 1060, 115, 17, 100, 120, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", "Rating Value", -1, 7, 39, 60, 8, SS_LEFT},
    {"EDIT", "", 1059, 70, 37, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "OK", 1, 107, 58, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Cancel", 2, 165, 58, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};

// 462: Animation Peek.
const Control kAnimationPeekControls[] = {
    {"STATIC", "Current Animation", -1, 60, 7, 90, 8, SS_LEFT},
    {"STATIC", "Previous Animation", -1, 155, 7, 90, 8, SS_LEFT},
    {"STATIC", "Dromer 0", -1, 7, 20, 50, 8, SS_LEFT},
    {"EDIT", "", 1128, 60, 18, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"EDIT", "", 1134, 155, 18, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"STATIC", "Dromer 1", -1, 7, 34, 50, 8, SS_LEFT},
    {"EDIT", "", 1129, 60, 32, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"EDIT", "", 1135, 155, 32, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"STATIC", "Dromer 2", -1, 7, 48, 50, 8, SS_LEFT},
    {"EDIT", "", 1130, 60, 46, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"EDIT", "", 1136, 155, 46, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"STATIC", "Dromer 3", -1, 7, 62, 50, 8, SS_LEFT},
    {"EDIT", "", 1131, 60, 60, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"EDIT", "", 1137, 155, 60, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"STATIC", "N Goalie", -1, 7, 76, 50, 8, SS_LEFT},
    {"EDIT", "", 1132, 60, 74, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"EDIT", "", 1138, 155, 74, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"STATIC", "S Goalie", -1, 7, 90, 50, 8, SS_LEFT},
    {"EDIT", "", 1133, 60, 88, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"EDIT", "", 1139, 155, 88, 90, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {"STATIC", "================================================", -1, 7, 104, 253, 8, SS_LEFT},
    {"STATIC", "Camera variables (NOT SAVED OFF IN CFG FILE)", -1, 7, 114, 238, 8, SS_LEFT},
    {"STATIC", "Camera Position", -1, 7, 128, 70, 8, SS_LEFT},
    {"EDIT", "", 1205, 80, 126, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"EDIT", "", 1206, 135, 126, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"EDIT", "", 1207, 190, 126, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Camera Direction", -1, 7, 142, 70, 8, SS_LEFT},
    {"EDIT", "", 1214, 80, 140, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"EDIT", "", 1215, 135, 140, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"EDIT", "", 1216, 190, 140, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Camera Offset", -1, 7, 156, 70, 8, SS_LEFT},
    {"EDIT", "", 1209, 80, 154, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"EDIT", "", 1210, 135, 154, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"EDIT", "", 1211, 190, 154, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Look Height", -1, 7, 170, 70, 8, SS_LEFT},
    {"EDIT", "", 1193, 80, 168, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Min Height", -1, 128, 170, 90, 8, SS_LEFT},
    {"EDIT", "", 1198, 220, 168, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Cam Bungee Length", -1, 7, 184, 70, 8, SS_LEFT},
    {"EDIT", "", 1194, 80, 182, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Steady Cam Buffer Factor", -1, 128, 184, 90, 8, SS_LEFT},
    {"EDIT", "", 1199, 220, 182, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "Tracking Height", -1, 7, 198, 70, 8, SS_LEFT},
    {"EDIT", "", 1197, 80, 196, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "SolarWindFactor", -1, 128, 198, 90, 8, SS_LEFT},
    {"EDIT", "", 1200, 220, 196, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "Watch Rok", 1208, 7, 212, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "Enable Smart Cam", 1195, 72, 212, 80, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "Enable Scanning Modes", 1196, 157, 212, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", "OK", 1, 110, 228, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// 602: the network set-up; 603: the wait between the periods of a network match.
const Control kNetSetupControls[] = {
    {"STATIC", "1. SELECT DP PROVIDER", -1, 7, 7, 120, 8, SS_LEFT},
    {"LISTBOX", "", 1069, 7, 17, 120, 40, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", "2. SELECT GAME", -1, 135, 7, 120, 8, SS_LEFT},
    {"LISTBOX", "", 1068, 135, 17, 120, 40, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", "Host a new game", -1, 263, 7, 90, 8, SS_LEFT},
    {"EDIT", "", 1224, 263, 17, 90, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "3. SELECT PLAYER POSITION", -1, 7, 64, 200, 8, SS_LEFT},
    {"STATIC", "Home Team", 1221, 7, 76, 120, 8, SS_LEFT},
    {"STATIC", "Visiting Team", 1232, 135, 76, 120, 8, SS_LEFT},
    {"STATIC", "Home striker", -1, 7, 88, 50, 8, SS_LEFT},
    {"EDIT", "", 1217, 57, 86, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "", 1223, 119, 88, 8, 8, BS_AUTOCHECKBOX},
    {"BUTTON", "", 1228, 127, 88, 8, 8, BS_AUTOCHECKBOX},
    {"STATIC", "Home defender", -1, 6, 102, 51, 8, SS_LEFT},
    {"EDIT", "", 1219, 57, 100, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "", 1225, 119, 102, 8, 8, BS_AUTOCHECKBOX},
    {"BUTTON", "", 1229, 127, 102, 8, 8, BS_AUTOCHECKBOX},
    {"STATIC", "Away striker", -1, 135, 88, 50, 8, SS_LEFT},
    {"EDIT", "", 1218, 185, 86, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "", 1226, 247, 88, 8, 8, BS_AUTOCHECKBOX},
    {"BUTTON", "", 1230, 255, 88, 8, 8, BS_AUTOCHECKBOX},
    {"STATIC", "Away defender", -1, 135, 102, 50, 8, SS_LEFT},
    {"EDIT", "", 1220, 185, 100, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "", 1227, 247, 102, 8, 8, BS_AUTOCHECKBOX},
    {"BUTTON", "", 1231, 255, 102, 8, 8, BS_AUTOCHECKBOX},
    {"BUTTON", "Stand-Alone", 1234, 263, 88, 90, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"EDIT", "", 1222, 7, 118, 346, 24, ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP},
    {"STATIC", "", 1233, 7, 146, 346, 8, SS_LEFT},
    {"BUTTON", "Start/Ready", 1, 183, 160, 54, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Cancel", 2, 241, 160, 54, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {"BUTTON", "Next>>", 3, 299, 160, 54, 14, BS_PUSHBUTTON | WS_TABSTOP},
};

// Cancel is the only button, so going on to the next period has to come from the program and not
// from the player. The button is centred: it starts at 73 and is 54 wide, so its middle is at 100,
// half of the dialog's 200.
const Control kNetPeriodControls[] = {
    {"STATIC",
     "Waiting for the rest of the network players to start the next period.  As soon as everyone is ready, the "
     "game will continue.",
     -1, 7, 7, 186, 24, SS_LEFT},
    {"BUTTON", "Cancel", 2, 73, 38, 54, 14, BS_PUSHBUTTON | WS_TABSTOP},
};

// The entries don't stand in numeric order, 321 coming before 318, so a dialog must be found by
// its number and not by its index. Positions and sizes are in dialog units, a quarter of the
// font's average character width and an eighth of its height, so another font or point size
// rescales every control. Each entry names its control array three times, as the pointer and twice
// in the count; if a copied entry keeps an old name in the count, controls are lost or read past
// the end. Dialogs 314 and 319 have no title and no caption style.
const host::DialogResource kDialogs[] = {
    {nullptr, 314, DS_MODALFRAME | WS_POPUP | WS_BORDER, 0, 0, 0, 210, 140, nullptr, "MS Sans Serif", 8,
     kStartupControls, sizeof kStartupControls / sizeof kStartupControls[0]},
    {nullptr, 317, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 250, 182, "Configure Keyboard",
     "MS Sans Serif", 8, kControlsControls, sizeof kControlsControls / sizeof kControlsControls[0]},
    {nullptr, 321, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 190, 112, "Debug Parameters",
     "MS Sans Serif", 8, kDebugControls, sizeof kDebugControls / sizeof kDebugControls[0]},
    {nullptr, 318, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 312, 146, "Configure Physics",
     "MS Sans Serif", 8, kPhysicsControls, sizeof kPhysicsControls / sizeof kPhysicsControls[0]},
    {nullptr, 319, DS_MODALFRAME | WS_POPUP | WS_BORDER, 0, 0, 0, 242, 109, nullptr, "MS Sans Serif", 8,
     kPlanDebugControls, sizeof kPlanDebugControls / sizeof kPlanDebugControls[0]},
    {nullptr, 320, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 222, 79, "Ratings",
     "MS Sans Serif", 8, kRatingsControls, sizeof kRatingsControls / sizeof kRatingsControls[0]},
    {nullptr, 462, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 267, 249, "Animation Peek",
     "MS Sans Serif", 8, kAnimationPeekControls, sizeof kAnimationPeekControls / sizeof kAnimationPeekControls[0]},
    {nullptr, 602, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 360, 180,
     "Multiplayer Setup (temporary placeholder; will have new holo-style art)", "MS Sans Serif", 8, kNetSetupControls,
     sizeof kNetSetupControls / sizeof kNetSetupControls[0]},
    {nullptr, 603, DS_MODALFRAME | WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 58, "Waiting for Network Players...",
     "MS Sans Serif", 8, kNetPeriodControls, sizeof kNetPeriodControls / sizeof kNetPeriodControls[0]},
};

// The music disc: drive D: is the folder "CD" beside the program.
const host::DriveResource kDrives[] = {
    {'D', "CD", DRIVE_CDROM, "VANTORIX"},
};

// Gathers the tables into one value. It stores only pointers and counts, so returning the
// structure by value copies no table, and the pointers stay valid because the arrays last as long
// as the program does.
host::ProgramResources MakeResources() {
  // The braces fill the first four members by position: name, strings, string count and version.
  // The rest are set by name below. The division of sizes gives 17 strings and follows the table
  // by itself, but it works only while kStrings is an array; on a pointer it would give a wrong
  // count.
  host::ProgramResources r{"vantorix", kStrings, sizeof kStrings / sizeof kStrings[0], &kVersion};
  // The single drive entry maps D: to the folder "CD", the same folder in which the sounds writer
  // puts Track01.wav to Track07.wav.
  r.drives = kDrives;
  r.driveCount = sizeof kDrives / sizeof kDrives[0];
  r.menus = kMenus;
  // One menu, as the count is of whole menus and not of their entries.
  r.menuCount = sizeof kMenus / sizeof kMenus[0];
  r.dialogs = kDialogs;
  // Nine at present. A control table that has no entry in kDialogs isn't reachable through this
  // structure.
  r.dialogCount = sizeof kDialogs / sizeof kDialogs[0];
  return r;
}
// Defined after all the tables, so that they are already initialized when MakeResources runs at
// program start. Keep new tables above this line.
const host::ProgramResources kResources = MakeResources();
}  // namespace
// The unnamed namespace keeps the tables private to this source file, so this line, which hands
// kResources to the host's macro, is the only place where they leave it. It stands outside the
// namespace but can still use the name, since members of an unnamed namespace are visible in the
// rest of the file.
HOST_PROGRAM_RESOURCES(kResources);
