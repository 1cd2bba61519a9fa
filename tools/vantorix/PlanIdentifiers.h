// Names of the sample data's plan identifiers, list by list, each in the order that
// gives its numbers (the n-th name of a list is identifier n of its kind).
#pragma once

#include <string>
#include <vector>

namespace vxdata {

// One kind of identifier with its names. A name's number is not stored anywhere; it is the
// zero-based position in names, so inserting, removing or reordering an entry renumbers everything
// after it. This is a plain aggregate filled by position: prefix and typeName have the same type,
// so swapping the two strings in an initializer would compile without complaint. The text is held
// by pointer, not copied, so a list built from anything other than string literals needs those
// strings to outlive it.
struct IdentifierList {
  // Ends with its own underscore, so it goes directly in front of a name with no separator:
  // "id_PRN_" and "Self" give id_PRN_Self. The prefix is what keeps kinds apart when they share a
  // name: UpdateAttached is number 5 under id_BEH_ but 0 under id_PRC_, and PassAccuracy is 7
  // under id_RAT_ but 5 under id_GRT_.
  const char* prefix;  // "id_BEH_" ...
  // Differs for each list, as the prefix does, so either one identifies the kind. Compare the text
  // rather than the pointer, since equal string literals need not share an address.
  const char* typeName;
  // Names are stored without the prefix. Within a list each name is unique, which lets a name be
  // turned back into one number; where a base name recurs, a suffix separates the two, as with
  // ValueBranch at 8 and ValueBranch34 at 34. The valid numbers run from 0 to names.size() - 1,
  // and operator[] does not check that range, so test a number taken from data before indexing
  // with it.
  std::vector<const char*> names;
};

// Builds the table on the first call and hands back the same one afterwards. Being an inline
// function, it has a single static table for the whole program however many sources include the
// header, and the language makes its first construction thread-safe. Take care with commas when
// editing: adjacent string literals merge, so losing the one after "Self" would give "SelfMate" at
// 0 and move Opponent1 from 2 to 1, with no compile error. Names such as Selector40, Action106 and
// Decider90 help to check a position, as they sit at exactly that index, but other digits do not:
// Tracking2 is behavior 20 and RatedBranch37 is decider 71.
inline const std::vector<IdentifierList>& PlanIdentifierLists() {
  static const std::vector<IdentifierList> lists = {
    {"id_BEH_", "BehaviorClassIDs", {
      "GlideToObject", "Glide", "RailSlide", "Fly",
      "MonitorKeyboard", "UpdateAttached", "SetInPlace", "OpenAndClose",
      "Tracking", "Watch", "TrackTrajectory", "GlideToPosition",
      "FlyToward", "TrackPassPrep", "Avoidance", "UpdateRelativePos",
      "SetFlatInPlace", "DoNothing", "SetMovingInPlace", "GlideBetweenFacing",
      "Tracking2", "CoachTheTeam",
    }},
    {"id_PRC_", "ProcessTypeIDs", {
      "UpdateAttached", "SteerToObject", "UpdateRelativePos", "FlyToward",
      "ApplyVelocity", "GlideToPosition", "GlideBetweenFacing", "SteerToPoint",
      "Avoidance", "MonitorKeyboard", "SpeedFactor", "GlideOnSurface",
      "RailSlide", "ProjectAndBounce", "AnimateStep", "TableStep",
      "OrientToSurface", "SpinDecay", "TimedMessage", "Tracking",
      "TrackTrajectory", "Watch", "TrackPassPrep", "TrackStep",
      "UntilReached", "Tracking2", "PassThroughData", "PaletteEffectStep",
      "ShotPowerDisplay", "PassMeterDisplay", "ObjectTick", "ShotCharge",
      "DebrisStepper", "PassThrough",
    }},
    {"id_PRN_", "SelectorIDs", {
      "Self", "Mate", "Opponent1", "Opponent2",
      "OwnGoal", "OwnGoalLastBubble", "OwnGoalFirstBubble", "OtherGoal",
      "OtherGoalLastBubble", "OtherGoalFirstBubble", "OwnFirstBubble", "Opponent1Bubble",
      "Opponent2Bubble", "SecondDromer", "TeamSlot8", "Owner",
      "KeptGoal", "OwnerMate", "RokHolder", "RokHolderBubble",
      "OwnGoalie", "LastHolder", "LastHolderB", "OwnFourthBubble",
      "ThreatBubble", "OwnerOpponent1", "OwnerOpponent2", "OwnerFirstBubble",
      "OwnerOpponent1Bubble", "OwnerOpponent2Bubble", "CameraSecondary", "OtherGoalie",
      "OwnThirdBubble", "Opponent1ThirdBubble", "Opponent2ThirdBubble", "OwnGoalieB",
      "FirstDromer", "CameraTarget", "CameraTargetMate", "OwnerFourthBubble",
      "Selector40", "Selector41", "Selector42", "Selector43",
      "Selector44", "Selector45", "Selector46", "Selector47",
      "Selector48", "Selector49", "Selector50", "Selector51",
      "Selector52", "Selector53", "Selector54", "Selector55",
    }},
    {"id_ACT_", "ActionIDs", {
      "TakeRok", "ReleaseRok", "Action2", "KickRok",
      "PassRok", "PostMessageTo", "SpeedBurst", "PlaySoundFlat",
      "Action8", "CountStat", "StampStatOnce", "StampStat",
      "PlayGroupSound", "PlayGroupSoundIfOn", "Action14", "Action15",
      "Action16", "ChargeOpponentAhead", "PlaceAtPoint", "SetMotionVector",
      "Action20", "Action21", "Action22", "Action23",
      "Action24", "Action25", "Action26", "CameraArcPath",
      "MainCameraPath", "PathPhaseOrFriction", "Action30", "Action31",
      "Action32", "Action33", "ConvergeOnOwner", "ClearPathPhase",
      "Action36", "GoalieMeetShot", "LobRok", "Action39",
      "Action40", "Action41", "ChallengeOpponent", "ClearControllerBits",
      "Action44", "Action45", "ThrowSideways", "Action47",
      "Action48", "Action49", "Action50", "PlaySoundIfOn",
      "Action52", "Action53", "Action54", "PlaySoundAtOwner",
      "Action56", "Action57", "Action58", "Action59",
      "Action60", "Action61", "Action62", "StartPaletteEffect",
      "PressControllerKey", "SetBaseGravity", "DeflectHit", "DampedHit",
      "BodyCheck", "Action69", "SetLocalReal", "SetBubbleRadius",
      "SetGoalFlag", "StepRokLevel", "TagRokTeam", "ChangeDamage",
      "FrameBounce", "SetRotationX", "ShapeBounce", "RetargetIfNearer",
      "SteerToBehaviourTarget", "StepOntoRampFace", "TeamColourComponents", "SetImmunity",
      "RatedSpeedBurst", "DamageAnimSpeed", "SetOpponentsSpeed", "AssignControlledObject",
      "SelectEntry", "ScoreGoalFor", "SwapFlaggedObject", "AddRating",
      "StepObject80Counter", "SendMessageTo", "ExplodeAtSender", "SetShotCameraFlag",
      "PlaceInFrontOf", "ReleaseHeldThings", "SetPartner", "SetOwnSpeed",
      "ExplodeBehindSender", "ExplodeAheadOfSender", "ExplodeUpAtSender", "SetUnavailable",
      "SpinPastObject", "LaunchPiece", "Action106", "RestorePiece",
      "SetFinisherIfOut", "SetFlagA", "ClearUnavailable", "SetFlagB",
      "ShowInfoText",
    }},
    {"id_SET_", "InteractorActionIDs", {
      "InteractorName", "InteractorState",
    }},
    {"id_DEC_", "DeciderIDs", {
      "StealCheck", "LastScorerCheck", "PassAheadCheck", "AltitudeCheck",
      "QuadrantCheck", "RandomBranch", "MessageFromMateCheck", "SecondPairCheck",
      "ValueBranch", "RokAheadHalfCheck", "NotHumanCheck", "HumanMateCheck",
      "ControlledHolderCheck", "MateAheadOfControlledCheck", "HolderIsBubbleOwnerCheck", "DromerStateCheck",
      "BubbleOwnerFastCheck", "LockOnOpponentAhead", "RokTeamCheck", "ThrottledRandomBranch",
      "ImpactviewCheck", "InterceptLaneCheck", "NearerOpponentToRok", "OpponentToCover",
      "ControlledPlayerSituation", "ControlledShotLineCheck", "Decider26", "OvertakeCheck",
      "SpeedFactorCheck", "RokOwnershipCheck", "ControlledHolderCheck30", "RokHolderTeam",
      "FirstFieldZeroCheck", "OwnIdBranch", "ValueBranch34", "NeighbourPressure",
      "DromersInPlaceCheck", "ShotPowerBranch", "ScanningCheck", "ValueNibble0",
      "ValueNibble1", "ValueNibble4", "ValueNibbleSum", "ControlledFlagsCheck",
      "InPathCheck", "RokPopFromHolder", "BubblesExistCheck", "GoalRokLevelCheck",
      "SlowBubbleOwnerCheck", "OpenMateCheck", "ReceiverReadyCheck", "NearestOpponentAhead",
      "TakeHit", "NotDuckingCheck", "RokUntaggedCheck", "RokUntaggedCheck55",
      "HolderThreat", "MateNearerToRok", "SoundLoopCheck", "BoxContactA",
      "HolderIsCheck", "GoalBoxContact", "PostContactA", "GoalFrameContact",
      "PostContactB", "RokLevelState", "BodyContact", "OpenMateRated",
      "RatedRokApproach", "RokLevelRated", "RatedHolderAction", "RatedBranch37",
      "RatedMaskBranch5", "RatedMaskBranch7", "RatingFlagCheck", "Decider75",
      "Decider76", "Decider77", "GoalLineDistanceCheck", "Decider79",
      "RatedOpponentRange", "Object80CounterCheck", "CloseScoreCheck", "RatingAtLeastCheck",
      "LeadCheck", "TeamNumberBranch", "NearObject54Check", "NotExtraHolderCheck",
      "RatingScaledBranch", "NearValueObjectCheck", "Decider90", "OddOwnerCheck",
      "TeamAheadCheck", "ObjectOutCheck", "ExtraHoldersNear52", "ExtraHoldersNearOwner",
      "FinisherKind", "FlagA", "FlagB", "HolderIsValueCheck",
    }},
    {"id_BPS_", "BehaviorParamIDs", {
      "GlideBetween", "Nothing", "Timeout", "SteerTarget",
      "TargetPoint", "RelativeOffset", "RelativeReference", "AddObstacle",
      "TargetObject", "Animation", "FirstField", "AnimationParams",
      "Channel", "TargetAtObject", "FirstFieldB", "Temporary",
      "RemovalMask",
    }},
    {"id_RAT_", "RatingIDs", {
      "WeightClass", "Stamina", "Checking", "Balance",
      "Speed", "ShotPower", "ShotAccuracy", "PassAccuracy",
      "OffensiveAbility", "LongShotEnable", "Immunity", "LongPassEnable",
      "RokReceiving", "Stealing", "Aggression", "Damage",
      "Gender", "Speedburst0a", "Speedburst0b", "Speedburst1a",
      "Speedburst1b", "Speedburst2a", "Speedburst2b", "Speedburst3a",
      "Speedburst3b", "Speedburst4a", "Speedburst4b", "Bungee0",
      "Bungee1", "Bungee2", "Pass0", "Pass1",
      "Pass2", "WinCloseFreeRok", "LoseCloseFreeRok", "WinFarFreeRok",
      "LoseFarFreeRok", "WinOffWingJob", "LoseOffWingJob", "Multiplier0",
      "Multiplier1", "Turnstile0", "Turnstile1", "Killball0",
      "Killball1", "Randomize0", "Randomize1", "Fighting0",
      "Fighting1", "Fighting2", "Fighting3", "Fighting4",
      "FlyingRepetoire", "HalfpipeRepetoire", "CarryRokThrowDist", "WinCarryRokRegroupDist",
      "LoseCarryRokRegroupDist", "WinAggressionOnOthers", "LoseAggressionOnOthers",
    }},
    {"id_GRT_", "GoalieRatingIDs", {
      "WeightClass", "Strength", "ReactionTime", "Balance",
      "Speed", "PassAccuracy", "Intelligence", "UnderPressure",
      "SaveRight", "SaveLeft", "SaveDivo", "SaveLow",
      "ShieldBlocking", "CatchingAbility", "Aggression", "Overall",
    }},
  };
  // Returned by reference, so a call after the first copies nothing, and pointers or references
  // into the table stay valid until static objects are destroyed at program exit. It is const
  // because every caller shares it; a caller that needs changes should copy it. The order of the
  // lists themselves plays no part in the numbering, so find a list by its prefix or typeName
  // rather than by a fixed position. Messages have no list here, so a loop over the result does
  // not meet them and has to use kPlanMessageCount, whose last valid number is one less than the
  // count.
  return lists;
}

// Messages have numbers only: id_MSG_0 to id_MSG_121.
constexpr int kPlanMessageCount = 122;

}  // namespace vxdata
