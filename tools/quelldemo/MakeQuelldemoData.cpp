// make_quelldemo_data <folder>: writes the demo's sample data set into folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "quelldemo/SampleArt.h"

// Builds the resource file in memory, so a failure there leaves nothing written, then writes it
// and one song for each track. It stops at the first failed write with exit code 1; wrong usage
// gives 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_quelldemo_data <folder>\n");
    return 2;
  }
  auto write = [](const std::string& path, const rez::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Tested after the write, so a failed open is reported here too.
    if (!out) std::fprintf(stderr, "make_quelldemo_data: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
  };
  std::string folder = argv[1];
  rez::Bytes file;
  try {
    file = sample::SampleResourceFile(std::string(DX_TOOLS_SOURCE_DIR) + "/sample");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_quelldemo_data: %s\n", e.what());
    return 1;
  }
  if (!write(folder + "/QuelDemo.Rez", file)) return 1;
  // The error can be ignored because a missing folder makes the song's write fail.
  std::error_code ignored;
  std::filesystem::create_directories(folder + "/Music", ignored);
  for (uint32_t track : sample::SampleSongTracks()) {
    char name[32];
    // Pads to two digits: track 7 becomes Song07.Wav.
    std::snprintf(name, sizeof name, "/Music/Song%02u.Wav", track);
    if (!write(folder + name, sample::SampleSong(track))) return 1;
  }
  return 0;
}
