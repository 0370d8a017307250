// Inputs and the standard streams of the Windows platform, and the look-up of names.
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/windows_names.h"
#include "platform/windows_platform.h"

namespace tc {
namespace {

class HandleInput : public InputFile {
 public:
  HandleInput(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
  ~HandleInput() override {
    if (owned_) CloseHandle(handle_);
  }
  HandleInput(const HandleInput&) = delete;
  HandleInput& operator=(const HandleInput&) = delete;
  ReadResult read(std::uint8_t* buffer, std::size_t capacity) override {
    const DWORD wanted = capacity > (DWORD{1} << 30) ? (DWORD{1} << 30) : DWORD(capacity);
    DWORD count = 0;
    if (ReadFile(handle_, buffer, wanted, &count, nullptr) != 0) return {count, 0};
    const DWORD error = GetLastError();
    // The writer of a pipe is gone: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, 0};
    return {0, errnoOf(error)};
  }
  FileFacts facts() const override { return handleFacts(handle_); }

 private:
  HANDLE handle_;
  bool owned_;
};

class StandardOutput : public OutputFile {
 public:
  StandardOutput(HANDLE handle, bool sync) : handle_(handle), sync_(sync) {}
  int write(const std::uint8_t* data, std::size_t size) override {
    return writeAllTo(handle_, data, size);
  }
  // A pipe or a console has nothing to flush; a file does.
  int commit() override {
    if (!sync_ || GetFileType(handle_) != FILE_TYPE_DISK) return 0;
    return FlushFileBuffers(handle_) != 0 ? 0 : errnoOf(GetLastError());
  }

 private:
  HANDLE handle_;
  bool sync_;
};

bool usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

// Every attribute is matched, hidden and system files and directories too; a name that leads
// nowhere (no such file or directory, a name Windows cannot have) is not there.
FileFacts WindowsPlatform::lookUp(const std::string& name) {
  if (name.empty()) return {};
  const std::wstring wide = win32Name(name);
  HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    FileFacts missing;
    if (int error = errnoOf(GetLastError(), wide); error != ENOENT && error != ENOTDIR)
      missing.error = error;
    return missing;
  }
  FileFacts facts = handleFacts(handle);
  CloseHandle(handle);
  return facts;
}

Opened<InputFile> WindowsPlatform::openInput(const std::string& name) {
  const std::wstring wide = win32Name(name);
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {nullptr, errnoOf(GetLastError(), wide)};
  return {std::make_unique<HandleInput>(handle, true), 0};
}

Opened<InputFile> WindowsPlatform::openStandardInput() {
  HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (!usable(handle)) return {nullptr, EBADF};
  return {std::make_unique<HandleInput>(handle, false), 0};
}

Opened<OutputFile> WindowsPlatform::openStandardOutput() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!usable(handle)) return {nullptr, EBADF};
  return {std::make_unique<StandardOutput>(handle, syncOutputs_), 0};
}

FileFacts WindowsPlatform::standardInputFacts() {
  return handleFacts(GetStdHandle(STD_INPUT_HANDLE));
}

FileFacts WindowsPlatform::standardOutputFacts() {
  return handleFacts(GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace tc
