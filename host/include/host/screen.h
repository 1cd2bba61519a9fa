// Screen capture and the display's test controls. HOST_SCREENSHOT=<file>[,<ms>...]
// writes what was last presented: at each listed time of the program's clock (the
// file name gets "-<ms>" before its extension), or when the program ends.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/wintypes.h"

namespace host {

// Writes a top-level window's last presented picture (null: the window presented
// last) as an 8-bit BMP with the palette in force, or from a 16-bit screen as a
// 24-bit BMP. False when nothing was presented or the file cannot be written.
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

// ---- Direct3D
// A driver's caps ("RGB Emulation" or "Direct3D HAL"): perspective-correct texturing,
// linear filtering and the render depths (DDBD_ flags). Each is on, at 16 bits, by default.
void SetDirect3DDriverCaps(const std::string& driver, bool perspective, bool linearFilter, DWORD renderDepths);

// The texture formats devices offer, in order, by bits a pixel: 8 (palettised), 16
// (RGB 5:6:5) and 4 (palettised). The default is {8, 16, 4}.
void SetDirect3DTextureFormats(const std::vector<int>& bits);

// The next `count` calls of a named Direct3D call fail: "QueryInterface" (the Direct3D
// object), "CreateDevice", "EnumDevices", "EnumTextureFormats", "CreateExecuteBuffer",
// "ExecuteBufferLock", "Execute", "AddViewport", "BeginScene", "EndScene",
// "CreateMaterial", "SetMaterial", "GetHandle", "CreateViewport", "SetViewport",
// "Clear", "TextureGetHandle" or "TextureLoad".
void FailDirect3DCall(const std::string& call, int count);

// Whether the software device's pixel loops use 512-bit vectors where the processor
// has them (on by default; not undone by ResetDisplay). Off, the plain loops draw, as
// on a processor without them.
void UseDirect3DVectorLoops(bool on);

// What each Execute ran: instructions read, render states set in order, triangles
// drawn (after culling) by texture handle, and its result.
struct ExecuteRecord {
  int instructions = 0;
  std::vector<std::pair<DWORD, DWORD>> states;
  std::map<DWORD, int> trianglesByTexture;
  HRESULT result = 0;
};
const std::vector<ExecuteRecord>& ExecuteRecords();
void ClearExecuteRecords();

}  // namespace host::test
