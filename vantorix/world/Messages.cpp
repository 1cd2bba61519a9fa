// The frame's messages and the network events of each object: posting, queueing,
// delivery at the end of the frame, the two rings of every object and the received
// state records applied to an object.
#include <cstdio>
#include <string>

#include "host/host.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "plans/Behavior.h"
#include "plans/Interactor.h"
#include "plans/Plan.h"
#include "plans/Selectors.h"
#include "shell/AppErrors.h"
#include "world/Bubble.h"
#include "world/GameObject.h"
#include "world/ObjectKinds.h"
#include "world/Sceneman.h"

namespace {
constexpr int kStaticObjectsPlayer = 23;
constexpr int kRokPlayer = 6;
constexpr int kNetworkMode = 3;
constexpr int kLocalMode = 1;
constexpr int kDrivenSlots = 6;  // the dromers and the goalies
constexpr int kFirstGoalieSlot = 4;
// Both codes share the incoming ring with packed events. DeliverNetEvent tests them first, so -2
// and -3 don't reach the unpacking meant for the other negative codes.
constexpr int32_t kPlanChange = -2;
constexpr int32_t kBehaviorChange = -3;

bool IsMessageId(int message) { return message >= 0 && message < kMessageIds; }

// A plan fault in a handler is shown and the frame goes on.
template <typename Run>
void Guarded(Run run) {
  // Plan faults are thrown as std::string; an exception of another type passes through.
  try {
    run();
  } catch (const std::string& text) {
    AppPrintf(&theApp, "%s", text.c_str());
  }
}

// The messages whose interactors are firing, innermost last. An interactor that
// changes behaviour hands message 57 to its owner while it fires: a handler of 57
// would fire itself again, for ever, so a message already in hand for an object
// is not handled again inside its own firing.
struct InHand {
  const CGameObject* object;
  int message;
};
// One stack shared by all objects, since a handler may set off handlers of other objects while it
// runs.
InHand messagesInHand[64];
int inHandCount = 0;

class HandGuard {
 public:
  // Remembers whether an entry was taken, so that the destructor pops just what this guard pushed.
  HandGuard(const CGameObject* object, int message) : pushed(inHandCount < 64) {
    if (pushed) messagesInHand[inHandCount++] = {object, message};
  }
  ~HandGuard() {
    if (pushed) --inHandCount;
  }
  HandGuard(const HandGuard&) = delete;
  HandGuard& operator=(const HandGuard&) = delete;
  static bool Holds(const CGameObject* object, int message) {
    for (int i = 0; i < inHandCount; ++i)
      if (messagesInHand[i].object == object && messagesInHand[i].message == message) return true;
    // With the stack full, every message counts as in hand, so HandleMessage fires nothing more
    // until an outer firing ends.
    return inHandCount >= 64;  // nesting this deep is a loop of handlers
  }

 private:
  bool pushed;
};

// The behaviours a plan declares, instantiated or not.
int DeclaredBehaviors(const Plan& plan) {
  int n = 0;
  if (plan.instructions)
    for (const auto& in : *plan.instructions) {
      if (in->opcode == END_PLAN) break;
      if (in->opcode == DECLARE_BEHAVIOR) ++n;
    }
  return n;
}

// Behaviour index n of a plan that has it, else -1.
int KnownBehavior(Plan* plan, int n) { return plan && n >= 0 && n < plan->BehaviorCount() ? n : -1; }
}  // namespace

// ---- rings

NetRing::NetRing() {
  for (int i = 0; i < kCapacity; ++i) codes[i] = values[i] = -1;
}

bool NetRing::Push(int32_t code, int32_t value) {
  if (count >= kCapacity) return false;
  // The slot after the newest entry, wrapped: with head 148 and count 5, 153 % 150 gives slot 3.
  const int at = (head + count) % kCapacity;
  codes[at] = code;
  values[at] = value;
  ++count;
  return true;
}

bool NetRing::Take(int32_t& code, int32_t& value) {
  if (count == 0) {
    code = value = -1;
    return false;
  }
  code = codes[head];
  value = values[head];
  head = static_cast<int16_t>((head + 1) % kCapacity);
  --count;
  return true;
}

