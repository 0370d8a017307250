// The benchmark's closing table, as plain text or as Markdown, and the worst figures of it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/shape_bench.h"

namespace tc::bench {
namespace {

// Table sizes are in units of 10^6 bytes, while memory goes through mebibytes with steps of 1024;
// the two must not be mixed.
double megabytes(std::uint64_t bytes) {
  return static_cast<double>(bytes) / 1e6;
}

double mebibytes(long kib) {
  return static_cast<double>(kib) / 1024;
}

// Returns `none` for an empty list, so that a row without misses shows a mark instead of a blank
// cell.
std::string joined(const std::vector<std::string>& parts, const char* none) {
  if (parts.empty()) return none;
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// The cells of one row; the Markdown form puts bars between them.
void printCells(bool markdown, const std::vector<std::string>& cells) {
  // Minimum widths by column, in the order of the heading; a negative one makes printf pad on the
  // right, which aligns the text left. Longer cells push the line out, up to the 95 characters
  // that `cell` holds. The Markdown form does not use the widths.
  static constexpr int Widths[] = {-13, -4, 7, 7, 6, 13, 6, 6, 6, 6, 13, 6, 6, 5, 0};
  std::string line = markdown ? "|" : "";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    char cell[96];
    int width = i < std::size(Widths) ? Widths[i] : 0;
    if (markdown)
      std::snprintf(cell, sizeof cell, " %s |", cells[i].c_str());
    else
      std::snprintf(cell, sizeof cell, "%*s ", width, cells[i].c_str());
    line += cell;
  }
  std::printf("%s\n", line.c_str());
}

// The format may carry words around its one double, as in "narrow or cut short %.2fx", which makes
// 25 characters for 4.50. The result is cut at 31 characters.
std::string number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The median wall time and the spread of the runs.
std::string wall(const Figures& figures) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", figures.seconds, figures.fastest,
                figures.slowest);
  return text;
}

}  // namespace

