// Chunk chains for the adventure's data files, and the readable ".chunks" sources the
// sample set writes them from. Shared with the tests and the fuzz seeds.
//
// A ".chunks" source, one item a line, '#' starting a comment:
//   chunk NAME value...   a chunk (NAME as CHUNK_SCENE or a number) whose data are the values
//   data value...         bytes after the chain
//   label NAME            names the place of the next byte after the chain
//   script FILE           byte code after the chain, assembled from FILE (beside the source)
//   code ... end          the same from the lines between (GlimScript.h gives the text)
//   palette NAME ART      label NAME, then the palette record of the art palette ART
//   polygon KIND field=value...
//                         a polygon record of the scene's polygon data (GlimPolygons.h)
//   image NAME ART AX AY @PALETTE [raw]
//                         label NAME, then the image record of the art picture ART
//                         (anchor AX, AY; run-length pixels unless "raw") and its pixels;
//                         @none for an image under no palette of its own
// Values: a number is an int32; "text" is the text and a terminating 0; @NAME is the
// data handle of a label in the same file, @file.dat the handle of that file's chain and
// @file.dat:NAME of a label in it (the resolver, when given, answers those); b:NN is one byte.
#pragma once

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Bytes.h"
#include "Art.h"
#include "GlimPolygons.h"
#include "GlimScript.h"
#include "ImageWriter.h"

namespace glimdata {

struct Chunk {
  uint32_t id;
  std::vector<uint8_t> data;
};


inline std::vector<uint8_t> I32(int32_t v) {
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(v));
  return out;
}

// The chain: each chunk's next offset counts from the chain's first byte; 0 ends it.
inline std::vector<uint8_t> ChainBytes(const std::vector<Chunk>& chunks) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < chunks.size(); ++i) {
    size_t at = out.size();
    PutU32(out, chunks[i].id);
    PutU32(out, 0);
    out.insert(out.end(), chunks[i].data.begin(), chunks[i].data.end());
    if (i + 1 < chunks.size()) SetU32(out, at + 4, static_cast<uint32_t>(out.size()));
  }
  return out;
}

inline const std::map<std::string, uint32_t>& ChunkIds() {
  static const std::map<std::string, uint32_t> ids = {
      {"CHUNK_PROCESSES", 0x3334000E},      {"CHUNK_SCENE", 0x3334000F},
      {"CHUNK_TOTAL_ACTORS", 0x33340010},   {"CHUNK_TOTAL_GLOBALS", 0x33340011},
      {"CHUNK_TOTAL_OBJECTS", 0x33340012},  {"CHUNK_OBJECTS", 0x33340013},
      {"CHUNK_TOTAL_POLY", 0x33340016},     {"CHUNK_NUM_PROCESSES", 0x33340017},
      {"CHUNK_GLOBAL_CODE", 0x33340018},    {"CHUNK_CDPLAY_FILENUM", 0x33340019},
      {"CHUNK_CDPLAY_HANDLE", 0x3334001A},  {"CHUNK_CDPLAY_FILENAME", 0x3334001B},
      {"CHUNK_MUSIC_FILENAME", 0x3334001C},
  };
  return ids;
}

// Compiles a ".chunks" source into the bytes of file number `file`; throws on a line
// it cannot read. `handles`, when given, receives the data handle of every label.
using ExternalHandles = std::function<uint32_t(const std::string&)>;

