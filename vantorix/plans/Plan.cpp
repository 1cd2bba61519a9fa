// Decoding, instantiation, behaviour changes, re-arming and reset of a plan.
#include "plans/Plan.h"

#include <string>

#include "plans/Behavior.h"
#include "plans/IDTable.h"
#include "plans/Interactor.h"
#include "world/GameObject.h"
#include "world/Process.h"

namespace {
// Turns a plan's flat words into instruction trees, and those trees into linked behaviours and
// interactors taken from pools. Decoding comes first and may throw a std::string; Instantiate then
// walks the top-level instructions and can be repeated without decoding again. It does not give
// back what an earlier run made, so Reset has to come between two runs. ChangeToBehavior and
// TickTimeout work on the chain while the plan is current.
const char* const kTopLevel = "ERROR: No Instruction returned from DecodeArg at Top Level\n";

// Recognises a SET_INTERACTOR_PARAM whose first argument is the literal 0; such instructions
// decide the size of namedInteractors.
bool IsNamingParam(const Instruction& in) {
  return in.opcode == SET_INTERACTOR_PARAM && in.ArgumentCells() > 0 &&
         in.arguments[0].kind == PlanCell::Kind::Literal && in.arguments[0].value == 0;
}

void ReleaseList(Interactor*& list) {
  while (Interactor* interactor = list) {
    // The list moves on before the release, so the released interactor is not read again and the
    // caller's pointer ends as null.
    list = interactor->next;
    interactor->Release();
  }
}
}  // namespace

const PlanWords& DefaultMinimalPlanWords() {
  // The count 2 covers class 6 and the name, a string of one character per word closed by 0;
  // Instantiate insists on both.
  static const PlanWords words = {PLAN_INSTRUCTION, DECLARE_BEHAVIOR, 2, 6, PLAN_STRING, 'x', 0,
                                  PLAN_INSTRUCTION, END_PLAN};
  return words;
}

Plan::Plan() = default;

Plan::~Plan() {
  // An owner going away takes its chain and behaviours with it; only the plan's
  // own interactors and behaviours go back to their pools here.
  if (owner && (firstBehavior || globalCollisionInteractors || globalMessageInteractors)) Reset();
}

std::unique_ptr<Instruction> Plan::DecodeInstruction(const PlanWords& words, size_t& position, int depth) {
  // position is at the opcode word.
  if (depth > kPlanNestingLimit || position >= words.size()) throw std::string(kTopLevel);
  auto in = std::make_unique<Instruction>();
  in->opcode = words[position++];
  // END_PLAN has no count word, so it must leave before one is read.
  if (in->opcode == END_PLAN) return in;
  if (position >= words.size()) throw std::string(kTopLevel);
  in->count = static_cast<int16_t>(words[position++] & 0xFFFF);
  const int cells = in->ArgumentCells();
  // More arguments than words left cannot be a plan.
  if (static_cast<size_t>(cells) > words.size() - position) throw std::string(kTopLevel);
  // The check above bounds this allocation by the words really there, as each argument takes at
  // least one.
  if (cells > 0) in->arguments = std::make_unique<PlanCell[]>(static_cast<size_t>(cells));
  bool planName = false;
  bool counted = false;
  for (int k = 0; k < cells; ++k) {
    // Set anew for each argument, so every string directly in a CHANGE_OF_PLAN is looked up as a
    // plan name.
    if (in->opcode == CHANGE_OF_PLAN) planName = true;
    // The test reads argument 0, so it has to wait until that is decoded; counted keeps an
    // instruction with many arguments from adding more than one.
    if (!counted && k > 0 && IsNamingParam(*in)) {
      ++namedInteractorCount;
      counted = true;
    }
    DecodeArg(words, position, in->arguments[k], planName, depth + 1);
  }
  return in;
}

void Plan::DecodeArg(const PlanWords& words, size_t& position, PlanCell& result, bool& planName, int depth) {
  if (position >= words.size()) throw std::string(kTopLevel);
  const uint32_t word = words[position];
  if (word == PLAN_INSTRUCTION) {
    ++position;
    result.kind = PlanCell::Kind::SubInstruction;
    result.instruction = DecodeInstruction(words, position, depth);
    return;
  }
  if (word == PLAN_STRING) {
    ++position;
    std::string text;
    while (position < words.size() && words[position] != 0) text += static_cast<char>(words[position++] & 0xFF);
    // The words ran out before the closing 0.
    if (position >= words.size()) throw std::string(kTopLevel);
    ++position;
    if (planName) {
      planName = false;
      result.kind = PlanCell::Kind::PlanIndex;
      // The name becomes an index while decoding, so the owner must be set and know the plan by
      // then. Without an owner the value is -1, stored as 0xFFFFFFFF.
      result.value = static_cast<uint32_t>(owner ? owner->FindPlan(text.c_str()) : -1);
      return;
    }
    result.kind = PlanCell::Kind::String;
    result.text = std::make_unique<char[]>(text.size() + 1);
    text.copy(result.text.get(), text.size());
    result.text[text.size()] = 0;
    return;
  }
  planName = false;
  ++position;
  result.kind = PlanCell::Kind::Literal;
  result.value = word;
  // A tagged literal goes to the evaluator numbered in its low 16 bits, which may rewrite the
  // result. The position has already moved on, hence the -1 to point at this word.
  if ((word >> 16) == INDIRECT_TAG) IDTable.CallDecodeEvaluator(static_cast<int>(word & 0xFFFF), this, &words[position - 1], &result);
}

