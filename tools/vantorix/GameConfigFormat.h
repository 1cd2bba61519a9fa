// The sample data's game configuration, environment, object definition, team and
// team catalogue files, as texts. The builder writes them (GameConfig.cpp); tests
// build their fixtures from the same texts.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/vantorix/PlanFormat.h"

namespace vxdata {

// One DefineObject ... EndObjectDefinition block.
struct SampleObject {
  std::string define;  // the DefineObject line's key = value pairs
  std::string motion;  // the SetMotionParams line's pairs
  std::vector<std::string> ratings;     // whole SetRatings / SetGoalieRatings lines
  std::vector<std::string> collisions;  // SetCollisionObject pairs, one a line
  std::string plans;
};

inline std::vector<std::string> ObjectBlockLines(const SampleObject& o) {
  std::vector<std::string> lines = {"DefineObject " + o.define};
  if (!o.motion.empty()) lines.push_back("SetMotionParams " + o.motion);
  for (const std::string& r : o.ratings) lines.push_back(r);
  for (const std::string& c : o.collisions) lines.push_back("SetCollisionObject " + c);
  if (!o.plans.empty()) lines.push_back("SetPlans " + o.plans);
  lines.push_back("EndObjectDefinition");
  lines.push_back("");
  return lines;
}

inline std::string ObjectFileText(const std::string& heading, const std::vector<SampleObject>& objects) {
  std::vector<std::string> lines = {"# " + heading, ""};
  for (const SampleObject& o : objects)
    for (const std::string& l : ObjectBlockLines(o)) lines.push_back(l);
  return Lines(lines);
}

// The field's floor: the lower half of the field ellipsoid (105, 187.5, 105).
inline float FloorZ(float x, float y) {
  const float u = 1.0f - (x * x) / (105.0f * 105.0f) - (y * y) / (187.5f * 187.5f);
  return u > 0 ? -105.0f * std::sqrt(u) : 0.0f;
}

// "pos = x y z" with z on the floor, raised by `lift`.
inline std::string FloorPos(float x, float y, float lift = 0.0f) {
  char text[64];
  std::snprintf(text, sizeof text, "pos = %.1f %.1f %.1f", x, y, FloorZ(x, y) + lift);
  return text;
}

inline const char* GameConfigName() { return "game.cfg"; }
inline const char* EnvironmentName() { return "Drome.env"; }
inline const char* ObjectFileName() { return "Ramps.obj"; }
inline const char* TeamCatalogName() { return "teams.cat"; }

// "Data\game.cfg": the environment and the two teams of the match.
inline std::string GameConfigText() {
  return Lines({"# Vantorix game configuration: the drome and the teams of the match.", "",
                std::string("Environment = ") + EnvironmentName(), "HomeTeam = Vipers.tea", "AwayTeam = Ravens.tea"});
}

// The environment: the rok (6) on the centre spot, goal 7 (the home team's, whose
// skaters keep goal 8, the one they attack) at the +y end and goal 8 at the -y end (a
// goal's frame has y up and its net toward +z, so its bubbles are placed in that
// frame: the zone behind the goal line, the case round the whole frame), the main
// camera (9) behind the home half, the drome
// (10), the God object (23), the sound receiver (24), the shot camera (25), a mine
// (54), a swarf (55), an explosion (60), the keyboard (86), a coach (92), a ramp and the
// skaters' detachable pieces (94-99), each with its plan of the sample roster. Along
// the walls: the multiplier (27) that the rok lifts a level, the green randomizer
// (72) and a pair of red ones (80, 81) that trade places when the rok meets the first.
inline std::vector<SampleObject> EnvironmentObjects() {
  const std::string still = "fric = 0.0 elas = 0.0", piece = "speed = 15.0 fric = 0.0 elas = 0.5";
  return {
      {"type=Rok modfile=Rok mat=Rok name=Rok", "name = Rok " + FloorPos(0, 0, 0.5f) + " accel = 0.0 speed = 60.0 fric = 0.05 elas = 0.8",
       {}, {"type=RokBubble radius=1.0 centroid=0.0 0.0 0.0"}, "Rok"},
      {"type=NGoal modfile=Goal mat=Goal name=NorthGoal", "pos = 0.0 185.0 -14.0 azim = 180.0 " + still, {},
       {"type=GoalZoneBubble radius=8.0 centroid=0.0 0.0 4.0", "type=GoalCaseBubble radius=7.5 centroid=0.0 5.5 0.0",
        "type=GoalPortBubble radius=3.0 centroid=0.0 2.0 1.0", "type=GoalSideBubble radius=6.0 centroid=0.0 2.0 -2.0"},
       "HomeGoal"},
      {"type=SGoal modfile=Goal mat=Goal name=SouthGoal", "pos = 0.0 -185.0 -14.0 " + still, {},
       {"type=GoalZoneBubble radius=8.0 centroid=0.0 0.0 4.0", "type=GoalCaseBubble radius=7.5 centroid=0.0 5.5 0.0",
        "type=GoalPortBubble radius=3.0 centroid=0.0 2.0 1.0", "type=GoalSideBubble radius=6.0 centroid=0.0 2.0 -2.0"},
       "AwayGoal"},
      {"type=MainCamera modfile=null name=MainCamera", "pos = 0.0 140.0 -60.0 accel = 40.0 speed = 50.0 " + still, {},
       {"type=CameraBubble radius=2.0 centroid=0.0 0.0 0.0"}, "Camera"},
      {"type=Drome modfile=Drome mat=Drome name=Drome", "pos = 0.0 0.0 0.0 fric = 0.1 elas = 0.6", {}, {}, "Default"},
      {"type=God modfile=null name=God", "pos = 0.0 0.0 0.0 " + still, {}, {}, "God"},
      {"type=SoundMan modfile=NULL name=SoundMan", "pos = 0.0 0.0 0.0 " + still, {}, {}, "Events"},
      {"type=HeadCam modfile=null name=ShotCamera", FloorPos(0, 0, 4.0f) + " speed = 50.0 " + still, {},
       {"type=HeadCamBubble radius=1.0 centroid=0.0 0.0 0.0"}, "ShotCam"},
      {"type=Mine modfile=null name=Mine", FloorPos(40, 60) + " " + still, {},
       {"type=MineBubble radius=1.5 centroid=0.0 0.0 0.0"}, "Default"},
      {"type=Swarf modfile=null name=Swarf", FloorPos(-40, 60) + " " + still, {},
       {"type=SwarfBubble radius=1.0 centroid=0.0 0.0 0.0"}, "Default"},
      {"type=Explosion modfile=Explosion mat=Explosion name=Explosion", FloorPos(0, 80) + " " + still, {},
       {"type=ExplosionBubble radius=4.0 centroid=0.0 0.0 0.0"}, "Explosion"},
      {"type=Keyboard modfile=null name=Keyboard", "", {}, {}, "Keyboard"},
      {"type=Coach modfile=null name=Coach", FloorPos(60, 0) + " " + still, {}, {}, "Coach"},
      {"type=Ramp modfile=Ramp mat=Ramp name=CentreRamp", FloorPos(-60, 0) + " azim = 90.0 fric = 0.3 elas = 0.2", {},
       {"type=RampBubble radius=6.0 centroid=0.0 0.0 1.0 useDetail"}, "CentreRamp"},
      {"type=Multiplier modfile=Multiplier mat=Multiplier name=Multiplier", FloorPos(70, -60) + " " + still, {},
       {"type=MultiplierBubble radius=4.0 centroid=0.0 0.0 1.5"}, "Multiplier"},
      {"type=GreenRandomizer modfile=Randomizer mat=Randomizer name=GreenRandomizer", FloorPos(-70, 60) + " " + still,
       {}, {"type=RandomizerBubble radius=3.0 centroid=0.0 0.0 1.0"}, "GreenRandomizer"},
      {"type=RedRandomizer modfile=Randomizer mat=Randomizer name=RedRandomizer", FloorPos(40, -130) + " " + still, {},
       {"type=RandomizerBubble radius=3.0 centroid=0.0 0.0 1.0"}, "RedRandomizer"},
      {"type=RedRandomizer modfile=Randomizer mat=Randomizer name=RedTwin", FloorPos(-40, -130) + " " + still, {},
       {"type=RandomizerBubble radius=3.0 centroid=0.0 0.0 1.0"}, "Default"},
      // The six skaters' detachable pieces, 94-99, worn until a hit knocks one off. One
      // knocked off flies as fast as it is thrown (a flight is held to twice its speed,
      // 30 a second) and bounces where it lands, so that its plan sees it down.
      {"type=BodyPart modfile=null name=Piece0", FloorPos(0, 0) + " " + piece, {}, {}, "Piece"},
      {"type=BodyPart modfile=null name=Piece1", FloorPos(0, 0) + " " + piece, {}, {}, "Piece"},
      {"type=BodyPart modfile=null name=Piece2", FloorPos(0, 0) + " " + piece, {}, {}, "Piece"},
      {"type=BodyPart modfile=null name=Piece3", FloorPos(0, 0) + " " + piece, {}, {}, "Piece"},
      {"type=BodyPart modfile=null name=Piece4", FloorPos(0, 0) + " " + piece, {}, {}, "Piece"},
      {"type=BodyPart modfile=null name=Piece5", FloorPos(0, 0) + " " + piece, {}, {}, "Piece"},
  };
}

// An object definition file beside the environment: two ramps whose faces come from
// the model's detail.
inline std::vector<SampleObject> ExtraObjects() {
  return {
      {"type=Ramp modfile=Ramp mat=Ramp name=EastRamp", FloorPos(60, 100) + " azim = 90.0 fric = 0.3 elas = 0.2", {},
       {"type=RampBubble radius=6.0 centroid=0.0 0.0 1.0 useDetail"}, "EastRamp"},
      {"type=Ramp modfile=Ramp mat=Ramp name=WestRamp", FloorPos(-60, -100) + " azim = 270.0 fric = 0.3 elas = 0.2", {},
       {"type=RampBubble radius=6.0 centroid=0.0 0.0 1.0 useDetail"}, "WestRamp"},
  };
}

struct SampleTeam {
  const char* file;
  const char* name;
  const char* prefix;  // of the logo, selection bitmap and text names
  const char* players[3];
  float side;  // +1: the +y half, defending goal 7 (the home team); -1: the -y half, defending goal 8
  const char* material = nullptr;  // the colours' list; the team's name when none
};

inline const std::vector<SampleTeam>& SampleTeams() {
  static const std::vector<SampleTeam> teams = {
      {"Vipers.tea", "Vipers", "VIP", {"Kessa", "Marrow", "Dunmore"}, 1.0f},
      {"Ravens.tea", "Ravens", "RAV", {"Oyelaran", "Brisk", "Tallow"}, -1.0f},
      // The third team wears the first one's colours: a catalogue entry for the set-up screens.
      {"Jammers.tea", "Jammers", "JAM", {"Quillon", "Fenwick", "Ashdown"}, -1.0f, "Vipers"},
  };
  return teams;
}

// Two skaters and a goalie in the team's own half; the skaters carry the plans the
// start of a match picks for slots 0 and 1 ("Human" and "Defense"), the goalie starts
// on the "Goalie" plan, in its crease up the end wall in front of the goal, in the
// way of the shots from straight ahead. Ratings on the game's scale: skills 0-10 around
// 5, the offensive ability that weighs a shot apart.
inline std::string TeamFileText(const SampleTeam& t) {
  std::string p = t.prefix;
  std::vector<std::string> lines = {
      std::string("# Team file of the ") + t.name + ": the DefineTeam line, then two skaters and a goalie.",
      std::string("DefineTeam name=") + t.name + " idlogo=" + p + "LOGO tslogo=" + p + "SEL tstext=" + p +
          "TXT tstitle=" + p + "TTL tsanim=AA_Celebrate environment=" + EnvironmentName(),
      ""};
  const std::vector<std::string> skaterBubbles = {
      "type=DromerModelBubble radius=2.5 centroid=0.0 0.0 1.5",
      "type=DromerScoopBubble component=15 radius=1.0 centroid=0.0 0.8 1.0 attachPoint=0.0 0.8 1.0",
      "type=DromerBodyBubble radius=1.2 centroid=0.0 0.0 1.2",
      "type=DromerAwarenessBubble radius=12.0 centroid=0.0 4.0 0.0",
  };
  for (int i = 0; i < 3; ++i) {
    SampleObject o;
    o.define = std::string("type=Dromer modfile=") + (i < 2 ? "Dromer" : "Goalie") + " mat=" + (t.material ? t.material : t.name) +
               " name=" + t.players[i] + " UseMyPallette";
    const float x = i == 0 ? -8.0f : i == 1 ? 8.0f : 0.0f, y = t.side * (i < 2 ? 40.0f : 165.0f);
    o.motion = FloorPos(x, y) + " accel = 30.0 speed = 24.0 azim = " + (t.side < 0 ? "270.0" : "90.0") +
               " elev = 0.0 fric = 0.2 elas = 0.5";
    o.collisions = skaterBubbles;
    if (i < 2) {
      o.ratings = {"SetRatings id_RAT_WeightClass=" + std::to_string(20 + i) + " id_RAT_Stamina=6 id_RAT_Checking=5 "
                   "id_RAT_Balance=5 id_RAT_Speed=7 id_RAT_ShotPower=" + std::to_string(5 + i) +
                   " id_RAT_Speedburst0a=1 id_RAT_Speedburst0b=1",
                   // A computer skater's shot leaves at (OffensiveAbility x ShotPower x a draw of 0-1
                   // + 10) x the frame time x the pace it carried the rok at: at the display's
                   // 60 frames a second an offensive ability of 40 gives a shot about one in two
                   // that climbs the end wall into the goal's zone. It shoots from 25-30 short of
                   // the goal line (CarryRokThrowDist).
                   "SetRatings id_RAT_OffensiveAbility=" + std::to_string(40 + 4 * i) + " id_RAT_Pass0=0 id_RAT_Pass1=150 "
                   "id_RAT_Pass2=0 id_RAT_CarryRokThrowDist=" + std::to_string(25 + 5 * i),
                   // Fighting0-4 are the percentages of the holder's choices.
                   "SetRatings id_RAT_Fighting0=30 id_RAT_Fighting1=20 id_RAT_Fighting2=20 id_RAT_Fighting3=15 "
                   "id_RAT_Fighting4=15 id_RAT_FlyingRepetoire=21 id_RAT_HalfpipeRepetoire=85",
                   // OffWingJob: what a skater does while its mate carries the rok: 0 up to the
                   // shooting point for a pass (level or behind), 1 back to cover (ahead), 2 on with it.
                   "SetRatings id_RAT_WinCloseFreeRok=1 id_RAT_LoseCloseFreeRok=2 id_RAT_WinFarFreeRok=0 "
                   "id_RAT_LoseFarFreeRok=3 id_RAT_WinOffWingJob=1 id_RAT_LoseOffWingJob=0",
                   "SetRatings id_RAT_Multiplier0=2 id_RAT_Multiplier1=-2 id_RAT_Turnstile0=1 "
                   "id_RAT_WinAggressionOnOthers=100 id_RAT_LoseAggressionOnOthers=300",
                   "SetRatings id_RAT_ShotAccuracy=5 id_RAT_PassAccuracy=6 id_RAT_Aggression=4 id_RAT_Damage=100 "
                   "id_RAT_Gender=" + std::to_string(i) + " EndRatings"};
      o.plans = "Defense Human";
    } else {
      o.ratings = {"SetGoalieRatings id_GRT_WeightClass=4 id_GRT_Strength=6 id_GRT_ReactionTime=6 "
                   "id_GRT_SaveRight=5 id_GRT_SaveLeft=5 id_GRT_Overall=6 EndRatings"};
      o.plans = "Goalie Defense Human";
    }
    for (const std::string& l : ObjectBlockLines(o)) lines.push_back(l);
  }
  return Lines(lines);
}

// "Data\teams.cat": one team file a line.
inline std::string TeamCatalogText() {
  std::vector<std::string> lines = {"# The teams the game offers, one team file a line.", ""};
  for (const SampleTeam& t : SampleTeams()) lines.push_back(t.file);
  return Lines(lines);
}

}  // namespace vxdata
