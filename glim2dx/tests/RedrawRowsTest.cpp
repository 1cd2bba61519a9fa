// A scroll step redraws the play area as one rectangle, and its rows are drawn and
// sent a row at a time where the objects over the background allow. Whatever the
// road, each tick must leave the draw buffer as the display lists drawn over it leave
// it, and send exactly the words that differ from the compare buffer.
#include <cstring>
#include <vector>

#include "glim2dx/tests/DisplayTest.h"
#include "platform/ClipRects.h"

namespace {

// A background wider than the screen: a flat band on top (words a one-pixel scroll does
// not change), rows with holes, rows with nothing, and a ramp of colours.
glimdata::IndexedPicture Harbourish(int w, int h) {
  glimdata::IndexedPicture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t c = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 200);
      if (y < 20) c = 9;
      if (y >= 100 && y < 110 && x % 5 == 0) c = 0;  // transparent holes
      if (y >= 200 && y < 204) c = 0;  // nothing drawn
      if (y >= 300 && y < 303 && x >= 700) c = 0;  // a row that ends early
      p.pixels[static_cast<size_t>(y) * w + x] = c;
    }
  return p;
}

class RedrawRows : public glimtest::DisplayFixture {
 protected:
  // The play area's rows of the front surface.
  static std::vector<uint8_t> Screen() {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(FrontSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<uint8_t> out(kDrawBufferSize);
    for (int y = 0; y < kDrawHeight; ++y)
      std::memcpy(&out[static_cast<size_t>(y) * kDrawWidth],
                  static_cast<uint8_t*>(d.lpSurface) + (y + kPlayAreaTop) * d.lPitch, kDrawWidth);
    FrontSurface->Unlock(d.lpSurface);
    return out;
  }
  static std::vector<uint8_t> Buffer(const uint8_t* b) { return std::vector<uint8_t>(b, b + kDrawBufferSize); }
  // The frame redraw alone, as a tick ends with it, without the processes that would
  // bring in objects of their own (the pointer).
  static glimtest::Ending Redraw() {
    return glimtest::Catch([] {
      RedrawFrame();
      CheckFatalError();
    });
  }
};

// What lies over the background's rows.
enum class Over {
  kNothing,
  kSprite,  // a sprite of playfield 1 over some rows
  kBand,    // a wide object of playfield 1 over a band of rows, cut by the right edge
  kStack,   // sprites of playfield 0 over one another, one mirrored, and a column of
            // playfield 1 over every row
  kGhost,   // a ghost-mode sprite of playfield 0, left to the ordinary drawing
};

struct Case {
  const char* name;
  uint32_t mode;
  ClipRect window;  // playfield 0's
  Over over;
};

}  // namespace

