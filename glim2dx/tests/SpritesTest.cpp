// The sprite renderer: golden draw-buffer bytes for every draw mode, clipping at each
// edge against a per-pixel model, and image data that does not follow the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GlimFatal.h"
#include "host/testing.h"
#include "platform/Sprites.h"
#include "tools/glim2dx/ImageWriter.h"

namespace {

using glimdata::IndexedPicture;
using glimdata::PacketWriter;

// Every SetUp fills the draw buffer with this value, so a pixel still holding it after a draw was
// not touched. Tests that call PaintPattern replace it with a varying background.
constexpr uint8_t kBackground = 0xEE;
// The same 9 that ImageA puts in a literal and in a run, so the ghost cases cover both packet
// kinds. SetUp stores it in GhostKeyColour.
constexpr uint8_t kGhostKey = 9;

// Right and bottom are exclusive, so {0, 0, 0, 0} holds no pixel at all. Passed to
// ExpectKeptOutside, that empty rectangle demands that the whole buffer is unchanged.
struct Rect {
  int left, top, right, bottom;
};
constexpr Rect kWholeBuffer{0, 0, kDrawWidth, kDrawHeight};

// The cuts the display-list pass works out for an object at (x, y) and a clip
// rectangle; false when the object is passed over.
bool RequestAt(uint32_t flags, int width, int height, int x, int y, const Rect& clip, DrawRequest& r) {
  // An object that ends exactly on the buffer's edge gets past this test, but its cut then equals
  // its whole width or height and the check below turns it away. On this early return r is not
  // written, so a caller may use it only after true.
  if (x + width < 0 || y + height < 0) return false;
  r = DrawRequest{};
  r.flags = flags;
  r.width = width;
  r.height = height;
  // Each cut counts the object's own rows or columns that lie beyond that side of the clip
  // rectangle. An object 37 wide at x = -5 with clip.left 0 gets clipLeft 5, which leaves 32
  // columns.
  r.clipLeft = std::max(0, clip.left - x);
  r.clipRight = std::max(0, x + width - clip.right);
  r.clipTop = std::max(0, clip.top - y);
  r.clipBottom = std::max(0, y + height - clip.bottom);
  if (r.clipLeft || r.clipRight || r.clipTop || r.clipBottom) {
    if (r.clipLeft + r.clipRight >= width || r.clipTop + r.clipBottom >= height) return false;
    // The flag is set only when something is cut, so an object wholly inside the clip rectangle
    // goes through the unclipped routine and the model test reaches both kinds.
    r.flags |= DRAW_CLIPPED;
  }
  // The request's position is that of the first visible pixel, not of the object's corner: at x =
  // -5 with clip.left 0 it is 0, and the 5 lost columns are told by clipLeft alone.
  r.screenX = static_cast<int16_t>(std::max(x, clip.left));
  r.screenY = static_cast<int16_t>(std::max(y, clip.top));
  return true;
}

// Fills a request from plain numbers without checking them, which lets the malformed cases ask for
// negative sizes or cuts wider than the object. Here x and y are the first visible pixel, and the
// cuts come in the order left, right, top, bottom.
DrawRequest Request(uint32_t flags, int width, int height, int x, int y, int left = 0, int right = 0, int top = 0,
                    int bottom = 0) {
  DrawRequest r{};
  r.flags = flags;
  r.width = width;
  r.height = height;
  r.clipLeft = left;
  r.clipRight = right;
  r.clipTop = top;
  r.clipBottom = bottom;
  r.screenX = static_cast<int16_t>(x);
  r.screenY = static_cast<int16_t>(y);
  return r;
}

class Sprites : public ::testing::Test {
 protected:
  // Tests also call this themselves between cases to get back a plain buffer, fresh tables and the
  // usual ghost key. InitDrawBuffers comes first because it zeroes the draw buffer, which would
  // wipe the fill, and the snapshot comes last so that it holds the filled state.
  void SetUp() override {
    host::test::Start(host::test::TempDir("sprites"), "glim2dx");
    InitDrawBuffers();
    FillBuffer(DrawBuffer, ReplicateTable[kBackground]);
    // The two tables give different results for the same pixel, so a mode that used the wrong one
    // would show: a kept 0x05 becomes 0xFA through the translucent table and 0x15 through the
    // ghost table. Ghost values wrap at 8 bits.
    for (int i = 0; i < 256; ++i) {
      TranslucentTable[i] = static_cast<uint8_t>(255 - i);
      GhostTable[i] = static_cast<uint8_t>(i + 0x10);
    }
    GhostKeyColour = kGhostKey;
    Snapshot();
  }

  // Sets the state that every Expect method compares with. Take it after the background is painted
  // and before the object is drawn; a snapshot taken after the draw would make the drawn pixels
  // count as kept ones.
  void Snapshot() { before_.assign(DrawBuffer, DrawBuffer + kDrawBufferSize); }

  // A background that differs from pixel to pixel, for the modes that remap it.
  void PaintPattern() {
    // Neighbours in a row differ by 7. A row of 640 adds 640 * 7 = 4480, a multiple of 128, so
    // without the row number in the sum all rows would be alike and a pixel taken from the wrong
    // row could pass. The mask keeps values below 0x80, so the translucent table turns each of
    // them into a value of 0x80 or more.
    for (int i = 0; i < kDrawBufferSize; ++i) DrawBuffer[i] = static_cast<uint8_t>((i * 7 + i / kDrawWidth) & 0x7F);
    Snapshot();
  }

