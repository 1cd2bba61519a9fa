// The sport game's sample data builder: each format's writer is one file that
// registers itself with VANTORIX_DATA_WRITER; the builder runs them all, in order,
// on the program's folder. Tests include the format headers to craft fixtures from
// the same encoders.
//
// A new format: its encoder in <Format>Format.h (header only, so tests share it),
// and a writer file that builds the sample files with it and registers:
//   VANTORIX_DATA_WRITER(30, "game configuration", WriteGameConfig);
// Order 0 makes the folders; files of one format never depend on another's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vxdata {

// Little-endian bytes, written field by field.
class Bytes {
 public:
  Bytes& U8(uint32_t v) {
    data_ += static_cast<char>(v & 0xff);
    return *this;
  }
  Bytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  Bytes& U32(uint32_t v) { return U16(v & 0xffff).U16(v >> 16); }
  Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Bytes& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
  Bytes& F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
  }
  // A name in a field of `size` bytes, cut to fit and padded with zeros.
  Bytes& Name(const std::string& s, size_t size) {
    std::string field = s.substr(0, size);
    field.resize(size, '\0');
    return Text(field);
  }
  Bytes& Append(const Bytes& other) { return Text(other.str()); }
  Bytes& Text(const std::string& s) {
    data_ += s;
    return *this;
  }
  const std::string& str() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// The program's folder; paths below it are written the game's way, with backslashes.
class DataSet {
 public:
  explicit DataSet(std::filesystem::path root) : root_(std::move(root)) {}

  std::filesystem::path Path(const std::string& windowsPath) const {
    std::string p = windowsPath;
    std::replace(p.begin(), p.end(), '\\', '/');
    return root_ / p;
  }
  void MakeFolder(const std::string& windowsPath) const { std::filesystem::create_directories(Path(windowsPath)); }
  // Writes a new file beside the old one and renames it over it.
  void Write(const std::string& windowsPath, const std::string& bytes) const {
    std::filesystem::path target = Path(windowsPath);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::path temp = target;
    temp += ".new";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The last bytes reach the disk at close: only then is the new file known good.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw std::runtime_error("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, target);
  }

 private:
  std::filesystem::path root_;
};

using WriterFunction = void (*)(const DataSet&);
struct Writer {
  int order;  // folders first, then each format's files
  const char* name;
  WriterFunction write;
};

inline std::vector<Writer>& Writers() {
  static std::vector<Writer> writers;
  return writers;
}

struct RegisterWriter {
  RegisterWriter(int order, const char* name, WriterFunction write) { Writers().push_back({order, name, write}); }
};

}  // namespace vxdata

#define VANTORIX_DATA_WRITER(order, name, function) \
  static ::vxdata::RegisterWriter vantorix_data_writer_##function(order, name, function)
