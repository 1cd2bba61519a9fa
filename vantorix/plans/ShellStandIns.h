// Stand-ins for the shell services the plan code needs until the shell's own
// application object, error boxes and disk file are in the tree: AppPrintf, the
// plans folder of the application object, the program folder and a disk file with
// the shell's open modes. Replace each with the shell's one when it lands.
#pragma once

#include <string>

// Formats a text and shows it in the program's error box, then goes on.
void AppPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The folder of the running program file, from its module file name up to the last
// backslash (no backslash at the end): "C:" for "C:\vantorix.exe".
std::string PlanProgramFolder();

// The application object's plans folder: the program folder, "\Data\Plans".
std::string AppPlansFolder();

// A binary file on the run time's low-level handle calls. Modes: 1 read, 2 write
// (create, truncate).
class PlanDiskFile {
 public:
  PlanDiskFile() = default;
  PlanDiskFile(const PlanDiskFile&) = delete;
  PlanDiskFile& operator=(const PlanDiskFile&) = delete;
  ~PlanDiskFile();

  bool Open(const char* path, int mode);
  int Read(void* buffer, int count);
  int Write(const void* buffer, int count);
  long Length();
  bool Close();

 private:
  int handle = -1;
};
