#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/run_program.h"

namespace testing_support {

const int kTimedOut = SIGALRM;
const int kKilled = SIGKILL;

std::string Lines(std::string text) {
  return text;
}

namespace {

// Opens a pseudo-terminal: master is the side that would type, slave the
// terminal a program sees. False, with nothing left open, where the system
// has none to give.
bool OpenPseudoTerminal(int& master, int& slave) {
  master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return false;
  const char* name =
      ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
  slave = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) ::close(master);
  return slave >= 0;
}

}  // namespace

bool TerminalAvailable() {
  int master, slave;
  if (!OpenPseudoTerminal(master, slave)) return false;
  ::close(master);
  ::close(slave);
  return true;
}

TStreamsResult RunWithStreams(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& folder, const TStreamsRun& run) {
  int in[2] = {-1, -1}, err[2], out[2] = {-1, -1};
  if ((run.StdinIsTerminal || run.StdoutIsTerminal) && !TerminalAvailable()) {
    TStreamsResult none;
    none.NoTerminal = true;
    return none;
  }
  if (::pipe(err) != 0) return {};
  if (run.StdinIsTerminal ? !OpenPseudoTerminal(in[1], in[0]) : ::pipe(in) != 0) return {};
  if (run.StdoutIsTerminal ? !OpenPseudoTerminal(out[0], out[1]) : ::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(run.StdoutFd >= 0 ? run.StdoutFd : out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    // The harness ignores SIGPIPE while it feeds standard input; the program
    // starts with the default, as from a shell.
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    if (run.User >= 0 && (::setgid(static_cast<gid_t>(run.User)) != 0 ||
                          ::setuid(static_cast<uid_t>(run.User)) != 0))
      ::_exit(126);
    ::alarm(kRunTimeLimitSeconds);
    // Under an emulator the program is its first parameter, and it sees
    // itself started by its path, as when it is started directly.
    const std::string emulator = kProgramEmulator;
    std::vector<char*> argv;
    if (!emulator.empty()) argv.push_back(const_cast<char*>(emulator.c_str()));
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The typing side of a terminal stays open until the program has ended, so
  // that it never sees the terminal hang up.
  const int typist = run.StdinIsTerminal ? in[1] : -1;
  if (run.StdinIsTerminal) in[1] = -1;
  std::thread feeder([fd = in[1], text = run.Stdin] {
    if (fd < 0) return;
    ::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  std::thread killer;
  if (run.KillAfterMs >= 0)
    killer = std::thread([pid, ms = run.KillAfterMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      ::kill(pid, SIGKILL);
    });
  TStreamsResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.Stdout, &result.Stderr};
  int open = 2;
  while (open > 0 && ::poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // A pseudo-terminal reports EIO once its other side is closed.
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // The kill must land before the program is reaped, never on a reused pid.
  if (killer.joinable()) killer.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  feeder.join();
  if (typist >= 0) ::close(typist);
  if (WIFEXITED(status)) result.ExitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  return result;
}

}  // namespace testing_support
