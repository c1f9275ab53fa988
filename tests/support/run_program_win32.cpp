// The runner on Windows: CreateProcessW with pipes for the three standard
// streams, a thread feeding standard input and one draining each output.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "base/rtl/wide_text_win32.h"
#include "support/run_program.h"

namespace testing_support {
namespace {

using base::Widen;

// One argument quoted so that CommandLineToArgvW gives it back unchanged:
// backslashes double only before a quote, quotes are escaped.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// Reads from until every writer has closed it; once the program has ended
// (ended is set), for at most a second more. A killed program's console host
// may keep the program's handles, and so the pipe, open for long after.
void Drain(HANDLE from, std::string& to, const std::atomic<bool>& ended) {
  char buffer[65536];
  int idle = 0;
  for (;;) {
    DWORD available = 0;
    if (!::PeekNamedPipe(from, nullptr, 0, nullptr, &available, nullptr)) break;  // closed
    if (available == 0) {
      if (ended && ++idle > 200) break;
      ::Sleep(5);
      continue;
    }
    idle = 0;
    DWORD n = 0;
    if (!::ReadFile(from, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) || n == 0)
      break;
    to.append(buffer, n);
  }
}

}  // namespace

const int kTimedOut = 14;
const int kKilled = 9;

std::string Lines(std::string text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

// A console of its own is shown only where Wine has a terminal to show it
// on; the runner gives none (see the Windows section of docs/building.md).
bool TerminalAvailable() {
  return false;
}

TStreamsResult RunWithStreams(const std::string& program, const std::vector<std::string>& args,
                              const std::filesystem::path& folder, const TStreamsRun& run) {
  TStreamsResult result;
  if (run.StdinIsTerminal || run.StdoutIsTerminal) {
    result.NoTerminal = true;
    return result;
  }
  if (run.User >= 0 || run.StdoutFd >= 0) return result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!::CreatePipe(&inRead, &inWrite, &inherit, 0)) return result;
  ::CreatePipe(&outRead, &outWrite, &inherit, 0);
  ::CreatePipe(&errRead, &errWrite, &inherit, 0);
  // The test's own ends stay with the test.
  for (HANDLE own : {inWrite, outRead, errRead})
    ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);

  std::wstring line;
  AppendQuoted(line, Widen(program));
  for (const std::string& a : args) {
    line += L' ';
    AppendQuoted(line, Widen(a));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const std::wstring wideProgram = Widen(program), wideFolder = folder.wstring();
  // No console for the program, as a caller without one would start it.
  // (CREATE_NO_WINDOW gives it a hidden one, whose host Wine leaves running,
  // holding the test's own output open, when the program is killed.)
  const BOOL started =
      ::CreateProcessW(wideProgram.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       nullptr, wideFolder.c_str(), &startup, &process);
  for (HANDLE theirs : {inRead, outWrite, errWrite}) ::CloseHandle(theirs);
  if (!started) {
    for (HANDLE own : {inWrite, outRead, errRead}) ::CloseHandle(own);
    return result;
  }
  std::thread feeder([inWrite, text = run.Stdin] {
    std::size_t done = 0;
    while (done < text.size()) {
      DWORD n = 0;
      if (!::WriteFile(inWrite, text.data() + done, static_cast<DWORD>(text.size() - done), &n,
                       nullptr) ||
          n == 0)
        break;
      done += n;
    }
    ::CloseHandle(inWrite);
  });
  std::atomic<bool> ended = false;
  std::thread out([outRead, &result, &ended] { Drain(outRead, result.Stdout, ended); });
  std::thread err([errRead, &result, &ended] { Drain(errRead, result.Stderr, ended); });
  const DWORD limit =
      run.KillAfterMs >= 0 ? static_cast<DWORD>(run.KillAfterMs) : kRunTimeLimitSeconds * 1000;
  if (::WaitForSingleObject(process.hProcess, limit) == WAIT_TIMEOUT) {
    // Wine may take a while to end a program killed while it starts.
    ::TerminateProcess(process.hProcess, 255);
    for (int tries = 0; tries < 10 && ::WaitForSingleObject(process.hProcess, 1000) == WAIT_TIMEOUT;
         ++tries)
      ::TerminateProcess(process.hProcess, 255);
    result.Signal = run.KillAfterMs >= 0 ? kKilled : kTimedOut;
  }
  ended = true;
  out.join();
  err.join();
  feeder.join();
  DWORD status = 0;
  if (result.Signal == 0 && ::GetExitCodeProcess(process.hProcess, &status))
    result.ExitStatus = static_cast<int>(status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  for (HANDLE own : {outRead, errRead}) ::CloseHandle(own);
  // Standard error carries only text: its line ends are made LF here, so
  // that a test compares it as on POSIX. Standard output may be a picture.
  result.Stderr = Lines(result.Stderr);
  return result;
}

}  // namespace testing_support
