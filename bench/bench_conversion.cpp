// The conversion benchmark over the shapes of tables people and the converter write. Every
// conversion is a run of the real program, measured as a child process next to an earlier
// build of it, the one-thread ceiling, a plain read/write copy and cat of the same bytes; see
// bench/shape_bench.h and docs/performance.md.
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_files.h"
#include "bench/csv_ceiling.h"
#include "bench/shape_bench.h"
#include "bench/table_generator.h"

namespace {

using namespace tc::bench;

// The text goes to stdout when help was asked for and to stderr when the options were rejected.
// The default figures in it are plain literals, not read from BenchSettings or Targets, so a
// default changed there has to be changed here by hand.
void usage(std::FILE* out) {
  std::fputs(
      "usage: bench_conversion [options]\n"
      "  --program PATH      the converter (default: tessmore in the build directory that holds\n"
      "                      this program)\n"
      "  --baseline PATH     an earlier build of the converter, run beside it in turn\n"
      "  --dir DIR           the run's own directory is made under DIR (default /tmp) and\n"
      "                      removed at the end\n"
      "  --keep              keep the run's directory\n"
      "  --size MIB          size of each generated table (default 256)\n"
      "  --repeats N         measured runs of each kind, taken in turn; medians (default 5)\n"
      "  --shapes A,B,...    only these shapes (see --list-shapes)\n"
      "  --direction dt|td   only database to text, or only text to database\n"
      "  --files N           N small databases converted in one run, against one cp of them\n"
      "                      (default 1000; 0: none)\n"
      "  --file-size BYTES   size of each small database (default 1024)\n"
      "  --seed N            seed of the generated tables\n"
      "  --markdown          print the closing table in Markdown\n"
      "  --no-targets        report the figures without holding them against the targets\n"
      "  --target-dt R       most /dt wall time relative to the one-thread ceiling (1.5)\n"
      "  --target-td R       the same for /td (1.8)\n"
      "  --target-cpu R      most CPU time relative to cat (2)\n"
      "  --target-cpu-hard R the same for one narrow column and values cut short (4.5)\n"
      "  --target-rss MIB    peak RSS below this (8)\n"
      "  --target-files R    most wall time of the small files relative to cp (1.5)\n"
      "  --target-baseline R most wall and CPU time relative to the baseline's (1.1)\n"
      "  --list-shapes       print the shapes and stop\n"
      "  --generate SHAPE FILE   write one table of the shape, of --size, and stop\n"
      "  --copy-file IN OUT      copy as the yardstick does (1 MiB read/write), and stop\n"
      "  --ceiling-file IN OUT   copy as the one-thread ceiling does, and stop\n"
      "  --csv-ceiling-file IN OUT TABLE   read the CSV IN as the CSV reading ceiling does,\n"
      "                          with the widths of TABLE, and stop\n"
      "Exit status: 0 when every target is met, 1 when one is missed, 2 when something failed.\n",
      out);
}

// Accepts a text only when strtod consumes all of it: "1.5" passes, while "12x" stops before the
// end and an empty text leaves `end` at the start. errno is cleared first because strtod sets it
// to ERANGE on overflow but does not reset it on success. The final comparison turns away negative
// values and NaN alike.
bool parseNumber(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return errno == 0 && end != text && *end == '\0' && value >= 0;
}

// Replaces the list rather than adding to it, since parseOptions fills it with every shape
// beforehand. With "A,B" the first pass looks up "A" and leaves "B"; the second finds no comma, so
// substr takes the whole rest and the list becomes empty, which ends the loop. An unknown name
// fails at once with the shapes before it already stored, so the result is only usable after true.
// An empty list is refused too.
bool parseShapes(std::string_view list, std::vector<Shape>& shapes) {
  shapes.clear();
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    const ShapeInfo* info = findShape(list.substr(0, comma));
    if (info == nullptr) return false;
    shapes.push_back(info->shape);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return !shapes.empty();
}

// What the command line asked for: `bench` is handed on to the benchmark, while the other fields
// steer main alone. A non-empty generateShape is what selects the mode that writes one table and
// stops.
struct Options {
  BenchSettings bench;
  std::string parent = "/tmp";
  bool keep = false;
  bool listShapes = false;
  std::string generateShape, generateFile;
};

// Walks the arguments once, moving `i` past each value it takes. Later options overwrite earlier
// ones. A false return means usage and exit status 2, and the options are then only partly filled.
bool parseOptions(int argc, char** argv, Options& options) {
  BenchSettings& bench = options.bench;
  for (const ShapeInfo& info : allShapes()) bench.shapes.push_back(info.shape);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Worked out before any branch moves `i`, so it speaks of the argument right behind the
    // option's name.
    const bool hasValue = i + 1 < argc;
    double value = 0;
    // Calling this consumes an argument, so in each condition it has to stand behind the name
    // test, where && keeps it from running for other options. When the number is malformed or a
    // range check after it fails, `i` has already moved, but no later name matches `arg`, so the
    // chain ends in the final else and parsing stops.
    auto number = [&] { return hasValue && parseNumber(argv[++i], value); };
    if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--markdown") {
      bench.markdown = true;
    } else if (arg == "--no-targets") {
      bench.targets.enabled = false;
    } else if (arg == "--list-shapes") {
      options.listShapes = true;
    } else if (arg == "--program" && hasValue) {
      bench.program = argv[++i];
    } else if (arg == "--baseline" && hasValue) {
      bench.baseline = argv[++i];
    } else if (arg == "--dir" && hasValue) {
      options.parent = argv[++i];
    } else if (arg == "--shapes" && hasValue) {
      if (!parseShapes(argv[++i], bench.shapes)) return false;
    } else if (arg == "--direction" && hasValue) {
      const std::string_view which = argv[++i];
      if (which != "dt" && which != "td") return false;
      // Both flags are set each time, so a second --direction fully replaces the first.
      bench.toText = which == "dt";
      bench.toDatabase = which == "td";
    } else if (arg == "--generate" && i + 2 < argc) {
      // Two values are needed here, hence the test on i + 2 instead of hasValue. The shape's name
      // is not checked until generateOne looks it up.
      options.generateShape = argv[++i];
      options.generateFile = argv[++i];
    } else if (arg == "--size" && number() && value > 0) {
      // Fractions of a MiB are allowed, because the cast comes after the multiplication: 0.5 gives
      // 524288 bytes.
      bench.sizeBytes = static_cast<std::uint64_t>(value * 1024 * 1024);
    } else if (arg == "--repeats" && number() && value >= 1) {
      // The fraction is cut off, so 2.9 means 2 runs; the lower bound of 1 guarantees at least one
      // run after the cast.
      bench.repeats = static_cast<int>(value);
    } else if (arg == "--files" && number()) {
      // Zero is valid here, unlike for --size and --repeats.
      bench.smallFiles = static_cast<int>(value);
    } else if (arg == "--file-size" && number() && value >= 1) {
      bench.smallFileBytes = static_cast<std::uint64_t>(value);
    } else if (arg == "--seed" && number()) {
      bench.seed = static_cast<std::uint64_t>(value);
    } else if (arg == "--target-dt" && number()) {
      bench.targets.ceilingToText = value;
    } else if (arg == "--target-td" && number()) {
      bench.targets.ceilingToDatabase = value;
    } else if (arg == "--target-cpu" && number()) {
      bench.targets.cpuRatio = value;
    } else if (arg == "--target-cpu-hard" && number()) {
      bench.targets.hardCpuRatio = value;
    } else if (arg == "--target-baseline" && number()) {
      bench.targets.baselineRatio = value;
    } else if (arg == "--target-rss" && number()) {
      // Given in MiB but held in KiB, the unit in which peak memory is reported: 8 becomes 8192.
      bench.targets.peakKiB = static_cast<long>(value * 1024);
    } else if (arg == "--target-files" && number()) {
      bench.targets.filesRatio = value;
    } else {
      return false;
    }
  }
  return true;
}

