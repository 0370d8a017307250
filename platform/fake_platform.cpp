// The in-memory platform's disk and console.
#include "platform/fake_platform.h"

#include <cerrno>
#include <utility>

#include "platform/memory_files.h"

namespace tc {
namespace {

// As on Linux: the longest name component, and the links followed in one look-up.
constexpr std::size_t NameMax = 255;
constexpr int MaxSymlinkHops = 40;

// "a/b.txt" gives "a". Both "b.txt" and "/b.txt" give an empty string, which createOutput() takes
// as having no parent to check.
std::string directoryOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// A component of 255 bytes passes and one of 256 does not. After the last component start becomes
// size + 1, which ends the loop; a name ending in '/' gets one more round with an empty component.
bool hasLongComponent(const std::string& name) {
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end - start > NameMax) return true;
    start = end + 1;
  }
  return false;
}

// Bytes in memory; the count of live ones is shared with the platform, which may go first.
class MemoryScratchFile : public ScratchFile {
 public:
  explicit MemoryScratchFile(std::shared_ptr<int> live) : live_(std::move(live)) { ++*live_; }
  ~MemoryScratchFile() override { --*live_; }
  // A copy would lower the live count when destroyed without ever having raised it.
  MemoryScratchFile(const MemoryScratchFile&) = delete;
  MemoryScratchFile& operator=(const MemoryScratchFile&) = delete;
  int write(const std::uint8_t* data, std::size_t size) override {
    bytes_.append(reinterpret_cast<const char*>(data), size);
    return 0;
  }
  std::unique_ptr<InputFile> readBack() override {
    return std::make_unique<MemoryInputFile>(bytes_);
  }

 private:
  std::shared_ptr<int> live_;
  std::string bytes_;
};

}  // namespace

Opened<ScratchFile> FakePlatform::createScratchFile() {
  if (scratchError_ != 0) return {nullptr, scratchError_};
  return {std::make_unique<MemoryScratchFile>(liveScratchFiles_), 0};
}

// Numbers are handed out in rising order and not taken back, so a file that replaces another under
// the same name shows a different inode.
std::shared_ptr<FakePlatform::Node> FakePlatform::newNode() {
  auto node = std::make_shared<Node>();
  node->inode = nextInode_++;
  return node;
}

void FakePlatform::addFile(const std::string& name, std::string bytes, unsigned mode) {
  auto node = newNode();
  node->bytes = std::move(bytes);
  node->mode = mode;
  entries_[name] = Entry{node, {}};
}

void FakePlatform::addDirectory(const std::string& name) {
  auto node = newNode();
  node->isDirectory = true;
  node->mode = 0755;
  entries_[name] = Entry{node, {}};
}

// The two names share one node, and with it bytes, mode and inode. `existing` is looked up as it
// stands, without following links, and at() throws if there is no such entry.
void FakePlatform::addHardLink(const std::string& existing, const std::string& name) {
  entries_[name] = Entry{entries_.at(existing).node, {}};
}

// An entry without a node is what marks a link. The target is not checked, so it may be missing or
// lead back to the link.
void FakePlatform::addSymlink(const std::string& name, const std::string& target) {
  entries_[name] = Entry{nullptr, target};
}

// Null with *error left at 0 means that the name does not exist; a name too long or a loop sets
// the error. A target is looked up as a whole name, not relative to the link's directory: a link
// "a/l" to "b" leads to "b", not "a/b". An entry returned always has a node, so callers use it
// unchecked.
const FakePlatform::Entry* FakePlatform::resolve(const std::string& name, int* error) const {
  if (error != nullptr) *error = 0;
  std::string current = name;
  // Hops 0 to 40 make 41 look-ups: a chain of 40 links still reaches its file, and one of 41 ends
  // in ELOOP.
  for (int hops = 0; hops <= MaxSymlinkHops; ++hops) {
    if (hasLongComponent(current)) {
      if (error != nullptr) *error = ENAMETOOLONG;
      return nullptr;
    }
    auto found = entries_.find(current);
    if (found == entries_.end()) return nullptr;
    if (found->second.node) return &found->second;
    current = found->second.linkTarget;
  }
  if (error != nullptr) *error = ELOOP;
  return nullptr;
}

std::optional<std::string> FakePlatform::file(const std::string& name) const {
  const Entry* entry = resolve(name);
  if (entry == nullptr || entry->node->isDirectory) return std::nullopt;
  return entry->node->bytes;
}

std::int64_t FakePlatform::modified(const std::string& name) const {
  const Entry* entry = resolve(name);
  return entry == nullptr ? 0 : entry->node->modified;
}

