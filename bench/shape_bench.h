// The table of shapes: each generated, checked, converted by the real program in both
// directions and measured against a plain copy and against cat, the runs taken in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/table_generator.h"

namespace tc::bench {

struct Targets {
  bool enabled = true;
  double ceilingToText = 1.5;      // /dt wall time over the one-thread ceiling's, at most
  double ceilingToDatabase = 1.8;  // the same for /td
  double cpuRatio = 2;             // conversion CPU over cat's, at most
  double hardCpuRatio = 4.5;       // the same for one narrow column and values cut short
  long peakKiB = 8 * 1024;         // peak RSS, below
  double filesRatio = 1.5;         // many small files: wall time over cp's, at most
  double baselineRatio = 1.1;      // wall and CPU time over the baseline program's, at most
};

struct BenchSettings {
  std::string program;   // the converter
  std::string baseline;  // an earlier build of it, run beside it; empty for none
  std::string self;      // this program, run with --copy-file for the copy
  std::string cat = "cat";
  std::string cp = "cp";
  std::string work;  // the run's directory
  std::uint64_t sizeBytes = 256ull << 20;
  int repeats = 5;
  std::uint64_t seed = 0x7E55A0E1u;
  std::vector<Shape> shapes;
  bool toText = true, toDatabase = true;  // the directions /dt and /td
  int smallFiles = 1000;                  // 0: none
  std::uint64_t smallFileBytes = 1024;
  bool markdown = false;
  Targets targets;
};

// The medians of one kind of run, and the highest peak memory of them.
struct Figures {
  double seconds = 0, cpuSeconds = 0, userSeconds = 0;
  double fastest = 0, slowest = 0;  // wall time: the spread of the runs
  long peakKiB = 0;
};

struct RowResult {
  std::string shape;
  std::string direction;  // "/td", "/dt"
  std::uint64_t inputBytes = 0, outputBytes = 0;
  Figures conversion, baseline, ceiling, copy, cat;
  double cpuTarget = 0;
  bool hard = false;    // one narrow column or values cut short: a CPU target of their own
  std::string failure;  // the run could not be measured
  std::vector<std::string> missed;  // targets not met
};

struct FilesResult {
  int files = 0;
  std::uint64_t bytesEach = 0;
  Figures conversion, baseline, cp;
  std::string failure;
  std::vector<std::string> missed;
};

struct BenchReport {
  std::vector<RowResult> rows;
  FilesResult files;
  bool shapesHold = true;  // every generated table is what its shape claims
  bool paused = false;     // the program seemed to pause at its end
  bool failed() const;
  bool targetsMissed() const;
};

// Runs the whole table, printing each shape's facts and each row as it is measured.
BenchReport runShapeBench(const BenchSettings& settings);
void printReport(const BenchSettings& settings, const BenchReport& report);

}  // namespace tc::bench
