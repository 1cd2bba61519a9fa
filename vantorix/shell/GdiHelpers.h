// Small painting, palette, bitmap, box and dialog helpers on the main window that the
// shell, the developer dialogs and the front end share.
#pragma once

#include "host/timeb.h"
#include "host/windows.h"

// The face of the heads-up display's font, set by the front end's display set-up.
extern char hudFontFace[32];

HDC AppBeginPaint(PAINTSTRUCT* paint);
void AppEndPaint(PAINTSTRUCT* paint);
void RepaintMainWindow();
void RequestPaletteRealize();
int AskYesNo(const char* text, const char* caption);
void DeleteGdiObject(HGDIOBJ object);

// Lowers every colour of the palette by one step per pass until all are black;
// answers the number of passes that changed something.
int FadePalette(HPALETTE palette);

HBITMAP LoadBitmapWithPalette(const char* name, HPALETTE* palette);

void CenterWindow(HWND window, HWND parent);
void GetTimeStamp(struct _timeb* stamp);
void AssertHook(int value);

void ClipCursorToWindow(HWND window);
// For a text of n > 0 characters, a new buffer of n + 1 bytes (the caller frees it
// with delete[]) and n + 1; otherwise the length as it came, and no buffer.
int GetWindowTextAlloc(HWND window, char** text);
int ModalMessageBox(HWND owner, const char* text, const char* caption, UINT style);
INT_PTR ModalDialogBox(HINSTANCE instance, LPCSTR dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param);
void SetDlgItemFloat(HWND dialog, int item, float value);
float GetDlgItemFloat(HWND dialog, int item, BOOL* ok = nullptr);