  uint8_t Before(int x, int y) const { return before_[static_cast<size_t>(y) * kDrawWidth + x]; }

  // Region rows of tokens from (x0, y0): ".." the pixel kept, "gg" and "tt" the kept
  // pixel through the ghost and translucent tables, else a hex byte. Every pixel
  // outside the region must be kept too.
  void ExpectRegion(int x0, int y0, const std::vector<std::string>& rows) {
    // Starting from the snapshot is what makes pixels outside the rows, and those marked as kept,
    // part of the check. The region has to lie inside the buffer, as the index is not tested.
    std::vector<uint8_t> want = before_;
    for (size_t r = 0; r < rows.size(); ++r) {
      std::istringstream in(rows[r]);
      std::string t;
      for (int c = 0; in >> t; ++c) {
        int x = x0 + c, y = y0 + static_cast<int>(r);
        uint8_t& w = want[static_cast<size_t>(y) * kDrawWidth + x];
        if (t == "..")
          continue;
        else if (t == "gg")
          w = GhostTable[Before(x, y)];
        else if (t == "tt")
          w = TranslucentTable[Before(x, y)];
        else
          w = static_cast<uint8_t>(std::stoul(t, nullptr, 16));
      }
    }
    ExpectBuffer(want);
  }

  // Compares the whole buffer but reports at most 8 wrong pixels. The failures are not fatal, so
  // the calling test goes on unless it asks HasFailure.
  void ExpectBuffer(const std::vector<uint8_t>& want) {
    int wrong = 0;
    for (int i = 0; i < kDrawBufferSize && wrong < 8; ++i)
      if (DrawBuffer[i] != want[static_cast<size_t>(i)]) {
        ADD_FAILURE() << "pixel (" << i % kDrawWidth << ", " << i / kDrawWidth << ") is "
                      << int{DrawBuffer[i]} << ", expected " << int{want[static_cast<size_t>(i)]};
        ++wrong;
      }
  }

  // Nothing outside the rectangle changed.
  void ExpectKeptOutside(const Rect& r) {
    // The assertion leaves only this helper at the first changed pixel; the calling test carries
    // on with its next case. The loops stay within the buffer, so a rectangle may reach past its
    // edges.
    for (int y = 0; y < kDrawHeight; ++y)
      for (int x = 0; x < kDrawWidth; ++x) {
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
          ASSERT_EQ(DrawBuffer[y * kDrawWidth + x], Before(x, y)) << x << ", " << y;
        }
      }
  }

  // The draw buffer as of the last Snapshot, row after row, kDrawWidth bytes to a row.
  std::vector<uint8_t> before_;
};

// 6 x 3, every packet kind; colour 9 is the ghost key.
//   01 02 03 04 04 04     literal 3, run 3
//   .. .. 09 00 09 09     transparent 2, literal 2 holding a 0, run 2 of the key
//   07 07 07 07 07 07     run 6
std::vector<uint8_t> ImageA() {
  // The packets of a row add up to the width of 6 exactly: 3 + 3, 2 + 2 + 2, and 6. No packet runs
  // on into the next row. The 0 inside the literal is drawn as colour 0, unlike the transparent
  // packet, which leaves the background.
  return PacketWriter()
      .Literal({1, 2, 3})
      .Run(3, 4)
      .Transparent(2)
      .Literal({9, 0})
      .Run(2, 9)
      .Run(6, 7)
      .bytes();
}

// A drawing mode with its cuts and the pixels it must leave, written as tokens for ExpectRegion.
// Cut rows and columns are left out of the rows, so the first token belongs at the request's
// screen position whatever the cuts are.
struct GoldenCase {
  const char* name;
  uint32_t flags;
  int left, right, top, bottom;
  std::vector<std::string> rows;  // from the first visible pixel, at (10, 20)
};

