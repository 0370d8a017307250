// Outputs of the Windows platform. An output is written to a temporary file beside it and put
// in place on commit: by ReplaceFileW over an older output, which keeps that file's attributes
// and security, or by MoveFileExW where the name is free, which never replaces a file that came
// by the name meanwhile. The temporary file is removed on failure and, through the console's
// control handler, on Ctrl-C, Ctrl-Break and the closing of the console window.
#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/windows_cleanup.h"
#include "platform/windows_names.h"
#include "platform/windows_platform.h"

namespace tc {
namespace {

// Of a name cut to this length, so that ".NAME.XXXXXX" stays within any component limit.
constexpr std::size_t TemporaryStemLimit = 200;
constexpr int NameAttempts = 100;

struct Identity {
  DWORD volume = 0;
  std::uint64_t index = 0;
  bool operator==(const Identity&) const = default;
};

// What a name itself is now (a link is looked at, not followed): nothing, or its identity and
// attributes; `error` for a name that cannot be looked at.
struct NameFacts {
  bool exists = false;
  Identity identity;
  DWORD attributes = 0;
  int error = 0;
};

NameFacts lookAtName(const std::wstring& name) {
  NameFacts facts;
  HANDLE handle = CreateFileW(
      name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A directory that is not there is told when the temporary file cannot be made in it.
    if (int error = errnoOf(GetLastError(), name); error != ENOENT) facts.error = error;
    return facts;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) {
    facts.error = errnoOf(GetLastError());
  } else {
    facts.exists = true;
    facts.identity = {info.dwVolumeSerialNumber,
                      std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
    facts.attributes = info.dwFileAttributes;
  }
  CloseHandle(handle);
  return facts;
}

// 0 when the process may write the older output `name`, else why not: the read-only
// attribute, the file's security, or another program that holds it open without sharing.
int mayWrite(const std::wstring& name, const NameFacts& facts) {
  if ((facts.attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
  HANDLE handle = CreateFileW(name.c_str(), FILE_WRITE_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return errnoOf(GetLastError());
  CloseHandle(handle);
  return 0;
}

std::wstring temporaryName(const std::wstring& directory, const std::wstring& base) {
  static constexpr wchar_t Letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned counter = 0;
  std::uint64_t mix = GetTickCount64() ^ std::uint64_t{GetCurrentProcessId()} << 32 ^
                      ++counter * 0x9E3779B97F4A7C15ull;
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  mix ^= static_cast<std::uint64_t>(ticks.QuadPart) * 0xBF58476D1CE4E5B9ull;
  std::wstring name = directory + L"." + base.substr(0, TemporaryStemLimit) + L".";
  for (int i = 0; i < 6; ++i, mix /= 36) name += Letters[mix % 36];
  return name;
}

class ReplacingOutput : public OutputFile {
 public:
  ReplacingOutput(std::wstring name, std::optional<Identity> old, const OutputRules& rules,
                  bool sync)
      : name_(std::move(name)),
        old_(old),
        modified_(rules.modified),
        checkOnly_(rules.checkOnly),
        sync_(sync) {}
  ~ReplacingOutput() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!temporary_.empty() && !committed_) {
      DeleteFileW(temporary_.c_str());
      clearCleanupTarget();
    }
  }
  ReplacingOutput(const ReplacingOutput&) = delete;
  ReplacingOutput& operator=(const ReplacingOutput&) = delete;

  int create(const std::wstring& directory, const std::wstring& base) {
    CleanupHeld held;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
      std::wstring name = temporaryName(directory, base);
      std::wstring full = absoluteName(name);
      HANDLE handle = CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        handle_ = handle;
        temporary_ = std::move(full);
        setCleanupTarget(temporary_);
        return 0;
      }
      if (GetLastError() != ERROR_FILE_EXISTS) return errnoOf(GetLastError(), full);
    }
    return EEXIST;
  }

  int write(const std::uint8_t* data, std::size_t size) override {
    return checkOnly_ ? 0 : writeAllTo(handle_, data, size);
  }

  // The name is looked at again, and once more with the console's endings held, just before
  // the file is put in place.
  int commit() override {
    if (checkOnly_) {
      bool replacing = false;
      return checkName(replacing);
    }
    if (modified_) {
      const auto ticks = static_cast<std::uint64_t>(*modified_ / 100 + FileTimeOf1970);
      const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
      if (SetFileTime(handle_, nullptr, nullptr, &time) == 0) return errnoOf(GetLastError());
    }
    if (sync_ && FlushFileBuffers(handle_) == 0) return errnoOf(GetLastError());
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (CloseHandle(handle) == 0) return errnoOf(GetLastError());
    bool replacing = false;
    if (int error = checkName(replacing); error != 0) return error;
    CleanupHeld held;
    if (int error = checkName(replacing); error != 0) return error;
    if (int error = putInPlace(replacing); error != 0) return error;
    committed_ = true;
    clearCleanupTarget();
    return 0;
  }

 private:
  // 0 when the output may take its name now: a file that came by the name since the output
  // was made is never replaced (EEXIST), nor an older output that may no longer be written.
  int checkName(bool& replacing) const {
    NameFacts now = lookAtName(name_);
    if (now.error != 0) return now.error;
    replacing = now.exists;
    if (!now.exists) return 0;  // an older output removed meanwhile leaves the name free
    if (!old_ || now.identity != *old_) return EEXIST;
    return mayWrite(name_, now);
  }

  int putInPlace(bool replacing) {
    if (replacing) {
      if (ReplaceFileW(name_.c_str(), temporary_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                       nullptr, nullptr) != 0)
        return 0;
      return errnoOf(GetLastError());
    }
    const DWORD flags = sync_ ? MOVEFILE_WRITE_THROUGH : 0;
    if (MoveFileExW(temporary_.c_str(), name_.c_str(), flags) != 0) return 0;
    return errnoOf(GetLastError());
  }

  std::wstring name_;  // as the Win32 calls take it
  std::optional<Identity> old_;
  std::optional<std::int64_t> modified_;
  bool checkOnly_;
  bool sync_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::wstring temporary_;
  bool committed_ = false;
};

}  // namespace

// Both "\" and "/" end a directory, and a drive's "C:" is kept whole: the temporary file lies
// in the output's directory, so that putting it in place is a rename.
Opened<OutputFile> WindowsPlatform::createOutput(const std::string& name,
                                                 const OutputRules& rules) {
  const std::wstring wide = widen(name);
  std::size_t cut = wide.find_last_of(L"\\/");
  if (cut == std::wstring::npos && wide.size() >= 2 && wide[1] == L':') cut = 1;
  const std::wstring directory = cut == std::wstring::npos ? L"" : wide.substr(0, cut + 1);
  const std::wstring base = cut == std::wstring::npos ? wide : wide.substr(cut + 1);
  if (base.empty()) return {nullptr, EISDIR};
  const std::wstring target = win32Name(name);
  NameFacts old = lookAtName(target);
  if (old.error != 0) return {nullptr, old.error};
  std::optional<Identity> identity;
  if (old.exists) {
    if ((old.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {nullptr, EISDIR};
    if (int error = mayWrite(target, old); error != 0) return {nullptr, error};
    identity = old.identity;
  }
  auto output = std::make_unique<ReplacingOutput>(target, identity, rules, syncOutputs_);
  if (rules.checkOnly) {
    // The directory a temporary file would be made in must be there.
    const std::wstring place = absoluteName(directory.empty() ? L"." : directory);
    const DWORD attributes = GetFileAttributesW(place.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {nullptr, errnoOf(GetLastError(), place)};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {nullptr, ENOTDIR};
    return {std::move(output), 0};
  }
  if (int error = output->create(directory, base); error != 0) return {nullptr, error};
  return {std::move(output), 0};
}

}  // namespace tc
