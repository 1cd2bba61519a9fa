// The animation player: segments started, stepped, looped and chained; blends by
// slerp of every joint; triggers and the finish message posted to the world's objects.
#include "graphics/AnimPlayer.h"

#include <algorithm>
#include <cmath>

#include "graphics/ModComp.h"
#include "world/GameObject.h"
#include "world/Motion.h"
#include "world/Sceneman.h"

namespace {
// Without a scene manager these give zero or null, so frames do not advance and messages find no
// receiver.
float FrameTime() { return theSceneman ? theSceneman->frameTime : 0.0f; }
float PreviousFrameRate() { return theSceneman ? theSceneman->previousFrameRate : 0.0f; }
CGameObject* ObjectInSlot(int slot) { return theSceneman ? theSceneman->ObjectAt(slot) : nullptr; }
}  // namespace

CAnimBase::~CAnimBase() = default;

// The player must have been created with new, and the caller must not touch it afterwards.
int CAnimBase::Destroy() {
  delete this;
  return 0;
}

CAnimPlayer::CAnimPlayer() = default;

void CAnimPlayer::SetOwner(CGameObject* newOwner) {
  owner = newOwner;
  ownerComponents = owner ? owner->GetComponentCount() : 0;
}

// The owner's model is bound after the player is given its owner: its count is read
// when the components are posed.
int CAnimPlayer::PosedTracks() const {
  // The smallest of three counts keeps every array in range: 25 tracks on 18 components pose 18,
  // and on 30 components the slerp slots limit it to 20.
  if (!animation || !owner || !owner->components) return 0;
  int n = static_cast<int>(animation->tracks.size());
  return std::min({n, static_cast<int>(owner->GetComponentCount()), kSlerpSegments});
}

int CAnimPlayer::OwnerSlot() const { return owner ? owner->slot : 0; }

// Called before a playing assembly is replaced and before a segment gives way to the next, while
// the old pose is still on the components.
void CAnimPlayer::TakeRootDisplacement() {
  if (owner && owner->GetMotion()) owner->GetMotion()->ApplyAnimationOffset();
}

void CAnimPlayer::SetAnimation(int assemblyIndex, float blendTime, int queueFlag) {
  Play(theAnimList ? theAnimList->Assembly(assemblyIndex) : nullptr, blendTime, queueFlag);
}

// The floats carry whole numbers, cut toward zero: x is the target slot, y the message and z the
// argument.
void CAnimPlayer::SetAnimChannel(int index, float x, float y, float z) {
  SetTriggerMessage(index, static_cast<int>(x), static_cast<int>(y), static_cast<int>(z));
}

bool CAnimPlayer::Play(CAnimAssembly* assembly, float blendTime) { return Play(assembly, blendTime, -1); }

bool CAnimPlayer::Play(CAnimAssembly* assembly, float blendTime, int queueFlag) {
  return Play(assembly, blendTime, queueFlag, nullptr);
}

// A negative blend time makes InitBlend use the segment's own blend factor.
bool CAnimPlayer::PlayAt(CAnimAssembly* assembly) { return Play(assembly, -1.0f, -1); }

// With queueFlag 1 the assembly waits if something is playing and otherwise starts at once. Any
// other flag starts it now and drops what was queued, even if the assembly is null. Asking for the
// current assembly again while it is not idle does not restart it: a paused one simply goes on
// from its frame.
bool CAnimPlayer::Play(CAnimAssembly* assembly, float blendTime, int queueFlag, const AnimSync* sync) {
  if (queueFlag == 1) {
    queued = assembly;
    queuedBlend = blendTime;
    queuedFlag = 1;
    if (state == kPlaying) return true;
    return PlayQueued(nullptr);
  }
  queuedFlag = 0;
  if (!assembly) return false;
  if (state == kPlaying && assembly != current) TakeRootDisplacement();
  if (assembly != current || state == kIdle) {
    previous = current;
    current = assembly;
    segment = recordedSegment = nullptr;
    animation = recordedAnimation = nullptr;
    segmentIndex = -1;
    pendingIndex = 0;
    speed = 1.0f;
    // Each trigger goes back to its own id, sent to the owner, so SetTriggerMessage has to be
    // called after Play to have an effect.
    for (int i = 0; i < assembly->triggerCount && i < CAnimAssembly::kMaxTriggers; ++i) {
      triggerTarget[i] = OwnerSlot();
      triggerMessage[i] = assembly->triggers[i]->id;
      triggerArgument[i] = 0;
    }
    if (!StartSegment(sync ? sync->segment : 0, blendTime, sync ? sync->frame : -1)) {
      // Nothing of it can play: the player is left idle rather than on no segment.
      segment = nullptr;
      state = kIdle;
      return false;
    }
  }
  state = kPlaying;
  // Reset on every successful start or resume; a caller wanting another receiver must call
  // SetFinishMessage after Play.
  SetFinishMessage(OwnerSlot(), kFinishMessage, 0);
  return true;
}