TEST_F(RedrawRows, EachScrollStepDrawsTheListsAndSendsOnlyChangedWords) {
  const DataHandle palette = data.Palette(glimtest::Greys(210));
  const DataHandle back = data.Picture(Harbourish(1000, 420), 0, 0, palette);
  const DataHandle sprite = data.Picture(glimdata::TestCard(40, 30), 0, 0, palette);
  const DataHandle wide = data.Picture(glimdata::TestCard(500, 80, 100), 0, 0, palette);
  const DataHandle column = data.Picture(glimdata::TestCard(24, 420, 50), 0, 0, palette);
  Start();
  const ClipRect whole{0, 0, kDrawWidth, kDrawHeight};
  const Case cases[] = {
      {"whole play area", DRAW_RUN_LENGTH, whole, Over::kNothing},
      {"with a sprite", DRAW_RUN_LENGTH, whole, Over::kSprite},
      {"mirrored", DRAW_RUN_LENGTH | DRAW_MIRRORED, whole, Over::kSprite},
      {"a window off the word grid", DRAW_RUN_LENGTH, {13, 5, 601, 399}, Over::kSprite},
      {"a narrow window", DRAW_RUN_LENGTH | DRAW_MIRRORED, {70, 0, 101, kDrawHeight}, Over::kNothing},
      {"a band under a wide object", DRAW_RUN_LENGTH, whole, Over::kBand},
      {"a band under a wide object, mirrored", DRAW_RUN_LENGTH | DRAW_MIRRORED, whole, Over::kBand},
      {"sprites over one another", DRAW_RUN_LENGTH, whole, Over::kStack},
      {"sprites over one another, off the word grid", DRAW_RUN_LENGTH, {13, 5, 601, 399}, Over::kStack},
      {"a ghost sprite", DRAW_RUN_LENGTH, whole, Over::kGhost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayLayout layout = SceneDisplayLayout;
    layout.playfields[0].window = c.window;
    InitPlayfields(layout);
    ResetClipRects();
    // A mirrored image lies left of its anchor.
    const int32_t anchorX = c.mode & DRAW_MIRRORED ? 999 : 0;
    DisplayObject* b = CreateObject(ObjectDescription{back, c.mode, 0, anchorX, 6, 0});
    ASSERT_NE(b, nullptr);
    InsertObject(PlayfieldList(0), b);
    auto add = [](int playfield, const ObjectDescription& d) {
      DisplayObject* o = CreateObject(d);
      ASSERT_NE(o, nullptr);
      InsertObject(PlayfieldList(playfield), o);
    };
    switch (c.over) {
      case Over::kNothing:
        break;
      case Over::kSprite:
        add(1, ObjectDescription{sprite, DRAW_RUN_LENGTH, 0, 300, 150, 10});
        break;
      case Over::kBand:
        add(1, ObjectDescription{wide, DRAW_RUN_LENGTH, 0, 379, 262, 10});
        break;
      case Over::kStack:
        add(0, ObjectDescription{sprite, DRAW_RUN_LENGTH, 0, 300, 150, 10});
        add(0, ObjectDescription{sprite, DRAW_RUN_LENGTH | DRAW_MIRRORED, 0, 345, 160, 20});
        add(0, ObjectDescription{wide, DRAW_RUN_LENGTH, 0, 250, 140, 30});
        add(1, ObjectDescription{column, DRAW_RUN_LENGTH, 0, 603, 6, 10});
        break;
      case Over::kGhost:
        add(0, ObjectDescription{sprite, DRAW_RUN_LENGTH | DRAW_GHOST, 0, 300, 150, 10});
        break;
    }
    // Scroll steps of one pixel and more, back, and a step to where it already is.
    const int steps[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {7, 0}, {8, 1}, {8, 3}, {5, 3}, {5, 3}, {300, 0}, {301, 0}};
    const int* before = nullptr;
    for (const auto& at : steps) {
      SCOPED_TRACE(testing::Message() << "at " << at[0] << "," << at[1]);
      // Rows where nothing is drawn keep what the buffer held; the screen holds
      // something the compare buffer does not know, so a word not sent shows.
      for (int y = 0; y < kDrawHeight; ++y) DrawBuffer[y * kDrawWidth + (y % kDrawWidth)] ^= 0x5A;
      glimtest::FillScreen(0xEE);
      const std::vector<uint8_t> drawBefore = Buffer(DrawBuffer), compareBefore = Buffer(CompareBuffer);
      const ClipRect was = b->drawn;
      SetPlayfieldPosition(0, at[0], at[1]);
      ASSERT_FALSE(Redraw().ended);
      const std::vector<uint8_t> drawn = Buffer(DrawBuffer), compare = Buffer(CompareBuffer), screen = Screen();
      // The one rectangle redrawn: where the background was and is.
      ClipRect r = b->drawn;
      if (r.right <= r.left) r = was;
      else if (was.right > was.left) UnionRects(r, r, was);

      // The lists drawn over the buffer as it was, cut to it and the playfields' windows.
      std::memcpy(DrawBuffer, drawBefore.data(), kDrawBufferSize);
      for (int p = 0; p < kNumPlayfields; ++p) {
        int32_t x, y;
        GetPlayfieldPosition(p, &x, &y);
        ClipRect cut;
        if (IntersectRects(cut, r, layout.playfields[p].window)) DrawObjectList(*PlayfieldList(p), x, y, cut);
      }
      ASSERT_EQ(Buffer(DrawBuffer), drawn);

      // Its words, from its column rounded down to a word: sent when they differ from
      // the compare buffer, which then holds them; the rest untouched.
      int sent = 0, kept = 0;
      for (int y = 0; y < kDrawHeight; ++y)
        for (int x = 0; x < kDrawWidth; x += 4) {
          const size_t i = static_cast<size_t>(y) * kDrawWidth + x;
          const bool inside = y >= r.top && y < r.bottom && x >= (r.left & ~3) && x < r.right;
          const bool differs = std::memcmp(&drawn[i], &compareBefore[i], 4) != 0;
          const uint8_t* wantCompare = inside && differs ? &drawn[i] : &compareBefore[i];
          ASSERT_EQ(std::memcmp(&compare[i], wantCompare, 4), 0) << x << "," << y;
          if (inside && differs) {
            ASSERT_EQ(std::memcmp(&screen[i], &drawn[i], 4), 0) << x << "," << y;
            ++sent;
          } else {
            ASSERT_EQ(screen[i], 0xEE) << x << "," << y;
            ASSERT_EQ(std::memcmp(&screen[i], &screen[i + 1], 3), 0) << x << "," << y;
            ++kept;
          }
        }
      EXPECT_GT(kept, 0);
      // A step moves the picture: words change.
      if (before == nullptr || before[0] != at[0] || before[1] != at[1]) {
        EXPECT_GT(sent, 0);
      }
      before = at;
      std::memcpy(DrawBuffer, drawn.data(), kDrawBufferSize);
    }
    ForgetBackground();
  }
}
