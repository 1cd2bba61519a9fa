// Global atoms shared by every process of this user: each atom is a file in the atom
// folder, and a process that added it holds a shared lock on it until it deletes the
// atom or ends. An atom exists while some live process holds it, so a crashed
// program never leaves one behind. HOST_ATOM_DIR moves the folder (tests isolate
// themselves that way).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

std::string AtomDir() {
  std::string dir = Setting("ATOM_DIR");
  if (dir.empty()) {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    dir = (run && *run) ? std::string(run) + "/dxset-atoms" : "/tmp/dxset-atoms-" + std::to_string(::getuid());
  }
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

// The file name is the atom's lower-cased name in hex: any text is a safe name.
std::string AtomFile(const std::string& key) {
  static const char* hex = "0123456789abcdef";
  std::string f = AtomDir() + "/";
  for (unsigned char c : key) {
    f += hex[c >> 4];
    f += hex[c & 15];
  }
  return f;
}

ATOM AtomValue(const std::string& key) {
  uint32_t h = 2166136261u;
  for (unsigned char c : key) h = (h ^ c) * 16777619u;
  return static_cast<ATOM>(0xC000 | (h % 0x3FFF));
}

bool ValidName(LPCSTR name) { return name && *name && std::strlen(name) <= 255; }

}  // namespace
}  // namespace host

ATOM GlobalAddAtomA(LPCSTR name) {
  using namespace host;
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string key = ToLower(name);
  ATOM atom = AtomValue(key);
  std::lock_guard<std::mutex> lock(g_atomLock);
  auto it = g_held.find(atom);
  if (it != g_held.end() && it->second.key == key) {
    ++it->second.refs;
    return atom;
  }
  int fd = ::open(AtomFile(key).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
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
  ATOM atom = AtomValue(key);
  {
    std::lock_guard<std::mutex> lock(g_atomLock);
    auto it = g_held.find(atom);
    if (it != g_held.end() && it->second.key == key) return atom;
  }
  int fd = ::open(AtomFile(key).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // An exclusive lock is to be had only when no process holds the atom.
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  if (!held) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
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
