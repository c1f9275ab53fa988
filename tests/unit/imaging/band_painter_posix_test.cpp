// A picture's pieces are written by two threads in turn; a write that the
// system answers with a signal (past the file-size limit) ends the run by
// that signal, its scratch file removed, whichever thread wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "base/output/output_file.h"
#include "imaging/band_painter.h"
#include "support/files_after.h"
#include "support/map_bytes.h"

namespace {

using testing_support::Entries;
using testing_support::TScratchDir;

class TFlatPainter : public imaging::TBandPainter {
 public:
  explicit TFlatPainter(std::size_t rowSize) : FRowSize(rowSize) {}
  void PaintRows(const imaging::TRowWindow& window) const override {
    for (int y = window.Top; y < window.Bottom; ++y) std::memset(window.Row(y), y & 0xFF, FRowSize);
  }

 private:
  const std::size_t FRowSize;
};

TEST(BandSharingSignals, AWritePastTheFileSizeLimitEndsTheRunWhicheverThreadWrote) {
  constexpr int kHeight = 16 * 40;
  constexpr std::size_t kRowSize = 4096;  // pieces of 16 bands: 24 to 39, 8 to 23, 0 to 7
  constexpr std::size_t kPiece = 16 * 16 * kRowSize;
  // Inside the first piece (this thread's), the second (the worker's), the
  // third (this thread's again).
  for (const std::size_t limit : {kPiece / 2, kPiece + kPiece / 2, 2 * kPiece + 1000}) {
    SCOPED_TRACE(limit);
    TScratchDir dir;
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A picture that never ends is killed by SIGALRM instead, which the
      // parent reports as the wrong signal rather than waiting for ever.
      ::alarm(30);
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit fileSize{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &fileSize);
      // A named scratch file, which the signal must not leave behind.
      base::SetUnnamedFilesForTesting(false);
      base::TOutputFile file(dir / "out.bmp");
      const TFlatPainter painter(kRowSize);
      try {
        imaging::WritePaintedBottomUp(
            painter, kHeight, kRowSize,
            [&](const std::uint8_t* data, std::size_t size) { file.Write(data, size); });
      } catch (...) {
        ::_exit(3);  // the write failed instead
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
        << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : "");
    EXPECT_TRUE(Entries(dir.Path()).empty());
  }
}

}  // namespace
