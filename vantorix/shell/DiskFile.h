// The game's binary file over the run time's low-level handle calls, with a line
// reader for the text files and a formatted writer that ends lines with CR LF.
#pragma once

class CDiskFile {
 public:
  enum Mode { kRead = 1, kWrite = 2, kAppend = 3 };
  enum Origin { kFromBeginning = 1, kFromCurrent = 2, kFromEnd = 3 };
  static constexpr int kLineSize = 256;

  CDiskFile();
  ~CDiskFile();
  CDiskFile(const CDiskFile&) = delete;
  CDiskFile& operator=(const CDiskFile&) = delete;

  bool Open(const char* path, int mode);
  long Seek(long offset, int origin);
  int Read(void* buffer, unsigned int count);
  int Write(const void* buffer, unsigned int count);
  // Writes the formatted text with every LF as CR LF; answers the write's result.
  int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The next line without its end, in pieces of at most 255 characters; 0 only at
  // the end of the file. A run of line ends counts as one, so no empty line is ever
  // returned, the first one included.
  int ReadLine(char** text);
  bool Close();
  long Length();
  static long FileLength(const char* path);

  int Handle() const { return handle_; }

 private:
  int handle_;
  char line_[kLineSize];
};

// Writes a file whole or leaves the old one as it was: `write` fills a temporary file
// beside it from `data` and answers whether every byte went out; only then, once
// closed, does the temporary file replace the old one. A failure removes the temporary
// file and keeps the Win32 last error of the step that failed.
enum class ReplaceResult { kReplaced, kNotOpened, kNotWritten, kNotReplaced };
ReplaceResult ReplaceFile(const char* path, bool (*write)(CDiskFile& file, const void* data), const void* data);
