#include <windows.h>

#include <string>

#include "base/errors/system_error.h"
#include "base/rtl/wide_text_win32.h"

namespace base {
namespace {

// Windows calls are never interrupted; a code no call returns stands for
// it, so that a test can still fake one.
constexpr int kInterrupted = -1;

}  // namespace

int LastSystemError() noexcept {
  return static_cast<int>(::GetLastError());
}

void SetLastSystemError(int error) noexcept {
  ::SetLastError(static_cast<DWORD>(error));
}

std::string SystemErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length && text ? std::wstring(text, length) : std::wstring();
  if (text) ::LocalFree(text);
  // The system's texts end with a period and a line end: one line, no period,
  // as the other messages' reasons are.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                           wide.back() == L'.'))
    wide.pop_back();
  if (wide.empty()) return "Windows error " + std::to_string(error);
  return Narrow(wide);
}

int SystemErrorCode(TFailure failure) noexcept {
  switch (failure) {
    case TFailure::Interrupted:
      return kInterrupted;
    case TFailure::NoSpace:
      return ERROR_DISK_FULL;
    case TFailure::IoFailure:
      return ERROR_IO_DEVICE;
    case TFailure::FileTooLarge:
      return ERROR_FILE_TOO_LARGE;
    case TFailure::IsFolder:  // what Windows says of a folder opened as a file
    case TFailure::AccessDenied:
      return ERROR_ACCESS_DENIED;
    case TFailure::NameTaken:
      return ERROR_FILE_EXISTS;
    case TFailure::NoSuchFolder:
      return ERROR_PATH_NOT_FOUND;
    case TFailure::HeldOpen:
      return ERROR_SHARING_VIOLATION;
  }
  return ERROR_IO_DEVICE;
}

bool IsFailure(int error, TFailure failure) noexcept {
  if (failure == TFailure::NameTaken)
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
  if (failure == TFailure::NoSpace)
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
  return error == SystemErrorCode(failure);
}

bool IsRefusedByFolder(int error) noexcept {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

}  // namespace base
