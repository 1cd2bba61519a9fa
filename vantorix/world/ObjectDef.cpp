/*
 * Cuts fields out of text lines, holds name and slot tables, and turns a bubble's kind and its
 * object's slot into a bubble id. GetToken takes one field and reports where it stopped,
 * SkipSeparator steps over the delimiter there, and FindKeyword turns a word into its row in a
 * name table. The two object type tables share one row order, and so do the bubble kind tables, so
 * a row added to one must go at the same place in its partners.
 */
#include "world/ObjectDef.h"

#include <cstring>

#include "host/crt.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// Leading blanks are skipped, and with a leadSet everything before the first character in it; that
// character stays in the token. From "  Dromer, 3" with a comma as delimiter come the token
// "Dromer" and the rest ", 3". Blanks before the delimiter stay in the token unless they are
// delimiters themselves.
bool GetToken(const char* line, char* token, const char* leadSet, const char* delimiters, int maximum,
              const char** rest) {
  // A null line fails quietly, so the null rest of a finished line can be passed straight back in.
  if (!line) return false;
  const char* p = line;
  while (IsBlank(*p)) ++p;
  if (leadSet) {
    while (*p && !std::strchr(leadSet, *p)) ++p;
    if (!*p) return false;
  }
  const char* end = p;
  while (*end && !std::strchr(delimiters, *end)) ++end;
  long length = end - p;
  // maximum counts the terminating zero, so a buffer of 8 holds at most 7 characters. An empty or
  // overlong token fails with token and rest untouched.
  if (length == 0 || length >= maximum) return false;
  std::memcpy(token, p, static_cast<size_t>(length));
  token[length] = 0;
  if (rest) *rest = *end ? end : nullptr;
  return true;
}

const char* FindSeparator(const char* text, char separator) {
  if (!text) return nullptr;
  while (IsBlank(*text)) ++text;
  // A zero separator must not match the end of the text, or SkipSeparator would step past the
  // terminator.
  return *text == separator && separator ? text : nullptr;
}

const char* SkipSeparator(const char* text, char separator) {
  const char* at = FindSeparator(text, separator);
  return at ? at + 1 : nullptr;
}

// Case is ignored and the first match wins. The result is a row number, not a type number: SGoal
// is row 6 of kTypeKeywordNames but type 5 in kSlotRanges.
int16_t FindKeyword(const char* const* keywords, const char* word, int count) {
  for (int i = 0; i < count; ++i)
    if (_stricmp(keywords[i], word) == 0) return static_cast<int16_t>(i);
  return -1;
}

// Each row gives a name, its type number and its first and last slot. Two names can share a type,
// as both goals do.
const SlotRange kSlotRanges[kTypeKeywords] = {
    {"Null", 0, 102, 102},
    {"Dromer", 1, 0, 5},
    {"Rok", 2, 6, 6},
    {"Drome", 3, 10, 10},
    {"Ramp", 4, 12, 18},
    {"NGoal", 5, 7, 7},
    {"SGoal", 5, 8, 8},
    {"MainCamera", 6, 9, 9},
    {"HeadCam", 6, 25, 25},
    {"StartGun", 7, 26, 26},
    {"Turnstile", 8, 33, 39},
    {"Multiplier", 9, 27, 32},
    {"KBCharger", 10, 46, 51},
    {"GreenRandomizer", 11, 72, 79},
    {"RedRandomizer", 12, 80, 85},
    {"God", 13, 23, 23},
    {"SoundMan", 24, 24, 24},
    {"LimboPole", 15, 40, 45},
    {"Hurdle", 16, 66, 71},
    {"FastLane", 17, 56, 57},
    {"Explosion", 18, 60, 65},
    {"Armory", 19, 52, 53},
    {"Keyboard", 20, 86, 86},
    {"Gamepad", 21, 87, 88},
    {"Joystick", 22, 89, 90},
    {"Mouse", 23, 91, 91},
    {"SlowLane", 25, 58, 59},
    {"Mine", 26, 54, 54},
    {"Swarf", 27, 55, 55},
    {"Coach", 28, 92, 93},
    {"BodyPart", 29, 94, 101},
};