// A full outgoing ring refuses the new event and keeps the old ones, the reverse of PushIncoming.
bool CGameObject::QueueNetMessage(int32_t code, int32_t value) { return outgoing.Push(code, value); }
bool CGameObject::TakeNetMessage(int32_t& code, int32_t& value) { return outgoing.Take(code, value); }
bool CGameObject::TakeIncoming(int32_t& code, int32_t& value) { return incoming.Take(code, value); }

// Dropping the oldest entry first leaves 149, so the push that follows finds room.
void CGameObject::PushIncoming(int32_t code, int32_t value) {
  int32_t droppedCode, droppedValue;
  if (incoming.count >= NetRing::kCapacity) incoming.Take(droppedCode, droppedValue);  // the newest are kept
  incoming.Push(code, value);
}

// Packs the three small numbers into the code and sends the value beside it; DeliverNetEvent
// unpacks a code of zero or more the same way. The push result is ignored, so a full ring loses
// the echo.
void CGameObject::QueueNetEcho(int message, int sender, int third, int value) {
  QueueNetMessage(static_cast<int32_t>(PackMessageData(message, sender, third)), value);
}

CPlayer* CGameObject::GetNetPlayer() { return motion ? motion->networkPlayer : nullptr; }

// The same lock that ApplyNetState holds while popping states and DispatchMessages while taking
// incoming events; null for an object with no network player.
void* CGameObject::GetNetLock() {
  CPlayer* player = GetNetPlayer();
  return player ? &player->queueLock : nullptr;
}

// The search starts at the front of the list on each call, so an earlier object's events are all
// taken before a later one's. The third object gives 3, which leaves 0 free to mean none.
int TakeNextNetMessage(int32_t& code, int32_t& value) {
  code = value = -1;
  for (int i = 0; theSceneman && i < netStaticObjects.count; ++i) {
    CGameObject* object = theSceneman->ObjectAt(netStaticObjects.slots[i]);
    if (object && object->TakeNetMessage(code, value)) return i + 1;
  }
  return 0;
}

// ---- message interactors, posting and handling

void CGameObject::ClearMessageInteractors() {
  for (uint8_t& m : messageMask) m = 0;
  for (Interactor*& i : messageInteractors) i = nullptr;
  // Numbering starts at 1 because 0 in messageMask means that the message has no handler.
  messageInteractorCount = 1;
}

void CGameObject::AddMessageInteractor(Interactor* interactor) {
  const int m = interactor ? interactor->GetMessageId() : -1;
  if (!IsMessageId(m)) return;  // an interactor of no message hears none
  // Entries 1 to 49 can be filled; the fiftieth interactor is refused.
  if (messageInteractorCount >= kMessageInteractors) {
    AppPrintf(&theApp, "Too many message interactors for %s!", name.c_str());
    return;
  }
  // A second interactor for the same message takes over the mask entry; the first keeps its place
  // in the table but is no longer reached through the mask.
  messageMask[m] = static_cast<uint8_t>(messageInteractorCount);
  messageInteractors[messageInteractorCount] = interactor;
  interactor->number = messageInteractorCount;
  ++messageInteractorCount;
}

// Only queues: the handler runs later, in DispatchMessages. A message without a handler is dropped
// here and takes no room in the shared list.
void CGameObject::PostMessage(int message, int value, int sender, int flag) {
  if (!IsMessageId(message) || messageMask[message] == 0) return;
  if (!theSceneman || !theSceneman->QueueMessage(slot, message, value, sender, flag))
    AppErrorf(&theApp, "Overflow of Sceneman MessagesToProcess array!  Do enlarge.");
}

void CGameObject::PostMessage2(int message, int value, int sender) { PostMessage(message, value, sender, 0); }
void CGameObject::PostMessage1(int message, int value) { PostMessage(message, value, kNoSender, 0); }

