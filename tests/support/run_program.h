#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testing_support {

struct TRunResult {
  int ExitStatus = -1;  // -1 when the program did not exit normally
  int Signal = 0;       // the signal that ended it, if one did (SIGALRM: it ran too long)
  std::string Stderr;
};

// A run taking longer than this is ended, so that a hang fails its test
// instead of blocking the suite.
constexpr unsigned kRunTimeLimitSeconds = 20;

// Runs program with args (argv[1] ...) in folder and collects its standard
// error; standard input is empty.
inline TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& folder) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    // The alarm survives the exec; its default action ends the program.
    ::alarm(kRunTimeLimitSeconds);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  TRunResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.Stderr.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.ExitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  return result;
}

}  // namespace testing_support
