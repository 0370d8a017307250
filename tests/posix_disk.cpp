// The real disk of a POSIX system for the platform contract tests, with unnamed and with
// named temporary outputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/posix_platform.h"
#include "tests/contract_disk.h"

namespace tc {
namespace {

// Gives each contract test a fresh directory under /tmp and changes it by direct system calls,
// while the platform under test works on the same paths. The constructor makes the directory and
// sets the umask; the destructor restores the umask and removes the tree. Umask, TMPDIR and
// descriptor 1 belong to the whole process, so two of these disks alive at once would disturb each
// other.
class RealDisk : public Disk {
 public:
  explicit RealDisk(TemporaryFiles temporaries) : platform_(temporaries) {
    char pattern[] = "/tmp/contract-XXXXXX";
    root_ = mkdtemp(pattern);
    previousUmask_ = umask(022);
  }
  ~RealDisk() override {
    umask(previousUmask_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Platform& platform() override { return platform_; }
  std::string path(const std::string& name) override { return root_ + "/" + name; }
  void writeFile(const std::string& name, const std::string& bytes, unsigned mode) override {
    std::ofstream(path(name), std::ios::binary) << bytes;
    // The stream creates the file under the umask, which would cut 0666 to 0644; chmod ignores the
    // umask. It follows the write so that 0444 cannot block it.
    chmod(path(name).c_str(), mode);
  }
  void makeDirectory(const std::string& name) override { mkdir(path(name).c_str(), 0755); }
  void hardLink(const std::string& existing, const std::string& name) override {
    ASSERT_EQ(link(path(existing).c_str(), path(name).c_str()), 0);
  }
  void symlink(const std::string& name, const std::string& target) override {
    ASSERT_EQ(::symlink(path(target).c_str(), path(name).c_str()), 0);
  }
  void changeMode(const std::string& name, unsigned mode) override {
    ASSERT_EQ(chmod(path(name).c_str(), mode), 0);
  }
  void remove(const std::string& name) override { ASSERT_EQ(unlink(path(name).c_str()), 0); }
  void replace(const std::string& name, const std::string& bytes, unsigned mode) override {
    // The new file is made while the old one still exists, so their inodes differ; the rename then
    // swaps it in under the old name.
    writeFile(name + ".new", bytes, mode);
    ASSERT_EQ(rename(path(name + ".new").c_str(), path(name).c_str()), 0);
  }
  std::optional<std::string> read(const std::string& name) override {
    std::ifstream in(path(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  unsigned mode(const std::string& name) override {
    struct stat status {};
    return stat(path(name).c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
  }
  void setScratchDirectory(const std::string& directory) override {
    // An empty name ends the redirection: TMPDIR gets its saved value back, or is unset if it had
    // none.
    if (directory.empty()) {
      if (saved_)
        setenv("TMPDIR", saved_->c_str(), 1);
      else
        unsetenv("TMPDIR");
      return;
    }
    const char* previous = std::getenv("TMPDIR");
    if (previous != nullptr) saved_ = previous;
    setenv("TMPDIR", directory.c_str(), 1);
  }
  FileFacts standardOutputOn(const std::string& name) override {
    // Nothing may be printed while descriptor 1 is on the file.
    std::fflush(stdout);
    // The copy keeps the real standard output open while descriptor 1 is on the file, so the facts
    // must be taken before the second dup2 puts it back.
    int saved = dup(1);
    int file = open(path(name).c_str(), O_RDWR);
    dup2(file, 1);
    close(file);
    FileFacts facts = platform_.standardOutputFacts();
    dup2(saved, 1);
    close(saved);
    return facts;
  }
  // Counts direct entries only; a named temporary file left behind adds one.
  std::size_t entryCount() override {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root_)) ++count;
    return count;
  }

 private:
  std::string root_;
  PosixPlatform platform_;
  mode_t previousUmask_ = 0;
  std::optional<std::string> saved_;
};

}  // namespace

std::vector<std::pair<std::string, DiskMaker>> realDisks() {
  return {{"Posix",
           [] { return static_cast<Disk*>(new RealDisk(TemporaryFiles::UnnamedWhereSupported)); }},
          {"PosixNamedTemporaries",
           [] { return static_cast<Disk*>(new RealDisk(TemporaryFiles::Named)); }}};
}

}  // namespace tc
