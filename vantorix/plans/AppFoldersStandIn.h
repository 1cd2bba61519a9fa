// Stand-ins for the application object's folders until it holds them: the plans
// folder that the compiled plan reader uses, and the program folder that the plan
// compiler takes from the module file name.
#pragma once

#include <string>

// The folder of the running program file, from its module file name up to the last
// backslash (without it): "C:" for "C:\vantorix.exe".
std::string PlanProgramFolder();

// The application object's plans folder: the program folder, "\Data\Plans".
std::string AppPlansFolder();
