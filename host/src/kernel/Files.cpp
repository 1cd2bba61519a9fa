// Files on Windows paths: the KERNEL32 calls and the C runtime's forms.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/crt.h"
#include "host/winbase.h"
#include "kernel/Errno.h"
#include "kernel/Handles.h"
#include "kernel/Internal.h"
#include "kernel/Paths.h"

namespace host {
namespace {

// Serves Windows file calls with POSIX ones. The KERNEL32 forms turn a Windows path into a host
// path, do the work on a descriptor or directory, and report failure through the last error,
// mostly by translating errno. Open files and searches live as kernel objects behind handles, and
// each later call looks its object up again from the handle. The C runtime forms further down hand
// out raw descriptors instead, so a value from host_open is not a handle for ReadFile, nor the
// reverse.
struct FileObject : KernelObject {
  int fd = -1;
  // Runs when the last shared reference goes, which is what finally closes the descriptor; -1
  // means there is none to close.
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
  }
};

// A search's results, gathered in full by FindFirstFileA; next is the index of the entry that
// FindNextFileA hands out next.
struct FindObject : KernelObject {
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

}  // namespace

// Several errno values share one code, and an unlisted one becomes ERROR_INVALID_FUNCTION.
DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // A size limit is met as the file systems of the time met it: the disk is full.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    default: return ERROR_INVALID_FUNCTION;
  }
}

// Call this straight after the failure, before another library call can change errno.
void SetErrorFromErrno() { SetLastError(ErrorFromErrno(errno)); }

namespace {

// Gives -1 when the lookup finds no file object, so callers test for a negative descriptor before
// using it.
int FileDescriptor(HANDLE h) {
  auto f = Lookup<FileObject>(h);
  return f ? f->fd : -1;
}

void FillFindData(const std::string& dir, const std::string& name, WIN32_FIND_DATAA& fd) {
  std::memset(&fd, 0, sizeof fd);
  struct stat st;
  std::string full = dir + "/" + name;
  if (::stat(full.c_str(), &st) == 0) {
    fd.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit decides read-only; group and other bits are ignored.
    if (!(st.st_mode & S_IWUSR)) fd.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    fd.nFileSizeLow = static_cast<DWORD>(size);
    fd.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    // FILETIME counts 100 ns steps from 1601.
    uint64_t ft = (static_cast<uint64_t>(st.st_mtime) + 11644473600ull) * 10000000ull;
    // A modification time of 0 gives 116444736000000000 steps, split into high 0x019DB1DE and low
    // 0xD53E8000. The other two times repeat this one.
    fd.ftLastWriteTime = FILETIME{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
    fd.ftCreationTime = fd.ftLastAccessTime = fd.ftLastWriteTime;
  } else {
    // The name was listed but could not be examined, for instance a link whose target is gone; it
    // is still reported, with zero size and times.
    fd.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  }
  // Copies at most MAX_PATH - 1 characters, so the zero left by the memset always ends the name.
  std::strncpy(fd.cFileName, name.c_str(), MAX_PATH - 1);
}

}  // namespace

// Host path for a Windows path, with the last error set when it cannot be placed.
static std::string HostPathOrError(LPCSTR name) {
  std::string p = name ? ResolvePath(name) : std::string();
  if (p.empty()) SetLastError(ERROR_PATH_NOT_FOUND);
  return p;
}

}  // namespace host

