// The animation library: rotation packing, the tracks of every format code read from
// "vka" files in the animation folder, and the assembly file read, checked and
// resolved as world start-up reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AnimationTestFixture.h"
#include "graphics/Transform.h"

namespace {

using vxdata::AnimSpec;
using vxdata::AnimTrackSpec;

// A packed element is 16 bits: the sign on top, then four bits of exponent, then eleven of
// mantissa below an implied leading one. The exponent field holds 15 for 2^0, so 1.0 packs as 15
// << 11 = 0x7800 and -0.5 as the sign plus 14 << 11 = 0x7000. No pattern is left over for zero:
// 0x0000 reads back as 2^-15, and the sign survives even there, as 0x8000 shows.
TEST(AnimationPacking, ElementsKeepTwelveBitsOfMantissaAndTheirSign) {
  struct Case {
    float value;
    uint16_t packed;
    float unpacked;
  } cases[] = {
      {1.0f, 0x7800, 1.0f},
      {-0.5f, 0x8000 | 0x7000, -0.5f},
      {0.00001f, 0x0000, std::ldexp(1.0f, -15)},  // below the threshold: a packed 0 is 2^-15
      {-0.00001f, 0x8000, -std::ldexp(1.0f, -15)},
      {1.0f + std::ldexp(1.0f, -11) + std::ldexp(1.0f, -22), 0x7801, 1.0f + std::ldexp(1.0f, -11)},  // rounds up
      {1.0f + std::ldexp(1.0f, -12), 0x7800, 1.0f},  // exactly half: stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Packing and unpacking are checked apart, each against the table, so an error made alike in
    // both directions can't cancel out. Exact comparison holds because each expected float is a
    // short sum of powers of two.
    EXPECT_EQ(PackRotationElement(c.value), c.packed);
    EXPECT_EQ(UnpackRotationElement(c.packed), c.unpacked);
  }
  // One step of the mantissa is 2^-11 of the value's leading power of two, hence at most |v| /
  // 2048. For 0.001 the leading power is 2^-10 and the step 2^-21, about 4.8e-7, just inside the
  // tolerance. 1.9 lies near the top of the range, which ends just below 2.
  for (float v : {0.7071068f, -0.8660254f, 0.001f, 1.9f})
    EXPECT_NEAR(UnpackRotationElement(PackRotationElement(v)), v, std::fabs(v) / 2048.0f) << v;
}

// Tests single animation files and the assembly file through the same global list. Each test
// writes its own input into the fixture's folder first, then loads it by name.
class AnimationLibrary : public AnimationFolderTest {
 protected:
  // The list is made on the first call and kept for later ones, so animations gather in it. A file
  // already loaded is found by name instead of being read again, so each spec needs a name of its
  // own within a test.
  CAnimation* Load(const AnimSpec& a) {
    WriteAnimation(a);
    if (!theAnimList) theAnimList = new CAnimList;
    return theAnimList->FindOrLoadAnimation(a.name.c_str());
  }
  // The frame count is set apart from the track's own data, which lets a test declare three frames
  // and store fewer.
  static AnimSpec OneTrack(const char* name, AnimTrackSpec t, int16_t frames = 3) {
    AnimSpec a;
    a.name = name;
    a.frameCount = frames;
    a.tracks = {t};
    return a;
  }
};

// GetFrame writes what a code stores per frame, GetFrameFull the whole pose at that frame. Both
// return whether they wrote a translation and say nothing of rotation: code 2 turns the matrix yet
// returns false.
TEST_F(AnimationLibrary, EachCodePosesWhatItStores) {
  // Three frames: translations (f, 10f, 0), rotations of 90 degrees about x at frame 1.
  std::vector<vxdata::V3> three = {{0, 0, 0}, {1, 10, 0}, {2, 20, 0}};
  // A single translation is written by code 5, and there by the full pose alone. Codes 2 and 4 are
  // given it too but leave the matrix's translation as it was in both kinds of pose.
  std::vector<vxdata::V3> one = {{7, 8, 9}};
  std::vector<vxdata::V3> turns = {{0, 0, 0}, {90, 0, 0}, {0, 0, 0}};
  struct Case {
    int code;
    std::vector<vxdata::V3> translations, angles;
    bool frameMoves, frameTurns, fullMoves, fullTurns;
    float fullX;  // the x the full pose writes
  } cases[] = {
      {1, three, {}, true, false, true, false, 1},
      {2, one, turns, false, true, false, true, 0},
      {3, three, turns, true, true, true, true, 1},
      {4, one, turns, false, true, false, true, 0},
      {5, one, {}, false, false, true, false, 7},
      {6, three, {}, true, false, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    AnimTrackSpec t;
    t.code = c.code;
    t.translations = c.translations;
    t.angles = c.angles;
    CAnimation* a = Load(OneTrack(("Code" + std::to_string(c.code)).c_str(), t));
    ASSERT_NE(a, nullptr);
    const CAnimTrack& track = a->tracks[0];
    CTransform m;
    // The -1s and the 0.5 below are marks: whatever the pose doesn't write must still show them
    // afterwards.
    m.SetTranslation(-1, -1, -1);
    m.M(0, 1) = 0.5f;  // a full pose of code 1 resets the rotation
    EXPECT_EQ(track.GetFrame(m, 1), c.frameMoves);
    EXPECT_EQ(m.M(0, 3), c.frameMoves ? 1.0f : -1.0f);
    // A turn by 90 degrees about x puts -sin 90 = -1 at row 1, column 2. A code without rotation
    // leaves the 0 there.
    EXPECT_NEAR(m.M(1, 2), c.frameTurns ? -1.0f : 0.0f, 0.001f);  // about x: y goes to z
    CTransform full;
    full.SetTranslation(-1, -1, -1);
    full.M(0, 1) = 0.5f;
    EXPECT_EQ(track.GetFrameFull(full, 1), c.fullMoves);
    EXPECT_EQ(full.M(0, 3), c.fullMoves ? c.fullX : -1.0f);
    EXPECT_NEAR(full.M(1, 2), c.fullTurns ? -1.0f : 0.0f, 0.001f);
    // Code 1's full pose clears the planted 0.5, while codes 5 and 6 leave it alone. For codes 2,
    // 3 and 4 the line above is the check of the rotation.
    EXPECT_EQ(full.M(0, 1), c.code == 1 ? 0.0f : (c.fullTurns ? full.M(0, 1) : 0.5f));
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// Angles go with letters by position, not by axis: in "yxz" the first angle turns y. The expected
// string is the axes string reversed, with letters other than x, y and z dropped, so "xqz" with
// 30, 45, 60 applies z by 60, then x by 30, and the 45 goes unused.
TEST_F(AnimationLibrary, EulerAnglesApplyTheLastLetterFirstAndSkipOthers) {
  struct Case {
    const char* axes;
    vxdata::V3 angles;
    const char* expected;  // the rotations applied in turn to an identity
  } cases[] = {
      {"xyz", {90, 90, 0}, "zyx"},  // M = Rz(0) Ry(90) Rx(90)
      {"yxz", {90, 90, 0}, "zxy"},
      {"xqz", {30, 45, 60}, "zx"},  // q turns nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axes);
    AnimTrackSpec t;
    t.code = 4;
    t.axes = c.axes;
    t.translations = {{0, 0, 0}};
    t.angles = {c.angles};
    CAnimation* a = Load(OneTrack((std::string("Euler") + c.axes).c_str(), t, 1));
    ASSERT_NE(a, nullptr);
    CTransform got, expected;
    a->tracks[0].GetFrameFull(got, 0);
    const float angles[3] = {c.angles.x, c.angles.y, c.angles.z};
    for (const char* p = c.expected; *p; ++p) {
      // The letter's place in the axes string picks its angle, so for "yxz" the letter y gives 0
      // and takes angles[0].
      const int k = static_cast<int>(std::string(c.axes).find(*p));
      const float r = angles[k] * 0.017453292f;
      // ApplyRotationX takes no angle; it works from cosX and sinX, so both must be set before the
      // call. The same goes for y and z.
      if (*p == 'x') expected.cosX = std::cos(r), expected.sinX = std::sin(r), expected.ApplyRotationX();
      if (*p == 'y') expected.cosY = std::cos(r), expected.sinY = std::sin(r), expected.ApplyRotationY();
      if (*p == 'z') expected.cosZ = std::cos(r), expected.sinZ = std::sin(r), expected.ApplyRotationZ();
    }
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) EXPECT_NEAR(got.M(r, col), expected.M(r, col), 0.001f) << r << col;
  }
}

TEST_F(AnimationLibrary, AFrameBeyondTheStoredOnesPosesTheLast) {
  AnimTrackSpec t;
  t.code = 6;
  t.translations = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  CAnimation* a = Load(OneTrack("Held", t));
  ASSERT_NE(a, nullptr);
  CTransform m;
  // Three frames are stored, 0 to 2. Frame 3 is the first past them and 200 is far past; both are
  // held to frame 2, whose x is 2, and still count as a written translation.
  for (int frame : {3, 200}) {
    EXPECT_TRUE(a->tracks[0].GetFrame(m, frame));
    EXPECT_EQ(m.M(0, 3), 2.0f) << frame;
  }
}

// Each case spoils one thing in a good animation. Load must return null and raise exactly one box,
// whose text depends on where reading failed: in the header, in the tracks, or on a code that is
// recognised but not supported.
TEST_F(AnimationLibrary, BadFilesAreRefusedWithTheirText) {
  AnimTrackSpec good;
  good.code = 1;
  good.translations = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  struct Case {
    const char* name;
    AnimSpec spec;
    std::string box;
  } cases[] = {
      {"short track data", OneTrack("ShortData", [&] {
         // Two translations are stored where the header's frame count calls for three.
         AnimTrackSpec t = good;
         t.translations.pop_back();
         return t;
       }()), "Error loading animation ShortData!"},
      {"rotations short", OneTrack("ShortTurns", [&] {
         // The translations are complete here, so it is the third rotation that is missing: code 3
         // needs one of each per frame.
         AnimTrackSpec t;
         t.code = 3;
         t.translations = good.translations;
         t.angles = {{0, 0, 0}, {0, 0, 0}};
         return t;
       }()), "Error loading animation ShortTurns!"},
      {"negative size", OneTrack("NegativeSize", [&] {
         AnimTrackSpec t = good;
         t.sizeOverride = -4;
         return t;
       }()), "Error loading animation NegativeSize!"},
      {"unknown code", OneTrack("CodeNine", [&] {
         AnimTrackSpec t = good;
         t.code = 9;
         return t;
       }()), "Error loading animation CodeNine!"},
      {"missing track", [&] {
         // Two tracks are declared but one is stored, so the header reads well and the failure
         // comes at the second track.
         AnimSpec a = OneTrack("MissingTrack", good);
         a.trackCountOverride = 2;
         return a;
       }(), "Error loading animation MissingTrack!"},
      {"negative tracks", [&] {
         // A negative count is refused while the header is read, hence the header's message
         // instead of the loading one.
         AnimSpec a = OneTrack("NegativeTracks", good);
         a.trackCountOverride = -2;
         return a;
       }(), "Error reading AnimHeader NegativeTracks!"},
      {"code 7", OneTrack("CodeSeven", [&] {
         // Codes 7 and 8 each have a message naming the format and not the file, unlike code 9
         // above, which gets the general loading error.
         AnimTrackSpec t = good;
         t.code = 7;
         return t;
       }()), "ANIM SETUP ERROR: ONE_TRAN_3x3 format not yet support!"},
      {"code 8", OneTrack("CodeEight", [&] {
         AnimTrackSpec t = good;
         t.code = 8;
         return t;
       }()), "ANIM SETUP ERROR: ALL_TRAN_3x3 format not yet support!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Box texts pile up over the whole test, so each case counts from where the last one left off.
    const size_t before = BoxTexts().size();
    EXPECT_EQ(Load(c.spec), nullptr);
    std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back(), c.box);
  }
  // A header cut short.
  std::string bytes = vxdata::EncodeAnimation(OneTrack("CutHeader", good)).substr(0, 48 + 10);
  WriteData("AnimData/CutHeader.vka", bytes);
  EXPECT_EQ(theAnimList->FindOrLoadAnimation("CutHeader"), nullptr);
  EXPECT_EQ(BoxTexts().back(), "Error reading AnimHeader CutHeader!");
  // A refused file leaves no entry behind, neither from the cases above nor from the cut header.
  EXPECT_EQ(theAnimList->animationCount, 0);
}

// ---- the assembly file

TEST_F(AnimationLibrary, TheAssemblyFileReadsSegmentsTriggersAndSyncPoints) {
  // The lengths matter below: Glide's 16 frames cut a segment end of 20 down to 16. No file is
  // written for NoSuchFile, which the last assembly names.
  WriteAnimation(Counter("Glide", 16));
  WriteAnimation(Counter("Swing", 12));
  // Leading tabs give a line its kind: one starts an assembly, three a segment and four a trigger,
  // the latter two joining the assembly last started. A segment lists file, description, start,
  // end, slow, standard and fast fps, then loops. A trigger lists segment, frame and keyword, with
  // an optional sync assembly, segment and frame after them.
  ASSERT_TRUE(LoadAssemblies({
      "header line, never an assembly",
      "\t\t\tGlide\tbefore any assembly\t0\t5\t1\t2\t3\t0",
      "# comment\tAA_Commented",
      "\tAA_Glide\tglide\t",
      "\t\t\tGlide\tfast\t0\t20\t30\t15\t0.2\t0",  // slow above standard; end past the frames
      "\t\t\tglide extra words\t\t3\t1\t1\t8\t0\t-1",  // the same file, by its first word
      "\t\t\t\t0\t4\tid_MSG_64",
      "\t\t\t\t0\t5\tthud",
      "\t\t\t\t1\t2\tid_MSG_Undefined",
      "\t\t\t\t0\t-1\tid_MSG_64",  // frame -1 adds nothing
      "\t\t\t\t0\t8\tid_MSG_97\tAA_Swing\t0\t11",
      "\t\t\t\t0\t9\tid_MSG_97\tAA_Swing\t0\t12",   // past the target segment's end
      "\t\t\t\t0\t10\tid_MSG_97\tAA_Swing\t-1\t2",  // a negative segment
      "\t\t\t\t0\t11\tid_MSG_97\tAA_Nowhere\t0\t2",
      "a line\twith two tabs\t",
      "\tAA_Swing\tswing\t",
      "\t\t\tSwing\t\t0\t11\t18\t18\t0.1\t-1",
      "\tAA_ANameLongerThanNineteen\t\t",
      "\t\t\tNoSuchFile\tmissing\t0\t5\t1\t2\t3\t0",
      "\t\t\t\t0\t1\tid_MSG_AKeywordLongerThanTwentyThree",
  }));
  CAnimList& list = *theAnimList;
  ASSERT_EQ(list.assemblyCount, 3);
  // Lookup ignores case and returns the place in file order, or -1 for an unknown name.
  EXPECT_EQ(list.FindAssembly("aa_swing"), 1);
  EXPECT_EQ(list.FindAssembly("AA_Commented"), -1);
  // Names are cut to 19 characters.
  EXPECT_STREQ(list.assemblies[2]->name, "AA_ANameLongerThanN");
  EXPECT_EQ(list.animationCount, 2);  // Glide loaded once for its two segments
  const CAnimAssembly& glide = *list.FindAssemblyPtr("AA_Glide");
  ASSERT_EQ(glide.segmentCount, 2);
  const AnimSegment& first = *glide.segments[0];
  EXPECT_STREQ(first.animationName, "Glide");
  // The slow rate of 30 is brought down to the standard 15. The fast rate gets no such treatment:
  // 0.2 stays, though it is below the standard.
  EXPECT_EQ(first.slowFps, 15.0f);
  EXPECT_EQ(first.standardFps, 15.0f);
  EXPECT_EQ(first.fastFps, 0.2f);
  EXPECT_EQ(first.end, 16);  // held to the frame count
  EXPECT_EQ(first.loops, 0);
  EXPECT_EQ(glide.segments[1]->animation, first.animation);
  // This segment starts at 3 and ends at 1; an end before the start is kept as given.
  EXPECT_EQ(glide.segments[1]->end, 1);
  EXPECT_EQ(glide.segments[1]->loops, -1);
  // An unknown keyword gets id -1 but its trigger stays. Eight trigger lines were read and the one
  // with frame -1 dropped, which leaves seven in file order.
  struct TriggerCase {
    int segment, frame;
    const char* keyword;
    int id;
    bool synced;
  } triggers[] = {
      {0, 4, "id_MSG_64", 64, false},          {0, 5, "thud", 122, false},
      {1, 2, "id_MSG_Undefined", -1, false},   {0, 8, "id_MSG_97", 97, true},
      {0, 9, "id_MSG_97", 97, false},          {0, 10, "id_MSG_97", 97, false},
      {0, 11, "id_MSG_97", 97, false},
  };
  ASSERT_EQ(glide.triggerCount, 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const AnimTrigger& t = *glide.triggers[i];
    EXPECT_EQ(t.segment, triggers[i].segment);
    EXPECT_EQ(t.frame, triggers[i].frame);
    EXPECT_STREQ(t.keyword, triggers[i].keyword);
    EXPECT_EQ(t.id, triggers[i].id);
    // A bad sync point costs the trigger its sync data and nothing else; its segment, frame and id
    // remain.
    EXPECT_EQ(t.sync != nullptr, triggers[i].synced);
  }
  const AnimSync& sync = *glide.triggers[3]->sync;
  // AA_Swing comes after this trigger in the file, so targets can't be resolved as each trigger
  // line is read; they have to wait for the later assemblies.
  EXPECT_EQ(sync.target, list.FindAssemblyPtr("AA_Swing"));
  EXPECT_EQ(sync.segment, 0);
  EXPECT_EQ(sync.frame, 11);
  const CAnimAssembly& longName = *list.assemblies[2];
  // A missing animation file doesn't fail the load. The segment stays with a null animation, which
  // users of a segment must allow for.
  EXPECT_EQ(longName.segments[0]->animation, nullptr);
  // Keywords are cut to 23 characters.
  EXPECT_STREQ(longName.triggers[0]->keyword, "id_MSG_AKeywordLongerTh");
  EXPECT_EQ(longName.triggers[0]->id, -1);
  std::vector<std::string> boxes = BoxTexts();
  // Three bad sync points and one missing file make four boxes, the sync ones first. Unknown
  // keywords, overlong names and the clamped values raise none.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_NE(boxes[0].find("Sync Data< AA_Swing seg: 0 frm: 12 > is bad for assem: AA_Swing and will be left out"),
            std::string::npos);
  EXPECT_NE(boxes[1].find("Sync Data< AA_Swing seg: -1 frm: 2 > is bad for assem: AA_Swing"), std::string::npos);
  EXPECT_NE(boxes[2].find("Sync Data< AA_Nowhere seg: 0 frm: 2 > is bad for assem: AA_Nowhere"), std::string::npos);
  EXPECT_NE(boxes[3].find("NoSuchFile.vka could not be opened!"), std::string::npos) << boxes[3];
  list.Free();
  EXPECT_EQ(list.assemblyCount, 0);
  EXPECT_EQ(list.animationCount, 0);
  EXPECT_EQ(list.FindAssembly("AA_Glide"), -1);
}

// Unlike a bad sync point or a missing animation file, a malformed field ends the reading: the
// load returns false after one box. Each bad line stands between two assemblies, so the absence of
// the second proves the stop.
TEST_F(AnimationLibrary, ErrorsInTheAssemblyFileStopItWithTheirText) {
  WriteAnimation(Counter("Glide", 16));
  const std::string seg = "\t\t\tGlide\tdesc\t0\t5\t1\t2\t3\t0";
  // Fields are read left to right and the first bad one is named. A missing, empty or non-numeric
  // number is an error alike. An end frame of 99999 is refused outright, whereas one merely past
  // the animation's length is cut to it. Segment errors quote the whole line; trigger and sync
  // errors don't.
  struct Case {
    std::string line;
    std::string box;
  } cases[] = {
      {"\t\t\tGlide", "ERROR in Segment Description field -- \t\t\tGlide."},
      {"\t\t\tGlide\tdesc\tx\t5", "ERROR: in Start Frame field -- \t\t\tGlide\tdesc\tx\t5."},
      {"\t\t\tGlide\tdesc\t0", "ERROR: in End Frame field -- \t\t\tGlide\tdesc\t0."},
      {"\t\t\tGlide\tdesc\t0\t99999\t1\t2\t3\t0", "ERROR: in End Frame field -- \t\t\tGlide\tdesc\t0\t99999\t1\t2\t3\t0."},
      {"\t\t\tGlide\tdesc\t0\t5\t\t2\t3\t0", "ERROR: in Slow FPS field -- \t\t\tGlide\tdesc\t0\t5\t\t2\t3\t0."},
      {"\t\t\tGlide\tdesc\t0\t5\t1\tfast", "ERROR: in Standard FPS field -- \t\t\tGlide\tdesc\t0\t5\t1\tfast."},
      {"\t\t\tGlide\tdesc\t0\t5\t1\t2", "ERROR: in Fast FPS field -- \t\t\tGlide\tdesc\t0\t5\t1\t2."},
      {"\t\t\tGlide\tdesc\t0\t5\t1\t2\t3", "ERROR: in Loop Count field -- \t\t\tGlide\tdesc\t0\t5\t1\t2\t3."},
      {"\t\t\t\tx\t1\tthud", "ERROR: in Trigger Segment field."},
      {"\t\t\t\t0\t\tthud", "ERROR: in Trigger Frame field."},
      {"\t\t\t\t0\t1", "ERROR: in Trigger Keyword field."},
      {"\t\t\t\t0\t1\tid_MSG_97\tAA_A", "ERROR: in Sync Seg field."},
      {"\t\t\t\t0\t1\tid_MSG_97\tAA_A\t0", "ERROR: in Sync frame field."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const size_t before = BoxTexts().size();
    EXPECT_FALSE(LoadAssemblies({"header", "\tAA_A\t\t", c.line, "\tAA_Later\t\t"}));
    ASSERT_EQ(BoxTexts().size(), before + 1);
    EXPECT_EQ(BoxTexts().back(), c.box);
    EXPECT_EQ(theAnimList->FindAssembly("AA_Later"), -1);  // reading stopped at the error
  }
  // The limits of an assembly and of the file.
  std::vector<std::string> segments = {"header", "\tAA_A\t\t"}, triggers = segments, assemblies = {"header"};
  // Each list goes one past its limit: 7 segments for 6, 11 triggers for 10, 251 assemblies for
  // 250. The triggers name segment 0 of an assembly that has no segments, which the reader
  // accepts.
  for (int i = 0; i < 7; ++i) segments.push_back(seg);
  for (int i = 0; i < 11; ++i) triggers.push_back("\t\t\t\t0\t1\tthud");
  for (int i = 0; i < 251; ++i) assemblies.push_back("\tAA_" + std::to_string(i) + "\t\t");
  struct Limit {
    const char* name;
    std::vector<std::string> lines;
    const char* box;
    int kept;
  } limits[] = {
      {"segments", segments, "ERROR: more than 6 segments in an assembly", 6},
      {"triggers", triggers, "ERROR: more than 10 triggers in an assembly.", 10},
      {"assemblies", assemblies, "ERROR: more than 250 assemblies", 250},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.name);
    EXPECT_FALSE(LoadAssemblies(l.lines));
    // rfind from position 0 matches at the start alone, so this checks how the message begins and
    // lets more text follow.
    EXPECT_EQ(BoxTexts().back().rfind(l.box, 0), 0u) << BoxTexts().back();
    // A failed load keeps what it read before the error, so the first assembly is still there and
    // full up to its limit.
    const CAnimAssembly* a = theAnimList->Assembly(0);
    ASSERT_NE(a, nullptr);
    int kept = std::string(l.name) == "segments" ? a->segmentCount
               : std::string(l.name) == "triggers" ? a->triggerCount
                                                   : theAnimList->assemblyCount;
    EXPECT_EQ(kept, l.kept);
  }
  std::filesystem::remove(dir + "/Data/AnimData/AnimAssm.txt");
  // A separate list shows that a missing assembly file gives false and a box. The text is matched
  // in two pieces, which leaves the folder part of the path open.
  CAnimList list;
  EXPECT_FALSE(list.LoadAssembly("animdata\\AnimAssm.txt"));
  EXPECT_NE(BoxTexts().back().find("Assembly file "), std::string::npos);
  EXPECT_NE(BoxTexts().back().find("AnimAssm.txt could not be opened!"), std::string::npos);
}

}  // namespace