// Flag 1 marks a message that came from the network, 0 one posted here. In network mode only flag
// 1 fires, so the remote side decides. In local mode with a network player, a flag 0 message fires
// and is echoed; a flag 1 message fires without an echo, so it doesn't bounce back.
void CGameObject::HandleMessage(int message, int value, int third, int sender, int flag) {
  if (!IsMessageId(message)) return;
  const int n = messageMask[message];
  if (n == 0) return;
  if (flag == 1 || controlMode != kNetworkMode) {
    Interactor* interactor = messageInteractors[n];
    if (interactor && interactor->GetState() != -1 && !HandGuard::Holds(this, message)) {
      // Lives until the firing returns or throws, so a plan fault caught by Guarded still takes
      // the message off the stack.
      HandGuard guard(this, message);
      interactor->FireLocalAs(static_cast<uint32_t>(value), static_cast<int16_t>(third), sender);
    }
  }
  // The echo doesn't depend on the firing above: it is queued even when the interactor was in
  // state -1 or the message already in hand.
  if (GetNetPlayer() && flag == 0 && controlMode == kLocalMode) QueueNetEcho(message, sender, third, value);
}

// ---- received state

bool CGameObject::ApplyNetState() {
  // These start as the running plan and behaviour and then follow what ApplyNetEvents has queued,
  // so several records naming the same change queue it once.
  int32_t planIndex = currentPlan ? currentPlan->index : -1;
  int32_t behaviorIndex = currentPlan ? currentPlan->currentIndex : -1;
  CPlayer* player = GetNetPlayer();
  if (!player) return false;
  NetStateRecord record;
  // Copied out under the queue lock: the receive thread may push over the slot next.
  auto pop = [&] {
    EnterCriticalSection(&player->queueLock);
    const NetStateRecord* oldest = player->PopState();
    if (oldest) record = *oldest;
    LeaveCriticalSection(&player->queueLock);
    return oldest != nullptr;
  };
  bool popped = pop();
  if (!popped) return false;
  while (popped) {
    motion->networkPosition = {record.position[0], record.position[1], record.position[2]};
    motion->velocityPerSecond = {record.velocity[0], record.velocity[1], record.velocity[2]};
    motion->networkFlag = 1;
    // Runs before the record's own events are pushed, so on delivery a plan or behaviour change
    // comes ahead of the events that may need its interactors.
    ApplyNetEvents(player, record, planIndex, behaviorIndex);
    // The static objects' player addresses its events by slot; an empty or unknown
    // slot drops the event.
    auto targetOf = [&](int shift) -> CGameObject* {
      if (player->record.objectId != kStaticObjectsPlayer) return this;
      // Shift 16 picks the first event's slot and 24 the second's: object 0x0C0B0000 sends them to
      // slots 11 and 12.
      return theSceneman ? theSceneman->ObjectAt((record.object >> shift) & 0xFF) : nullptr;
    };
    if (record.event != -1) {
      if (CGameObject* t = targetOf(16)) t->PushIncoming(record.event, record.eventValue);
      // A second event counts only in a record that has a first.
      if (record.secondEvent != -1)
        if (CGameObject* t = targetOf(24)) t->PushIncoming(record.secondEvent, record.secondEventValue);
    }
    if (player->record.objectId == kRokPlayer && controlMode == kNetworkMode) {
      // For the rok, the upper half of the same field is the carrier plus 1, with 0 for a loose
      // rok: 0x00050000 gives 5, and 4 goes to ColObjIndex.
      const int carrier = (static_cast<uint32_t>(record.object) >> 16) & 0xFFFF;
      if (carrier == 0) {
        motion->attachment = nullptr;
      } else {
        const int id = ColObjIndex(carrier - 1);
        // An index outside the bubble table leaves the attachment as it was.
        if (id >= 0 && id < kBubbleIds) {
          CBoundBubble* bubble = theSceneman ? theSceneman->bubbleTable[id] : nullptr;
          if (bubble)
            motion->attachment = bubble->attach.get();
          else
            AppErrorf(&theApp, "ERROR: GetColObjPtr: NULL Pointer\n");
        }
      }
    }
    popped = pop();
  }
  return true;
}