unsigned FakePlatform::mode(const std::string& name) const {
  const Entry* entry = resolve(name);
  return entry == nullptr ? 0 : entry->node->mode;
}

std::vector<std::string> FakePlatform::names() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

std::string FakePlatform::console() const {
  std::string text;
  for (const ConsoleWrite& write : consoleWrites_) text += write.bytes;
  return text;
}

// Each call is kept twice: piece by piece with its kind, and joined as one message, so that the
// bounds of a call can be told apart from those of its pieces.
void FakePlatform::writeConsole(std::span<const ConsolePiece> pieces) {
  std::string message;
  for (const ConsolePiece& piece : pieces) {
    consoleWrites_.push_back({std::string(piece.text), piece.kind});
    message += piece.text;
  }
  consoleMessages_.push_back(std::move(message));
}

// A set error returns before anything is added. The text goes to the same string as the bytes from
// openStandardOutput(), in the order of the calls.
int FakePlatform::writeStandardOutput(std::span<const ConsolePiece> pieces) {
  if (standardOutputTextError_ != 0) return standardOutputTextError_;
  for (const ConsolePiece& piece : pieces) standardOutput_ += piece.text;
  return 0;
}

// The clock moves only when asked, by one step before each answer, so measured times are the same
// on every run.
std::chrono::steady_clock::time_point FakePlatform::now() {
  clock_ += clockStep_;
  return clock_;
}

FileFacts FakePlatform::lookUp(const std::string& name) {
  FileFacts facts;
  const Entry* entry = resolve(name, &facts.error);
  if (entry == nullptr) return facts;
  facts.exists = true;
  facts.isDirectory = entry->node->isDirectory;
  facts.isRegular = !facts.isDirectory;
  facts.size = facts.isDirectory ? 0 : entry->node->bytes.size();
  facts.inode = entry->node->inode;
  facts.permissions = entry->node->mode & 0777;
  facts.modified = entry->node->modified;
  return facts;
}

// A directory opens without error, as it does on Linux for reading, and is told by its facts. One
// read bit for anyone is enough, since no user is modelled.
Opened<InputFile> FakePlatform::openInput(const std::string& name) {
  FileFacts facts = lookUp(name);
  if (!facts.exists) return {nullptr, facts.error != 0 ? facts.error : ENOENT};
  const Entry* entry = resolve(name);
  if ((entry->node->mode & 0444) == 0) return {nullptr, EACCES};
  if (facts.isDirectory) {
    return {std::make_unique<MemoryInputFile>(std::string(), 0, 0, facts), 0};
  }
  // Planned failures are found by the name given, not by the resolved one, so a failure set for a
  // file does not strike when it is opened through a link.
  auto failure = readFailures_.find(name);
  std::size_t failAt = failure == readFailures_.end() ? std::string::npos : failure->second;
  return {std::make_unique<MemoryInputFile>(entry->node->bytes, 0, failAt, facts), 0};
}

