// Global atoms shared by every process of this user: each atom is a file in the atom
// folder, and a process that added it holds a shared lock on it until it deletes the
// atom or ends. An atom exists while some live process holds it, so a crashed
// program never leaves one behind. HOST_ATOM_DIR moves the folder (tests isolate
// themselves that way).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "host/host.h"
#include "host/winbase.h"
#include "kernel/Internal.h"

namespace host {
namespace {

struct HeldAtom {
  std::string key;
  int fd;
  int refs;
};

std::mutex g_atomLock;
std::map<ATOM, HeldAtom> g_held;

// The folder is this user's alone: made owner-only, and refused when it is a link or
// someone else's, since another user could then hold or fake our atoms.
std::string AtomDir() {
  std::string dir = Setting("ATOM_DIR");
  if (dir.empty()) {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    dir = (run && *run) ? std::string(run) + "/dxset-atoms" : "/tmp/dxset-atoms-" + std::to_string(::getuid());
  }
  ::mkdir(dir.c_str(), 0700);
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::string();
  if (st.st_mode & 077) ::chmod(dir.c_str(), 0700);
  return dir;
}

// The file name is the atom's lower-cased name in hex: any text is a safe name.
// Empty when the folder cannot be trusted.
std::string AtomFile(const std::string& key) {
  static const char* hex = "0123456789abcdef";
  std::string dir = AtomDir();
  if (dir.empty()) return dir;
  std::string f = dir + "/";
  for (unsigned char c : key) {
    f += hex[c >> 4];
    f += hex[c & 15];
  }
  return f;
}

ATOM HashValue(const std::string& key) {
  uint32_t h = 2166136261u;
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  return static_cast<ATOM>(0xC000 | (h % 0x3FFF));
}

// Called with g_atomLock held: the atom this process holds under key, else 0.
ATOM HeldValue(const std::string& key) {
  for (auto& [atom, held] : g_held)
    if (held.key == key) return atom;
  return 0;
}

// Called with g_atomLock held: a name's value, stepping past values this process already
// holds for other names whose short hash is the same.
ATOM AtomValue(const std::string& key) {
  if (ATOM held = HeldValue(key)) return held;
  ATOM atom = HashValue(key);
  while (g_held.count(atom)) atom = static_cast<ATOM>(atom == 0xFFFE ? 0xC000 : atom + 1);
  return atom;
}

bool ValidName(LPCSTR name) { return name && *name && std::strlen(name) <= 255; }

// The processes that hold a lock on the open atom file, from the kernel's lock table
// ("1: FLOCK  ADVISORY  READ  <pid> <major>:<minor>:<inode> 0 EOF"); empty when it
// cannot tell (another pid namespace, no /proc).
std::string Holders(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return "";
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string holders;
  for (std::string line; std::getline(locks, line);) {
    char kind[16], mode[16], access[16], file[64];
    long pid = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %15s %15s %ld %63s", kind, mode, access, &pid, file) != 5) continue;
    if (std::strcmp(kind, "FLOCK") != 0 || std::strcmp(file, id) != 0 || pid == ::getpid()) continue;
    holders += (holders.empty() ? "" : ", ") + std::to_string(pid);
  }
  return holders;
}

}  // namespace

void ReleaseHeldAtoms() {
  std::lock_guard<std::mutex> lock(g_atomLock);
  for (auto& [atom, held] : g_held) ::close(held.fd);
  g_held.clear();
}

}  // namespace host

ATOM GlobalAddAtomA(LPCSTR name) {
  using namespace host;
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = ToLower(name);
  std::lock_guard<std::mutex> lock(g_atomLock);
  if (ATOM held = HeldValue(key)) {
    ++g_held[held].refs;
    return held;
  }
  if (g_held.size() >= 0x3FFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  ATOM atom = AtomValue(key);
  std::string file = AtomFile(key);
  int fd = file.empty() ? -1 : ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_SH) != 0) {
    if (fd >= 0) ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  g_held[atom] = HeldAtom{key, fd, 1};
  return atom;
}

ATOM GlobalFindAtomA(LPCSTR name) {
  using namespace host;
  if (!ValidName(name)) return 0;
  std::string key = ToLower(name);
  ATOM atom;
  {
    std::lock_guard<std::mutex> lock(g_atomLock);
    if (ATOM held = HeldValue(key)) return held;
    atom = AtomValue(key);
  }
  std::string file = AtomFile(key);
  int fd = file.empty() ? -1 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // An exclusive lock is to be had only when no process holds the atom.
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (!held) {
    ::close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // A program that finds its own atom held (one copy at a time) usually ends at once
  // and says nothing: the log tells why.
  std::string holders = Holders(fd);
  ::close(fd);
  Log("GlobalFindAtom \"%s\": held by another running process%s%s", name, holders.empty() ? "" : " ",
      holders.empty() ? "" : ("(pid " + holders + ")").c_str());
  return atom;
}

ATOM GlobalDeleteAtom(ATOM atom) {
  using namespace host;
  std::lock_guard<std::mutex> lock(g_atomLock);
  auto it = g_held.find(atom);
  if (it == g_held.end()) return 0;  // not ours: nothing to release
  if (--it->second.refs == 0) {
    ::close(it->second.fd);
    g_held.erase(it);
  }
  return 0;
}
