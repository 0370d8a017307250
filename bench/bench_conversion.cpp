// Throughput of the two conversions against a plain copy of the same file: a generated
// database converted to text and that text back, through the real files and streams as the
// driver uses them, each compared with read/write copying at the streams' buffer size.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bench/table_generator.h"
#include "convert/conversions.h"
#include "convert/streamed_conversion.h"
#include "driver/input_check.h"
#include "driver/options.h"
#include "platform/posix_platform.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t Seed = 0x7E55A0E1u;
constexpr std::uint64_t MiB = 1024 * 1024;

struct Settings {
  std::string dir = "/tmp";
  std::uint64_t sizeMiB = 256;
  double targetToText = 0.8;
  double targetToDatabase = 0.8;
  int repeats = 3;
  bool keep = false;
  bool generateOnly = false;
};

void usage(std::FILE* out) {
  std::fputs(
      "usage: bench_conversion [options]\n"
      "  --dir DIR         where the run's directory of files goes (default /tmp)\n"
      "  --size MIB        size of the generated database (default 256)\n"
      "  --target R        lowest conversion/copy ratio accepted, both directions (0.8)\n"
      "  --target-dt R     the same for database to text only\n"
      "  --target-td R     the same for text to database only\n"
      "  --repeats N       runs of each measurement, the best counts (default 3)\n"
      "  --keep            keep the run's files, and say where they are\n"
      "  --generate-only   write DIR/tc_bench.dbf and the text table of its records,\n"
      "                    DIR/tc_bench.txt, written directly, and stop\n"
      "Exit status: 0 when every ratio meets its target, 1 when one does not, 2 on failure.\n",
      out);
}

bool parseNumber(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return errno == 0 && end != text && *end == '\0' && value >= 0;
}

bool parseSettings(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto number = [&](double& value) { return i + 1 < argc && parseNumber(argv[++i], value); };
    double value = 0;
    if (arg == "--keep") {
      settings.keep = true;
    } else if (arg == "--generate-only") {
      settings.generateOnly = true;
    } else if (arg == "--dir" && i + 1 < argc) {
      settings.dir = argv[++i];
    } else if (arg == "--size" && number(value) && value >= 1) {
      settings.sizeMiB = static_cast<std::uint64_t>(value);
    } else if (arg == "--repeats" && number(value) && value >= 1) {
      settings.repeats = static_cast<int>(value);
    } else if (arg == "--target" && number(value)) {
      settings.targetToText = settings.targetToDatabase = value;
    } else if (arg == "--target-dt" && number(value)) {
      settings.targetToText = value;
    } else if (arg == "--target-td" && number(value)) {
      settings.targetToDatabase = value;
    } else {
      return false;
    }
  }
  return true;
}

std::string reason(int error) {
  return std::strerror(error);
}

// Page aligned, as cat and dd have theirs: on some processors the kernel copies markedly
// slower into and out of a buffer that is not, and the copy is to be the fastest plain one.
class CopyBuffer {
 public:
  CopyBuffer()
      : data_(static_cast<std::uint8_t*>(std::aligned_alloc(Alignment, tc::StreamBufferSize))) {
    if (data_ == nullptr) throw std::bad_alloc();
  }
  ~CopyBuffer() { std::free(data_); }
  CopyBuffer(const CopyBuffer&) = delete;
  CopyBuffer& operator=(const CopyBuffer&) = delete;
  std::uint8_t* data() { return data_; }
  std::size_t size() const { return tc::StreamBufferSize; }

 private:
  static constexpr std::size_t Alignment = 4096;
  static_assert(tc::StreamBufferSize % Alignment == 0);
  std::uint8_t* data_;
};

// Reads a whole file once, so that every measured run finds it in the page cache.
int readThrough(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return errno;
  CopyBuffer buffer;
  int error = 0;
  while (true) {
    ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count == 0) break;
    if (count < 0 && errno != EINTR) {
      error = errno;
      break;
    }
  }
  close(fd);
  return error;
}

