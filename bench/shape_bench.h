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
  double copyRatio = 0.8;       // conversion throughput over the copy's, at least
  double cpuRatio = 1.75;       // conversion CPU over cat's, at most
  double cutShortCpuRatio = 3;  // the same for values cut short by a FieldMark
  long peakKiB = 8 * 1024;      // peak RSS, below
  double filesRatio = 2.5;      // many small files: wall time over cp's, at most
};

struct BenchSettings {
  std::string program;  // the converter
  std::string self;     // this program, run with --copy-file for the copy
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
  long peakKiB = 0;
};

struct RowResult {
  std::string shape;
  std::string direction;  // "/td", "/dt"
  std::uint64_t inputBytes = 0, outputBytes = 0;
  Figures conversion, copy, cat;
  double cpuTarget = 0;
  bool cutShort = false;            // values cut short: the CPU target of their own
  std::string failure;              // the run could not be measured
  std::vector<std::string> missed;  // targets not met
};

struct FilesResult {
  int files = 0;
  std::uint64_t bytesEach = 0;
  Figures conversion, cp;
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
