#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Starting the programs under test: a POSIX runner (fork and exec,
// run_program_posix.cpp) and a Windows one (CreateProcessW,
// run_program_win32.cpp) behind one interface.
namespace testing_support {

struct TRunResult {
  int ExitStatus = -1;  // -1 when the program did not exit normally
  int Signal = 0;       // the signal that ended it, if one did (kTimedOut: it ran too long)
  std::string Stderr;
};

// The emulator that a cross build for another Linux runs its tests and
// programs under (qemu-user, tests/CMakeLists.txt), or empty. The POSIX
// runner starts each program through it.
#ifdef KELVANE_PROGRAM_EMULATOR
inline constexpr const char* kProgramEmulator = KELVANE_PROGRAM_EMULATOR;
#else
inline constexpr const char* kProgramEmulator = "";
#endif

// A run taking longer than this is ended, so that a hang fails its test
// instead of blocking the suite.
constexpr unsigned kRunTimeLimitSeconds = 20;

// True when a run can be given a terminal (a pseudo-terminal on POSIX, a
// console on Windows); false where the system has none to give (a minimal
// root without /dev/pts, or Wine without a terminal to show a console on).
bool TerminalAvailable();

struct TStreamsRun {
  std::string Stdin;              // fed to standard input, which then ends
  bool StdinIsTerminal = false;   // standard input a terminal instead, where nobody types
  bool StdoutIsTerminal = false;  // standard output a terminal
  int User = -1;                  // run as this user (and group) when >= 0 (POSIX only)
  int KillAfterMs = -1;           // kill the program this long after its start
  int StdoutFd = -1;              // standard output is this descriptor, not collected (POSIX only)
};

struct TStreamsResult {
  int ExitStatus = -1;  // -1 when the program did not exit normally, or could not start
  int Signal = 0;
  std::string Stdout, Stderr;
  // A terminal was asked for and none could be had (see TerminalAvailable);
  // the program was not started.
  bool NoTerminal = false;
};

// The signal a run that took too long was ended with (SIGALRM on POSIX).
extern const int kTimedOut;
// The signal a killed run ends with (SIGKILL on POSIX; on Windows the
// runner's TerminateProcess).
extern const int kKilled;

// Runs program with args in folder, with its standard input fed from run.Stdin
// and its standard output and error collected. A run the platform cannot
// make (another user on Windows) gives ExitStatus -1 and Signal 0.
TStreamsResult RunWithStreams(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& folder, const TStreamsRun& run = {});

// Runs program with args (argv[1] ...) in folder and collects its standard
// error; standard input is empty.
inline TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& folder) {
  const TStreamsResult r = RunWithStreams(program, args, folder);
  return {r.ExitStatus, r.Signal, r.Stderr};
}

// Text the programs wrote, with the CRLF line ends of Windows made LF.
std::string Lines(std::string text);

}  // namespace testing_support