// The flag is cleared and 0 passed on, so Play starts the assembly instead of queuing it again.
bool CAnimPlayer::PlayQueued(const AnimSync* sync) {
  if (!queuedFlag) return false;
  queuedFlag = 0;
  return Play(queued, queuedBlend, 0, sync);
}

// Takes the first trigger of the current segment at or after position from in the assembly's list;
// with none, nothing stays pending.
void CAnimPlayer::FindPendingTrigger(int from) {
  triggerPending = 0;
  pendingTrigger = nullptr;
  if (!current) return;
  for (int t = from; t < current->triggerCount; ++t) {
    const AnimTrigger* trigger = current->triggers[t].get();
    if (trigger->segment != segmentIndex) continue;
    pendingIndex = static_cast<int16_t>(t);
    pendingFrame = trigger->frame;
    pendingTrigger = trigger;
    triggerPending = 1;
    return;
  }
}

// Makes a segment current, with its pace, direction, first trigger and blend. A failure still
// leaves segmentIndex changed, so the callers drop to idle. A negative startFrame means the
// segment's own start.
bool CAnimPlayer::StartSegment(int index, float blendTime, int startFrame) {
  segmentIndex = static_cast<int16_t>(index);
  if (!current || index < 0 || index >= current->segmentCount || index >= CAnimAssembly::kMaxSegments ||
      !current->segments[index] || !current->segments[index]->animation)
    return false;
  segment = recordedSegment = current->segments[index].get();
  firstFrameFlag = 1;
  animation = recordedAnimation = segment->animation;
  const float frames = static_cast<float>(std::abs(segment->end - segment->start));
  // With loops at -2, slowFps serves as a length in seconds: 30 frames over 1.5 s at 0.05 s a game
  // frame gives 0.05 * 30 / 1.5 = 1 frame a step. Otherwise 20 frames a second at speed 1 gives 20
  // * 0.05 = 1.
  if (segment->loops == -2 && segment->slowFps > 0) {
    increment = FrameTime() * frames / segment->slowFps;
    segmentDurations[index] = segment->slowFps;
  } else {
    increment = segment->standardFps * speed * FrameTime();
  }
  direction = segment->end < segment->start ? kBackward : kForward;
  if (direction == kBackward) increment = -increment;
  firstFrame = startFrame < 0 ? segment->start : startFrame;
  lastFrame = segment->end;
  if (segment->loops > 0) remainingLoops = segment->loops;
  frame = currentFrame = firstFrame;
  framePosition = static_cast<float>(firstFrame);
  FindPendingTrigger(0);
  // Must follow the setting of frame, because InitBlend aims at the pose of that frame.
  blending = InitBlend(blendTime) ? 1 : 0;
  phase = blending ? -1 : segment->loops;
  return true;
}

// Prepares the move from the components' present pose to the new segment's first one. Returns
// false when there is nothing to blend, and playing then starts directly.
bool CAnimPlayer::InitBlend(float blendTime) {
  if (blendTime == 0 || (blendTime < 0 && segment->fastFps == 0)) return false;
  const float b = blendTime < 0 ? segment->fastFps : blendTime;
  static CTransform pose;  // a track that sets only a translation keeps the rotation before it
  float angles = 0;
  int blended = 0;
  const int n = PosedTracks();
  for (int i = n - 1; i >= 0; --i) {
    const CAnimTrack& track = animation->tracks[static_cast<size_t>(i)];
    // Tracks with code 1 get no slerp segment, so Blend has to skip the same ones.
    if (track.code == 1) continue;
    track.GetFrameFull(pose, frame);
    slerp[i] = InitSlerpSeg(owner->components[i].local, pose);
    angles += slerp[i].theta;
    ++blended;
  }
  blendDuration = (blended ? angles / static_cast<float>(blended) : 0.0f) * b;
  blendElapsed = 0;
  blendStart = blendChange = {};
  if (owner && owner->components && owner->GetComponentCount() > 0) {
    CModComp& root = owner->components[0];
    // The pending scale is applied first so that start and target compare in the same units; the
    // track's translation is scaled by the header below. Without a translation the root stays
    // where it is.
    root.ApplyPendingScale();
    blendStart = {root.local.M(0, 3), root.local.M(1, 3), root.local.M(2, 3)};
    CVector target = blendStart;
    if (!animation->tracks.empty() && !animation->tracks[0].translations.empty()) {
      target = animation->tracks[0].translations[0];
      if (root.header) target = {target.x * root.header->scale[0], target.y * root.header->scale[1],
                                 target.z * root.header->scale[2]};
    }
    blendChange = {target.x - blendStart.x, target.y - blendStart.y, target.z - blendStart.z};
  }
  const float largest = std::max({std::fabs(blendChange.x), std::fabs(blendChange.y), std::fabs(blendChange.z)});
  // The longer of the turning and moving times wins, up to the cap. With b = 0.2, a mean angle of
  // 0.5 gives 0.1 and a largest offset of 1 gives 0.2, so 0.2 is used; an offset of 3 would give
  // 0.6, cut to 0.35.
  blendDuration = std::min(std::max(blendDuration, b * largest), kMaxBlend);
  blendReciprocal = blendDuration > 0 ? 1.0f / blendDuration : 0.0f;
  return true;
}

