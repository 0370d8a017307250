// Pieces the Windows console and files share: UTF-8 and UTF-16, names as the Win32 calls take
// them, the errno value of a Win32 error, and the facts of an open handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tc {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The UTF-16 name for the Win32 calls: made absolute (so that ReplaceFileW knows the
// directory), with the "\\?\" prefix, which lifts the limit of MAX_PATH, where it is long.
std::wstring win32Name(const std::string& utf8);
std::wstring absoluteName(const std::wstring& name);

// The errno value that tells `error` (a GetLastError() value) in the driver's messages.
int errnoOf(DWORD error);
// The same for a failed call on `name`: a name Windows cannot have is one that is not there
// (ENOENT), and so is a name not found, unless a component of it is longer than any file
// system allows (ENAMETOOLONG).
int errnoOf(DWORD error, const std::wstring& name);

// The facts of the file `handle` is open on: volume serial number and file index stand for the
// device and inode; a read-only file has the permissions 0444, any other 0666.
FileFacts handleFacts(HANDLE handle);

// 1970 in FILETIME's 100-nanosecond steps from 1601.
inline constexpr std::int64_t FileTimeOf1970 = 116444736000000000;

// Writes all bytes: 0 or an errno value.
int writeAllTo(HANDLE handle, const void* data, std::size_t size);

}  // namespace tc
