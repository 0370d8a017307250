// The real programs with --csv: the files a run writes, the round trips over generated
// tables, each refusal as the console tells it, and the table of --like that cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

const std::string Refused = "Error - Incorrect input file!\n";

ProgramResult quietRun(const std::string& program, std::vector<std::string> arguments,
                       const ScratchDirectory& dir, std::optional<std::string> input = {}) {
  arguments.insert(arguments.begin(), "-q");
  ProgramRun run{program, std::move(arguments), dir.path()};
  run.standardInput = std::move(input);
  run.environment = {"TMPDIR=" + dir.path()};
  return runProgram(run);
}

TEST(ProgramCsvTest, NamesOfTheFilesWritten) {
  ScratchDirectory dir;
  dir.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  dir.write("T.PBF", readFile(Examples + "/EXAMPLE.PBF"));
  EXPECT_EQ(quietRun(Tessmore, {"/dt", "--csv", "T.DBF"}, dir).status, 0);
  EXPECT_EQ(dir.read("T.csv"), "Name,Age\r\nIvan,12\r\nPetr,7\r\n");
  // Both tables write T.csv, which takes its input's time and then, for the other table,
  // may hold newer work: -f replaces it.
  EXPECT_EQ(quietRun(Tessmore, {"-f", "--csv", "/pt", "T.PBF"}, dir).status, 0);
  EXPECT_EQ(dir.read("T.csv"), "Name,Age\r\n");
  // --bom puts the mark before a UTF-8 text only.
  EXPECT_EQ(quietRun(Kolvarin, {"-f", "/dt", "--csv", "--utf8", "--bom", "T.DBF"}, dir).status, 0);
  EXPECT_EQ(dir.read("T.csv"), "\xEF\xBB\xBFName,Age\r\nIvan,12\r\nPetr,7\r\n");
  // Back: the widths of the data, or of the table named.
  dir.write("E.csv", "Name,Age\r\nIvan,12\r\n");
  EXPECT_EQ(quietRun(Tessmore, {"/td", "--csv", "E.csv"}, dir).status, 0);
  EXPECT_EQ(dir.read("E.dbf"), std::string("DBF\x04\x04Name\xFE\x03\x03"
                                           "Age\xFD\xFA\xFCIvan\xFC"
                                           "12 \xFC\xFB\xFF\xFF\xFF",
                                           31));
  EXPECT_EQ(quietRun(Tessmore, {"/tp", "--csv", "--like=T.DBF", "E.csv"}, dir).status, 0);
  EXPECT_EQ(dir.read("E.pbf"), readFile(Examples + "/EXAMPLE.PBF"));
}

// --bom marks a UTF-8 text that is written; anywhere else it would do nothing without a word,
// and is refused, as --like is, with what it needs.
TEST(ProgramCsvTest, ByteOrderMarkOnlyWhereAUtf8TextIsWritten) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string written;  // the file it writes, when it is not refused
  };
  const std::vector<Case> cases = {
      {{"/dt", "--utf8", "--bom", "T.DBF"}, 0, "T.txt"},
      {{"/pt", "--csv", "--utf8", "--bom", "T.DBF"}, 0, "T.csv"},
      {{"/dt", "--csv", "--bom", "T.DBF"}, 1, ""},
      {{"/dt", "--bom", "T.DBF"}, 1, ""},
      {{"/td", "--utf8", "--bom", "T.TXT"}, 1, ""},
      {{"--bom", "/tp", "--csv", "--utf8", "T.TXT"}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    ScratchDirectory run;
    run.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
    run.write("T.TXT", readFile(Examples + "/EXAMPLE.TXT"));
    const ProgramResult result = quietRun(Tessmore, c.arguments, run);
    EXPECT_EQ(result.status, c.status);
    if (c.status == 0) {
      EXPECT_TRUE(run.read(c.written).value_or("").starts_with("\xEF\xBB\xBF"));
    } else {
      EXPECT_EQ(result.errors, "Error - Incorrect key!\n--bom needs --utf8 and /dt or /pt\n\n");
      EXPECT_EQ(run.entries(), (std::vector<std::string>{"T.DBF", "T.TXT"}));
    }
  }
}