TEST_F(Sprites, RunLengthModesGiveTheGoldenBytes) {
  // Cuts count on the screen, after mirroring. In "mirrored, three sides" the second row reads 09
  // 09 00 09 .. .. when flipped; 2 off the left and 1 off the right leave 00 09 and one kept
  // pixel. "Every side" takes the same row unflipped, drops 3 and 1, and leaves 00 09.
  const GoldenCase cases[] = {
      {"plain", 0x01, 0, 0, 0, 0, {"01 02 03 04 04 04", ".. .. 09 00 09 09", "07 07 07 07 07 07"}},
      {"clipped, nothing cut", 0x41, 0, 0, 0, 0, {"01 02 03 04 04 04", ".. .. 09 00 09 09", "07 07 07 07 07 07"}},
      {"left cut inside a literal and a transparent run", 0x41, 1, 0, 0, 0,
       {"02 03 04 04 04", ".. 09 00 09 09", "07 07 07 07 07"}},
      {"left cut inside a run", 0x41, 4, 0, 0, 0, {"04 04", "09 09", "07 07"}},
      {"right cut inside a literal", 0x41, 0, 4, 0, 0, {"01 02", ".. ..", "07 07"}},
      {"both sides", 0x41, 2, 2, 0, 0, {"03 04", "09 00", "07 07"}},
      {"top", 0x41, 0, 0, 1, 0, {".. .. 09 00 09 09", "07 07 07 07 07 07"}},
      {"bottom", 0x41, 0, 0, 0, 2, {"01 02 03 04 04 04"}},
      {"every side", 0x41, 3, 1, 1, 1, {"00 09"}},
      {"mirrored", 0x11, 0, 0, 0, 0, {"04 04 04 03 02 01", "09 09 00 09 .. ..", "07 07 07 07 07 07"}},
      {"mirrored, clipped, nothing cut", 0x51, 0, 0, 0, 0,
       {"04 04 04 03 02 01", "09 09 00 09 .. ..", "07 07 07 07 07 07"}},
      {"mirrored, left cut", 0x51, 1, 0, 0, 0, {"04 04 03 02 01", "09 00 09 .. ..", "07 07 07 07 07"}},
      {"mirrored, right cut", 0x51, 0, 2, 0, 0, {"04 04 04 03", "09 09 00 09", "07 07 07 07"}},
      {"mirrored, three sides", 0x51, 2, 1, 1, 0, {"00 09 ..", "07 07 07"}},
      {"ghost", 0x81, 0, 0, 0, 0, {"01 02 03 04 04 04", ".. .. gg 00 gg gg", "07 07 07 07 07 07"}},
      {"ghost, clipped", 0xC1, 3, 0, 1, 1, {"00 gg gg"}},
      {"ghost, right cut", 0xC1, 0, 3, 0, 0, {"01 02 03", ".. .. gg", "07 07 07"}},
  };
  std::vector<uint8_t> image = ImageA();
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // With the pattern behind it, a kept pixel and one sent through the ghost table have different
    // values at each place, which the golden rows rely on for their ".." and "gg" tokens.
    PaintPattern();
    DrawObjectPixels(Request(c.flags, 6, 3, 10, 20, c.left, c.right, c.top, c.bottom), image.data(),
                     static_cast<uint32_t>(image.size()));
    ExpectRegion(10, 20, c.rows);
  }
}

TEST_F(Sprites, RectanglesAndRawImagesGiveTheGoldenBytes) {
  PaletteSlot slot{};
  slot.start = 10 | PALETTE_MOVED;  // the moved bit is not part of the start
  // 5 x 3 raw image: 10 11 12 13 14 / 20 21 ... / 30 ...
  std::vector<uint8_t> raw;
  for (int y = 1; y <= 3; ++y)
    for (int x = 0; x < 5; ++x) raw.push_back(static_cast<uint8_t>(y * 0x10 + x));
  // Index 7 is the second row's third pixel, which is why the golden rows show 00 where 22 would
  // stand.
  raw[7] = 0;  // every byte of a raw image is drawn, 0 too
  const GoldenCase cases[] = {
      {"solid", 0x04, 0, 0, 0, 0, {"0d 0d 0d 0d 0d", "0d 0d 0d 0d 0d", "0d 0d 0d 0d 0d"}},
      {"solid, clipped", 0x44, 1, 1, 1, 0, {"0d 0d 0d", "0d 0d 0d"}},
      {"translucent", 0x84, 0, 0, 0, 0, {"tt tt tt tt tt", "tt tt tt tt tt", "tt tt tt tt tt"}},
      {"translucent, clipped", 0xC4, 0, 2, 0, 2, {"tt tt tt"}},
      {"raw", 0x08, 0, 0, 0, 0, {"10 11 12 13 14", "20 21 00 23 24", "30 31 32 33 34"}},
      {"raw, clipped", 0x48, 1, 1, 1, 0, {"21 00 23", "31 32 33"}},
      {"raw, clipped left only", 0x48, 3, 0, 0, 1, {"13 14", "23 24"}},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    PaintPattern();
    DrawRequest r = Request(c.flags, 5, 3, 10, 20, c.left, c.right, c.top, c.bottom);
    r.paletteSlot = &slot;
    // Colours count from 1 at the slot's start, so 10 + 4 - 1 = 13 gives the 0d of the solid rows.
    // The translucent rows do not depend on it, as they come from the background alone.
    r.colour = 4;
    bool rectangle = c.flags & DRAW_RECTANGLE;
    // A rectangle is drawn with no pixel data at all, hence the null pointer and the length 0.
    DrawObjectPixels(r, rectangle ? nullptr : raw.data(), rectangle ? 0 : static_cast<uint32_t>(raw.size()));
    ExpectRegion(10, 20, c.rows);
  }
}

TEST_F(Sprites, SolidColourCountsFromTheSlotStart) {
  struct Case {
    uint32_t start, colour;
    // The colour drawn is start + colour - 1, cut to 8 bits: 200 + 56 - 1 = 255 still fits, while
    // 250 + 10 - 1 = 259 wraps to 3. The moved bit drops out before the sum.
    uint8_t want;
  } cases[] = {{1, 1, 1}, {10, 4, 13}, {200, 56, 255}, {250, 10, 3}, {10 | PALETTE_MOVED, 4, 13}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.colour);
    PaletteSlot slot{};
    slot.start = c.start;
    DrawRequest r = Request(0x04, 3, 1, 0, 0);
    r.paletteSlot = &slot;
    r.colour = c.colour;
    DrawObjectPixels(r, nullptr, 0);
    EXPECT_EQ(DrawBuffer[0], c.want);
    EXPECT_EQ(DrawBuffer[2], c.want);
  }
}

