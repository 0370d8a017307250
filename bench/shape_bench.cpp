// The benchmark proper. For every shape: generate its table and check its facts; for text
// shapes run /td on the text and /dt on the database that /td made, for database shapes run
// /dt. Each direction first converts once unmeasured (the output's size and a warm cache),
// then takes turns: conversion, the baseline's conversion when given, the one-thread ceiling,
// copy, cat, conversion... The ceiling runs over the input; the copy and cat read the larger
// of the input and the output, so that they move as many bytes as the conversion does.
#include "bench/shape_bench.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/bench_files.h"
#include "bench/child_process.h"
#include "bench/shape_claims.h"
#include "bench/table_census.h"

namespace tc::bench {
namespace {

// Times the converter against yardsticks run as child processes and judges the medians by the
// settings' targets. For a shape, Bench generates and checks the table, and direction converts and
// measures it; the steps hand files on by name in the work directory. smallFiles does the like for
// many small tables converted in one run. Results gather in one BenchReport, which tells a run
// that failed apart from a target that was missed. A failure ends its own row or the small files'
// part, while the other shapes still run.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each median is taken by itself, so wall and CPU time may come from different runs: walls of 1, 2
// and 9 s give 2 s, whatever their CPU times. Peak memory is the highest, so that a single run
// over the limit shows. No runs, as without a baseline, leave zeros.
Figures figuresOf(const std::vector<Measured>& runs) {
  std::vector<double> seconds, cpu, user;
  Figures figures;
  for (const Measured& run : runs) {
    seconds.push_back(run.seconds);
    cpu.push_back(run.cpuSeconds());
    user.push_back(run.userSeconds);
    figures.peakKiB = std::max(figures.peakKiB, run.peakKiB);
  }
  figures.seconds = median(seconds);
  if (!seconds.empty()) {
    figures.fastest = *std::min_element(seconds.begin(), seconds.end());
    figures.slowest = *std::max_element(seconds.begin(), seconds.end());
  }
  figures.cpuSeconds = median(cpu);
  figures.userSeconds = median(user);
  return figures;
}

std::string failureOf(const Measured& run, const std::string& what) {
  if (!run.failure.empty()) return what + ": " + run.failure;
  return what + ": exit status " + std::to_string(run.status);
}

// Keeps references to the settings and the report, which must outlive it. The children's messages
// are appended to one log, from which showLogTail quotes after a failure.
class Bench {
 public:
  Bench(const BenchSettings& settings, BenchReport& report)
      : settings_(settings), report_(report), log_(settings.work + "/children.log") {}

  void shape(const ShapeInfo& info);
  void smallFiles();

 private:
  std::string path(const std::string& name) const { return settings_.work + "/" + name; }
  // The child works in the run's directory, so input is a bare file name there, while this process
  // reaches the same file through path(). An empty program stands for the converter in the
  // settings.
  Measured convert(const char* option, const std::string& input, const std::string& program = {}) {
    return runMeasured(
        {program.empty() ? settings_.program : program, {option, input}, settings_.work, {}, log_});
  }
  // Writes the shape's table to `file` and checks its facts; its records go to `records`.
  bool generateChecked(const ShapeInfo& info, const std::string& file, std::uint64_t& records);
  void checkDatabase(const ShapeInfo& info, const std::string& file);
  void sayWhetherSame(const std::string& difference, const std::string& claim);
  // Measures one direction, or only converts once when not `measured`; leaves the first
  // conversion's output at `keep`.
  void direction(const ShapeInfo& info, const char* option, const std::string& input,
                 const std::string& output, const std::string& keep, bool measured = true);
  void showLogTail();
  // Wall time not covered by CPU time counts as waiting. One such run marks the whole report.
  void notePause(const Measured& run) {
    if (run.seconds - run.cpuSeconds() > 4.5) report_.paused = true;
  }