// Text tables in UTF-8 with Cyrillic names and values, and values that need quotes in a
// CSV; with `filled` every name fills its column.
std::string generatedText(std::mt19937& random, bool filled) {
  auto number = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  static const std::vector<std::string> Letters = {"a", " ", ",", "\"", "Ж", "я", "ё", "7"};
  // `length` characters padded to `width`, the last of them not a space when `full`.
  auto cell = [&](int length, int width, bool full) {
    std::string cell;
    for (int i = 0; i < length; ++i)
      cell += full && i + 1 == length ? "N" : Letters[static_cast<std::size_t>(number(0, 7))];
    return cell + std::string(static_cast<std::size_t>(width - length), ' ');
  };
  std::vector<int> widths;
  for (int field = number(1, 6); field > 0; --field) widths.push_back(number(1, 12));
  std::string text;
  for (int width : widths) text += cell(filled ? width : number(0, width), width, filled) + "|";
  text += "\r\n\r\n";
  for (int record = number(0, 5); record > 0; --record) {
    for (int width : widths) text += cell(number(0, width), width, false) + " ";
    text += "\r\n";
  }
  return text;
}

// /dt --csv then /td --csv --like gives what /dt then /td gives; so does /td --csv alone
// where every column is as wide as its name.
TEST(ProgramCsvTest, RoundTripsOverGeneratedTables) {
  std::mt19937 random(23);
  for (int table = 0; table < 24; ++table) {
    const bool filled = table % 2 == 0;
    SCOPED_TRACE("table " + std::to_string(table));
    ScratchDirectory dir;
    dir.write("G.TXT", generatedText(random, filled));
    ASSERT_EQ(quietRun(Kolvarin, {"/td", "--utf8", "G.TXT"}, dir).status, 0);
    ASSERT_EQ(quietRun(Kolvarin, {"/dt", "G.dbf"}, dir).status, 0);
    ASSERT_EQ(quietRun(Kolvarin, {"/td", "G.txt"}, dir).status, 0);
    const std::optional<std::string> throughText = dir.read("G.dbf");
    for (const bool utf8 : {false, true}) {
      std::vector<std::string> flags = {"--csv"};
      if (utf8) flags.emplace_back("--utf8");
      auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin() + 1, flags.begin(), flags.end());
        const ProgramResult result = quietRun(Kolvarin, arguments, dir);
        EXPECT_EQ(result.errors, "");
        return result.status;
      };
      ASSERT_EQ(with({"/dt", "G.dbf"}), 0);
      ASSERT_EQ(with({"/td", "--like=G.dbf", "G.csv"}), 0) << dir.read("G.csv").value_or("");
      EXPECT_EQ(dir.read("G.dbf"), throughText);
      if (filled) {
        ASSERT_EQ(with({"/td", "G.csv"}), 0);
        EXPECT_EQ(dir.read("G.dbf"), throughText);
        std::vector<std::string> piped = {"/td"};
        piped.insert(piped.end(), flags.begin(), flags.end());
        piped.emplace_back("-");
        EXPECT_EQ(quietRun(Kolvarin, piped, dir, dir.read("G.csv")).output, throughText);
      }
    }
  }
}