TEST_F(Sprites, RawRowsSplitIntoSpansOf128) {
  // Widths of a multiple of 128 leave no rest to copy; others end in a short span.
  for (int width : {1, 127, 128, 129, 256, 300, 640}) {
    SCOPED_TRACE(width);
    SetUp();
    IndexedPicture p;
    p.width = width;
    p.height = 2;
    // 251 is not a divisor of the span length, so pixels 128 or 256 apart differ: pixel 0 is 0,
    // pixel 128 is 128 and pixel 256 is 5. A span copied from the wrong offset would therefore
    // show.
    for (int i = 0; i < width * 2; ++i) p.pixels.push_back(static_cast<uint8_t>(i % 251));
    std::vector<uint8_t> data = glimdata::EncodeRaw(p);
    // The image sits in the bottom right corner, rows 430 and 431, with its last pixel on the
    // buffer's last byte. A span copied too far would leave the row or the buffer.
    int x = kDrawWidth - width;
    DrawObjectPixels(Request(0x08, width, 2, x, 430), data.data(), static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> want = before_;
    for (int y = 0; y < 2; ++y)
      for (int i = 0; i < width; ++i) want[static_cast<size_t>(430 + y) * kDrawWidth + x + i] = p.At(i, y);
    ExpectBuffer(want);
  }
}

// The same object drawn by the renderer and by a per-pixel model, at positions
// reaching over every edge and corner, through random clip rectangles.
TEST_F(Sprites, ClippingAtEveryEdgeMatchesThePixelModel) {
  IndexedPicture card = glimdata::TestCard(37, 23);
  // Some pixels get the ghost key so that the 0x81 pass has something to remap; the other
  // run-length modes draw them as plain colour 9.
  for (size_t i = 0; i < card.pixels.size(); i += 11) card.pixels[i] = kGhostKey;
  std::vector<uint8_t> runLength = glimdata::EncodeRunLength(card);
  std::vector<uint8_t> raw = glimdata::EncodeRaw(card);
  PaletteSlot slot{};
  slot.start = 100;
  const int w = card.width, h = card.height;

  // The fixed seed gives the same places and clip rectangles on each run, so a failing combination
  // can be repeated. Adding or moving a call to random changes all the ones after it.
  std::mt19937 random(7);
  // The extreme places leave a single row or column in view: at x = -w + 1 only the last column is
  // on the screen, at kDrawWidth - 1 only the first.
  std::vector<std::pair<int, int>> places = {
      {-5, 100}, {-w + 1, 100}, {kDrawWidth - w + 4, 100}, {kDrawWidth - 1, 100},  // left and right
      {300, -3}, {300, -h + 1}, {300, kDrawHeight - 2}, {300, kDrawHeight - h + 1},  // top and bottom
      {-4, -4}, {kDrawWidth - 10, -7}, {-20, kDrawHeight - 5}, {kDrawWidth - 3, kDrawHeight - 3},  // corners
      {0, 0}, {kDrawWidth - w, kDrawHeight - h}, {200, 200}};
  // The ranges run from -w and -h to beyond the far edges, so some objects fall wholly outside and
  // test that nothing is drawn.
  for (int i = 0; i < 40; ++i)
    places.push_back({static_cast<int>(random() % (kDrawWidth + 2 * w)) - w,
                      static_cast<int>(random() % (kDrawHeight + 2 * h)) - h});

  for (uint32_t mode : {0x01u, 0x11u, 0x81u, 0x08u, 0x04u, 0x84u}) {
    for (size_t n = 0; n < places.size(); ++n) {
      auto [x, y] = places[n];
      Rect clip = kWholeBuffer;
      // Right and bottom are at least one more than left and top, so the clip rectangle is never
      // empty, but it may still miss the object. RequestAt then returns false and the buffer must
      // stay as it was.
      if (n % 3 == 1) {  // a smaller clip rectangle round the object
        clip.left = std::clamp(x + static_cast<int>(random() % w) - 3, 0, kDrawWidth - 1);
        clip.top = std::clamp(y + static_cast<int>(random() % h) - 3, 0, kDrawHeight - 1);
        clip.right = std::clamp(clip.left + 1 + static_cast<int>(random() % w), clip.left + 1, kDrawWidth);
        clip.bottom = std::clamp(clip.top + 1 + static_cast<int>(random() % h), clip.top + 1, kDrawHeight);
      }
      SCOPED_TRACE(testing::Message() << "mode " << mode << " at " << x << ", " << y << " clip " << clip.left
                                      << " " << clip.top << " " << clip.right << " " << clip.bottom);
      SetUp();
      PaintPattern();
      DrawRequest r;
      bool drawn = RequestAt(mode, w, h, x, y, clip, r);
      if (drawn) {
        r.paletteSlot = &slot;
        r.colour = 3;
        const std::vector<uint8_t>& data = mode == 0x08 ? raw : runLength;
        // FatalCode gives 0 when the call ends without a fatal error. Clipping that is valid must
        // not trip the renderer's own checks.
        ASSERT_EQ(glimtest::FatalCode([&] {
                    DrawObjectPixels(r, mode & DRAW_RECTANGLE ? nullptr : data.data(),
                                     mode & DRAW_RECTANGLE ? 0 : static_cast<uint32_t>(data.size()));
                  }),
                  0u);
      }
      std::vector<uint8_t> want = before_;
      for (int oy = 0; oy < h && drawn; ++oy)
        for (int ox = 0; ox < w; ++ox) {
          int sx = x + ox, sy = y + oy;
          if (sx < clip.left || sx >= clip.right || sy < clip.top || sy >= clip.bottom) continue;
          uint8_t& p = want[static_cast<size_t>(sy) * kDrawWidth + sx];
          // A mirrored object reads its columns from the far end, so with a width of 37 screen
          // column 0 shows image column 36. The clip test above uses screen positions and is the
          // same for both directions.
          uint8_t c = card.At(mode & DRAW_MIRRORED ? w - 1 - ox : ox, oy);
          // The order of these tests matters: raw images draw their zeros, so they must be settled
          // before the zero check, which skips transparent pixels of run-length images. 102 is the
          // slot's start 100 plus colour 3 less 1.
          if (mode == 0x04)
            p = 102;
          else if (mode == 0x84)
            p = TranslucentTable[p];
          else if (mode == 0x08)
            p = c;
          else if (c == 0)
            continue;
          else if (mode == 0x81 && c == kGhostKey)
            p = GhostTable[p];
          else
            p = c;
        }
      ExpectBuffer(want);
      // Stops at the first combination that fails; its scope trace names the mode, the place and
      // the clip rectangle.
      if (HasFailure()) return;
    }
  }
}

TEST_F(Sprites, MirroredImageCoversTheSameColumns) {
  IndexedPicture card = glimdata::TestCard(20, 9);
  std::vector<uint8_t> data = glimdata::EncodeRunLength(card, false);  // every pixel drawn
  for (uint32_t mode : {0x01u, 0x11u}) {
    SCOPED_TRACE(mode);
    SetUp();
    DrawObjectPixels(Request(mode, 20, 9, 50, 60), data.data(), static_cast<uint32_t>(data.size()));
    // The object covers columns 50 to 69 and rows 60 to 68 in both directions. The pixels just
    // outside, columns 49 and 70 and rows 59 and 69, must keep the background, so mirroring may
    // not shift the image by one.
    for (int y = 60; y < 69; ++y) {
      EXPECT_EQ(DrawBuffer[y * kDrawWidth + 49], kBackground);
      EXPECT_EQ(DrawBuffer[y * kDrawWidth + 70], kBackground);
      int first = mode == 0x01 ? 50 : 69;  // where column 0 of the row lands
      EXPECT_EQ(DrawBuffer[y * kDrawWidth + first], card.At(0, y - 60));
    }
    for (int x = 50; x < 70; ++x) {
      EXPECT_EQ(DrawBuffer[59 * kDrawWidth + x], kBackground);
      EXPECT_EQ(DrawBuffer[69 * kDrawWidth + x], kBackground);
    }
  }
}

TEST_F(Sprites, EncodedPicturesDecodeToThemselves) {
  // A packet's count has 7 bits, so widths of 128 and more need several packets for one row, and
  // 127 is the widest that a single one can fill.
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {127, 3}, {128, 4}, {300, 5}, {640, 2}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    SetUp();
    IndexedPicture p = glimdata::TestCard(w, h);
    // Overwriting every third pixel with its index breaks up the card's runs, which mixes literals
    // with whatever runs remain.
    for (size_t i = 0; i < p.pixels.size(); i += 3) p.pixels[i] = static_cast<uint8_t>(i);
    if (h > 1) std::fill(p.pixels.begin(), p.pixels.begin() + w, 3);  // a run longer than one packet
    std::vector<uint8_t> data = glimdata::EncodeRunLength(p, false);
    DrawObjectPixels(Request(0x01, w, h, 0, 0), data.data(), static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> want = before_;
    for (int y = 0; y < h; ++y) std::memcpy(&want[static_cast<size_t>(y) * kDrawWidth], &p.pixels[y * w], w);
    ExpectBuffer(want);
  }
}

TEST(ImageRecord, ReadsTheFieldsTheWriterWrote) {
  // The values are chosen to show a lost byte or sign: 300 does not fit in one byte, -4 needs its
  // sign kept, 32767 is the largest signed 16-bit number, and the palette handle has its top bit
  // set.
  std::vector<uint8_t> bytes = glimdata::EncodeImageRecord(300, 2, -4, 32767, 0x00812345, 0xFF800000);
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kImageRecordSize));
  ImageRecord r = ReadImageRecord(bytes.data());
  EXPECT_EQ(r.width, 300);
  EXPECT_EQ(r.height, 2);
  EXPECT_EQ(r.anchorX, -4);
  EXPECT_EQ(r.anchorY, 32767);
  EXPECT_EQ(r.pixels, 0x00812345u);
  EXPECT_EQ(r.palette, 0xFF800000u);
}

