// The helpers that need only the window system; the drawing ones are in GdiDrawing.cpp.
#include "shell/GdiHelpers.h"

#include <cstdio>
#include <cstdlib>

#include "graphics/Presentation.h"
#include "shell/Application.h"

HDC AppBeginPaint(PAINTSTRUCT* paint) { return BeginPaint(theApp.mainWindow, paint); }
void AppEndPaint(PAINTSTRUCT* paint) { EndPaint(theApp.mainWindow, paint); }

// A null region marks the whole client area and FALSE leaves the background unerased. UpdateWindow
// then sends the paint message at once, without waiting for the message queue.
void RepaintMainWindow() {
  InvalidateRgn(theApp.mainWindow, nullptr, FALSE);
  UpdateWindow(theApp.mainWindow);
}

void RequestPaletteRealize() { SendMessage(theApp.mainWindow, WM_QUERYNEWPALETTE, 0, 0); }

int AskYesNo(const char* text, const char* caption) {
  return MessageBox(theApp.mainWindow, text, caption, MB_YESNO | MB_ICONQUESTION);
}

void GetTimeStamp(struct _timeb* stamp) { _ftime(stamp); }

void AssertHook(int) {}

void ClipCursorToWindow(HWND window) {
  if (!window) {
    ClipCursor(nullptr);
    return;
  }
  RECT client;
  GetClientRect(window, &client);
  // Client coordinates start at the window's own corner, but ClipCursor takes screen coordinates,
  // so both corners are converted first.
  POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
  ClientToScreen(window, &corners[0]);
  ClientToScreen(window, &corners[1]);
  RECT clip = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  ClipCursor(&clip);
}

// The extra byte holds the terminator: a text of 5 characters gets a 6-byte buffer and the answer
// 6.
int GetWindowTextAlloc(HWND window, char** text) {
  *text = nullptr;
  int n = GetWindowTextLength(window);
  if (n <= 0) return n;
  char* buffer = new char[n + 1];
  GetWindowText(window, buffer, n + 1);
  buffer[n] = 0;
  *text = buffer;
  return n + 1;
}

int ModalMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  // The answer kept here is handed back after the box closes, so a cursor hidden before the call
  // is hidden again.
  bool cursorWasShown = ShowSystemCursor(true);
  int answer = MessageBox(owner, text, caption, style);
  ShowSystemCursor(cursorWasShown);
  return answer;
}

INT_PTR ModalDialogBox(HINSTANCE instance, LPCSTR dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param) {
  bool cursorWasShown = ShowSystemCursor(true);
  INT_PTR result = DialogBoxParam(instance, dialogTemplate, owner, procedure, param);
  ShowSystemCursor(cursorWasShown);
  return result;
}

void SetDlgItemFloat(HWND dialog, int item, float value) {
  char text[64];
  // The largest float prints as 39 digits, a point and 6 decimals; with a sign and the terminator
  // that is 48 bytes, within the 64.
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  SetDlgItemText(dialog, item, text);
}

float GetDlgItemFloat(HWND dialog, int item, BOOL* ok) {
  char* text = nullptr;
  int n = GetWindowTextAlloc(GetDlgItem(dialog, item), &text);
  // Tells whether the control had text, not whether it was a number: "abc" gives 0 with ok set.
  if (ok) *ok = n > 0;
  if (n <= 0) return 0;
  float value = static_cast<float>(std::atof(text));
  delete[] text;
  return value;
}
