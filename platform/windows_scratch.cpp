// Scratch files of the Windows platform: in the directory of %TMP% or %TEMP% (GetTempPathW),
// opened delete-on-close, so that Windows removes them when the program ends in any way.
#include <windows.h>

#include <string>

#include "platform/windows_names.h"
#include "platform/windows_platform.h"

namespace tc {
namespace {

// Reads and writes at positions of their own: the reader starts at 0, the writer appends.
OVERLAPPED atPosition(std::uint64_t position) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(position);
  place.OffsetHigh = static_cast<DWORD>(position >> 32);
  return place;
}

class ScratchReader : public InputFile {
 public:
  explicit ScratchReader(HANDLE handle) : handle_(handle) {}
  ReadResult read(std::uint8_t* buffer, std::size_t capacity) override {
    const DWORD wanted = capacity > (DWORD{1} << 30) ? (DWORD{1} << 30) : DWORD(capacity);
    OVERLAPPED place = atPosition(position_);
    DWORD count = 0;
    if (ReadFile(handle_, buffer, wanted, &count, &place) == 0) {
      if (GetLastError() == ERROR_HANDLE_EOF) return {0, 0};
      return {0, errnoOf(GetLastError())};
    }
    position_ += count;
    return {count, 0};
  }
  FileFacts facts() const override { return handleFacts(handle_); }

 private:
  HANDLE handle_;
  std::uint64_t position_ = 0;
};

class WindowsScratchFile : public ScratchFile {
 public:
  explicit WindowsScratchFile(HANDLE handle) : handle_(handle) {}
  ~WindowsScratchFile() override { CloseHandle(handle_); }
  WindowsScratchFile(const WindowsScratchFile&) = delete;
  WindowsScratchFile& operator=(const WindowsScratchFile&) = delete;
  int write(const std::uint8_t* data, std::size_t size) override {
    while (size > 0) {
      const DWORD piece = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : DWORD(size);
      OVERLAPPED place = atPosition(end_);
      DWORD written = 0;
      if (WriteFile(handle_, data, piece, &written, &place) == 0) return errnoOf(GetLastError());
      data += written;
      size -= written;
      end_ += written;
    }
    return 0;
  }
  std::unique_ptr<InputFile> readBack() override {
    return std::make_unique<ScratchReader>(handle_);
  }

 private:
  HANDLE handle_;
  std::uint64_t end_ = 0;
};

}  // namespace

std::string WindowsPlatform::scratchDirectory() const {
  wchar_t directory[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH) return "%TEMP%";
  return narrow(std::wstring_view(directory, length));
}

Opened<ScratchFile> WindowsPlatform::createScratchFile() {
  wchar_t directory[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH) return {nullptr, errnoOf(GetLastError())};
  wchar_t name[MAX_PATH + 1];
  // Makes a name of its own, and the file; the file is opened again to be deleted on close.
  if (GetTempFileNameW(directory, L"tcs", 0, name) == 0) return {nullptr, errnoOf(GetLastError())};
  HANDLE handle =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, TRUNCATE_EXISTING,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = errnoOf(GetLastError());
    DeleteFileW(name);
    return {nullptr, error};
  }
  return {std::make_unique<WindowsScratchFile>(handle), 0};
}

}  // namespace tc
