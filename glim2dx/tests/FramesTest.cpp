// The windows' frames as the real program draws them on its sample data, headless.
#include <string>
#include <vector>

#include "glim2dx/tests/GlimTest.h"
#include "platform/DDraw.h"
#include "tools/glim2dx/Art.h"

namespace {

using Shot = host::test::Bmp8;

bool IsFrameColour(int i) { return i == glimdata::kFrameColour || i == glimdata::kFrameLight; }

// The colour of the ring `d` pixels in from the outside of a frame w x h at (x, y) of
// the play area, or -1 when the ring is not one frame colour all the way round.
int RingColour(const Shot& shot, int x, int y, int w, int h, int d) {
  const int colour = shot.Index(x + d, y + d + kPlayAreaTop);
  auto same = [&](int px, int py) { return shot.Index(px, py + kPlayAreaTop) == colour; };
  for (int i = x + d; i < x + w - d; ++i)
    if (!same(i, y + d) || !same(i, y + h - 1 - d)) return -1;
  for (int j = y + d; j < y + h - d; ++j)
    if (!same(x + d, j) || !same(x + w - 1 - d, j)) return -1;
  return IsFrameColour(colour) ? colour : -1;
}

// The frame's border, read in from its outside, ring by ring: each ring one colour all
// round (corners, edges and sides meet without a step), dark outside and inside, light
// between.
void ExpectFrameCloses(const Shot& shot, int x, int y, int w, int h) {
  std::vector<int> rings;
  for (int d = 0; d < glimdata::kFrameBorder; ++d) rings.push_back(RingColour(shot, x, y, w, h, d));
  const int dark = glimdata::kFrameColour, light = glimdata::kFrameLight;
  EXPECT_EQ(rings, (std::vector<int>{dark, dark, light, light, light, light, light, dark, dark}));
}

int FramePixelsIn(const Shot& shot, int left, int top, int right, int bottom) {
  int n = 0;
  for (int py = top; py <= bottom; ++py)
    for (int px = left; px <= right; ++px) n += IsFrameColour(shot.Index(px, py + kPlayAreaTop));
  return n;
}

}  // namespace

// The satchel's inventory (3 x 2 at (100, 100)), the satchel's conversation window (two
// icons, two rows at (251, 101)), the options menu (6 x 5 at (144, 30)), the restore
// window (10 x 6 at (40, 16)) and the sound window (10 x 5 at (40, 16)) each close
// their frames at the corners. The restore window's list frame stops at its far
// corners, and the sound window's sliders lie across their boxes, inside its frame.
TEST(Frames, EveryWindowsFrameClosesAtItsCornersTheSaveListsStopsAtItsFarCornersAndTheSlidersLieInTheirWindow) {
  const std::string dir = host::test::TempDir("frames");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  auto shot = [&](int ms, const std::string& name) { return std::to_string(ms) + " screenshot " + dir + "/" + name + ".bmp\n"; };
  const std::string script = "6400 mousemove 310 304\n6500 click 310 304\n7000 mousemove 620 420\n" + shot(7600, "inventory") +
                             "7700 mousemove 500 60\n7800 click 500 60\n9000 mousemove 310 304\n9100 click 310 304\n"
                             "9200 click 310 304\n9400 mousemove 620 420\n" + shot(9800, "conversation") +
                             "9900 key ESC\n10500 key F1\n10600 mousemove 620 420\n" + shot(11200, "menu") +
                             "11300 mousemove 322 73\n11400 click 322 73\n11500 mousemove 620 420\n" + shot(12000, "restore") +
                             "12100 key ESC\n12500 mousemove 322 172\n12600 click 322 172\n12700 mousemove 620 420\n" +
                             shot(13300, "sound");
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {},
                                  {{"HOST_PROGRAM_DIR", dir}, {"HOST_SCRIPT", dir + "/script.txt"}, {"HOST_EXIT_AFTER_MS", "13500"}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  std::map<std::string, Shot> s;
  for (const char* name : {"inventory", "conversation", "menu", "restore", "sound"})
    ASSERT_TRUE(host::test::LoadBmp8(dir + "/" + name + ".bmp", s[name])) << name;
  using glimdata::FrameHeightFor, glimdata::FrameWidthFor;
  {
    SCOPED_TRACE("inventory");
    ExpectFrameCloses(s["inventory"], 100, 100, FrameWidthFor(3), FrameHeightFor(2));
  }
  {
    SCOPED_TRACE("conversation");
    ExpectFrameCloses(s["conversation"], 251, 101, FrameWidthFor(2), FrameHeightFor(2));
    // Nothing of it below its bottom, over the quay.
    EXPECT_EQ(FramePixelsIn(s["conversation"], 251, 101 + FrameHeightFor(2), 251 + FrameWidthFor(2) - 1, 290), 0);
  }
  {
    SCOPED_TRACE("menu");
    ExpectFrameCloses(s["menu"], 144, 30, FrameWidthFor(6), FrameHeightFor(5));
  }
  {
    SCOPED_TRACE("restore");
    ExpectFrameCloses(s["restore"], 40, 16, FrameWidthFor(10), FrameHeightFor(6));
    // The list's frame: its corners from (70, 54), the top-right one 336 to the right
    // (24 + 312) and the bottom ones 262 down (53 + 209): its top edge, a seven-column
    // frame's, stops at the top-right corner, and its right side, a five-row frame's, at
    // the bottom-right corner.
    const int x = 40 + 30, y = 16 + 38, right = x + 24 + 312, bottomTop = 16 + 53 + 246;
    EXPECT_GT(FramePixelsIn(s["restore"], x + 24, y, right - 1, y + glimdata::kFrameBorder - 1), 0);
    EXPECT_EQ(FramePixelsIn(s["restore"], right + 24, y, right + 24 + 39, y + glimdata::kFrameBorder - 1), 0);
    EXPECT_GT(FramePixelsIn(s["restore"], right, y + 53, right + glimdata::kFrameBorder - 1, bottomTop - 1), 0);
    EXPECT_EQ(FramePixelsIn(s["restore"], right, bottomTop, right + glimdata::kFrameBorder - 1, bottomTop + 20), 0);
  }
  {
    SCOPED_TRACE("sound");
    ExpectFrameCloses(s["sound"], 40, 16, FrameWidthFor(10), FrameHeightFor(5));
    // Nothing of the sliders below the window, over the quay.
    EXPECT_EQ(FramePixelsIn(s["sound"], 270, 16 + FrameHeightFor(5), 480, kPlayAreaRows - 1), 0);
    // Each slider's track across its box, at (280, 66 + 80 n), its knob over it.
    const glimdata::IndexedPicture track = glimdata::SliderTrackPicture();
    for (int n = 0; n < 3; ++n) {
      int shown = 0, all = 0;
      for (int ty = 0; ty < track.height; ++ty)
        for (int tx = 0; tx < track.width; ++tx)
          if (const uint8_t c = track.At(tx, ty)) {
            ++all;
            shown += s["sound"].Index(280 + tx, 66 + 80 * n + ty + kPlayAreaTop) == c;
          }
      EXPECT_GT(shown, all * 3 / 4) << n;
    }
  }
}
