// Windows paths on a Linux file system: drive letters map to folders, and every
// component is matched without regard to case. Nothing resolves outside a drive's
// folder: ".." stops at the drive's root.
#pragma once

#include <string>
#include <vector>

#include "host/wintypes.h"

namespace host {

struct Drive {
  char letter;  // upper case
  std::string root;
  UINT type;
  std::string label;
};

struct WinPath {
  char drive = 'C';
  std::vector<std::string> parts;  // components below the root, "." and ".." gone
  std::string Text() const;        // "C:\A\B"
};

// Parses a Windows path against the current directory. False for a path the host
// cannot place (a UNC name, an unmapped drive, an empty name).
bool ParseWinPath(const std::string& path, WinPath& out);

// The host path of a Windows path; each existing component is found case-blind and
// a missing one is kept as written. Empty when the path cannot be placed.
std::string ResolvePath(const std::string& path);
std::string ResolveWinPath(const WinPath& path);

const Drive* FindDrive(char letter);
const std::vector<Drive>& Drives();

// Matches a file name against a pattern with * and ?, without regard to case.
bool WildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace host