inline std::vector<uint8_t> ChunkSourceBytes(const std::string& source, uint32_t file,
                                             const std::filesystem::path& dir = {},
                                             std::map<std::string, uint32_t>* handles = nullptr,
                                             const ExternalHandles& external = {}) {
  struct Fixup {
    bool inChain;
    size_t item;  // chunk index, or unused after the chain
    size_t at;    // offset in the chunk's data, or in the tail
    std::string label;
  };
  std::vector<Chunk> chunks;
  std::vector<uint8_t> tail;
  std::map<std::string, size_t> labels;  // offset in the tail
  std::vector<Fixup> fixups;

  std::istringstream in(source);
  std::string line;
  int number = 0;
  // The polygon run being written: its first byte in the tail and its node paths
  // (record offset, nodes), whose arrays follow the run's last record.
  size_t runStart = 0;
  bool inRun = false;
  std::vector<std::pair<size_t, std::vector<int32_t>>> runNodes;
  auto endRun = [&] {
    if (!inRun) return;
    inRun = false;
    for (const auto& [record, nodes] : runNodes) {
      const uint32_t n = static_cast<uint32_t>(nodes.size() / 2);
      const uint32_t at = static_cast<uint32_t>(tail.size() - runStart);
      SetU32(tail, record + 4 * 27, n);
      SetU32(tail, record + 4 * 28, at);
      SetU32(tail, record + 4 * 29, at + 4 * n);
      SetU32(tail, record + 4 * 30, at + 8 * n);
      for (int32_t w : NodeArrayWords(nodes)) PutU32(tail, static_cast<uint32_t>(w));
    }
    runNodes.clear();
  };
  // Byte code after the chain; its data handles become fixups of the tail.
  auto addScript = [&](const std::string& text) {
    AssembledScript script = AssembleScript(text);
    for (const auto& h : script.handles) fixups.push_back({false, 0, tail.size() + h.first, h.second});
    tail.insert(tail.end(), script.bytes.begin(), script.bytes.end());
  };
  while (std::getline(in, line)) {
    ++number;
    auto fail = [&](const std::string& why) {
      throw std::runtime_error("chunk source line " + std::to_string(number) + ": " + why);
    };
    {
      std::istringstream first(line);
      std::string word, name;
      first >> word;
      if (word != "polygon" && !word.empty() && word[0] != '#') {
        try {
          endRun();
        } catch (const std::runtime_error& e) {
          fail(e.what());
        }
      }
      if (word == "code") {
        std::string text;
        bool ended = false;
        while (std::getline(in, line)) {
          ++number;
          std::istringstream l(line);
          std::string w;
          if (l >> w && w == "end") {
            ended = true;
            break;
          }
          text += line + "\n";
        }
        if (!ended) fail("code without end");
        addScript(text);
        continue;
      }
      if (word == "script") {
        if (!(first >> name)) fail("script needs a file");
        std::ifstream f(dir / name);
        if (!f) fail("cannot read " + (dir / name).string());
        std::stringstream text;
        text << f.rdbuf();
        try {
          addScript(text.str());
        } catch (const std::runtime_error& e) {
          fail(name + ": " + e.what());
        }
        continue;
      }
    }
    // Tokens: words, and quoted texts kept whole.
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
      if (line[i] == '#') break;
      if (isspace(static_cast<unsigned char>(line[i]))) {
        ++i;
        continue;
      }
      size_t start = i;
      if (line[i] == '"') {
        size_t end = line.find('"', i + 1);
        if (end == std::string::npos) fail("unterminated text");
        i = end + 1;
      } else {
        while (i < line.size() && !isspace(static_cast<unsigned char>(line[i]))) ++i;
      }
      words.push_back(line.substr(start, i - start));
    }
    if (words.empty()) continue;
    const std::string& kind = words[0];
    if (kind == "label") {
      if (words.size() != 2) fail("label takes one name");
      labels[words[1]] = tail.size();
      continue;
    }
    try {
      if (kind == "polygon") {
        PolygonItem p;
        try {
          p = ParsePolygonItem(words);
        } catch (const std::runtime_error& e) {
          fail(e.what());
        }
        if (!inRun) runStart = tail.size();
        inRun = true;
        const size_t record = tail.size();
        for (int32_t w : p.word) PutU32(tail, static_cast<uint32_t>(w));
        for (const auto& [word, label] : p.handles) fixups.push_back({false, 0, record + 4 * word, label});
        if (!p.nodes.empty()) runNodes.push_back({record, p.nodes});
        continue;
      }
      if (kind == "palette") {
        if (words.size() != 3) fail("palette takes a name and an art palette");
        labels[words[1]] = tail.size();
        std::vector<uint8_t> record = EncodePalette(ArtPalette(words[2]));
        tail.insert(tail.end(), record.begin(), record.end());
        continue;
      }
      if (kind == "image") {
        if (words.size() < 6 || words.size() > 7 || words[5][0] != '@' || (words.size() == 7 && words[6] != "raw"))
          fail("image takes a name, an art picture, an anchor, @palette and maybe raw");
        IndexedPicture picture = ArtPicture(words[2]);
        const std::string pixels = words[1] + ".pixels";
        labels[words[1]] = tail.size();
        std::vector<uint8_t> record = EncodeImageRecord(picture.width, picture.height, std::stoi(words[3]),
                                                        std::stoi(words[4]), 0, 0);
        fixups.push_back({false, 0, tail.size() + 8, pixels});
        // "@none": pixels of the display palette's own entries, under no palette of their own.
        if (words[5] != "@none") fixups.push_back({false, 0, tail.size() + 12, words[5].substr(1)});
        tail.insert(tail.end(), record.begin(), record.end());
        labels[pixels] = tail.size();
        std::vector<uint8_t> data = words.size() == 7 ? EncodeRaw(picture) : EncodeRunLength(picture);
        tail.insert(tail.end(), data.begin(), data.end());
        continue;
      }
    } catch (const std::invalid_argument&) {
      fail("bad number");
    } catch (const std::out_of_range&) {
      fail("bad number");
    }
    std::vector<uint8_t>* out;
    bool inChain = kind == "chunk";
    size_t first = 1;
    if (inChain) {
      if (words.size() < 2) fail("chunk needs a name");
      auto id = ChunkIds().find(words[1]);
      chunks.push_back({id != ChunkIds().end() ? id->second : static_cast<uint32_t>(std::stoul(words[1], nullptr, 0)), {}});
      out = &chunks.back().data;
      first = 2;
    } else if (kind == "data") {
      out = &tail;
    } else {
      fail("unknown item " + kind);
    }
    for (size_t w = first; w < words.size(); ++w) {
      const std::string& v = words[w];
      if (v[0] == '"') {
        out->insert(out->end(), v.begin() + 1, v.end() - 1);
        out->push_back(0);
      } else if (v[0] == '@') {
        fixups.push_back({inChain, chunks.size() - 1, out->size(), v.substr(1)});
        PutU32(*out, 0);
      } else if (v.rfind("b:", 0) == 0) {
        out->push_back(static_cast<uint8_t>(std::stoul(v.substr(2), nullptr, 0)));
      } else {
        PutU32(*out, static_cast<uint32_t>(std::stoll(v, nullptr, 0)));
      }
    }
  }
  try {
    endRun();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("chunk source line " + std::to_string(number) + ": " + e.what());
  }
  std::vector<uint8_t> chainBytes = ChainBytes(chunks);
  const size_t tailStart = chainBytes.size();
  // Where each chunk's data begins in the file.
  std::vector<size_t> dataAt;
  for (size_t i = 0, at = 0; i < chunks.size(); ++i) {
    dataAt.push_back(at + 8);
    at += 8 + chunks[i].data.size();
  }
  std::vector<uint8_t> out = chainBytes;
  out.insert(out.end(), tail.begin(), tail.end());
  for (const Fixup& f : fixups) {
    auto l = labels.find(f.label);
    uint32_t handle;
    if (l != labels.end())
      handle = (file << 23) | static_cast<uint32_t>(tailStart + l->second);
    else if (external && f.label.find(".dat") != std::string::npos)
      handle = external(f.label);
    else
      throw std::runtime_error("chunk source: no label " + f.label);
    SetU32(out, f.inChain ? dataAt[f.item] + f.at : tailStart + f.at, handle);
  }
  if (handles)
    for (const auto& [name, at] : labels) (*handles)[name] = (file << 23) | static_cast<uint32_t>(tailStart + at);
  return out;
}

inline std::vector<uint8_t> ChunkFileBytes(const std::filesystem::path& path, uint32_t file,
                                           std::map<std::string, uint32_t>* handles = nullptr,
                                           const ExternalHandles& external = {}) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::stringstream text;
  text << in.rdbuf();
  return ChunkSourceBytes(text.str(), file, path.parent_path(), handles, external);
}

}  // namespace glimdata
