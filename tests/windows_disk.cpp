// The real disk of Windows for the platform contract tests: a directory of its own in the
// temporary directory, its names joined with "\", files made and changed through the Win32
// calls. A mode is kept as the read-only attribute alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows_platform.h"
#include "tests/contract_disk.h"

namespace tc {
namespace {

// The first call has no output buffer and only returns the length needed; the second fills a
// string of that size. The length is passed explicitly, so no terminator is counted. The two UTF-8
// bytes of "é" give a count of 1, and empty text gives 0 and an empty result.
std::wstring wide(const std::string& text) {
  int count =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), count);
  return result;
}

std::string narrow(const std::wstring& text) {
  int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), count,
                      nullptr, nullptr);
  return result;
}

// On success the returned length leaves out the terminator, so it is the exact length of the
// string. A variable that is unset and one that is set to nothing both come back empty.
std::wstring environment(const wchar_t* name) {
  wchar_t value[32768];
  DWORD length = GetEnvironmentVariableW(name, value, 32768);
  return length == 0 ? std::wstring() : std::wstring(value, length);
}

// Callers pass UTF-8 names relative to root_, which path() turns into full paths and wide()
// converts for the Win32 calls. The object owns the root directory: the constructor creates it and
// the destructor removes it with its contents.
class WindowsDisk : public Disk {
 public:
  WindowsDisk() : platform_(RedirectedText::Utf8) {
    wchar_t temporary[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temporary);
    // CreateDirectoryW fails on a name that exists, so a taken contract-5000 leads on to
    // contract-5001. Success therefore means the directory is new and belongs to this object
    // alone.
    for (unsigned attempt = GetTickCount();; ++attempt) {
      root_ = temporary + std::wstring(L"contract-") + std::to_wstring(attempt);
      if (CreateDirectoryW(root_.c_str(), nullptr) != 0) break;
    }
  }
  ~WindowsDisk() override { removeTree(root_); }

  Platform& platform() override { return platform_; }
  std::string path(const std::string& name) override { return narrow(root_) + "\\" + name; }
  void writeFile(const std::string& name, const std::string& bytes, unsigned mode) override {
    const std::wstring file = wide(path(name));
    // CREATE_ALWAYS is refused on a read-only file, so an earlier read-only mode has to be cleared
    // before rewriting. For a new name this call fails harmlessly.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(handle);
    changeMode(name, mode);
  }
  void makeDirectory(const std::string& name) override {
    CreateDirectoryW(wide(path(name)).c_str(), nullptr);
  }
  void hardLink(const std::string& existing, const std::string& name) override {
    // Win32 takes the new name first and the existing file second, the reverse of this method's
    // parameters.
    ASSERT_NE(CreateHardLinkW(wide(path(name)).c_str(), wide(path(existing)).c_str(), nullptr), 0);
  }
  void symlink(const std::string&, const std::string&) override {
    FAIL() << "no symbolic links on this disk";
  }
  void changeMode(const std::string& name, unsigned mode) override {
    // Any one write bit keeps the file writable: 0644 & 0222 is 0200, so it stays normal, while
    // 0444 & 0222 is 0 and makes it read-only.
    const DWORD attribute = (mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    ASSERT_NE(SetFileAttributesW(wide(path(name)).c_str(), attribute), 0);
  }
  void remove(const std::string& name) override {
    const std::wstring file = wide(path(name));
    // DeleteFileW refuses a read-only file.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(DeleteFileW(file.c_str()), 0);
  }
  void replace(const std::string& name, const std::string& bytes, unsigned mode) override {
    // The bytes go to a separate file that is then moved over the name, so the name ends up on a
    // different file. writeFile() on an existing name instead rewrites the file in place.
    writeFile(name + ".new", bytes, mode);
    ASSERT_NE(MoveFileExW(wide(path(name + ".new")).c_str(), wide(path(name)).c_str(),
                          MOVEFILE_REPLACE_EXISTING),
              0);
  }
  std::optional<std::string> read(const std::string& name) override {
    // Sharing read, write and delete lets this open succeed while another handle is still using
    // the file in those ways.
    HANDLE handle = CreateFileW(wide(path(name)).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    // At the end of the file ReadFile succeeds with a count of zero, so both conditions are
    // needed. An empty file gives an empty string, whereas one that cannot be opened gives
    // nullopt.
    while (ReadFile(handle, buffer, sizeof buffer, &count, nullptr) != 0 && count > 0)
      bytes.append(buffer, count);
    CloseHandle(handle);
    return bytes;
  }
  unsigned mode(const std::string& name) override {
    const DWORD attributes = GetFileAttributesW(wide(path(name)).c_str());
    // 0 marks a name whose attributes cannot be read; it cannot be confused with a real file,
    // which gives 0444 or 0666.
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  }
  std::size_t entryCount() override {
    std::size_t count = 0;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((root_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
      const std::wstring entry = found.cFileName;
      if (entry != L"." && entry != L"..") ++count;
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return count;
  }
  FileFacts standardOutputOn(const std::string& name) override {
    HANDLE file =
        CreateFileW(wide(path(name)).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, file);
    FileFacts facts = platform_.standardOutputFacts();
    // The saved handle goes back before the file is closed, so the process is not left with a
    // closed handle as its standard output.
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    CloseHandle(file);
    return facts;
  }
  // GetTempPathW looks at TMP first, then TEMP.
  void setScratchDirectory(const std::string& directory) override {
    // An empty directory means restore: it puts back the values saved by the preceding call with a
    // real directory. Passing nullptr deletes the variable instead of setting it to empty.
    if (directory.empty()) {
      SetEnvironmentVariableW(L"TMP", savedTmp_.empty() ? nullptr : savedTmp_.c_str());
      SetEnvironmentVariableW(L"TEMP", savedTemp_.empty() ? nullptr : savedTemp_.c_str());
      return;
    }
    savedTmp_ = environment(L"TMP");
    savedTemp_ = environment(L"TEMP");
    SetEnvironmentVariableW(L"TMP", wide(directory).c_str());
    SetEnvironmentVariableW(L"TEMP", wide(directory).c_str());
  }

  // Predicts what mode() reports after changeMode(): 0640 comes back as 0666, and 0400 as 0444.
  unsigned modeAsKept(unsigned mode) const override { return (mode & 0222) == 0 ? 0444 : 0666; }
  bool hasSymbolicLinks() const override { return false; }
  bool scratchFilesAreUnnamed() const override { return false; }
  bool newFilesDifferFromRemovedOnes() const override { return false; }

 private:
  // Works depth first, because RemoveDirectoryW only removes an empty directory.
  static void removeTree(const std::wstring& directory) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring entry = found.cFileName;
        // Following these two entries would recurse into the same directory or climb to its
        // parent. In a do-while loop, continue still evaluates the condition, so the search moves
        // on.
        if (entry == L"." || entry == L"..") continue;
        const std::wstring full = directory + L"\\" + entry;
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
          removeTree(full);
        else
          DeleteFileW(full.c_str());
      } while (FindNextFileW(search, &found) != 0);
      // An open search keeps the directory in use, so it is closed before the directory is
      // removed.
      FindClose(search);
    }
    RemoveDirectoryW(directory.c_str());
  }

  WindowsPlatform platform_;
  std::wstring root_;
  std::wstring savedTmp_;
  std::wstring savedTemp_;
};

}  // namespace

// Each call of the maker builds a new disk with its own root directory, which stays until that
// object is deleted.
std::vector<std::pair<std::string, DiskMaker>> realDisks() {
  return {{"Windows", [] { return static_cast<Disk*>(new WindowsDisk); }}};
}

}  // namespace tc
