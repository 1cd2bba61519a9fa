/*
 * Gives the plan code its link to Windows: an alert box for formatted messages, folder paths
 * derived from the running executable, and a file object that owns one C runtime handle, with -1
 * meaning closed.
 */
#include "plans/ShellStandIns.h"

#include <cstdarg>
#include <cstdio>

#include "host/crt.h"
#include "host/windows.h"

// Text beyond 1023 characters is cut off, and the call blocks until the box is dismissed.
void AppPrintf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  MessageBeep(MB_ICONHAND);
  MessageBoxA(nullptr, text, "Vantorix Alert", MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
}

std::string PlanProgramFolder() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A return equal to the buffer size means the path was truncated, so the length is capped.
  std::string s(path, n < sizeof path ? n : sizeof path - 1);
  size_t slash = s.find_last_of('\\');
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

std::string AppPlansFolder() { return PlanProgramFolder() + "\\Data\\Plans"; }

PlanDiskFile::~PlanDiskFile() {
  if (handle >= 0) _close(handle);
}

// Mode 2 creates the file or empties an existing one; modes other than 1 and 2 fail.
bool PlanDiskFile::Open(const char* path, int mode) {
  if (handle >= 0) Close();
  if (mode == 1)
    handle = _open(path, _O_BINARY | _O_RDONLY, _S_IREAD);
  else if (mode == 2)
    handle = _open(path, _O_BINARY | _O_RDWR | _O_CREAT | _O_TRUNC, _S_IWRITE);
  else
    handle = -1;
  return handle >= 0;
}

int PlanDiskFile::Read(void* buffer, int count) {
  return handle < 0 ? -1 : _read(handle, buffer, static_cast<unsigned>(count));
}

int PlanDiskFile::Write(const void* buffer, int count) {
  return handle < 0 ? -1 : _write(handle, buffer, static_cast<unsigned>(count));
}

long PlanDiskFile::Length() { return handle < 0 ? 0 : _filelength(handle); }

bool PlanDiskFile::Close() {
  if (handle < 0) return false;
  int r = _close(handle);
  // Reset even when _close fails, so the destructor won't close the handle again.
  handle = -1;
  return r == 0;
}