// Returns true while the blend goes on. Past the duration t is held at 1, so the last call lands
// exactly on the target pose.
bool CAnimPlayer::Blend(float dt) {
  blendElapsed += dt;
  const bool ended = blendElapsed > blendDuration;
  const float t = ended ? 1.0f : blendElapsed * blendReciprocal;
  const int n = PosedTracks();
  for (int i = 0; i < n; ++i) {
    if (animation->tracks[static_cast<size_t>(i)].code == 1) continue;
    slerp[i].Evaluate(t);
    slerp[i].current.ToMatrix(owner->components[i].local);
  }
  if (owner && owner->components && owner->GetComponentCount() > 0)
    owner->components[0].local.SetTranslation(blendStart.x + t * blendChange.x, blendStart.y + t * blendChange.y,
                                              blendStart.z + t * blendChange.z);
  return !ended;
}

// Going forward, a frame that has run past the pending trigger is pulled back to it: with a
// trigger at 10, a jump from 9 to 12 poses 10 first. That counts as the end only if the trigger
// sits on the last frame. An overshoot of the last frame is pulled back too.
bool CAnimPlayer::AtSegmentEnd() {
  if (direction == kForward) {
    if (triggerPending && frame >= pendingFrame) {
      frame = currentFrame = pendingFrame;
      framePosition = static_cast<float>(frame);
      return frame == lastFrame;
    }
    if (frame >= lastFrame) {
      frame = currentFrame = lastFrame;
      framePosition = static_cast<float>(frame);
      return true;
    }
    return false;
  }
  if (frame <= lastFrame) {
    frame = currentFrame = lastFrame;
    framePosition = static_cast<float>(frame);
    return true;
  }
  return false;
}

// Goes back to the segment's own start, even if a sync had begun it at a later frame.
void CAnimPlayer::RestartSegment() {
  frame = currentFrame = firstFrame = segment->start;
  framePosition = static_cast<float>(frame);
  lastFrame = segment->end;
}

// Runs once a game frame; false means there is no assembly at all. A game frame is spent either on
// the blend or on the segment, never both.
bool CAnimPlayer::Step() {
  if (!current) return false;
  if (state != kPlaying && state != kSingleStep) return true;
  if (!segment) return true;
  if (blending) {
    if (!Blend(FrameTime())) {
      blending = 0;
      phase = segment->loops;
      // In single-step the whole blend counts as the one step.
      if (state == kSingleStep) state = kPaused;
    }
    return true;
  }
  if (AtSegmentEnd()) {
    const AnimSegment* before = segment;
    const CAnimAssembly* assemblyBefore = current;
    // Poses the last frame and fires its trigger without moving on, before the loop count decides
    // what follows.
    Advance(false);
    // A sync trigger on the last frame has handed over: the new assembly goes on.
    if (segment != before || current != assemblyBefore || !segment) return true;
    const int loops = segment->loops;
    if (loops >= 1) {
      // With loops at 2, the first end finds 2 and restarts, the second finds 1 and moves on: two
      // passes in all.
      if (remainingLoops-- <= 1) {
        if (!NextSegment()) PlayQueued(nullptr);
      } else {
        RestartSegment();
      }
    } else if (loops == 0) {
      // Zero repeats without end, and the trigger search starts over so that each pass can post
      // again. This branch does not turn to the queue; a sync trigger can.
      RestartSegment();
      FindPendingTrigger(0);
    } else if (!NextSegment()) {
      PlayQueued(nullptr);
    }
    return true;
  }
  Advance(true);
  return true;
}

