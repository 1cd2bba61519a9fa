#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/testing.h"

namespace host::test {

std::string TempDir(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::filesystem::path p = std::filesystem::path(base && *base ? base : "/tmp") /
                            ("dxset-test-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

static std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutSeconds) {
  static int runs = 0;
  std::string dir = TempDir("run" + std::to_string(++runs));
  std::string errPath = dir + "/stderr.txt", logPath = dir + "/host.log";
  RunResult result;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("HOST_BACKEND", "headless", 1);
    ::setenv("HOST_LOG", logPath.c_str(), 1);
    ::setenv("HOST_ATOM_DIR", (dir + "/atoms").c_str(), 1);
    for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.stderrText = ReadAll(errPath);
  std::istringstream log(ReadAll(logPath));
  for (std::string line; std::getline(log, line);) result.log.push_back(line);
  return result;
}

}  // namespace host::test
