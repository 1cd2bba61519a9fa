// The fonts the sample master script declares before any background, for tests that
// enter the harbour without running that script.
#pragma once

#include <map>
#include <string>

#include "glim2dx/tests/GlimTest.h"
#include "runtime/Background.h"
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

// The harbour's palette as the background's: what the pointer waits for before it is
// made.
inline void SetSampleBackgroundPalette() {
  std::map<std::string, uint32_t> labels;
  glimdata::ChunkFileBytes(SampleSource() + "/scene1.chunks", 2, &labels, [](const std::string&) { return 0u; });
  SetBackgroundPalette(labels.at("harbour_palette"));
}
// The same over the sample fonts.
inline void UseSampleBackgroundPalette() {
  DeclareSampleFonts();
  SetSampleBackgroundPalette();
}

}  // namespace glimtest