void CAnimPlayer::Advance(bool advance) {
  if (!segment || !animation) return;
  // Rescales the step from the previous game frame's length to this one's: a step of 1 at 20
  // frames a second becomes 1 * 0.1 * 20 = 2 when this frame lasts 0.1 s, keeping the playing
  // speed steady.
  increment *= FrameTime() * PreviousFrameRate();
  const int n = PosedTracks();
  for (int i = 0; i < n; ++i) {
    const CAnimTrack& track = animation->tracks[static_cast<size_t>(i)];
    CModComp& component = owner->components[i];
    bool translated = firstFrameFlag ? track.GetFrameFull(component.local, frame) : track.GetFrame(component.local, frame);
    // The track writes an unscaled translation, so the component is marked to have its scale
    // applied later.
    if (translated) component.SetFlags(kModCompScalePending);
  }
  firstFrameFlag = 0;
  if (triggerPending && ((direction == kForward && frame >= pendingFrame) ||
                         (direction == kBackward && frame <= pendingFrame))) {
    // Copied out before FindPendingTrigger or PlayQueued overwrites the pending fields.
    const int index = pendingIndex;
    const AnimTrigger* trigger = pendingTrigger;
    int message = triggerMessage[index];
    const int target = triggerTarget[index];
    const int argument = triggerArgument[index];
    // A sync trigger hands over to the queued assembly if that is its target, at the segment and
    // frame it names. The return keeps this pass from moving the new assembly's frame. Otherwise
    // the trigger posts nothing.
    if (message == kSyncTriggerId) {
      if (queuedFlag && trigger->sync && trigger->sync->target == queued) {
        PlayQueued(trigger->sync.get());
        return;
      }
      message = kNoTriggerMessage;
    }
    FindPendingTrigger(index + 1);
    // Only the very next entry of the list may follow, so a segment's triggers need to stand side
    // by side: after trigger 0, trigger 2 is not taken up if 1 belongs to another segment.
    if (triggerPending && pendingIndex != index + 1) triggerPending = 0, pendingTrigger = nullptr;
    if (message != kNoTriggerMessage && message >= 0)
      if (CGameObject* o = ObjectInSlot(target)) o->PostMessage2(message, argument, OwnerSlot());
  }
  if (advance) {
    // A single step moves one whole frame whatever the speed, then pauses.
    if (state == kSingleStep) {
      state = kPaused;
      framePosition += direction == kForward ? 1.0f : -1.0f;
    } else {
      framePosition += increment;
    }
  }
  // The fraction stays in framePosition, so slow steps add up: at 0.4 a step, frame 0 is posed
  // three times before 1.2 gives frame 1.
  frame = currentFrame = static_cast<int32_t>(framePosition);
}

// Past the last segment the player goes idle and posts the finish message; current is kept, so
// SetState can play the assembly again.
bool CAnimPlayer::NextSegment() {
  TakeRootDisplacement();
  if (StartSegment(segmentIndex + 1, -1.0f, -1)) return true;
  segment = nullptr;
  state = kIdle;
  if (CGameObject* o = ObjectInSlot(finishTarget)) o->PostMessage1(finishMessage, finishArgument);
  return false;
}

// No finish message is posted. Clearing current makes Step return false and lets a later Play of
// the same assembly start afresh.
bool CAnimPlayer::Stop() {
  if (current) {
    state = kIdle;
    current = nullptr;
  }
  return true;
}

bool CAnimPlayer::SetState(int newState) {
  if (state != kIdle) {
    state = newState;
    return true;
  }
  // An idle player first has to restart its current assembly; after Stop there is none, and the
  // call fails.
  if (!PlayAt(current)) return false;
  state = newState;
  return true;
}

void CAnimPlayer::SetTriggerMessage(int index, int targetSlot, int message, int argument) {
  if (!current || index < 0 || index >= CAnimAssembly::kMaxTriggers) return;
  triggerTarget[index] = targetSlot;
  triggerMessage[index] = message;
  triggerArgument[index] = argument;
}

int CAnimPlayer::SetMode(int newDirection) {
  int old = direction;
  direction = newDirection;
  return old;
}

float CAnimPlayer::GetSpeed() { return speed; }

// The factor applies to the segment's standard rate, not to the present speed, so repeated calls
// do not build up. Play sets it back to 1 for a new assembly.
void CAnimPlayer::SetSpeed(float factor) {
  if (!current || state == kIdle || !segment) return;
  speed = factor;
  increment = segment->standardFps * factor * FrameTime();
  if (direction == kBackward) increment = -increment;
}

int CAnimPlayer::GetState() { return state; }

void CAnimPlayer::SetSegmentDuration(int index, float seconds) {
  // Written as a negated test so that a NaN is turned away along with zero and negative lengths.
  if (index < 0 || index >= CAnimAssembly::kMaxSegments || !(seconds > 0)) return;
  segmentDurations[index] = seconds;
  // The signed difference keeps the direction: frames 30 to 0 in 2 s at 0.1 s a game frame give
  // -30 * 0.1 / 2 = -1.5.
  if (index == segmentIndex) increment = static_cast<float>(lastFrame - firstFrame) * FrameTime() / seconds;
}

void CAnimPlayer::SetFinishMessage(int targetSlot, int message, int argument) {
  finishTarget = targetSlot;
  finishMessage = message;
  finishArgument = argument;
}
