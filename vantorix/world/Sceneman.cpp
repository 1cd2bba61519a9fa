#include "world/Sceneman.h"

#include <cstring>

#include "frontend/ScreenManager.h"
#include "host/mmsystem.h"
#include "plans/Behavior.h"
#include "plans/IDTable.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/Selectors.h"
#include "plans/Primitives.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "graphics/Presentation.h"
#include "net/NetSession.h"
#include "net/NetSetup.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/RokLevel.h"
#include "world/Surface.h"

Sceneman* theSceneman = nullptr;
BYTE dragOffToggle = 0;

namespace {
constexpr int kTypeIdDromer = 1;
constexpr int kFirstInputDeviceType = 20;
constexpr int kLastInputDeviceType = 23;
constexpr uint32_t kFlagDrawnThisFrame = 0x20;
constexpr int kIntermissionScreen = 18;
constexpr int kMatchScreen = 17;
}  // namespace

Sceneman::Sceneman() = default;

Sceneman::~Sceneman() {
  for (CGameObject*& object : objectTable) {
    if (!object) continue;
    delete object;
    object = nullptr;
    --objectCount;
  }
  activeList.fill(nullptr);
  activeCount = 0;
  homeTeam.reset();
  awayTeam.reset();
  environment.reset();
  FreeBehaviorPools();
  DestroyProcessPools();
  FreeInteractorPools();
}

void Sceneman::Bind(HINSTANCE, int) {}

bool Sceneman::Init(const char* configFile) {
  environment = std::make_unique<EnvironmentRecord>();
  environment->surface = &fieldEllipsoid;
  controlledSlot = 0;
  for (int k = 0; k < kTypeKeywords; ++k) nextSlot[k] = static_cast<uint8_t>(kSlotRanges[k].first);
  InitTiming();
  gravityStep = 32.0f * frameTimeSquared;
  InitIdTable();
  NetSessionState = -1;
  objectTable.fill(nullptr);
  activeList.fill(nullptr);
  objectCount = activeCount = 0;
  bool read = ReadConfig(configFile);
  ResizeComponentStacks();
  humanPlayer1 = humanPlayer2 = objectTable[0];
  return read;
}

void Sceneman::InitIdTable() {
  InitBehaviors();
  CreateProcessPools();
  RegisterPrimitives();
  RegisterSelectors();
  PrefillBehaviorPools();
  PrefillProcessPools();
  PrefillInteractorPool(IDTable.CollisionPool());
  PrefillInteractorPool(IDTable.MessagePool());
}

void Sceneman::StartMatch() {
  runState = 1;
  if (!homeTeam || !awayTeam) {
    AppErrorf(&theApp, "Home team or Away Team not Assigned!");
    return;
  }
  UpdateFrameTiming();
  for (int i = 0; i < activeCount; ++i) {
    activeList[i]->CompilePlans();
    activeList[i]->ChooseStartPlan();
  }
}

void Sceneman::InitTiming() {
  frameRate = previousFrameRate = 18.0f;
  frameRateSquared = previousFrameRateSquared = 324.0f;
  frameTime = 1.0f / 18.0f;
  frameTimeSquared = frameTime * frameTime;
  for (float& sample : frameSamples) sample = frameTime * 0.2f;
  currentTime = previousTime = 0;
  sampleIndex = 0;
  periodNumber = 1;
  periodStart = clockNow = timeGetTime();
  clockState = -1;
}

void Sceneman::UpdateFrameTiming() {
  previousFrameRate = frameRate;
  previousFrameRateSquared = frameRateSquared;
  previousTime = currentTime;
  currentTime = timeGetTime();
  int64_t elapsed = static_cast<int64_t>(currentTime) - static_cast<int64_t>(previousTime);
  if (elapsed > 200 || elapsed < 0) return;
  float sample = static_cast<float>(elapsed) * 0.2f * 0.001f;
  frameTime = frameTime - frameSamples[sampleIndex] + sample;
  frameTimeSquared = frameTime * frameTime;
  frameRate = 1.0f / frameTime;
  frameRateSquared = frameRate * frameRate;
  frameSamples[sampleIndex] = sample;
  sampleIndex = static_cast<int16_t>((sampleIndex + 1) % 5);
  if (clockState == 1) {
    clockNow = currentTime;
    if (clockNow - periodStart > kPeriodMs) {
      // The period is over: the screen manager changes from the match to the
      // intermission on its next pass. The clock itself runs on.
      if (periodEndLogged != periodStart) LogMatchEvent("period-end");
      periodEndLogged = periodStart;
      IntermissionSlide = 10;
      RequestScreen(kIntermissionScreen);
      LastScreenId = kMatchScreen;
    }
  }
}

