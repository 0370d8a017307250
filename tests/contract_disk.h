// A disk the platform contract tests set up and inspect, one kind for each platform: the
// in-memory fake, and the real disk of the system the tests were built for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tc {

class Disk {
 public:
  virtual ~Disk() = default;
  virtual Platform& platform() = 0;
  virtual std::string path(const std::string& name) = 0;
  virtual void writeFile(const std::string& name, const std::string& bytes, unsigned mode) = 0;
  virtual void makeDirectory(const std::string& name) = 0;
  virtual void hardLink(const std::string& existing, const std::string& name) = 0;
  virtual void symlink(const std::string& name, const std::string& target) = 0;
  virtual void changeMode(const std::string& name, unsigned mode) = 0;
  virtual void remove(const std::string& name) = 0;
  // Puts a new file in the place of `name`, as an editor that saves by a rename does.
  virtual void replace(const std::string& name, const std::string& bytes, unsigned mode) = 0;
  virtual std::optional<std::string> read(const std::string& name) = 0;
  virtual unsigned mode(const std::string& name) = 0;
  virtual std::size_t entryCount() = 0;
  // What the platform tells of standard output while it is open on `name` (as `1<> name`).
  virtual FileFacts standardOutputOn(const std::string& name) = 0;
  // Makes `directory` the one scratch files go to, or the system's own again when empty.
  virtual void setScratchDirectory(const std::string& directory) = 0;

  // What the disk can keep or show. Windows keeps of a mode only whether the file may be
  // written (the read-only attribute), and the programs make no symbolic links there.
  virtual unsigned modeAsKept(unsigned mode) const { return mode; }
  virtual bool hasSymbolicLinks() const { return true; }
  // Whether a scratch file has no name in its directory while it is open; Windows shows a
  // delete-on-close file until it is closed.
  virtual bool scratchFilesAreUnnamed() const { return true; }
  // Whether a file made under the name of a removed one can be told from it while the
  // program runs. Windows holds nothing for this: NTFS gives no new file a removed one's
  // index (its sequence number changes), but Wine's index is the Unix inode, used again.
  virtual bool newFilesDifferFromRemovedOnes() const { return true; }
};

using DiskMaker = std::function<Disk*()>;

// The real disks of this system, each with its name for the tests.
std::vector<std::pair<std::string, DiskMaker>> realDisks();

}  // namespace tc
