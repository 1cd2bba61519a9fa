/*
 * Turns Windows paths into host paths and answers the Win32 calls about drives and directories
 * from the same data. ResetPaths builds the drive table and puts the current directory at the root
 * of C. A path then goes through ParseWinPath, which makes it absolute and removes dot components,
 * and ResolveWinPath, which walks it from the drive's folder and looks up each component on disk.
 * The drive table and the current directory are shared state, so ResetPaths has to run before any
 * path can be placed.
 */
#include "kernel/Paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <mutex>

#include "host/host.h"
#include "host/resources.h"
#include "host/winbase.h"
#include "kernel/Internal.h"

namespace host {
namespace {

// Not recursive, and ParseWinPath takes it, so code holding it must not parse a path.
std::mutex g_pathLock;
std::vector<Drive> g_drives;
WinPath g_cwd;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Empty components are dropped, so doubled or trailing separators do not matter: "\A\\B/" gives A
// and B.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

void Apply(std::vector<std::string>& parts, const std::vector<std::string>& add) {
  for (const std::string& p : add) {
    if (p == ".") continue;
    if (p == "..") {
      // At the root ".." does nothing, so "\..\..\X" ends as X under the same drive.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(p);
  }
}

bool IsDir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string JoinHost(const std::string& base, const std::string& name) {
  if (base.empty() || base.back() == '/') return base + name;
  return base + "/" + name;
}

// The entry of dir whose name matches name case-blind; exact matches win.
std::string FindEntry(const std::string& dir, const std::string& name) {
  struct stat st;
  std::string exact = JoinHost(dir, name);
  // Saves the directory scan when the spelling is already right. lstat also accepts a link whose
  // target is missing.
  if (::lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return name;
  // With no match the name stays as written, so a file about to be created gets the caller's
  // spelling.
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (EqualsNoCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string WinPath::Text() const {
  std::string s;
  s += drive;
  s += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) s += '\\';
    s += parts[i];
  }
  return s;
}

void ResetPaths() {
  std::lock_guard<std::mutex> lock(g_pathLock);
  g_drives.clear();
  // Sources run from weakest to strongest: the program's folder as C, the program's resources,
  // then the settings, which replace a drive of the same letter.
  g_drives.push_back(Drive{'C', ProgramDir(), DRIVE_FIXED, Upper(ProgramName())});
  if (const ProgramResources* r = ProgramResourceTables()) {
    for (size_t i = 0; i < r->driveCount; ++i) {
      const DriveResource& d = r->drives[i];
      char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(d.letter)));
      g_drives.push_back(Drive{letter, JoinHost(ProgramDir(), d.folder), d.type, d.label ? d.label : ""});
    }
  }
  // HOST_DRIVE_<L>=folder[,fixed|cdrom[,label]] maps or remaps a drive.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    char name[] = {'D', 'R', 'I', 'V', 'E', '_', letter, 0};
    std::string v = Setting(name);
    if (v.empty()) continue;
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
      size_t comma = v.find(',', start);
      // Splits at commas: "/data/disc,cdrom,DISC1" gives folder, type and label. Anything after a
      // third comma is ignored.
      f.push_back(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    Drive d{letter, f[0], letter == 'C' ? (UINT)DRIVE_FIXED : (UINT)DRIVE_CDROM, ""};
    // Any type word other than "fixed" means a CD-ROM. Without one, C is fixed and the other
    // letters are CD-ROMs.
    if (f.size() > 1) d.type = EqualsNoCase(f[1], "fixed") ? DRIVE_FIXED : DRIVE_CDROM;
    if (f.size() > 2) d.label = f[2];
    bool replaced = false;
    for (Drive& old : g_drives)
      if (old.letter == letter) {
        old = d;
        replaced = true;
      }
    if (!replaced) g_drives.push_back(d);
  }
  g_cwd = WinPath{};
}

const std::vector<Drive>& Drives() { return g_drives; }

const Drive* FindDrive(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const Drive& d : g_drives)
    if (d.letter == letter) return &d;
  return nullptr;
}

// out is written only on success, so callers keep their old value when a path is refused.
bool ParseWinPath(const std::string& path, WinPath& out) {
  if (path.empty()) return false;
  std::string p = path;
  WinPath cwd;
  {
    std::lock_guard<std::mutex> lock(g_pathLock);
    // Works on a copy, so the lock is not held for the rest of the parse.
    cwd = g_cwd;
  }
  if ((p[0] == '\\' || p[0] == '/') && p.size() > 1 && (p[1] == '\\' || p[1] == '/')) return false;  // UNC
  WinPath result;
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    result.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    std::string rest = p.substr(2);
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
      Apply(result.parts, Split(rest));
    } else {
      // There is one current directory, not one per drive. With it at C:\A, "C:X" becomes C:\A\X,
      // but "D:X" starts at the root and becomes D:\X.
      if (result.drive == cwd.drive) result.parts = cwd.parts;
      Apply(result.parts, Split(rest));
    }
  } else if (p[0] == '\\' || p[0] == '/') {
    result.drive = cwd.drive;
    Apply(result.parts, Split(p));
  } else {
    result = cwd;
    Apply(result.parts, Split(p));
  }
  if (!FindDrive(result.drive)) return false;
  out = result;
  return true;
}