Opened<OutputFile> FakePlatform::createOutput(const std::string& name, const OutputRules& rules) {
  // With newFileMode 0666 and a umask of 022 this gives 0644. It holds only if commit() finds no
  // older file whose mode is to be kept.
  unsigned mode = rules.newFileMode & 0777 & ~umask_;
  int error = 0;
  const Entry* target = resolve(name, &error);
  if (target != nullptr && target->node->isDirectory) return {nullptr, EISDIR};
  // A loop of links is replaced like any link; a name too long is never created.
  if (error == ENAMETOOLONG) return {nullptr, error};
  // What had the name at the start, to be compared at the commit.
  std::optional<Entry> old;
  // This looks at the name itself and does not follow a link. A link thus has no node here, skips
  // the permission test, and is itself replaced at the commit while its target stays untouched.
  if (auto found = entries_.find(name); found != entries_.end()) {
    old = found->second;
    if (old->node && (old->node->mode & 0222) == 0) return {nullptr, EACCES};
  }
  std::string directory = directoryOf(name);
  if (!directory.empty()) {
    const Entry* parent = resolve(directory);
    if (parent == nullptr) return {nullptr, ENOENT};
    if (!parent->node->isDirectory) return {nullptr, ENOTDIR};
  }
  // Counted only after every refusal above, because just the destructor of Output takes it back.
  if (!rules.checkOnly) ++liveTemporaries_;
  // The output's guard tells the platform when it is committed or discarded; on commit the
  // name must still be free, or hold the same older output, which may still be written. The
  // older entry's node is held, so no other file can pass for it.
  struct Output : MemoryOutputFile {
    Output(FakePlatform& platform, const std::string& name, unsigned mode, std::optional<Entry> old,
           const OutputRules& rules, std::size_t limit)
        : MemoryOutputFile(
              [&platform, name, mode, this](std::string bytes) {
                // A fresh node leaves other hard links to the old file with their old bytes. The
                // body reads members that are set up after the base class, and keptMode_ as
                // commit() has just left it.
                auto node = platform.newNode();
                node->bytes = std::move(bytes);
                node->mode = keptMode_.value_or(mode);
                node->modified = modified_.value_or(node->modified);
                platform.entries_[name] = Entry{node, {}};
              },
              rules.checkOnly ? static_cast<std::size_t>(-1) : limit),
          platform_(platform),
          name_(name),
          old_(std::move(old)),
          modified_(rules.modified),
          checkOnly_(rules.checkOnly) {}
    ~Output() override {
      if (!checkOnly_) --platform_.liveTemporaries_;
    }
    int write(const std::uint8_t* data, std::size_t size) override {
      return checkOnly_ ? 0 : MemoryOutputFile::write(data, size);
    }
    int commit() override {
      keptMode_.reset();
      // A name that has become free passes, even if it was taken at the start. Comparing the link
      // target as well matters for links: their nodes are both null, so only the target shows that
      // a link was changed.
      if (auto now = platform_.entries_.find(name_); now != platform_.entries_.end()) {
        if (!old_ || now->second.node != old_->node || now->second.linkTarget != old_->linkTarget)
          return EEXIST;
        // The permission is tested again because it may have changed since createOutput(). An
        // older file of mode 0600 stays 0600 after the replacement; a replaced link has no mode to
        // keep.
        if (now->second.node) {
          if ((now->second.node->mode & 0222) == 0) return EACCES;
          keptMode_ = now->second.node->mode;
        }
      }
      // A check-only output has passed the same tests by now, so it reports the same refusals but
      // leaves the disk as it was.
      return checkOnly_ ? 0 : MemoryOutputFile::commit();
    }
    FakePlatform& platform_;
    std::string name_;
    std::optional<Entry> old_;
    std::optional<unsigned> keptMode_;
    std::optional<std::int64_t> modified_;
    bool checkOnly_;
  };
  return {std::make_unique<Output>(*this, name, mode, std::move(old), rules, outputLimit_), 0};
}

Opened<InputFile> FakePlatform::openStandardInput() {
  if (standardInputClosed_) return {nullptr, EBADF};
  return {
      std::make_unique<MemoryInputFile>(standardInput_, 0, std::string::npos, standardInputFacts()),
      0};
}

// Without a file behind it, standard input is a pipe, which cannot be read from the start a second
// time; hence ESPIPE.
Opened<InputFile> FakePlatform::openStandardInputAgain() {
  if (standardInputClosed_) return {nullptr, EBADF};
  if (standardInputFile_.empty()) return {nullptr, ESPIPE};
  return openStandardInput();
}

// A closed stream has the facts of something that does not exist. A pipe exists but is neither a
// regular file nor a directory, and its inode keeps it from being taken for a file or for the
// other stream.
FileFacts FakePlatform::standardFacts(bool closed, const std::string& file,
                                      std::uint64_t pipeInode) {
  if (closed) return {};
  if (!file.empty()) return lookUp(file);
  FileFacts pipe;
  pipe.exists = true;
  pipe.inode = pipeInode;
  return pipe;
}

// Without a file, each stream is a pipe of its own, numbered far from the files.
FileFacts FakePlatform::standardInputFacts() {
  return standardFacts(standardInputClosed_, standardInputFile_, ~std::uint64_t{0});
}

FileFacts FakePlatform::standardOutputFacts() {
  return standardFacts(standardOutputClosed_, standardOutputFile_, ~std::uint64_t{0} - 1);
}

Opened<OutputFile> FakePlatform::openStandardOutput() {
  if (standardOutputClosed_) return {nullptr, EBADF};
  // Like a pipe, standard output takes the bytes as they come.
  struct Output : OutputFile {
    explicit Output(std::string& sink) : sink_(sink) {}
    int write(const std::uint8_t* data, std::size_t size) override {
      sink_.append(reinterpret_cast<const char*>(data), size);
      return 0;
    }
    // The bytes are already in the sink, so there is nothing left to do here, and dropping the
    // output without a commit does not take them back.
    int commit() override { return 0; }
    std::string& sink_;
  };
  return {std::make_unique<Output>(standardOutput_), 0};
}

}  // namespace tc
