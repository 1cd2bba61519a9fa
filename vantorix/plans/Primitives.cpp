// Primitive registration: every action, interactor action and decider a plan can
// name stored in its IDTable slot, the two interactor pools, and the hit animation
// table read from the four animation list files.
#include "plans/Primitives.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/Animation.h"
#include "host/crt.h"
#include "plans/AnimCameraActions.h"
#include "plans/Deciders.h"
#include "plans/EffectActions.h"
#include "plans/IDTable.h"
#include "plans/Interactor.h"
#include "plans/MatchStateActions.h"
#include "plans/MessageActions.h"
#include "plans/Plan.h"
#include "plans/PlanCompiler.h"
#include "plans/RokActions.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "world/GameObject.h"

// Filled in one copy after all four lists have been read, so a failed read leaves the previous
// contents, zeros at first.
int16_t HitAnimTable[kHitAnimRows][kHitAnimColumns];

namespace {
// Pairs a primitive with its IDTable slot; RegisterPrimitives uses n, not the position in the
// array.
struct ActionEntry {
  int n;
  PlanAction fn;
};
struct DeciderEntry {
  int n;
  PlanDecider fn;
};

// Slots 2, 14, 15 and 44 have no entry here. The order of the lines is free, but a changed number
// moves the function to another slot.
const ActionEntry kActions[] = {
    {0, TakeRok},
    {1, ReleaseRok},
    {3, KickRok},
    {4, PassRok},
    {5, PostMessageTo},
    {6, SpeedBurst},
    {7, PlaySoundFlat},
    {8, Action8},
    {9, CountStat},
    {10, StampStatOnce},
    {11, StampStat},
    {12, PlayGroupSound},
    {13, PlayGroupSoundIfOn},
    {16, AnimCameraAction16},
    {17, ChargeOpponentAhead},
    {18, PlaceAtPoint},
    {19, SetMotionVector},
    {20, AnimCameraAction20},
    {21, AnimCameraAction21},
    {22, AnimCameraAction22},
    {23, AnimCameraAction23},
    {24, AnimCameraAction24},
    {25, AnimCameraAction25},
    {26, AnimCameraAction26},
    {27, CameraArcPath},
    {28, MainCameraPath},
    {29, PathPhaseOrFriction},
    {30, AnimCameraAction30},
    {31, AnimCameraAction31},
    {32, AnimCameraAction32},
    {33, AnimCameraAction33},
    {34, ConvergeOnOwner},
    {35, ClearPathPhase},
    {36, AnimCameraAction36},
    {37, GoalieMeetShot},
    {38, LobRok},
    {39, AnimCameraAction39},
    {40, AnimCameraAction40},
    {41, AnimCameraAction41},
    {42, ChallengeOpponent},
    {43, ClearControllerBits},
    {45, AnimCameraAction45},
    {46, ThrowSideways},
    {47, AnimCameraAction47},
    {48, AnimCameraAction48},
    {49, AnimCameraAction49},
    {50, AnimCameraAction50},
    {51, PlaySoundIfOn},
    {52, AnimCameraAction52},
    {53, AnimCameraAction53},
    {54, AnimCameraAction54},
    {55, PlaySoundAtOwner},
    {56, AnimCameraAction56},
    {57, AnimCameraAction57},
    {58, AnimCameraAction58},
    {59, AnimCameraAction59},
    {60, AnimCameraAction60},
    {61, AnimCameraAction61},
    {62, AnimCameraAction62},
    {63, StartPaletteEffect},
    {64, PressControllerKey},
    {65, SetBaseGravity},
    {66, DeflectHit},
    {67, DampedHit},
    {68, BodyCheck},
    {69, Action69},
    {70, SetLocalReal},
    {71, SetBubbleRadius},
    {72, SetGoalFlag},
    {73, StepRokLevel},
    {74, TagRokTeam},
    {75, ChangeDamage},
    {76, FrameBounce},
    {77, SetRotationX},
    {78, ShapeBounce},
    {79, RetargetIfNearer},
    {80, SteerToBehaviourTarget},
    {81, StepOntoRampFace},
    {82, TeamColourComponents},
    {83, SetImmunity},
    {84, RatedSpeedBurst},
    {85, DamageAnimSpeed},
    {86, SetOpponentsSpeed},
    {87, AssignControlledObject},
    {88, SelectEntry},
    {89, ScoreGoalFor},
    {90, SwapFlaggedObject},
    {91, AddRating},
    {92, StepObject80Counter},
    {93, SendMessageTo},
    {94, ExplodeAtSender},
    {95, SetShotCameraFlag},
    {96, PlaceInFrontOf},
    {97, ReleaseHeldThings},
    {98, SetPartner},
    {99, SetOwnSpeed},
    {100, ExplodeBehindSender},
    {101, ExplodeAheadOfSender},
    {102, ExplodeUpAtSender},
    {103, SetUnavailable},
    {104, SpinPastObject},
    {105, LaunchPiece},
    {106, Action106},
    {107, RestorePiece},
    {108, SetFinisherIfOut},
    {109, SetFlagA},
    {110, ClearUnavailable},
    {111, SetFlagB},
    {112, ShowInfoText},
};
// Slots 0 to 99 without a gap. Three functions serve two slots each: ValueBranch 8 and 34,
// ControlledHolderCheck 12 and 30, RokUntaggedCheck 54 and 55.
const DeciderEntry kDeciders[] = {
    {0, StealCheck},
    {1, LastScorerCheck},
    {2, PassAheadCheck},
    {3, AltitudeCheck},
    {4, QuadrantCheck},
    {5, RandomBranch},
    {6, MessageFromMateCheck},
    {7, SecondPairCheck},
    {8, ValueBranch},
    {9, RokAheadHalfCheck},
    {10, NotHumanCheck},
    {11, HumanMateCheck},
    {12, ControlledHolderCheck},
    {13, MateAheadOfControlledCheck},
    {14, HolderIsBubbleOwnerCheck},
    {15, DromerStateCheck},
    {16, BubbleOwnerFastCheck},
    {17, LockOnOpponentAhead},
    {18, RokTeamCheck},
    {19, ThrottledRandomBranch},
    {20, ImpactviewCheck},
    {21, InterceptLaneCheck},
    {22, NearerOpponentToRok},
    {23, OpponentToCover},
    {24, ControlledPlayerSituation},
    {25, ControlledShotLineCheck},
    {26, Decider26},
    {27, OvertakeCheck},
    {28, SpeedFactorCheck},
    {29, RokOwnershipCheck},
    {30, ControlledHolderCheck},
    {31, RokHolderTeam},
    {32, FirstFieldZeroCheck},
    {33, OwnIdBranch},
    {34, ValueBranch},
    {35, NeighbourPressure},
    {36, DromersInPlaceCheck},
    {37, ShotPowerBranch},
    {38, ScanningCheck},
    {39, ValueNibble0},
    {40, ValueNibble1},
    {41, ValueNibble4},
    {42, ValueNibbleSum},
    {43, ControlledFlagsCheck},
    {44, InPathCheck},
    {45, RokPopFromHolder},
    {46, BubblesExistCheck},
    {47, GoalRokLevelCheck},
    {48, SlowBubbleOwnerCheck},
    {49, OpenMateCheck},
    {50, ReceiverReadyCheck},
    {51, NearestOpponentAhead},
    {52, TakeHit},
    {53, NotDuckingCheck},
    {54, RokUntaggedCheck},
    {55, RokUntaggedCheck},
    {56, HolderThreat},
    {57, MateNearerToRok},
    {58, SoundLoopCheck},
    {59, BoxContactA},
    {60, HolderIsCheck},
    {61, GoalBoxContact},
    {62, PostContactA},
    {63, GoalFrameContact},
    {64, PostContactB},
    {65, RokLevelState},
    {66, BodyContact},
    {67, OpenMateRated},
    {68, RatedRokApproach},
    {69, RokLevelRated},
    {70, RatedHolderAction},
    {71, RatedBranch37},
    {72, RatedMaskBranch5},
    {73, RatedMaskBranch7},
    {74, RatingFlagCheck},
    {75, Decider75},
    {76, Decider76},
    {77, Decider77},
    {78, GoalLineDistanceCheck},
    {79, Decider79},
    {80, RatedOpponentRange},
    {81, Object80CounterCheck},
    {82, CloseScoreCheck},
    {83, RatingAtLeastCheck},
    {84, LeadCheck},
    {85, TeamNumberBranch},
    {86, NearObject54Check},
    {87, NotExtraHolderCheck},
    {88, RatingScaledBranch},
    {89, NearValueObjectCheck},
    {90, Decider90},
    {91, OddOwnerCheck},
    {92, TeamAheadCheck},
    {93, ObjectOutCheck},
    {94, ExtraHoldersNear52},
    {95, ExtraHoldersNearOwner},
    {96, FinisherKind},
    {97, FlagA},
    {98, FlagB},
    {99, HolderIsValueCheck},
};
// A line whose read length reaches this number is refused, so 99 is the longest accepted.
constexpr int kListLine = 100;
// With the closing zero this fills the 32 bytes of a name exactly.
constexpr int kNameLength = 31;
}  // namespace