TEST_F(Sprites, BuffersAndTables) {
  for (int y = 0; y < kDrawHeight; ++y) ASSERT_EQ(RowOffsetTable[y], y * kDrawWidth);
  for (int n = 0; n < 256; ++n) ASSERT_EQ(ReplicateTable[n], static_cast<uint32_t>(n) * 0x01010101u);

  // SetUp left the buffer full of 0xEE, so the zeros found next can only come from this call.
  InitDrawBuffers();
  EXPECT_TRUE(std::all_of(DrawBuffer, DrawBuffer + kDrawBufferSize, [](uint8_t b) { return b == 0; }));
  ClearScreen(0x37);
  EXPECT_TRUE(std::all_of(DrawBuffer, DrawBuffer + kDrawBufferSize, [](uint8_t b) { return b == 0x37; }));
  EXPECT_TRUE(std::all_of(CompareBuffer, CompareBuffer + kDrawBufferSize, [](uint8_t b) { return b == 0x37; }));

  // Clears the compare buffer alone; the draw buffer's last byte must still be 0x37 from
  // ClearScreen.
  ClearCompareBuffer();
  EXPECT_TRUE(std::all_of(CompareBuffer, CompareBuffer + kDrawBufferSize, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(DrawBuffer[kDrawBufferSize - 1], 0x37);

  FillBuffer(DrawBuffer, 0x04030201u);  // as words in memory: bytes 1, 2, 3, 4 on this machine
  for (int i = 0; i < kDrawBufferSize; ++i) ASSERT_EQ(DrawBuffer[i], i % 4 + 1) << i;
}

TEST_F(Sprites, EmptyObjectsDrawNothingAndLoadNothing) {
  // The handle names no file: loading it would be fatal.
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
    DrawRequest r = Request(0x01, w, h, 0, 0);
    r.imageData = 0x12345678;
    EXPECT_EQ(glimtest::FatalCode([&] { DrawObject(r); }), 0u);
  }
  // With an empty rectangle nothing counts as inside, so the whole buffer has to be unchanged.
  ExpectKeptOutside({0, 0, 0, 0});
}

TEST_F(Sprites, RectanglesLoadNoPixelDataImagesDo) {
  PaletteSlot slot{};
  slot.start = 5;
  // DrawObject fetches pixel data by handle, unlike DrawObjectPixels, which is handed it. The
  // handle cannot be loaded, so a rectangle passes only if its mode is looked at before any
  // loading.
  for (uint32_t mode : {0x04u, 0x84u}) {
    DrawRequest r = Request(mode, 4, 2, 0, 0);
    r.paletteSlot = &slot;
    r.colour = 1;
    r.imageData = 0x12345678;
    EXPECT_EQ(glimtest::FatalCode([&] { DrawObject(r); }), 0u);
  }
  // Both rectangles fell on the same pixels: the solid one left 5 + 1 - 1 = 5, and the translucent
  // one then remapped that to 250.
  EXPECT_EQ(DrawBuffer[0], TranslucentTable[5]);

  // The same handle with an image mode shows that it really is fatal to load, without which the
  // checks above would prove nothing.
  DrawRequest image = Request(0x01, 4, 2, 0, 0);
  image.imageData = 0x12345678;
  EXPECT_EQ(glimtest::FatalCode([&] { DrawObject(image); }), 27u);
}

TEST(SpritesBeforeSetUp, DrawingFaults) {
  // The threadsafe style starts the test program afresh for the child, where only this test runs.
  // A plain fork would inherit buffers that earlier tests had set up, and the drawing would not
  // fault. The child hands its fatal code back as its exit status.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string dir = host::test::TempDir("sprites-unset");
        host::test::Start(dir, "glim2dx");
        std::vector<uint8_t> image = ImageA();
        unsigned code = glimtest::FatalCode(
            [&] { DrawObjectPixels(Request(0x01, 6, 3, 0, 0), image.data(), static_cast<uint32_t>(image.size())); });
        // _Exit runs no exit handler, so the folder goes first.
        std::filesystem::remove_all(dir);
        std::_Exit(static_cast<int>(code));
      },
      testing::ExitedWithCode(27), "");
}

