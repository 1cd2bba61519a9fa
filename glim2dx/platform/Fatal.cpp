/*
 * Carries a fatal error from the place it is raised to the message box that ends the program.
 * Inside a process, FatalError only stores the text and code, and CheckFatalError shows them
 * later; outside one, the box comes at once. An empty g_fatalText is the sole sign that nothing is
 * pending. The warning box, clock-based numbers and string slots are independent helpers.
 */
#include "platform/Fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/mmsystem.h"
#include "platform/DDraw.h"
#include "platform/Shell.h"
#include "runtime/Scheduler.h"

namespace {

constexpr int kBufferSize = 256;
char g_fatalText[kBufferSize];
int g_fatalCode;
char g_resString[kBufferSize];
int g_lastRandom;
int g_systemStrings[kSystemStringSlots];

// The box and the end of the program, always outside every process.
[[noreturn]] void ShowFatalAndExit(int code, const char* text) {
  // Copied first, because `text` may be g_fatalText itself, which is emptied next.
  char shown[kBufferSize];
  std::snprintf(shown, sizeof shown, "%s", text);
  g_fatalText[0] = 0;
  g_fatalCode = 0;
  MessageBeep(0);
  // Must come before the release, which gives up the palette this call changes.
  RestorePaletteForMessage();
  ReleaseDirectDraw(1);
  MessageBoxA(MainWindow, shown, "Marrowick 2", MB_OK | MB_ICONEXCLAMATION);
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace

void FatalError(int code, const char* text) {
  char format[kBufferSize];
  // When the resource cannot be loaded, the format becomes a plain "%s", so the caller's text is
  // still shown.
  if (LoadStringA(MainInstance, static_cast<UINT>(code), format, sizeof format) <= 0)
    std::snprintf(format, sizeof format, "%%s");
  // Only "%s" is a placeholder; any other '%' in a resource text stands for itself.
  char formatted[kBufferSize];
  // Both loops stop at 255 characters, leaving room for the terminator. "Cannot open %s" with
  // "index" becomes "Cannot open index"; a second "%s" would be copied as it stands.
  size_t n = 0;
  bool used = false;
  for (const char* p = format; *p && n < kBufferSize - 1; ++p) {
    if (p[0] == '%' && p[1] == 's' && !used) {
      for (const char* a = text ? text : ""; *a && n < kBufferSize - 1; ++a) formatted[n++] = *a;
      used = true;
      ++p;
    } else {
      formatted[n++] = *p;
    }
  }
  formatted[n] = 0;

  if (ProcessRecord* process = CurrentProcess()) {
    // The first error of a tick is the cause; later ones in the same tick follow from
    // it, so the first text and code are kept.
    if (!g_fatalText[0]) {
      std::memcpy(g_fatalText, formatted, n + 1);
      g_fatalCode = code;
      // An empty text would read as no error pending, so a space stands in for it.
      if (!g_fatalText[0]) std::snprintf(g_fatalText, sizeof g_fatalText, " ");
    }
    ProcessSleep(process, 10);
    return;
  }
  ShowFatalAndExit(code, formatted);
}

void CheckFatalError() {
  if (g_fatalText[0]) ShowFatalAndExit(g_fatalCode, g_fatalText);
}

int PendingFatalCode() { return g_fatalText[0] ? g_fatalCode : 0; }
const char* PendingFatalText() { return g_fatalText; }

char* LoadResString(UINT id, int maximum) {
  if (maximum <= 0 || maximum > kBufferSize) maximum = kBufferSize;
  // Emptied first, so an unknown id gives "" and not the text of the previous call.
  g_resString[0] = 0;
  LoadStringA(MainInstance, id, g_resString, maximum);
  return g_resString;
}

int WarningBox(HWND window, int code) {
  MessageBeep(0);
  RestorePaletteForMessage();
  MessageBoxA(window, LoadResString(static_cast<UINT>(code), 0), "Marrowick 2", MB_OK | MB_ICONEXCLAMATION);
  return code;
}

// With `noRepeat`, a result equal to the last one returned to any caller is retried with the clock
// shifted one more bit, up to ten tries; a range of one value therefore still repeats. For 5 to 10
// at clock 1000, 1000 % 6 + 5 gives 9; if 9 was last, 500 % 6 + 5 gives 7.
int GetRandom(int low, int high, int noRepeat) {
  int result = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    // The processor-time clock: milliseconds since the program started.
    long long value = static_cast<long long>(timeGetTime() >> attempt) & 0x7FFFFFFF;
    if (low == -1) {
      result = static_cast<int>(value);
    } else if (high == -1) {
      long long span = static_cast<long long>(low) + 1;
      // A `low` below -1 would make the divisor zero or negative, so the result is 0.
      result = span > 0 ? static_cast<int>(value % span) : 0;
    } else {
      // The bounds may come in either order, and 64-bit arithmetic keeps a wide span from
      // overflowing.
      long long span = std::llabs(static_cast<long long>(high) - low) + 1;
      result = static_cast<int>(value % span + (low < high ? low : high));
    }
    if (!noRepeat || result != g_lastRandom) break;
  }
  g_lastRandom = result;
  return result;
}

int SetSystemString(int slot, int textId) {
  if (slot < 0 || slot >= kSystemStringSlots) {
    // FatalError can return, so the bad slot is handed back and the table is left alone.
    FatalError(27, "SetSystemString(): Invalid slot");
    return slot;
  }
  g_systemStrings[slot] = textId;
  return slot;
}

int SystemString(int slot) {
  if (slot < 0 || slot >= kSystemStringSlots) {
    FatalError(27, "SystemString(): Invalid slot");
    return 0;
  }
  return g_systemStrings[slot];
}
