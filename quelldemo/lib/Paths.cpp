/*
 * Turns colon-separated library paths into Windows paths and back, using a table of numbered
 * prefix texts. Resolve swaps a leading prefix for its text and ends the result with ':';
 * SetPrefix stores such results, so one prefix can be built from another. ToNativePath then picks
 * a drive and walks the folders with ChangeDirectory, moving the process's current directory as it
 * goes. InitPrefixes fills the standard prefixes and has to run before paths that rely on them are
 * resolved.
 */
#include "lib/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/crt.h"
#include "host/windows.h"
#include "host/winpath.h"
#include "lib/ExitHooks.h"
#include "lib/Memory.h"

namespace {

MemHandle g_prefixes[kPrefixCount];
bool g_forgetRegistered = false;

// Prefix handles live in the super chunk; they go before it does.
void ForgetPrefixes() {
  for (MemHandle& h : g_prefixes) {
    FreeHandle(h);
    h = 0;
  }
  // Cleared so that a prefix stored later registers the hook again.
  g_forgetRegistered = false;
}

char* ToPointer(const std::string& text) {
  auto* p = static_cast<char*>(AllocPointer(static_cast<uint32_t>(text.size() + 1)));
  if (p) std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

std::string PrefixText(uint32_t n) {
  const char* text = static_cast<const char*>(HandleAddress(g_prefixes[n]));
  return text ? std::string(text) : std::string();
}

// The new block is allocated before the old one is freed, so a failed allocation returns -1 and
// leaves the old prefix in place.
int StorePrefix(uint32_t n, const std::string& text) {
  MemHandle h = AllocHandle(static_cast<uint32_t>(text.size() + 1), 0);
  if (!h) return -1;
  std::memcpy(HandleAddress(h), text.c_str(), text.size() + 1);
  FreeHandle(g_prefixes[n]);
  g_prefixes[n] = h;
  if (!g_forgetRegistered) {
    RegisterExitHook(ForgetPrefixes);
    g_forgetRegistered = true;
  }
  return 0;
}

// A path starting with ':' or '.' already names its place and is kept. Otherwise a number, '$',
// '*' or '@' picks the prefix, and a plain name falls under the start directory. With prefix 9
// holding ".D2:Quell:", "9:Data:A" becomes ".D2:Quell:Data:A:".
bool Resolve(const std::string& path, std::string& out) {
  if (!path.empty() && (path[0] == ':' || path[0] == '.')) {
    out = path;
  } else {
    uint32_t n = kPrefixStartDirectory;
    size_t rest = 0;
    char c = path.empty() ? 0 : path[0];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      n = 0;
      while (rest < path.size() && std::isdigit(static_cast<unsigned char>(path[rest]))) {
        // n stops growing once it reaches kPrefixCount, so a long run of digits can't wrap round
        // to a valid number: "999999" stays at 99 and is refused below.
        if (n < kPrefixCount) n = n * 10 + static_cast<uint32_t>(path[rest] - '0');
        ++rest;
      }
      if (rest < path.size() && path[rest] == ':') ++rest;
    } else if (c == '$' || c == '*' || c == '@') {
      n = c == '$' ? kPrefixSystemDirectory : c == '*' ? kPrefixSystemRoot : kPrefixWindowsDirectory;
      rest = (path.size() > 1 && path[1] == ':') ? 2 : 1;
    }
    if (n >= kPrefixCount) {
      RecordLibraryError("Invalid prefix number\n");
      return false;
    }
    out = PrefixText(n) + path.substr(rest);
  }
  if (!out.empty() && out.back() != ':') out += ':';
  return true;
}

std::string DriveRoot(int drive) { return std::string(1, static_cast<char>('A' + drive)) + ":\\"; }

// Walks the names from position i, entering each folder that is followed by more.
std::string Walk(const std::string& p, size_t i) {
  // The closing ':' that Resolve adds marks the last name, which is returned without being
  // entered: ".D2:Games:Song.Wav:" from position 4 enters Games and returns "Song.Wav".
  for (;;) {
    size_t colon = p.find(':', i);
    if (colon == std::string::npos) return p.substr(i);
    std::string name = p.substr(i, colon - i);
    if (colon + 1 >= p.size()) return name;
    if (ChangeDirectory(name.c_str()) == 0) {
      i = colon + 1;
      continue;
    }
    // A folder that can't be entered ends the walk: "New:Sub:A.txt:" comes back as
    // "New\Sub\A.txt", relative to the last folder reached.
    std::string rest = p.substr(i);
    for (char& ch : rest)
      if (ch == ':') ch = '\\';
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    return rest;
  }
}

}  // namespace

char* ResolvePrefixes(const char* path) {
  std::string out;
  if (!Resolve(path ? path : "", out)) return nullptr;
  return ToPointer(out);
}

