// The software renderer's low end on small frames: spans, edge walks, clip codes and
// cuts, polygon classification and the polygons' pixels, given clip-space vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/Clipper.h"
#include "graphics/DataFile.h"
#include "shell/Application.h"
#include "RenderTestSupport.h"

namespace {

// Clip-space vertices (x, y, z, w) of a polygon in screen pixels at w = 1.
struct Shape {
  // The polygon holds indices and the vertex array holds the numbers, so a test can move one
  // corner in depth by writing vertices[4 * i + 2] without touching the polygon.
  PolygonRecord polygon;
  std::vector<float> vertices;
};

// Gives every point the same z and w = 1, so x and y are already pixels. A test that needs a
// corner in front of the near plane or beyond the far one overwrites that corner's z afterwards.
Shape Flat(const std::vector<std::pair<float, float>>& points, float z = 0.5f) {
  Shape s;
  for (const auto& p : points) {
    // Taken before the insert below, the size divided by four is the index of the vertex about to
    // be added: 0, 1, 2 for a triangle.
    s.polygon.vertices.push_back(static_cast<int16_t>(s.vertices.size() / 4));
    s.vertices.insert(s.vertices.end(), {p.first, p.second, z, 1.0f});
  }
  s.polygon.vertexCount = static_cast<int16_t>(points.size());
  return s;
}

// With the default backFace of -1 a polygon seen from behind draws nothing. The tests pass 1 for a
// two-sided material and hand the back material to Draw separately.
Material Colour(int index, int16_t backFace = -1) {
  Material m;
  m.colour = index;
  m.backFace = backFace;
  return m;
}

// Runs the two steps in the order drawing needs: the clip codes are worked out from the vertices
// first, then passed on so the draw knows which planes to cut at. A TestFrame must exist
// beforehand, since the codes depend on the frame's size.
void Draw(const Shape& s, const Material& m, uint8_t reversed = 0, const Material* back = nullptr) {
  uint8_t clip = PolygonClipCodes(s.polygon, s.vertices.data());
  SoftDrawPolygon(nullptr, reversed, s.polygon, &m, back, nullptr, s.vertices.data(), nullptr, clip);
}

using Picture = std::vector<std::string>;

TEST(SoftRenderer, FillSpansStoresWordsThenAHalfThenAByte) {
  TestFrame frame(16, 4);
  struct Case {
    int left, right;
    // Expected bytes from the start of the row. Each list runs one pixel past the span's right
    // end, so a store that is one byte too long shows up as a non-zero last entry.
    std::vector<uint8_t> row;
  } cases[] = {
      {2, 8, {0, 0, 0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x11, 0}},  // 7: a word, a half, a byte
      {3, 3, {0, 0, 0, 0x11, 0}},                                   // 1: a byte
      {5, 2, {0, 0, 0, 0, 0, 0x11, 0}},                             // right left of left: one pixel
      {0, 5, {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0}},              // 6: a word and a half
      {4, 11, {0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    std::fill_n(frame.pixels(), 64, uint8_t{0});
    // With top and bottom equal, the fill covers row 1 alone and reads just entry 1 of the two
    // edge tables.
    RenderState.top = RenderState.bottom = 1;
    left_stack[1] = static_cast<int16_t>(c.left);
    right_stack[1] = static_cast<int16_t>(c.right);
    // The colour is stored low byte first, so a word leaves 11 22 33 44. The half and the byte
    // that follow start again from the low end: seven pixels from x = 2 read 11 22 33 44, then 11
    // 22, then 11.
    FillSpans(0x44332211u);
    // Row 1 begins 16 bytes in, the frame being 16 pixels wide.
    std::vector<uint8_t> row(frame.pixels() + 16, frame.pixels() + 16 + c.row.size());
    EXPECT_EQ(row, c.row);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(frame.At(x, 0), 0);  // only its row
  }
  EXPECT_TRUE(frame.GuardsIntact());
}

TEST(SoftRenderer, EdgeWalkRecordsOneXPerRow) {
  TestFrame frame(16, 12);
  struct Case {
    const char* what;
    int16_t x0, y0, x1, y1;
    bool left;  // the left table (a downward edge), else the right one
    int first;  // the first row written
    // One x per row from the first row down, whichever way the edge was given. On a steep edge an
    // exact half keeps the x already reached: from 0 to 2 over four rows gives 0, 0.5, 1, 1.5, 2
    // and records 0, 0, 1, 1, 2. A shallow edge covers several pixels in a row and records the
    // leftmost, so 4 to 0 over two rows gives 3, 1, 0; the last row takes the edge's own end, as
    // the 5 in 0, 2, 5 shows.
    std::vector<int16_t> xs;
  } cases[] = {
      {"y-major down and right", 0, 0, 2, 4, true, 0, {0, 0, 1, 1, 2}},
      {"y-major down and left", 4, 1, 1, 7, true, 1, {4, 4, 3, 3, 2, 2, 1}},
      {"x-major down and right", 0, 0, 4, 2, true, 0, {0, 2, 4}},
      {"x-major down and right, ending mid-row", 0, 0, 5, 2, true, 0, {0, 2, 5}},
      {"x-major down and left", 4, 0, 0, 2, true, 0, {3, 1, 0}},
      {"y-major up, walked from its top", 2, 4, 0, 0, false, 0, {0, 0, 1, 1, 2}},
      {"x-major up and left", 0, 5, 4, 3, false, 3, {3, 1, 0}},
      {"x-major up and right", 4, 5, 0, 3, false, 3, {0, 2, 4}},
      {"vertical", 6, 2, 6, 5, true, 2, {6, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case expects -1, so it marks a row the walk left alone in either table.
    for (int y = 0; y < 12; ++y) left_stack[y] = right_stack[y] = -1;
    // The range starts inverted, top at the last row and bottom at the first, so that the walk can
    // pull top up to the edge's first row, which is checked below.
    RenderState.top = 11;
    RenderState.bottom = 0;
    // The walk raises one of these flags to tell which table it filled. They are cleared here
    // because the previous case's flag would otherwise still be set.
    RenderState.downward = RenderState.upward = false;
    EXPECT_EQ(EdgeWalk(c.x0, c.y0, c.x1, c.y1), 1);
    const int16_t* table = c.left ? left_stack : right_stack;
    const int16_t* other = c.left ? right_stack : left_stack;
    std::vector<int16_t> xs(table + c.first, table + c.first + c.xs.size());
    EXPECT_EQ(xs, c.xs);
    for (int y = 0; y < 12; ++y) {
      bool inside = y >= c.first && y < c.first + static_cast<int>(c.xs.size());
      if (!inside) EXPECT_EQ(table[y], -1) << y;
      EXPECT_EQ(other[y], -1) << y;
    }
    EXPECT_EQ(RenderState.downward, c.left);
    EXPECT_EQ(RenderState.upward, !c.left);
    EXPECT_EQ(RenderState.top, c.first);
  }
  // A horizontal edge is not walked.
  RenderState.downward = RenderState.upward = false;
  // The return of 0 and the two flags left down tell the caller that neither table gained an
  // entry.
  EXPECT_EQ(EdgeWalk(1, 3, 9, 3), 0);
  EXPECT_FALSE(RenderState.downward || RenderState.upward);
}

TEST(SoftRenderer, ClipCodesNameThePlanesCrossed) {
  TestFrame frame(16, 12);  // x to 15, y to 11
  struct Case {
    const char* what;
    Shape shape;
    // One bit for each plane crossed: 0x03 joins left and right, 0x0C bottom and top, 0x10 is near
    // and 0x20 far. 255 is not a sum of planes but the answer for a polygon wholly outside one of
    // them.
    uint8_t code;
  } cases[] = {
      {"inside", Flat({{1, 1}, {1, 9}, {9, 1}}), 0},
      {"wholly left", Flat({{-5, 1}, {-1, 9}, {-9, 1}}), 255},
      {"one vertex left, one right", Flat({{-5, 2}, {20, 4}, {8, 10}}), 0x03},
      {"below the bottom and above the top", Flat({{3, -2}, {3, 14}, {8, 5}}), 0x0C},
      {"across the far plane", Flat({{1, 1}, {1, 9}, {9, 1}}, 0.5f), 0},
  };
  // Only the first corner is moved, z = 1.5 against w = 1, so the triangle straddles the far plane
  // instead of lying beyond it.
  cases[4].shape.vertices[2] = 1.5f;  // z beyond w: the far bit
  cases[4].code = 0x20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PolygonClipCodes(c.shape.polygon, c.shape.vertices.data()), c.code);
  }
  // Here the whole triangle has z = -0.5, so no part is left to cut and the answer is 255, not the
  // near bit.
  Shape behind = Flat({{1, 1}, {1, 9}, {9, 1}}, -0.5f);
  EXPECT_EQ(PolygonClipCodes(behind.polygon, behind.vertices.data()), 255);
}

TEST(SoftRenderer, ClipperCutsAtBothSidesAndKeepsWhatCrossesTheFarPlane) {
  TestFrame frame(16, 12);
  Shape s = Flat({{-5, 2}, {20, 4}, {8, 10}});
  WorkPolygon& work = RenderState.work;
  work.vertices.resize(3);
  work.count = 3;
  work.mask = kClipMaskXyzw;
  // Sixteen bytes are the four floats x, y, z, w of one vertex.
  for (int i = 0; i < 3; ++i) std::memcpy(work.vertices[i].f, &s.vertices[4 * i], 16);
  // False means that something is left to draw.
  ASSERT_FALSE(ClipPolygon(0x03, work));
  // The corner at x = -5 becomes two points at x = 0, making four vertices; the corner at x = 20
  // then becomes two at x = 15, making five. The corner at x = 8 stays.
  ASSERT_EQ(work.count, 5);  // each cut trades a vertex for two
  int onLeft = 0, onRight = 0;
  for (int i = 0; i < work.count; ++i) {
    float x = work.vertices[i].f[0];
    // The small margin allows for rounding in the interpolated cut points.
    EXPECT_GE(x, -1e-4f);
    EXPECT_LE(x, 15.0f + 1e-4f);
    onLeft += std::abs(x) < 1e-4f;
    onRight += std::abs(x - 15.0f) < 1e-4f;
  }
  EXPECT_EQ(onLeft, 2);
  EXPECT_EQ(onRight, 2);
  // The far plane keeps every point.
  Shape far = Flat({{1, 1}, {1, 9}, {9, 1}});
  far.vertices[2] = 3.0f;
  for (int i = 0; i < 3; ++i) std::memcpy(work.vertices[i].f, &far.vertices[4 * i], 16);
  // The count still holds the 5 from the first cut and has to be set back before the array is
  // reused.
  work.count = 3;
  ASSERT_FALSE(ClipPolygon(0x20, work));
  EXPECT_EQ(work.count, 3);
  EXPECT_EQ(work.vertices[0].f[2], 3.0f);
}

TEST(SoftRenderer, TriangleFillsItsPixelsAndIsCutAtTheEdges) {
  // Spans include both ends: the first triangle's row 2 runs from x = 2 to 9, eight pixels, and
  // each row below loses one. In the cut case row 4 keeps x = 0 to 12, thirteen pixels, and row 11
  // ends at x = 5, leaving six. In the last case 5.2, 4.9 and 5.1 all round to row 5, so each edge
  // is horizontal and nothing is drawn.
  struct Case {
    const char* what;
    Shape shape;
    Picture picture;
  } cases[] = {
      {"inside", Flat({{2, 2}, {2, 9}, {9, 2}}),
       {"................", "................", "..########......", "..#######.......", "..######........",
        "..#####.........", "..####..........", "..###...........", "..##............", "..#.............",
        "................", "................"}},
      {"cut by the left and bottom edges", Flat({{-4, 4}, {-4, 20}, {12, 4}}),
       {"................", "................", "................", "................", "#############...",
        "############....", "###########.....", "##########......", "#########.......", "########........",
        "#######.........", "######.........."}},
      {"across the far plane, drawn whole", Flat({{2, 2}, {2, 9}, {9, 2}}),
       {"................", "................", "..########......", "..#######.......", "..######........",
        "..#####.........", "..####..........", "..###...........", "..##............", "..#.............",
        "................", "................"}},
      {"edges all on one row", Flat({{2, 5.2f}, {6, 4.9f}, {12, 5.1f}}),
       {"................", "................", "................", "................", "................",
        "................", "................", "................", "................", "................",
        "................", "................"}},
  };
  // Element 6 is the z of the second vertex, now beyond its w of 1; the picture must still match
  // the first case.
  cases[2].shape.vertices[6] = 2.0f;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFrame frame(16, 12);
    Draw(c.shape, Colour(7));
    EXPECT_EQ(frame.Picture(), c.picture);
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

TEST(SoftRenderer, FacingDecidesClassificationAndTheFaceDrawnFromBehind) {
  TestFrame frame(16, 12);
  Shape front = Flat({{2, 2}, {2, 9}, {9, 2}});
  // The same corners with the last two swapped, which reverses the winding and so the facing.
  Shape back = Flat({{2, 2}, {9, 2}, {2, 9}});
  Shape crossing = Flat({{2, 2}, {9, 2}, {2, 9}});
  crossing.vertices[2] = -0.5f;  // its first vertex before the near plane
  struct Case {
    const char* what;
    const Shape* shape;
    bool twoSided;
    // 1 means draw the front, 0 draw nothing, -1 draw the back. The crossing triangle is wound
    // like the back one yet gives 1 even when one-sided, because its facing is not settled until
    // the near plane has cut it.
    int side;
    uint8_t code;
  } cases[] = {
      {"front, one-sided", &front, false, 1, 0},
      {"back, one-sided", &back, false, 0, 0},
      {"back, two-sided", &back, true, -1, 0},
      {"across the near plane", &crossing, false, 1, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case expects 99, so a match proves that the call wrote the code.
    uint8_t code = 99;
    EXPECT_EQ(ClassifyPolygon(c.shape->polygon, c.shape->vertices.data(), c.twoSided, &code), c.side);
    EXPECT_EQ(code, c.code);
  }
  // A back face drawn reversed takes its back material and the front face's pixels.
  Material m = Colour(7, 1), backMaterial = Colour(3);
  Draw(back, m, 1, &backMaterial);
  // Colour 3 here and colour 7 below are both shown as 'b', so the two pictures can be compared
  // for shape alone.
  Picture reversed = frame.Picture({{3, 'b'}});
  std::fill_n(frame.pixels(), 16 * 12, uint8_t{0});
  Draw(front, m);
  Picture drawn = frame.Picture({{7, 'b'}});
  EXPECT_EQ(reversed, drawn);
  // Checks one row outright, since two empty pictures would also be equal.
  EXPECT_EQ(reversed[2], "..bbbbbbbb......");
}

TEST(SoftRenderer, PolygonAcrossTheNearPlaneFacesAfterItsCut) {
  // Seen from behind once cut: one-sided draws nothing, two-sided its back material.
  Shape crossing = Flat({{2, 2}, {9, 2}, {2, 9}});
  crossing.vertices[2] = -0.25f;
  struct Case {
    const char* what;
    int16_t backFace;
    // Used as a yes or no, not as a pixel count: the check below only compares whether it is above
    // zero.
    int pixelsOfBack;
  } cases[] = {{"one-sided", -1, 0}, {"two-sided", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFrame frame(16, 12);
    Material m = Colour(7, c.backFace), back = Colour(3);
    Draw(crossing, m, 0, c.backFace < 0 ? nullptr : &back);
    int front = 0, backs = 0;
    for (uint8_t p : std::vector<uint8_t>(frame.pixels(), frame.pixels() + 16 * 12)) {
      front += p == 7;
      backs += p == 3;
    }
    EXPECT_EQ(front, 0);
    EXPECT_EQ(backs > 0, c.pixelsOfBack > 0);
  }
}

TEST(SoftRenderer, SphereTestAgainstEachPlane) {
  TestFrame frame(16, 12);  // x max 15, y max 11
  struct Case {
    const char* what;
    // Across the screen r is scaled by half the frame's extent: 0.1 * 15 / 2 = 0.75 in x, and 0.2
    // * 11 / 2 = 1.1 in y, so 12.2 - 1.1 = 11.1 misses the last row, 11. In depth r counts as it
    // is: 1.1 - 0.2 = 0.9 is still within w = 1, while 1.3 - 0.2 = 1.1 is not.
    float x, y, z, w, r;
    bool in;
  } cases[] = {
      {"centre", 8, 6, 0.5f, 1, 0.1f, true},
      {"left, reaching in", -0.5f, 6, 0.5f, 1, 0.1f, true},   // half extent 0.75
      {"left, out of reach", -1.0f, 6, 0.5f, 1, 0.1f, false},
      {"right, out of reach", 17, 6, 0.5f, 1, 0.2f, false},  // 17 - 1.5 > 15
      {"below, out of reach", 8, 12.2f, 0.5f, 1, 0.2f, false},
      {"behind the near plane", 8, 6, -0.3f, 1, 0.2f, false},
      {"beyond the far plane", 8, 6, 1.3f, 1, 0.2f, false},
      {"touching the far plane", 8, 6, 1.1f, 1, 0.2f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SphereInView(c.x, c.y, c.z, c.w, c.r), c.in);
  }
}

TEST(SoftRenderer, PowerOfTwoLog2) {
  // Zero is also the answer for 1000, 0, -2 and 65536, so a caller can't tell these from 1, whose
  // logarithm really is 0.
  struct Case {
    int n, k;
  } cases[] = {{2, 1}, {4, 2}, {256, 8}, {1024, 10}, {32768, 15}, {1, 0}, {1000, 0}, {0, 0}, {65536, 0}, {-2, 0}};
  for (const Case& c : cases) EXPECT_EQ(PowerOfTwoLog2(c.n), c.k) << c.n;
}

TEST(SoftRenderer, LightsAndTheFrameClear) {
  // Has to run before the table below is built, because the table copies the light vectors by
  // value.
  InitLights();
  const RenderStateRecord& s = RenderState;
  struct Case {
    CVector light, expected;
  } cases[] = {{s.light, {0, -0.8387f, 0.5446f}},
               {s.lightA, {0, -0.8387f, 0.5446f}},
               {s.lightB, {0, 0.8090f, 0.5878f}},
               {s.lightC, {0, 0, -1}}};
  for (const Case& c : cases) {
    EXPECT_NEAR(c.light.x, c.expected.x, 1e-4);
    EXPECT_NEAR(c.light.y, c.expected.y, 1e-4);
    EXPECT_NEAR(c.light.z, c.expected.z, 1e-4);
  }
  EXPECT_FLOAT_EQ(theApp.lightDirection[0], 1.5707964f);
  // Without a frame buffer the clear writes nothing; with one it fills the frame.
  RenderState.pixels = nullptr;
  ClearFrameBuffer(9);
  TestFrame frame(16, 12);
  ClearFrameBuffer(9);
  // 16 * 12 = 192 pixels must hold the colour, and the guard check after it shows that the clear
  // stopped at the frame's end.
  EXPECT_EQ(std::count(frame.pixels(), frame.pixels() + 16 * 12, 9), 16 * 12);
  EXPECT_TRUE(frame.GuardsIntact());
}

}  // namespace
