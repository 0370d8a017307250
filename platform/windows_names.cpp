// UTF-16 names, long paths, Win32 errors as errno values, and the facts of a handle.
#include "platform/windows_names.h"

#include <cerrno>
#include <vector>

namespace tc {
namespace {

// Names this long may not fit MAX_PATH once a directory adds its 8.3 part.
constexpr std::size_t LongNameFrom = MAX_PATH - 12;
// The longest name of one file or directory that NTFS and FAT keep.
constexpr std::size_t ComponentMax = 255;

}  // namespace

// Converts in two passes: the first call only counts the UTF-16 units, the second fills a string
// of exactly that size. Lengths are explicit, so no terminator is counted. Empty text returns
// early because the Win32 call treats a length of 0 as an error. With flags 0, malformed UTF-8
// becomes U+FFFD instead of failing.
std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
  return wide;
}

// The reverse of widen, with the same two passes. An unpaired surrogate, which a Windows file name
// may contain, becomes U+FFFD, so such a name does not survive the round trip.
std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  int count = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), count, nullptr, nullptr);
  return text;
}

std::wstring win32Name(const std::string& utf8) {
  return absoluteName(widen(utf8));
}

// The path is resolved before any prefix is added, because Windows takes a prefixed name
// literally: "/", "." and ".." would no longer be interpreted. A name that already has the prefix
// returns unchanged, so a second pass does no harm.
std::wstring absoluteName(const std::wstring& name) {
  if (name.empty() || name.starts_with(L"\\\\?\\")) return name;
  DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return name;
  std::vector<wchar_t> full(size);
  // The sizing call counted the terminator; this one returns the length without it.
  size = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  std::wstring absolute(full.data(), size);
  // With MAX_PATH at 260 the threshold is 248: 247 characters stay plain, 248 get the prefix.
  if (absolute.size() < LongNameFrom) return absolute;
  // "\\server\share\..." becomes "\\?\UNC\server\share\...".
  if (absolute.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + absolute.substr(2);
  return L"\\\\?\\" + absolute;
}

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

int errnoOf(DWORD error, const std::wstring& name) {
  // Wine tells a component too long as a name not found.
  const int code = errnoOf(error);
  // Past this point the answer is ENAMETOOLONG or ENOENT, so a path too long as a whole, with no
  // component over the limit, ends as ENOENT.
  if (code != ENOENT && error != ERROR_FILENAME_EXCED_RANGE) return code;
  std::size_t start = name.starts_with(L"\\\\?\\") ? 4 : 0;
  // For "C:\ab", size 5, the components are 0 to 2 and 3 to 5; start then becomes 6 and the loop
  // ends.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = name.size();
    if (end - start > ComponentMax) return ENAMETOOLONG;
    start = end + 1;
  }
  return ENOENT;
}

FileFacts handleFacts(HANDLE handle) {
  FileFacts facts;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return facts;
  const DWORD type = GetFileType(handle);
  // FILE_TYPE_UNKNOWN can also be a valid answer; only the last error tells it from a failure.
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return facts;
  facts.exists = true;
  // A pipe or a console is no stored file: no identity, nothing to replace.
  if (type != FILE_TYPE_DISK) return facts;
  BY_HANDLE_FILE_INFORMATION info{};
  // On failure the file still counts as existing, but as neither regular nor a directory.
  if (GetFileInformationByHandle(handle, &info) == 0) return facts;
  facts.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.isRegular = !facts.isDirectory;
  facts.size =
      facts.isDirectory ? 0 : (std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
  facts.device = info.dwVolumeSerialNumber;
  facts.inode = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  facts.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  // FILETIME counts 100 ns from 1601.
  const std::int64_t ticks =
      static_cast<std::int64_t>(std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 |
                                info.ftLastWriteTime.dwLowDateTime);
  // Ticks become nanoseconds since 1970: 10,000,000 ticks past the epoch give 1,000,000,000, one
  // second. Earlier times come out negative.
  facts.modified = (ticks - FileTimeOf1970) * 100;
  return facts;
}

int writeAllTo(HANDLE handle, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB.
    const DWORD piece = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (WriteFile(handle, bytes, piece, &written, nullptr) == 0) return errnoOf(GetLastError());
    // Advances by what was really written, so a short write continues with the remainder.
    bytes += written;
    size -= written;
  }
  return 0;
}

}  // namespace tc
