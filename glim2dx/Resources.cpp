// glim2dx's resource tables: the string resources (error texts and the About item),
// the About dialog and the CD drive the adventure is played from.
#include "host/resources.h"
#include "host/winbase.h"
#include "host/winuser.h"

namespace {

const host::StringResource kStrings[] = {
    {1, "Error registering window class!"},
    {2, "Window creation failed!"},
    {4, "Cannot find the file %s!"},
    {5, "File %s is corrupt!"},
    {6, "Cannot allocate enough memory!"},
    {7, "Cannot allocate memory for %s!"},
    {13, "Marrowick no SS memory"},
    {14, "Marrowick cannot locate the Marrowick CD"},
    {15, "Marrowick out of memory"},
    {16, "Marrowick probably incompatible saved game"},
    {19, "Overlapping (in time) CD-plays!"},
    {20, "%s: out of memory nodes"},
    {21, "Cannot change directory to %s"},
    {22, "%s: Specified Hard Drive is not a fixed drive"},
    {24, "Direct Draw problem: %s"},
    {25, "Direct Sound problem: %s"},
    {26, "&About Marrowick..."},
    {27, "Assert Message: %s"},
    {28, "Fatal Message: %s"},
};

// Dialog 100: the About box.
const host::DialogControlResource kAboutControls[] = {
    {"BUTTON", "OK", IDOK, 49, 66, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"STATIC", "Marrowick 2 for Windows 95 / Direct X demo program.", -1, 6, 36, 136, 8, SS_CENTER},
    {"STATIC", "Glimmer engine, rebuilt for Linux.", -1, 3, 51, 141, 10, SS_CENTER},
    {"STATIC", "#999", -1, 65, 9, 0, 0, SS_ICON},
};
const host::DialogResource kDialogs[] = {
    {nullptr, 100, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 6, 15, 148, 87, "About", "MS Sans Serif", 8,
     kAboutControls, sizeof kAboutControls / sizeof kAboutControls[0]},
};

// The CD drive: disc 1 sits in the folder "disc1" beside the program.
const host::DriveResource kDrives[] = {
    {'D', "disc1", DRIVE_CDROM, "MARROWICK1"},
};

const host::ProgramResources kResources{"glim2dx", kStrings, sizeof kStrings / sizeof kStrings[0], nullptr,
                                        kDrives, sizeof kDrives / sizeof kDrives[0], nullptr, 0,
                                        kDialogs, sizeof kDialogs / sizeof kDialogs[0]};

}  // namespace
HOST_PROGRAM_RESOURCES(kResources);