char* ToNativePath(const char* path) {
  std::string p;
  if (!Resolve(path ? path : "", p)) return nullptr;
  size_t from = 0;
  int drive = -1;
  if (!p.empty() && p[0] == ':') {
    size_t end = p.find(':', 1);
    if (end == std::string::npos) return nullptr;
    // Both colons go along, because the labels are compared in the form ":LABEL:".
    drive = DriveOfVolumeName(p.substr(0, end + 1).c_str());
    if (drive < 0) return nullptr;
    from = end + 1;
  } else if (p.size() >= 2 && p[0] == '.' && p[1] == 'D') {
    size_t colon = p.find(':');
    // One or two digits must stand between ".D" and the colon, which puts the colon at position 3
    // or 4.
    if (colon == std::string::npos || colon == 2 || colon > 4) return nullptr;
    drive = 0;
    for (size_t k = 2; k < colon; ++k) {
      if (!std::isdigit(static_cast<unsigned char>(p[k]))) return nullptr;
      drive = drive * 10 + (p[k] - '0');
    }
    if (drive > 25) return nullptr;
    from = colon + 1;
  }
  if (drive >= 0) {
    std::string root = DriveRoot(drive);
    // A bare drive gives its root and leaves the current directory alone.
    if (from >= p.size()) return ToPointer(root);
    if (ChangeDirectory(root.c_str()) != 0) return nullptr;
  }
  return ToPointer(Walk(p, from));
}

char* ToLibraryPath(const char* native) {
  const char* name = (native && *native) ? native : ".";
  std::string full(8192, '\0');
  DWORD n = GetFullPathNameA(name, static_cast<DWORD>(full.size()), full.data(), nullptr);
  // A length that reaches the buffer size means the path did not fit. The minimum of three covers
  // the "C:\" that is skipped below.
  if (n == 0 || n >= full.size() || n < 3) return nullptr;
  full.resize(n);
  int drive = std::toupper(static_cast<unsigned char>(full[0])) - 'A';
  // A network path starts with a backslash, which gives 27 here and is refused.
  if (drive < 0 || drive > 25) return nullptr;
  std::string out = ".D" + std::to_string(drive) + ":";
  std::string rest = full.substr(3);
  for (char& ch : rest)
    if (ch == '\\') ch = ':';
  out += rest;
  if (out.back() != ':') out += ':';
  return ToPointer(out);
}

int SetPrefix(uint32_t n, const char* path) {
  if (n >= kPrefixCount) {
    RecordLibraryError("Invalid prefix number\n");
    return -1;
  }
  std::string text;
  if (!Resolve(path ? path : "", text)) return -1;
  return StorePrefix(n, text);
}

char* GetPrefix(uint32_t n) {
  if (n >= kPrefixCount) {
    RecordLibraryError("Invalid prefix number\n");
    return nullptr;
  }
  return ToPointer(PrefixText(n));
}

void StripPrefixName(uint32_t n) {
  if (n >= kPrefixCount) {
    RecordLibraryError("Invalid prefix number\n");
    return;
  }
  std::string text = PrefixText(n);
  if (text.empty()) return;
  // Leaves a closing ':' out of the search, so ".D2:Games:Quell.exe:" is cut to ".D2:Games:". In
  // ".D2:" no earlier colon is found and the prefix stays as it is.
  size_t last = text.back() == ':' ? text.size() - 1 : text.size();
  size_t cut = last == 0 ? std::string::npos : text.rfind(':', last - 1);
  if (cut == std::string::npos) return;
  StorePrefix(n, text.substr(0, cut + 1));
}

void InitPrefixes() {
  // Takes over the path it is given and frees it, also when there is nothing to set.
  auto set = [](uint32_t n, char* path) {
    if (path) SetPrefix(n, path);
    FreePointer(path);
  };
  set(kPrefixStartDirectory, ToLibraryPath(""));
  char module[MAX_PATH];
  if (GetModuleFileNameA(nullptr, module, sizeof module)) {
    set(kPrefixProgramDirectory, ToLibraryPath(module));
    // The module path ends in the program's file name; cutting it leaves the folder.
    StripPrefixName(kPrefixProgramDirectory);
  }
  char system[MAX_PATH];
  if (GetSystemDirectoryA(system, sizeof system) < sizeof system) {
    char* library = ToLibraryPath(system);
    if (library) {
      SetPrefix(kPrefixSystemDirectory, library);
      std::string root(library, std::min<size_t>(3, std::strlen(library)));
      SetPrefix(kPrefixSystemRoot, root.c_str());
    }
    FreePointer(library);
  }
  char windows[MAX_PATH];
  if (GetWindowsDirectoryA(windows, sizeof windows) < sizeof windows) set(kPrefixWindowsDirectory, ToLibraryPath(windows));
}

char* VolumeNameOfDrive(int drive) {
  if (drive < 0 || drive > 25) return nullptr;
  // Keeps Windows from showing an error box for a drive with no disk in it; the old mode is put
  // back right after the query.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  char label[256] = {0};
  BOOL ok = GetVolumeInformationA(DriveRoot(drive).c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0);
  SetErrorMode(oldMode);
  if (!ok || !label[0]) return nullptr;
  return ToPointer(std::string(":") + label + ":");
}

int DriveOfVolumeName(const char* name) {
  if (!name) return -1;
  // The search starts at C and ignores case; if two drives share a label, the lower letter wins.
  for (int drive = 2; drive <= 25; ++drive) {
    char* volume = VolumeNameOfDrive(drive);
    bool same = volume && _stricmp(volume, name) == 0;
    FreePointer(volume);
    if (same) return drive;
  }
  return -1;
}

int ChangeDirectory(const char* native) { return (native && *native && SetCurrentDirectoryA(native)) ? 0 : -1; }