void Sceneman::Update() {
  for (int i = 0; i < activeCount; ++i) activeList[i]->flags &= ~kFlagDrawnThisFrame;
  if (runState == 1) {
    if (NetSetupState.session && NetSetupState.session->Update() == 0) EndNetSession(0);
    UpdateFrameTiming();
    gravityStep = 32.0f * frameTimeSquared;
    for (int i = 0; i < activeCount; ++i) {
      CGameObject* object = activeList[i];
      Plan* plan = object->GetPlan();
      object->planAtFrameStart = plan ? plan->index : -1;
      object->behaviorAtFrameStart = plan ? plan->currentIndex : -1;
      object->GetMotion()->Update();
    }
    CheckCollisions();
    DispatchMessages();
    ClearMessages();
    if (++runningFrames % 18 == 0) LogMatchEvent(nullptr);
  } else if (runState == 2) {
    if (auto* camera = dynamic_cast<CCamera*>(objectTable[kMainCameraSlot])) camera->Render();
  }
}

void Sceneman::AddObject(int slot, CGameObject* object) {
  if (slot < 0 || slot >= kSlots || !object) return;
  objectTable[slot] = object;
  ++objectCount;
  componentTotal = static_cast<int16_t>(componentTotal + object->GetComponentCount());
}

void Sceneman::RemoveObject(int slot) {
  if (slot < 0 || slot >= kSlots || !objectTable[slot]) return;
  --objectCount;
  CGameObject* object = objectTable[slot];
  componentTotal = static_cast<int16_t>(componentTotal - object->GetComponentCount());
  objectTable[slot] = nullptr;
  // A removed camera or input device leaves its array too, so no entry outlives it.
  for (int i = 0; i < cameraCount; ++i) {
    if (cameras[i] != object) continue;
    for (int j = i; j + 1 < cameraCount; ++j) cameras[j] = cameras[j + 1];
    cameras[--cameraCount] = nullptr;
    break;
  }
  for (int i = 0; i < inputDeviceCount; ++i) {
    if (inputDevices[i] != object) continue;
    for (int j = i; j + 1 < inputDeviceCount; ++j) inputDevices[j] = inputDevices[j + 1];
    inputDevices[--inputDeviceCount] = nullptr;
    break;
  }
}

bool Sceneman::Activate(int slot) {
  CGameObject* object = ObjectAt(slot);
  if (!object) return false;
  for (int i = 0; i < activeCount; ++i)
    if (activeList[i]->GetIndex() == slot) return false;
  if (activeCount >= kSlots) return false;
  int at = activeCount;
  if (object->typeId >= kFirstInputDeviceType && object->typeId <= kLastInputDeviceType)
    at = 0;
  else if (object->typeId == kTypeIdDromer && activeCount > 5)
    at = slot + 1 < activeCount ? slot + 1 : activeCount;
  for (int i = activeCount; i > at; --i) activeList[i] = activeList[i - 1];
  activeList[at] = object;
  ++activeCount;
  return true;
}

bool Sceneman::Deactivate(int slot) {
  for (int i = 0; i < activeCount; ++i) {
    if (activeList[i]->GetIndex() != slot) continue;
    for (int j = i; j + 1 < activeCount; ++j) activeList[j] = activeList[j + 1];
    activeList[--activeCount] = nullptr;
    return true;
  }
  return false;
}

bool Sceneman::ResizeComponentStacks() {
  if (componentTotal == componentTotalAtSizing) return false;
  for (CCamera* camera : cameras)
    if (camera) AllocModCompStack(componentTotal);
  componentTotalAtSizing = componentTotal;
  return true;
}

DWORD Sceneman::PauseTime() {
  if (!pauseTimeSet) {
    pauseTime = timeGetTime();
    pauseTimeSet = true;
  }
  return pauseTime;
}

DWORD Sceneman::StopTime() {
  if (!stopTimeSet) {
    stopTime = timeGetTime();
    stopTimeSet = true;
  }
  return stopTime;
}

