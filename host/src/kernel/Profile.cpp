// INI profile files with Windows' rules: sections and keys without regard to case,
// values trimmed and unquoted, the file made on the first write, every other line
// kept as it stood.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "host/winbase.h"
#include "kernel/Internal.h"
#include "kernel/Paths.h"

namespace host {
namespace {

// Held from load to save, so two threads writing different keys cannot undo each other's change.
// It is not recursive: GetPrivateProfileIntA leaves the locking to the string call it makes.
std::mutex g_iniLock;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

struct IniFile {
  std::vector<std::string> lines;  // without line ends
  // Line ending used for the whole file on save; a new file gets CRLF.
  bool crlf = true;
};

std::string IniPath(LPCSTR file) {
  if (!file || !*file) return ResolvePath("C:\\win.ini");
  // A bare name such as "GAME.INI" goes to the root of C, while "SUB\GAME.INI" is resolved against
  // the current directory.
  bool hasFolder = std::strchr(file, '\\') || std::strchr(file, '/') || std::strchr(file, ':');
  return ResolvePath(hasFolder ? std::string(file) : std::string("C:\\") + file);
}

bool Load(const std::string& path, IniFile& ini) {
  std::ifstream in(path, std::ios::binary);
  // The callers ignore this result: a file that cannot be opened reads as one with no lines.
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // One CRLF anywhere is enough to choose CRLF, as is a text with no line end at all.
  ini.crlf = text.find("\r\n") != std::string::npos || text.find('\n') == std::string::npos;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ini.lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line without a line end is kept too, and gains one on the next save.
  if (!line.empty()) ini.lines.push_back(line);
  return true;
}

bool Save(const std::string& path, const IniFile& ini) {
  // Written beside the target and renamed over it only after a good flush, so a failed write
  // leaves the old file whole. The inner block closes the stream before the rename.
  std::string tmp = path + ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& l : ini.lines) out << l << (ini.crlf ? "\r\n" : "\n");
    if (!out.flush()) return false;
  }
  return ::rename(tmp.c_str(), path.c_str()) == 0;
}