// Prints the rows while collecting the worst figures, then the small files, the worst line and the
// targets. It only reports: the misses were put into the rows beforehand, and main derives the
// exit status from the report.
void printReport(const BenchSettings& settings, const BenchReport& report) {
  const bool md = settings.markdown;
  std::printf(
      "\nmedians of %d runs taken in turn; MB/s: MB (10^6 bytes) of the larger of input "
      "and output per second of wall time; wall: median (fastest-slowest); ceiling: the "
      "one-thread ceiling over the input (2 MiB reads, memchr for each line end, each line "
      "copied into a 2 MiB buffer, reserved and written); copy: read/write of the larger file "
      "in 1 MiB blocks; cat: cat of it into a file; CPU: user + system; base: the baseline "
      "program%s; peak: the highest RSS\n\n",
      settings.repeats, settings.baseline.empty() ? " (none given)" : "");
  // These 15 headings, the Markdown alignment row, the widths in printCells and the cells of each
  // row match by position, so a new column has to be added to all four.
  const std::vector<std::string> heading = {
      "shape", "dir",   "in MB",       "out MB", "MB/s",     "wall s", "x ceil",        "x copy",
      "CPU s", "x cat", "base wall s", "x base", "base CPU", "peak",   "targets missed"};
  printCells(md, heading);
  if (md)
    printCells(md, {"---", "---", "--:", "--:", "--:", "--:", "--:", "--:", "--:", "--:", "--:",
                    "--:", "--:", "--:", "---"});
  // The worst of each figure: least throughput, most CPU (apart for values cut short, which
  // have a target of their own) and most memory.
  struct Worst {
    // `value` means nothing while `row` is null; the first candidate is taken whatever it is. On a
    // tie the earlier row stays. The pointer refers into report.rows, which outlives it, and
    // where() needs a row to have been taken.
    double value = 0;
    const RowResult* row = nullptr;
    void take(double candidate, const RowResult& of, bool least = false) {
      if (row == nullptr || (least ? candidate < value : candidate > value)) {
        value = candidate;
        row = &of;
      }
    }
    std::string where() const { return row->shape + " " + row->direction; }
  } slowest, costliest, costliestCut, largest;
  for (const RowResult& row : report.rows) {
    // A failed row prints three cells and is skipped before any ratio is formed, so it cannot
    // become one of the worst figures.
    if (!row.failure.empty()) {
      printCells(md, {row.shape, row.direction, "failed: " + row.failure});
      continue;
    }
    // The larger side counts, so both directions of a table are rated by a comparable amount: 100
    // MB in and 250 MB out in 0.5 s give 500 MB/s.
    const double moved = megabytes(std::max(row.inputBytes, row.outputBytes));
    const double ceilingRatio = row.conversion.seconds / row.ceiling.seconds;
    const double cpuRatio = row.conversion.cpuSeconds / row.cat.cpuSeconds;
    const bool based = !settings.baseline.empty();
    // The copy ratio is the other way round from the ceiling's: it divides the copy's time by the
    // conversion's, so above 1 the conversion was the faster one, whereas above 1 in "x ceil" it
    // was slower than the ceiling. Baseline cells hold a dash when no baseline was given, which
    // also avoids dividing by figures that were not measured.
    printCells(
        md,
        {row.shape, row.direction, number("%.1f", megabytes(row.inputBytes)),
         number("%.1f", megabytes(row.outputBytes)), number("%.0f", moved / row.conversion.seconds),
         wall(row.conversion), number("%.2f", ceilingRatio),
         number("%.2f", row.copy.seconds / row.conversion.seconds),
         number("%.3f", row.conversion.cpuSeconds), number("%.2f", cpuRatio),
         based ? wall(row.baseline) : "-",
         based ? number("%.2f", row.conversion.seconds / row.baseline.seconds) : "-",
         based ? number("%.2f", row.conversion.cpuSeconds / row.baseline.cpuSeconds) : "-",
         number("%.1f", mebibytes(row.conversion.peakKiB)), joined(row.missed, "-")});
    // Ranked by the ratio to the ceiling, not by MB/s, so the row named here need not be the one
    // with the lowest throughput.
    slowest.take(ceilingRatio, row);
    (row.hard ? costliestCut : costliest).take(cpuRatio, row);
    largest.take(mebibytes(row.conversion.peakKiB), row);
  }

  // With the small files turned off the count is 0 and the whole section is left out.
  const FilesResult& files = report.files;
  if (files.files > 0) {
    std::printf("\n");
    if (!files.failure.empty()) {
      std::printf("%d files: failed: %s\n", files.files, files.failure.c_str());
    } else {
      // The strings made inside the call, the baseline's text among them, last until printf
      // returns, which is what makes their c_str() pointers usable here.
      std::printf(
          "%d files of %llu bytes, /dt in one run: %s s (CPU %.3f s, peak %.1f MiB); "
          "one cp of them: %.3f s (CPU %.3f s); %.2fx cp%s; targets missed: %s\n",
          files.files, static_cast<unsigned long long>(files.bytesEach),
          wall(files.conversion).c_str(), files.conversion.cpuSeconds,
          mebibytes(files.conversion.peakKiB), files.cp.seconds, files.cp.cpuSeconds,
          files.conversion.seconds / files.cp.seconds,
          settings.baseline.empty()
              ? ""
              : number("; the baseline %.3f s", files.baseline.seconds).c_str(),
          joined(files.missed, "none").c_str());
    }
  }
  // One successful row is enough to fill `slowest` and `largest` together and one of the two CPU
  // figures, so this single test covers the where() calls on the first two. The CPU figures are
  // tested one by one, since all rows may be of one kind.
  if (slowest.row != nullptr) {
    std::string cpu =
        costliest.row ? number("CPU %.2fx cat", costliest.value) + " (" + costliest.where() + ")"
                      : std::string();
    // When only hard rows ran, this part supplies the "CPU" label that the other part would have
    // printed.
    if (costliestCut.row)
      cpu += (cpu.empty() ? "CPU " : ", ") +
             number("narrow or cut short %.2fx", costliestCut.value) + " (" + costliestCut.where() +
             ")";
    std::printf("\nworst: %.2fx the ceiling's wall time (%s); %s; peak %.1f MiB (%s)\n",
                slowest.value, slowest.where().c_str(), cpu.c_str(), largest.value,
                largest.where().c_str());
  }
  // Printed even when the targets are not applied, with a note saying so, so that the limits can
  // be read next to the figures.
  const Targets& t = settings.targets;
  std::printf(
      "targets%s: wall time at most %.2fx the ceiling for /dt and %.2fx for /td, CPU at most "
      "%.2fx cat (one narrow column, values cut short: %.2fx), peak RSS under %.1f MiB, %d "
      "files at most %.2fx cp, wall and CPU at most %.2fx the baseline's when given\n",
      t.enabled ? "" : " (not applied)", t.ceilingToText, t.ceilingToDatabase, t.cpuRatio,
      t.hardCpuRatio, mebibytes(t.peakKiB), settings.smallFiles, t.filesRatio, t.baselineRatio);
  if (report.paused)
    std::printf("NOTE: the program paused at the end of its runs; its wall times include that\n");
  if (!report.shapesHold) std::printf("SOME GENERATED TABLES ARE NOT WHAT THEIR SHAPE CLAIMS\n");
}

}  // namespace tc::bench