void Sceneman::Broadcast(int message, int value, int sender) {
  DWORD stopped = StopTime();
  if (message != 91 || !dragOffToggle) {
    for (int i = 0; i < activeCount; ++i)
      if (activeList[i]->GetIndex() != sender) activeList[i]->PostMessage2(message, value, sender);
  }
  DWORD now = timeGetTime();
  if (message == 7) {
    stopTime = now;
    clockState = 0;
  } else if (message == 91) {
    stopTime = now;
    periodStart = clockNow = now;
    clockState = 0;
  } else if (message == 0) {
    // A clock that already runs keeps its period: only a stopped or paused interval
    // is left out of it.
    if (clockState != 1) periodStart += now - stopped;
    clockState = 1;
    clockNow = now;
  }
}

void Sceneman::SetRunning(int state) {
  DWORD paused = PauseTime();
  DWORD now = timeGetTime();
  if (state == 1) {
    if (clockState == -1) {
      clockState = 1;
      clockNow = now;
      periodStart += now - paused;
    }
    runState = 1;
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
  } else if (state == 0) {
    pauseTime = now;
    runState = 2;
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    if (clockState == 1) clockState = -1;
    SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
  }
}

void Sceneman::NewGame() {
  for (int i = 0; i < activeCount; ++i) activeList[i]->ChooseStartPlan();
  ResetScore();
  ResetForNewGame();
  Broadcast(91, 0, kGodSlot);
}

void Sceneman::ResetForNewGame() {
  if (objectTable[kRokSlot]) SetRokLevel(objectTable[kRokSlot], 0);
  for (int slot : {80, 54, 55})
    if (objectTable[slot] && objectTable[slot]->GetPlan()) objectTable[slot]->GetPlan()->ChangeToBehavior(0);
  ApplyRokLevel(0);
  ShowRokLevel(0);
  periodStart = currentTime;
  for (int i = 0; i < activeCount; ++i)
    if (activeList[i]->typeId == kTypeIdDromer) RestoreDromerEnergy(activeList[i]);
}

void Sceneman::CheckCollisions() {
  for (int i = 0; i < activeCount; ++i) {
    Plan* plan = activeList[i]->GetPlan();
    if (!plan) continue;
    if (plan->currentBehavior) TestCollisionInteractors(plan->currentBehavior->collisionInteractors);
    TestCollisionInteractors(plan->globalCollisionInteractors);
  }
}

void Sceneman::TestCollisionInteractors(Interactor* list) {
  for (Interactor* interactor = list; interactor; interactor = interactor->next) {
    if (interactor->GetState() != 1) continue;
    CGameObject* owner = interactor->GetOwner();
    switch (interactor->GetScope()) {
      case 0: break;
      case 1:
        if (!owner || owner->GetControlMode() != 1) continue;
        break;
      case 2:
        if (!owner || owner->GetControlMode() != 3) continue;
        break;
      default: continue;
    }
    int32_t first = interactor->GetFirstId(), second = interactor->GetSecondId();
    if (first < 0 || second < 0) continue;
    CBoundBubble* a = first < kBubbleIds ? bubbleTable[first] : nullptr;
    CBoundBubble* b = second < kBubbleIds ? bubbleTable[second] : nullptr;
    if (!a || !b) {
      AppErrorf(&theApp, "ERROR: GetColObjPtr: NULL Pointer\n");
      return;
    }
    if (a->SpheresMeet(*b)) {
      // A plan fault in the handler is shown and the frame goes on.
      try {
        interactor->Fire(0, -1);
      } catch (const std::string& text) {
        AppPrintf(&theApp, "%s", text.c_str());
      }
      return;
    }
  }
}

int Sceneman::ViewOctant(const CVector& point) {
  CGameObject* controlled = ObjectAt(controlledSlot);
  CGameObject* camera = objectTable[kMainCameraSlot];
  if (!controlled || !camera) return 0;
  CVector d = point - controlled->GetPosition();
  Normalize(d);
  const CVector& h = camera->GetMotion()->heading;
  float side = h.x * d.y - h.y * d.x;
  float dot = Dot(h, d);
  bool left = side >= 0.0f;
  if (dot > 0.9238795325113f) return 0;
  if (dot > 0.3826834323651f) return left ? 7 : 1;
  if (dot > -0.3826834323651f) return left ? 6 : 2;
  if (dot > -0.9238795325113f) return left ? 5 : 3;
  return 4;
}

void Sceneman::UpdateOffscreenIndicator(HINSTANCE, HDC) {
  if (CGameObject* rok = objectTable[kRokSlot]) DrawOffscreenStub(ViewOctant(rok->GetPosition()));
}
