// The fonts the sample master script declares before any background, for tests that
// enter the harbour without running that script.
#pragma once

#include <map>
#include <string>

#include "glim2dx/tests/GlimTest.h"
#include "runtime/Text.h"

namespace glimtest {

inline void DeclareSampleFonts() {
  static const std::map<std::string, uint32_t> labels = [] {
    std::map<std::string, uint32_t> l;
    glimdata::ChunkFileBytes(SampleSource() + "/master.chunks", 0, &l, [](const std::string&) { return 0u; });
    return l;
  }();
  SetTagFont(labels.at("title_font"));
  SetTalkFont(labels.at("talk_font"));
}

}  // namespace glimtest
