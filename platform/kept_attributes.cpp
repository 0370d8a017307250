// Owner, extended attributes and mode of a replaced output, carried over to its new file.
#include "platform/kept_attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tc {
namespace {

constexpr std::string_view AccessAcl = "system.posix_acl_access";
// A file written again loses its capabilities; so does the new output.
constexpr std::string_view Capabilities = "security.capability";

// The old file, open for reading its attributes: for reading where that is allowed, else as
// a path through /proc (a write-only file can still show its ACL).
class AttributeSource {
 public:
  AttributeSource(int directory, const char* name, const struct stat& old) {
    fd_ = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ == -1) {
      fd_ = openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd_ != -1) path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    if (fd_ == -1) {
      error_ = errno;
      return;
    }
    struct stat opened {};
    // Another file may have taken the name since it was looked at.
    if (fstat(fd_, &opened) != 0 || opened.st_dev != old.st_dev || opened.st_ino != old.st_ino) {
      close(fd_);
      fd_ = -1;
      error_ = EEXIST;
    }
  }
  ~AttributeSource() {
    if (fd_ != -1) close(fd_);
  }
  AttributeSource(const AttributeSource&) = delete;
  AttributeSource& operator=(const AttributeSource&) = delete;

  bool isOpen() const { return fd_ != -1; }
  int error() const { return error_; }
  // The names, each ended by a NUL; empty when there are none or the file system keeps none.
  std::vector<char> names() const {
    return fetch([&](char* into, std::size_t size) {
      return path_.empty() ? flistxattr(fd_, into, size) : listxattr(path_.c_str(), into, size);
    });
  }
  std::vector<char> value(const char* name, bool& ok) const {
    ssize_t got = -1;
    std::vector<char> bytes = fetch([&](char* into, std::size_t size) {
      got = path_.empty() ? fgetxattr(fd_, name, into, size)
                          : getxattr(path_.c_str(), name, into, size);
      return got;
    });
    ok = got >= 0;
    return bytes;
  }

 private:
  // Asks for the size, then the bytes, again while they grow in between.
  template <class Call>
  static std::vector<char> fetch(Call call) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      ssize_t size = call(nullptr, 0);
      if (size <= 0) return {};
      std::vector<char> bytes(static_cast<std::size_t>(size));
      ssize_t got = call(bytes.data(), bytes.size());
      if (got >= 0) {
        bytes.resize(static_cast<std::size_t>(got));
        return bytes;
      }
      if (errno != ERANGE) return {};
    }
    return {};
  }

  int fd_ = -1;
  std::string path_;
  int error_ = 0;  // why it is not open
};

// Whether the new file already holds `value` as `name`: a security label given by the
// system's policy may be one the process cannot set, yet the same.
bool alreadyHolds(int fd, const char* name, const std::vector<char>& value) {
  std::vector<char> held(value.size() + 1);
  ssize_t size = fgetxattr(fd, name, held.data(), held.size());
  return size == static_cast<ssize_t>(value.size()) &&
         std::equal(value.begin(), value.end(), held.begin());
}

// 0, or the errno value of an attribute that could not be read or set.
int copyExtendedAttributes(int directory, const char* name, const struct stat& old, int fd) {
  AttributeSource source(directory, name, old);
  if (!source.isOpen()) return source.error();
  std::vector<char> names = source.names();
  bool hadAccessAcl = false;
  for (std::size_t at = 0; at < names.size();) {
    const char* attribute = names.data() + at;
    std::string_view attributeName(attribute, strnlen(attribute, names.size() - at));
    at += attributeName.size() + 1;
    if (attributeName.empty() || attributeName == Capabilities) continue;
    const std::string attributeString(attributeName);
    bool ok = false;
    std::vector<char> value = source.value(attributeString.c_str(), ok);
    // Removed since the names were listed.
    if (!ok && errno == ENODATA) continue;
    if (!ok) return errno;
    if (attributeName == AccessAcl) hadAccessAcl = true;
    if (fsetxattr(fd, attributeString.c_str(), value.data(), value.size(), 0) != 0) {
      int error = errno;
      if (!alreadyHolds(fd, attributeString.c_str(), value)) return error;
    }
  }
  // A default ACL of the directory gave the new file an access ACL the old one did not have.
  if (!hadAccessAcl && fremovexattr(fd, std::string(AccessAcl).c_str()) != 0 && errno != ENODATA &&
      errno != EOPNOTSUPP)
    return errno;
  return 0;
}

}  // namespace

int keepAttributes(int directory, const char* name, const struct stat& old, int fd) {
  // Root may give the file back to its owner; an owner may give it a group of theirs.
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] int groupOnly = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  if (int error = copyExtendedAttributes(directory, name, old, fd); error != 0) return error;
  // Set-id and sticky bits are not carried over: a file written again by another program
  // loses them too. Last, since it also sets the mask of an access ACL to the group bits, as they
  // were.
  if (fchmod(fd, old.st_mode & 0777) != 0) return errno;
  return 0;
}

}  // namespace tc
