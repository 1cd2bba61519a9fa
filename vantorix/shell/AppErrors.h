// The application object's two error boxes, as the shell's lower units call them:
// AppPrintf shows a formatted text and goes on, AppErrorf shows it and ends the
// program (once the main window is set; before that it returns).
#pragma once

class CApplication;
extern CApplication theApp;

void AppPrintf(CApplication* app, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppErrorf(CApplication* app, const char* format, ...) __attribute__((format(printf, 2, 3)));