// Rows match kSlotRanges one for one, so an index found here also picks the slot range.
const char* const kTypeKeywordNames[kTypeKeywords] = {
    "Null",       "Dromer",   "Rok",       "Drome",     "Ramp",     "NGoal",           "SGoal",
    "MainCamera", "HeadCam",  "StartGun",  "Turnstile", "Multiplier", "KBCharger",     "GreenRandomizer",
    "RedRandomizer", "God",   "SoundMan",  "LimboPole", "Hurdle",   "FastLane",        "Explosion",
    "Armory",     "Keyboard", "Gamepad",   "Joystick",  "Mouse",    "SlowLane",        "Mine",
    "Swarf",      "Coach",    "BodyPart",
};

// The row number is the kind that indexes kBubbleRules.
const char* const kBubbleKindNames[kBubbleKinds] = {
    "DromerAwarenessBubble", "DromerModelBubble", "DromerBodyBubble", "DromerScoopBubble", "RampBubble",
    "RokBubble",             "GoalSideBubble",    "GoalZoneBubble",   "GoalCaseBubble",    "GoalPortBubble",
    "CameraBubble",          "HeadCamBubble",     "MultiplierBubble", "TurnstileBubble",   "StartgunBubble",
    "KBChargerBubble",       "ArmoryBubble",      "LimboPoleBubble",  "FastLaneBubble",    "ExplosionBubble",
    "HurdleBubble",          "RandomizerBubble",  "MAJOR KLUDGE HERE", "SlowLaneBubble",   "MineBubble",
    "SwarfBubble",           "BodyPartBubble",
};

