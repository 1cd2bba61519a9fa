// The program's two error boxes: AppPrintf shows a formatted text and goes on,
// AppErrorf shows it and ends the program (once the main window is set; before that
// it returns). The application object itself is in shell/Application.h.
#pragma once

class CApplication;
extern CApplication theApp;

void AppPrintf(CApplication* app, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppErrorf(CApplication* app, const char* format, ...) __attribute__((format(printf, 2, 3)));