// Turns a record's plan and behaviour into queued changes rather than making them at once;
// DeliverNetEvent carries them out. A low plan byte of 255 means the record names no plan, and
// objects outside network mode ignore it.
void CGameObject::ApplyNetEvents(CPlayer* player, const NetStateRecord& record, int32_t& planIndex,
                                 int32_t& behaviorIndex) {
  if ((record.plan & 0xFF) == 255 || controlMode != kNetworkMode) return;
  if (player->record.objectId == kStaticObjectsPlayer) {
    for (int i = 0; i < netStaticObjects.count; ++i) {
      // The nibbles follow the order of netStaticObjects, so that list must be in the same order
      // on both machines.
      const int nibble = record.Nibble(i);
      if (nibble < 0) break;  // the record holds no more
      CGameObject* object = theSceneman ? theSceneman->ObjectAt(netStaticObjects.slots[i]) : nullptr;
      Plan* plan = object ? object->GetPlan() : nullptr;
      if (plan && plan->currentIndex != nibble) object->PushIncoming(kBehaviorChange, nibble);
    }
    return;
  }
  // Taken as signed 16 bits, so 0xFFFF becomes -1 and matches the index used when no plan runs.
  const int32_t behavior = static_cast<int16_t>(record.behavior);
  if (record.plan == planIndex && behavior == behaviorIndex) return;
  // Plan in the upper half, behaviour in the lower: plan 2 with behaviour 5 travels as 0x00020005.
  PushIncoming(kPlanChange, static_cast<int32_t>(static_cast<uint32_t>(record.plan) << 16 |
                                                 (static_cast<uint32_t>(behavior) & 0xFFFF)));
  planIndex = record.plan;
  behaviorIndex = behavior;
}

// ---- the frame's list

bool Sceneman::QueueMessage(int slot, int message, int value, int sender, int network) {
  FrameMessages& m = MessagesToProcess;
  if (m.count >= FrameMessages::kCapacity) return false;
  m.message[m.count] = message;
  m.slot[m.count] = slot;
  m.value[m.count] = value;
  m.sender[m.count] = sender;
  m.network[m.count] = network;
  ++m.count;
  return true;
}

namespace {
// Sorts an event by its code: -2 changes plan, -3 changes behaviour, any other negative code names
// an interactor, and zero or more is a packed message.
void DeliverNetEvent(CGameObject* object, int32_t code, int32_t value) {
  Plan* plan = object->GetPlan();
  if (code == kPlanChange) {
    const int planIndex = (static_cast<uint32_t>(value) >> 16) & 0xFFFF;
    const int behavior = value & 0xFFFF;
    if (!object->plans || planIndex >= object->planCount) return;
    const Plan& next = object->plans[planIndex];
    // A plan that isn't current is judged by the declarations in its instructions. The check comes
    // before SetPlan, so a behaviour out of range drops the whole event and the object keeps its
    // plan.
    const int behaviors = &next == plan ? next.BehaviorCount() : DeclaredBehaviors(next);
    if (behavior >= behaviors) return;
    object->SetPlan(static_cast<int16_t>(planIndex));
    // Read again, since SetPlan may have put another plan in place; the behaviour is then checked
    // against what that plan really has.
    plan = object->GetPlan();
    const int n = KnownBehavior(plan, behavior);
    if (n >= 0) plan->ChangeToBehavior(static_cast<uint32_t>(n));
  } else if (code == kBehaviorChange) {
    const int n = KnownBehavior(plan, value & 0xFFFF);
    if (n >= 0) plan->ChangeToBehavior(static_cast<uint32_t>(n));
  } else if (code < 0) {
    int number, first, second, data;
    UnpackNetEvent(static_cast<uint32_t>(code), &number, &first, &second, &data);
    Interactor* interactor = plan ? plan->GetInteractor(number) : nullptr;
    // The number alone could hit a different interactor if the plans on the two sides have
    // diverged, so both ids must match too.
    if (interactor && interactor->GetFirstId() == first && interactor->GetSecondId() == second)
      interactor->Fire(static_cast<uint32_t>(value), static_cast<int16_t>(data));
  } else {
    int message, sender, third;
    UnpackMessageData(static_cast<uint32_t>(code), &message, &sender, &third);
    if (IsMessageId(message)) object->HandleMessage(message, value, third, sender, 1);
  }
}
}  // namespace

