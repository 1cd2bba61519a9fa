// The pointed-tag watcher: the pointer moved over the scene's tag polygons as the
// system reports it, the watchers of a scene run on the engine's ticks, the tag texts
// read from the character objects in the interface playfield.
#include <string>
#include <vector>

#include "glim2dx/tests/MoverTest.h"
#include "platform/Input.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Scene.h"
#include "runtime/SystemVars.h"
#include "runtime/Tags.h"
#include "runtime/Text.h"
#include "tools/glim2dx/TextWriter.h"

using movertest::MoverFixture;

namespace {

// On being pointed at, a polygon whose code this is gives itself text 2 following the
// pointer; pointed before that, it has no text.
constexpr const char* kFollowCode = R"(
label follow_code
code
  PUSH_ZERO
  CALL_LIBRARY Event
  PUSH_LIT 3
  CMP_EQ
  JUMP_IF_ZERO done
  PUSH_LIT 2
  CALL_LIBRARY PrintTagAtPointer
done:
  HALT
end
)";

std::vector<uint8_t> g_texts;
DataHandle g_background;

class TagWatcher : public MoverFixture {
 protected:
  // The scene: a background of `picture`, the talk font as both fonts, the polygons,
  // `extra` source, and its two watchers.
  void Scene(const std::string& polygons, const char* picture = "plain_640_432", const std::string& extra = "") {
    Build(polygons, interptest::TalkFontSource() + kFollowCode + movertest::BackgroundSource("bg", picture) + extra);
    SetTagFont(codeLabels.at("talk_font"));
    SetTalkFont(codeLabels.at("talk_font"));
    SetTagColour(9);
    g_texts = glimdata::LanguageFileBytes(
        {{1, glimdata::LanguageText{{"Door"}}}, {2, glimdata::LanguageText{{"Hi"}}}});
    UseLanguageBytes(g_texts.data(), static_cast<uint32_t>(g_texts.size()));
    ASSERT_NE(glimtest::OpenGameWindow(DefWindowProcA), nullptr);
    ForgetBackground();
    g_background = codeLabels.at("bg");
    ProcessCreate(7, [] {
      StartBackground(g_background);
      ProcessKill(CurrentProcess());
    }, nullptr, 0);
    TagDisplayOn();
    // The pointer's process runs before the scene's, as it starts with the game; it
    // makes the pointer once the background's palette is there.
    glimtest::StartPointer(0);
    ProcessCreate(PID_SCENE_WATCHER, PointedTagProcess, nullptr, 0);
    ProcessCreate(PID_SCENE_WATCHER, PolygonWatcher, nullptr, 0);
    Ticks(3);
    ASSERT_NE(CursorState().cursor, nullptr);
    // The background's start took control away; the scene's entrance gives it back.
    ControlOn();
  }
  void Point(int x, int y) {
    SetCursorPos(x, y);
    PollMousePosition();
    Ticks(4);  // the polygon watcher, the code it started, the tag watcher, its giving way
  }
  // The shown tag text's characters, left to right: their left and top edges.
  struct Shown {
    std::vector<int32_t> xs, ys;
    uint32_t colour = 0;
  };
  static Shown TagText() {
    Shown s;
    for (DisplayObject* o = *PlayfieldList(1); o; o = o->link)
      if (o->depth == kTagTextDepth) {
        s.xs.insert(s.xs.begin(), o->x >> 16);
        s.ys.insert(s.ys.begin(), o->y >> 16);
        s.colour = o->colour;
      }
    return s;
  }
};

// A tag polygon over 80-120 x 60-100 with text 1 and its tag point at (x, y).
std::string TagPolygon(int x, int y, const std::string& more = "") {
  return "polygon tag id=1 text=1 tag=" + std::to_string(x) + "," + std::to_string(y) +
         " corners=80,60,120,60,120,100,80,100" + more + "\n";
}

}  // namespace

TEST_F(TagWatcher, APointedPolygonsTextStandsCentredOnItsTagPointInsideTheBackground) {
  // "Door" is four 6 x 10 boxes 2 apart, 30 wide, standing on the point's row.
  struct Case {
    int tagX, tagY;
    int32_t left, top;
  } cases[] = {
      {100, 50, 85, 41},
      {630, 50, 609, 41},  // the right edge plus 2 reached the width: moved left by the excess
      {5, 50, 1, 41},      // the left edge below 2: moved right to 1
      {100, 440, 85, 423}, // the bottom past the height: moved up by the excess
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tagX * 1000 + c.tagY);
    Scene(TagPolygon(c.tagX, c.tagY));
    EXPECT_EQ(PointedPolygon(), -1);
    EXPECT_TRUE(TagText().xs.empty());
    Point(100, 80);
    EXPECT_EQ(PointedPolygon(), 0);
    EXPECT_EQ(PointedActor(), 0);
    const Shown s = TagText();
    EXPECT_EQ(s.xs, (std::vector<int32_t>{c.left, c.left + 8, c.left + 16, c.left + 24}));
    EXPECT_EQ(s.ys, std::vector<int32_t>(4, c.top));
    EXPECT_EQ(s.colour, 9u);  // the tag colour
    Point(300, 300);  // away: the text goes
    EXPECT_EQ(PointedPolygon(), -1);
    EXPECT_TRUE(TagText().xs.empty());
  }
}

