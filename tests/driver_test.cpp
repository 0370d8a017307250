// The driver against the in-memory platform: what a run prints, how long it pauses, what it
// leaves on the disk and its exit status, for each way a run can end.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "driver/output_name.h"
#include "driver/table_converter.h"
#include "driver/wait_line.h"
#include "platform/fake_platform.h"

namespace tc {
namespace {

const MessageCatalog& english = englishCatalog();

std::string row(Row r) {
  return std::string(english[r]) + "\n";
}
const std::string Banner = "\n" + row(Row::Title) + row(Row::Notice) + "\n";
const std::string Bell = "\a";

// The example table: fields 'Name' (5) and 'Age' (3), records Ivan 12 and Petr 7.
const std::string ExampleDatabase(
    "DBF"                       // signature
    "\x05\x04Name\xFE"          // width 5, name length 4, name, separator
    "\x03\x03"                  // width 3, name length 3
    "Age\xFD"                   // name, end of header
    "\xFA\xFC"                  // first record: record mark, field mark
    "Ivan \xFC"                 // value, field mark
    "12 \xFC\xFC"               // value, closing field mark doubled
    "\xFA\xFC"                  // last record: record mark, field mark
    "Petr \xFC"                 // value, field mark
    "7  \xFC\xFB\xFF\xFF\xFF",  // value, field mark, end mark, trailer fill
    45);
const std::string ExampleText = "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ";

int run(FakePlatform& platform, const std::vector<std::string>& arguments) {
  return runTableConverter(arguments, platform, english);
}

TEST(DriverTest, ConvertsAndReportsDone) {
  FakePlatform platform;
  platform.addFile("EXAMPLE.DBF", ExampleDatabase);
  int status = run(platform, {"/dt", "EXAMPLE.DBF"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(platform.file("EXAMPLE.txt"), ExampleText);
  EXPECT_EQ(platform.console(), Banner + row(Row::WaitNote) + row(Row::DoneNote));
  EXPECT_EQ(platform.pauses(), std::vector<std::chrono::milliseconds>{EndingPause});
  EXPECT_EQ(platform.standardOutput(), "");
  EXPECT_EQ(platform.liveTemporaries(), 0);
}

TEST(DriverTest, EveryOptionFormSelectsItsDirection) {
  struct Case {
    const char* option;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"/dt", "T.DBF", "T.txt"}, {"/DT", "T.DBF", "T.txt"}, {"/pt", "T.DBF", "T.txt"},
      {"/PT", "T.DBF", "T.txt"}, {"/td", "T.TXT", "T.dbf"}, {"/TD", "T.TXT", "T.dbf"},
      {"/tp", "T.TXT", "T.pbf"}, {"/TP", "T.TXT", "T.pbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    FakePlatform platform;
    platform.addFile("T.DBF", ExampleDatabase);
    platform.addFile("T.TXT", "Name |Age|\r\n");
    int status = run(platform, {c.option, c.input});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(platform.file(c.output).has_value());
    EXPECT_EQ(platform.console(), Banner + row(Row::WaitNote) + row(Row::DoneNote));
  }
}

TEST(DriverTest, RejectsEverythingElseAsAnOption) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"/Td", "T.DBF"},
      {"/dT", "T.DBF"},
      {"dt", "T.DBF"},
      {"/dt ", "T.DBF"},
      {"-dt", "T.DBF"},
      {"/d", "T.DBF"},
      {"/dtx", "T.DBF"},
      {"/H"},
      {"?"},
      {"--HELP"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0]);
    FakePlatform platform;
    platform.addFile("T.DBF", ExampleDatabase);
    int status = run(platform, arguments);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(platform.console(), Banner + Bell + row(Row::InvalidOption));
    EXPECT_EQ(platform.pauses(), std::vector<std::chrono::milliseconds>{EndingPause});
    EXPECT_EQ(platform.names().size(), 1u);
  }
}

