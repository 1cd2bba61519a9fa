// The display brought up by the whole program, headless: full screen and in a
// window, and the set-up's refusals and notices as the player sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/testing.h"

namespace {

// Keeps the whole log line, in the order the boxes appeared; the expected texts are looked up
// inside it.
std::vector<std::string> Boxes(const host::test::RunResult& r) {
  std::vector<std::string> boxes;
  for (const std::string& line : r.log)
    if (line.rfind("MessageBox ", 0) == 0) boxes.push_back(line);
  return boxes;
}

bool HasBox(const std::vector<std::string>& boxes, const std::string& text) {
  return std::any_of(boxes.begin(), boxes.end(), [&](const std::string& b) { return b.find(text) != std::string::npos; });
}

// Each row starts the program as its own process, with switches and host settings, then checks the
// exit code, the boxes in order and whether the run got past set-up. The figures in the memory
// texts are bytes over 1024: 400000 gives 390.62 KB, and the 600.00 KB required is 614400 bytes,
// two 640x480 buffers at one byte a pixel. With 300000 bytes not even one such buffer of 307200
// fits, so that row is refused, while 400000 only moves the back buffer to system memory.
TEST(DisplayProgram, SetUpRunsOrEndsWithItsMessage) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int exitCode;
    std::vector<std::string> boxes;  // texts shown, in order
  } cases[] = {
      {"full screen", {}, {}, 0, {}},
      {"window", {"-w"}, {}, 0, {}},
      {"refused mode", {}, {{"HOST_DDRAW_MODES", "800x600x8"}}, 1,
       {"text=\"SetMode failed!\\nDirectDraw does not support the requested mode.\\n\"",
        "text=\"DirectDraw initialization failed err=120!\""}},
      {"short video memory", {"-w"}, {{"HOST_DDRAW_VIDMEM", "400000"}}, 0,
       {"text=\"Insufficient free video memory for double buffered graphics.\\nPlacing back buffer in system "
        "memory.\\n\\n390.62 KB Available.\\n600.00 KB Required.\\n\""}},
      {"too little video memory", {"-w"}, {{"HOST_DDRAW_VIDMEM", "300000"}}, 1,
       {"text=\"Insufficient free video memory for graphics buffers.\\nTry reducing desktop resolution.\\n\\n292.97 KB "
        "Available.\\n600.00 KB Required.\\n\""}},
      {"emulation", {"-e"}, {}, 0, {"text=\"No DirectDraw hardware support at all!\\n\\nUsing emulation mode.\""}},
      {"accelerator in a window", {"-w"}, {{"HOST_DDRAW_3D", "1"}}, 1,
       {"text=\"This graphics accelerator card does not support drawing in a window!\\nChange to fullscreen mode.\\n\""}},
      {"accelerator full screen", {}, {{"HOST_DDRAW_3D", "1"}}, 0, {}},
      {"Direct3D on the emulation", {"-x", "-d"}, {}, 0,
       {"text=\"Microsoft Direct3D RGB Software Emulation\\n\\nPerspective Texture Support\\n\""}},
      {"Direct3D on the accelerator", {"-x"}, {{"HOST_DDRAW_3D", "1"}}, 0,
       {"text=\"Direct3D HAL\\n\\nPerspective Texture Support\\n\""}},
      // The emulation's capabilities, which -d puts in force, report no video memory.
      {"Direct3D on the emulation in a window", {"-x", "-d", "-w"}, {}, 1,
       {"text=\"Insufficient free video memory for graphics buffers.\\nTry reducing desktop resolution.\\n\\n0.00 "
        "KB Available.\\n1200.00 KB Required.\\n\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> env = c.env;
    // Gives a successful run an end. The log line about this exit is also the evidence used below
    // that set-up was passed.
    env["HOST_EXIT_AFTER_MS"] = "9000";
    auto r = host::test::RunProgram(DX_PROGRAM_EXE, c.args, env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
    auto boxes = Boxes(r);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the size of
    // the first.
    ASSERT_EQ(boxes.size(), c.boxes.size()) << r.stderrText;
    // Matches part of the line. The log writes a line break as a backslash and an n, hence the
    // doubled backslashes in the table.
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_NE(boxes[i].find(c.boxes[i]), std::string::npos) << boxes[i];
    // A program that ran on reached the run control; one that was refused did not.
    bool ranOn = std::any_of(r.log.begin(), r.log.end(), [](const std::string& l) { return l.find("exit after") != std::string::npos; });
    // Ties the two signs together: exit code 0 goes with a run that reached the timed exit, and
    // code 1 with one stopped in set-up.
    EXPECT_EQ(ranOn, c.exitCode == 0);
  }
}

}  // namespace
