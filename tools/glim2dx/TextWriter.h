// Language files ("english.txt" ...) from a readable source: one text a line, "N text"
// for text N, "N | one | two | three" for a group of sub-strings; "\n" stands for a
// newline, '#' at the start of a line is a comment, texts not named are empty. The file
// is a chain of blocks of 64 entries each, the first block starting with the magic.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bytes.h"

namespace glimdata {

constexpr uint32_t kTextMagic = 0x33340001;

// A text: one string, or a group of sub-strings.
struct LanguageText {
  std::vector<std::string> parts;
  bool group = false;
};

inline void PutTextString(std::vector<uint8_t>& out, const std::string& s, bool markerAlways) {
  if (s.size() > 255) throw std::runtime_error("text longer than 255 bytes");
  // Lengths of 0x80 and above would read as a marker or a group: the marker goes first.
  if (markerAlways || s.size() >= 0x80) out.push_back(0x80);
  out.push_back(static_cast<uint8_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

inline void PutTextEntry(std::vector<uint8_t>& out, const LanguageText& t) {
  if (!t.group) {
    const std::string s = t.parts.empty() ? std::string() : t.parts[0];
    if (s.size() < 0x80) {
      out.push_back(static_cast<uint8_t>(s.size()));
      out.insert(out.end(), s.begin(), s.end());
    } else {
      PutTextString(out, s, true);
    }
    return;
  }
  if (t.parts.empty() || t.parts.size() > 127) throw std::runtime_error("a group holds 1 to 127 sub-strings");
  out.push_back(static_cast<uint8_t>(0x80 + t.parts.size()));
  for (const std::string& s : t.parts) PutTextString(out, s, false);
}

inline std::vector<uint8_t> LanguageFileBytes(const std::map<int32_t, LanguageText>& texts) {
  const int32_t last = texts.empty() ? 0 : texts.rbegin()->first;
  std::vector<uint8_t> out;
  for (int32_t block = 0; block <= last / 64; ++block) {
    const size_t start = out.size();
    PutU32(out, block == 0 ? kTextMagic : 0);
    PutU32(out, 0);
    for (int32_t place = 0; place < 64; ++place) {
      auto it = texts.find(block * 64 + place);
      PutTextEntry(out, it == texts.end() ? LanguageText{} : it->second);
    }
    if (block < last / 64) SetU32(out, start + 4, static_cast<uint32_t>(out.size()));
  }
  return out;
}

inline std::string UnescapeText(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

inline std::string TrimText(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

inline std::map<int32_t, LanguageText> ReadLanguageSource(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::map<int32_t, LanguageText> texts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    int32_t id = -1;
    if (!(words >> id) || id < 0) throw std::runtime_error("bad text line: " + line);
    std::string rest;
    std::getline(words, rest);
    LanguageText t;
    const std::string body = TrimText(rest);
    if (!body.empty() && body[0] == '|') {
      t.group = true;
      std::istringstream parts(body.substr(1));
      for (std::string p; std::getline(parts, p, '|');) t.parts.push_back(UnescapeText(TrimText(p)));
    } else {
      t.parts.push_back(UnescapeText(body));
    }
    texts[id] = t;
  }
  return texts;
}

}  // namespace glimdata