TEST(ProgramCsvTest, ThroughPipes) {
  ScratchDirectory dir;
  const std::string csv = "Name,Age\r\nIvanov,12\r\nPetr,7\r\n";
  const ProgramResult measured = quietRun(Tessmore, {"/td", "--csv", "-"}, dir, csv);
  EXPECT_EQ(measured.status, 0);
  dir.write("M.csv", csv);
  EXPECT_EQ(quietRun(Tessmore, {"/td", "--csv", "M.csv"}, dir).status, 0);
  EXPECT_EQ(measured.output, dir.read("M.dbf"));
  // The copy kept meanwhile is gone with the run: nothing is left in $TMPDIR.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"M.csv", "M.dbf"}));
  const ProgramResult back = quietRun(Tessmore, {"/dt", "--csv", "-"}, dir, measured.output);
  EXPECT_EQ(back.output, csv);

  ProgramRun nowhere{Tessmore, {"-q", "/td", "--csv", "-"}, dir.path()};
  nowhere.standardInput = csv;
  nowhere.environment = {"TMPDIR=" + dir / "missing"};
  const ProgramResult failed = runProgram(nowhere);
  EXPECT_EQ(failed.status, 3);
  // The message names the directory used.
  EXPECT_EQ(failed.errors, "Error - File operation failed!\na scratch file in " + dir / "missing" +
                               ": error: No such file or directory\n\n");
  // A failed read of the copy is the scratch file's, not standard input's.
  ProgramRun unreadable{Tessmore, {"-q", "/td", "--csv", "-"}, dir.path()};
  unreadable.standardInput = csv;
  unreadable.environment = {"TMPDIR=" + dir.path(), "LD_PRELOAD=" + CommitShim,
                            "TC_SHIM_FAIL_PREAD=1"};
  const ProgramResult unread = runProgram(unreadable);
  EXPECT_EQ(unread.status, 3);
  EXPECT_EQ(unread.errors, "Error - File operation failed!\na scratch file in " + dir.path() +
                               ": error: Input/output error\n\n");
  EXPECT_EQ(unread.output, "");
  EXPECT_EQ(failed.output, "");
}

