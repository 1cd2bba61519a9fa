// Screen capture and the display's test controls. HOST_SCREENSHOT=<file>[,<ms>...]
// writes what was last presented: at each listed time of the program's clock (the
// file name gets "-<ms>" before its extension), or when the program ends.
#pragma once

#include <string>

#include "host/wintypes.h"

namespace host {

// Writes a top-level window's last presented picture (null: the window presented
// last) as an 8-bit BMP with the palette in force, or from a 16-bit screen as a 24-bit BMP. False when nothing was presented
// or the file cannot be written.
bool SaveScreenshot(const std::string& path, HWND top = nullptr);

// Writes what a top-level window (null: the window presented last) shows on the screen
// now, menus and dialogs included, as a BMP. False on a backend that shows nothing.
bool SaveWindowPicture(const std::string& path, HWND top = nullptr);

// The top-level window presented last; null when none.
HWND LastPresentedWindow();

}  // namespace host

namespace host::test {

// Forgets every surface, DC, palette, font and picture: a fresh display.
void ResetDisplay();

// Every DirectDraw surface is lost (as after a mode switch by another program):
// calls answer DDERR_SURFACELOST until Restore.
void LoseSurfaces();

// The next `count` SetDisplayMode calls fail with DDERR_INVALIDMODE.
void FailSetDisplayMode(int count);

// Surfaces created from now on get rows this many bytes wider than their width.
void SetSurfacePitchPad(int bytes);

// Video memory DirectDraw reports (total and free), in bytes.
void SetVideoMemory(unsigned long bytes);

// Adds a second DirectDraw device with 3D hardware (the HOST_DDRAW_3D setting does
// the same at start-up).
void SetThreeDDevice(bool present);

// The next `count` calls of one DirectDraw call fail. `call` is the name of the
// function or method: "DirectDrawCreate", "DirectDrawEnumerate", "GetDisplayMode",
// "EnumDisplayModes", "SetCooperativeLevel", "CreateSurface", "CreatePalette",
// "SetPalette", "GetSurfaceDesc", "Lock", "Unlock", "Restore" or "Blt". SetDisplayMode
// has FailSetDisplayMode.
void FailDirectDrawCall(const std::string& call, int count);

}  // namespace host::test