// ---- the two interactor actions

uint32_t NameInteractor(CGameObject* owner, const Instruction& in, Behavior*, Interactor* interactor) {
  // Stores the interactor under the index in the low 16 bits of argument 1, where
  // SetInteractorStateParam finds it later. Without a plan or a second argument nothing changes.
  Plan* plan = owner ? owner->GetPlan() : nullptr;
  if (!plan || in.ArgumentCells() < 2) return 0;
  const uint32_t at = in.arguments[1].value & 0xFFFF;
  // The list isn't grown here: an index past its end is dropped. A name used twice keeps the later
  // interactor.
  if (at < plan->namedInteractors.size()) plan->namedInteractors[at] = interactor;
  return 0;
}

// The number of arguments picks the target. Two set the state of the interactor passed in; three
// set the state of the one NameInteractor stored, so arguments {x, 2, 5} give state 5 to entry 2.
// Other counts do nothing.
uint32_t SetInteractorStateParam(CGameObject* owner, const Instruction& in, Behavior*, Interactor* interactor) {
  if (in.ArgumentCells() == 2) {
    if (interactor) interactor->SetState(static_cast<int32_t>(in.arguments[1].value));
    return 0;
  }
  Plan* plan = owner ? owner->GetPlan() : nullptr;
  if (!plan || in.ArgumentCells() != 3) return 0;
  const uint32_t at = in.arguments[1].value & 0xFFFF;
  // An index out of range or an entry holding null is passed over without a report.
  if (at < plan->namedInteractors.size() && plan->namedInteractors[at])
    plan->namedInteractors[at]->SetState(static_cast<int32_t>(in.arguments[2].value));
  return 0;
}