// A spreadsheet in a Russian locale writes CSV with semicolons, CR LF and decimal commas,
// here as UTF-8 with a byte order mark; the separator is found in its header row.
// A CSV whose widths come from its data is read twice. The second reading must find the very
// file of the first, unchanged; anything else is refused before a byte is written, and a FIFO
// put in its place is never waited for.
TEST(ProgramCsvTest, TheSecondReadingIsTheFileOfTheFirst) {
  const std::string csv = "Name,Age\r\nIvan,12\r\nPetr,7\r\n";
  struct Case {
    const char* name;
    std::function<void(const ScratchDirectory&)> meanwhile;
  };
  const Case cases[] = {
      {"a FIFO put in its place",
       [](const ScratchDirectory& dir) {
         unlink((dir / "M.csv").c_str());
         mkfifo((dir / "M.csv").c_str(), 0644);
       }},
      {"a hard link to the older output",
       [](const ScratchDirectory& dir) {
         unlink((dir / "M.csv").c_str());
         link((dir / "M.dbf").c_str(), (dir / "M.csv").c_str());
       }},
      {"a shorter file renamed in",
       [](const ScratchDirectory& dir) {
         dir.write("S.csv", "Name,Age\r\nIv,1\r\n");
         std::rename((dir / "S.csv").c_str(), (dir / "M.csv").c_str());
       }},
      {"a longer value written in place",
       [](const ScratchDirectory& dir) { dir.write("M.csv", "Name,Age\r\nIvanushka,12\r\n"); }},
      {"the file removed", [](const ScratchDirectory& dir) { unlink((dir / "M.csv").c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("M.csv", csv);
    dir.writeOlder("M.dbf", "old");
    ProgramRun run{Tessmore, {"-q", "/td", "--csv", "M.csv"}, dir.path()};
    run.environment = {"LD_PRELOAD=" + CommitShim, "TC_SHIM_STOP_AT_SECOND_OPEN=M.csv"};
    bool stopped = false;
    run.whileRunning = [&](int pid) {
      stopped = waitUntilStopped(pid);
      if (stopped) c.meanwhile(dir);
      kill(pid, SIGCONT);
    };
    const ProgramResult result = runProgram(run);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, Refused + "M.csv: error: changed while it was read\n\n");
    EXPECT_EQ(dir.read("M.dbf"), "old");
  }

  // Standard input that is a file is read twice from its descriptor, from where it stood:
  // no scratch file is made, so a scratch directory that is not there changes nothing.
  ScratchDirectory dir;
  dir.write("M.csv", csv);
  ASSERT_EQ(quietRun(Tessmore, {"/td", "--csv", "M.csv"}, dir).status, 0);
  dir.write("P.csv", "skipped\n" + csv);
  ProgramRun piped{Tessmore, {"-q", "/td", "--csv", "-"}, dir.path()};
  piped.environment = {"TMPDIR=" + dir / "missing"};
  const std::string input = dir / "P.csv";
  piped.inChild = [&] {
    const int fd = open(input.c_str(), O_RDONLY);
    char skipped[8];
    if (fd == -1 || dup2(fd, 0) != 0 || read(0, skipped, sizeof skipped) != 8) _exit(125);
  };
  const ProgramResult result = runProgram(piped);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.output, dir.read("M.dbf"));
}

TEST(ProgramCsvTest, ASpreadsheetsSemicolons) {
  ScratchDirectory dir;
  const std::string csv =
      "\xEF\xBB\xBFТАБН;ФИО;ОТДЕЛ;ОКЛАД\r\n"
      "0001;Иванов;склад;12345,50\r\n"
      "0002;\"Петров; мл.\";цех 1;9800,00\r\n";
  // The same table as a text table.
  const std::string text =
      "ТАБН|ФИО        |ОТДЕЛ|ОКЛАД   |\r\n\r\n"
      "0001 Иванов      склад 12345,50 \r\n"
      "0002 Петров; мл. цех 1 9800,00\r\n";
  dir.write("S.csv", csv);
  dir.write("T.txt", text);
  ASSERT_EQ(quietRun(Kolvarin, {"/td", "--csv", "--utf8", "S.csv"}, dir).status, 0);
  ASSERT_EQ(quietRun(Kolvarin, {"/td", "--utf8", "T.txt"}, dir).status, 0);
  const std::string table = dir.read("T.dbf").value_or("");
  EXPECT_EQ(dir.read("S.dbf"), table);
  // Named, through a pipe, and with the table's own names and widths.
  EXPECT_EQ(quietRun(Kolvarin, {"/td", "--csv=;", "--utf8", "-"}, dir, csv).output, table);
  EXPECT_EQ(quietRun(Kolvarin, {"/td", "--csv=;", "--utf8", "--like=T.dbf", "-"}, dir, csv).output,
            table);
  // And back as the spreadsheet wrote it.
  dir.write("R.dbf", table);
  ASSERT_EQ(quietRun(Kolvarin, {"/dt", "--csv=;", "--utf8", "--bom", "R.dbf"}, dir).status, 0);
  EXPECT_EQ(dir.read("R.csv"), csv);
  // Named otherwise, each row is one field with its semicolons in it.
  EXPECT_EQ(quietRun(Kolvarin, {"/td", "--csv=tab", "--utf8", "-"}, dir, csv).output.substr(0, 5),
            "DBF\x20\x14");
  // And back: the semicolons written, a value that holds one quoted; a tab names a .tsv.
  dir.write("R.dbf", table);
  ASSERT_EQ(quietRun(Kolvarin, {"/dt", "--csv=;", "--utf8", "R.dbf"}, dir).status, 0);
  EXPECT_EQ(dir.read("R.csv"), csv.substr(3));
  ASSERT_EQ(quietRun(Kolvarin, {"/pt", "--csv=tab", "--utf8", "R.dbf"}, dir).status, 0);
  EXPECT_EQ(dir.read("R.tsv"), "ТАБН\tФИО\tОТДЕЛ\tОКЛАД\r\n");
  ASSERT_EQ(quietRun(Kolvarin, {"/dt", "--csv=tab", "-"}, dir,
                     std::string("DBF\x03\x01"
                                 "A\xFD\xFA\xFC"
                                 "a\tb\xFC\xFB"))
                .output,
            "A\r\n\"a\tb\"\r\n");
}

TEST(ProgramCsvTest, EveryRefusalWithItsPlace) {
  struct Case {
    const char* file;
    std::string csv;
    std::string detail;
  };
  std::string manyFields = "a";
  for (int field = 1; field < 250; ++field) manyFields += ",a";
  const std::vector<Case> cases = {
      {"MARK.csv", "Name,Age\r\n\"Ivan\",1\xFC\r\n", "2:9: error: byte 0xFC (№) cannot be stored"},
      // A cell of two lines, as a spreadsheet's Alt+Enter makes one, a tab, and a "|" in a
      // name: the text table of the database could not hold them.
      {"CELL.csv", "Name,Age\r\n\"Pe\r\nr\",7\r\n",
       "2:4: error: control byte 0x0D in a name or value: the text form cannot hold it"},
      {"TAB.csv", "Name,Age\r\nIvan\t,12\r\n",
       "2:5: error: control byte 0x09 in a name or value: the text form cannot hold it"},
      {"BAR.csv", "a|b,c\r\n1,2\r\n", "1:2: error: a | in a name: the text form cannot hold it"},
      {"MANY.csv", manyFields, "1:499: error: more than 249 fields"},
      {"WIDE.csv", "Name\r\n" + std::string(249, 'x'),
       "2:1: error: a name or value of 249 characters or more"},
      {"MORE.csv", "Name,Age\r\nIvan,12,x\r\n",
       "2:9: error: a field beyond the 2 of the header row"},
      {"OPEN.csv", "Name,Age\r\n\"Ivan,12",
       "2:1: error: the quoted field that starts here has no closing quote"},
      {"NONE.csv", "\r\n\r\n\r\n\r\n", "5:1: error: no header row"},
      {"EMPTY.csv", "", "1:1: error: no header row"},
  };
  ScratchDirectory dir;
  std::vector<std::string> arguments = {"/td", "--csv"};
  std::string expected = Banner;
  for (const Case& c : cases) {
    dir.write(c.file, c.csv);
    arguments.push_back(c.file);
    expected += std::string(c.file) + "\nWait...\n" + Refused + c.file + ":" + c.detail + "\n\n";
  }
  ProgramRun run{Tessmore, arguments, dir.path()};
  run.environment = {"LC_ALL=C.UTF-8"};
  const ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, expected);
  EXPECT_EQ(dir.entries().size(), cases.size());
}

