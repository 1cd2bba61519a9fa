// The adventure's sample data set: from the readable sources in sample/, the tree the
// program plays from. The program's folder holds "glimmer.ini" and the hard-drive
// folder "Marrowick"; the CD folders "disc1" and "disc2" (drive D: maps to disc1) each
// hold "zq2" with "volume", "index", the data files of that disc and the sample and
// music files. Shared with the tests, which build the same tree into their own folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "GlimChunks.h"
#include "SoundWriter.h"
#include "TextWriter.h"

namespace glimdata {

struct SampleFile {
  std::string name;
  uint8_t flags = 0;
  uint8_t discs = 0;
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads sample/index.txt; throws on a line it cannot read. Chunk sources may name
// handles in other files of the list ("@scene1.dat", "@scene1.dat:label").
inline std::vector<SampleFile> ReadSampleList(const std::filesystem::path& sourceDir) {
  std::ifstream in(sourceDir / "index.txt");
  if (!in) throw std::runtime_error("cannot read " + (sourceDir / "index.txt").string());
  std::vector<SampleFile> files;
  std::vector<std::string> sources;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, flags, discs, source;
    if (!(words >> name >> flags >> discs >> source) || name.size() > 12)
      throw std::runtime_error("bad sample line: " + line);
    SampleFile f;
    f.name = name;
    f.flags = static_cast<uint8_t>(std::stoul(flags, nullptr, 0));
    f.discs = static_cast<uint8_t>(std::stoul(discs, nullptr, 0));
    files.push_back(std::move(f));
    sources.push_back(source);
  }
  int depth = 0;
  ExternalHandles external = [&](const std::string& ref) -> uint32_t {
    const size_t colon = ref.find(':');
    const std::string name = ref.substr(0, colon);
    for (uint32_t i = 0; i < files.size(); ++i) {
      if (files[i].name != name) continue;
      if (colon == std::string::npos) return i << 23;
      if (sources[i].rfind("chunks:", 0) != 0 || depth > 4) break;
      std::map<std::string, uint32_t> labels;
      ++depth;
      ChunkFileBytes(sourceDir / sources[i].substr(7), i, &labels, external);
      --depth;
      auto l = labels.find(ref.substr(colon + 1));
      if (l != labels.end()) return l->second;
      break;
    }
    throw std::runtime_error("chunk source: no handle " + ref);
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& source = sources[i];
    if (source.rfind("zero:", 0) == 0)
      files[i].bytes.assign(std::stoul(source.substr(5)), 0);
    else if (source.rfind("chunks:", 0) == 0)
      files[i].bytes = ChunkFileBytes(sourceDir / source.substr(7), static_cast<uint32_t>(i), nullptr, external);
    else
      files[i].bytes = ReadBytes(sourceDir / source);
  }
  return files;
}

// One 24-byte record: name[12], size u24, flags, 4 run-time bytes (0), disc mask, 3 reserved.
inline void AppendIndexRecord(std::vector<uint8_t>& out, const std::string& name, uint32_t size, uint8_t flags,
                              uint8_t discs) {
  size_t at = out.size();
  out.resize(at + 24, 0);
  for (size_t i = 0; i < name.size() && i < 12; ++i) out[at + i] = static_cast<uint8_t>(name[i]);
  out[at + 12] = static_cast<uint8_t>(size);
  out[at + 13] = static_cast<uint8_t>(size >> 8);
  out[at + 14] = static_cast<uint8_t>(size >> 16);
  out[at + 15] = flags;
  out[at + 20] = discs;
}

inline std::vector<uint8_t> IndexBytes(const std::vector<SampleFile>& files) {
  std::vector<uint8_t> out;
  for (const SampleFile& f : files)
    AppendIndexRecord(out, f.name, static_cast<uint32_t>(f.bytes.size()), f.flags, f.discs);
  return out;
}

// The folder of one disc: "volume" (its digit), "index" and the files the disc holds.
inline void WriteDisc(const std::filesystem::path& dir, const std::vector<SampleFile>& files, int disc) {
  std::filesystem::create_directories(dir);
  WriteBytes(dir / "volume", {static_cast<uint8_t>('0' + disc)});
  WriteBytes(dir / "index", IndexBytes(files));
  for (const SampleFile& f : files)
    if (f.discs & (1 << (disc - 1))) WriteBytes(dir / f.name, f.bytes);
}

// "gdata": the count of global variables and their initial values, int32 each.
inline std::vector<uint8_t> GdataBytes(const std::vector<int32_t>& values) {
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(values.size()));
  for (int32_t v : values) PutU32(out, static_cast<uint32_t>(v));
  return out;
}

// A list of numbers, one a line, '#' starting a comment.
inline std::vector<int32_t> ReadGdataSource(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::vector<int32_t> values;
  std::string line;
  while (std::getline(in, line)) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    for (std::string w; words >> w;) values.push_back(static_cast<int32_t>(std::stoll(w, nullptr, 0)));
  }
  return values;
}

// The int32 of a chunk in a chain that starts at byte 0, or -1.
inline int64_t ChainCount(const std::vector<uint8_t>& chain, uint32_t id) {
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(chain[at] | chain[at + 1] << 8 | chain[at + 2] << 16 |
                                 static_cast<uint32_t>(chain[at + 3]) << 24);
  };
  for (size_t at = 0; at + 12 <= chain.size();) {
    if (u32(at) == id) return static_cast<int32_t>(u32(at + 8));
    size_t next = u32(at + 4);
    if (next <= at) break;
    at = next;
  }
  return -1;
}

// The sample and music files of a data folder, encoded once a run.
inline void WriteSoundFiles(const std::filesystem::path& dir) {
  static const SampleSet set = BuildSampleSet();
  static const std::vector<uint8_t> music = HarbourMusicFile();
  WriteBytes(dir / "english.idx", set.index);
  WriteBytes(dir / "english.smp", set.samples);
  WriteBytes(dir / "harbour.mus", music);
}

inline void BuildSampleTree(const std::filesystem::path& sourceDir, const std::filesystem::path& programDir) {
  std::vector<SampleFile> files = ReadSampleList(sourceDir);
  std::vector<int32_t> globals = ReadGdataSource(sourceDir / "gdata.txt");
  if (files.empty() || ChainCount(files[0].bytes, ChunkIds().at("CHUNK_TOTAL_GLOBALS")) !=
                           static_cast<int64_t>(globals.size()))
    throw std::runtime_error("gdata.txt does not hold CHUNK_TOTAL_GLOBALS values");
  std::filesystem::create_directories(programDir / "Marrowick");
  for (int disc : {1, 2}) {
    std::filesystem::path dir = programDir / ("disc" + std::to_string(disc)) / "zq2";
    WriteDisc(dir, files, disc);
    WriteBytes(dir / "gdata", GdataBytes(globals));
    WriteSoundFiles(dir);
    WriteBytes(dir / "english.txt", LanguageFileBytes(ReadLanguageSource((sourceDir / "english.lang").string())));
    WriteBytes(dir / "french.txt", LanguageFileBytes(ReadLanguageSource((sourceDir / "french.lang").string())));
  }
  WriteBytes(programDir / "glimmer.ini", ReadBytes(sourceDir / "glimmer.ini"));
}

}  // namespace glimdata