using host::FileDescriptor;

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
  std::string path = host::HostPathOrError(name);
  if (path.empty()) return INVALID_HANDLE_VALUE;
  int flags = O_CLOEXEC;
  bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
  flags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  // Must be asked before the open, because O_CREAT would make the file and hide whether it was
  // there already.
  bool existed = ::access(path.c_str(), F_OK) == 0;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    // Adds no flag, so a missing file fails the open with ENOENT and gives ERROR_FILE_NOT_FOUND.
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // POSIX lets a directory be opened for reading, so it is refused here, whatever the disposition.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    host::SetErrorFromErrno();
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_shared<host::FileObject>();
  f->fd = fd;
  // Windows reports that an "always" disposition found the file already there.
  SetLastError((existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)) ? ERROR_ALREADY_EXISTS
                                                                                          : ERROR_SUCCESS);
  return host::AddObject(f);
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
  if (read) *read = 0;
  int fd = FileDescriptor(h);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD done = 0;
  // One read may return less than asked, so this goes on until the buffer is full or the file
  // ends. Asking for 256 bytes of a 100-byte file reads 100, then 0, and returns TRUE with a count
  // of 100.
  while (done < toRead) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, toRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      host::SetErrorFromErrno();
      // Bytes that arrived before the error are still counted.
      if (read) *read = done;
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
  if (written) *written = 0;
  int fd = FileDescriptor(h);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD done = 0;
  // A write may take only part of the data; the next pass continues from the first byte not yet
  // written.
  while (done < toWrite) {
    ssize_t n = ::write(fd, static_cast<const char*>(buffer) + done, toWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      host::SetErrorFromErrno();
      if (written) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
  int fd = FileDescriptor(h);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high half, the low half is joined as unsigned: high 1 and low -1 make 0x1FFFFFFFF,
  // where sign extension would have overwritten the high half. Without one, the distance is
  // signed, so -16 moves back.
  int64_t off = distanceHigh ? ((static_cast<int64_t>(*distanceHigh) << 32) | static_cast<uint32_t>(distance))
                             : static_cast<int64_t>(distance);
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(fd, off, whence);
  if (r < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(r) >> 32);
  // A valid position can have a low half equal to INVALID_SET_FILE_POINTER, such as 0xFFFFFFFF;
  // the cleared last error lets the caller tell it from a failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(r);
}

DWORD GetFileSize(HANDLE h, LPDWORD sizeHigh) {
  int fd = FileDescriptor(h);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  // A size of 5368709120 bytes splits into high 1 and low 1073741824.
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE h) {
  int fd = FileDescriptor(h);
  return fd >= 0 && ::fsync(fd) == 0;
}

BOOL DeleteFileA(LPCSTR name) {
  std::string path = host::HostPathOrError(name);
  if (path.empty()) return FALSE;
  if (::unlink(path.c_str()) != 0) {
    host::SetErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string a = host::HostPathOrError(from);
  if (a.empty()) return FALSE;
  std::string b = host::HostPathOrError(to);
  if (b.empty()) return FALSE;
  struct stat st;
  // rename replaces an existing target silently, so without the flag the target has to be looked
  // for first.
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::stat(b.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (::rename(a.c_str(), b.c_str()) != 0) {
    host::SetErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  std::string path = host::HostPathOrError(name);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
  std::string path = host::HostPathOrError(name);
  if (path.empty()) return FALSE;
  if (::mkdir(path.c_str(), 0755) != 0) {
    // The shared table turns EEXIST into ERROR_FILE_EXISTS, but a directory call reports
    // ERROR_ALREADY_EXISTS, so that case is handled here.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : host::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// Reads the whole directory at once, so files added or removed later do not disturb a search under
// way.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  host::WinPath wp;
  if (!pattern || !host::ParseWinPath(pattern, wp) || wp.parts.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The last part is the mask and the rest is the directory: parts DATA and *.TXT search DATA for
  // *.TXT.
  std::string mask = wp.parts.back();
  wp.parts.pop_back();
  std::string dir = host::ResolveWinPath(wp);
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<host::FindObject>();
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    bool dots = name == "." || name == "..";
    // The dot entries appear only for a match-all mask, and not when no directory part remains, as
    // at a root.
    if (dots && (wp.parts.empty() || (mask != "*" && mask != "*.*"))) continue;
    if (!dots && !host::WildcardMatch(mask, name)) continue;
    WIN32_FIND_DATAA fd;
    host::FillFindData(dir, name, fd);
    find->entries.push_back(fd);
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting without regard to case makes results repeatable.
  std::sort(find->entries.begin(), find->entries.end(),
            [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) { return _stricmp(a.cFileName, b.cFileName) < 0; });
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[0];
  // Entry 0 has just been given to the caller.
  find->next = 1;
  return host::AddObject(find);
}

BOOL FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
  auto find = host::Lookup<host::FindObject>(h);
  if (!find) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = find->entries[find->next++];
  return TRUE;
}

// Searches sit in the same handle table as files, so closing the handle is enough.
BOOL FindClose(HANDLE h) { return CloseHandle(h); }

// ---- the C runtime's forms. Files are always binary: the data files are read as
// bytes, and text-mode streams translate CR LF through host_fopen.

static int ErrnoFail() { return -1; }

int host_open(const char* path, int flags, int mode) {
  std::string p = path ? host::ResolvePath(path) : std::string();
  if (p.empty()) {
    errno = ENOENT;
    host::SetErrorFromErrno();
    return ErrnoFail();
  }
  int f = O_CLOEXEC;
  // The low two bits hold the access mode; anything but write-only or read-write opens for
  // reading.
  int acc = flags & 3;
  f |= acc == _O_WRONLY ? O_WRONLY : acc == _O_RDWR ? O_RDWR : O_RDONLY;
  if (flags & _O_APPEND) f |= O_APPEND;
  if (flags & _O_CREAT) f |= O_CREAT;
  if (flags & _O_TRUNC) f |= O_TRUNC;
  if (flags & _O_EXCL) f |= O_EXCL;
  // A file created without _S_IWRITE gets 0444, which the attribute calls then report as
  // read-only. Without _O_CREAT the value has no effect.
  int perm = (mode & _S_IWRITE) ? 0644 : (flags & _O_CREAT) ? 0444 : 0644;
  int fd = ::open(p.c_str(), f, perm);
  if (fd < 0) host::SetErrorFromErrno();
  return fd;
}

// A single read: short counts and -1 go straight to the caller, without ReadFile's loop or a last
// error.
int host_read(int fd, void* buffer, unsigned int count) { return static_cast<int>(::read(fd, buffer, count)); }
int host_write(int fd, const void* buffer, unsigned int count) {
  return static_cast<int>(::write(fd, buffer, count));
}
long host_lseek(int fd, long offset, int origin) { return static_cast<long>(::lseek(fd, offset, origin)); }
long host_tell(int fd) { return static_cast<long>(::lseek(fd, 0, SEEK_CUR)); }

long host_filelength(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : -1L;
}

// Gives 1 at or beyond the end, 0 before it, and -1 when either value cannot be had, as on a
// closed descriptor.
int host_eof(int fd) {
  long pos = host_tell(fd), len = host_filelength(fd);
  if (pos < 0 || len < 0) return -1;
  return pos >= len ? 1 : 0;
}

int host_close(int fd) { return ::close(fd); }

int host_access(const char* path, int mode) {
  std::string p = path ? host::ResolvePath(path) : std::string();
  if (p.empty()) {
    errno = ENOENT;
    return -1;
  }
  // Mode 0 tests only that the file exists, 2 asks for writing, 4 for reading, and 6 for both.
  int m = F_OK;
  if (mode & 2) m |= W_OK;
  if (mode & 4) m |= R_OK;
  return ::access(p.c_str(), m);
}

int host_chdir(const char* path) { return SetCurrentDirectoryA(path) ? 0 : -1; }
// Going through the KERNEL32 call means a failure also sets the last error.
int host_mkdir(const char* path) { return CreateDirectoryA(path, nullptr) ? 0 : -1; }
int host_unlink(const char* path) { return DeleteFileA(path) ? 0 : -1; }

int host_rename(const char* from, const char* to) {
  std::string a = from ? host::ResolvePath(from) : "", b = to ? host::ResolvePath(to) : "";
  if (a.empty() || b.empty()) {
    errno = ENOENT;
    return -1;
  }
  return ::rename(a.c_str(), b.c_str());
}
