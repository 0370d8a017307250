// The benchmark's closing table, as plain text or as Markdown, and the worst figures of it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/shape_bench.h"

namespace tc::bench {
namespace {

double megabytes(std::uint64_t bytes) {
  return static_cast<double>(bytes) / 1e6;
}

double mebibytes(long kib) {
  return static_cast<double>(kib) / 1024;
}

std::string joined(const std::vector<std::string>& parts, const char* none) {
  if (parts.empty()) return none;
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// The cells of one row; the Markdown form puts bars between them.
void printCells(bool markdown, const std::vector<std::string>& cells) {
  static constexpr int Widths[] = {-13, -4, 8, 8, 7, 9, 7, 7, 7, 8, 7, 8, 0};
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

std::string number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

void printReport(const BenchSettings& settings, const BenchReport& report) {
  const bool md = settings.markdown;
  std::printf(
      "\nmedians of %d runs taken in turn; MB/s: MB (10^6 bytes) of the larger of input "
      "and output per second of wall time; copy: read/write of that file in 1 MiB blocks; "
      "cat: cat of that file into a file; CPU: user + system; peak: the highest RSS\n\n",
      settings.repeats);
  const std::vector<std::string> heading = {
      "shape", "dir",    "in MB",     "out MB", "MB/s",     "copy MB/s",     "x copy",
      "CPU s", "user s", "cat CPU s", "x cat",  "peak MiB", "targets missed"};
  printCells(md, heading);
  if (md)
    printCells(md, {"---", "---",
                    "--:", "--:", "--:", "--:", "--:", "--:", "--:", "--:", "--:", "--:", "---"});
  // The worst of each figure: least throughput, most CPU (apart for values cut short, which
  // have a target of their own) and most memory.
  struct Worst {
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
    if (!row.failure.empty()) {
      printCells(md, {row.shape, row.direction, "failed: " + row.failure});
      continue;
    }
    const double moved = megabytes(std::max(row.inputBytes, row.outputBytes));
    const double copyRatio = row.copy.seconds / row.conversion.seconds;
    const double cpuRatio = row.conversion.cpuSeconds / row.cat.cpuSeconds;
    printCells(
        md,
        {row.shape, row.direction, number("%.1f", megabytes(row.inputBytes)),
         number("%.1f", megabytes(row.outputBytes)), number("%.0f", moved / row.conversion.seconds),
         number("%.0f", moved / row.copy.seconds), number("%.2f", copyRatio),
         number("%.3f", row.conversion.cpuSeconds), number("%.3f", row.conversion.userSeconds),
         number("%.3f", row.cat.cpuSeconds), number("%.2f", cpuRatio),
         number("%.1f", mebibytes(row.conversion.peakKiB)), joined(row.missed, "-")});
    slowest.take(copyRatio, row, true);
    (row.cutShort ? costliestCut : costliest).take(cpuRatio, row);
    largest.take(mebibytes(row.conversion.peakKiB), row);
  }

  const FilesResult& files = report.files;
  if (files.files > 0) {
    std::printf("\n");
    if (!files.failure.empty()) {
      std::printf("%d files: failed: %s\n", files.files, files.failure.c_str());
    } else {
      std::printf(
          "%d files of %llu bytes, /dt in one run: %.3f s (CPU %.3f s, peak %.1f MiB); "
          "one cp of them: %.3f s (CPU %.3f s); %.2fx cp; targets missed: %s\n",
          files.files, static_cast<unsigned long long>(files.bytesEach), files.conversion.seconds,
          files.conversion.cpuSeconds, mebibytes(files.conversion.peakKiB), files.cp.seconds,
          files.cp.cpuSeconds, files.conversion.seconds / files.cp.seconds,
          joined(files.missed, "none").c_str());
    }
  }
  if (slowest.row != nullptr) {
    std::string cpu =
        costliest.row ? number("CPU %.2fx cat", costliest.value) + " (" + costliest.where() + ")"
                      : std::string();
    if (costliestCut.row)
      cpu += (cpu.empty() ? "CPU " : ", ") + number("values cut short %.2fx", costliestCut.value) +
             " (" + costliestCut.where() + ")";
    std::printf("\nworst: %.2f of the copy's throughput (%s); %s; peak %.1f MiB (%s)\n",
                slowest.value, slowest.where().c_str(), cpu.c_str(), largest.value,
                largest.where().c_str());
  }
  const Targets& t = settings.targets;
  std::printf(
      "targets%s: throughput at least %.2f of the copy, CPU at most %.2fx cat (values cut "
      "short: %.2fx), peak RSS under %.1f MiB, %d files at most %.2fx cp\n",
      t.enabled ? "" : " (not applied)", t.copyRatio, t.cpuRatio, t.cutShortCpuRatio,
      mebibytes(t.peakKiB), settings.smallFiles, t.filesRatio);
  if (report.paused)
    std::printf("NOTE: the program paused at the end of its runs; its wall times include that\n");
  if (!report.shapesHold) std::printf("SOME GENERATED TABLES ARE NOT WHAT THEIR SHAPE CLAIMS\n");
}

}  // namespace tc::bench
