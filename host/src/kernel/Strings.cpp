// Windows and Microsoft runtime string helpers, and the runtime's rand().
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/crt.h"
#include "host/winbase.h"
#include "host/winuser.h"
#include "kernel/Errno.h"

// Supplies byte-wise Windows string calls on top of the C library, along with number formatting, a
// seeded random sequence and system error texts. The lstr calls take a null source as an empty
// string. The case-changing and comparing calls share their work: _strupr and _strlwr go through
// CharUpperA and CharLowerA, and lstrcmpiA through _stricmp. The random state is one for the whole
// process, kept under a lock, so threads draw from a single sequence.
int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
LPSTR lstrcpyA(LPSTR dst, LPCSTR src) { return std::strcpy(dst, src ? src : ""); }
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max) {
  // With no room even for a NUL, dst is left untouched.
  if (max <= 0) return dst;
  int i = 0;
  // Stops one short of max to keep a place for the NUL: "hello" with max 4 gives "hel".
  for (; i < max - 1 && src && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}
LPSTR lstrcatA(LPSTR dst, LPCSTR src) { return std::strcat(dst, src ? src : ""); }
int lstrcmpA(LPCSTR a, LPCSTR b) { return std::strcmp(a ? a : "", b ? b : ""); }
int lstrcmpiA(LPCSTR a, LPCSTR b) { return _stricmp(a ? a : "", b ? b : ""); }

// wsprintf writes at most 1,024 characters and a NUL, as Windows' does.
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
  int n = std::vsnprintf(buffer, 1025, format, args);
  // vsnprintf returns the length the full text would have had, so a 3,000-character result is
  // reported as the 1,024 actually written.
  return n < 0 ? 0 : (n > 1024 ? 1024 : n);
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(buffer, format, args);
  va_end(args);
  return n;
}

// Stays on the terminating NUL, so a loop that keeps advancing cannot run past the end of the
// string.
LPSTR CharNextA(LPCSTR p) { return const_cast<LPSTR>(*p ? p + 1 : p); }
LPSTR CharPrevA(LPCSTR start, LPCSTR p) { return const_cast<LPSTR>(p > start ? p - 1 : start); }
LPSTR CharUpperA(LPSTR s) {
  // The cast matters for bytes above 0x7F: a negative char passed to toupper is undefined.
  for (char* c = s; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return s;
}
LPSTR CharLowerA(LPSTR s) {
  for (char* c = s; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return s;
}

int _stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a)), cb = std::tolower(static_cast<unsigned char>(*b));
    // Equal bytes end the loop just at the NUL, so !ca means both strings ended together. "Ab"
    // against "aC" gives 'b' - 'c', which is -1.
    if (ca != cb || !ca) return ca - cb;
  }
}

int _strnicmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a)), cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || !ca) return ca - cb;
  }
  return 0;
}

char* _strupr(char* s) { return CharUpperA(s); }
char* _strlwr(char* s) { return CharLowerA(s); }

unsigned char* _mbsrchr(const unsigned char* s, unsigned int c) {
  return reinterpret_cast<unsigned char*>(
      const_cast<char*>(std::strrchr(reinterpret_cast<const char*>(s), static_cast<int>(c))));
}

static char* ToRadix(unsigned long v, bool neg, char* buffer, int radix) {
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  // Room for the longest case, the 64 binary digits of an unsigned long.
  char tmp[72];
  int n = 0;
  // Digits come out lowest first and are reversed below; testing v at the end lets 0 still produce
  // "0".
  do {
    int d = static_cast<int>(v % static_cast<unsigned>(radix));
    tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    v /= static_cast<unsigned>(radix);
  } while (v);
  char* out = buffer;
  if (neg) *out++ = '-';
  while (n) *out++ = tmp[--n];
  *out = 0;
  return buffer;
}