std::unique_ptr<InstructionArray> Plan::DecodeWords(const PlanWords& words) {
  // Cleared first because DecodeInstruction adds to it at every depth; the table is sized from the
  // total at the end.
  namedInteractorCount = 0;
  namedInteractors.clear();
  auto array = std::make_unique<InstructionArray>();
  array->reserve(500);
  size_t position = 0;
  for (;;) {
    if (position >= words.size() || words[position] != PLAN_INSTRUCTION) throw std::string(kTopLevel);
    ++position;
    array->push_back(DecodeInstruction(words, position, 0));
    if (array->back()->opcode == END_PLAN) break;
  }
  array->shrink_to_fit();
  namedInteractors.assign(static_cast<size_t>(namedInteractorCount), nullptr);
  return array;
}

bool Plan::SetFromWords(const PlanWords& words) {
  // Decoded into a local first, so a throw leaves the old instructions and cursor in place, though
  // the table of named interactors is already emptied.
  std::unique_ptr<InstructionArray> array = DecodeWords(words);
  if (!array) return false;
  instructions = std::move(array);
  cursor = 0;
  return true;
}

void Plan::SetInstructions(CGameObject* newOwner, std::unique_ptr<InstructionArray> array) {
  owner = newOwner;
  instructions = std::move(array);
  cursor = 0;
}

void Plan::LoadDefault() { SetFromWords(DefaultMinimalPlanWords()); }

Plan* Plan::Instantiate() {
  if (!instructions || instructions->empty()) return nullptr;
  // The three tails live across the whole walk, so interactors and behaviours from later
  // instructions are appended in the plan's order.
  Interactor* lastCollision = nullptr;
  Interactor* lastMessage = nullptr;
  Behavior* lastBehavior = nullptr;
  int16_t globalCount = 0;
  int16_t behaviorCount = 0;
  localReals.clear();
  for (cursor = 0; cursor < instructions->size(); ++cursor) {
    const Instruction& in = *(*instructions)[cursor];
    if (in.opcode == END_PLAN) break;
    switch (OpcodeClass(in.opcode)) {
      case 0x1B:
        for (int k = 0; k < in.ArgumentCells(); ++k) {
          const PlanCell& cell = in.arguments[k];
          const uint32_t cls = cell.IsInstruction() ? OpcodeClass(cell.instruction->opcode) : 0;
          if (cls == 3) {
            lastCollision = NewCollInteractor(owner, *cell.instruction, nullptr, lastCollision);
            // Only collision interactors are numbered, from 0 upwards; message interactors get a
            // scope but no number.
            lastCollision->number = globalCount++;
            lastCollision->SetScope(static_cast<int32_t>(OpcodeSub(cell.instruction->opcode)));
          } else if (cls == 5) {
            lastMessage = NewMsgInteractor(owner, *cell.instruction, nullptr, lastMessage);
            lastMessage->SetScope(static_cast<int32_t>(OpcodeSub(cell.instruction->opcode)));
          } else {
            throw std::string("Invalid Instruction object in global interactor setup\n");
          }
        }
        break;
      case 0x16:
        if (in.opcode == DECLARE_LOCAL_REALS) localReals.assign(static_cast<size_t>(in.ArgumentCells()), 0.0f);
        break;
      case 7: {
        if (in.opcode != DECLARE_BEHAVIOR) throw std::string("Expected a Behavior Declaration\n");
        // With no arguments the value is the largest there is, which fails the range test below.
        const uint32_t cls = in.ArgumentCells() > 0 ? in.arguments[0].value : ~0u;
        if (cls >= static_cast<uint32_t>(kBehaviorClasses) || !BehaviorPools[cls] || in.ArgumentCells() < 2)
          throw std::string("Invalid Behavior class in Plan Instantiation\n");
        Behavior* behavior = BehaviorPools[cls]->Acquire();
        behavior->temporary = 0;
        // Linked before set-up, so a failing set-up still goes back with the plan.
        if (lastBehavior)
          lastBehavior->next = behavior;
        else
          firstBehavior = behavior;
        lastBehavior = behavior;
        behavior->owner = owner;
        behavior->Setup(owner, in);
        // Numbering goes on from the global count so far, so a plan's global interactors belong
        // before its behaviours. After two globals, numbered 0 and 1, a behaviour starts at 2, as
        // GetInteractor expects.
        behavior->NumberInteractors(globalCount);
        behavior->SetInteractorState(0);
        if (in.arguments[1].IsString()) behavior->name = in.arguments[1].text.get();
        behavior->index = behaviorCount++;
        break;
      }
      default:
        throw std::string("Invalid Instruction in Plan Instantiation\n\n");
    }
  }
  if (lastBehavior) lastBehavior->next = nullptr;
  currentIndex = previousIndex = 0;
  cursor = 0;
  globalInteractorCount = globalCount;
  currentBehavior = firstBehavior;
  // TickTimeout tests the value before lowering it, so the global collision interactors are armed
  // on the eleventh tick.
  rearmCountdown = 10;
  return this;
}