// A request with the data that goes with it; either one may be what is wrong.
struct BadCase {
  const char* name;
  DrawRequest request;
  std::vector<uint8_t> data;
};

// Each is fatal 27; nothing outside the object's visible rectangle is written, and
// ASan sees every byte read or written past the data or the buffer.
TEST_F(Sprites, MalformedImagesAreRejected) {
  // A head below 0x80 is a literal of that many bytes, and one above it a run of the low 7 bits,
  // so 0x85 is a run of 5. A row's packets must fill its width exactly. That holds in cut parts
  // too: with 2 of 4 columns cut on the right, 0x82 fills the visible half and 0x83 then reaches
  // column 5, which is fatal although none of it would be seen.
  const BadCase cases[] = {
      {"packet head 0", Request(0x01, 4, 1, 10, 10), {0x00, 1, 2, 3, 4}},
      {"packet head 0x80", Request(0x01, 4, 1, 10, 10), {0x80, 5, 0x84, 5}},
      {"literal longer than the row", Request(0x01, 4, 2, 10, 10), {5, 1, 2, 3, 4, 5, 0x84, 1}},
      {"run longer than the row", Request(0x01, 4, 2, 10, 10), {0x85, 1, 0x84, 1}},
      {"second packet past the row end", Request(0x01, 4, 1, 10, 10), {3, 1, 2, 3, 0x82, 1}},
      {"data ends inside a literal", Request(0x01, 4, 1, 10, 10), {4, 1, 2}},
      {"data ends before a run's colour", Request(0x01, 4, 1, 10, 10), {0x84}},
      {"data ends at a row's end", Request(0x01, 4, 3, 10, 10), {0x84, 1, 0x84, 2}},
      {"no data", Request(0x01, 4, 1, 10, 10), {}},
      {"bad row among the cut top rows", Request(0x41, 4, 3, 10, 10, 0, 0, 1, 0), {0x85, 1, 0x84, 1, 0x84, 1}},
      {"bad packet in the cut right part", Request(0x41, 4, 2, 10, 10, 0, 2, 0, 0), {0x82, 1, 0x83, 1, 0x84, 1}},
      {"mirrored, run longer than the row", Request(0x11, 4, 1, 10, 10), {0x86, 3}},
      {"mirrored, clipped, short literal", Request(0x51, 4, 1, 10, 10, 1, 0, 0, 0), {4, 1, 2, 3}},
      {"ghost, literal longer than the row", Request(0x81, 2, 1, 10, 10), {3, 9, 9, 9}},
      {"ghost, clipped, head 0", Request(0xC1, 4, 2, 10, 10, 1, 1, 0, 0), {0x84, 9, 0}},
      {"raw image short", Request(0x08, 4, 2, 10, 10), {1, 2, 3, 4, 5, 6, 7}},
      {"raw image short under its cuts", Request(0x48, 4, 2, 10, 10, 1, 1, 0, 0), {1, 2, 3, 4, 5, 6, 7}},
      {"negative width", Request(0x01, -4, 1, 10, 10), {0x84, 1}},
      {"negative height", Request(0x04, 4, -1, 10, 10), {}},
      {"negative cut", Request(0x41, 4, 1, 10, 10, -1, 0, 0, 0), {0x84, 1}},
      {"cuts wider than the object", Request(0x41, 4, 1, 10, 10, 2, 2, 0, 0), {0x84, 1}},
      {"cuts taller than the object", Request(0x44, 4, 2, 10, 10, 0, 0, 1, 1), {}},
      {"past the right edge", Request(0x01, 4, 1, 637, 10), {0x84, 1}},
      {"past the bottom edge", Request(0x04, 4, 3, 10, 430), {}},
      {"left of the buffer", Request(0x08, 4, 1, -1, 10), {1, 2, 3, 4}},
      {"above the buffer", Request(0x84, 4, 1, 10, -1), {}},
      {"wider than the buffer", Request(0x04, 700, 1, 0, 10), {}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Data on the heap, exactly as long as given.
    std::unique_ptr<uint8_t[]> data(new uint8_t[c.data.size() + (c.data.empty() ? 1 : 0)]);
    std::copy(c.data.begin(), c.data.end(), data.get());
    PaletteSlot slot{};
    DrawRequest r = c.request;
    r.paletteSlot = &slot;
    r.colour = 1;
    EXPECT_EQ(glimtest::FatalCode([&] {
                DrawObjectPixels(r, r.flags & DRAW_RECTANGLE ? nullptr : data.get(),
                                 static_cast<uint32_t>(c.data.size()));
              }),
              27u);
    // Good rows above a bad one may already be drawn when the fault comes, so only the pixels
    // outside the visible rectangle are checked. Cuts count only with the clipped flag, and a
    // negative size becomes an empty rectangle, so there the whole buffer must be kept.
    int visibleWidth = r.width - (r.flags & DRAW_CLIPPED ? r.clipLeft + r.clipRight : 0);
    int rows = r.height - (r.flags & DRAW_CLIPPED ? r.clipTop + r.clipBottom : 0);
    ExpectKeptOutside({std::max<int>(r.screenX, 0), std::max<int>(r.screenY, 0), r.screenX + std::max(visibleWidth, 0),
                       r.screenY + std::max(rows, 0)});
  }
}

TEST_F(Sprites, ModesWithoutARoutineFault) {
  std::vector<uint8_t> image = ImageA();
  // The image and its size are valid, so the mode alone causes the fault. The list has modes with
  // no kind of object, with two kinds at once such as 0x05 and 0x09, and pairings such as 0x91,
  // ghost with mirrored.
  for (uint32_t mode : {0x00u, 0x02u, 0x12u, 0x42u, 0x52u, 0x21u, 0x31u, 0x61u, 0x05u, 0x09u, 0x91u, 0xFFu}) {
    SCOPED_TRACE(mode);
    SetUp();
    EXPECT_EQ(glimtest::FatalCode(
                  [&] { DrawObjectPixels(Request(mode, 6, 3, 0, 0), image.data(), static_cast<uint32_t>(image.size())); }),
              27u);
    ExpectKeptOutside({0, 0, 0, 0});
  }
}

// An image drawn again, over and over as a redraw does, gives the bytes of its first
// drawing in every run-length mode and window, literal zeros and the ghost key 0 too.
TEST_F(Sprites, AnImageDrawnAgainGivesTheBytesOfItsFirstDrawing) {
  IndexedPicture card = glimdata::TestCard(75, 21);
  for (size_t i = 0; i < card.pixels.size(); i += 13) card.pixels[i] = kGhostKey;
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    uint8_t key;
  };
  // The third entry makes 0 the ghost key while zeros are stored as drawn pixels, so mode 0x81 has
  // to remap them instead of leaving them out.
  const Case images[] = {{"zeros transparent", glimdata::EncodeRunLength(card), kGhostKey},
                         {"zeros drawn", glimdata::EncodeRunLength(card, false), kGhostKey},
                         {"zeros drawn, ghost key 0", glimdata::EncodeRunLength(card, false), 0}};
  struct Window {
    int left, right, top, bottom;
  };
  // The windows run from the whole image to narrow rests of it: of 75 x 21, the third leaves 5
  // columns by 19 rows and the last a single row of 73.
  const Window windows[] = {{0, 0, 0, 0}, {3, 0, 0, 0}, {0, 70, 2, 0}, {40, 1, 5, 9}, {1, 1, 20, 0}};
  for (const Case& image : images)
    for (uint32_t mode : {0x01u, 0x11u, 0x81u})
      for (const Window& w : windows) {
        SCOPED_TRACE(testing::Message() << image.name << ", mode " << mode << ", window " << w.left << " " << w.right
                                        << " " << w.top << " " << w.bottom);
        // Without cuts the clipped flag stays off, so the first window goes through the unclipped
        // routine.
        const bool cut = w.left || w.right || w.top || w.bottom;
        DrawRequest r = Request(mode | (cut ? DRAW_CLIPPED : 0), card.width, card.height, 101, 37, w.left, w.right,
                                w.top, w.bottom);
        std::vector<uint8_t> first;
        for (int pass = 0; pass < 3; ++pass) {
          SetUp();
          // Has to follow SetUp, which puts the usual key back on each pass.
          GhostKeyColour = image.key;
          PaintPattern();
          ASSERT_EQ(glimtest::FatalCode([&] {
                      DrawObjectPixels(r, image.data.data(), static_cast<uint32_t>(image.data.size()));
                    }),
                    0u);
          // The first pass is only the yardstick for the later two, which draw from the same
          // address. Whether its bytes are right is left to the golden and model tests.
          if (pass == 0)
            first.assign(DrawBuffer, DrawBuffer + kDrawBufferSize);
          else
            ExpectBuffer(first);
        }
      }
}