// Input without end, such as a device of zeros or a pipe from a program that never stops, is
// refused where it has gone on past what any table holds; the run ends.
TEST(ProgramCsvTest, EndlessInputIsRefusedWhereItGoesPastATable) {
  ScratchDirectory dir;
  std::filesystem::create_symlink("/dev/zero", dir / "Z.TXT");
  std::filesystem::create_symlink("/dev/zero", dir / "Z.csv");
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> input;
    std::string detail;
  };
  const std::string endless(200 * 1024, 'x');
  const std::vector<Case> cases = {
      {{"/td", "Z.TXT"},
       {},
       "Z.TXT:1:62251: error: the header line goes on past 250 cells of 248 bytes"},
      {{"/td", "--csv", "Z.csv"}, {}, "Z.csv:1:1: error: control byte 0x00 in a name or value"},
      {{"/td", "-"},
       "A|\r\n" + endless,
       "-:2:65540: error: the line goes on more than 64 KiB past"},
      {{"/td", "--csv", "-"}, "A\r\n" + endless, "-:2:1: error: a name or value of 249 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ProgramResult result = quietRun(Tessmore, c.arguments, dir, c.input);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find(c.detail), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "");
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Z.TXT", "Z.csv"}));
}

TEST(ProgramCsvTest, RefusalsAgainstTheTableOfLike) {
  ScratchDirectory dir;
  dir.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  dir.write("T.TXT", "Имя  |Город|\r\n");
  struct Case {
    std::string program;
    std::vector<std::string> flags;
    std::string csv;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {Tessmore,
       {"--like=T.DBF"},
       "Name,Age\r\nIvan,12\r\nPetrov,7\r\n",
       "C.csv:3:6: error: the value of Name is longer than its column of 5 characters"},
      {Tessmore,
       {"--like=T.DBF"},
       "Name,Years\r\n",
       "C.csv:1:6: error: field 2 is named \"Years\" here but \"Age\" in the table of --like"},
      {Tessmore,
       {"--like=T.DBF"},
       "Name\r\nIvan\r\n",
       "C.csv:1:5: error: the header row has 1 fields, the table of --like 2"},
      {Kolvarin,
       {"--like=T.TXT", "--utf8"},
       "Имя,Город\r\nИван,Ивантеевка\r\n",
       "C.csv:2:11: ошибка: значение поля Город длиннее своего столбца из 5 символов"},
      {Kolvarin,
       {"--like=T.TXT", "--utf8"},
       "Имя,Села\r\n",
       "C.csv:1:5: ошибка: поле 2 здесь называется \"Села\", а в таблице --like \"Город\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    dir.write("C.csv", c.csv);
    std::vector<std::string> arguments = {"-q", "/td", "--csv"};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    arguments.emplace_back("C.csv");
    ProgramRun run{c.program, arguments, dir.path()};
    run.environment = {"LC_ALL=C.UTF-8"};
    const ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find(c.detail + "\n"), std::string::npos) << result.errors;
    EXPECT_FALSE(dir.read("C.dbf").has_value());
  }
}

TEST(ProgramCsvTest, TheTableOfLikeThatCannotBeRead) {
  ScratchDirectory dir;
  dir.write("C.csv", "Name,Age\r\n");
  dir.write("BAD.TXT", "Name |Age");
  dir.write("BOM.TXT", "\xEF\xBB\xBFName |Age|\r\n");
  dir.write("CUT.DBF", std::string("DBFName \xFE\x05", 10));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{"/td", "--csv", "--like=NONE.DBF", "C.csv"},
       2,
       "Error - Input file not found!\nNONE.DBF: error: no such file\nNONE.DBF: the table named by "
       "--like\n\n"},
      {{"/td", "--csv", "--like=BAD.TXT", "C.csv"},
       2,
       Refused +
           "BAD.TXT:1:10: error: the header line does not end with |\nBAD.TXT: the table named "
           "by --like\n\n"},
      // A header cut short is told at its byte, as /dt tells it.
      {{"/td", "--csv", "--like=CUT.DBF", "C.csv"},
       2,
       Refused + "CUT.DBF: byte 10: error: the file ends inside its header; it may have been cut "
                 "short\nCUT.DBF: the table named by --like\n\n"},
      // A byte order mark would become part of the first name, as in an input.
      {{"/td", "--csv", "--like=BOM.TXT", "C.csv"},
       2,
       Refused +
           "BOM.TXT:1:1: error: the text starts with a byte order mark (EF BB BF); it becomes "
           "part of the first header cell\nBOM.TXT: error: the text looks like UTF-8, but column "
           "widths count bytes; read it with --utf8=CP, CP the table's code page (tessmore "
           "--utf8=list lists them)\nBOM.TXT: the table named by --like\n\n"},
      // Only a CSV read takes names and widths from another table; the value may follow
      // as the next argument, as getopt takes it.
      {{"/td", "--like=C.csv", "C.csv"},
       1,
       "Error - Incorrect key!\n--like needs --csv and /td or /tp\n\n"},
      {{"/dt", "--csv", "--like", "C.csv", "C.csv"},
       1,
       "Error - Incorrect key!\n--like needs --csv and /td or /tp\n\n"},
      {{"/td", "--csv", "--like", "NONE.DBF", "C.csv"},
       2,
       "Error - Input file not found!\nNONE.DBF: error: no such file\nNONE.DBF: the table named by "
       "--like\n\n"},
      {{"/td", "--csv", "--like"},
       1,
       "Error - Incorrect key!\n\"--like\" needs a value, after = or as the next argument\n\n"},
      {{"/td", "--csv", "--like=", "C.csv"},
       1,
       "Error - Incorrect key!\n\"--like=\" needs a value, after = or as the next argument\n\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "-q");
    const ProgramResult result = runProgram(ProgramRun{Tessmore, arguments, dir.path()});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"BAD.TXT", "BOM.TXT", "C.csv", "CUT.DBF"}));
  // Read as UTF-8, the mark is no part of the text: the names are those without it.
  dir.write("PLAIN.TXT", "Name |Age|\r\n");
  const ProgramResult throughUtf8 =
      quietRun(Tessmore, {"/td", "--csv", "--utf8", "--like=BOM.TXT", "-"}, dir, "Name,Age\r\n");
  EXPECT_EQ(throughUtf8.status, 0);
  EXPECT_EQ(
      throughUtf8.output,
      quietRun(Tessmore, {"/td", "--csv", "--like=PLAIN.TXT", "-"}, dir, "Name,Age\r\n").output);
}

}  // namespace
}  // namespace tc::testing
