// Message lists of any bytes, read as the game reads "infobtxt.lst": nothing crashes,
// and every entry is what the file's line gives (lines split at CR and LF, in pieces
// of at most 255 bytes, '#' lines skipped; name, number, text).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/InfoBar.h"
#include "fuzz/VantorixFuzz.h"
#include "host/testing.h"
#include "shell/Startup.h"

namespace {

// The lines as the reader gives them, each cut at its first NUL as C text is.
std::vector<std::string> Pieces(const std::string& bytes) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
      continue;
    }
    piece += c;
    if (piece.size() == 255) {
      out.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) out.push_back(piece);
  for (std::string& p : out) p = p.substr(0, std::strlen(p.c_str()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartHostWithDataFile("fuzz-infobar", "infobtxt.lst", data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CInfoBar bar;
  if (!bar.Load("infobtxt.lst")) std::abort();
  std::vector<std::string> entries;
  for (const std::string& p : Pieces(bytes))
    if (p.empty() || p[0] != '#') entries.push_back(p);
  if (bar.count != static_cast<int>(entries.size())) std::abort();
  for (int i = 0; i < bar.count; ++i) {
    const std::string& line = entries[static_cast<size_t>(i)];
    size_t blank = line.find(' ');
    std::string text;
    int32_t number = 0;
    if (blank == std::string::npos) {
      text = "!EEK empty description on line: " + std::to_string(i) + "\n";
    } else {
      number = InfoBarNumber(line.c_str() + blank + 1);
      size_t second = line.find(' ', blank + 1);
      text = second == std::string::npos ? "!EEK no string on line: " + std::to_string(i) + "\n" : line.substr(second + 1);
    }
    if (text != bar.GetText(i) || number != bar.GetNumber(i)) std::abort();
  }
  if (bar.GetNumber(-1) != 0 || bar.GetNumber(bar.count) != 0) std::abort();
  return 0;
}
