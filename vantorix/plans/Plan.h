// A game object's plan: its compiled words decoded into instruction trees once, then
// instantiated into behaviours and global interactors whenever it becomes the
// object's current plan, stepped each motion step, and reset when it is left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plans/PlanWords.h"

class Behavior;
class CGameObject;
class Interactor;

using InstructionArray = std::vector<std::unique_ptr<Instruction>>;

// How deep instructions may nest in a plan's words.
constexpr int kPlanNestingLimit = 64;

class Plan {
 public:
  Plan();
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;
  ~Plan();

  // Throws a text when the words hold anything but instructions at the top level or
  // end before END_PLAN.
  std::unique_ptr<InstructionArray> DecodeWords(const PlanWords& words);
  bool SetFromWords(const PlanWords& words);
  void SetInstructions(CGameObject* newOwner, std::unique_ptr<InstructionArray> array);
  // This plan, or null when it has no instructions.
  Plan* Instantiate();
  void Reset();
  void LoadDefault();
  void ChangeToBehavior(uint32_t index);
  Behavior* GetBehavior(uint32_t index);
  Interactor* GetInteractor(int number);
  void TickTimeout();
  // The number of behaviours instantiated.
  int BehaviorCount() const;

  CGameObject* owner = nullptr;
  std::string name;
  int16_t index = 0;
  std::unique_ptr<InstructionArray> instructions;
  size_t cursor = 0;
  Behavior* firstBehavior = nullptr;
  Behavior* currentBehavior = nullptr;
  int16_t currentIndex = 0, previousIndex = 0;
  Interactor* globalCollisionInteractors = nullptr;
  Interactor* globalMessageInteractors = nullptr;
  int16_t globalInteractorCount = 0;
  int16_t rearmCountdown = 0;
  std::vector<float> localReals;
  std::vector<Interactor*> namedInteractors;
  int16_t namedInteractorCount = 0;  // counted while decoding

 private:
  void DecodeArg(const PlanWords& words, size_t& position, PlanCell& result, bool& planName, int depth);
  std::unique_ptr<Instruction> DecodeInstruction(const PlanWords& words, size_t& position, int depth);
};

// The words of the default minimal plan: one SetInPlace behaviour named "x".
const PlanWords& DefaultMinimalPlanWords();
