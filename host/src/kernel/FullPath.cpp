// GetFullPathName, GetSystemDirectory and SetErrorMode.
#include <atomic>
#include <cstring>
#include <string>

#include "host/winbase.h"
#include "host/winpath.h"
#include "kernel/Paths.h"

namespace {

std::atomic<UINT> g_errorMode{0};

// Copies text as the Windows calls do: the length without the terminator on
// success, the size needed with it when the buffer is too small.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  host::WinPath wp;
  if (!name || !host::ParseWinPath(name, wp)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  std::string text = wp.Text();
  DWORD n = CopyOut(text, buffer, size);
  if (filePart) {
    *filePart = nullptr;
    if (n < size && !wp.parts.empty()) *filePart = buffer + (text.size() - wp.parts.back().size());
  }
  return n;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return CopyOut("C:\\SYSTEM", buffer, size); }

UINT SetErrorMode(UINT mode) { return g_errorMode.exchange(mode); }
