// The README's tour of the sample adventure, played as it is written, by the real
// program headless on its sample data: every text it shows on the way stands out from
// what lies behind it.
#include <map>
#include <string>
#include <vector>

#include "glim2dx/tests/GlimTest.h"
#include "glim2dx/tests/TextContrast.h"
#include "tools/glim2dx/Art.h"

namespace {

// The tour, in the README's order, as the player's input (times in ms).
std::string TourScript() {
  return
      // Pointed at, the door names itself; clicked, it is locked.
      "6400 mousemove 62 230\n6500 click 62 230\n"
      // The satchel opened, the key taken from its first cell, the satchel closed with a
      // click on the sky, and the key held over the door and clicked: the fen.
      "9000 mousemove 310 304\n9100 click 310 304\n10300 mousemove 137 165\n10400 click 137 165\n"
      "13100 mousemove 500 60\n13200 click 500 60\n14100 mousemove 62 230\n14200 click 62 230\n"
      // The fisherman clicked: he answers.
      "20600 mousemove 320 270\n20800 click 320 270\n"
      // His hut's door; inside, the tin of worms taken; out again; the fisherman clicked:
      // the trade.
      "28600 mousemove 515 270\n28800 click 515 270\n36100 mousemove 500 190\n36300 click 500 190\n"
      "47100 mousemove 55 220\n47300 click 55 220\n55100 mousemove 320 270\n55300 click 320 270\n"
      // The tide comes in while he waits on the fen; then the gap at its far left.
      "60000 mousemove 500 60\n76000 mousemove 20 250\n76600 click 20 250\n"
      // Back on the quay: the options menu, its sound window, the save window.
      "80000 key F1\n81200 mousemove 322 172\n81300 click 322 172\n82500 key ESC\n83000 mousemove 322 106\n"
      "83100 click 322 106\n84200 key ESC\n84600 key ESC\n"
      // The satchel, the fish from its third cell, the sky; the fish held over the cat
      // and clicked: its supper.
      "85500 mousemove 310 304\n85600 click 310 304\n87100 mousemove 241 165\n87200 click 241 165\n"
      "88500 mousemove 500 60\n88600 click 500 60\n89500 mousemove 345 405\n90100 click 345 405\n";
}

constexpr int kFirstShot = 1000, kLastShot = 94000, kShotEvery = 250;

}  // namespace

// Every picture of the tour, from the place's name on: each text there (spoken lines,
// printed lines, tags, window titles and the windows' words), in the talk font's entry
// or the tag font's, differs from the mean of what lies behind it, in its box, by at
// least 100 in luminance; and each of the tour's texts shows whole at least once.
TEST(Tour, TheReadmesTourShowsEveryTextReadableOverWhatLiesBehindIt) {
  const std::string dir = host::test::TempDir("readme-tour");
  glimdata::BuildSampleTree(glimtest::SampleSource(), dir);
  std::string script = TourScript();
  for (int t = kFirstShot; t <= kLastShot; t += kShotEvery)
    script += std::to_string(t) + " screenshot " + dir + "/s" + std::to_string(t) + ".bmp\n";
  glimdata::WriteBytes(dir + "/script.txt", std::vector<uint8_t>(script.begin(), script.end()));
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {},
                                  {{"HOST_PROGRAM_DIR", dir}, {"HOST_SCRIPT", dir + "/script.txt"},
                                   {"HOST_EXIT_AFTER_MS", std::to_string(kLastShot + 500)}});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;

  // The texts, by font: the talk font's lines are spoken or printed, the tag font's are
  // tags, titles and the windows' words.
  const std::map<std::string, int> expected = {
      {"Marrowick", glimtest::kTalkGlyphEntry},
      {"The tide is out.", glimtest::kTalkGlyphEntry},
      {"The harbour door", glimtest::kTagGlyphEntry},
      {"The door is locked.", glimtest::kTalkGlyphEntry},
      {"Satchel", glimtest::kTagGlyphEntry},
      {"Any luck?", glimtest::kTalkGlyphEntry},
      {"Not a bite all morning.", glimtest::kTalkGlyphEntry},
      {"Worms, that's what they want.", glimtest::kTalkGlyphEntry},
      {"Just the thing.", glimtest::kTalkGlyphEntry},
      {"Bring them here, lad!", glimtest::kTalkGlyphEntry},
      {"Worms! Here, a fish for your trouble.", glimtest::kTalkGlyphEntry},
      {"The tide is coming in.", glimtest::kTalkGlyphEntry},
      {"Here she comes.", glimtest::kTalkGlyphEntry},
      {"Load a game", glimtest::kTagGlyphEntry},
      {"Music", glimtest::kTagGlyphEntry},
      {"Effects", glimtest::kTagGlyphEntry},
      {"Voices", glimtest::kTagGlyphEntry},
      {"Save", glimtest::kTagGlyphEntry},
      {"A cat on a bollard", glimtest::kTagGlyphEntry},
      {"Fish, at last!", glimtest::kTalkGlyphEntry},
  };
  std::map<std::string, int> seenAt;
  int shots = 0, texts = 0;
  for (int t = kFirstShot; t <= kLastShot; t += kShotEvery) {
    host::test::Bmp8 shot;
    ASSERT_TRUE(host::test::LoadBmp8(dir + "/s" + std::to_string(t) + ".bmp", shot)) << t;
    ++shots;
    for (const glimtest::ShownText& text : glimtest::ShownTexts(shot)) {
      ++texts;
      EXPECT_GE(std::abs(text.glyph - text.behind), 100) << "at " << t << " ms: " << text.Describe();
      for (const auto& [words, entry] : expected)
        if (text.entry == entry && text.pixels == glimtest::GlyphPixels(words) && !seenAt.count(words)) seenAt[words] = t;
    }
  }
  for (const auto& e : expected) EXPECT_TRUE(seenAt.count(e.first)) << "never shown whole: " << e.first;
  EXPECT_GT(texts, shots / 2);
}