std::string ResolveWinPath(const WinPath& path) {
  const Drive* d = FindDrive(path.drive);
  if (!d) return "";
  std::string host = d->root;
  for (const std::string& part : path.parts) {
    // The disk is consulted for each component because the host's names are case-sensitive. Once a
    // component is missing, those below it are joined as written.
    std::string name = IsDir(host) ? FindEntry(host, part) : part;
    host = JoinHost(host, name);
  }
  return host;
}

std::string ResolvePath(const std::string& path) {
  WinPath wp;
  if (!ParseWinPath(path, wp)) return "";
  return ResolveWinPath(wp);
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  // Windows treats "*.*" as "everything", names without a dot included.
  if (pattern == "*.*" || pattern == "*") return true;
  // starP and starN remember the latest '*' and where its run begins in the name; going back to
  // that one is enough, as an earlier star never needs to take more.
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  auto eq = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || eq(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      // On a mismatch the star swallows one more character and matching restarts behind it. For
      // "*b" and "abb" it first takes "a", matches the middle b, finds a character left over, then
      // takes "ab" and matches the last b.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "name.*" also matches "name" without an extension.
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  return p == pattern.size();
}

}  // namespace host

using host::Drive;

// The module handle is ignored: every module reports the program's own path on C.
DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  std::string name = "C:\\" + host::ProgramName() + ".exe";
  if (!buffer || size == 0) return 0;
  DWORD n = static_cast<DWORD>(name.size());
  // The terminator must fit too. With an 11-character path and size 11, ten characters and a NUL
  // are stored and 11 is returned.
  if (n >= size) {
    std::memcpy(buffer, name.data(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, name.c_str(), n + 1);
  return n;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(host::g_pathLock);
    text = host::g_cwd.Text();
  }
  // Too small a buffer gets the size needed with the NUL, success the length without it: for
  // "C:\A", size 4 returns 5 and size 5 returns 4.
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  host::WinPath wp;
  if (!path || !host::ParseWinPath(path, wp)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (!host::IsDir(host::ResolveWinPath(wp))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Locked only now, since ParseWinPath above takes the same mutex and would deadlock.
  std::lock_guard<std::mutex> lock(host::g_pathLock);
  host::g_cwd = wp;
  return TRUE;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  // The root of C, the same folder where the profile functions look for win.ini and for bare file
  // names.
  const char* text = "C:\\";
  UINT n = 3;
  if (!buffer || size <= n) return n + 1;
  std::memcpy(buffer, text, n + 1);
  return n;
}

static const Drive* DriveOfRoot(LPCSTR root) {
  if (!root) {
    host::WinPath wp;
    // A null root means the current drive, found by parsing ".".
    host::ParseWinPath(".", wp);
    return host::FindDrive(wp.drive);
  }
  // An empty string fails the letter test, so root[1] is not read past its end. Text after the
  // colon is ignored.
  if (!std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') return nullptr;
  return host::FindDrive(root[0]);
}

UINT GetDriveTypeA(LPCSTR root) {
  const Drive* d = DriveOfRoot(root);
  return d ? d->type : DRIVE_NO_ROOT_DIR;
}

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  // Bit 0 is A, so C and D together give 4 + 8 = 12. This relies on letters being stored in upper
  // case.
  for (const Drive& d : host::Drives()) mask |= 1u << (d.letter - 'A');
  return mask;
}

BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                           LPDWORD maxComponentLength, LPDWORD fsFlags, LPSTR fsName, DWORD fsNameSize) {
  const Drive* d = DriveOfRoot(root);
  // A drive can be mapped to a folder that does not exist; it still has a type, but no volume.
  if (!d || !host::IsDir(d->root)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (volumeName && volumeNameSize) {
    std::strncpy(volumeName, d->label.c_str(), volumeNameSize - 1);
    // strncpy adds no NUL when the label fills the space.
    volumeName[volumeNameSize - 1] = 0;
  }
  if (serial) {
    // An FNV-1a hash of the label, mixed with the letter below, so a drive keeps its serial number
    // between runs as long as both stay the same.
    DWORD h = 2166136261u;
    for (char c : d->label) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    *serial = h ^ static_cast<DWORD>(d->letter);
  }
  if (maxComponentLength) *maxComponentLength = 255;
  if (fsFlags) *fsFlags = 0;
  if (fsName && fsNameSize) {
    const char* fs = d->type == DRIVE_CDROM ? "CDFS" : "FAT";
    std::strncpy(fsName, fs, fsNameSize - 1);
    fsName[fsNameSize - 1] = 0;
  }
  return TRUE;
}
