// The one application object: data folders, the main window and its GDI handles,
// the title, the requested front-end screen, the activation state, a ring of
// string-table buffers and the shut-down callback. Its boxes are the program's one
// way of reporting problems.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "host/windows.h"
#include "shell/AppErrors.h"
#include "shell/RefString.h"
#include "shell/StringRing.h"

// String-table ids the application object loads.
constexpr UINT kStringAlert = 35;
constexpr UINT kStringOutOfMemory = 36;
constexpr UINT kStringVersionPath = 60;
constexpr UINT kStringFontFace = 61;
constexpr UINT kStringTitle = 67;

// Exit code of a program ended by a fatal error.
constexpr UINT kFatalExitCode = 1;

class CApplication {
 public:
  using Callback = void (*)();

  explicit CApplication(int ringSize);
  ~CApplication();
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  void SetMainWindow(HWND window, Callback init, Callback shutdown);
  // Stops the CD music, then runs the shut-down callback (which ends the process).
  void Shutdown();

  void MessageV(HWND owner, const char* format, va_list args);
  void FatalErrorV(HWND owner, const char* format, va_list args);
  // The format is a text or a string-table id (MAKEINTRESOURCE).
  void Message(HWND owner, const char* format, ...);
  void FatalError(HWND owner, const char* format, ...);
  void ErrorBox(HWND owner, const char* text);
  void FatalBox(HWND owner, const char* text);
  void ShowLastError();
  HBITMAP LoadBitmapFile(const char* name);

  // Set once a fatal error has been shown: the program's end then reports failure.
  bool FatalEnd() const { return fatalEnd; }

  CRefString dataFolder;
  CRefString bitmapsFolder;
  CRefString animDataFolder;
  CRefString modelsFolder;
  CRefString plansFolder;
  CRefString soundsFolder;
  CRefString texturesFolder;
  float lightDirection[3];
  int32_t framesPerSecond;
  HWND mainWindow;
  HINSTANCE instance;
  HPALETTE paletteHandle;
  HDC windowDC;
  HMENU menu;
  int32_t RequestedScreen;
  BYTE active;
  int16_t savedRunState;
  int32_t activationCursorState;
  CRefString title;
  CStringRing strings;
  Callback shutdownCallback;
  bool fatalEnd;
};
