// The sample data's plan identifier files and sample plans, as texts. The builder
// writes them (Plans.cpp); tests build their fixtures from the same texts.
#pragma once

#include <string>
#include <vector>

#include "tools/vantorix/PlanIdentifiers.h"

namespace vxdata {

// Windows line ends, as the data files were written.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  // The line end goes after each line, the last one too, so a text made here ends in "\r\n" and an
  // empty list gives an empty string. {"a", "b"} becomes "a\r\nb\r\n", six bytes, and an empty
  // element becomes a blank line. The elements must come without line ends of their own, or stray
  // blank lines would appear in the data file.
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// "Data\enumIDs.h": one brace list per kind of identifier.
inline std::string EnumIDsText() {
  // The names are written without values, so they count up from 0 as C enumerators do. The order
  // of the names in PlanIdentifierLists is therefore what fixes their numbers: a name added at the
  // end of a list leaves the others alone, while one put in the middle moves all that follow it up
  // by one.
  std::string s = "// Plan identifiers. Each list numbers its names from 0.\r\n\r\n";
  // A list becomes an enum of its own, so its numbering starts at 0 again and one number can
  // belong to names of several lists. A number is only meaningful together with the kind of
  // identifier it is used as.
  for (const IdentifierList& list : PlanIdentifierLists()) {
    s += "typedef enum {\r\n";
    // The lists hold their names without the prefix, which is joined on here: prefix "id_ACT_" and
    // name "CountStat" would give the line "  id_ACT_CountStat,". The comma follows the last name
    // as well, which C allows before the closing brace and which spares a special case for the end
    // of the list.
    for (const char* n : list.names) s += std::string("  ") + list.prefix + n + ",\r\n";
    // The type name stands after the closing brace, as a C typedef wants it, and the blank line
    // after it sets the enums apart.
    s += std::string("} ") + list.typeName + ";\r\n\r\n";
  }
  s += "typedef enum {\r\n";
  // The message names are generated, so the number in a name is also its value: id_MSG_76 is the
  // 77th line and counts to 76. The plans below rely on the two forms meaning the same message, as
  // when GoalPlan posts plain 95 and other plans listen for id_MSG_95. The count has to stay above
  // 97, the highest message named in these texts (by the trigger of AA_Skate), or that name would
  // be absent from the enum.
  for (int i = 0; i < kPlanMessageCount; ++i) s += "  id_MSG_" + std::to_string(i) + ",\r\n";
  s += "} MessageIDs;\r\n";
  return s;
}

// The animation assemblies that plans name, in the order of the assembly file.
inline const std::vector<const char*>& AnimAssemblyNames() {
  // The order here is shared: AnimAssemblyBodies holds the body of assembly i at its own place i,
  // and AnimListLine picks names by counting through this list. A name added, removed or moved
  // needs the same change in the bodies, and it alters the rows of the animation lists. A name has
  // to begin with a three-character prefix such as "AA_", because AnimAssemblyText cuts off three
  // characters to make the note. The vector is built on the first call and lives until the program
  // ends, so the returned reference can be kept.
  static const std::vector<const char*> names = {
      "AA_Skate", "AA_QuikDuck", "AA_Shoot", "AA_Pass", "AA_Fall", "AA_GetUp", "AA_Celebrate", "AA_Idle",
  };
  return names;
}

// "Data\AnimData\AnimAssm.txt": assembly lines (column 2 the name, column 3 a note),
// each followed by its segment lines (column 4 the animation: description, start and
// end frame, slow, standard and fast FPS, loop count) and trigger lines (column 5 the
// segment: frame, keyword, and for a sync point the assembly, segment and frame).
inline const std::vector<std::vector<std::string>>& AnimAssemblyBodies() {
  // The leading tabs choose the column and so the kind of line: three tabs put the first word in
  // column 4, a segment line, and four put it in column 5, a trigger line. A trigger names its
  // segment by number, from 0 within its own assembly. The first body's trigger reads: segment 0,
  // frame 8, keyword id_MSG_97, in step with AA_Shoot's segment 0 at frame 3. A segment may run
  // backwards, as "rise" does from frame 9 to 0, and an assembly may have several segments, as
  // AA_Celebrate has "bounce" and "lap".
  static const std::vector<std::vector<std::string>> bodies = {
      {"\t\t\tSkate\tstride\t0\t15\t10\t18\t0.2\t0", "\t\t\t\t0\t8\tid_MSG_97\tAA_Shoot\t0\t3"},
      {"\t\t\tIdle\tduck\t0\t7\t12\t12\t0.1\t3"},
      {"\t\t\tShoot\tswing\t0\t11\t18\t18\t0.1\t-1", "\t\t\t\t0\t6\tid_MSG_64"},
      {"\t\t\tShoot\tflick\t0\t11\t0.5\t18\t0.1\t-2"},
      {"\t\t\tFall\ttumble\t0\t9\t15\t15\t0.1\t-1", "\t\t\t\t0\t9\tthud"},
      {"\t\t\tFall\trise\t9\t0\t12\t12\t0.1\t-1"},
      {"\t\t\tIdle\tbounce\t0\t7\t12\t12\t0.1\t2", "\t\t\tSkate\tlap\t0\t15\t18\t18\t0\t-1"},
      {"\t\t\tIdle\tbreathe\t0\t7\t8\t8\t0.3\t0"},
  };
  return bodies;
}

// Builds the assembly file from the two parallel tables: two heading lines, then for each name its
// assembly line followed at once by its body lines. The body lines do not say which assembly they
// belong to; their place after the assembly line is the one thing that ties them to it, so the two
// pushes in the loop must stay in this order.
inline std::string AnimAssemblyText() {
  // Neither heading line begins with a tab, while the assembly, segment and trigger lines begin
  // with one, three and four. The second heading names the columns of the assembly lines.
  std::vector<std::string> lines = {"Vantorix animation assemblies", "# name\tassembly\tnote"};
  // The loop runs over the names and uses the same index for the bodies, with no range check
  // there. The bodies need at least as many entries as there are names; extra bodies would be left
  // out of the text without notice.
  for (size_t i = 0; i < AnimAssemblyNames().size(); ++i) {
    const char* n = AnimAssemblyNames()[i];
    // The note is the name without its first three characters: n + 3 points past "AA_", so
    // "AA_QuikDuck" gives the line "\tAA_QuikDuck\tQuikDuck\t". A name shorter than three
    // characters would send the pointer past its end. The std::string at the front is needed
    // because two character pointers cannot be added. The closing tab leaves an empty column at
    // the end of the line.
    lines.push_back(std::string("\t") + n + "\t" + (n + 3) + "\t");
    // Body lines are taken over unchanged, since they already carry the tabs that place them in
    // their columns.
    for (const std::string& l : AnimAssemblyBodies()[i]) lines.push_back(l);
  }
  return Lines(lines);
}

// The four animation lists: five lines of seven assembly names, tab-separated. Only
// "HitAnims.lst" feeds the hit table; the others are read for their form alone.
inline const std::vector<const char*>& AnimListNames() {
  // These are file names alone; the contents come from AnimListText, which knows a list by its
  // number. That number is not checked against the size of this vector, so a fifth name here needs
  // no change in the text functions, which give rows for other numbers too.
  static const std::vector<const char*> names = {"HitAnims.lst", "ChkAnims.lst", "JmpAnims.lst", "ThrAnims.lst"};
  return names;
}

// List `list`'s line `row`: seven of the assemblies, starting further on each line.
inline std::string AnimListLine(int list, int row) {
  const std::vector<const char*>& names = AnimAssemblyNames();
  std::string line;
  // Seven names are taken in sequence out of eight, so a line repeats none of them and leaves out
  // exactly one, the assembly at (list + row + 7) % 8. List 0, row 0 runs from AA_Skate to
  // AA_Celebrate and leaves out AA_Idle.
  for (int k = 0; k < 7; ++k) {
    // The tab goes before each name but the first, so seven names have six tabs between them and
    // the line ends without an empty column, unlike the assembly lines above.
    if (k) line += "\t";
    // The remainder wraps the count back to the start of the names. For list 0, row 4 the places
    // are 4, 5, 6, 7, 0, 1, 2: AA_Fall, AA_GetUp, AA_Celebrate, AA_Idle, AA_Skate, AA_QuikDuck,
    // AA_Shoot. Without it, the last place for list 3, row 4 would be 13, beyond the eight names;
    // with it, the place is 5.
    line += names[static_cast<size_t>(list + row + k) % names.size()];
  }
  return line;
}

// Joins rows 0 to 4 of one list. As list and row are simply added, neighbouring lists overlap: row
// 0 of list 1 is the same line as row 1 of list 0, and the two share four of their five lines. A
// test that must tell two lists apart should therefore compare whole texts or the same row number,
// not look for a line that is in one list alone.
inline std::string AnimListText(int list) {
  std::vector<std::string> lines;
  // The row number is the line's place in the file, counted from 0, and shifts the line's first
  // name by one each time.
  for (int row = 0; row < 5; ++row) lines.push_back(AnimListLine(list, row));
  return Lines(lines);
}

// One sound of the list file. SoundListText writes the fields in this order with single spaces
// between them, so the name must not contain a space.
struct SampleSound {
  // The plans refer to a sound by this name with id_SND_ in front, as in id_SND_Whistle or
  // id_SND_Thud, so renaming a sound here also means changing the plan texts that play it.
  const char* name;
  // The length in milliseconds, written to the list as a plain whole number. It is typed in here
  // and not measured, so a change to the length of the wave file has to be repeated in this table.
  int lengthMs;
  // Sounds may share a group: Hit1 and Hit2 are both in 2, and the three cheers are in 4. The
  // Events plan plays by group number instead of name, asking for group 7, which holds Beep1, and
  // group 8, which holds Beep2, so renumbering those groups would change what that plan asks for.
  int group;
  // Used as a yes or no: a value other than 0 puts a fourth field, "1", on the sound's line, and 0
  // leaves the field out altogether.
  int resident;
};

// One line per wave file of the sounds folder (Sounds.cpp writes them).
inline const std::vector<SampleSound>& SampleSounds() {
  // The sounds are written to the list file in this order. Sixteen entries stand here, and the
  // count at the head of the file follows from the size of the table. Crowd, GoalHorn, Boo and
  // Thud are the four with resident 0, so their lines are one field shorter than the others and
  // the table exercises both line forms.
  static const std::vector<SampleSound> sounds = {
      {"Bounce", 120, 0, 1},  {"Whistle", 600, 1, 1}, {"Hit1", 150, 2, 1},    {"Hit2", 150, 2, 1},
      {"Crowd", 2000, 666, 0}, {"GoalHorn", 2500, 3, 0}, {"Hum", 300, 666, 1},  {"Cheer1", 400, 4, 1},
      {"Cheer2", 400, 4, 1},  {"Cheer3", 400, 4, 1},  {"Boo", 500, 5, 0},      {"Buzzer", 700, 6, 1},
      {"Beep1", 100, 7, 1},   {"Beep2", 100, 8, 1},   {"Swish", 250, 9, 1},    {"Thud", 200, 10, 0},
  };
  return sounds;
}

// "Data\SndFiles.lst": a header, then one sound a line: name, length, group, resident.
inline std::string SoundListText() {
  // The count in the first line is taken from the table, so it stays right when sounds are added;
  // it reads "16 sounds" for the present sixteen. It counts sounds and not lines, so it leaves out
  // the two heading lines.
  std::vector<std::string> lines = {std::to_string(SampleSounds().size()) + " sounds",
                                    "# name length group resident"};
  for (const SampleSound& s : SampleSounds()) {
    std::string l = std::string(s.name) + " " + std::to_string(s.lengthMs) + " " + std::to_string(s.group);
    // The fourth field is written only for a resident sound, never as a 0. Bounce becomes "Bounce
    // 120 0 1" and Crowd becomes "Crowd 2000 666", so a reader of the list has to accept lines of
    // three fields as well as four.
    if (s.resident) l += " 1";
    lines.push_back(l);
  }
  return Lines(lines);
}

// One message of the info bar: the name that plans ask for it by, a colour number and the words
// shown. The three go to the list in this order, separated by single spaces.
struct InfoBarEntry {
  // A plan writes this name with id_TXT_ in front: GoalPlan joins "id_TXT_" and "Goal1", and the
  // skaters' plans ask for id_TXT_Finisher. It must be free of spaces, because the first space on
  // the line ends it.
  const char* name;
  // Written out as a bare number. The table uses 1, 2 and 3, and nothing here ties a number to a
  // particular colour.
  int colour;
  // The words may hold spaces, brackets and other marks, as "FINISHER (OUT COLD)" does. That works
  // because the text is the last field of its line; a field added after it could not be told from
  // the words.
  const char* text;
};

// Goal0 and Goal1 are named for the side that scores and not for the goal that is hit. The rok in
// the visitors' goal scores for the home team, so the AwayGoal plan shows Goal0, and HomeGoal
// shows Goal1. Swapping the two texts here, or the two names in SamplePlans, would announce the
// wrong team.
inline const std::vector<InfoBarEntry>& InfoBarEntries() {
  static const std::vector<InfoBarEntry> entries = {
      {"Goal0", 1, "GOAL FOR THE HOME TEAM!"},  {"Goal1", 2, "GOAL FOR THE VISITORS!"},
      {"RokLevelUp", 1, "ROK LEVEL UP"},        {"RokLevelDown", 3, "ROK LEVEL DOWN"},
      {"Steal", 2, "STOLEN!"},                  {"Finisher", 3, "FINISHER (OUT COLD)"},
  };
  return entries;
}

// "Data\infobtxt.lst": name, colour number and text, one entry a line.
inline std::string InfoBarListText() {
  // Unlike the sound list, this list opens with one heading line that begins with "#", and it
  // gives no count of its entries.
  std::vector<std::string> lines = {"# info bar messages: name colour text"};
  // The first two spaces of a line separate its fields and the rest is text: the last entry
  // becomes "Finisher 3 FINISHER (OUT COLD)". The lines keep the order of the table.
  for (const InfoBarEntry& e : InfoBarEntries())
    lines.push_back(std::string(e.name) + " " + std::to_string(e.colour) + " " + e.text);
  return Lines(lines);
}

// A plan before it is joined into a text. The plans are written either by hand in SamplePlans or
// by GoalPlan, RampPlan and KeyboardPlan, which fill in numbers and names. Until
// ExpandHitReactions has run, the lines may still hold markers that stand for several lines.
struct SamplePlan {
  // The plan's name, which is also the stem of its file name. Plans use it to refer to each other:
  // Defense hands its skater over with CHANGE_OF_PLAN to "Human", behaviour "Skate". The struct
  // keeps the pointer and no copy of the characters, so the string must outlive the plan; the
  // plans here use literals, which do.
  const char* name;
  // One element a line, without line ends. In the plan language the first number after a keyword
  // counts what belongs to it: "Enable _4_" has four items, and "DECLARE_BEHAVIOR _3_" counts the
  // behaviour's class, its name and one entry in its braces. "DECIDE_BY_AMONG _4_" counts the
  // decision and three branches, and "SET_COLLISION_INTERACTOR _4_" two bubbles, an Enable and a
  // change of behaviour. Adding or taking out an item means correcting the count of the keyword
  // around it, and of no keyword further out. Blanks and text after "#" do not count.
  std::vector<std::string> lines;
};

// A goal that scores: goal `slot`, whose zone bubble `zone` meeting the rok (bubble
// 27) scores for the other team (ScoreGoalFor `kind`) and shows `text`.
inline SamplePlan GoalPlan(const char* name, int slot, int zone, int kind, const char* text, const char* keeper,
                           const char* scorer) {
  // The goal goes from "Shut" to "Open" on 76, to "Scored" when the rok is in its zone, and back
  // to "Open" on 96. Only "Open" watches the zone, so a rok lying in it counts once per face-off.
  // HomeGoal has zone 18, so its case is 19, and it plays ScoreGoalFor _0_. The _19_ after
  // CountStat is fixed text and equals that case number by chance: AwayGoal, with zone 22 and case
  // 23, keeps _19_ there. The slot, keeper and scorer go into the plan's notes alone, so changing
  // them alters no behaviour.
  return {name,
          {
              "// " + std::string(name) + ": goal " + std::to_string(slot) + ", kept by the " + keeper +
                  ". Open once the match starts; the rok in its",
              "// zone scores for the " + std::string(scorer) + ", counts a goal for the rok's last holder, says so",
              "// on the message line and calls a goal (95);",
              "// the face-off (96) opens it again.",
              "// The rok within its case (" + std::to_string(zone + 1) + ") that meets a post or the crossbar bounces off,",
              "// counted for its last holder; through the mouth or clear of the frame it runs on.",
              "GLOBAL_INTERACTORS _1_",
              "  SET_COLLISION_INTERACTOR _3_ _" + std::to_string(zone + 1) + "_ _27_",
              "  {",
              "    Enable _1_",
              "    {",
              "      DECIDE_BY_AMONG _4_ id_DEC_GoalFrameContact",
              "        Block _2_ { DO_ACTION _1_ id_ACT_FrameBounce DO_ACTION _3_ id_ACT_CountStat id_PRN_LastHolder _19_ }",
              "        DO_ACTION _1_ id_ACT_Action8   # clear of the frame",
              "        DO_ACTION _1_ id_ACT_Action8   # through the mouth: the zone scores it",
              "    }",
              "  }",
              "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Shut\"",
              "{",
              "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Open\" }",
              "}",
              "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Open\"",
              "{",
              "  SET_COLLISION_INTERACTOR _4_ _" + std::to_string(zone) + "_ _27_   # its zone meets the rok",
              "  {",
              "    Enable _4_",
              "    {",
              "      DO_ACTION _2_ id_ACT_ScoreGoalFor _" + std::to_string(kind) + "_",
              "      DO_ACTION _3_ id_ACT_CountStat id_PRN_LastHolder _0_   # the rok's last holder's goals",
              "      DO_ACTION _2_ id_ACT_ShowInfoText id_TXT_" + std::string(text),
              "      DO_ACTION _3_ id_ACT_PostMessageTo _BROADCAST_ 95",
              "    }",
              "    CHANGE_TO_BEHAVIOR _1_ \"Scored\"",
              "  }",
              "}",
              "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Scored\"",
              "{",
              "  SET_MESSAGE_INTERACTOR _2_ id_MSG_96 { CHANGE_TO_BEHAVIOR _1_ \"Open\" }",
              "}",
              "END_PLAN",
          }};
}

// A ramp whose bubble is `bubble`: the rok bounces off its frame, the bounce counted for
// its last holder; a skater that meets it steps onto its face.
inline SamplePlan RampPlan(const char* name, int bubble) {
  // The ramp's bubble in the form the plans use for small numbers, 29 becoming "_29_". It goes
  // into five lines, one for the rok and four for the skaters, so it is made once.
  const std::string own = "_" + std::to_string(bubble) + "_";
  // The 5 after GLOBAL_INTERACTORS is the rok's interactor, written here, and the four that the
  // loop below adds; a change to the loop's list has to change it too. The interactors are global,
  // outside the one behaviour, so the ramp answers the rok and the skaters without waiting for the
  // match to start. The rok's bounce is counted under _20_, where a goal frame's bounce uses _19_,
  // so the two are kept as separate figures.
  std::vector<std::string> lines = {
      "// " + std::string(name) + ": a ramp (bubble " + std::to_string(bubble) + "). The rok bounces off its frame, counted",
      "// for its last holder; a skater that meets it steps onto the face under it.",
      "GLOBAL_INTERACTORS _5_",
      "  SET_COLLISION_INTERACTOR _3_ " + own + " _27_",
      "  {",
      "    Enable _2_ { DO_ACTION _1_ id_ACT_FrameBounce DO_ACTION _3_ id_ACT_CountStat id_PRN_LastHolder _20_ }",
      "  }",
  };
  // 0, 3, 6 and 9 are the four skaters' bubbles, the same ones that the Rok plan tests against the
  // rok's bubble 27. For CentreRamp the second line pairs _29_ with _3_. The lines differ in that
  // number alone, and the 3 after the keyword counts the two bubbles and the Enable.
  for (int skater : {0, 3, 6, 9})
    lines.push_back("  SET_COLLISION_INTERACTOR _3_ " + own + " _" + std::to_string(skater) +
                    "_ { Enable _1_ { DO_ACTION _1_ id_ACT_StepOntoRampFace } }");
  // The behaviour comes after the global interactors, the order that the other plans with global
  // interactors keep as well. "Stand" has no braces, so its count is 2: the class and the name. It
  // listens for nothing and has no change of behaviour, so the ramp stays in it.
  lines.push_back("DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"Stand\"");
  lines.push_back("END_PLAN");
  return {name, lines};
}

// What each action id of the skating map (0) asks of the controlled player: the
// message it gets, or none. Keys held down steer by themselves; these are the
// presses, double taps, holds, taps and releases.
struct KeyAction {
  // KeyboardPlan tests for a number below 0, so any negative value means no message, while 0 would
  // be posted as message 0.
  int message;  // -1: nothing
  // The data posted along with the message; it has no effect when the message is negative. For the
  // seven checks, which all send 36, it is the action's own id, 12 for amg_PUNCH to 18 for
  // amg_RIGHT_CLTHS_LINE, so a receiver could tell them apart. The Human plan's answer to 36 does
  // not refer to it and plays the same actions for all seven.
  int value;
  // Goes into the plan behind a "#", as a note for the reader. The action is known by its place in
  // the table, so a change to this name changes nothing but the note.
  const char* name;
};

// The place of an entry is its action id. KeyboardPlan writes the entries as the branches of one
// decision on that id, in this order, so an entry left out or put in the middle would give all
// later keys the wrong message. An action without a message therefore still needs its row with -1.
inline const std::vector<KeyAction>& KeyboardActions() {
  // There are 26 entries, ids 0 to 25. The Human plan answers 33, 34 and 36 to 39 in all its
  // behaviours, but 35, 42, 43 and 45, which prepare and let go a shot or a pass, only in "Carry";
  // without the rok those four keys do nothing there. amg_JUMP and amg_SPECIAL both send 39, so
  // the player's skater does the same for either.
  static const std::vector<KeyAction> actions = {
      {-1, 0, "amg_SKATE_FORWARD"},     {-1, 0, "amg_SKATE_LEFT"},      {-1, 0, "amg_SKATE_RIGHT"},
      {-1, 0, "amg_GLIDE_FORWARD"},     {-1, 0, "amg_GLIDE_LEFT"},      {-1, 0, "amg_GLIDE_RIGHT"},
      {-1, 0, "amg_SHARP_LEFT"},        {-1, 0, "amg_SHARP_RIGHT"},     {37, 0, "amg_SPEED_STOP"},
      {39, 0, "amg_JUMP"},              {38, 0, "amg_DUCK"},            {-1, 0, "amg_PREP_ATTACK"},
      {36, 12, "amg_PUNCH"},            {36, 13, "amg_LEFT_SHLDR_CHK"}, {36, 14, "amg_RIGHT_SHLDR_CHK"},
      {36, 15, "amg_HIP_CHECK"},        {36, 16, "amg_LEG_SWEEP"},      {36, 17, "amg_LEFT_CLTHS_LINE"},
      {36, 18, "amg_RIGHT_CLTHS_LINE"}, {39, 0, "amg_SPECIAL"},         {33, 0, "amg_SPEED_BURST"},
      {34, 0, "amg_END_SPEED_BURST"},   {35, 0, "amg_SHOT_POWER_UP"},   {43, 0, "amg_FIRE_SHOT"},
      {45, 0, "amg_PASS_POWER_UP"},     {42, 0, "amg_PASS"},
  };
  return actions;
}

// The keyboard controller. Once its behaviour starts, its object tick lets held keys
// expire into hold actions; each key action (67 with the action id) becomes the
// controlled player's message of the table above.
inline SamplePlan KeyboardPlan() {
  // Puts the plan together in three parts: fixed lines up to the head of the decision, one branch
  // for each row of the table, then the closing lines. The second and third parts depend on the
  // braces and the count that the first part opens with.
  const std::vector<KeyAction>& actions = KeyboardActions();
  // The decision's count is worked out from the table: the decision itself and one branch for each
  // action, so 26 actions give _27_. It follows the table by itself, while the 5 after
  // DECLARE_BEHAVIOR is fixed and counts the class, the name and the three message interactors for
  // 76, 77 and 67. The three braces opened in these lines are closed by the last loop below.
  std::vector<std::string> lines = {
      "// Keyboard: the keyboard controller. Started, its held keys expire into hold actions;",
      "// each key action (67 with the action id) asks the controlled player for something;",
      "// the developer's T (77 with the main window) opens the animation peek.",
      "DECLARE_BEHAVIOR _5_ id_BEH_DoNothing \"Tick\"",
      "{",
      "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { Enable _1_ { ADD_AGENDA_ITEM _1_ id_PRC_ObjectTick } }",
      "  SET_MESSAGE_INTERACTOR _2_ id_MSG_77 { Enable _1_ { DO_ACTION _1_ id_ACT_Action16 } }   # the developer's T: the animation peek",
      "  SET_MESSAGE_INTERACTOR _2_ id_MSG_67",
      "  {",
      "    Enable _1_",
      "    {",
      "      DECIDE_BY_AMONG _" + std::to_string(actions.size() + 1) + "_ id_DEC_ValueBranch   # by the action id",
  };
  // One branch for each row, in table order. A row without a message gets id_ACT_Action8 as a
  // filler, the same action the other plans use for a branch that has nothing to do, so that the
  // later branches keep their places. Row 0 gives "DO_ACTION _1_ id_ACT_Action8   #
  // amg_SKATE_FORWARD", and row 12 gives "DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Owner 36 _12_
  // # amg_PUNCH". In the second form the 4 counts the action, the receiver, the message and the
  // value.
  for (const KeyAction& a : actions)
    lines.push_back(a.message < 0 ? std::string("        DO_ACTION _1_ id_ACT_Action8   # ") + a.name
                                  : "        DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Owner " + std::to_string(a.message) +
                                        " _" + std::to_string(a.value) + "_   # " + a.name);
  // The three braces close, from the inside out, the Enable, the interactor for 67 and the
  // behaviour "Tick". The decision has no brace of its own; its count marks where its branches
  // end.
  for (const char* l : {"    }", "  }", "}", "END_PLAN"}) lines.push_back(l);
  return {"Keyboard", lines};
}

// The hit reactions 0-24 that TakeHit chooses among, the same for a skater at the keys
// and a computer one; a plan line of just this marker stands for them. A hard hit (28
// to itself) is also the event receiver's charge (15): the arena's explosion goes off
// at the one hit.
inline constexpr const char* kHitReactions = "@hit-reactions";
// The lines are branches 0 to 24 of id_DEC_TakeHit, so there must be exactly 25 of them, each line
// one whole branch. Human and Defense put the marker directly under the decision and add two
// branches of their own after it, 25 for a skater out cold and 26 for no hit, which makes the
// count of 28 with the decision itself. One line more or fewer here would shift those two in both
// plans.
inline const std::vector<std::string>& HitReactionLines() {
  // Ten of the 25 are hard hits: 4, 5, 8 to 11, 14, 20, 21 and 24. Each is a Block of three steps:
  // 28 to the skater itself, 15 to object _24_ and the spin. The block is kept on one line so that
  // a line is still one branch. The plans take the 28 differently: Human tells the rok to come
  // loose if the skater has it, and Defense launches its detachable piece. A change to the hard
  // hits here therefore reaches the rok, the pieces and the Events plan.
  static const std::vector<std::string> lines = {
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85   # reactions 0-24; a check's spin lasts, a charge's is soft",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.9",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.9",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.9 }",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.9 }",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 2.0 0.8",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 2.0 0.8",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85 }",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85 }",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85 }",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85 }",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.9",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.9",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.9 }",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 2.0 0.8",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 2.0 0.8",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 2.0 0.8",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85 }",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85 }",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85",
      "        ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85",
      "        Block _3_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_ DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15 ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85 }",
  };
  return lines;
}

// The main camera's ways out of watching a shot or pass: the rok away (30) puts it on
// the path round the drome after the rok; the rok lost (53) has it follow again.
inline constexpr const char* kCameraAfterTheRok = "  @camera-after-the-rok";
// The marker must match a plan line in full, its leading blanks included. The two camera markers
// begin with two blanks, while the one for the hit reactions has none. Using the constants rather
// than typing the text keeps them equal; a line that differs in one blank would go into the plan
// as it is, marker and all.
inline constexpr const char* kCameraBackToFollowing = "  @camera-back-to-following";
// Shared by the camera's "Watch" and "PassPrep", which leave on 30 in the same way. "Follow" has
// its own, shorter answer to 30 and does not use these lines. The ten lines make up one
// interactor, so the marker counts as one in the number after DECLARE_BEHAVIOR.
inline const std::vector<std::string>& CameraAfterTheRokLines() {
  // Both Action20 and Action25 are given _6_, the object that the skaters' plans send the rok's
  // messages 13, 14 and 18 to, so the camera goes after the rok and looks at it. The 3 after the
  // message interactor counts the message, the Enable and the change to "Trajectory".
  static const std::vector<std::string> lines = {
      "  SET_MESSAGE_INTERACTOR _3_ id_MSG_30   # the shot or pass away: after the rok, looking at it",
      "  {",
      "    Enable _3_",
      "    {",
      "      DO_ACTION _4_ id_ACT_Action22 _0_ _0_ _0_",
      "      DO_ACTION _2_ id_ACT_Action20 _6_",
      "      DO_ACTION _2_ id_ACT_Action25 _6_",
      "    }",
      "    CHANGE_TO_BEHAVIOR _1_ \"Trajectory\"",
      "  }",
  };
  return lines;
}
// Used by three of the camera's behaviours: "Watch", "PassPrep" and "Trajectory". Message 53
// reaches the camera in two ways: Human posts it to object _9_ when its skater loses the rok, and
// "Trajectory" sends it to itself after its 300, which is three seconds. The name "Follow" must
// stay that of a behaviour in the Camera plan.
inline const std::vector<std::string>& CameraBackToFollowingLines() {
  // These actions undo what the way out on 30 sets: Action21 turns to the controlled player again,
  // and Action25 goes from the rok back to _STRAIGHTAHEAD_. The Camera plan's first behaviour sets
  // the same two when it starts, so a new following set-up belongs in both places.
  static const std::vector<std::string> lines = {
      "  SET_MESSAGE_INTERACTOR _3_ id_MSG_53   # the rok lost: the controlled player followed again",
      "  {",
      "    Enable _3_",
      "    {",
      "      DO_ACTION _4_ id_ACT_Action22 _0_ _0_ _0_",
      "      DO_ACTION _1_ id_ACT_Action21",
      "      DO_ACTION _2_ id_ACT_Action25 _STRAIGHTAHEAD_",
      "    }",
      "    CHANGE_TO_BEHAVIOR _1_ \"Follow\"",
      "  }",
  };
  return lines;
}

// The plans with each marker line (the hit reactions, the camera's ways out) replaced
// by the lines it stands for.
inline std::vector<SamplePlan> ExpandHitReactions(std::vector<SamplePlan> plans) {
  // The plans came in by value, so they are changed in place and the caller's own list is
  // untouched. Plans without a marker go through the same loop and come out with the same lines.
  for (SamplePlan& plan : plans) {
    // The new lines are gathered in a separate vector, because inserting into plan.lines while the
    // loop walks over it would invalidate the loop's position.
    std::vector<std::string> lines;
    for (const std::string& l : plan.lines) {
      // Compares the whole line by its characters and picks the lines to put in its place, or null
      // for an ordinary line. The pointers lead to the static tables above, so they stay valid. A
      // new marker needs its constant, its table and one more case here. Inserted lines are not
      // looked at again, so a marker inside one of those tables would stay in the plan as text.
      const std::vector<std::string>* with = l == kHitReactions          ? &HitReactionLines()
                                             : l == kCameraAfterTheRok     ? &CameraAfterTheRokLines()
                                             : l == kCameraBackToFollowing ? &CameraBackToFollowingLines()
                                                                           : nullptr;
      // A marker is dropped and its lines take its place, so the order of the plan is kept: Human
      // grows by 24 lines, 25 for the one marker, and Camera by 45, ten lines for each of its
      // five. The counts written in the plans are not adjusted, so they must already be right for
      // the expanded text.
      if (with)
        lines.insert(lines.end(), with->begin(), with->end());
      else
        lines.push_back(l);
    }
    // This has to wait until the loop is done, since l refers to an element of the old lines. The
    // gathered vector is handed over without copying its strings.
    plan.lines = std::move(lines);
  }
  return plans;
}

// The sample plans, "Data\Plans\<name>.txt", compiled into "<name>.pbn".
inline const std::vector<SamplePlan>& SamplePlans() {
  // The plans are expanded once, on the first call, and later calls return the same list. They
  // work together through numbered objects and messages: _6_ is the rok, _9_ the main camera and
  // _24_ the event receiver, and most plans leave their first behaviour on 76. SET_TIMEOUTMSG
  // counts in hundredths of a second, 300 being three seconds, whereas the 5 given to
  // id_BPS_Timeout in the Rok plan is a quarter second by its own note, so the two numbers cannot
  // be exchanged.
  static const std::vector<SamplePlan> plans = ExpandHitReactions({
      {"Default",
       {
           "// The default minimal plan: one behaviour that holds the object in place.",
           "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"x\"",
           "END_PLAN",
       }},
      {"Human",
       {
           "// Human: a dromer driven from the keyboard. Each of its behaviours glides, turns to the",
           "// surface and steps its animation once started; the keyboard's actions (see",
           "// KeyboardActions) burst, stop, duck and check; carrying the rok, the shot key lines a",
           "// shot up and lets it go as hard as it charged, and the pass key (42) passes to its mate.",
           "DECLARE_LOCAL_REALS _2_ \"burst\" \"lag\"",
           "GLOBAL_INTERACTORS _11_",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_40 { Enable _1_ { DO_ACTION _2_ id_ACT_Action30 AA_Skate } }   # a move played out: skating on",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_73",
           "  {",
           "    Enable _1_ { DO_ACTION _2_ id_ACT_ShowInfoText id_TXT_RokLevelUp }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_15   # checked or charged: the hit reaction TakeHit chooses, as a computer skater takes it",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _28_ id_DEC_TakeHit",
           kHitReactions,
           "        Block _5_   # out cold: out of play, marked so, until the next goal; the rok knocked off, the explosion at him",
           "        {",
           "          DO_ACTION _2_ id_ACT_ShowInfoText id_TXT_Finisher",
           "          DO_ACTION _2_ id_ACT_SetUnavailable _1_",
           "          DO_ACTION _2_ id_ACT_SetFlagA _1_",
           "          DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 28 _0_",
           "          DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15",
           "        }",
           "        DO_ACTION _1_ id_ACT_Action8   # no hit",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_28   # a hard hit knocks the rok off its scoop when it has it (18 with its own id)",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _4_ id_DEC_RokOwnershipCheck",
           "        DO_ACTION _1_ id_ACT_Action8   # its mate has it",
           "        DECIDE_BY_AMONG _5_ id_DEC_OwnIdBranch",
           "          { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 18 _0_ }",
           "          { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 18 _1_ }",
           "          { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 18 _2_ }",
           "          { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 18 _3_ }",
           "        DO_ACTION _1_ id_ACT_Action8   # free, or a rival's",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_95   # a goal: back on its own spot for the face-off",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _5_ id_DEC_OwnIdBranch",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint -8 -40 }",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint -8 40 }",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint 8 -40 }",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint 8 40 }",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_33 { Enable _1_ { DO_ACTION _2_ id_ACT_SpeedBurst 160 } }   # the burst key",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_34 { Enable _1_ { DO_ACTION _2_ id_ACT_SpeedBurst _0_ } }   # let go",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_39 { Enable _1_ { DO_ACTION _2_ id_ACT_SpeedBurst 130 } }   # a jump: a short one",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_37 { Enable _1_ { DO_ACTION _4_ id_ACT_SetMotionVector _0_ _0_ _0_ } }   # a stop",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_38   # a duck, then skating again",
           "  {",
           "    Enable _2_ { DO_ACTION _2_ id_ACT_Action30 AA_QuikDuck DO_ACTION _4_ id_ACT_Action30 AA_Skate 0.1 _1_ }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_36   # a check: at the rival ahead in reach, who takes the hit (15)",
           "  {",
           "    Enable _3_",
           "    {",
           "      DO_ACTION _1_ id_ACT_ChallengeOpponent",
           "      DO_ACTION _2_ id_ACT_Action30 AA_QuikDuck",
           "      DO_ACTION _4_ id_ACT_Action30 AA_Skate 0.1 _1_",
           "    }",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _8_ id_BEH_MonitorKeyboard \"Skate\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76   # started: it glides on the keys' thrust and is animated",
           "  {",
           "    Enable _3_",
           "    {",
           "      ADD_AGENDA_ITEM _1_ id_PRC_GlideOnSurface",
           "      ADD_AGENDA_ITEM _1_ id_PRC_AnimateStep",
           "      ADD_AGENDA_ITEM _1_ id_PRC_OrientToSurface",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_3 { CHANGE_TO_BEHAVIOR _1_ \"Carry\" }   # a pass caught",
           "  SET_BEHAVIOR_PARAM _4_ id_BPS_Animation AA_Skate 0.1 _1_   # after a shot or pass has played",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_FirstField id_PRN_OwnGoal   # the goal this dromer keeps",
           "  SET_LOC_COLLISION_INTERACTOR _4_ _6_ id_PRN_Self   # the rok meets this dromer where it is played (a copy: its machine's states)",
           "  {",
           "    SET_INTERACTOR_PARAM _2_ id_SET_InteractorName \"rokTouch\"",
           "    CHANGE_TO_BEHAVIOR _1_ \"Carry\"   # the rok's own plan takes it",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_12",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _3_ id_DEC_RandomBranch",
           "        DO_ACTION _3_ id_ACT_PlaySoundFlat id_SND_Whistle 1.5",
           "        DO_ACTION _3_ id_ACT_PlaySoundFlat id_SND_Bounce -0.25",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ _PREVIOUS_BEH_",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _10_ id_BEH_MonitorKeyboard \"Carry\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_2   # robbed or knocked off it: skating again, the camera following it again",
           "  {",
           "    Enable _1_ { DO_ACTION _3_ id_ACT_PostMessageTo _9_ 53 }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Skate\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_45   # the pass key held: the camera watches the pass prepared (31 with the mate's id)",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _5_ id_DEC_OwnIdBranch",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _9_ 31 _2_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _9_ 31 _3_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _9_ 31 _0_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _9_ 31 _1_ }",
           "    }",
           "  }",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_Timeout 300",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76   # started: gliding, animated, bursts at hand; the others hear who has it (47)",
           "  {",
           "    Enable _5_",
           "    {",
           "      ADD_AGENDA_ITEM _1_ id_PRC_SpeedFactor",
           "      ADD_AGENDA_ITEM _1_ id_PRC_GlideOnSurface",
           "      ADD_AGENDA_ITEM _1_ id_PRC_AnimateStep",
           "      ADD_AGENDA_ITEM _1_ id_PRC_OrientToSurface",
           "      DECIDE_BY_AMONG _5_ id_DEC_OwnIdBranch",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _BROADCAST_ 47 _0_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _BROADCAST_ 47 _1_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _BROADCAST_ 47 _2_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _BROADCAST_ 47 _3_ }",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_42   # the pass key: the rok to its mate (14 with the mate's id), the camera after it (30)",
           "  {",
           "    Enable _3_",
           "    {",
           "      DO_ACTION _2_ id_ACT_Action30 AA_Pass",
           "      DECIDE_BY_AMONG _5_ id_DEC_OwnIdBranch",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 14 _2_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 14 _3_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 14 _0_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 14 _1_ }",
           "      DO_ACTION _3_ id_ACT_PostMessageTo _9_ 30",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Skate\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_35   # the shot key down: the shot camera lines up, its reticle and charge shown",
           "  {",
           "    Enable _4_",
           "    {",
           "      DO_ACTION _4_ id_ACT_PostMessageTo _25_ 78 _0_",
           "      DO_ACTION _2_ id_ACT_SetShotCameraFlag _1_",
           "      ADD_AGENDA_ITEM _1_ id_PRC_ShotCharge",
           "      ADD_AGENDA_ITEM _1_ id_PRC_ShotPowerDisplay",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_43   # the shot key let go: the shot, as hard as it charged; the charge over, the camera after it (30)",
           "  {",
           "    Enable _7_",
           "    {",
           "      DO_ACTION _3_ id_ACT_CountStat id_PRN_RokHolder _1_",
           "      DO_ACTION _3_ id_ACT_StampStat id_PRN_RokHolder _9_",
           "      DO_ACTION _2_ id_ACT_Action30 AA_Shoot",
           "      DO_ACTION _3_ id_ACT_PostMessageTo _6_ 13",
           "      DO_ACTION _3_ id_ACT_PostMessageTo _25_ 79",
           "      DO_ACTION _2_ id_ACT_SetShotCameraFlag _0_",
           "      DO_ACTION _3_ id_ACT_PostMessageTo _9_ 30",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Skate\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_57",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _3_ id_ACT_SetLocalReal \"burst\" 0.5",
           "      SET_INTERACTOR_PARAM _3_ id_SET_InteractorState \"rokTouch\" _1_",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Skate\"",
           "  }",
           "}",
           "END_PLAN",
       }},
      {"Defense",
       {
           "// Defense: a computer dromer that chases the rok, heads for its team's shooting",
           "// point on reaching it, falls back between its mate and its goal, marks and",
           "// dodges its opponents, and chases again; message 30 hands it to Human.",
           "// Given the rok (3) it carries it toward the goal it attacks: near enough it",
           "// shoots (43), else it passes to an open mate (42) or carries on; robbed (2), it",
           "// chases again.",
           "// It skates animated, its shots, passes and checks played before it skates on.",
           "// Its body meeting a rival's checks it (15 with kind 1); checked or charged, the hit",
           "// reaction is the one TakeHit chooses: a spin, with the hardest its piece knocked off too.",
           "GLOBAL_INTERACTORS _10_   # a hard hit (28) knocks its piece off until its spin ends (23)",
           "  SET_COLLISION_INTERACTOR _3_ id_PRN_OwnThirdBubble id_PRN_Opponent1ThirdBubble",
           "  {",
           "    Enable _4_ { DO_ACTION _1_ id_ACT_BodyCheck DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Opponent1 15 _1_ DO_ACTION _2_ id_ACT_Action30 AA_QuikDuck DO_ACTION _4_ id_ACT_Action30 AA_Skate 0.1 _1_ }",
           "  }",
           "  SET_COLLISION_INTERACTOR _3_ id_PRN_OwnThirdBubble id_PRN_Opponent2ThirdBubble",
           "  {",
           "    Enable _4_ { DO_ACTION _1_ id_ACT_BodyCheck DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Opponent2 15 _1_ DO_ACTION _2_ id_ACT_Action30 AA_QuikDuck DO_ACTION _4_ id_ACT_Action30 AA_Skate 0.1 _1_ }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_15",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _28_ id_DEC_TakeHit",
           kHitReactions,
           "        Block _4_   # out cold: out of play, marked so, until the next goal; the explosion at him",
           "        {",
           "          DO_ACTION _2_ id_ACT_ShowInfoText id_TXT_Finisher",
           "          DO_ACTION _2_ id_ACT_SetUnavailable _1_",
           "          DO_ACTION _2_ id_ACT_SetFlagA _1_",
           "          DO_ACTION _3_ id_ACT_PostMessageTo _24_ 15",
           "        }",
           "        DO_ACTION _1_ id_ACT_Action8   # no hit",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_28 { Enable _1_ { DO_ACTION _1_ id_ACT_LaunchPiece } }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_23 { Enable _1_ { DO_ACTION _1_ id_ACT_RestorePiece } }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_3 { CHANGE_TO_BEHAVIOR _1_ \"Carry\" }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_2   # robbed: its burst ends, and flag B says so until it has the rok again",
           "  {",
           "    Enable _2_ { DO_ACTION _2_ id_ACT_SpeedBurst _0_ DO_ACTION _2_ id_ACT_SetFlagB _1_ }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Chase\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_41   # a mate ahead gets the rok, else carry on; not a mate at the keys",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _3_ id_DEC_HumanMateCheck",
           "        { SET_TIMEOUTMSG _3_ 100 40 id_PRN_Self }",
           "        DECIDE_BY_AMONG _3_ id_DEC_OpenMateRated",
           "          { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 42 _0_ }",
           "          { SET_TIMEOUTMSG _3_ 100 40 id_PRN_Self }",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_42   # the pass to its mate (14 with the mate's id)",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _2_ id_ACT_Action30 AA_Pass",
           "      DECIDE_BY_AMONG _5_ id_DEC_OwnIdBranch",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 14 _2_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 14 _3_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 14 _0_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _6_ 14 _1_ }",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Chase\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_95   # a goal: healed, in play, no hit taken, back on its own spot until the face-off (96)",
           "  {",
           "    Enable _6_",
           "    {",
           "      DO_ACTION _3_ id_ACT_ChangeDamage id_PRN_Self 100",
           "      DO_ACTION _2_ id_ACT_SetFinisherIfOut id_PRN_Self   # healed: no one finished it",
           "      DO_ACTION _1_ id_ACT_ClearUnavailable",
           "      DO_ACTION _2_ id_ACT_SetFlagA _0_",
           "      DO_ACTION _3_ id_ACT_SetImmunity id_PRN_Self _1_",
           "      DECIDE_BY_AMONG _5_ id_DEC_OwnIdBranch",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint -8 -40 }",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint -8 40 }",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint 8 -40 }",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint 8 40 }",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"FaceOff\"",
           "  }",
           "DECLARE_BEHAVIOR _10_ id_BEH_GlideToObject \"Chase\"   # a rival who takes the rok is challenged (47)",
           "{",
           "  SET_BEHAVIOR_PARAM _4_ id_BPS_Animation AA_Skate 0.1 _1_   # after a shot, pass or check has played",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_SteerTarget _6_   # after the rok",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_FirstField id_PRN_OwnGoal",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_30",
           "  {",
           "    Enable _1_ { CHANGE_OF_PLAN _2_ \"Human\" \"Skate\" }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Wait\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76",
           "  {",
           "    Enable _6_",
           "    {",
           "      DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 40 _0_   # the rival at the keys holding it: charged",
           "      SET_BEHAVIOR_PARAM _2_ id_BPS_SteerTarget _6_   # after the rok again, whoever it last chased",
           "      DO_ACTION _3_ id_ACT_RatedSpeedBurst _0_ 160",
           "      ADD_AGENDA_ITEM _4_ id_PRC_SteerToPoint id_PRN_RokHolder _0_ _0_   # a free rok: the centre",
           "      ADD_AGENDA_ITEM _5_ id_PRC_UpdateRelativePos id_PRN_Opponent1 _6_ _0_ 120.0",
           "      ADD_AGENDA_ITEM _3_ id_PRC_Avoidance id_PRN_Owner id_PRN_Mate   # spread from its mate",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_44",
           "  {",
           "    Enable _1_ { ADD_AGENDA_ITEM _3_ id_PRC_SpinDecay 3.0 0.85 }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Attack\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_47   # a rival has the rok: charging it, and after him if he is nearer",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _4_ id_DEC_MessageFromMateCheck",
           "        DO_ACTION _1_ id_ACT_Action8",
           "        Block _3_",
           "        {",
           "          DO_ACTION _6_ id_ACT_ChallengeOpponent 100 55 60 _MESSAGE_DATA_ 100",
           "          DO_ACTION _1_ id_ACT_RetargetIfNearer",
           "          SET_TIMEOUTMSG _3_ 50 40 id_PRN_Self   # half a second on, back on the rok",
           "        }",
           "        DO_ACTION _1_ id_ACT_Action8",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_40   # back on the rok; the rival at the keys still holding it is charged again",
           "  {",
           "    Enable _2_",
           "    {",
           "      SET_BEHAVIOR_PARAM _2_ id_BPS_SteerTarget _6_",
           "      DECIDE_BY_AMONG _3_ id_DEC_ControlledHolderCheck",
           "        DECIDE_BY_AMONG _4_ id_DEC_RokOwnershipCheck",
           "          DO_ACTION _1_ id_ACT_Action8   # its mate",
           "          DO_ACTION _1_ id_ACT_Action8   # itself",
           "          Block _2_",
           "          {",
           "            DO_ACTION _6_ id_ACT_ChallengeOpponent 100 55 0 id_PRN_RokHolder 100   # from any side",
           "            SET_TIMEOUTMSG _3_ 50 40 id_PRN_Self",
           "          }",
           "        DO_ACTION _1_ id_ACT_Action8",
           "    }",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _7_ id_BEH_GlideToPosition \"Attack\"",
           "{",
           "  SET_BEHAVIOR_PARAM _4_ id_BPS_Animation AA_Skate 0.1 _1_",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_TargetPoint id_PRN_TeamSlot8   # its team's shooting point",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_TargetObject _6_",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76",
           "  {",
           "    Enable _2_",
           "    {",
           "      ADD_AGENDA_ITEM _5_ id_PRC_Avoidance id_PRN_Opponent2 _1_ 30.0 -6.5",
           "      ADD_AGENDA_ITEM _6_ id_PRC_SteerToPoint id_PRN_CameraTarget _0_ _0_ 0.5 _0_",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_44 { CHANGE_TO_BEHAVIOR _1_ \"Cover\" }",
           "}",
           "DECLARE_BEHAVIOR _7_ id_BEH_GlideBetweenFacing \"Cover\"   # charging a rival close ahead",
           "{",
           "  SET_BEHAVIOR_PARAM _4_ id_BPS_Animation AA_Skate 0.1 _1_",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { Enable _1_ { DO_ACTION _1_ id_ACT_ChargeOpponentAhead } }",
           "  SET_BEHAVIOR_PARAM _5_ id_BPS_GlideBetween id_PRN_Mate id_PRN_OwnGoal _6_ _2_",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_44 { CHANGE_TO_BEHAVIOR _1_ \"Mark\" }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_70 { CHANGE_TO_BEHAVIOR _1_ \"Chase\" }",
           "}",
           "DECLARE_BEHAVIOR _8_ id_BEH_UpdateRelativePos \"Mark\"   # challenging a rival in reach; spinning past a new holder (47)",
           "{",
           "  SET_BEHAVIOR_PARAM _4_ id_BPS_Animation AA_Skate 0.1 _1_",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { Enable _2_ { DO_ACTION _1_ id_ACT_ChallengeOpponent ADD_AGENDA_ITEM _1_ id_PRC_AnimateStep } }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_47 { Enable _1_ { DO_ACTION _1_ id_ACT_SpinPastObject } }",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_RelativeReference id_PRN_Opponent2",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_RelativeOffset _6_",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_70 { CHANGE_TO_BEHAVIOR _1_ \"Dodge\" }",
           "}",
           "DECLARE_BEHAVIOR _8_ id_BEH_Avoidance \"Dodge\"   # a rival met: a jump aside",
           "{",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_Animation AA_QuikDuck",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { Enable _1_ { ADD_AGENDA_ITEM _1_ id_PRC_AnimateStep } }",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_AddObstacle id_PRN_Opponent1",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_AddObstacle id_PRN_Opponent2",
           "  SET_COLLISION_INTERACTOR _4_ id_PRN_OwnFirstBubble id_PRN_Opponent1Bubble",
           "  {",
           "    Enable _1_ { DO_ACTION _1_ id_ACT_ThrowSideways }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Chase\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_54 { CHANGE_TO_BEHAVIOR _1_ \"Chase\" }",
           "}",
           "DECLARE_BEHAVIOR _9_ id_BEH_GlideToObject \"Carry\"   # with the rok, toward the goal it attacks",
           "{",
           "  SET_BEHAVIOR_PARAM _4_ id_BPS_Animation AA_Skate 0.1 _1_",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_43   # shoot, once: the rok's holder tells it (13)",
           "  {",
           "    Enable _4_   # a shot for the holder, whose possession ends, played",
           "    {",
           "      DO_ACTION _2_ id_ACT_Action30 AA_Shoot",
           "      DO_ACTION _3_ id_ACT_CountStat id_PRN_RokHolder _1_",
           "      DO_ACTION _3_ id_ACT_StampStat id_PRN_RokHolder _9_",
           "      DO_ACTION _3_ id_ACT_PostMessageTo _6_ 13",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Chase\"",
           "  }",

           "  SET_BEHAVIOR_PARAM _2_ id_BPS_SteerTarget id_PRN_OtherGoal",
           "  SET_COLLISION_INTERACTOR _3_ id_PRN_OwnFourthBubble id_PRN_OtherGoalFirstBubble   # the goal's zone ahead: shoot",
           "  {",
           "    Enable _1_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 43 _0_ }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76   # its possession starts",
           "  {",
           "    Enable _7_   # a burst away, hard for the goal, the rivals closing in; chasers hear who has it (47)",
           "    {",
           "      DO_ACTION _2_ id_ACT_SetFlagB _0_   # not robbed since",
           "      DO_ACTION _3_ id_ACT_StampStatOnce id_PRN_RokHolder _8_",
           "      SET_TIMEOUTMSG _3_ 100 40 id_PRN_Self",
           "      DO_ACTION _2_ id_ACT_SpeedBurst 160",
           "      DO_ACTION _1_ id_ACT_SteerToBehaviourTarget",
           "      DO_ACTION _3_ id_ACT_ConvergeOnOwner id_PRN_Opponent1 id_PRN_Opponent2",
           "      DECIDE_BY_AMONG _5_ id_DEC_OwnIdBranch",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _BROADCAST_ 47 _0_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _BROADCAST_ 47 _1_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _BROADCAST_ 47 _2_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo _BROADCAST_ 47 _3_ }",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_40   # a second on: shoot from near the goal, else look to pass",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _3_ id_DEC_GoalLineDistanceCheck",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 43 _0_ }",
           "        { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 41 _0_ }",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_44 { Enable _1_ { DO_ACTION _4_ id_ACT_PostMessageTo id_PRN_Self 43 _0_ } }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_DoNothing \"Wait\"",
           "{",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_Avoidance _0_",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"FaceOff\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_96 { Enable _1_ { DO_ACTION _3_ id_ACT_SetImmunity id_PRN_Self _0_ } CHANGE_TO_BEHAVIOR _1_ \"Chase\" }",
           "}",
           "END_PLAN",
       }},
      {"Goalie",
       {
           "// Goalie: keeps its goal; the start of its first behaviour sets it on guard.",
           "GLOBAL_INTERACTORS _3_   # a goal: back in its crease; the rok off its body damped, off its reach turned back, saves played",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_95",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _3_ id_DEC_OddOwnerCheck",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint 0 -165 }",
           "        { DO_ACTION _3_ id_ACT_PlaceAtPoint 0 165 }",
           "    }",
           "  }",
           "  SET_COLLISION_INTERACTOR _3_ id_PRN_OwnThirdBubble _27_ { Enable _3_ { DO_ACTION _1_ id_ACT_DampedHit DO_ACTION _2_ id_ACT_Action30 AA_QuikDuck DO_ACTION _4_ id_ACT_Action30 AA_Idle 0.1 _1_ } }",
           "  SET_COLLISION_INTERACTOR _3_ id_PRN_OwnFirstBubble _27_ { Enable _3_ { DO_ACTION _1_ id_ACT_DeflectHit DO_ACTION _2_ id_ACT_Action30 AA_QuikDuck DO_ACTION _4_ id_ACT_Action30 AA_Idle 0.1 _1_ } }",
           "DECLARE_BEHAVIOR _4_ id_BEH_SetInPlace \"Crease\"",
           "{",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_FirstField id_PRN_OwnGoal",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Guard\" }",
           "}",
           "DECLARE_BEHAVIOR _4_ id_BEH_SetMovingInPlace \"Guard\"   # idle on its feet",
           "{",
           "  SET_BEHAVIOR_PARAM _4_ id_BPS_Animation AA_Idle 0.1 _1_",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_Avoidance _0_",
           "}",
           "END_PLAN",
       }},
      {"Rok",
       {
           "// Rok: still on its spot until the match starts, then loose in the bowl. A",
           "// skater that meets it in play takes it on its scoop (the scoop rides above a rok",
           "// on the floor, so the skater's model bubble meets it), a rival from its holder",
           "// when the steal test says so; held, it rides the scoop until its holder shoots",
           "// (13) or passes it to a mate (14 with the mate's id), who catches it on arrival (21).",
           "// A goal (95) puts it back on the centre spot; the face-off (96) drops it in.",
           "// It waits for the face-off in a behaviour of its own: the first one leaves on its own start (76).",
           "GLOBAL_INTERACTORS _1_",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_95",
           "  {",
           "    Enable _2_ { DO_ACTION _1_ id_ACT_ReleaseRok DO_ACTION _4_ id_ACT_PlaceAtPoint 0 0 -104 }   # a held rok too; just over the spot",
           "    CHANGE_TO_BEHAVIOR _1_ \"Spot\"",
           "  }",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Start\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Loose\" }",
           "}",
           "DECLARE_BEHAVIOR _6_ id_BEH_Fly \"Loose\"   # a scoop takes it",
           "{",
           "  SET_COLLISION_INTERACTOR _4_ _0_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _1_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_COLLISION_INTERACTOR _4_ _3_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _4_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_COLLISION_INTERACTOR _4_ _6_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _7_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_COLLISION_INTERACTOR _4_ _9_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _10_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "}",
           "DECLARE_BEHAVIOR _10_ id_BEH_UpdateAttached \"Held\"   # a rival may steal it; each test starts the hold again",
           "{",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_Timeout 5   # the rivals in reach test again a quarter second on",
           "  SET_COLLISION_INTERACTOR _4_ _0_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _1_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_COLLISION_INTERACTOR _4_ _3_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _4_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_COLLISION_INTERACTOR _4_ _6_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _7_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_COLLISION_INTERACTOR _4_ _9_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _10_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_13",
           "  {",
           "    Enable _2_ { DO_ACTION _2_ id_ACT_KickRok 1.0 DO_ACTION _1_ id_ACT_ReleaseRok }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Loose\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_14   # lofted when the controlled player passes",
           "  {",
           "    Enable _3_ { DO_ACTION _1_ id_ACT_PassRok DO_ACTION _1_ id_ACT_LobRok DO_ACTION _1_ id_ACT_ReleaseRok }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Pass\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_18   # a hard check on its holder pops it loose; the holder is robbed (2)",
           "  {",
           "    Enable _1_",
           "    {",
           "      DECIDE_BY_AMONG _3_ id_DEC_RokPopFromHolder",
           "        Block _3_ { DO_ACTION _1_ id_ACT_ReleaseRok DO_ACTION _3_ id_ACT_PostMessageTo _MESSAGE_DATA_ 2 CHANGE_TO_BEHAVIOR _1_ \"Loose\" }",
           "        DO_ACTION _1_ id_ACT_Action8",
           "    }",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _7_ id_BEH_FlyToward \"Pass\"   # the pass gives it its receiver; a scoop on the way takes it",
           "{",
           "  SET_COLLISION_INTERACTOR _4_ _0_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _1_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_COLLISION_INTERACTOR _4_ _3_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _4_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_COLLISION_INTERACTOR _4_ _6_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _7_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_COLLISION_INTERACTOR _4_ _9_ _27_ { Enable _1_ { DECIDE_BY_AMONG _2_ id_DEC_StealCheck { DO_ACTION _2_ id_ACT_TakeRok _10_ } } CHANGE_TO_BEHAVIOR _1_ \"Held\" }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_21",
           "  {",
           "    Enable _1_ { DO_ACTION _1_ id_ACT_TakeRok }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Held\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Spot\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_96",
           "  {",
           "    Enable _1_ { DO_ACTION _4_ id_ACT_SetMotionVector _0_ _0_ _0_ }   # let go where it hangs",
           "    CHANGE_TO_BEHAVIOR _1_ \"Loose\"",
           "  }",
           "}",
           "END_PLAN",
       }},
      {"Goal",
       {
           "// Goal: a goal frame, open once the match starts.",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Shut\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Open\" }",
           "}",
           "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"Open\"",
           "END_PLAN",
       }},
      RampPlan("CentreRamp", 29),
      RampPlan("EastRamp", 30),
      RampPlan("WestRamp", 31),
      GoalPlan("HomeGoal", 7, 18, 0, "Goal1", "home team", "visitors"),
      GoalPlan("AwayGoal", 8, 22, 1, "Goal0", "visiting team", "home team"),
      {"Camera",
       {
           "// Camera: the main camera. Its set-up takes the tuning values, its lags and the",
           "// controlled player; the match start sets its offsets and follow distance and it",
           "// follows. Messages 24 and 30 switch to watching the rok and to the path round",
           "// the drome, and back; on the path 32 swings it aside on an arc and 24 holds it there.",
           "// A shot lined up at the goal (78, from its own tracking) has it watch the shooter",
           "// from behind against that goal; a pass prepared (31 with the mate's id) has it",
           "// watch the pass, the pass meter shown; the shot or pass away (30) takes it onto",
           "// the path after the rok, and the rok lost (53, or three seconds on) back to following.",
           "DECLARE_BEHAVIOR _14_ id_BEH_SetInPlace \"Frame\"",
           "{",
           "  DO_ACTION _2_ id_ACT_Action57 5      # Tracking Height 0.5",
           "  DO_ACTION _2_ id_ACT_Action58 10     # Min Height 1.0",
           "  DO_ACTION _2_ id_ACT_Action59 20     # Look Height 2.0",
           "  DO_ACTION _2_ id_ACT_Action60 9      # Steady Cam Buffer Factor 0.9",
           "  DO_ACTION _2_ id_ACT_Action61 _0_    # no scanning modes",
           "  DO_ACTION _2_ id_ACT_Action62 30.0   # SolarWindFactor",
           "  DO_ACTION _1_ id_ACT_Action41        # the lags from the frame rate",
           "  DO_ACTION _5_ id_ACT_Action53 _1_ _0_ 200 30   # the watch offsets: 20 back, 3 up",
           "  DO_ACTION _5_ id_ACT_Action53 _2_ _0_ 160 120  # a shot's: 16 back, 12 up, over the shooter toward the goal up the bowl",
           "  DO_ACTION _1_ id_ACT_Action21        # the controlled player",
           "  DO_ACTION _2_ id_ACT_Action25 _STRAIGHTAHEAD_",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_76",
           "  {",
           "    Enable _5_",
           "    {",
           "      DO_ACTION _4_ id_ACT_Action22 _0_ _0_ _0_",
           "      DO_ACTION _4_ id_ACT_Action23 _0_ _0_ _0_",
           "      DO_ACTION _2_ id_ACT_Action54 120   # follow 12 behind",
           "      DO_ACTION _2_ id_ACT_Action52 _0_",
           "      DO_ACTION _4_ id_ACT_Action56 _0_ _0_ _0_",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Follow\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _6_ id_BEH_Tracking \"Follow\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_24",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _2_ id_ACT_Action22 _1_",
           "      DO_ACTION _2_ id_ACT_Action25 _6_",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Watch\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_30",
           "  {",
           "    Enable _1_ { DO_ACTION _2_ id_ACT_Action20 _6_ }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Trajectory\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_78   # a shot lined up: the shooter watched against the goal he shoots at (his kept goal)",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _2_ id_ACT_Action22 _2_",
           "      DO_ACTION _2_ id_ACT_Action25 id_PRN_KeptGoal",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Watch\"",
           "  }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_31   # a pass prepared: its receiver watched",
           "  {",
           "    Enable _1_ { DO_ACTION _2_ id_ACT_Action25 _MESSAGE_DATA_ }",
           "    CHANGE_TO_BEHAVIOR _1_ \"PassPrep\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _5_ id_BEH_Watch \"Watch\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_24",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _4_ id_ACT_Action22 _0_ _0_ _0_",
           "      DO_ACTION _2_ id_ACT_Action25 _STRAIGHTAHEAD_",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Follow\"",
           "  }",
           kCameraAfterTheRok,
           kCameraBackToFollowing,
           "}",
           "DECLARE_BEHAVIOR _5_ id_BEH_TrackPassPrep \"PassPrep\"   # behind the passer, looking at the receiver",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { Enable _1_ { ADD_AGENDA_ITEM _1_ id_PRC_PassMeterDisplay } }",
           kCameraAfterTheRok,
           kCameraBackToFollowing,
           "}",
           "DECLARE_BEHAVIOR _7_ id_BEH_TrackTrajectory \"Trajectory\"   # round the drome; 32 swings it aside on an arc, 24 holds it there",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76   # three seconds on it follows again",
           "  {",
           "    Enable _3_ { DO_ACTION _1_ id_ACT_MainCameraPath DO_ACTION _1_ id_ACT_ClearPathPhase SET_TIMEOUTMSG _3_ 300 53 id_PRN_Self }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_32 { Enable _1_ { DO_ACTION _2_ id_ACT_CameraArcPath _1_ } }",
           kCameraBackToFollowing,
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_24 { Enable _1_ { DO_ACTION _2_ id_ACT_PathPhaseOrFriction 9500 } }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_30",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _1_ id_ACT_Action21",
           "      DO_ACTION _2_ id_ACT_Action25 _STRAIGHTAHEAD_",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Follow\"",
           "  }",
           "}",
           "END_PLAN",
       }},
      {"ShotCam",
       {
           "// ShotCam: the shot camera. It rides the shooter's head while a shot is lined up",
           "// (message 78 from the main camera), its reticle shown, until the shot is off",
           "// the goal (79).",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Rest\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Ready\" }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Ready\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_78",
           "  {",
           "    Enable _1_ { DO_ACTION _1_ id_ACT_Action48 }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Aim\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_Tracking2 \"Aim\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_79",
           "  {",
           "    Enable _1_ { DO_ACTION _2_ id_ACT_Action49 \"SHOT\" }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Ready\"",
           "  }",
           "}",
           "END_PLAN",
       }},
      {"God",
       {
           "// God: the match's referee, watching once the match starts.",
           "// Three seconds after a goal (95) it calls the face-off (96).",
           "GLOBAL_INTERACTORS _1_",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_95 { Enable _1_ { SET_TIMEOUTMSG _3_ 300 96 _BROADCAST_ } }",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Setup\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Watch\" }",
           "}",
           "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"Watch\"",
           "END_PLAN",
       }},
      {"Coach",
       {
           "// Coach: rests by the bench until the match starts, then rides the rail round the drome.",
           "DECLARE_BEHAVIOR _3_ id_BEH_CoachTheTeam \"Rest\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_91 { CHANGE_TO_BEHAVIOR _1_ \"Ride\" }",
           "}",
           "DECLARE_BEHAVIOR _2_ id_BEH_RailSlide \"Ride\"",
           "END_PLAN",
       }},
      {"Multiplier",
       {
           "// Multiplier: dark until the match starts. The rok meeting it lifts the rok level a",
           "// step (as for goal 7), which lights its lamps, and says so on the message line;",
           "// a goal (95) takes the rok's team tag off and makes it ready again.",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Dark\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Ready\" }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Ready\"",
           "{",
           "  SET_COLLISION_INTERACTOR _4_ _49_ _27_   # its bubble meets the rok",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _2_ id_ACT_StepRokLevel _7_",
           "      DO_ACTION _2_ id_ACT_ShowInfoText id_TXT_RokLevelUp",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Lit\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _4_ id_BEH_SetInPlace \"Lit\"   # lit, it turns the rok away",
           "{",
           "  SET_COLLISION_INTERACTOR _3_ _49_ _27_ { Enable _1_ { DO_ACTION _1_ id_ACT_ShapeBounce } }",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_95",
           "  {",
           "    Enable _1_ { DO_ACTION _2_ id_ACT_TagRokTeam -1 }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Ready\"",
           "  }",
           "}",
           "END_PLAN",
       }},
      {"GreenRandomizer",
       {
           "// GreenRandomizer: the rok meeting it turns its colours to the first team colour",
           "// and tags the rok for the visitors; a goal (95) gives its own colours back.",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Off\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Ready\" }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Ready\"",
           "{",
           "  SET_COLLISION_INTERACTOR _4_ 95 _27_",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _2_ id_ACT_TeamColourComponents _1_",
           "      DO_ACTION _2_ id_ACT_TagRokTeam _0_",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Glow\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Glow\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_95",
           "  {",
           "    Enable _1_ { DO_ACTION _2_ id_ACT_TeamColourComponents _0_ }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Ready\"",
           "  }",
           "}",
           "END_PLAN",
       }},
      {"RedRandomizer",
       {
           "// RedRandomizer: the first red randomizer (80). The rok meeting it trades its place",
           "// with its twin (81), which hides, and counts the trade on its own counter; it is",
           "// ready again after a goal (95).",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Off\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Ready\" }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Ready\"",
           "{",
           "  SET_COLLISION_INTERACTOR _4_ 103 _27_",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _2_ id_ACT_SwapFlaggedObject 81",
           "      DO_ACTION _2_ id_ACT_StepObject80Counter _1_",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Traded\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Traded\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_95 { CHANGE_TO_BEHAVIOR _1_ \"Ready\" }",
           "}",
           "END_PLAN",
       }},
      {"Events",
       {
           "// Events: the match's sound and event receiver, listening once the match starts.",
           "// The start (85) counts three seconds down, then starts the period clock; the",
           "// game's events play sounds, a hit (12) flashes the palette, and a charge with",
           "// its sender (15) sets the arena's explosion off at the sender, another way each time.",
           "// The ways keep the count-down and a flash that runs (their timer and palette effect",
           "// unmasked, the behaviours temporary), so a charge neither stops the clock starting",
           "// nor leaves the palette changed.",
           "GLOBAL_INTERACTORS _3_",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_85 { Enable _1_ { SET_TIMEOUTMSG _3_ 300 _0_ _BROADCAST_ } }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_11",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _2_ id_ACT_PlaySoundFlat id_SND_Whistle",
           "      DO_ACTION _2_ id_ACT_PlayGroupSound _7_   # a beep",
           "    }",
           "  }",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_12   # a hit: the rok's band blinks red, the open band fades",
           "  {",
           "    Enable _4_",
           "    {",
           "      DO_ACTION _2_ id_ACT_PlayGroupSoundIfOn _8_",
           "      DO_ACTION _2_ id_ACT_PlaySoundIfOn id_SND_Swish",
           "      DO_ACTION _5_ id_ACT_StartPaletteEffect _2_ _22_ 255 1500",
           "      DO_ACTION _5_ id_ACT_StartPaletteEffect _3_ _23_ 65280 1500",
           "    }",
           "  }",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Quiet\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_76 { CHANGE_TO_BEHAVIOR _1_ \"Listen\" }",
           "}",
           "DECLARE_BEHAVIOR _6_ id_BEH_SetInPlace \"Listen\"",
           "{",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_TimedMessage _0_",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_PaletteEffectStep _0_",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_Temporary _1_",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_15",
           "  {",
           "    Enable _2_",
           "    {",
           "      DO_ACTION _2_ id_ACT_PlaySoundAtOwner id_SND_Thud",
           "      DO_ACTION _3_ id_ACT_ExplodeAtSender _20_ _50_",
           "    }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Behind\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _6_ id_BEH_SetInPlace \"Behind\"",
           "{",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_TimedMessage _0_",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_PaletteEffectStep _0_",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_Temporary _1_",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_15",
           "  {",
           "    Enable _2_ { DO_ACTION _2_ id_ACT_PlaySoundAtOwner id_SND_Thud DO_ACTION _1_ id_ACT_ExplodeBehindSender }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Ahead\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _6_ id_BEH_SetInPlace \"Ahead\"",
           "{",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_TimedMessage _0_",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_PaletteEffectStep _0_",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_Temporary _1_",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_15",
           "  {",
           "    Enable _2_ { DO_ACTION _2_ id_ACT_PlaySoundAtOwner id_SND_Thud DO_ACTION _1_ id_ACT_ExplodeAheadOfSender }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Up\"",
           "  }",
           "}",
           "DECLARE_BEHAVIOR _6_ id_BEH_SetInPlace \"Up\"",
           "{",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_TimedMessage _0_",
           "  SET_BEHAVIOR_PARAM _3_ id_BPS_RemovalMask id_PRC_PaletteEffectStep _0_",
           "  SET_BEHAVIOR_PARAM _2_ id_BPS_Temporary _1_",
           "  SET_MESSAGE_INTERACTOR _3_ id_MSG_15",
           "  {",
           "    Enable _2_ { DO_ACTION _2_ id_ACT_PlaySoundAtOwner id_SND_Thud DO_ACTION _3_ id_ACT_ExplodeUpAtSender _30_ _40_ }",
           "    CHANGE_TO_BEHAVIOR _1_ \"Listen\"",
           "  }",
           "}",
           "END_PLAN",
       }},
      {"Explosion",
       {
           "// Explosion: the arena's explosion, still until a plan sets it off at a dromer.",
           "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"Idle\"",
           "END_PLAN",
       }},
      {"Piece",
       {
           "// Piece: a dromer's detachable piece, worn until a hard hit launches it (17), then",
           "// loose in the bowl until it is put back (64).",
           "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Worn\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_17 { CHANGE_TO_BEHAVIOR _1_ \"Loose\" }",
           "}",
           "DECLARE_BEHAVIOR _3_ id_BEH_Fly \"Loose\"",
           "{",
           "  SET_MESSAGE_INTERACTOR _2_ id_MSG_64 { CHANGE_TO_BEHAVIOR _1_ \"Worn\" }",
           "}",
           "END_PLAN",
       }},
      KeyboardPlan(),
  });
  // Some chains cross several plans and must be changed together. A shot is action 23 on the
  // keyboard, 43 to the player's skater, then 13 to the rok, which is kicked, released and goes
  // "Loose". A pass is 42, then 14 with the mate's id, which is two away: 0 and 2, and 1 and 3,
  // are mates. A goal broadcasts 95; the rok and skaters go to their spots, and God broadcasts 96
  // three seconds later, which reopens the goal, drops the rok in and lets Defense chase again.
  return plans;
}

// Joins the lines as they are and does not replace markers, so the plan should come from
// SamplePlans, where that is done. A plan built directly with one of the marker constants has to
// go through ExpandHitReactions first. GoalPlan, RampPlan and KeyboardPlan write no markers, so
// their results can be passed straight in.
inline std::string SamplePlanText(const SamplePlan& plan) { return Lines(plan.lines); }

}  // namespace vxdata
