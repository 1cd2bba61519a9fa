// The program's real entry: sets the platform up for the program's folder and calls
// its WinMain, then ends the process as Windows does when WinMain returns.
#include <unistd.h>

#include <climits>
#include <string>

#include "host/host.h"
#include "host/resources.h"
#include "host/winbase.h"
#include "host/winmain.h"
#include "host/winuser.h"

static std::string ExecutablePath(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  return argv0 ? argv0 : "program";
}

int main(int argc, char** argv) {
#ifdef DX_COVERAGE
  // The reach report counts what the programs run: a test process sends its own
  // counters aside through GCOV_PREFIX, and the programs it starts write theirs home.
  ::unsetenv("GCOV_PREFIX");
#endif
  std::string exe = ExecutablePath(argc > 0 ? argv[0] : nullptr);
  size_t slash = exe.rfind('/');
  std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
  std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
  std::string cmdLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) cmdLine += ' ';
    std::string a = argv[i];
    cmdLine += a.find(' ') == std::string::npos ? a : "\"" + a + "\"";
  }
  std::string progDir = host::Setting("PROGRAM_DIR");
  host::Start(host::StartOptions{progDir.empty() ? dir : progDir, name, cmdLine});
  int code = WinMain(host::ProgramInstance(), nullptr, const_cast<LPSTR>(cmdLine.c_str()), SW_SHOWNORMAL);
  ExitProcess(static_cast<UINT>(code));
}
