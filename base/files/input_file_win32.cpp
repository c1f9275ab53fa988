#include <windows.h>

#include <algorithm>
#include <utility>

#include "base/files/file_queries.h"
#include "base/files/input_file.h"
#include "base/process/standard_streams.h"
#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

HANDLE Win32(const TFileHandle& file) {
  return reinterpret_cast<HANDLE>(file.Get());
}

TNativeHandle Open(const std::string& path) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (IsStandardStream(path)) {
    // A handle of its own on standard input, read as bytes (the wide API
    // knows no text mode).
    const HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, ::GetStdHandle(STD_INPUT_HANDLE), process, &handle, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
      return kNoHandle;
  } else {
    // No sharing: while the map is open, no other program opens it.
    handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  return handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<TNativeHandle>(handle);
}

}  // namespace

// What a judging of a file to read holds on Windows: nothing beyond its path
// yet; the file is opened by its path.
struct TJudgedInput::TNative {};

TJudgedInput::TJudgedInput() : FNative(std::make_unique<TNative>()) {}
TJudgedInput::~TJudgedInput() = default;
TJudgedInput::TJudgedInput(TJudgedInput&& other) noexcept = default;
TJudgedInput& TJudgedInput::operator=(TJudgedInput&& other) noexcept = default;

// Windows has no shared sticky folders, FIFOs or device nodes in folders: a
// map is what exists and is not a folder.
TJudgedInput JudgeInput(const std::string& path, const std::string& name) {
  TJudgedInput judged;
  judged.FPath = path;
  judged.FName = name;
  if (FileExists(path))
    judged.FKind = TInputKind::Readable;
  else
    judged.FKind = IsFolder(path) ? TInputKind::Folder : TInputKind::Missing;
  return judged;
}

TInputKind JudgeInputPath(const std::string& path, const std::string& name) {
  return JudgeInput(path, name).Kind();
}

TInputFile::TInputFile(const std::string& path, const std::string& name)
    : TInputFile(JudgeInput(path, name)) {}

TInputFile::TInputFile(TJudgedInput judged)
    : FPath(judged.Path()), FName(judged.Name()), FFile(Open(FPath)) {
  if (!FFile) Raise(static_cast<int>(::GetLastError()), "open");
}

std::size_t TInputFile::Fill(std::uint8_t* buffer, std::size_t size, int& failed) {
  std::size_t got = 0;
  failed = 0;
  while (got < size) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(Win32(FFile), buffer + got, piece, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      // A pipe whose writer has gone has ended, as a file ends.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      failed = static_cast<int>(error);
      break;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

void TInputFile::Close() {
  if (!::CloseHandle(reinterpret_cast<HANDLE>(FFile.Release())))
    Raise(static_cast<int>(::GetLastError()), "close");
}

}  // namespace base
