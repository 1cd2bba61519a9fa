/*
 * Joins the program folder and a fixed subfolder into the plans path.
 */
#include "plans/AppFoldersStandIn.h"

#include "plans/PlanCompiler.h"

std::string AppPlansFolder() { return PlanProgramFolder() + "\\Data\\Plans"; }