// Delivers network events first, so posted messages meet the plans those events have set. The list
// isn't emptied here: without ClearMessages before the next pass, the same messages would be
// delivered again.
void Sceneman::DispatchMessages() {
  for (int i = 0; i < activeCount; ++i) {
    CGameObject* object = activeList[i];
    CPlayer* player = object ? object->GetNetPlayer() : nullptr;
    if (!player) continue;
    for (;;) {
      int32_t code, value;
      // Held just for the take; handlers run after it is released, so they don't keep the receive
      // thread waiting.
      EnterCriticalSection(&player->queueLock);
      const bool took = object->TakeIncoming(code, value);
      LeaveCriticalSection(&player->queueLock);
      if (!took) break;
      // Guarded one by one, so a fault loses one event and the rest still arrive.
      Guarded([&] { DeliverNetEvent(object, code, value); });
    }
  }
  // Messages posted while these are delivered join the same pass.
  for (int i = 0; i < MessagesToProcess.count; ++i) {
    CGameObject* object = ObjectAt(MessagesToProcess.slot[i]);
    if (!object) continue;
    const FrameMessages& m = MessagesToProcess;
    Guarded([&] { object->HandleMessage(m.message[i], m.value[i], -1, m.sender[i], m.network[i]); });
  }
}

void Sceneman::ClearMessages() { MessagesToProcess.count = 0; }

// ---- the match log

void Sceneman::LogMatchEvent(const char* event, int by) {
  if (host::Setting("MATCH_LOG") != "1") return;
  CGameObject* rok = ObjectAt(kRokSlot);
  const CVector p = rok ? rok->GetPosition() : CVector{};
  const CAttachRecord* held = rok ? rok->GetMotion()->attachment : nullptr;
  const char* prefix = event ? event : "";
  // A frame line says where the main camera, the controlled dromer and the players
  // driven by another machine's states are; an event line may name who did it.
  char tail[400] = "";
  if (!event) {
    int at = 0;
    if (CGameObject* main = ObjectAt(kMainCameraSlot)) {
      const CVector c = main->GetPosition();
      at = std::snprintf(tail, sizeof tail, " camera=%.2f,%.2f,%.2f", c.x, c.y, c.z);
    }
    if (CGameObject* controlled = ObjectAt(controlledSlot); controlled && at >= 0)
      if (const CMotion* m = controlled->GetMotion()) {
        const CVector& c = m->position;
        at += std::snprintf(tail + at, sizeof tail - static_cast<size_t>(at), " controlled=%d dromer=%.2f,%.2f,%.2f",
                            controlledSlot, c.x, c.y, c.z);
      }
    // snprintf returns the length it wanted, which can exceed the buffer, so the position is
    // tested before each further write.
    for (int slot = 0; slot < kDrivenSlots && at >= 0 && at < static_cast<int>(sizeof tail); ++slot)
      if (CGameObject* player = ObjectAt(slot); player && player->GetControlMode() == kNetworkMode) {
        const CVector& d = player->GetPosition();
        at += std::snprintf(tail + at, sizeof tail - static_cast<size_t>(at), " driven=%d:%.2f,%.2f,%.2f", slot, d.x,
                            d.y, d.z);
      }
    // The goalies last, so that a loose rok lying against one shows.
    for (int slot = kFirstGoalieSlot; slot <= kFirstGoalieSlot + 1 && at >= 0 && at < static_cast<int>(sizeof tail);
         ++slot)
      if (CGameObject* goalie = ObjectAt(slot)) {
        const CVector& g = goalie->GetPosition();
        at += std::snprintf(tail + at, sizeof tail - static_cast<size_t>(at), " goalie=%d:%.2f,%.2f,%.2f", slot, g.x,
                            g.y, g.z);
      }
  } else if (by >= 0) {
    std::snprintf(tail, sizeof tail, " by=%d", by);
  }
  // The extra space follows only a named event, so a frame line begins "match t=".
  host::Log("match %s%st=%u rok=%.2f,%.2f,%.2f holder=%d score=%d:%d%s", prefix, *prefix ? " " : "", currentTime,
            p.x, p.y, p.z, held ? held->slot : -1, blueScore, redScore, tail);
}