TEST_F(TagWatcher, AFixedTextKeepsItsPlaceOnTheBackgroundAsTheViewScrolls) {
  Scene(TagPolygon(100, 50), "plain_800_432");
  Point(100, 80);
  ASSERT_EQ(TagText().xs.front(), 85);
  // The pointer kept over the same point of the background as the view moves.
  SetPlayfieldPosition(0, 20, 4);
  Point(80, 76);
  ASSERT_EQ(TagText().xs.size(), 4u);
  EXPECT_EQ(TagText().xs.front(), 65);
  EXPECT_EQ(TagText().ys.front(), 37);
  SetPlayfieldPosition(0, 30, 4);
  Point(70, 76);
  ASSERT_EQ(TagText().xs.size(), 4u);
  EXPECT_EQ(TagText().xs.front(), 55);
}

TEST_F(TagWatcher, AFollowingTextStandsAtThePointerAndMovesWithIt) {
  Scene("polygon tag id=1 text=0 tag=100,50 corners=80,60,120,60,120,100,80,100 code=@follow_code\n");
  SetSystemVar(12, 0);  // the pointer hides under a following text
  Point(100, 80);
  // "Hi": 14 wide, centred on the pointer; the pointer's image hidden meanwhile.
  EXPECT_EQ(TagText().xs, (std::vector<int32_t>{93, 101}));
  EXPECT_EQ(TagText().ys, (std::vector<int32_t>{71, 71}));
  EXPECT_EQ(CursorState().hiddenForTag, 1);
  Point(110, 90);
  EXPECT_EQ(TagText().xs, (std::vector<int32_t>{103, 111}));
  EXPECT_EQ(TagText().ys, (std::vector<int32_t>{81, 81}));
  Point(300, 300);
  EXPECT_TRUE(TagText().xs.empty());
  EXPECT_EQ(CursorState().hiddenForTag, 0);
}

TEST_F(TagWatcher, WithTheTagDisplayOffNothingIsPointedAndNoTextShows) {
  Scene(TagPolygon(100, 50));
  Point(100, 80);
  ASSERT_EQ(TagText().xs.size(), 4u);
  TagDisplayOff();
  Ticks(1);
  EXPECT_EQ(PointedPolygon(), -1);
  EXPECT_TRUE(TagText().xs.empty());
  // A click goes to the walk-to-point logic: no polygon takes it.
  TagDisplayOn();
  Ticks(1);
  EXPECT_EQ(PointedPolygon(), 0);
  EXPECT_EQ(TagText().xs.size(), 4u);
}

TEST_F(TagWatcher, APointedPolygonWithoutTextIsPointedAndShowsNothing) {
  Scene("polygon tag id=1 text=0 tag=100,50 corners=80,60,120,60,120,100,80,100\n");
  Point(100, 80);
  EXPECT_EQ(PointedPolygon(), 0);
  EXPECT_TRUE(TagText().xs.empty());
}

TEST_F(TagWatcher, ATextOfNothingButSpacesIsFatal) {
  Scene("polygon tag id=1 text=5 tag=100,50 corners=80,60,120,60,120,100,80,100\n");
  g_texts = glimdata::LanguageFileBytes({{5, glimdata::LanguageText{{"   "}}}});
  UseLanguageBytes(g_texts.data(), static_cast<uint32_t>(g_texts.size()));
  Point(100, 80);
  EXPECT_NE(TakeFatal().find("Polygon tag string produced NULL text"), std::string::npos);
}

TEST_F(TagWatcher, APointedTaggedActorsTextStandsAtItsTagPointAndGoesWithTheActor) {
  // Actor 2 stands at (150, 190): its box is 142-157 x 151-190, its tag point (149, 151).
  struct Case {
    const char* what;
    const char* code;
    std::vector<int32_t> xs;
  } cases[] = {
      {"its default text", "halt_code", {134, 142, 150, 158}},  // "Door"
      // Its code gives it "Hi" to follow the pointer when it is pointed at; an actor's
      // text stands at its tag point all the same.
      {"a text its code set", "follow_code", {142, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Scene("polygon path id=1 scale=1,0 bright=10,10 corners=0,100,299,100,299,199,0,199\n" +
              interptest::TaggedActorSource("tagged", {{2, c.code, 1}}),
          "plain_640_432", "label halt_code\ncode\n HALT\nend\n");
    RegisterTaggedActors(codeLabels.at("tagged"), 1, 0);
    StandAt(2, 150, 190);
    EXPECT_TRUE(TagText().xs.empty());
    Point(150, 180);
    EXPECT_EQ(PointedActor(), 2);
    EXPECT_EQ(PointedPolygon(), -1);
    EXPECT_EQ(TagText().xs, c.xs);
    EXPECT_EQ(TagText().ys, std::vector<int32_t>(c.xs.size(), 142));
    Point(153, 185);  // still on the actor: the text stays where it is
    EXPECT_EQ(TagText().xs, c.xs);
    Run("stand_code", {2, 155, 190, 0});  // the actor 5 to the right, its text with it
    std::vector<int32_t> moved = c.xs;
    for (int32_t& x : moved) x += 5;
    EXPECT_EQ(TagText().xs, moved);
    EXPECT_EQ(TagText().ys, std::vector<int32_t>(c.xs.size(), 142));
    Point(250, 120);  // off it: the text goes
    EXPECT_EQ(PointedActor(), 0);
    EXPECT_TRUE(TagText().xs.empty());
    EXPECT_EQ(TakeFatal(), "");
  }
}
