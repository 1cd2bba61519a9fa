// Small painting, palette, bitmap, box and dialog helpers on the main window that the
// shell, the developer dialogs and the front end share.
#pragma once

#include "host/timeb.h"
#include "host/windows.h"

// The face of the heads-up display's font, set by the front end's display set-up.
extern char hudFontFace[32];

HDC AppBeginPaint(PAINTSTRUCT* paint);
void AppEndPaint(PAINTSTRUCT* paint);
HPALETTE AppSelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT AppRealizePalette(HDC dc);
void RepaintMainWindow();
void RequestPaletteRealize();
int AskYesNo(const char* text, const char* caption);
void DeleteGdiObject(HGDIOBJ object);
void DeleteGdiObjectRaw(HGDIOBJ object);
int GetBitmapInfo(HBITMAP bitmap, BITMAP* info);

void DrawTextAt(HDC dc, COLORREF colour, int x, int y, const char* text, int length, bool largeFont);
int BlitBitmap(HDC dest, int x, int y, int width, int height, HBITMAP bitmap, HPALETTE palette, int srcX, int srcY,
               DWORD rop);

// Lowers every colour of the palette by one step per pass until all are black;
// answers the number of passes that changed something.
int FadePalette(HPALETTE palette);
void FadeScreenToBlack();

HBITMAP LoadBitmapWithPalette(const char* name, HPALETTE* palette);
// A palette from the packed bitmap's colour table; null for more than 8 bits.
HPALETTE CreateDibPalette(const void* dib, int* entries);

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