// readlink does not terminate what it writes, so the string is built from the returned length. A
// failure gives an empty string.
std::string selfPath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// tessmore of the build directory: beside bench/, or beside this program.
std::string findProgram(const std::string& self) {
  // For "/b/bench/bench_conversion" this is "/b/bench", so the first candidate is
  // "/b/bench/../tessmore", which realpath turns into "/b/tessmore". When no candidate is
  // executable the result is empty, and main reports that no converter was found.
  const std::string directory = self.substr(0, self.rfind('/'));
  for (const std::string& candidate : {directory + "/../tessmore", directory + "/tessmore"}) {
    char resolved[PATH_MAX];
    if (access(candidate.c_str(), X_OK) == 0 && realpath(candidate.c_str(), resolved))
      return resolved;
  }
  return {};
}

// Takes the first "model name" line, as the file repeats it for each processor. The value starts
// two characters behind the colon, past the colon itself and one space. Systems whose cpuinfo has
// no such line get the fallback text.
std::string cpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown processor";
}

// Has to run after main has settled the work directory and the program paths, since it prints them
// and looks up the file system of the work directory.
void printSetting(const Options& options, int argc, char** argv) {
  const BenchSettings& bench = options.bench;
  char date[64];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  utsname system{};
  uname(&system);
  std::string command = "bench_conversion";
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  std::printf("%s; %s, %ld CPUs; %s %s; files on %s in %s\n", date, cpuModel().c_str(),
              sysconf(_SC_NPROCESSORS_ONLN), system.sysname, system.release,
              fileSystemOf(bench.work).c_str(), bench.work.c_str());
  std::printf("program %s\nbaseline %s\ncommand %s\n\n", bench.program.c_str(),
              bench.baseline.empty() ? "none" : bench.baseline.c_str(), command.c_str());
  // Output to a pipe or file is buffered in full, so without the flush the heading would not show
  // until well into the measurements.
  std::fflush(stdout);
}

