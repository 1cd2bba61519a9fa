// The life of the process: the single-instance guard, start-up, the message loop with
// its idle frame, the game frame and the shut-down, with the switches and globals
// they share.
#pragma once

#include <cstdint>
#include <string>

#include "host/windows.h"

// Command-line switches.
extern int fullScreen;        // -f 1 (default), -w 0
extern int emulationOnly;     // -e
extern int noDirect3D;        // -x clears it
extern int emulatedCapsOnly;  // -d
extern int developerKeys;     // -k
extern int noSound;           // -s

extern int textureMapping;
extern BYTE windowCreated;
extern BYTE windowDestroyed;
extern BYTE hudVisible;
extern COLORREF backgroundColor;
extern BYTE backgroundIndex;
extern HDC debugTextDC;
extern HPALETTE splashPalette;
extern int IntermissionSlide;
extern float arenaScale;

// The text of the single-instance atom.
inline constexpr const char* kAtomName = "Vantorix Atom String";

// Splash bitmaps and how long the first two stay up.
inline constexpr const char* kSplashFirst = "SPLASHQM";
inline constexpr const char* kSplashSecond = "SPLASHKR";
inline constexpr const char* kSplashLoading = "SPLASHVX";
inline constexpr DWORD kSplashMs = 3000;

// The screen ids the shell itself reads: the lobby and a running match.
inline constexpr int kScreenLobby = 3;
inline constexpr int kScreenRunning = 17;

// True when another instance runs (first call), or after releasing this one's atom
// (later calls).
bool SingleInstanceCheck();
// Forgets the atom this process holds, without releasing it (tests start over).
void ResetSingleInstance();

HWND AppStartup(HINSTANCE instance, HINSTANCE previous, int cmdShow, LPSTR cmdLine);
// The folder of the module's file, up to and with its last backslash.
std::string ProgramFolder(HINSTANCE instance);
void SetDataFolders(HINSTANCE instance);
void SelectModelFolder(int textureMappingOn);
void ParseCommandLine(const char* cmdLine);
bool RegisterMainWindowClass(HINSTANCE instance, const char* className);
HWND CreateMainWindow(HINSTANCE instance, const char* className, LPVOID param);
HPALETTE ShowSplashBitmap(HWND window, const char* name);

void InitWorld(HWND window, HINSTANCE instance, HPALETTE palette, HDC dc);
void ShutdownWorld();
int IdleFrame(HWND window);
void GameFrame();
void AppShutdown(HWND window);
void InitApp();
[[noreturn]] void AppExit();
void OutOfMemoryHandler();
