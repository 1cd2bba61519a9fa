// String tables and the version block from the program's resource tables.
#include <cstring>
#include <string>

#include "host/resources.h"
#include "host/winbase.h"
#include "host/winuser.h"
#include "kernel/Internal.h"

namespace host {
namespace {
// Serves a program's strings and version data from one registered table set, which every lookup
// here reads through a single shared pointer. Registration has to come first: until then lookups
// find nothing and report failure. Version data takes three steps: the size call builds the block
// to measure it, the fetch call builds it again and copies it out, and the query call walks that
// copy and returns pointers into it. The builder and the query must therefore agree on the layout
// byte for byte.
const ProgramResources* g_resources = nullptr;

// Appends the low byte first whatever the host's byte order, so 0x04E40409 becomes the bytes 09 04
// E4 04.
void PutDword(std::string& s, DWORD v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Our version block: "HVER", the fixed info, the translation DWORD, then the strings
// as key NUL value NUL pairs, ending in an empty key. Only VerQueryValue reads it.
std::string VersionBlock(const VersionResource& v) {
  std::string s = "HVER";
  VS_FIXEDFILEINFO fi{};
  fi.dwSignature = 0xFEEF04BD;
  fi.dwStrucVersion = 0x00010000;
  // Each DWORD packs two parts with the earlier one in the high word: version 1.2 gives
  // 0x00010002.
  fi.dwFileVersionMS = (DWORD(v.fileVersion[0]) << 16) | v.fileVersion[1];
  fi.dwFileVersionLS = (DWORD(v.fileVersion[2]) << 16) | v.fileVersion[3];
  fi.dwProductVersionMS = (DWORD(v.productVersion[0]) << 16) | v.productVersion[1];
  fi.dwProductVersionLS = (DWORD(v.productVersion[2]) << 16) | v.productVersion[3];
  fi.dwFileFlagsMask = 0x3F;
  fi.dwFileOS = 0x00000004;  // VOS__WINDOWS32
  fi.dwFileType = 0x00000001;  // VFT_APP
  s.append(reinterpret_cast<const char*>(&fi), sizeof fi);
  DWORD code = std::strtoul(v.translation ? v.translation : "040904E4", nullptr, 16);
  // "040904E4" parses to 0x040904E4 and is swapped to 0x04E40409; stored low byte first, its first
  // WORD then reads 0x0409 and its second 0x04E4.
  PutDword(s, ((code & 0xFFFF) << 16) | (code >> 16));  // language, then code page
  s += v.translation ? v.translation : "040904E4";
  s += '\0';
  for (size_t i = 0; i < v.stringCount; ++i) {
    s += v.strings[i].key;
    s += '\0';
    s += v.strings[i].value;
    s += '\0';
  }
  // This lone NUL is the empty key that stops the query's loop, so no real entry may have an empty
  // key.
  s += '\0';
  return s;
}

}  // namespace

// Only the pointer is kept, so the tables must outlive every lookup.
void RegisterProgramResources(const ProgramResources* resources) { g_resources = resources; }
const ProgramResources* ProgramResourceTables() { return g_resources; }

}  // namespace host

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const host::ProgramResources* r = host::g_resources;
  if (!r) return 0;
  for (size_t i = 0; i < r->stringCount; ++i) {
    if (r->strings[i].id != id) continue;
    size_t n = std::strlen(r->strings[i].text);
    // Leaves room for the NUL: "Hello" into a buffer of 5 copies "Hell" and returns 4.
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    std::memcpy(buffer, r->strings[i].text, n);
    buffer[n] = 0;
    return static_cast<int>(n);
  }
  SetLastError(ERROR_NOT_FOUND);
  return 0;
}

DWORD GetFileVersionInfoSizeA(LPCSTR, LPDWORD handle) {
  if (handle) *handle = 0;
  const host::ProgramResources* r = host::g_resources;
  if (!r || !r->version) {
    SetLastError(ERROR_NOT_FOUND);
    return 0;
  }
  // Measured on the same block that GetFileVersionInfoA copies, so a buffer of this size is
  // enough.
  return static_cast<DWORD>(host::VersionBlock(*r->version).size());
}

BOOL GetFileVersionInfoA(LPCSTR, DWORD, DWORD size, LPVOID data) {
  const host::ProgramResources* r = host::g_resources;
  if (!r || !r->version || !data) return FALSE;
  std::string block = host::VersionBlock(*r->version);
  // All or nothing: a short buffer is left untouched rather than given a cut block.
  if (size < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

// Results point into the caller's block, so they last as long as that buffer does and are not
// freed separately.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT len) {
  if (!block || !subBlock || !buffer) return FALSE;
  const char* b = static_cast<const char*>(block);
  if (std::memcmp(b, "HVER", 4) != 0) return FALSE;
  const char* fixed = b + 4;
  const char* trans = fixed + sizeof(VS_FIXEDFILEINFO);
  const char* name = trans + 4;
  const char* strings = name + std::strlen(name) + 1;
  std::string sub = subBlock;
  if (sub == "\\" || sub.empty()) {
    *buffer = const_cast<char*>(fixed);
    if (len) *len = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  if (host::EqualsNoCase(sub, "\\VarFileInfo\\Translation")) {
    *buffer = const_cast<char*>(trans);
    if (len) *len = 4;
    return TRUE;
  }
  std::string prefix = std::string("\\StringFileInfo\\") + name + "\\";
  // A path that is only the prefix names no key and is refused here.
  if (sub.size() <= prefix.size() || !host::EqualsNoCase(sub.substr(0, prefix.size()), prefix)) return FALSE;
  std::string key = sub.substr(prefix.size());
  for (const char* p = strings; *p;) {
    const char* value = p + std::strlen(p) + 1;
    if (host::EqualsNoCase(p, key)) {
      *buffer = const_cast<char*>(value);
      // The length counts the closing NUL: "1.0" reports 4.
      if (len) *len = static_cast<UINT>(std::strlen(value) + 1);
      return TRUE;
    }
    p = value + std::strlen(value) + 1;
  }
  return FALSE;
}