const int16_t kBubbleKindTypes[kBubbleKinds] = {1, 1, 1, 4, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

namespace {
// How a kind's bubble id follows from the slot: id = base + scale x (slot - first),
// for slots first..last; a fixed id (scale 0) fits every slot; the goals' kinds name
// their two ids.
struct BubbleRule {
  int base;
  int scale;
  int first;
  int last;
  int goal7;
  int goal8;
};
// The model, scoop and body kinds interleave: slot 0 gets ids 0, 1 and 2, slot 1 gets 3, 4 and 5.
constexpr BubbleRule kBubbleRules[kBubbleKinds] = {
    {41, 1, 0, 5, 0, 0},    {0, 3, 0, 5, 0, 0},     {2, 3, 0, 5, 0, 0},     {1, 3, 0, 5, 0, 0},
    {29, 1, 12, 18, 0, 0},  {27, 0, 0, 101, 0, 0},  {-1, 0, 7, 8, 21, 25},  {-1, 0, 7, 8, 18, 22},
    {-1, 0, 7, 8, 19, 23},  {-1, 0, 7, 8, 20, 24},  {28, 0, 0, 101, 0, 0},  {48, 0, 0, 101, 0, 0},
    {49, 1, 27, 32, 0, 0},  {55, 1, 33, 39, 0, 0},  {47, 0, 0, 101, 0, 0},  {68, 1, 46, 51, 0, 0},
    {74, 1, 52, 53, 0, 0},  {62, 1, 40, 45, 0, 0},  {78, 1, 56, 57, 0, 0},  {82, 1, 60, 65, 0, 0},
    {88, 1, 66, 71, 0, 0},  {95, 1, 72, 79, 0, 0},  {103, 1, 80, 85, 0, 0}, {80, 1, 58, 59, 0, 0},
    {76, 1, 54, 54, 0, 0},  {77, 1, 55, 55, 0, 0},  {109, 1, 94, 101, 0, 0},
};
}  // namespace

// On entry description->id holds the kind, on success the bubble id, so a description goes through
// once: body kind 2 in slot 2 becomes 2 + 3 x 2 = 8, and 8 read as a kind would be a goal's. On
// failure nothing is changed.
bool SetUpGameObjectAssignment(int slot, CBubbleDesc* description) {
  int kind = description->id;
  if (kind < 0 || kind >= kBubbleKinds) return false;
  const BubbleRule& rule = kBubbleRules[kind];
  if (slot < rule.first || slot > rule.last) return false;
  int id = rule.base < 0 ? (slot == 7 ? rule.goal7 : rule.goal8) : rule.base + rule.scale * (slot - rule.first);
  if (id < 0 || id >= kBubbleIds) return false;
  if (kind == kDromerScoopBubbleKind) {
    if (!description->attach) return false;
    description->attach->slot = static_cast<int16_t>(slot);
  }
  description->id = static_cast<int16_t>(id);
  return true;
}

// Row 3 is the balance rating that CMotion::Steer asks for by number, so the order must stay.
// EndRatings sits one past the kPlayerRatings real entries.
const char* const kPlayerRatingNames[kPlayerRatings + 1] = {
    "id_RAT_WeightClass",         "id_RAT_Stamina",
    "id_RAT_Checking",            "id_RAT_Balance",
    "id_RAT_Speed",               "id_RAT_ShotPower",
    "id_RAT_ShotAccuracy",        "id_RAT_PassAccuracy",
    "id_RAT_OffensiveAbility",    "id_RAT_LongShotEnable",
    "id_RAT_Immunity",            "id_RAT_LongPassEnable",
    "id_RAT_RokReceiving",        "id_RAT_Stealing",
    "id_RAT_Aggression",          "id_RAT_Damage",
    "id_RAT_Gender",              "id_RAT_Speedburst0a",
    "id_RAT_Speedburst0b",        "id_RAT_Speedburst1a",
    "id_RAT_Speedburst1b",        "id_RAT_Speedburst2a",
    "id_RAT_Speedburst2b",        "id_RAT_Speedburst3a",
    "id_RAT_Speedburst3b",        "id_RAT_Speedburst4a",
    "id_RAT_Speedburst4b",        "id_RAT_Bungee0",
    "id_RAT_Bungee1",             "id_RAT_Bungee2",
    "id_RAT_Pass0",               "id_RAT_Pass1",
    "id_RAT_Pass2",               "id_RAT_WinCloseFreeRok",
    "id_RAT_LoseCloseFreeRok",    "id_RAT_WinFarFreeRok",
    "id_RAT_LoseFarFreeRok",      "id_RAT_WinOffWingJob",
    "id_RAT_LoseOffWingJob",      "id_RAT_Multiplier0",
    "id_RAT_Multiplier1",         "id_RAT_Turnstile0",
    "id_RAT_Turnstile1",          "id_RAT_Killball0",
    "id_RAT_Killball1",           "id_RAT_Randomize0",
    "id_RAT_Randomize1",          "id_RAT_Fighting0",
    "id_RAT_Fighting1",           "id_RAT_Fighting2",
    "id_RAT_Fighting3",           "id_RAT_Fighting4",
    "id_RAT_FlyingRepetoire",     "id_RAT_HalfpipeRepetoire",
    "id_RAT_CarryRokThrowDist",   "id_RAT_WinCarryRokRegroupDist",
    "id_RAT_LoseCarryRokRegroupDist", "id_RAT_WinAggressionOnOthers",
    "id_RAT_LoseAggressionOnOthers", "EndRatings",
};

const char* const kGoalieRatingNames[kGoalieRatings + 1] = {
    "id_GRT_WeightClass",     "id_GRT_Strength",       "id_GRT_ReactionTime", "id_GRT_Balance",
    "id_GRT_Speed",           "id_GRT_PassAccuracy",   "id_GRT_Intelligence", "id_GRT_UnderPressure",
    "id_GRT_SaveRight",       "id_GRT_SaveLeft",       "id_GRT_SaveDivo",     "id_GRT_SaveLow",
    "id_GRT_ShieldBlocking",  "id_GRT_CatchingAbility", "id_GRT_Aggression",  "id_GRT_Overall",
    "EndRatings",
};

// Follows children down to the last description; null when the definition has no collision. The
// definition still owns what is returned.
CBubbleDesc* CObjectDef::LastCollision() {
  CBubbleDesc* d = collision.get();
  while (d && d->children) d = d->children.get();
  return d;
}
