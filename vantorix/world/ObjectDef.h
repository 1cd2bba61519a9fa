// Object definitions as the configuration readers build them, the tables that give
// each kind of object its object type id and slots and each collision bubble its
// id, and the tokenizer every text configuration reader shares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- tokenizer

// Skips blanks and tabs; with a lead set, moves on to the first character of it
// (false when none). The token runs up to the first character of the delimiter set
// or the end of the line; false when it is empty or would have maximum length or
// more characters. Else copies it (with its 0), sets rest to the delimiter (null at
// the end of the line) and answers true.
bool GetToken(const char* line, char* token, const char* leadSet, const char* delimiters, int maximum,
              const char** rest);
// The separator when only blanks and tabs stand before it, else null.
const char* FindSeparator(const char* text, char separator);
// Just behind the separator, or null.
const char* SkipSeparator(const char* text, char separator);
// The first of the first count keywords equal to the word ignoring case, or -1.
int16_t FindKeyword(const char* const* keywords, const char* word, int count);

// ---- object kinds

constexpr int kObjectSlots = 102;  // slots 0-101; 102 means no object
constexpr int kNoSlot = 102;
constexpr int kTypeKeywords = 31;
constexpr int kDromerKeyword = 1;
constexpr int kRedRandomizerKeyword = 14;

struct SlotRange {
  const char* keyword;
  int16_t typeId;
  int16_t first;  // the start slot
  int16_t last;
};
extern const SlotRange kSlotRanges[kTypeKeywords];
extern const char* const kTypeKeywordNames[kTypeKeywords];

// ---- collision descriptions

constexpr int kBubbleIds = 117;  // bubble ids 0-116
constexpr int kNoBubbleId = 117;
constexpr int kBubbleKinds = 27;
constexpr int kRandomizerBubbleKind = 21;
constexpr int kRedRandomizerBubbleKind = 22;
constexpr int kDromerScoopBubbleKind = 3;
extern const char* const kBubbleKindNames[kBubbleKinds];
extern const int16_t kBubbleKindTypes[kBubbleKinds];

// The attach record marker of a face set that takes its faces from the model's detail.
constexpr uint32_t kUseDetailMarker = 0xABCD0000u;

class CTransform;

// Where an object such as the rok is held: the holder's slot, the component the point
// belongs to and the point; the component's transform is bound when the bubble is
// built, and the rok holder writes the holding bubble's id.
struct CAttachRecord {
  int16_t slot = 0;
  int16_t component = 0;
  float x = 0, y = 0, z = 0;
  CTransform* transform = nullptr;
  int16_t bubbleId = -1;
};

struct CSphereRecord {
  int16_t component = -1;  // -1 the owner, 0+ a model component, -2 a fixed world point
  float radius = 0;
  float x = 0, y = 0, z = 0;
};

// One collision description; the descriptions of one object form a chain, each the
// one child of the one before.
struct CBubbleDesc {
  int16_t id = kNoBubbleId;  // the kind's index until the bubble id replaces it
  int16_t bubbleType = 0;    // 1 sphere, 4 attached to a component, 5 face set
  int16_t childCount = 0;
  std::unique_ptr<CBubbleDesc> children;
  // The attach record, or the use-detail marker word in its place, or neither.
  std::unique_ptr<CAttachRecord> attach;
  uint32_t attachMarker = 0;
  std::unique_ptr<CSphereRecord> sphere;
};

// Replaces the description's kind by the bubble id of that kind on the slot. False
// (the description unchanged) when the kind does not belong on the slot.
bool SetUpGameObjectAssignment(int slot, CBubbleDesc* description);

// ---- object definitions

constexpr int kPlayerRatings = 59;
constexpr int kGoalieRatings = 16;
extern const char* const kPlayerRatingNames[kPlayerRatings + 1];  // and "EndRatings"
extern const char* const kGoalieRatingNames[kGoalieRatings + 1];

class CObjectDef {
 public:
  CObjectDef() = default;
  explicit CObjectDef(const char* modelName) : modelFile(modelName ? modelName : "") {}

  // The last description of the chain, or null.
  CBubbleDesc* LastCollision();

  std::string name;
  int32_t typeKeyword = 0;
  int32_t typeId = 0;
  std::string modelFile;  // "null" (any case): no model
  std::string materialList;
  bool hasMaterialList = false;
  int32_t ratingsKind = 0;  // 0 none, 1 player, 2 goalie
  bool usePalette = false;
  std::vector<int16_t> ratings;
  std::unique_ptr<CBubbleDesc> collision;
  std::vector<std::string> planNames;
  float x = 0, y = 0, z = 0;
  float accel = 0, speed = 0, azim = 0, elev = 0;
  float fric = 0, elas = 0;
};
