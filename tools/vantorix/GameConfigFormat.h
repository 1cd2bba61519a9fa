// The sample data's game configuration, environment, object definition, team and
// team catalogue files, as texts. The builder writes them (GameConfig.cpp); tests
// build their fixtures from the same texts.
#pragma once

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

inline const char* GameConfigName() { return "game.cfg"; }
inline const char* EnvironmentName() { return "Drome.env"; }
inline const char* ObjectFileName() { return "Ramps.obj"; }
inline const char* TeamCatalogName() { return "teams.cat"; }

// "Data\game.cfg": the environment and the two teams of the match.
inline std::string GameConfigText() {
  return Lines({"# Vantorix game configuration: the drome and the teams of the match.", "",
                std::string("Environment = ") + EnvironmentName(), "HomeTeam = Vipers.tea", "AwayTeam = Ravens.tea"});
}

// The environment: the rok (6), the goals (7, 8), the main camera (9), the drome (10),
// the God object (23), the sound receiver (24), the shot camera (25) and the keyboard
// (86), each with the default plan.
inline std::vector<SampleObject> EnvironmentObjects() {
  const std::string still = "fric = 0.0 elas = 0.0";
  return {
      {"type=Rok modfile=Rok mat=Rok name=Rok", "name = Rok pos = 0.0 0.0 1.0 accel = 0.0 speed = 60.0 fric = 0.05 elas = 0.8",
       {}, {"type=RokBubble radius=1.0 centroid=0.0 0.0 0.0"}, "Default"},
      {"type=NGoal modfile=Goal mat=Goal name=NorthGoal", "pos = 0.0 60.0 0.0 " + still, {},
       {"type=GoalZoneBubble radius=8.0 centroid=0.0 -4.0 0.0", "type=GoalCaseBubble radius=5.0 centroid=0.0 0.0 2.0",
        "type=GoalPortBubble radius=3.0 centroid=0.0 -1.0 2.0", "type=GoalSideBubble radius=6.0 centroid=0.0 2.0 2.0"},
       "Default"},
      {"type=SGoal modfile=Goal mat=Goal name=SouthGoal", "pos = 0.0 -60.0 0.0 azim = 180.0 " + still, {},
       {"type=GoalZoneBubble radius=8.0 centroid=0.0 -4.0 0.0", "type=GoalCaseBubble radius=5.0 centroid=0.0 0.0 2.0",
        "type=GoalPortBubble radius=3.0 centroid=0.0 -1.0 2.0", "type=GoalSideBubble radius=6.0 centroid=0.0 2.0 2.0"},
       "Default"},
      {"type=MainCamera modfile=null name=MainCamera", "pos = 0.0 -40.0 12.0 accel = 40.0 speed = 50.0 " + still, {},
       {"type=CameraBubble radius=2.0 centroid=0.0 0.0 0.0"}, "Default"},
      {"type=Drome modfile=Drome mat=Drome name=Drome", "pos = 0.0 0.0 0.0 fric = 0.1 elas = 0.6", {}, {}, "Default"},
      {"type=God modfile=null name=God", "pos = 0.0 0.0 0.0 " + still, {}, {}, "Default"},
      {"type=SoundMan modfile=NULL name=SoundMan", "pos = 0.0 0.0 0.0 " + still, {}, {}, "Default"},
      {"type=HeadCam modfile=null name=ShotCamera", "pos = 0.0 0.0 4.0 speed = 50.0 " + still, {},
       {"type=HeadCamBubble radius=1.0 centroid=0.0 0.0 0.0"}, "Default"},
      {"type=Keyboard modfile=null name=Keyboard", "", {}, {}, "Default"},
  };
}

// An object definition file beside the environment: two ramps whose faces come from
// the model's detail.
inline std::vector<SampleObject> ExtraObjects() {
  return {
      {"type=Ramp modfile=Ramp mat=Ramp name=EastRamp", "pos = 30.0 0.0 0.0 azim = 90.0 fric = 0.3 elas = 0.2", {},
       {"type=RampBubble radius=6.0 centroid=0.0 0.0 1.0 useDetail"}, "Default"},
      {"type=Ramp modfile=Ramp mat=Ramp name=WestRamp", "pos = -30.0 0.0 0.0 azim = 270.0 fric = 0.3 elas = 0.2", {},
       {"type=RampBubble radius=6.0 centroid=0.0 0.0 1.0 useDetail"}, "Default"},
  };
}

struct SampleTeam {
  const char* file;
  const char* name;
  const char* prefix;  // of the logo, selection bitmap and text names
  const char* players[3];
  const char* material = nullptr;  // the colours' list; the team's name when none
};

inline const std::vector<SampleTeam>& SampleTeams() {
  static const std::vector<SampleTeam> teams = {
      {"Vipers.tea", "Vipers", "VIP", {"Kessa", "Marrow", "Dunmore"}},
      {"Ravens.tea", "Ravens", "RAV", {"Oyelaran", "Brisk", "Tallow"}},
      // The third team wears the first one's colours: a catalogue entry for the set-up screens.
      {"Jammers.tea", "Jammers", "JAM", {"Quillon", "Fenwick", "Ashdown"}, "Vipers"},
  };
  return teams;
}

// Two skaters and a goalie; the skaters carry the plans the start of a match picks for
// slots 0 and 1 ("Human" and "Defense"), the goalie the default plan.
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
    o.motion = std::string("pos = ") + (i == 0 ? "-8.0" : i == 1 ? "8.0" : "0.0") + " " +
               (i < 2 ? "-20.0" : "-52.0") + " 0.0 accel = 30.0 speed = 24.0 azim = 0.0 elev = 0.0 fric = 0.2 elas = 0.5";
    o.collisions = skaterBubbles;
    if (i < 2) {
      o.ratings = {"SetRatings id_RAT_WeightClass=" + std::to_string(2 + i) + " id_RAT_Stamina=80 id_RAT_Checking=60 "
                   "id_RAT_Balance=70 id_RAT_Speed=" + std::to_string(75 + 5 * i) + " id_RAT_ShotPower=65",
                   "SetRatings id_RAT_ShotAccuracy=55 id_RAT_PassAccuracy=60 id_RAT_Aggression=40 "
                   "id_RAT_Gender=" + std::to_string(i) + " EndRatings"};
      o.plans = "Defense Human";
    } else {
      o.ratings = {"SetGoalieRatings id_GRT_WeightClass=4 id_GRT_Strength=70 id_GRT_ReactionTime=65 "
                   "id_GRT_SaveRight=60 id_GRT_SaveLeft=60 id_GRT_Overall=62 EndRatings"};
      o.plans = "Default Defense Human";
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
