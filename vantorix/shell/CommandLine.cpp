// The switches of the command line and the data folders below the program's folder.
#include <cstring>
#include <string>

#include "shell/Application.h"
#include "shell/Startup.h"

int fullScreen = 1;
int emulationOnly = 0;
int noDirect3D = 1;
int emulatedCapsOnly = 0;
int developerKeys = 0;
int noSound = 0;
int textureMapping = 0;

namespace {
bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n' || c == 'x'; }

const char* SkipSeparators(const char* p) {
  while (*p && IsSeparator(*p)) p = CharNext(p);
  return p;
}
}  // namespace

// Each switch needs its own dash, and the first text without one ends the scan. For "game.exe -w
// -s" both switches are taken; for "game.exe -ws" only w is, because the s that follows is no
// dash.
void ParseCommandLine(const char* cmdLine) {
  if (!cmdLine) return;
  // The program's own name comes first; the switches follow its first blank.
  const char* p = std::strchr(cmdLine, ' ');
  if (!p) return;
  for (p = SkipSeparators(p); *p == '-'; p = SkipSeparators(p)) {
    p = CharNext(p);
    switch (*p) {
      case 'd': emulatedCapsOnly = 1; break;
      case 'e': emulationOnly = 1; break;
      case 'f': fullScreen = 1; break;
      case 'k': developerKeys = 1; break;
      case 's': noSound = 1; break;
      case 'w': fullScreen = 0; break;
      case 'x': noDirect3D = 0; break;
      // An unknown letter, or a dash at the very end, stops the scan; the switches read before it
      // stay in force.
      default: return;
    }
    p = CharNext(p);
  }
}

// Keeps the last backslash, so "C:\Games\vantorix.exe" gives "C:\Games\" and names can be appended
// directly. A path without a backslash gives an empty text.
std::string ProgramFolder(HINSTANCE instance) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileName(instance, path, MAX_PATH);
  // A path that is too long returns MAX_PATH, which as an index would lie one past the array.
  if (n >= MAX_PATH) n = MAX_PATH - 1;
  path[n] = 0;
  char* slash = std::strrchr(path, '\\');
  if (slash)
    slash[1] = 0;
  else
    path[0] = 0;
  return path;
}

void SetDataFolders(HINSTANCE instance) {
  theApp.instance = instance;
  theApp.title = theApp.strings.Load(instance, kStringTitle);
  // The data folder must be set before the lines below, and before SelectModelFolder, because they
  // all build on it.
  theApp.dataFolder = CRefString(ProgramFolder(instance).c_str()) + "Data\\";
  theApp.bitmapsFolder = theApp.dataFolder + "assets8";
  theApp.animDataFolder = theApp.dataFolder + "AnimData";
  SelectModelFolder(textureMapping);
  theApp.plansFolder = theApp.dataFolder + "Plans";
  theApp.soundsFolder = theApp.dataFolder + "Sounds";
  theApp.texturesFolder = theApp.dataFolder + "Textures";
}

void SelectModelFolder(int textureMappingOn) {
  theApp.modelsFolder = theApp.dataFolder + (textureMappingOn ? "Models\\Mdltxt" : "Models\\Mdlshd");
}
