// The game's animations: the keyframed tracks of the "vka" files, the assemblies of
// "animdata\AnimAssm.txt" that chain frame ranges of them with triggers and sync
// points, and the one library that loads both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Vector.h"

class CDiskFile;
class CTransform;
class PlanCompiler;

// Bit 15 the sign, bits 0-14 bits 12-26 of the element's single-precision pattern.
uint16_t PackRotationElement(float value);
float UnpackRotationElement(uint16_t packed);

struct AnimHeader {
  static constexpr int kSize = 14;
  int16_t trackCount = 0;
  int16_t framesPerTrack = 0;
  int16_t word4 = 0;
  int32_t word6 = 0;
  int16_t word10 = 0;
  int16_t frameCount = 0;
};

// One component's track of an animation.
class CAnimTrack {
 public:
  static constexpr int kHeaderSize = 18;
  static constexpr int kFloatsPerFrame = 9;

  // False when a read fails or the data is short of what the code needs; codes 7
  // and 8 end the program.
  bool Read(CDiskFile& file, const AnimHeader& header);
  // The translation column and/or the upper 3x3 of the matrix; true when a
  // translation was written.
  bool GetFrame(CTransform& out, int frame) const;
  bool GetFrameFull(CTransform& out, int frame) const;

  int16_t headerValues[2] = {};
  char axes[3] = {};
  std::vector<uint16_t> rotations;  // 9 packed elements a frame, row by row
  std::vector<CVector> translations;
  int32_t code = 0;

 private:
  void WriteRotation(CTransform& out, int frame) const;
  bool WriteTranslation(CTransform& out, int frame) const;
  int Clamp(int frame, size_t stored) const;
};

// What the library deletes its entries through.
class CAnimListEntry {
 public:
  virtual ~CAnimListEntry();
  int32_t word = 0;
};

class CAnimation : public CAnimListEntry {
 public:
  std::string name;
  AnimHeader header;
  std::vector<CAnimTrack> tracks;  // track i poses component i
};

class CAnimAssembly;

struct AnimSync {
  std::string keyword;  // the target assembly's name
  CAnimAssembly* target = nullptr;
  int32_t segment = 0;  // + 9999 until resolved
  int16_t frame = 0;
};

struct AnimSegment {
  static constexpr int kNameSize = 20;
  static constexpr int kDescriptionSize = 32;
  int32_t word = 0;
  char animationName[kNameSize] = {};
  CAnimation* animation = nullptr;
  int16_t start = 0;
  int16_t end = 0;     // below the start: played backward
  float slowFps = 0;   // for loop count -2: the seconds it lasts
  float standardFps = 0;
  float fastFps = 0;   // the default blend time
  int16_t loops = 0;   // 0 until replaced, n > 0 n times, -1 once, -2 once over slowFps seconds
};

struct AnimTrigger {
  static constexpr int kKeywordSize = 24;
  int16_t segment = 0;
  int16_t frame = 0;
  char keyword[kKeywordSize] = {};
  int32_t id = 122;  // 97 a sync point, 122 none
  std::unique_ptr<AnimSync> sync;
};

constexpr int32_t kSyncTriggerId = 97;
constexpr int32_t kNoTriggerMessage = 122;

class CAnimAssembly : public CAnimListEntry {
 public:
  static constexpr int kNameSize = 20;
  static constexpr int kMaxSegments = 6;
  static constexpr int kMaxTriggers = 10;
  char name[kNameSize] = {};
  int32_t freedWord = 0;
  int16_t segmentCount = 0;
  std::unique_ptr<AnimSegment> segments[kMaxSegments];
  std::unique_ptr<AnimTrigger> triggers[kMaxTriggers];
  int16_t triggerCount = 0;
};

class CAnimList {
 public:
  static constexpr int kMaxAnimations = 180;
  static constexpr int kMaxAssemblies = 250;

  CAnimList();
  ~CAnimList();
  CAnimList(const CAnimList&) = delete;
  CAnimList& operator=(const CAnimList&) = delete;

  // The assembly file in the data folder, read and resolved.
  bool LoadAssembly(const char* fileName);
  bool LoadAnimAssembly(const char* path, bool resolve);
  void Free();
  // -1 when there is none.
  int16_t FindAssembly(const char* name);
  CAnimAssembly* FindAssemblyPtr(const char* name);
  CAnimAssembly* Assembly(int index) const;
  CAnimation* FindOrLoadAnimation(const char* name);
  CAnimation* AddAnimation(CDiskFile& file, const char* name);
  void ResolveAssembly(CAnimAssembly& assembly);

  int32_t timing = 0;
  int16_t animationCount = 0;
  std::unique_ptr<CAnimation> animations[kMaxAnimations];
  std::unique_ptr<CAnimAssembly> assemblies[kMaxAssemblies];
  int16_t assemblyCount = 0;

 private:
  bool ParseLine(const char* line, CAnimAssembly*& current, PlanCompiler& compiler);
};
extern CAnimList* theAnimList;
