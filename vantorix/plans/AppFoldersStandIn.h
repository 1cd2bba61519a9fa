// Stand-in for the application object's plans folder until the application object
// holds its folders: the program folder (from the module file name), "\Data\Plans".
#pragma once

#include <string>

std::string AppPlansFolder();
