// make_quelldemo_data <folder>: writes the demo's sample data set into folder.
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "quelldemo/SampleArt.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_quelldemo_data <folder>\n");
    return 2;
  }
  std::string path = std::string(argv[1]) + "/QuelDemo.Rez";
  rez::Bytes file;
  try {
    file = sample::SampleResourceFile(std::string(DX_TOOLS_SOURCE_DIR) + "/sample");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_quelldemo_data: %s\n", e.what());
    return 1;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::fprintf(stderr, "make_quelldemo_data: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