// ---- the animation lists

bool SplitAnimListLine(const char* line, char names[kHitAnimColumns][32]) {
  // Width-limited, so a long name is a malformed line rather than an overrun.
  const char* p = line;
  // Only spaces and tabs separate names, in runs of any length. Text after the seventh name is
  // ignored.
  for (int k = 0; k < kHitAnimColumns; ++k) {
    while (*p == ' ' || *p == '\t') ++p;
    // The line ended before this name. Names split so far stay in the caller's array, so the array
    // means something only when the result is true.
    if (!*p) return false;
    int n = 0;
    while (*p && *p != ' ' && *p != '\t') {
      // Tested before the store, so n stops at 31 and the closing zero still fits.
      if (n == kNameLength) return false;
      names[k][n++] = *p++;
    }
    names[k][n] = 0;
  }
  return true;
}

namespace {
// Reads the four lists side by side, one line of each per row, and publishes the table only when
// every row was good. A single bad line in one list rejects the whole set.
bool ReadAnimLists() {
  static const char* const kFiles[] = {"HitAnims.lst", "ChkAnims.lst", "JmpAnims.lst", "ThrAnims.lst"};
  FILE* files[4] = {};
  bool opened = true;
  // A failed open doesn't stop the loop, so each entry of files is either an open file or null
  // when the closing loop runs.
  for (int f = 0; f < 4; ++f) {
    std::string path = std::string(theApp.dataFolder.c_str()) + kFiles[f];
    files[f] = fopen(path.c_str(), "r");
    opened = opened && files[f];
  }
  bool read = opened;
  // With read false the row loop is skipped and control falls through to the closing loop.
  if (!opened) AppErrorf(&theApp, "Error opening Animation List files.\n");
  // Built apart from HitAnimTable, so readers never see a table with some rows new and some old.
  int16_t table[kHitAnimRows][kHitAnimColumns];
  for (int row = 0; read && row < kHitAnimRows; ++row) {
    char names[4][kHitAnimColumns][32];
    for (int f = 0; f < 4 && read; ++f) {
      // One character more than a line may hold tells a long line from a full one.
      char line[kListLine + 1];
      int length = ReadTextLine(files[f], line, sizeof line);
      // Once one file fails, the rest of the row isn't read: the loop condition tests read before
      // each file.
      read = length >= 0 && length < kListLine && SplitAnimListLine(line, names[f]);
    }
    if (!read) {
      AppErrorf(&theApp, "Error reading Animation List file.\n");
      break;
    }
    // Only names from the first list reach the table; the other three must be well formed but
    // supply no value. The animation list must exist by now, or every cell becomes -1.
    for (int column = 0; column < kHitAnimColumns; ++column)
      table[row][column] = theAnimList ? theAnimList->FindAssembly(names[0][column]) : static_cast<int16_t>(-1);
  }
  // Runs on success and on failure alike, which is why a bad row breaks out of the loop instead of
  // returning.
  for (FILE* f : files)
    if (f) fclose(f);
  if (read) std::memcpy(HitAnimTable, table, sizeof table);
  return read;
}
}  // namespace

// Fills IDTable with the primitives and gives it fresh interactor pools. A second call replaces
// the pools, so no pointer to an old one may be kept across it.
void RegisterPrimitives() {
  // Deleting null does nothing, so a table without pools needs no test.
  delete IDTable.CollisionPool();
  delete IDTable.MessagePool();
  IDTable.SetCollisionPool(new CollInteractorPool);
  IDTable.SetMessagePool(new MsgInteractorPool);
  IDTable.ClearCell(612);
  for (const ActionEntry& e : kActions) IDTable.SetAction(e.n, e.fn);
  // Interactor actions have their own slots, apart from kActions: 0 here doesn't clash with
  // TakeRok at 0.
  IDTable.SetInteractorAction(0, NameInteractor);
  IDTable.SetInteractorAction(1, SetInteractorStateParam);
  for (const DeciderEntry& e : kDeciders) IDTable.SetDecider(e.n, e.fn);
  ReadAnimLists();
}