// The yardstick: read() and write() of buffers of the streams' size into a new file.
int copyFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in == -1) return errno;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out == -1) {
    int error = errno;
    close(in);
    return error;
  }
  CopyBuffer buffer;
  int error = 0;
  while (error == 0) {
    ssize_t count = read(in, buffer.data(), buffer.size());
    if (count == 0) break;
    if (count < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    const std::uint8_t* data = buffer.data();
    while (count > 0) {
      ssize_t written = write(out, data, static_cast<std::size_t>(count));
      if (written < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      data += written;
      count -= written;
    }
  }
  close(in);
  if (close(out) != 0 && error == 0) error = errno;
  return error;
}

// One file converted the way the driver converts it, less its console output: the input
// check, a fresh output committed by rename. Returns an empty string or what went wrong.
std::string convertFile(tc::PosixPlatform& platform, const std::string& from, const std::string& to,
                        tc::ConversionMode mode) {
  tc::FileErrorLatch latch;
  tc::CheckedInput input = tc::checkInput(platform, from, mode, latch);
  if (input.verdict != tc::InputVerdict::Accepted) {
    return from + ": input refused" +
           (latch.isSet() ? " (" + reason(latch.error()->code) + ")" : std::string());
  }
  tc::Opened<tc::OutputFile> output = platform.createOutput(to, 0644);
  if (!output.file) return to + ": " + reason(output.error);
  tc::ConversionResult refused = tc::convertStreamed(*input.reader, *output.file, latch, to,
                                                     tc::readsBinary(mode), tc::tableKind(mode));
  if (!latch.isSet() && !refused) {
    if (int error = output.file->commit(); error != 0) return to + ": " + reason(error);
  }
  if (latch.isSet()) return latch.error()->path + ": " + reason(latch.error()->code);
  if (refused) return from + ": content refused at byte " + std::to_string(refused->byteOffset);
  return {};
}

std::uint64_t fileSize(tc::PosixPlatform& platform, const std::string& path) {
  return platform.lookUp(path).size;
}

// Empty when both files hold the same bytes.
std::string compareFiles(const std::string& a, const std::string& b) {
  int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC);
  int fb = open(b.c_str(), O_RDONLY | O_CLOEXEC);
  std::string difference;
  if (fa == -1 || fb == -1) difference = "cannot open both files";
  std::vector<std::uint8_t> ba(tc::StreamBufferSize), bb(tc::StreamBufferSize);
  std::uint64_t offset = 0;
  while (difference.empty()) {
    ssize_t na = read(fa, ba.data(), ba.size());
    ssize_t nb = read(fb, bb.data(), bb.size());
    if (na < 0 || nb < 0) {
      difference = "read failed";
    } else if (na == 0 && nb == 0) {
      break;
    } else if (na != nb || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(na)) != 0) {
      std::size_t at = 0;
      std::size_t common = static_cast<std::size_t>(na < nb ? na : nb);
      while (at < common && ba[at] == bb[at]) ++at;
      difference = "first difference at byte " + std::to_string(offset + at);
    }
    offset += static_cast<std::uint64_t>(na);
  }
  if (fa != -1) close(fa);
  if (fb != -1) close(fb);
  return difference;
}

struct Direction {
  const char* label;
  tc::ConversionMode mode;
  std::string input;
  std::string output;
  double target;
  std::uint64_t inputBytes = 0;
  double convertSeconds = 0;
  double copySeconds = 0;
};

