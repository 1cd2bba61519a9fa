// stdio streams on Windows paths. A text-mode stream (no 'b' in the mode) reads
// CR LF as LF and stops at Ctrl-Z, and writes LF as CR LF, as the Windows runtime does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/crt.h"
#include "kernel/Errno.h"
#include "kernel/Paths.h"

namespace {

// Opens files for code that expects the Windows runtime, and gives text-mode streams their
// line-end rules on top of a binary stdio stream. host_fopen resolves the path and returns the
// plain stream for a binary mode; for a text mode it wraps that stream with fopencookie, whose
// read, write, seek and close callbacks share one TextStream. That object owns the raw stream, and
// closing the outer stream ends both.
struct TextStream {
  FILE* raw;
  bool pendingCr = false;  // a CR read at the end of the last chunk
  bool sawEof = false;
};

ssize_t TextRead(void* cookie, char* buf, size_t size) {
  auto* t = static_cast<TextStream*>(cookie);
  size_t out = 0;
  // A CR is held back without counting in out, so the loop reads on to see what follows it: CR LF
  // gives one LF, while CR CR LF gives a CR and then an LF.
  while (out < size && !t->sawEof) {
    int c = std::fgetc(t->raw);
    if (c == EOF) {
      if (t->pendingCr) {
        buf[out++] = '\r';
        t->pendingCr = false;
      }
      break;
    }
    if (t->pendingCr) {
      t->pendingCr = false;
      if (c == '\n') {
        buf[out++] = '\n';
        continue;
      }
      buf[out++] = '\r';
      if (out == size) {
        std::ungetc(c, t->raw);
        break;
      }
    }
    if (c == '\r') {
      t->pendingCr = true;
    } else if (c == 0x1A) {
      t->sawEof = true;
    } else {
      buf[out++] = static_cast<char>(c);
    }
  }
  return static_cast<ssize_t>(out);
}

ssize_t TextWrite(void* cookie, const char* buf, size_t size) {
  auto* t = static_cast<TextStream*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    if (buf[i] == '\n' && std::fputc('\r', t->raw) == EOF) return -1;
    if (std::fputc(static_cast<unsigned char>(buf[i]), t->raw) == EOF) return -1;
  }
  // Counts the caller's bytes without the added CRs, since stdio compares the result with the size
  // it passed.
  return static_cast<ssize_t>(size);
}

int TextSeek(void* cookie, off64_t* pos, int whence) {
  auto* t = static_cast<TextStream*>(cookie);
  // Both flags belong to the old position: with sawEof still set, a stream stopped at Ctrl-Z would
  // read nothing after a rewind.
  t->pendingCr = false;
  t->sawEof = false;
  if (std::fseek(t->raw, static_cast<long>(*pos), whence) != 0) return -1;
  *pos = std::ftell(t->raw);
  return 0;
}

int TextClose(void* cookie) {
  auto* t = static_cast<TextStream*>(cookie);
  int r = std::fclose(t->raw);
  delete t;
  return r;
}

}  // namespace

#undef fopen
FILE* host_fopen(const char* path, const char* mode) {
  std::string p = path ? host::ResolvePath(path) : std::string();
  if (p.empty() || !mode) {
    errno = ENOENT;
    host::SetErrorFromErrno();
    return nullptr;
  }
  std::string m;
  bool text = true;
  // The last of b and t wins, and other letters are dropped: "rt+" opens the raw stream as "r+b"
  // and the wrapper as "r+".
  for (const char* c = mode; *c; ++c) {
    if (*c == 'b') text = false;
    else if (*c == 't') text = true;
    else if (*c == 'r' || *c == 'w' || *c == 'a' || *c == '+') m += *c;
  }
  std::string rawMode = m + "b";
  FILE* raw = std::fopen(p.c_str(), rawMode.c_str());
  struct stat st;
  if (raw && fstat(fileno(raw), &st) == 0 && S_ISDIR(st.st_mode)) {
    // Windows opens no folder as a stream.
    std::fclose(raw);
    errno = EACCES;
    host::SetErrorFromErrno();
    return nullptr;
  }
  if (!raw) host::SetErrorFromErrno();
  if (!raw || !text) return raw;
  auto* t = new TextStream{raw};
  cookie_io_functions_t io{TextRead, TextWrite, TextSeek, TextClose};
  FILE* f = fopencookie(t, m.c_str(), io);
  if (!f) {
    // Taken before fclose, which may change errno.
    host::SetErrorFromErrno();
    std::fclose(raw);
    delete t;
  }
  return f;
}