int Plan::BehaviorCount() const {
  int n = 0;
  for (Behavior* b = firstBehavior; b; b = b->next) ++n;
  return n;
}

void Plan::ChangeToBehavior(uint32_t n) {
  // A plan of global interactors only has nothing to change to.
  if (!firstBehavior) return;
  // The stored index is a signed 16-bit number; the cast keeps it from being sign-extended into a
  // huge one.
  if (n == PREVIOUS_BEH) n = static_cast<uint16_t>(previousIndex);
  cursor = 0;
  // A temporary behaviour is not remembered, so PREVIOUS_BEH leads back to the last lasting one.
  if (currentBehavior && !currentBehavior->temporary) previousIndex = currentIndex;
  currentIndex = static_cast<int16_t>(n);
  if (currentBehavior) currentBehavior->SetInteractorState(0);
  // Indices wrap round: with three behaviours, 4 selects the second. The count cannot be 0 here
  // because of the first test.
  const uint32_t steps = n % static_cast<uint32_t>(BehaviorCount());
  Behavior* b = firstBehavior;
  for (uint32_t i = 0; i < steps; ++i) b = b->next;
  currentBehavior = b;
  b->BuildAgenda();
  b->Start();
  // A behaviour without interactors has none to wait for, so it is started and passed over at
  // once, until one has some or the chain ends.
  while (!currentBehavior->collisionInteractors && !currentBehavior->messageInteractors && currentBehavior->next) {
    currentBehavior = currentBehavior->next;
    currentBehavior->BuildAgenda();
    currentBehavior->Start();
  }
}

Behavior* Plan::GetBehavior(uint32_t n) {
  if (n == PREVIOUS_BEH) n = static_cast<uint16_t>(previousIndex);
  Behavior* b = firstBehavior;
  // Unlike ChangeToBehavior this does not wrap; an index past the end gives null.
  for (uint32_t i = 0; b && i < n; ++i) b = b->next;
  return b;
}

Interactor* Plan::GetInteractor(int number) {
  Interactor* i = nullptr;
  int at = 0;
  if (number < globalInteractorCount) {
    i = globalCollisionInteractors;
  } else {
    i = currentBehavior ? currentBehavior->collisionInteractors : nullptr;
    // The walk starts at the number of the behaviour's first interactor: with two globals, number
    // 3 is one step on, the second in the current behaviour.
    at = globalInteractorCount;
  }
  for (; i && at < number; ++at) i = i->next;
  return number >= 0 ? i : nullptr;
}

void Plan::TickTimeout() {
  int16_t taken = rearmCountdown;
  rearmCountdown = static_cast<int16_t>(taken - 1);
  if (taken == 0)
    for (Interactor* i = globalCollisionInteractors; i; i = i->next) i->SetState(1);
  if (currentBehavior) currentBehavior->TickTimeout();
}

void Plan::Reset() {
  localReals.clear();
  ReleaseList(globalCollisionInteractors);
  ReleaseList(globalMessageInteractors);
  // The interactors they point to have just been released. The table keeps its size, which comes
  // from decoding.
  for (Interactor*& named : namedInteractors) named = nullptr;
  if (owner) {
    CProcess* p = owner->GetProcessChain();
    // The chain is taken off the owner before any process is released, so the owner never leads to
    // one already given back.
    owner->SetProcessChain(nullptr);
    while (p) {
      // Read before the release, after which the process belongs to its pool again.
      CProcess* after = p->next;
      p->next = nullptr;
      p->Release();
      p = after;
    }
    owner->ClearMessageInteractors();
  }
  if (firstBehavior) firstBehavior->Reset();
  // The instructions stay, so the plan can be instantiated again.
  firstBehavior = currentBehavior = nullptr;
}
