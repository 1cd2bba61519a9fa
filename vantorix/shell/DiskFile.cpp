/*
 * Wraps one low-level file handle, with -1 standing for closed, and adds line reading and
 * formatted writing on top of the raw calls. Calls on a closed object fail quietly instead of
 * reaching the run time. ReplaceFile uses the class to write a temporary file first and swaps it
 * in only after a good write and close.
 */
#include "shell/DiskFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/crt.h"
#include "host/winbase.h"

CDiskFile::CDiskFile() : handle_(-1) { line_[0] = 0; }

CDiskFile::~CDiskFile() { Close(); }

bool CDiskFile::Open(const char* path, int mode) {
  Close();
  switch (mode) {
    case kRead: handle_ = _open(path, _O_BINARY | _O_RDONLY, _S_IREAD); break;
    case kWrite: handle_ = _open(path, _O_BINARY | _O_RDWR | _O_CREAT | _O_TRUNC, _S_IWRITE); break;
    // The position is set to the end once, on opening; a later Seek moves where the next write
    // lands.
    case kAppend:
      handle_ = _open(path, _O_BINARY | _O_WRONLY | _O_CREAT, _S_IWRITE);
      if (handle_ >= 0) _lseek(handle_, 0, SEEK_END);
      break;
    default: handle_ = -1; break;
  }
  return handle_ >= 0;
}

long CDiskFile::Seek(long offset, int origin) {
  int whence = origin == kFromCurrent ? SEEK_CUR : origin == kFromEnd ? SEEK_END : SEEK_SET;
  return handle_ >= 0 ? _lseek(handle_, offset, whence) : -1;
}

int CDiskFile::Read(void* buffer, unsigned int count) { return handle_ >= 0 ? _read(handle_, buffer, count) : -1; }

int CDiskFile::Write(const void* buffer, unsigned int count) {
  return handle_ >= 0 ? _write(handle_, buffer, count) : -1;
}

int CDiskFile::Printf(const char* format, ...) {
  va_list args, count;
  va_start(args, format);
  // Measuring uses up an argument list, so the first pass works on a copy and the second on the
  // original.
  va_copy(count, args);
  int n = std::vsnprintf(nullptr, 0, format, count);
  va_end(count);
  std::string text;
  if (n > 0) {
    // The extra character is for the closing zero that vsnprintf writes; it is cut off again
    // afterwards.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
  }
  va_end(args);
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    // "a\nb" goes out as four bytes, and the result counts those. A format that already holds CR
    // LF would give CR CR LF, so callers write a bare LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return Write(out.data(), static_cast<unsigned int>(out.size()));
}

// The text lies in the object's own buffer and lasts until the next call. From "ab\r\n\r\ncd" the
// first call gives "ab" and passes over all four line ends, and the second gives "cd". A line of
// 300 characters comes as 255 and then 45.
int CDiskFile::ReadLine(char** text) {
  std::memset(line_, 0, sizeof line_);
  *text = line_;
  int n = 0;
  char c;
  bool skippingLeadingEnds = true;
  while (n < kLineSize - 1 && Read(&c, 1) == 1) {
    if (c != '\r' && c != '\n') {
      line_[n++] = c;
      skippingLeadingEnds = false;
      continue;
    }
    // Line ends before any text (a blank first line, or the end that follows a
    // 255-character piece) are passed over rather than read as the file's end.
    if (skippingLeadingEnds) continue;
    line_[n] = 0;
    while (Read(&c, 1) == 1) {
      if (c != '\r' && c != '\n') {
        // This character starts the next line, so the file steps back one byte to have it read
        // again.
        Seek(-1, kFromCurrent);
        break;
      }
    }
    break;
  }
  return n;
}

bool CDiskFile::Close() {
  if (handle_ < 0) return false;
  int r = _close(handle_);
  // Marked closed even if _close failed, so the destructor does not close the same handle twice.
  handle_ = -1;
  return r == 0;
}

long CDiskFile::Length() { return handle_ >= 0 ? _filelength(handle_) : 0; }

// A file that cannot be opened gives 0, just like an empty one.
long CDiskFile::FileLength(const char* path) {
  CDiskFile file;
  if (!file.Open(path, kRead)) return 0;
  long length = file.Length();
  file.Close();
  return length < 0 ? 0 : length;
}

ReplaceResult ReplaceFile(const char* path, bool (*write)(CDiskFile& file, const void* data), const void* data) {
  const std::string temporary = std::string(path) + ".tmp";
  CDiskFile file;
  if (!file.Open(temporary.c_str(), CDiskFile::kWrite)) return ReplaceResult::kNotOpened;
  bool whole = write(file, data);
  // Close stands first so that it runs even after a failed write; the other way round && would
  // skip it and leave the file open during the deletion. A failed close also counts as not
  // written.
  whole = file.Close() && whole;
  ReplaceResult result = ReplaceResult::kReplaced;
  if (!whole) result = ReplaceResult::kNotWritten;
  else if (!MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING)) result = ReplaceResult::kNotReplaced;
  if (result != ReplaceResult::kReplaced) {
    DWORD error = GetLastError();
    DeleteFileA(temporary.c_str());
    SetLastError(error);
  }
  return result;
}