// As the Microsoft runtime: a negative value is signed only in base 10.
char* _itoa(int value, char* buffer, int radix) {
  // Widened before negating, because -2147483648 has no positive counterpart in an int; here it
  // becomes 2147483648.
  if (radix == 10 && value < 0) return ToRadix(0ul - static_cast<unsigned long>(static_cast<long>(value)), true, buffer, 10);
  // Through unsigned int the bits stay 32 wide: -1 in base 16 gives "ffffffff", not sixteen
  // digits.
  return ToRadix(static_cast<unsigned int>(value), false, buffer, radix);
}

char* _ltoa(long value, char* buffer, int radix) {
  // Cuts off the upper half of a 64-bit long, so 4294967295 prints as "-1" in base 10.
  int32_t v = static_cast<int32_t>(value);  // a Windows long is 32 bits
  return _itoa(v, buffer, radix);
}

// The runtime's linear congruential generator: seed 1 gives 41, 18467, 6334, 26500, ...
namespace {
std::mutex g_randLock;
uint32_t g_randState = 1;
}  // namespace

int host_rand() {
  std::lock_guard<std::mutex> lock(g_randLock);
  // Relies on unsigned wrap-around at 32 bits. From state 1 the sum is 2745024, and its upper half
  // is 41.
  g_randState = g_randState * 214013u + 2531011u;
  return static_cast<int>((g_randState >> 16) & 0x7FFF);
}

void host_srand(unsigned int seed) {
  std::lock_guard<std::mutex> lock(g_randLock);
  g_randState = seed;
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
  const char* text = nullptr;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    text = static_cast<const char*>(source);
  } else {
    switch (messageId) {
      case ERROR_SUCCESS: text = "The operation completed successfully.\r\n"; break;
      case ERROR_INVALID_FUNCTION: text = "Incorrect function.\r\n"; break;
      case ERROR_FILE_NOT_FOUND: text = "The system cannot find the file specified.\r\n"; break;
      case ERROR_PATH_NOT_FOUND: text = "The system cannot find the path specified.\r\n"; break;
      case ERROR_TOO_MANY_OPEN_FILES: text = "The system cannot open the file.\r\n"; break;
      case ERROR_ACCESS_DENIED: text = "Access is denied.\r\n"; break;
      case ERROR_INVALID_HANDLE: text = "The handle is invalid.\r\n"; break;
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY: text = "Not enough storage is available to process this command.\r\n"; break;
      case ERROR_NO_MORE_FILES: text = "There are no more files.\r\n"; break;
      case ERROR_FILE_EXISTS: text = "The file exists.\r\n"; break;
      case ERROR_INVALID_PARAMETER: text = "The parameter is incorrect.\r\n"; break;
      case ERROR_DISK_FULL: text = "There is not enough space on the disk.\r\n"; break;
      case ERROR_ALREADY_EXISTS: text = "Cannot create a file when that file already exists.\r\n"; break;
      // Inserts are left as they stand: no arguments are ever passed.
      case ERROR_BAD_EXE_FORMAT: text = "%1 is not a valid Win32 application.\r\n"; break;
      default: break;
    }
  }
  // Reached for an unlisted code, and also for a null source string.
  if (!text) {
    SetLastError(317);  // ERROR_MR_MID_NOT_FOUND
    return 0;
  }
  size_t n = std::strlen(text);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // In this mode buffer is really the address of a pointer that receives the new block, and size
    // is not looked at. The caller owns the block afterwards.
    HLOCAL mem = LocalAlloc(LMEM_FIXED, n + 1);
    if (!mem) return 0;
    std::memcpy(mem, text, n + 1);
    *reinterpret_cast<LPSTR*>(buffer) = static_cast<LPSTR>(mem);
    return static_cast<DWORD>(n);
  }
  if (!buffer || size == 0) return 0;
  // Equality fails too, since the NUL needs a byte: the 19 characters of the access-denied text
  // need a size of at least 20. Nothing is written on failure.
  if (n >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text, n + 1);
  return static_cast<DWORD>(n);
}