template <class Run>
double timed(Run&& run) {
  Clock::time_point start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Best of the repeats for the conversion and for the copy, taken in turn so that a slow
// spell of the machine hits both alike.
bool measure(tc::PosixPlatform& platform, Direction& direction, const std::string& copyPath,
             int repeats) {
  if (int error = readThrough(direction.input); error != 0) {
    std::fprintf(stderr, "%s: %s\n", direction.input.c_str(), reason(error).c_str());
    return false;
  }
  direction.inputBytes = fileSize(platform, direction.input);
  for (int run = 0; run < repeats; ++run) {
    unlink(direction.output.c_str());
    std::string problem;
    double seconds = timed([&] {
      problem = convertFile(platform, direction.input, direction.output, direction.mode);
    });
    if (!problem.empty()) {
      std::fprintf(stderr, "%s: %s\n", direction.label, problem.c_str());
      return false;
    }
    if (run == 0 || seconds < direction.convertSeconds) direction.convertSeconds = seconds;

    unlink(copyPath.c_str());
    int error = 0;
    seconds = timed([&] { error = copyFile(direction.input, copyPath); });
    if (error != 0) {
      std::fprintf(stderr, "%s: %s\n", copyPath.c_str(), reason(error).c_str());
      return false;
    }
    if (run == 0 || seconds < direction.copySeconds) direction.copySeconds = seconds;
  }
  return true;
}

int generateOnly(const Settings& settings, const std::string& database, const std::string& text) {
  const std::uint64_t bytes = settings.sizeMiB * MiB;
  tc::bench::GeneratedTable made = tc::bench::writeDatabase(database, bytes, Seed);
  if (made.error != 0) {
    std::fprintf(stderr, "%s: %s\n", database.c_str(), reason(made.error).c_str());
    return 2;
  }
  std::printf("%s: %llu bytes, %llu records\n", database.c_str(),
              static_cast<unsigned long long>(made.bytes),
              static_cast<unsigned long long>(made.records));
  made = tc::bench::writeTextTable(text, made.records, Seed);
  if (made.error != 0) {
    std::fprintf(stderr, "%s: %s\n", text.c_str(), reason(made.error).c_str());
    return 2;
  }
  std::printf("%s: %llu bytes, %llu records\n", text.c_str(),
              static_cast<unsigned long long>(made.bytes),
              static_cast<unsigned long long>(made.records));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parseSettings(argc, argv, settings)) {
    usage(stderr);
    return 2;
  }
  if (settings.generateOnly) {
    const std::string base = settings.dir + "/tc_bench";
    return generateOnly(settings, base + ".dbf", base + ".txt");
  }
  // A directory of the run's own, so that runs at the same time keep apart.
  const std::string pattern = settings.dir + "/tc_bench.XXXXXX";
  std::string scratch = pattern;
  if (mkdtemp(scratch.data()) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", pattern.c_str(), reason(errno).c_str());
    return 2;
  }
  const std::string database = scratch + "/table.dbf";
  const std::string text = scratch + "/table.txt";
  const std::string back = scratch + "/back.dbf";
  const std::string copy = scratch + "/copy";
  // Removes the run's files at every return but a kept run's.
  struct Scratch {
    const Settings& settings;
    const std::string& directory;
    std::vector<std::string> files;
    ~Scratch() {
      if (settings.keep) {
        std::printf("files kept in %s\n", directory.c_str());
        return;
      }
      for (const std::string& file : files) unlink(file.c_str());
      rmdir(directory.c_str());
    }
  } cleanup{settings, scratch, {database, text, back, copy}};

  tc::PosixPlatform platform;
  double seconds = 0;
  tc::bench::GeneratedTable made;
  seconds = timed([&] { made = tc::bench::writeDatabase(database, settings.sizeMiB * MiB, Seed); });
  if (made.error != 0) {
    std::fprintf(stderr, "%s: %s\n", database.c_str(), reason(made.error).c_str());
    return 2;
  }
  std::printf("generated %s: %llu bytes, %llu records, in %.2f s\n", database.c_str(),
              static_cast<unsigned long long>(made.bytes),
              static_cast<unsigned long long>(made.records), seconds);
  std::printf("buffer %zu KiB, best of %d runs, MB = 10^6 bytes of input\n",
              tc::StreamBufferSize / 1024, settings.repeats);

  Direction directions[] = {
      {"database->text", tc::ConversionMode::DatabaseToText, database, text, settings.targetToText},
      {"text->database", tc::ConversionMode::TextToDatabase, text, back, settings.targetToDatabase},
  };
  bool measured = true;
  for (Direction& direction : directions) {
    measured = measure(platform, direction, copy, settings.repeats);
    if (!measured) break;
  }
  std::string roundTrip = measured ? compareFiles(database, back) : std::string();

  int status = measured && roundTrip.empty() ? 0 : 2;
  if (measured) {
    std::printf("%-15s %10s %13s %10s %7s %7s\n", "direction", "input MB", "convert MB/s",
                "copy MB/s", "ratio", "target");
    for (const Direction& direction : directions) {
      double megabytes = static_cast<double>(direction.inputBytes) / 1e6;
      double convertRate = megabytes / direction.convertSeconds;
      double copyRate = megabytes / direction.copySeconds;
      double ratio = convertRate / copyRate;
      bool met = ratio >= direction.target;
      std::printf("%-15s %10.1f %13.1f %10.1f %7.3f %7.3f  %s\n", direction.label, megabytes,
                  convertRate, copyRate, ratio, direction.target, met ? "ok" : "BELOW TARGET");
      if (!met && status == 0) status = 1;
    }
    std::printf("text %llu bytes; round trip to the database %s\n",
                static_cast<unsigned long long>(fileSize(platform, text)),
                roundTrip.empty() ? "identical" : ("differs: " + roundTrip).c_str());
  }

  unlink(copy.c_str());
  return status;
}