  const BenchSettings& settings_;
  BenchReport& report_;
  std::string log_;
};

// The facts come from the census that writeTable is given, so the file is not read again for them.
// A false return, for a write error or a claim that does not hold, makes shape() skip the
// conversions of this table.
bool Bench::generateChecked(const ShapeInfo& info, const std::string& file,
                            std::uint64_t& records) {
  std::vector<std::string> problems;
  std::string facts;
  int error = 0;
  if (info.text) {
    TextCensus census;
    error = writeTable(file, info.shape, settings_.sizeBytes, settings_.seed, &census, records);
    TextFacts counted = census.finish();
    problems = checkText(info.shape, counted);
    facts = describe(counted);
  } else {
    DatabaseCensus census;
    error = writeTable(file, info.shape, settings_.sizeBytes, settings_.seed, &census, records);
    DatabaseFacts counted = census.finish();
    // Qualified, since the member of the same name hides the free function.
    problems = tc::bench::checkDatabase(info.shape, counted);
    facts = describe(counted);
  }
  if (error != 0) {
    std::printf("%s: cannot write %s: %s\n", std::string(info.name).c_str(), file.c_str(),
                std::strerror(error));
    report_.shapesHold = false;
    return false;
  }
  std::printf("%-13s %s\n", std::string(info.name).c_str(), facts.c_str());
  for (const std::string& problem : problems) {
    std::printf("%-13s   NOT AS CLAIMED: %s\n", "", problem.c_str());
    report_.shapesHold = false;
  }
  return problems.empty();
}

void Bench::checkDatabase(const ShapeInfo& info, const std::string& file) {
  DatabaseCensus census;
  if (readInto(file, census) != 0) return;
  DatabaseFacts counted = census.finish();
  std::printf("%-13s its database: %s\n", "", describe(counted).c_str());
  for (const std::string& problem : tc::bench::checkDatabase(info.shape, counted)) {
    std::printf("%-13s   NOT AS CLAIMED: %s\n", "", problem.c_str());
    report_.shapesHold = false;
  }
}

// An empty difference means equal. A difference counts against the shapes, and so makes the whole
// report a failed one.
void Bench::sayWhetherSame(const std::string& difference, const std::string& claim) {
  std::printf("%-13s %s: %s\n", "", claim.c_str(),
              difference.empty() ? "yes, byte for byte" : ("NO, " + difference).c_str());
  if (!difference.empty()) report_.shapesHold = false;
}

void Bench::showLogTail() {
  // The children's messages, the last of which tell why one failed.
  class Tail : public ByteSink {
   public:
    void write(const std::uint8_t* data, std::size_t size) override {
      text.append(reinterpret_cast<const char*>(data), size);
      // Cuts only once 2048 bytes are passed, so that short writes do not each move the text: 2000
      // bytes and 100 more make 2100, of which the last 1024 stay. Up to 2048 may be left at the
      // end, hence the second cut below.
      if (text.size() > 2048) text.erase(0, text.size() - 1024);
    }
    std::string text;
  } tail;
  readInto(log_, tail);
  if (tail.text.size() > 1024) tail.text.erase(0, tail.text.size() - 1024);
  std::printf("the last messages of the runs:\n%s\n", tail.text.c_str());
}

// Works in two stages: one conversion, whose output is moved to keep and sets the expected size,
// then the repeated rounds. Each way out goes through finish, which removes the output and the
// scratch file; keep is left to shape(), which deletes it after use.
void Bench::direction(const ShapeInfo& info, const char* option, const std::string& input,
                      const std::string& output, const std::string& keep, bool measured) {
  RowResult row;
  row.shape = std::string(info.name);
  row.direction = option;
  // These two shapes get the looser CPU limit, by default 4.5 times cat's instead of 2.
  row.hard = info.shape == Shape::CutShort || info.shape == Shape::NarrowColumn;
  row.cpuTarget = row.hard ? settings_.targets.hardCpuRatio : settings_.targets.cpuRatio;
  const std::string scratch = path("copy.out");
  // Adds a copy of row to the report, so it has to be the last step, after the figures are set. An
  // unmeasured conversion leaves a row only when it failed.
  auto finish = [&](std::string failure) {
    row.failure = std::move(failure);
    if (!row.failure.empty()) {
      std::printf("%-13s   FAILED: %s\n", "", row.failure.c_str());
      showLogTail();
    }
    unlink(path(output).c_str());
    unlink(scratch.c_str());
    if (measured || !row.failure.empty()) report_.rows.push_back(row);
  };

  readThrough(path(input));
  // A file left under this name could otherwise pass for the output of a conversion that wrote
  // none.
  unlink(path(output).c_str());
  Measured first = convert(option, input);
  notePause(first);
  if (!first.succeeded()) return finish(failureOf(first, "the first conversion"));
  // An exit status of 0 does not prove that there is an output; the rename does. It also frees the
  // name for the measured rounds.
  if (rename(path(output).c_str(), path(keep).c_str()) != 0) return finish(output + ": no output");
  row.inputBytes = static_cast<std::uint64_t>(fileSize(path(input)));
  row.outputBytes = static_cast<std::uint64_t>(fileSize(path(keep)));
  const std::string larger = row.inputBytes >= row.outputBytes ? path(input) : path(keep);
  if (!measured) return finish({});

  std::vector<Measured> conversions, baselines, ceilings, copies, cats;
  // Every output is removed as soon as it is measured, so that no run starts behind the
  // writeback of the one before; the program and the baseline take turns going first.
  for (int run = 0; run < settings_.repeats; ++run) {
    const bool baselineFirst = run % 2 == 1;
    // Pointers rather than copies, so that the choice of list below goes by which setting was run,
    // even when both hold the same path.
    for (const std::string* program : {baselineFirst ? &settings_.baseline : &settings_.program,
                                       baselineFirst ? &settings_.program : &settings_.baseline}) {
      if (program->empty()) continue;
      unlink(path(output).c_str());
      Measured conversion = convert(option, input, *program);
      notePause(conversion);
      if (!conversion.succeeded()) return finish(failureOf(conversion, "a conversion"));
      // Holds for the baseline too: both must give the size of the first conversion. The contents
      // are not compared here.
      if (fileSize(path(output)) != static_cast<std::int64_t>(row.outputBytes))
        return finish("a conversion wrote another size than the first");
      unlink(path(output).c_str());
      (program == &settings_.program ? conversions : baselines).push_back(conversion);
    }

    // The benchmark starts itself for the ceiling and the copy, so that both are measured as
    // processes of their own, just as the converter is.
    Measured ceiling =
        runMeasured({settings_.self, {"--ceiling-file", path(input), scratch}, {}, {}, log_});
    unlink(scratch.c_str());
    if (!ceiling.succeeded()) return finish(failureOf(ceiling, "the ceiling"));
    ceilings.push_back(ceiling);

    Measured copy = runMeasured({settings_.self, {"--copy-file", larger, scratch}, {}, {}, log_});
    unlink(scratch.c_str());
    if (!copy.succeeded()) return finish(failureOf(copy, "the copy"));
    copies.push_back(copy);

    // cat writes to its standard output, which goes to the scratch file, so that it has a file to
    // fill as the others do.
    Measured cat = runMeasured({settings_.cat, {larger}, {}, scratch, log_});
    unlink(scratch.c_str());
    if (!cat.succeeded()) return finish(failureOf(cat, "cat"));
    cats.push_back(cat);
  }
  row.conversion = figuresOf(conversions);
  row.baseline = figuresOf(baselines);
  row.ceiling = figuresOf(ceilings);
  row.copy = figuresOf(copies);
  row.cat = figuresOf(cats);
  const Targets& targets = settings_.targets;
  // Ratios of medians, above 1 when the conversion takes longer. 0.75 s against a ceiling of 0.5 s
  // is 1.5 and still meets a limit of 1.5, as only a greater value misses it.
  const double ceilingRatio = row.conversion.seconds / row.ceiling.seconds;
  const double cpuRatio = row.conversion.cpuSeconds / row.cat.cpuSeconds;
  const bool toText = std::string_view(option) == "/dt";
  if (ceilingRatio > (toText ? targets.ceilingToText : targets.ceilingToDatabase))
    row.missed.push_back("ceiling");
  if (cpuRatio > row.cpuTarget) row.missed.push_back("CPU");
  // Unlike the ratios, memory has to stay below its limit: with the default of 8192 KiB, a peak of
  // exactly 8192 misses.
  if (row.conversion.peakKiB >= targets.peakKiB) row.missed.push_back("memory");
  std::string against;
  // Without a baseline its figures are zeros, and dividing by them would give no usable ratio.
  if (!baselines.empty()) {
    const double wall = row.conversion.seconds / row.baseline.seconds;
    const double cpu = row.conversion.cpuSeconds / row.baseline.cpuSeconds;
    if (wall > targets.baselineRatio) row.missed.push_back("wall x baseline");
    if (cpu > targets.baselineRatio) row.missed.push_back("CPU x baseline");
    char text[96];
    std::snprintf(text, sizeof text, ", %.2fx the baseline's wall, %.2fx its CPU", wall, cpu);
    against = text;
  }
  // The copy's part is turned round, copy over conversion, to read as speed: a copy of 0.2 s and a
  // conversion of 0.4 s give 0.50. The rate counts the larger of input and output, so 300,000,000
  // bytes in 0.5 s are 600 MB/s.
  std::printf(
      "%-13s   %s: %.0f MB/s, %.2fx the ceiling, %.2f of the copy, CPU %.2fx cat%s, peak %.1f "
      "MiB\n",
      "", option,
      static_cast<double>(std::max(row.inputBytes, row.outputBytes)) / 1e6 / row.conversion.seconds,
      ceilingRatio, row.copy.seconds / row.conversion.seconds, cpuRatio, against.c_str(),
      static_cast<double>(row.conversion.peakKiB) / 1024);
  // stdio holds back output to a pipe or file; the flush lets a long benchmark be followed row by
  // row.
  std::fflush(stdout);
  finish({});
}

void Bench::shape(const ShapeInfo& info) {
  const std::string name(info.name);
  std::uint64_t records = 0;
  if (!info.text) {
    const std::string database = name + ".dbf";
    if (generateChecked(info, path(database), records) && settings_.toText) {
      direction(info, "/dt", database, name + ".txt", name + "-written.txt");
    }
    unlink(path(database).c_str());
    unlink(path(name + "-written.txt").c_str());
    return;
  }
  // The text goes to /td as it is; /dt reads the database /td made of it.
  const std::string text = name + ".txt";
  // The names keep the steps apart: /td turns x.txt into x.dbf, which is moved to x-db.dbf, and
  // /dt then writes x-db.txt. So the generated x.txt is still there to be compared with at the
  // end.
  const std::string database = name + "-db.dbf";
  const std::string written = name + "-db-written.txt";
  std::vector<std::string> files = {text, database, written};
  if (generateChecked(info, path(text), records)) {
    // Called even when /td is not to be measured, since /dt needs the database; the last argument
    // then ends it after one conversion.
    direction(info, "/td", text, name + ".dbf", database, settings_.toDatabase);
    // There is no database when the first conversion failed, and the steps below would have
    // nothing to read.
    if (fileSize(path(database)) >= 0) {
      checkDatabase(info, path(database));
      if (info.shape == Shape::AsWritten) {
        CompareSink doubled(path(database));
        // Generated with the same seed and as many records as the text got, and compared as it is
        // made, without a second file.
        generate(Shape::DoubledClose, records, settings_.seed, doubled);
        sayWhetherSame(doubled.finish(), "its database is db-doubled");
      }
      if (settings_.toText) {
        direction(info, "/dt", database, name + "-db.txt", written);
        if (info.shape == Shape::AsWritten && fileSize(path(written)) >= 0)
          sayWhetherSame(compareFiles(path(written), path(text)), "/dt gives back the text");
      }
    }
  }
  for (const std::string& file : files) unlink(path(file).c_str());
}

void Bench::smallFiles() {
  FilesResult& result = report_.files;
  result.files = settings_.smallFiles;
  result.bytesEach = settings_.smallFileBytes;
  const std::string in = path("files"), out = path("files-copy");
  mkdir(in.c_str(), 0777);
  mkdir(out.c_str(), 0777);
  std::vector<std::string> names, outputs;
  for (int i = 0; i < settings_.smallFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.dbf", i + 1);
    names.push_back(name);
    // The converter's output lies beside its input: dropping the last three characters of
    // f0001.dbf and adding txt gives f0001.txt.
    outputs.push_back(in + "/" + names.back().substr(0, names.back().size() - 3) + "txt");
    std::uint64_t records = 0;
    writeTable(in + "/" + name, Shape::DoubledClose, settings_.smallFileBytes, settings_.seed + i,
               nullptr, records);
  }
  std::vector<std::string> convertArguments = {"/dt"}, copyArguments;
  convertArguments.insert(convertArguments.end(), names.begin(), names.end());
  copyArguments = names;
  copyArguments.push_back(out);
  // Run before each conversion, so that the files are created anew and one left from an earlier
  // run cannot hide a missing output.
  auto clear = [&] {
    for (const std::string& output : outputs) unlink(output.c_str());
    for (const std::string& name : names) unlink((out + "/" + name).c_str());
  };

  std::vector<Measured> conversions, baselines, copies;
  // Counting from -1 gives one round more than repeats: with 5 there are 6, of which 5 are kept. A
  // failure ends the loop, but the round in which it came is finished.
  for (int run = -1; run < settings_.repeats && result.failure.empty(); ++run) {
    Measured conversion, baseline;
    for (const std::string& program : {settings_.program, settings_.baseline}) {
      if (program.empty()) continue;
      clear();
      Measured measured = runMeasured({program, convertArguments, in, {}, log_});
      notePause(measured);
      if (!measured.succeeded()) result.failure = failureOf(measured, "the conversion");
      for (const std::string& output : outputs)
        if (result.failure.empty() && fileSize(output) < 0) result.failure = output + " missing";
      (program == settings_.program ? conversion : baseline) = measured;
    }
    Measured copy = runMeasured({settings_.cp, copyArguments, in, {}, log_});
    if (!copy.succeeded()) result.failure = failureOf(copy, "cp");
    if (run >= 0) {  // the first round only warms the cache
      conversions.push_back(conversion);
      if (!settings_.baseline.empty()) baselines.push_back(baseline);
      copies.push_back(copy);
    }
  }
  clear();
  for (const std::string& name : names) unlink((in + "/" + name).c_str());
  // rmdir takes only empty directories, so outputs, copies and tables have to be gone by now.
  rmdir(in.c_str());
  rmdir(out.c_str());
  if (!result.failure.empty()) {
    std::printf("%d files: FAILED: %s\n", result.files, result.failure.c_str());
    showLogTail();
    return;
  }
  result.conversion = figuresOf(conversions);
  result.baseline = figuresOf(baselines);
  result.cp = figuresOf(copies);
  const double ratio = result.conversion.seconds / result.cp.seconds;
  if (ratio > settings_.targets.filesRatio) result.missed.push_back("time");
  if (result.conversion.peakKiB >= settings_.targets.peakKiB) result.missed.push_back("memory");
  std::printf("%d files of %llu bytes, /dt in one run: %.3f s, %.2fx one cp\n", result.files,
              static_cast<unsigned long long>(result.bytesEach), result.conversion.seconds, ratio);
}

}  // namespace

// Missed targets do not count here, so that a caller can tell a slow run from one that went wrong.
bool BenchReport::failed() const {
  if (!shapesHold || !files.failure.empty()) return true;
  return std::any_of(rows.begin(), rows.end(),
                     [](const RowResult& row) { return !row.failure.empty(); });
}

bool BenchReport::targetsMissed() const {
  if (!files.missed.empty()) return true;
  return std::any_of(rows.begin(), rows.end(),
                     [](const RowResult& row) { return !row.missed.empty(); });
}

// Bench fills the report through its reference, so the report is made first and returned after the
// last part. With no shapes and no small files it stays empty, which is not a failure.
BenchReport runShapeBench(const BenchSettings& settings) {
  BenchReport report;
  Bench bench(settings, report);
  for (Shape shape : settings.shapes) bench.shape(shapeInfo(shape));
  if (settings.smallFiles > 0) bench.smallFiles();
  return report;
}

}  // namespace tc::bench