// Other bytes at the place an image was drawn from are drawn as they are now.
TEST_F(Sprites, NewBytesWhereAnImageWasAreDrawnAsTheyAreNow) {
  std::vector<uint8_t> a = glimdata::EncodeRunLength(glimdata::TestCard(30, 12, 1));
  std::vector<uint8_t> b = glimdata::EncodeRunLength(glimdata::TestCard(30, 12, 40));
  // Sized for the longer image so that it never has to grow: both images are then drawn from the
  // same address, with only the bytes and the length passed changing.
  std::vector<uint8_t> place(std::max(a.size(), b.size()), 0);
  auto drawn = [&](const std::vector<uint8_t>& image) {
    SetUp();
    std::copy(image.begin(), image.end(), place.begin());
    DrawObjectPixels(Request(0x01, 30, 12, 5, 6), place.data(), static_cast<uint32_t>(image.size()));
    return std::vector<uint8_t>(DrawBuffer, DrawBuffer + kDrawBufferSize);
  };
  std::vector<uint8_t> first = drawn(a);
  // Repeated draws of the first image give the renderer the chance to keep something for this
  // address before the bytes there change.
  drawn(a);
  drawn(a);
  std::vector<uint8_t> second = drawn(b);
  // If the two cards looked the same, stale pixels could not be told from new ones.
  EXPECT_NE(first, second);
  // Drawing the second image from its own memory gives the reference, which the draw from the
  // reused place has to equal.
  SetUp();
  DrawObjectPixels(Request(0x01, 30, 12, 5, 6), b.data(), static_cast<uint32_t>(b.size()));
  ExpectBuffer(second);
}

