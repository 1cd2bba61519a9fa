// The adventure's sample data set: from the readable sources in sample/, the tree the
// program plays from. The program's folder holds "glimmer.ini" and the hard-drive
// folder "Marrowick"; the CD folders "disc1" and "disc2" (drive D: maps to disc1) each
// hold "zq2" with "volume", "index" and the data files of that disc. Shared with the
// tests, which build the same tree into their own folders.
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

// Reads sample/index.txt; throws on a line it cannot read.
inline std::vector<SampleFile> ReadSampleList(const std::filesystem::path& sourceDir) {
  std::ifstream in(sourceDir / "index.txt");
  if (!in) throw std::runtime_error("cannot read " + (sourceDir / "index.txt").string());
  std::vector<SampleFile> files;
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
    if (source.rfind("zero:", 0) == 0)
      f.bytes.assign(std::stoul(source.substr(5)), 0);
    else if (source.rfind("chunks:", 0) == 0)
      f.bytes = ChunkFileBytes(sourceDir / source.substr(7), static_cast<uint32_t>(files.size()));
    else
      f.bytes = ReadBytes(sourceDir / source);
    files.push_back(std::move(f));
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

inline void BuildSampleTree(const std::filesystem::path& sourceDir, const std::filesystem::path& programDir) {
  std::vector<SampleFile> files = ReadSampleList(sourceDir);
  std::filesystem::create_directories(programDir / "Marrowick");
  WriteDisc(programDir / "disc1" / "zq2", files, 1);
  WriteDisc(programDir / "disc2" / "zq2", files, 2);
  WriteBytes(programDir / "glimmer.ini", ReadBytes(sourceDir / "glimmer.ini"));
}

}  // namespace glimdata
