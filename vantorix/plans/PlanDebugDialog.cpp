/*
 * Runs a dialog for inspecting and steering the plans of game objects. Four lists depend on each
 * other in the order models, plans, behaviours, messages, and a change in one refills those after
 * it. The buttons compile plan source to its binary file, load that file into the object, switch
 * the running plan to a behaviour, or post a message. The lists and buttons share one
 * PlanCompiler, kept in the dialog's user slot, whose symbols are loaded once at the start. After
 * a successful start the dialog owns it and deletes it on closing.
 */
#include "plans/PlanDebugDialog.h"

#include <cstring>
#include <memory>
#include <string>

#include "plans/Behavior.h"
#include "plans/Plan.h"
#include "plans/PlanCompiler.h"
#include "shell/AppErrors.h"
#include "shell/GdiHelpers.h"
#include "world/GameObject.h"
#include "world/Sceneman.h"

namespace {

// Null until WM_INITDIALOG has stored the pointer and again after EndPlanDebug, which the dialog
// procedure tests before handling commands.
PlanCompiler* CompilerOf(HWND dialog) { return reinterpret_cast<PlanCompiler*>(GetWindowLong(dialog, DWL_USER)); }

LRESULT Send(HWND dialog, int combo, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessage(dialog, combo, message, wParam, lParam);
}

void Add(HWND dialog, int combo, const char* text) { Send(dialog, combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

// CB_GETCURSEL gives -1 when nothing is selected, so callers test for a negative index.
int Selection(HWND dialog, int combo) { return static_cast<int>(Send(dialog, combo, CB_GETCURSEL)); }

// The text of a list's selected entry; empty without a selection.
std::string SelectedText(HWND dialog, int combo) {
  int i = Selection(dialog, combo);
  if (i < 0) return std::string();
  LRESULT n = Send(dialog, combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
  if (n <= 0) return std::string();
  // The reported length leaves out the closing 0 that CB_GETLBTEXT also writes, hence the extra
  // character, which the resize below removes again.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  Send(dialog, combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The object chosen in Models, by the table slot its entry carries.
CGameObject* SelectedObject(HWND dialog) {
  int i = Selection(dialog, kPlanDebugModels);
  if (i < 0 || !theSceneman) return nullptr;
  return theSceneman->ObjectAt(static_cast<int>(Send(dialog, kPlanDebugModels, CB_GETITEMDATA, static_cast<WPARAM>(i))));
}

// The object's plan name at the Plans selection; empty past its plans.
std::string SelectedPlanName(HWND dialog, CGameObject* object) {
  // The list position serves as the plan index, which holds as long as Plans lists the names in
  // the order of planNames.
  int i = Selection(dialog, kPlanDebugPlans);
  if (!object || i < 0 || i >= object->planCount || i >= static_cast<int>(object->planNames.size())) return std::string();
  return object->planNames[static_cast<size_t>(i)];
}

void FillMessages(HWND dialog) {
  Send(dialog, kPlanDebugMessages, CB_RESETCONTENT);
  PlanCompiler* compiler = CompilerOf(dialog);
  auto addRow = [&](int row) {
    if (row < 0 || row >= PlanCompiler::kMessageRows) return;
    for (int i = 0; i < PlanCompiler::kMessagesPerRow && compiler->MessageName(row, i)[0]; ++i)
      Add(dialog, kPlanDebugMessages, compiler->MessageName(row, i));
  };
  addRow(0);  // the plan's global message interactors
  int behavior = Selection(dialog, kPlanDebugBehaviors);
  // Row 0 belongs to the whole plan, so the behaviour at list position 2 has its messages in row
  // 3.
  if (behavior >= 0) addRow(behavior + 1);
  Send(dialog, kPlanDebugMessages, CB_SETCURSEL, 0);
}

// Reads the selected plan's source again to get its declarations. Both lists are emptied first, so
// no early return leaves entries from another object or plan on show.
void FillBehaviors(HWND dialog) {
  Send(dialog, kPlanDebugBehaviors, CB_RESETCONTENT);
  Send(dialog, kPlanDebugMessages, CB_RESETCONTENT);
  CGameObject* object = SelectedObject(dialog);
  if (!object) return;
  PlanCompiler* compiler = CompilerOf(dialog);
  try {
    compiler->LoadTextPlan(static_cast<int16_t>(object->GetIndex()), SelectedPlanName(dialog, object).c_str());
    // Collecting declarations is enough to fill the lists; no words are compiled.
    compiler->CollectDeclarations();
  } catch (const std::string& text) {
    // The name tables would still hold the last plan's: the lists stay empty.
    AppPrintf(&theApp, "%s", text.c_str());
    return;
  }
  for (int i = 0; i < compiler->BehaviorCount(); ++i) Add(dialog, kPlanDebugBehaviors, compiler->BehaviorName(i));
  Plan* plan = object->currentPlan;
  // The selection comes from the object's running plan, whichever plan is chosen in Plans. It is
  // set before FillMessages, which reads it.
  if (plan && plan->currentBehavior && plan->currentBehavior->name)
    Send(dialog, kPlanDebugBehaviors, CB_SETCURSEL,
         static_cast<WPARAM>(object->FindBehavior(plan, plan->currentBehavior->name)));
  FillMessages(dialog);
}

void FillPlans(HWND dialog) {
  Send(dialog, kPlanDebugPlans, CB_RESETCONTENT);
  CGameObject* object = SelectedObject(dialog);
  if (!object) return;
  for (const std::string& name : object->planNames) {
    // Stopping at the first empty name keeps list positions equal to plan indexes; skipping it
    // would shift the later ones.
    if (name.empty()) break;
    Add(dialog, kPlanDebugPlans, name.c_str());
  }
  // Must come before FillBehaviors, which loads the source of the plan selected here.
  if (object->currentPlan)
    Send(dialog, kPlanDebugPlans, CB_SETCURSEL, static_cast<WPARAM>(object->FindPlan(object->currentPlan->name.c_str())));
  FillBehaviors(dialog);
}

bool FillModels(HWND dialog) {
  if (!GetDlgItem(dialog, kPlanDebugModels)) return false;
  for (int i = 0; theSceneman && i < theSceneman->activeCount; ++i) {
    CGameObject* object = theSceneman->activeList[static_cast<size_t>(i)];
    if (!object) continue;
    LRESULT at = Send(dialog, kPlanDebugModels, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(object->name.c_str()));
    // Null slots are left out and a sorted list may place an entry anywhere, so the position says
    // nothing about the object. The entry carries the object's index for SelectedObject to use.
    Send(dialog, kPlanDebugModels, CB_SETITEMDATA, static_cast<WPARAM>(at), object->GetIndex());
  }
  Send(dialog, kPlanDebugModels, CB_SETCURSEL, 0);
  return true;
}

// Decodes the compiled words first: only words that decode replace the running plan.
void LoadPlan(HWND dialog) {
  CGameObject* object = SelectedObject(dialog);
  int index = Selection(dialog, kPlanDebugPlans);
  if (!object || !object->plans || index < 0 || index >= object->planCount) return;
  PlanWords words = LoadBinaryPlan(SelectedPlanName(dialog, object).c_str());
  if (words.empty()) return;
  Plan& plan = object->plans[index];
  std::unique_ptr<InstructionArray> instructions;
  try {
    // A throw and an empty result are treated alike: the pointer stays null, one message is shown
    // and the running plan goes on untouched.
    instructions = plan.DecodeWords(words);
  } catch (const std::string&) {
  }
  if (!instructions) {
    AppPrintf(&theApp, "Cannot set and init this plan");
    return;
  }
  try {
    // The plan about to get new instructions may be the one now running, so the current plan is
    // reset and detached before the swap. An exception after that finds the old plan already
    // dropped.
    if (object->currentPlan) object->currentPlan->Reset();
    object->currentPlan = nullptr;
    plan.SetInstructions(object, std::move(instructions));
    object->SetPlan(static_cast<int16_t>(index));
    if (object->currentPlan) object->currentPlan->ChangeToBehavior(0);
  } catch (const std::string& text) {
    AppPrintf(&theApp, "%s", text.c_str());
    return;
  }
  AppPrintf(&theApp, "New plan successfully loaded");
}

// The steps throw on failure, so a plan with errors never reaches the write and its earlier binary
// file stays. Identifiers resolve through the symbols loaded when the dialog opened.
void CompileOne(PlanCompiler& compiler, int16_t owner, const std::string& name) {
  compiler.LoadTextPlan(owner, name.c_str());
  compiler.Compile();
  compiler.WriteBinaryPlan(name.c_str());
}

// Only writes the binary file. The object keeps its present instructions until LoadPlan reads that
// file.
void Compile(HWND dialog) {
  CGameObject* object = SelectedObject(dialog);
  if (!object) return;
  try {
    CompileOne(*CompilerOf(dialog), static_cast<int16_t>(object->GetIndex()), SelectedPlanName(dialog, object));
    AppPrintf(&theApp, "Compilation successful!");
  } catch (const std::string& text) {
    AppPrintf(&theApp, "%s", text.c_str());
  }
}

// Each plan that fails has its own report; the run goes on and ends as a success.
void CompileAll(HWND dialog) {
  for (int i = 0; theSceneman && i < theSceneman->activeCount; ++i) {
    CGameObject* object = theSceneman->activeList[static_cast<size_t>(i)];
    if (!object) continue;
    for (const std::string& name : object->planNames) {
      if (name.empty()) break;
      // The try sits inside the loop so that one bad plan does not stop the rest. A plan name used
      // by several objects is compiled again for each of them.
      try {
        CompileOne(*CompilerOf(dialog), static_cast<int16_t>(i), name);
      } catch (const std::string& text) {
        AppPrintf(&theApp, "%s", text.c_str());
      }
    }
  }
  AppPrintf(&theApp, "Compilation successful!");
}

void ProceedTo(HWND dialog) {
  CGameObject* object = SelectedObject(dialog);
  if (!object || !object->currentPlan) return;
  // The behaviour index comes from the plan chosen in the list and would mean a different
  // behaviour in another plan, so the names must agree first.
  if (SelectedText(dialog, kPlanDebugPlans) != object->currentPlan->name) {
    AppPrintf(&theApp, "This is not the Plan you think it is.  Press the Load Plan button.");
    return;
  }
  int behavior = Selection(dialog, kPlanDebugBehaviors);
  if (behavior < 0) return;
  try {
    object->currentPlan->ChangeToBehavior(static_cast<uint32_t>(behavior));
  } catch (const std::string& text) {
    AppPrintf(&theApp, "%s", text.c_str());
  }
}

void SendMessageToObject(HWND dialog) {
  CGameObject* object = SelectedObject(dialog);
  if (!object) return;
  std::string behavior = SelectedText(dialog, kPlanDebugBehaviors);
  std::string message = SelectedText(dialog, kPlanDebugMessages);
  Plan* plan = object->currentPlan;
  // A missing plan, behaviour or name counts as an empty string, which matches an empty selection
  // in Behaviors. The message can then still be posted to an object without a running behaviour.
  const char* current = plan && plan->currentBehavior && plan->currentBehavior->name ? plan->currentBehavior->name : "";
  if (behavior != current) {
    AppPrintf(&theApp, "This is not the Behavior you think.  Press the Load Plan and Proceed To buttons.");
    return;
  }
  // A name that is no symbol looks up as -1, which is no message.
  int32_t id = CompilerOf(dialog)->FindSymbol(message.c_str()).value;
  if (id >= 0) object->PostMessage(id, 0, kNoSender, 0);
}

void EndPlanDebug(HWND dialog) {
  delete CompilerOf(dialog);
  // EndDialog does not destroy the window at once. Clearing the slot makes later commands stop at
  // the null test instead of reaching the deleted compiler.
  SetWindowLong(dialog, DWL_USER, 0);
  EndDialog(dialog, 1);
}

}  // namespace

// The caller passes a PlanCompiler as the dialog parameter. A result of -1 from the dialog means
// that the caller must still free it; after a result of 1 it is gone.
INT_PTR CALLBACK PlanDebugDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CenterWindow(dialog, GetParent(dialog));
    SetWindowLong(dialog, DWL_USER, lParam);
    // Without its Models list the dialog ends at once and the compiler stays its caller's.
    if (!FillModels(dialog)) {
      SetWindowLong(dialog, DWL_USER, 0);
      EndDialog(dialog, -1);
      return 1;
    }
    // Must run before FillPlans, because loading the id files overwrites the text and name tables
    // that filling the lists sets up.
    CompilerOf(dialog)->LoadIDFiles();
    FillPlans(dialog);
    return 1;
  }
  if (message != WM_COMMAND || !CompilerOf(dialog)) return 0;
  const int id = LOWORD(wParam);
  const int notification = HIWORD(wParam);
  // Windows sends this for a choice by the user, not for CB_SETCURSEL. That is why the fill
  // functions call one another directly.
  if (notification == CBN_SELCHANGE) {
    switch (id) {
      case kPlanDebugModels: FillPlans(dialog); return 1;  // which empties Behaviors and Messages first
      case kPlanDebugPlans: FillBehaviors(dialog); return 1;
      case kPlanDebugBehaviors: FillMessages(dialog); return 1;
      default: break;
    }
  }
  // A button click arrives with notification code 0, so other notifications from the lists end
  // here.
  if (notification != 0) return 0;
  switch (id) {
    case IDOK:
    case IDCANCEL: EndPlanDebug(dialog); return 1;
    case kPlanDebugLoadPlan: LoadPlan(dialog); return 1;
    case kPlanDebugCompile: Compile(dialog); return 1;
    case kPlanDebugCompileAll: CompileAll(dialog); return 1;
    case kPlanDebugProceedTo: ProceedTo(dialog); return 1;
    case kPlanDebugSend: SendMessageToObject(dialog); return 1;
    default: return 0;
  }
}