// Writes the table without a census, hence the null pointer; the record count is required by
// writeTable but not used here. Both an unknown shape and a failed write give status 2.
int generateOne(const Options& options) {
  const ShapeInfo* info = findShape(options.generateShape);
  if (info == nullptr) {
    std::fprintf(stderr, "no shape %s (see --list-shapes)\n", options.generateShape.c_str());
    return 2;
  }
  std::uint64_t records = 0;
  int error = writeTable(options.generateFile, info->shape, options.bench.sizeBytes,
                         options.bench.seed, nullptr, records);
  if (error != 0) {
    std::fprintf(stderr, "%s: %s\n", options.generateFile.c_str(), std::strerror(error));
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // These single-copy modes come before parseOptions, which does not know their names, and match
  // only with the exact number of arguments. With any other number they fall through and end in
  // the usage text.
  if (argc == 4 && (std::string_view(argv[1]) == "--copy-file" ||
                    std::string_view(argv[1]) == "--ceiling-file")) {
    const bool ceiling = std::string_view(argv[1]) == "--ceiling-file";
    int error = ceiling ? ceilingCopy(argv[2], argv[3]) : copyFile(argv[2], argv[3]);
    if (error != 0) std::fprintf(stderr, "copy: %s\n", std::strerror(error));
    // A failed copy exits with 1, not with the 2 that stands for failure in the benchmark proper.
    return error == 0 ? 0 : 1;
  }
  if (argc == 5 && std::string_view(argv[1]) == "--csv-ceiling-file") {
    const std::vector<std::uint8_t> widths = tableWidths(argv[4]);
    // No widths means that TABLE gave nothing to work with; that is reported as EINVAL and the
    // copy is not started.
    int error = widths.empty() ? EINVAL : csvCeilingCopy(argv[2], argv[3], widths);
    if (error != 0) std::fprintf(stderr, "csv ceiling: %s\n", std::strerror(error));
    return error == 0 ? 0 : 1;
  }
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    usage(stdout);
    return 0;
  }
  Options options;
  if (!parseOptions(argc, argv, options)) {
    usage(stderr);
    return 2;
  }
  if (options.listShapes) {
    // The names are copied into std::string because %s needs a terminated text; the temporaries
    // live until printf has returned.
    for (const ShapeInfo& info : allShapes())
      std::printf("%-13s %s %s\n", std::string(info.name).c_str(), info.text ? "text" : "db  ",
                  std::string(info.description).c_str());
    return 0;
  }
  if (!options.generateShape.empty()) return generateOne(options);

  BenchSettings& bench = options.bench;
  bench.self = selfPath();
  if (bench.program.empty()) bench.program = findProgram(bench.self);
  // Tests a path given with --program as well as one that was found, before a work directory
  // exists that would need removing.
  if (bench.program.empty() || access(bench.program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "no converter found: build the target tessmore, or give --program\n");
    return 2;
  }
  // A directory of the run's own, so that runs at the same time keep apart.
  std::string work = options.parent + "/tc_bench.XXXXXX";
  // mkdtemp replaces the six X characters in place, so `work` holds the real name afterwards.
  if (mkdtemp(work.data()) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", work.c_str(), std::strerror(errno));
    return 2;
  }
  // Absolute paths, since the conversions run in the work directory.
  char resolved[PATH_MAX];
  bench.work = realpath(work.c_str(), resolved) ? resolved : work;
  // `resolved` is reused for each path, which works because every result is copied into a string
  // before the next call. A path that cannot be resolved stays as it was given.
  if (realpath(bench.program.c_str(), resolved)) bench.program = resolved;
  if (!bench.baseline.empty() && realpath(bench.baseline.c_str(), resolved))
    bench.baseline = resolved;
  printSetting(options, argc, argv);

  BenchReport report = runShapeBench(bench);
  printReport(bench, report);
  if (options.keep)
    std::printf("files kept in %s\n", bench.work.c_str());
  else
    removeDirectory(bench.work);
  // A failed run outranks a missed target, so status 1 means that the measurements were made and
  // at least one was over its limit. With --no-targets a miss still leaves the status at 0.
  if (report.failed()) return 2;
  return bench.targets.enabled && report.targetsMissed() ? 1 : 0;
}
