// A copy of the program and its data folder, for a run that changes the sample set or
// writes into it: the sample set itself stays as built.
#pragma once

#include <filesystem>
#include <string>

#include "host/testing.h"

inline std::filesystem::path ProgramCopy(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path folder = host::test::TempDir(name);
  fs::copy_file(DX_PROGRAM_EXE, folder / fs::path(DX_PROGRAM_EXE).filename(), fs::copy_options::overwrite_existing);
  fs::copy(fs::path(DX_PROGRAM_DIR) / "Data", folder / "Data",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return folder;
}

// The program file of such a copy.
inline std::filesystem::path ProgramIn(const std::filesystem::path& folder) {
  return folder / std::filesystem::path(DX_PROGRAM_EXE).filename();
}