// A bad row below the rows a window needs is never read; drawn again whole, the image
// still faults after drawing the rows above it.
TEST_F(Sprites, ABadRowBelowAWindowFaultsOnlyWhenTheImageIsDrawnWhole) {
  // Row 0 is a run, row 1 a literal and row 2 starts with head 0, which is fatal once it is read.
  // The window cuts one row at the bottom and so stops before it; rows cut at the top are read, as
  // the malformed cases show.
  std::vector<uint8_t> data = PacketWriter().Run(4, 5).Literal({6, 7, 8, 9}).Raw({0x00, 1}).bytes();
  DrawRequest window = Request(0x41, 4, 3, 10, 10, 0, 0, 0, 1);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    SetUp();
    EXPECT_EQ(glimtest::FatalCode([&] { DrawObjectPixels(window, data.data(), static_cast<uint32_t>(data.size())); }),
              0u);
    ExpectRegion(10, 10, {"05 05 05 05", "06 07 08 09"});
  }
  SetUp();
  EXPECT_EQ(glimtest::FatalCode([&] {
              DrawObjectPixels(Request(0x01, 4, 3, 10, 10), data.data(), static_cast<uint32_t>(data.size()));
            }),
            27u);
  // A fault does not undo what was drawn: the two good rows are in the buffer, and the third row
  // keeps its background.
  ExpectRegion(10, 10, {"05 05 05 05", "06 07 08 09"});
}

}  // namespace
