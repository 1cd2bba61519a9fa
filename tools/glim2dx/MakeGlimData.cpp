// make_glim2dx_data <folder>: writes the adventure's sample data set into the folder.
#include <cstdio>
#include <exception>

#include "glim2dx/GlimData.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  try {
    glimdata::BuildSampleTree(DX_TOOLS_SOURCE_DIR "/sample", argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_glim2dx_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