TEST(DriverTest, HelpEndsAtOnceWithoutLookingAtTheFile) {
  std::string help;
  for (Row r : {Row::Usage, Row::Example, Row::OptionsHeading, Row::OptionPt, Row::OptionDt,
                Row::OptionTp, Row::OptionTd, Row::OptionHelp})
    help += row(r);
  help += "\n";
  for (const char* option : {"/?", "-?", "-h", "--help"}) {
    SCOPED_TRACE(option);
    FakePlatform platform;
    platform.addFile("T.DBF", ExampleDatabase);
    int status = run(platform, {option, "T.DBF", "OTHER.DBF"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(platform.console(), Banner + help);
    EXPECT_TRUE(platform.pauses().empty());
    EXPECT_EQ(platform.names(), std::vector<std::string>{"T.DBF"});
  }
}

// How the input check ends, for inputs that are not converted.
TEST(DriverTest, InputCheckEndings) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Row ending;
    int status;
  };
  const Case cases[] = {
      {"no name", {"/dt"}, Row::NotFound, 2},
      {"empty name", {"/td", ""}, Row::NotFound, 2},
      {"missing file", {"/dt", "NONE.DBF"}, Row::NotFound, 2},
      {"missing directory", {"/td", "nodir/T.TXT"}, Row::NotFound, 2},
      {"five bytes, /dt", {"/dt", "FIVE"}, Row::InvalidInput, 2},
      {"five bytes, /td", {"/td", "FIVE"}, Row::InvalidInput, 2},
      {"five bytes, /tp", {"/tp", "FIVE"}, Row::InvalidInput, 2},
      {"five bytes, /pt", {"/pt", "FIVE"}, Row::InvalidInput, 2},
      {"directory", {"/td", "DIR"}, Row::InvalidInput, 2},
      {"wrong first letter", {"/dt", "XBF.DBF"}, Row::InvalidInput, 2},
      {"wrong second letter", {"/pt", "DXF.DBF"}, Row::InvalidInput, 2},
      {"wrong third letter", {"/dt", "DBX.DBF"}, Row::InvalidInput, 2},
      {"lower-case signature", {"/dt", "dbf.DBF"}, Row::InvalidInput, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.addFile("FIVE", std::string("DBF\x00\x00", 5));
    platform.addDirectory("DIR");
    platform.addFile("XBF.DBF", std::string("XBF\x00\x00\xFD", 6));
    platform.addFile("DXF.DBF", std::string("DXF\x00\x00\xFD", 6));
    platform.addFile("DBX.DBF", std::string("DBX\x00\x00\xFD", 6));
    platform.addFile("dbf.DBF", std::string("dbf\x00\x00\xFD", 6));
    std::size_t filesBefore = platform.names().size();
    int status = run(platform, c.arguments);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(platform.console(), Banner + Bell + row(c.ending) + "\n");
    EXPECT_EQ(platform.pauses(), std::vector<std::chrono::milliseconds>{EndingPause});
    EXPECT_EQ(platform.names().size(), filesBefore);
  }
}

TEST(DriverTest, SixByteFilesPassTheSizeTest) {
  struct Case {
    const char* option;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      // signature, then one empty field: width 0, name length 0, end of header
      {"/dt", std::string("DBF\x00\x00\xFD", 6), "|\r\n\r\n"},
      {"/pt", std::string("PBF\x00\x00\xFD", 6), "|\r\n\r\n"},
      {"/tp", "abc|\r\n",
       std::string("PBF\x03\x03"
                   "abc\xFD",
                   9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    FakePlatform platform;
    platform.addFile("SIXX", c.input);
    int status = run(platform, {c.option, "SIXX"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(
        platform.file(std::string("S") + std::string(outputExtension(parseOption(c.option).mode))),
        c.output);
  }
}

TEST(DriverTest, OutputNames) {
  struct Case {
    const char* input;
    ConversionMode mode;
    const char* output;
  };
  const Case cases[] = {
      {"EXAMPLE.DBF", ConversionMode::DatabaseToText, "EXAMPLE.txt"},
      {"EXAMPLE.txt", ConversionMode::TextToDatabase, "EXAMPLE.dbf"},
      {"EXAMPLE.txt", ConversionMode::TextToPattern, "EXAMPLE.pbf"},
      {"EXAMPLE.PBF", ConversionMode::PatternToText, "EXAMPLE.txt"},
      {"DATA", ConversionMode::DatabaseToText, "Dtxt"},
      {"ABC", ConversionMode::DatabaseToText, "txt"},
      {"AB", ConversionMode::TextToDatabase, "dbf"},
      {"dir/AB", ConversionMode::DatabaseToText, "dir/txt"},
      {"dir/ABCD", ConversionMode::DatabaseToText, "dir/Atxt"},
      {"a.b/c", ConversionMode::TextToPattern, "a.b/pbf"},
      {"/abs/x.y/T.TXT", ConversionMode::TextToDatabase, "/abs/x.y/T.dbf"},
  };
  for (const Case& c : cases) EXPECT_EQ(outputName(c.input, c.mode), c.output) << c.input;
}

TEST(DriverTest, RefusesAnOutputThatIsTheInput) {
  struct Case {
    const char* name;
    const char* input;
  };
  // A database stored under a .txt name would be its own output.
  const Case cases[] = {{"same name", "T.txt"}, {"hard link", "H.DBF"}, {"symbolic link", "S.DBF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.addFile("T.txt", ExampleDatabase);
    platform.addFile("H.DBF", ExampleDatabase);
    platform.addHardLink("H.DBF", "H.txt");
    platform.addFile("S.DBF", ExampleDatabase);
    platform.addSymlink("S.txt", "S.DBF");
    int status = run(platform, {"/dt", c.input});
    EXPECT_EQ(status, 3);
    EXPECT_EQ(platform.console(), Banner + row(Row::WaitNote) + Bell + row(Row::SameFile) + "\n");
    EXPECT_EQ(platform.file(c.input), ExampleDatabase);
    EXPECT_EQ(platform.liveTemporaries(), 0);
  }
}

TEST(DriverTest, ReadOnlyOutputIsReportedAndKept) {
  FakePlatform platform;
  platform.addFile("T.DBF", ExampleDatabase);
  platform.addFile("T.txt", "old", 0444);
  int status = run(platform, {"/dt", "T.DBF"});
  EXPECT_EQ(status, 3);
  EXPECT_EQ(platform.console(), Banner + row(Row::WaitNote) + Bell + row(Row::FileError) +
                                    "T.txt: Permission denied\n\n");
  EXPECT_EQ(platform.file("T.txt"), "old");
  EXPECT_EQ(platform.mode("T.txt"), 0444u);
}

TEST(DriverTest, FailureMidwayLeavesTheOldOutput) {
  std::string large = "Name |Age|\r\n";
  for (int i = 0; i < 100000; ++i) large += "Ivan  12 \r\n";
  struct Case {
    const char* name;
    bool failRead;
    const char* detail;
  };
  const Case cases[] = {{"disk full", false, "T.dbf: No space left on device\n"},
                        {"read error", true, "T.TXT: Input/output error\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.addFile("T.TXT", large);
    platform.addFile("T.dbf", "old");
    if (c.failRead) {
      platform.failReadsAt("T.TXT", 500000);
    } else {
      platform.limitOutputSize(300000);
    }
    int status = run(platform, {"/td", "T.TXT"});
    EXPECT_EQ(status, 3);
    EXPECT_EQ(platform.console(),
              Banner + row(Row::WaitNote) + Bell + row(Row::FileError) + c.detail + "\n");
    EXPECT_EQ(platform.file("T.dbf"), "old");
    EXPECT_EQ(platform.liveTemporaries(), 0);
  }
}

TEST(DriverTest, OutputNamedLikeADirectoryIsAFileError) {
  FakePlatform platform;
  platform.addFile("T.DBF", ExampleDatabase);
  platform.addDirectory("T.txt");
  int status = run(platform, {"/dt", "T.DBF"});
  EXPECT_EQ(status, 3);
  EXPECT_NE(platform.console().find("T.txt: Is a directory\n"), std::string::npos);
}

TEST(DriverTest, UnreadableInputIsAFileError) {
  FakePlatform platform;
  platform.addFile("T.DBF", ExampleDatabase, 0200);
  int status = run(platform, {"/dt", "T.DBF"});
  EXPECT_EQ(status, 3);
  EXPECT_EQ(platform.console(),
            Banner + Bell + row(Row::FileError) + "T.DBF: Permission denied\n\n");
  EXPECT_FALSE(platform.file("T.txt").has_value());
}

TEST(DriverTest, RefusedContentLeavesNoFileAndExplains) {
  FakePlatform platform;
  platform.addFile("T.TXT", "Name |\xFC|\r\n");
  platform.addFile("OLD.TXT", "Name |Age|\r\nIvan  \xFC\r\n");
  platform.addFile("OLD.dbf", "old");
  int status = run(platform, {"/td", "T.TXT"});
  EXPECT_EQ(status, 2);
  EXPECT_EQ(platform.console(), Banner + row(Row::WaitNote) + Bell + row(Row::InvalidInput) +
                                    "line 1, column 7: byte 0xFC (\xFC) cannot be stored\n\n");
  EXPECT_FALSE(platform.file("T.dbf").has_value());

  status = run(platform, {"/td", "OLD.TXT"});
  EXPECT_EQ(status, 2);
  EXPECT_EQ(platform.file("OLD.dbf"), "old");
  EXPECT_EQ(platform.liveTemporaries(), 0);
}

TEST(DriverTest, SeveralFilesInOneRun) {
  FakePlatform platform;
  platform.addFile("A.DBF", ExampleDatabase);
  platform.addDirectory("D.DBF");
  int status = run(platform, {"/dt", "A.DBF", "MISSING.DBF", "D.DBF"});
  EXPECT_EQ(status, 2);
  EXPECT_EQ(platform.console(), Banner + "A.DBF\n" + row(Row::WaitNote) + row(Row::DoneNote) +
                                    "MISSING.DBF\n" + Bell + row(Row::NotFound) + "\n" + "D.DBF\n" +
                                    Bell + row(Row::InvalidInput) + "\n");
  EXPECT_EQ(platform.file("A.txt"), ExampleText);
  EXPECT_EQ(platform.pauses(), std::vector<std::chrono::milliseconds>{EndingPause});
}

// The fake platform, but the outputs of one name fail to allocate on their first write.
class PlatformShortOfMemory : public FakePlatform {
 public:
  explicit PlatformShortOfMemory(std::string failing) : failing_(std::move(failing)) {}
  Opened<OutputFile> createOutput(const std::string& name) override {
    Opened<OutputFile> opened = FakePlatform::createOutput(name);
    if (opened.file && name == failing_)
      opened.file = std::make_unique<Failing>(std::move(opened.file));
    return opened;
  }

 private:
  class Failing : public OutputFile {
   public:
    explicit Failing(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
    int write(const std::uint8_t*, std::size_t) override { throw std::bad_alloc(); }
    int commit() override { return file_->commit(); }

   private:
    std::unique_ptr<OutputFile> file_;
  };
  std::string failing_;
};

TEST(DriverTest, AFailedAllocationIsAFileErrorOfThatFileAlone) {
  PlatformShortOfMemory platform("A.txt");
  platform.addFile("A.DBF", ExampleDatabase);
  platform.addFile("A.txt", "old");
  platform.addFile("B.DBF", ExampleDatabase);
  int status = run(platform, {"/dt", "A.DBF", "B.DBF"});
  EXPECT_EQ(status, 3);
  EXPECT_EQ(platform.console(), Banner + "A.DBF\n" + row(Row::WaitNote) + Bell +
                                    row(Row::FileError) + "A.DBF: Cannot allocate memory\n\n" +
                                    "B.DBF\n" + row(Row::WaitNote) + row(Row::DoneNote));
  EXPECT_EQ(platform.file("A.txt"), "old");
  EXPECT_EQ(platform.liveTemporaries(), 0);
  EXPECT_EQ(platform.file("B.txt"), ExampleText);
}

TEST(DriverTest, WorstStatusOfSeveralFilesWins) {
  FakePlatform platform;
  platform.addFile("A.DBF", ExampleDatabase);
  platform.addFile("B.txt", ExampleDatabase);  // its own output: status 3
  platform.addFile("C.DBF", "short");          // too small: status 2
  int status = run(platform, {"/dt", "C.DBF", "B.txt", "A.DBF"});
  EXPECT_EQ(status, 3);
  EXPECT_EQ(platform.file("A.txt"), ExampleText);
}

TEST(DriverTest, StandardStreamsCarryTheTable) {
  FakePlatform platform;
  platform.setStandardInput(ExampleDatabase);
  int status = run(platform, {"/dt", "-"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(platform.standardOutput(), ExampleText);
  EXPECT_EQ(platform.console(), Banner + row(Row::WaitNote) + row(Row::DoneNote));
  EXPECT_EQ(platform.names().size(), 0u);

  FakePlatform tooShort;
  tooShort.setStandardInput("DBF\xFD");
  status = run(tooShort, {"/dt", "-"});
  EXPECT_EQ(status, 2);
  EXPECT_EQ(tooShort.standardOutput(), "");
}

TEST(DriverTest, ProgressOnlyForLargeInputsOnATerminal) {
  std::string large = "Name |Age|\r\n";
  large.reserve(70u << 20);
  while (large.size() < (65u << 20)) large += "Ivan  12 \r\n";
  struct Case {
    const char* name;
    bool terminal;
    bool big;
    bool progress;
  };
  const Case cases[] = {{"large on a terminal", true, true, true},
                        {"large without a terminal", false, true, false},
                        {"small on a terminal", true, false, false}};
  std::optional<std::string> firstOutput;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.setConsoleIsTerminal(c.terminal);
    platform.setClockStep(ProgressInterval);
    platform.addFile("T.TXT", c.big ? large : std::string("Name |Age|\r\nIvan  12 \r\n"));
    int status = run(platform, {"/td", "T.TXT"});
    EXPECT_EQ(status, 0);
    std::string console = platform.console();
    if (c.progress) {
      // Redrawn in place many times on the way, each time with a larger share.
      const std::string redraw = std::string("\r").append(english[Row::WaitNote]) + " ";
      int draws = 0;
      int lastShare = -1;
      for (std::size_t at = console.find(redraw); at != std::string::npos;
           at = console.find(redraw, at + 1)) {
        int share = std::stoi(console.substr(at + redraw.size()));
        EXPECT_GT(share, lastShare);
        lastShare = share;
        ++draws;
      }
      EXPECT_GE(draws, 10);
      EXPECT_NE(console.find(std::string("\r").append(english[Row::WaitNote]) + " 100%\n" +
                             row(Row::DoneNote)),
                std::string::npos);
    } else {
      EXPECT_EQ(console.find('%'), std::string::npos);
    }
    if (c.big) {
      if (!firstOutput) firstOutput = platform.file("T.dbf");
      EXPECT_EQ(platform.file("T.dbf"), firstOutput);
    }
  }
}

// Rows are catalog text (code page 866, shown as UTF-8 on a UTF-8 terminal); file names and
// the system's reasons are written as they are, so a UTF-8 name is never transcoded.
TEST(DriverTest, FileNamesAreNotCatalogText) {
  FakePlatform platform;
  const std::string name = "Таблица.DBF";
  platform.addFile(name, ExampleDatabase, 0200);
  EXPECT_EQ(run(platform, {"/dt", name, "Другая.DBF"}), 3);
  std::string catalog, native;
  for (const FakePlatform::ConsoleWrite& write : platform.consoleWrites())
    (write.kind == TextKind::Catalog ? catalog : native) += write.bytes;
  EXPECT_EQ(native, name + name + ": Permission denied" + "Другая.DBF");
  EXPECT_EQ(catalog.find("Таблица"), std::string::npos);
}

}  // namespace
}  // namespace tc
