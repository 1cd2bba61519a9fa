// The animation player every game object owns: it plays an assembly's segments on
// the object's components frame by frame, loops and chains them, blends into a new
// assembly joint by joint, posts the triggers' messages and, at the end, the finish
// message.
#pragma once

#include <cstdint>

#include "graphics/Animation.h"
#include "graphics/Quaternion.h"
#include "graphics/Vector.h"

class CGameObject;

class CAnimBase {
 public:
  virtual ~CAnimBase();
  virtual int Destroy();
  virtual bool Step() = 0;
  virtual bool Stop() = 0;
  virtual bool Play(CAnimAssembly* assembly, float blendTime) = 0;
  virtual bool Play(CAnimAssembly* assembly, float blendTime, int queueFlag) = 0;
  virtual bool Play(CAnimAssembly* assembly, float blendTime, int queueFlag, const AnimSync* sync) = 0;
  virtual bool PlayAt(CAnimAssembly* assembly) = 0;
  virtual void SetTriggerMessage(int index, int targetSlot, int message, int argument) = 0;
  virtual int SetMode(int newDirection) = 0;
  virtual bool SetState(int newState) = 0;
  virtual float GetSpeed() = 0;
  virtual void SetSpeed(float factor) = 0;
  virtual int GetState() = 0;
  virtual void SetSegmentDuration(int index, float seconds) = 0;
  virtual void Advance(bool advance) = 0;
};

class CAnimPlayer : public CAnimBase {
 public:
  static constexpr int kSlerpSegments = 20;
  static constexpr int kFinishMessage = 40;
  static constexpr float kMaxBlend = 0.35f;
  enum State { kIdle = 0, kPlaying = 1, kPaused = 2, kSingleStep = 3 };
  enum Direction { kForward = 1, kBackward = 2 };

  CAnimPlayer();

  void SetOwner(CGameObject* newOwner);
  bool Step() override;
  bool Stop() override;
  bool Play(CAnimAssembly* assembly, float blendTime) override;
  bool Play(CAnimAssembly* assembly, float blendTime, int queueFlag) override;
  bool Play(CAnimAssembly* assembly, float blendTime, int queueFlag, const AnimSync* sync) override;
  bool PlayAt(CAnimAssembly* assembly) override;
  void SetTriggerMessage(int index, int targetSlot, int message, int argument) override;
  int SetMode(int newDirection) override;
  bool SetState(int newState) override;
  float GetSpeed() override;
  void SetSpeed(float factor) override;
  int GetState() override;
  void SetSegmentDuration(int index, float seconds) override;
  void Advance(bool advance) override;
  void SetFinishMessage(int targetSlot, int message, int argument);

  // What the game object's own calls reach: the assembly by its index in the
  // animation list, and trigger i's message.
  void SetAnimation(int assemblyIndex, float blendTime, int queueFlag);
  void SetAnimChannel(int index, float x, float y, float z);

  bool PlayQueued(const AnimSync* sync);
  bool StartSegment(int index, float blendTime, int startFrame);
  bool InitBlend(float blendTime);
  bool Blend(float dt);
  bool AtSegmentEnd();
  bool NextSegment();

  int32_t currentFrame = 0;
  CGameObject* owner = nullptr;
  int32_t ownerComponents = 0;
  CAnimAssembly* current = nullptr;
  CAnimAssembly* previous = nullptr;
  AnimSegment* segment = nullptr;
  AnimSegment* recordedSegment = nullptr;
  CAnimation* animation = nullptr;
  CAnimation* recordedAnimation = nullptr;
  int16_t segmentIndex = -1;
  int32_t triggerTarget[CAnimAssembly::kMaxTriggers] = {};
  int32_t triggerMessage[CAnimAssembly::kMaxTriggers] = {};
  int32_t triggerArgument[CAnimAssembly::kMaxTriggers] = {};
  int16_t pendingIndex = 0;
  int16_t pendingFrame = 0;
  const AnimTrigger* pendingTrigger = nullptr;
  uint8_t triggerPending = 0;
  int32_t phase = 0;  // -1 while blending, else the segment's loop count
  // A play-once segment's loop count is -1 too: the blend is told by this flag.
  uint8_t blending = 0;
  int32_t direction = kForward;
  int32_t state = kIdle;
  int16_t remainingLoops = 0;
  int32_t finishTarget = 0, finishMessage = 0, finishArgument = 0;
  int32_t frame = 0;
  float framePosition = 0;
  float increment = 0;  // frames a game frame, negative backward
  int32_t firstFrame = 0, lastFrame = 0;
  float speed = 1.0f;
  float segmentDurations[CAnimAssembly::kMaxSegments] = {};
  uint8_t firstFrameFlag = 0;
  float blendDuration = 0, blendReciprocal = 0, blendElapsed = 0;
  CVector blendStart, blendChange;
  SlerpSegment slerp[kSlerpSegments];
  CAnimAssembly* queued = nullptr;
  float queuedBlend = 0;
  uint8_t queuedFlag = 0;

 private:
  // Tracks that pose something: no more than the owner's components or the slerp slots.
  int PosedTracks() const;
  int OwnerSlot() const;
  void RestartSegment();
  void FindPendingTrigger(int from);
  void TakeRootDisplacement();
};