bool SectionName(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t[0] != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  // Text after the first ']' is ignored: "[ Sound ] x" gives "Sound".
  name = Trim(t.substr(1, close - 1));
  return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  // Splits at the first '=', so "a=b=c" has the key a and the value "b=c".
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

// Index of the section's header line, or -1.
int FindSection(const IniFile& ini, const std::string& section) {
  std::string name;
  // With duplicate sections the first one wins, for reads and writes alike.
  for (size_t i = 0; i < ini.lines.size(); ++i)
    if (SectionName(ini.lines[i], name) && EqualsNoCase(name, section)) return static_cast<int>(i);
  return -1;
}

// One past the section's last line.
size_t SectionEnd(const IniFile& ini, int header) {
  std::string name;
  size_t i = static_cast<size_t>(header) + 1;
  while (i < ini.lines.size() && !SectionName(ini.lines[i], name)) ++i;
  return i;
}

std::string Unquote(const std::string& v) {
  // Takes off one matching pair only; the length test keeps a lone quote from counting as both
  // ends.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Copies a list of names as NUL-separated strings ending in a double NUL.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  DWORD pos = 0;
  for (const std::string& n : names) {
    // Keeps one byte back for the final NUL. With "ab" and "cd" in a buffer of 6, "ab" takes 3
    // bytes and "cd" would need up to 6 of the 5 allowed, so "c" and two NULs follow and 4 is
    // returned.
    if (pos + n.size() + 1 > size - 1) {
      // Truncated: Windows fits what it can and answers size - 2.
      size_t room = size - 1 - pos;
      if (room > 0) {
        std::memcpy(buffer + pos, n.data(), room - 1);
        buffer[pos + room - 1] = 0;
      }
      buffer[size - 1] = 0;
      return size - 2;
    }
    std::memcpy(buffer + pos, n.c_str(), n.size() + 1);
    pos += static_cast<DWORD>(n.size() + 1);
  }
  buffer[pos] = 0;
  // An empty list still has to end in two NULs.
  if (pos == 0 && size > 1) buffer[1] = 0;
  return pos;
}

DWORD CopyValue(const std::string& v, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  // Cuts a long value to fit: "hello" with size 4 stores "hel" and returns 3.
  size_t n = v.size() < size - 1 ? v.size() : size - 1;
  std::memcpy(buffer, v.data(), n);
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}

}  // namespace
}  // namespace host

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt, LPSTR buffer, DWORD size, LPCSTR file) {
  using namespace host;
  std::lock_guard<std::mutex> lock(g_iniLock);
  IniFile ini;
  Load(IniPath(file), ini);
  std::string name, k, v;
  if (!section) {
    // A null section lists the section names, and a null key below lists the section's keys.
    std::vector<std::string> names;
    for (const std::string& l : ini.lines)
      if (SectionName(l, name)) names.push_back(name);
    return CopyList(names, buffer, size);
  }
  int header = FindSection(ini, section);
  if (!key) {
    std::vector<std::string> keys;
    if (header >= 0)
      for (size_t i = header + 1; i < SectionEnd(ini, header); ++i)
        if (KeyValue(ini.lines[i], k, v)) keys.push_back(k);
    return CopyList(keys, buffer, size);
  }
  if (header >= 0) {
    for (size_t i = header + 1; i < SectionEnd(ini, header); ++i)
      if (KeyValue(ini.lines[i], k, v) && EqualsNoCase(k, key)) return CopyValue(Unquote(v), buffer, size);
  }
  // The default loses its trailing spaces but, unlike a stored value, keeps its quotes.
  std::string d = deflt ? deflt : "";
  while (!d.empty() && d.back() == ' ') d.pop_back();
  return CopyValue(d, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT deflt, LPCSTR file) {
  char buf[64];
  // A marker default tells a missing key from one whose value is not a number.
  const char* missing = "\x01missing";
  GetPrivateProfileStringA(section, key, missing, buf, sizeof buf, file);
  if (std::strcmp(buf, missing) == 0) return static_cast<UINT>(deflt);
  const char* p = buf;
  bool neg = false;
  if (*p == '-') {
    neg = true;
    ++p;
  }
  int64_t n = 0;
  // Stops at the first character that is not a digit: "12abc" gives 12, "abc" and an empty value
  // give 0.
  while (*p >= '0' && *p <= '9') {
    n = n * 10 + (*p - '0');
    // Clamped at each step, so a long run of digits cannot overflow the 64-bit sum.
    if (n > 0xFFFFFFFFll) n = 0xFFFFFFFFll;
    ++p;
  }
  // Negative numbers wrap into the unsigned result: "-5" returns 4294967291, which a caller reads
  // back as -5 through an INT.
  return static_cast<UINT>(neg ? -n : n);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  using namespace host;
  if (!section) return FALSE;
  std::lock_guard<std::mutex> lock(g_iniLock);
  std::string path = IniPath(file);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  IniFile ini;
  Load(path, ini);
  int header = FindSection(ini, section);
  std::string k, v;
  if (!key) {
    // Deleting what is not there succeeds without touching the file; the same holds for a missing
    // key below.
    if (header < 0) return TRUE;
    // A null key removes the section with its header, comments and blank lines.
    ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + SectionEnd(ini, header));
    return Save(path, ini);
  }
  if (header < 0) {
    if (!value) return TRUE;
    ini.lines.push_back(std::string("[") + section + "]");
    ini.lines.push_back(std::string(key) + "=" + value);
    return Save(path, ini);
  }
  size_t end = SectionEnd(ini, header);
  // Starts at the header, so a section without keys gets its first one directly beneath it.
  size_t lastKey = header;
  for (size_t i = header + 1; i < end; ++i) {
    if (!KeyValue(ini.lines[i], k, v)) continue;
    lastKey = i;
    if (!EqualsNoCase(k, key)) continue;
    // Only the first matching key is changed or removed, and a changed one keeps the file's
    // spelling of its name.
    if (value)
      ini.lines[i] = k + "=" + value;
    else
      ini.lines.erase(ini.lines.begin() + i);
    return Save(path, ini);
  }
  if (!value) return TRUE;
  // Goes after the last key, not at the section's end. For "[A]", "x=1", a blank line and "[B]",
  // lastKey is 1 and the new line lands at index 2, leaving the blank line before "[B]".
  ini.lines.insert(ini.lines.begin() + lastKey + 1, std::string(key) + "=" + value);
  return Save(path, ini);
}
