// The world of one match: the object table and the active list, the cameras and input
// devices, the bubble table, the frame with its timing and the period clock, the run
// state, the teams and the environment, and the readers of the configuration.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/AnimPlayer.h"
#include "graphics/Camera.h"
#include "graphics/Vector.h"
#include "host/windows.h"
#include "world/Bubble.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "world/Process.h"
#include "world/TeamCatalog.h"

class CDiskFile;
class CSurface;

// The objects made from the environment file, and the surface they stand on.
struct EnvironmentRecord {
  int16_t count = 0;
  std::vector<int16_t> slots;
  CSurface* surface = nullptr;
};

// The frame's queued messages.
struct FrameMessages {
  static constexpr int kCapacity = 1024;
  int16_t count = 0;
  int32_t message[kCapacity] = {};
  int32_t slot[kCapacity] = {};
  int32_t value[kCapacity] = {};
  int32_t sender[kCapacity] = {};
  int32_t network[kCapacity] = {};
};

class Sceneman {
 public:
  static constexpr int kSlots = kObjectSlots;
  static constexpr int kCameras = 4;
  static constexpr int kInputDevices = 2;
  static constexpr DWORD kPeriodMs = 300000;
  static constexpr int kGodSlot = 23;
  static constexpr int kMainCameraSlot = 9;
  static constexpr int kRokSlot = 6;
  static constexpr int kDromeSlot = 10;

  Sceneman();
  ~Sceneman();
  Sceneman(const Sceneman&) = delete;
  Sceneman& operator=(const Sceneman&) = delete;

  void Bind(HINSTANCE instance, int value);
  bool Init(const char* configFile);
  void StartMatch();
  void Update();
  void UpdateFrameTiming();
  void InitTiming();
  void AddObject(int slot, CGameObject* object);
  void RemoveObject(int slot);
  bool Activate(int slot);
  bool Deactivate(int slot);
  bool ResizeComponentStacks();
  CGameObject* CreateObject(CObjectDef& definition, int slot);
  void Broadcast(int message, int value, int sender);
  void SetRunning(int state);
  void NewGame();
  void ResetForNewGame();
  void CheckCollisions();
  void TestCollisionInteractors(Interactor* list);
  int ViewOctant(const CVector& point);
  void UpdateOffscreenIndicator(HINSTANCE instance, HDC dc);
  void InitIdTable();

  // Configuration.
  bool ReadConfig(const char* fileName);
  bool ParseGameCfg(const char* fileName);
  bool LoadEnvironment(const char* fileName);
  void UnloadEnvironment();
  bool ReadObjectFile(const char* fileName);
  // The next definition of the file, or null at its end or after an error. The slot
  // is the team reader's dromer slot on the way in (kNoSlot for none) and the
  // definition's slot on the way out.
  std::unique_ptr<CObjectDef> ParseObjectBlock(CDiskFile& file, int16_t* slot);
  std::unique_ptr<CObjectDef> ParseModelObjDef(const char* rest, int16_t* slot);
  bool ParseMotionParams(const char* rest, CObjectDef& definition);
  bool ParseRatings(const char* rest, CObjectDef& definition, int kind);
  bool ParseCollisionObject(const char* rest, CObjectDef& definition, int slot);
  bool ParsePlans(const char* rest, CObjectDef& definition);

  // Teams. ParseTeamDef reads lines up to the DefineTeam line and parses it; null
  // (after its box) when the file has none or the line is bad.
  static std::unique_ptr<TeamRecord> ParseTeamDef(CDiskFile& file);
  bool LoadHomeTeam(const char* fileName);
  bool LoadAwayTeam(const char* fileName);
  bool UnloadHomeTeam();
  bool UnloadAwayTeam();
  bool SelectTeams(int homeIndex, int awayIndex);

  // Frame messages. QueueMessage is false (nothing stored) when the list is full.
  bool QueueMessage(int slot, int message, int value, int sender, int network);
  void DispatchMessages();
  void ClearMessages();
  // With HOST_MATCH_LOG=1, one line of the match's state in the host log, led by
  // the event when there is one and, from `by` 0 up, the slot of the one who did it.
  void LogMatchEvent(const char* event, int by = -1);

  // The object in a slot, null for an empty slot or one outside the table.
  CGameObject* ObjectAt(int slot) const { return slot >= 0 && slot < kSlots ? objectTable[slot] : nullptr; }

  int16_t objectCount = 0;
  int16_t activeCount = 0;
  int16_t componentTotal = 0;
  int16_t componentTotalAtSizing = 0;
  std::array<CGameObject*, kSlots> objectTable{};
  std::array<CGameObject*, kSlots> activeList{};
  CCamera* cameras[kCameras] = {};
  CGameObject* inputDevices[kInputDevices] = {};
  int16_t inputDeviceCount = 0;
  int16_t cameraCount = 0;
  uint8_t nextSlot[kTypeKeywords] = {};
  int16_t controlledSlot = 0;
  CBoundBubble* bubbleTable[kBubbleIds] = {};
  int16_t runState = 0;  // 0 not started, 1 running, 2 paused
  uint32_t runningFrames = 0;
  uint32_t periodEndLogged = 0xFFFFFFFFu;  // the period whose end the match log has
  bool shotUnstopped = false;  // the match log: a shot away that no goalie has stopped and no one has taken
  FrameMessages MessagesToProcess;
  float frameRate = 0, previousFrameRate = 0;
  float frameRateSquared = 0, previousFrameRateSquared = 0;
  float frameTime = 0;
  float frameTimeSquared = 0;
  float frameSamples[5] = {};
  uint32_t currentTime = 0, previousTime = 0;
  int16_t sampleIndex = 0;
  int16_t periodNumber = 0;
  uint32_t periodStart = 0;
  uint32_t clockNow = 0;
  int32_t clockState = 0;  // 1 running, -1 paused, 0 stopped
  float gravityStep = 0;
  CGameObject* humanPlayer1 = nullptr;
  CGameObject* humanPlayer2 = nullptr;
  std::unique_ptr<TeamRecord> homeTeam;
  std::unique_ptr<TeamRecord> awayTeam;
  std::unique_ptr<EnvironmentRecord> environment;
  int16_t defaultHomeIndex = 0;
  int16_t defaultAwayIndex = 1;

 private:
  bool LoadTeam(const char* fileName, int team);
  bool UnloadTeam(int team);
  // The times of the last pause and the last clock stop, taken on first use.
  DWORD PauseTime();
  DWORD StopTime();
  DWORD pauseTime = 0;
  DWORD stopTime = 0;
  bool pauseTimeSet = false;
  bool stopTimeSet = false;
};

extern Sceneman* theSceneman;

// Opens a file of the data folder for reading.
bool OpenDataFile(CDiskFile& file, const char* name);
extern BYTE dragOffToggle;
