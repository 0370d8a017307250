// The driver against the in-memory platform: what a run prints, whether it pauses, what it
// leaves on the disk and its exit status, for each way a run can end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "driver/csv_files.h"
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
std::string detail(Detail d) {
  return std::string(english[d]) + "\n";
}
const std::string Banner = "\n" + row(Row::Title) + row(Row::Notice) + "\n";
const std::string Bell = "\a";
const std::vector<std::chrono::milliseconds> OnePause{EndingPause};
const std::vector<std::chrono::milliseconds> NoPause;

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
  EXPECT_EQ(platform.pauses(), NoPause);  // no terminal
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
  const std::string noOption = detail(Detail::MissingOption);
  const std::string jsonNeedsTable =
      "--json writes table files as JSON: give it /dt or /pt, without --csv\n";
  auto named = [](const std::string& argument) {
    return "\"" + argument + "\" is not an option; tessmore -h lists the options\n";
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string detail;
  };
  const Case cases[] = {
      {{}, noOption},
      {{""}, named("")},
      {{"/Td", "T.DBF"}, named("/Td")},
      {{"/dT", "T.DBF"}, named("/dT")},
      {{"dt", "T.DBF"}, named("dt")},
      {{"/dt ", "T.DBF"}, named("/dt ")},
      {{"-dt", "T.DBF"}, named("-dt")},
      {{"/d", "T.DBF"}, named("/d")},
      {{"/dtx", "T.DBF"}, named("/dtx")},
      {{"/H"}, named("/H")},
      {{"?"}, named("?")},
      {{"--HELP"}, named("--HELP")},
      {{"U.DBF", "/dt"}, named("U.DBF")},
      // Flags alone, or an option only after the end of the flags, give no option.
      {{"--no-wait"}, noOption},
      {{"--", "/dt", "T.DBF"}, noOption},
      // Between the option and the names, an unknown flag is not taken for a name.
      {{"/dt", "-x", "T.DBF"}, named("-x")},
      {{"/dt", "--no-wiat", "T.DBF"}, named("--no-wiat")},
      // The flags take no value.
      {{"--quiet=yes", "/dt", "T.DBF"}, named("--quiet=yes")},
      {{"/dt", "--no-wait=", "T.DBF"}, named("--no-wait=")},
      {{"--sync=1", "/dt", "T.DBF"}, named("--sync=1")},
      {{"-q=1", "/dt", "T.DBF"}, named("-q=1")},
      // The separators are a comma, a semicolon and a tab.
      {{"--csv=|", "/td", "T.DBF"}, named("--csv=|")},
      {{"/tp", "--csv=", "T.DBF"}, named("--csv=")},
      // JSON is written of tables, as JSON alone.
      {{"/td", "--json", "T.TXT"}, jsonNeedsTable},
      {{"/dt", "--json", "--csv", "T.DBF"}, jsonNeedsTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0] + " ...");
    FakePlatform platform;
    platform.addFile("T.DBF", ExampleDatabase);
    int status = run(platform, c.arguments);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(platform.console(), Banner + row(Row::InvalidOption) + c.detail + "\n");
    EXPECT_EQ(platform.pauses(), NoPause);
    EXPECT_EQ(platform.names().size(), 1u);
  }
}

// The argument is the user's text: in the Russian build it is written as typed, between
// catalog text.
TEST(DriverTest, InvalidOptionDetailKeepsTheArgumentAsTyped) {
  FakePlatform platform;
  const std::string argument = "/дт";
  EXPECT_EQ(runTableConverter({argument}, platform, russianCatalog()), 1);
  std::string native;
  for (const FakePlatform::ConsoleWrite& write : platform.consoleWrites())
    if (write.kind == TextKind::Native) native += write.bytes;
  EXPECT_EQ(native, argument);
  EXPECT_NE(platform.console().find("\"" + argument + "\" - "), std::string::npos);
}

TEST(DriverTest, HelpEndsAtOnceWithoutLookingAtTheFile) {
  std::string options;
  for (Row r :
       {Row::OptionPt,       Row::OptionDt,         Row::OptionTp,      Row::OptionTd,
        Row::OptionHelp,     Row::OptionHelpOutput, Row::OptionVersion, Row::OptionQuiet,
        Row::OptionNoWait,   Row::OptionUtf8,       Row::OptionCheck,   Row::OptionStrict,
        Row::OptionSync,     Row::OptionForce,      Row::OptionCsv,     Row::OptionLike,
        Row::OptionBom,      Row::OptionStdout,     Row::OptionLabel,   Row::OptionInfo,
        Row::OptionJson,     Row::OptionEndOfFlags, Row::NamesNote,     Row::StandardStreamNote,
        Row::DroppedFileNote})
    options += row(r);
  // Below them, the code pages as --utf8=list writes them.
  FakePlatform listed;
  EXPECT_EQ(run(listed, {"--utf8=list", "/dt", "T.DBF"}), 0);
  EXPECT_EQ(std::count(listed.standardOutput().begin(), listed.standardOutput().end(), '\n'), 15);
  options +=
      "\n" + row(Row::CodePagesHeading) + listed.standardOutput() + row(Row::CodePageExamples);
  // Last, where the whole manual is.
  options += "\nSee man tessmore for the whole manual.\n";
  // "/?" keeps the DOS rows, naming the program as it was called; "-h" starts as a Linux
  // help does, with how to call the program.
  const std::string dosHelp =
      "Usage: tessmore [options] [input filename]\n"
      "Example: tessmore /dt EXAMPLE.DBF\n" +
      row(Row::OptionsHeading) + options + "\n";
  const std::string help = "Usage: tessmore [OPTION]... /dt|/pt|/td|/tp FILE...\n" +
                           detail(Detail::HelpSummary) + "\n" + options;
  struct Case {
    std::vector<std::string> arguments;
    std::string console;
    std::string output;
  };
  const Case cases[] = {
      {{"/?", "T.DBF", "OTHER.DBF"}, Banner + dosHelp, ""},
      {{"-?", "T.DBF"}, Banner + dosHelp, ""},
      {{"-q", "/?"}, dosHelp, ""},
      {{"-h", "T.DBF"}, "", help},
      {{"--help", "T.DBF"}, "", help},
      {{"/dt", "--no-wait", "--help", "T.DBF"}, "", help},
      {{"--quiet", "-h"}, "", help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    FakePlatform platform;
    platform.setConsoleIsTerminal(true);
    platform.setStandardInputIsTerminal(true);
    platform.addFile("T.DBF", ExampleDatabase);
    int status = run(platform, c.arguments);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(platform.console(), c.console);
    EXPECT_EQ(platform.standardOutput(), c.output);
    EXPECT_EQ(platform.pauses(), NoPause);
    EXPECT_EQ(platform.names(), std::vector<std::string>{"T.DBF"});
  }
  // The help names the program as it was called.
  FakePlatform called;
  EXPECT_EQ(runTableConverter({"-h"}, called, english, "tm"), 0);
  EXPECT_EQ(called.standardOutput().substr(0, 22), "Usage: tm [OPTION]... ");
}

TEST(DriverTest, VersionOnStandardOutputAlone) {
  FakePlatform platform;
  platform.setConsoleIsTerminal(true);
  EXPECT_EQ(run(platform, {"--version", "/dt", "T.DBF"}), 0);
  EXPECT_EQ(platform.standardOutput(), std::string("tessmore ") + TC_VERSION + "\n");
  EXPECT_EQ(platform.console(), "");
  EXPECT_EQ(platform.pauses(), NoPause);

  FakePlatform russian;
  EXPECT_EQ(runTableConverter({"--version"}, russian, russianCatalog()), 0);
  EXPECT_EQ(russian.standardOutput(), std::string("kolvarin ") + TC_VERSION + "\n");
}

// A help or version that cannot be written is a failure, told on the console.
TEST(DriverTest, StandardOutputThatCannotBeWritten) {
  for (const char* action : {"--version", "--help"}) {
    SCOPED_TRACE(action);
    FakePlatform platform;
    platform.failStandardOutputText(ENOSPC);
    EXPECT_EQ(run(platform, {action}), 3);
    EXPECT_EQ(platform.console(),
              row(Row::FileError) + "standard output: error: No space left on device\n\n");
  }
}

// The closing pause lets a console window that closes be read. It is made only when the
// messages and the input are both a terminal, never in a quiet run or a pipeline through
// "-", and --no-wait leaves it out. Help and version never pause.
TEST(DriverTest, PausesOnlyOnATerminal) {
  struct Case {
    std::vector<std::string> arguments;
    bool messagesOnTerminal;
    bool inputOnTerminal;
    std::vector<std::chrono::milliseconds> pauses;
  };
  const Case cases[] = {
      {{"/dt", "T.DBF"}, false, false, NoPause},
      {{"/dt", "T.DBF"}, true, true, OnePause},
      {{"/dt", "T.DBF"}, true, false, NoPause},  // a script fed from a pipe
      {{"/dt", "T.DBF"}, false, true, NoPause},  // messages into a log
      {{"/dt", "T.DBF", "MISSING.DBF"}, true, true, OnePause},
      {{"--no-wait", "/dt", "T.DBF"}, true, true, NoPause},
      {{"/dt", "--no-wait", "T.DBF"}, true, true, NoPause},
      {{"/dt", "T.DBF", "--no-wait"}, true, true, OnePause},  // a name, after the first name
      {{"/xx"}, false, false, NoPause},
      {{"/xx"}, true, true, OnePause},
      {{"--no-wait", "/xx"}, true, true, NoPause},
      {{"-q", "/dt", "T.DBF"}, true, true, NoPause},
      {{"-q", "/xx"}, true, true, NoPause},
      {{"/dt", "-"}, true, true, NoPause},  // refused: a table cannot be typed in
      {{"/dt", "T.DBF", "-"}, true, true, NoPause},
      {{"/?"}, true, true, NoPause},
      {{"--version"}, true, true, NoPause},
  };
  for (const Case& c : cases) {
    std::string trace = std::string(c.messagesOnTerminal ? "messages on a terminal" : "messages") +
                        (c.inputOnTerminal ? ", input on a terminal:" : ":");
    for (const std::string& argument : c.arguments) trace += " " + argument;
    SCOPED_TRACE(trace);
    FakePlatform platform;
    platform.setConsoleIsTerminal(c.messagesOnTerminal);
    platform.setStandardInputIsTerminal(c.inputOnTerminal);
    platform.addFile("T.DBF", ExampleDatabase);
    run(platform, c.arguments);
    EXPECT_EQ(platform.pauses(), c.pauses);
  }
}

// Each message goes to the console in one write with its detail lines, so that runs
// sharing a pipe cannot tear it.
TEST(DriverTest, EachMessageIsOneWrite) {
  FakePlatform platform;
  platform.addFile("T.TXT", "Name |\xFC|\r\n");
  EXPECT_EQ(run(platform, {"/td", "T.TXT", "MISSING.TXT"}), 2);
  EXPECT_EQ(platform.consoleMessages(),
            (std::vector<std::string>{
                Banner,
                "T.TXT\n" + row(Row::WaitNote),
                row(Row::InvalidInput) + "T.TXT:1:7: error: byte 0xFC (\xFC) cannot be stored\n\n",
                "MISSING.TXT\n" + row(Row::NotFound) + "MISSING.TXT: error: no such file\n\n",
            }));
}

// The bell sounds on a terminal; in a log or a pipe it would be a stray byte.
TEST(DriverTest, BellOnlyOnATerminal) {
  for (bool terminal : {false, true}) {
    FakePlatform platform;
    platform.setConsoleIsTerminal(terminal);
    EXPECT_EQ(run(platform, {"-q", "/xx"}), 1);
    EXPECT_EQ(platform.console(),
              (terminal ? Bell : "") + row(Row::InvalidOption) +
                  "\"/xx\" is not an option; tessmore -h lists the options\n\n");
  }
}

// Flags stand before or after the option, up to the first name or "--"; from there on every
// argument is a name.
TEST(DriverTest, FlagsBeforeTheNamesAndNamesAfterDoubleDash) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> outputs;  // written
    bool quiet;
  };
  const Case cases[] = {
      {{"-q", "/dt", "T.DBF"}, 0, {"T.txt"}, true},
      {{"/dt", "--quiet", "T.DBF"}, 0, {"T.txt"}, true},
      {{"--no-wait", "/DT", "-q", "--no-wait", "T.DBF"}, 0, {"T.txt"}, true},
      {{"/dt", "--", "-q"}, 0, {"txt"}, false},  // the file named -q
      {{"-q", "/dt", "--", "--no-wait", "T.DBF"}, 0, {"--no-wtxt", "T.txt"}, true},
      {{"/dt", "T.DBF", "-q"}, 0, {"T.txt", "txt"}, false},
      {{"/dt", "T.DBF", "--quiet"}, 2, {"T.txt"}, false},  // no file named --quiet
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& argument : c.arguments) trace += " " + argument;
    SCOPED_TRACE(trace);
    FakePlatform platform;
    platform.addFile("T.DBF", ExampleDatabase);
    platform.addFile("-q", ExampleDatabase);
    platform.addFile("--no-wait", ExampleDatabase);
    std::size_t before = platform.names().size();
    EXPECT_EQ(run(platform, c.arguments), c.status);
    for (const std::string& output : c.outputs)
      EXPECT_EQ(platform.file(output), ExampleText) << output;
    EXPECT_EQ(platform.names().size(), before + c.outputs.size());
    if (c.quiet) {
      EXPECT_EQ(platform.console(), "");
    } else {
      EXPECT_EQ(platform.console().substr(0, Banner.size()), Banner);
    }
  }
}

// A quiet run shows errors alone, each file's after a line with its name.
TEST(DriverTest, QuietRunShowsOnlyTheErrors) {
  FakePlatform platform;
  platform.setConsoleIsTerminal(true);
  platform.addFile("A.DBF", ExampleDatabase);
  platform.addFile("B.DBF", "short");
  platform.addFile("C.DBF", ExampleDatabase);
  EXPECT_EQ(run(platform, {"-q", "/dt", "A.DBF", "B.DBF", "C.DBF", "D.DBF"}), 2);
  EXPECT_EQ(platform.console(), "B.DBF\n" + Bell + row(Row::InvalidInput) +
                                    "B.DBF: error: 5 bytes: a table file has at least 6\n\n" +
                                    "D.DBF\n" + Bell + row(Row::NotFound) +
                                    "D.DBF: error: no such file\n\n");
  EXPECT_EQ(platform.file("A.txt"), ExampleText);
  EXPECT_EQ(platform.file("C.txt"), ExampleText);

  FakePlatform one;
  one.addFile("T.DBF", std::string(40, 'x'));
  EXPECT_EQ(run(one, {"-q", "/dt", "T.DBF"}), 2);
  EXPECT_EQ(one.console(),
            row(Row::InvalidInput) +
                "T.DBF: error: it begins with 0x78 0x78 0x78, not with DBF or PBF\n\n");
}

// How the input check ends, for inputs that are not converted, and the reason it gives,
// after the name of the file.
TEST(DriverTest, InputCheckEndings) {
  const std::string tooSmall = "FIVE: error: 5 bytes: a table file has at least 6\n";
  auto begins = [](const char* name, const char* bytes) {
    return std::string(name) + ": error: it begins with " + bytes + ", not with DBF or PBF\n";
  };
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Row ending;
    std::string detail;
    bool standardInputIsTerminal = false;
  };
  const Case cases[] = {
      {"no name", {"/dt"}, Row::NotFound, detail(Detail::StandardInputHint)},
      {"no name, typing", {"/dt"}, Row::NotFound, detail(Detail::NoInputName), true},
      {"empty name", {"/td", ""}, Row::NotFound, detail(Detail::StandardInputHint)},
      {"missing file", {"/dt", "NONE.DBF"}, Row::NotFound, "NONE.DBF: error: no such file\n"},
      {"missing directory",
       {"/td", "nodir/T.TXT"},
       Row::NotFound,
       "nodir/T.TXT: error: no such file\n"},
      {"five bytes, /dt", {"/dt", "FIVE"}, Row::InvalidInput, tooSmall},
      {"five bytes, /pt", {"/pt", "FIVE"}, Row::InvalidInput, tooSmall},
      {"directory",
       {"/td", "DIR"},
       Row::InvalidInput,
       "DIR: error: " + detail(Detail::InputDirectory)},
      {"wrong first letter",
       {"/dt", "XBF.DBF"},
       Row::InvalidInput,
       begins("XBF.DBF", "0x58 0x42 0x46")},
      {"wrong second letter",
       {"/pt", "DXF.DBF"},
       Row::InvalidInput,
       begins("DXF.DBF", "0x44 0x58 0x46")},
      {"wrong third letter",
       {"/dt", "DBX.DBF"},
       Row::InvalidInput,
       begins("DBX.DBF", "0x44 0x42 0x58")},
      {"lower-case signature",
       {"/dt", "dbf.DBF"},
       Row::InvalidInput,
       begins("dbf.DBF", "0x64 0x62 0x66")},
      {"binary bytes", {"/dt", "BIN"}, Row::InvalidInput, begins("BIN", "0x00 0xFF 0x0A")},
      // A binary table given to a text direction says which direction reads it.
      {"database as text",
       {"/td", "T.DBF"},
       Row::InvalidInput,
       "T.DBF: error: " + detail(Detail::DatabaseGivenAsText)},
      {"pattern as text",
       {"/tp", "T.PBF"},
       Row::InvalidInput,
       "T.PBF: error: " + detail(Detail::PatternGivenAsText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.setStandardInputIsTerminal(c.standardInputIsTerminal);
    platform.addFile("FIVE", std::string("DBF\x00\x00", 5));
    platform.addDirectory("DIR");
    platform.addFile("XBF.DBF", std::string("XBF\x00\x00\xFD", 6));
    platform.addFile("DXF.DBF", std::string("DXF\x00\x00\xFD", 6));
    platform.addFile("DBX.DBF", std::string("DBX\x00\x00\xFD", 6));
    platform.addFile("dbf.DBF", std::string("dbf\x00\x00\xFD", 6));
    platform.addFile("BIN", std::string("\x00\xFF\n\x00\x00\xFD", 6));
    platform.addFile("T.DBF", ExampleDatabase);
    platform.addFile("T.PBF", std::string("PBF\x05\x04Name\xFD", 10));
    std::size_t filesBefore = platform.names().size();
    int status = run(platform, c.arguments);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(platform.console(), Banner + row(c.ending) + c.detail + "\n");
    EXPECT_EQ(platform.pauses(), NoPause);
    EXPECT_EQ(platform.names().size(), filesBefore);
  }
}

// Only a binary table has a minimum size: every text that /dt and /pt write converts back,
// and an empty text is refused for its missing header, with its place.
TEST(DriverTest, ShortTextsAreReadAsTexts) {
  FakePlatform platform;
  platform.addFile("T.DBF", std::string("DBF\x00\x00\xFD", 6));
  ASSERT_EQ(run(platform, {"-q", "/dt", "T.DBF"}), 0);
  ASSERT_EQ(platform.file("T.txt"), "|\r\n\r\n");
  EXPECT_EQ(run(platform, {"-q", "/td", "T.txt"}), 0);
  EXPECT_EQ(platform.file("T.dbf"), std::string("DBF\x00\x00\xFD", 6));

  platform.addFile("EMPTY", "");
  EXPECT_EQ(run(platform, {"-q", "/tp", "EMPTY"}), 2);
  EXPECT_EQ(platform.console(), row(Row::InvalidInput) + "EMPTY:1:1: error: " +
                                    detail(Detail::HeaderUnterminated) + "\n");
}

// Standard input is refused when it is a terminal (a table cannot be typed in) and when it
// ends before six bytes; the reason tells which.
TEST(DriverTest, StandardInputThatIsNoTable) {
  struct Case {
    const char* name;
    bool terminal;
    std::string bytes;
    std::string detail;
  };
  const Case cases[] = {
      {"terminal", true, ExampleDatabase, "-: error: " + detail(Detail::InputTerminal)},
      {"four bytes", false, "DBF\xFD", "-: error: 4 bytes: a table file has at least 6\n"},
      {"nothing", false, "", "-: error: 0 bytes: a table file has at least 6\n"},
      {"unsigned", false, "Name |Age|\r\n",
       "-: error: it begins with 0x4E 0x61 0x6D, not with DBF or PBF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.setStandardInputIsTerminal(c.terminal);
    platform.setStandardInput(c.bytes);
    EXPECT_EQ(run(platform, {"/dt", "-"}), 2);
    EXPECT_EQ(platform.console(), Banner + row(Row::InvalidInput) + c.detail + "\n");
    EXPECT_EQ(platform.standardOutput(), "");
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
        platform.file(std::string("S") + std::string(outputExtension(*parseDirection(c.option)))),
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

// On Windows "\\" separates directories as "/" does, and a drive's "C:" is no part of the name;
// on Linux both are letters of the name.
TEST(DriverTest, OutputNamesInTheWindowsStyle) {
  struct Case {
    const char* input;
    const char* windows;
    const char* posix;
  };
  const Case cases[] = {
      {"C:\\Data\\CLIENTS.DBF", "C:\\Data\\CLIENTS.txt", "C:\\Data\\CLIENTS.txt"},
      {"dir\\AB", "dir\\txt", "dirtxt"},
      {"a\\b/AB", "a\\b/txt", "a\\b/txt"},
      {"a/b\\AB", "a/b\\txt", "a/btxt"},
      {"C:AB", "C:txt", "Ctxt"},
      {"C:ABCD", "C:Atxt", "C:Atxt"},
      {"1:AB", "1txt", "1txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outputName(c.input, ConversionMode::DatabaseToText, NameStyle::Windows), c.windows)
        << c.input;
    EXPECT_EQ(outputName(c.input, ConversionMode::DatabaseToText, NameStyle::Posix), c.posix)
        << c.input;
  }
}

// The driver names outputs in its platform's style.
TEST(DriverTest, WindowsOutputLiesInTheInputsDirectory) {
  FakePlatform platform;
  platform.setNameStyle(NameStyle::Windows);
  platform.addDirectory("C:");
  platform.addFile("C:\\AB", ExampleDatabase);
  EXPECT_EQ(runTableConverter({"/dt", "C:\\AB"}, platform, englishCatalog()), ExitConverted);
  EXPECT_TRUE(platform.file("C:\\txt"));
}

TEST(DriverTest, RefusesAnOutputThatIsTheInput) {
  struct Case {
    const char* name;
    const char* input;
    const char* output;
  };
  // A database stored under a .txt name would be its own output.
  const Case cases[] = {{"same name", "T.txt", "T.txt"},
                        {"hard link", "H.DBF", "H.txt"},
                        {"symbolic link", "S.DBF", "S.txt"}};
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
    EXPECT_EQ(platform.console(), Banner + row(Row::WaitNote) + row(Row::SameFile) + c.output +
                                      ": error: " + detail(Detail::OutputIsInput) + "\n");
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
  EXPECT_EQ(platform.console(), Banner + row(Row::WaitNote) + row(Row::FileError) +
                                    "T.txt: error: Permission denied\n\n");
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
  const Case cases[] = {{"disk full", false, "T.dbf: error: No space left on device\n"},
                        {"read error", true, "T.TXT: error: Input/output error\n"}};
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
              Banner + row(Row::WaitNote) + row(Row::FileError) + c.detail + "\n");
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
  EXPECT_NE(platform.console().find("T.txt: error: Is a directory\n"), std::string::npos);
}

TEST(DriverTest, UnreadableInputIsAFileError) {
  FakePlatform platform;
  platform.addFile("T.DBF", ExampleDatabase, 0200);
  int status = run(platform, {"/dt", "T.DBF"});
  EXPECT_EQ(status, 3);
  EXPECT_EQ(platform.console(),
            Banner + row(Row::FileError) + "T.DBF: error: Permission denied\n\n");
  EXPECT_FALSE(platform.file("T.txt").has_value());
}

TEST(DriverTest, RefusedContentLeavesNoFileAndExplains) {
  FakePlatform platform;
  platform.addFile("T.TXT", "Name |\xFC|\r\n");
  platform.addFile("OLD.TXT", "Name |Age|\r\nIvan  \xFC\r\n");
  platform.addFile("OLD.dbf", "old");
  int status = run(platform, {"/td", "T.TXT"});
  EXPECT_EQ(status, 2);
  EXPECT_EQ(platform.console(), Banner + row(Row::WaitNote) + row(Row::InvalidInput) +
                                    "T.TXT:1:7: error: byte 0xFC (\xFC) cannot be stored\n\n");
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
  EXPECT_EQ(platform.console(),
            Banner + "A.DBF\n" + row(Row::WaitNote) + row(Row::DoneNote) + "MISSING.DBF\n" +
                row(Row::NotFound) + "MISSING.DBF: error: no such file\n\n" + "D.DBF\n" +
                row(Row::InvalidInput) + "D.DBF: error: " + detail(Detail::InputDirectory) + "\n");
  EXPECT_EQ(platform.file("A.txt"), ExampleText);
}

// The fake platform, but the outputs of one name fail to allocate on their first write.
class PlatformShortOfMemory : public FakePlatform {
 public:
  explicit PlatformShortOfMemory(std::string failing) : failing_(std::move(failing)) {}
  Opened<OutputFile> createOutput(const std::string& name, const OutputRules& rules) override {
    Opened<OutputFile> opened = FakePlatform::createOutput(name, rules);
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
  EXPECT_EQ(platform.console(), Banner + "A.DBF\n" + row(Row::WaitNote) + row(Row::FileError) +
                                    "A.DBF: error: Cannot allocate memory\n\n" + "B.DBF\n" +
                                    row(Row::WaitNote) + row(Row::DoneNote));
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

// The shares the wait line drew on the console, in order.
std::vector<int> drawnShares(const std::string& console) {
  const std::string redraw = std::string("\r").append(english[Row::WaitNote]) + " ";
  std::vector<int> shares;
  for (std::size_t at = console.find(redraw); at != std::string::npos;
       at = console.find(redraw, at + 1))
    shares.push_back(std::stoi(console.substr(at + redraw.size())));
  return shares;
}

// A CSV whose widths come from its data is read twice; the wait line follows both passes,
// each half of the line, rising all the way.
TEST(DriverTest, ProgressFollowsBothReadingsOfACsv) {
  std::string text = "Name|Age|\r\n";
  std::string csv = "Name,Age\r\n";
  text.reserve(70u << 20);
  csv.reserve(70u << 20);
  while (csv.size() < (65u << 20)) {
    text += "Ivan 12 \r\n";
    csv += "Ivan,12\r\n";
  }
  std::vector<int> once;
  std::vector<int> twice;
  for (bool isCsv : {false, true}) {
    FakePlatform platform;
    platform.setConsoleIsTerminal(true);
    platform.setClockStep(ProgressInterval);
    platform.addFile("T.TXT", isCsv ? csv : text);
    std::vector<std::string> arguments = {"/td", "T.TXT"};
    if (isCsv) arguments.insert(arguments.begin(), "--csv");
    ASSERT_EQ(run(platform, arguments), 0);
    (isCsv ? twice : once) = drawnShares(platform.console());
  }
  ASSERT_FALSE(once.empty());
  ASSERT_FALSE(twice.empty());
  EXPECT_TRUE(std::is_sorted(twice.begin(), twice.end()));
  EXPECT_EQ(std::adjacent_find(twice.begin(), twice.end()), twice.end());
  EXPECT_EQ(twice.back(), 100);
  // As many redraws for each reading as the one reading of the text has.
  EXPECT_GT(twice.size(), once.size() * 3 / 2);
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
  EXPECT_EQ(native, name + name + ": Permission denied" + "Другая.DBF" + "Другая.DBF");
  EXPECT_EQ(catalog.find("Таблица"), std::string::npos);
}

// A run writes each output once: a later name whose output is already written is refused,
// whether it names that file itself or through a link, and the first output stays.
TEST(DriverTest, OneOutputPerRun) {
  FakePlatform platform;
  platform.addFile("X.DBF", ExampleDatabase);
  platform.addFile("X.PBF", std::string("PBF\x05\x04Name\xFD", 11));
  platform.addFile("L.DBF", ExampleDatabase);
  platform.addSymlink("L.txt", "X.txt");
  int status = run(platform, {"/dt", "X.DBF", "X.PBF", "L.DBF"});
  EXPECT_EQ(status, 3);
  const std::string refused = row(Row::WaitNote) + row(Row::OutputWrittenBefore);
  const std::string why = ": error: " + detail(Detail::OutputWrittenBefore) + "\n";
  EXPECT_EQ(platform.console(), Banner + "X.DBF\n" + row(Row::WaitNote) + row(Row::DoneNote) +
                                    "X.PBF\n" + refused + "X.txt" + why + "L.DBF\n" + refused +
                                    "L.txt" + why);
  EXPECT_EQ(platform.file("X.txt"), ExampleText);
  EXPECT_EQ(platform.liveTemporaries(), 0);
}

// With "-", standard output holds a table: it may not be a file the run reads, nor be
// written twice, nor be replaced by a named output. Nothing is read or written on a refusal.
TEST(DriverTest, StandardOutputClashes) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* inputFile;   // what standard input is open on; empty for a pipe
    const char* outputFile;  // the same for standard output
    int status;
    std::string console;
    std::string standardOutput;
  };
  const std::string done = row(Row::WaitNote) + row(Row::DoneNote);
  const std::string sameFile =
      row(Row::SameFile) + "standard output: error: " + detail(Detail::OutputIsInput) + "\n";
  const std::string isStandardOutput = row(Row::WaitNote) + row(Row::OutputIsStandardOutput) +
                                       "B.txt: error: " + detail(Detail::OutputIsStandardOutput) +
                                       "\n";
  const Case cases[] = {
      {"standard input is standard output", {"/dt", "-"}, "X.DBF", "X.DBF", 3, sameFile, ""},
      {"standard output is a later input",
       {"/dt", "-", "A.DBF"},
       "",
       "A.DBF",
       3,
       "-\n" + sameFile + "A.DBF\n" + done,
       ""},
      {"standard output is an earlier input",
       {"/dt", "A.DBF", "-"},
       "",
       "A.DBF",
       3,
       "A.DBF\n" + done + "-\n" + sameFile,
       ""},
      {"a later output is standard output",
       {"/dt", "-", "B.DBF"},
       "",
       "B.txt",
       3,
       "-\n" + done + "B.DBF\n" + isStandardOutput,
       ExampleText},
      {"an earlier output is standard output",
       {"/dt", "B.DBF", "-"},
       "",
       "B.txt",
       3,
       "B.DBF\n" + isStandardOutput + "-\n" + done,
       ExampleText},
      {"standard output twice",
       {"/dt", "-", "-"},
       "",
       "",
       3,
       "-\n" + done + "-\n" + row(Row::OutputWrittenBefore) +
           "standard output: error: " + detail(Detail::OutputWrittenBefore) + "\n",
       ExampleText},
      {"no \"-\" in the run", {"/dt", "B.DBF"}, "", "B.txt", 0, done, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.addFile("X.DBF", ExampleDatabase);
    platform.addFile("A.DBF", ExampleDatabase);
    platform.addFile("B.DBF", ExampleDatabase);
    platform.addFile("B.txt", "old");
    platform.setStandardInput(ExampleDatabase);
    if (*c.inputFile) platform.setStandardInputFile(c.inputFile);
    if (*c.outputFile) platform.setStandardOutputFile(c.outputFile);
    int status = run(platform, c.arguments);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(platform.console(), Banner + c.console);
    EXPECT_EQ(platform.standardOutput(), c.standardOutput);
    EXPECT_EQ(platform.file("X.DBF"), ExampleDatabase);
    EXPECT_EQ(platform.file("A.DBF"), ExampleDatabase);
    EXPECT_EQ(platform.file("B.txt"), c.status == 0 ? ExampleText : "old");
    EXPECT_EQ(platform.liveTemporaries(), 0);
  }
}

TEST(DriverTest, StandardStreamsClosedAtStart) {
  struct Case {
    bool closeInput;
    std::string console;
  };
  const Case cases[] = {
      {true, row(Row::FileError) + "standard input: error: Bad file descriptor\n\n"},
      {false, row(Row::WaitNote) + row(Row::FileError) +
                  "standard output: error: Bad file descriptor\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closeInput ? "input" : "output");
    FakePlatform platform;
    platform.setStandardInput(ExampleDatabase);
    c.closeInput ? platform.closeStandardInput() : platform.closeStandardOutput();
    EXPECT_EQ(run(platform, {"/dt", "-"}), 3);
    EXPECT_EQ(platform.console(), Banner + c.console);
    EXPECT_EQ(platform.standardOutput(), "");
  }
}

// Only a name that is not there is "not found"; any other reason is told as it is.
TEST(DriverTest, LookUpErrorsAreFileErrors) {
  const std::string longName = std::string(300, 'A') + ".DBF";
  FakePlatform platform;
  platform.addSymlink("LOOP.DBF", "LOOP.DBF");
  platform.addFile(longName, ExampleDatabase);
  int status = run(platform, {"/dt", "LOOP.DBF", longName});
  EXPECT_EQ(status, 3);
  const std::string failed = row(Row::FileError);
  // The reasons in the C library's words, which differ between Linux and Windows; one at a
  // time, as Windows' strerror has one buffer for all.
  const std::string loop = std::strerror(ELOOP);
  const std::string tooLong = std::strerror(ENAMETOOLONG);
  EXPECT_EQ(platform.console(), Banner + "LOOP.DBF\n" + failed + "LOOP.DBF: error: " + loop +
                                    "\n\n" + longName + "\n" + failed + longName +
                                    ": error: " + tooLong + "\n\n");
}

// Names reach the disk as they are, and the console with their control characters escaped.
TEST(DriverTest, ControlCharactersInNamesAreEscaped) {
  FakePlatform platform;
  platform.addFile("E\x1B[2J.DBF", ExampleDatabase);
  platform.addFile("R\x1B[31m.DBF", ExampleDatabase);
  platform.addFile("R\x1B[31m.txt", "old", 0444);
  int status = run(platform, {"/dt", "E\x1B[2J.DBF", "R\x1B[31m.DBF", "N\nL.DBF"});
  EXPECT_EQ(status, 3);
  EXPECT_EQ(platform.console(), Banner + "E\\033[2J.DBF\n" + row(Row::WaitNote) +
                                    row(Row::DoneNote) + "R\\033[31m.DBF\n" + row(Row::WaitNote) +
                                    row(Row::FileError) +
                                    "R\\033[31m.txt: error: Permission denied\n\n" + "N\\nL.DBF\n" +
                                    row(Row::NotFound) + "N\\nL.DBF: error: no such file\n\n");
  EXPECT_EQ(platform.file("E\x1B[2J.txt"), ExampleText);
}

// A new output is readable by no one the input keeps out, and always its owner's to write.
TEST(DriverTest, NewOutputModeFollowsTheInput) {
  struct Case {
    unsigned input;
    unsigned umask;
    unsigned output;
  };
  const Case cases[] = {{0640, 022, 0640}, {0600, 022, 0600}, {0666, 022, 0644},
                        {0444, 022, 0644}, {0755, 022, 0644}, {0644, 077, 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    FakePlatform platform;
    platform.setUmask(c.umask);
    platform.addFile("T.DBF", ExampleDatabase, c.input);
    ASSERT_EQ(run(platform, {"/dt", "T.DBF"}), 0);
    EXPECT_EQ(platform.mode("T.txt"), c.output);
  }
}

// A CSV through "-" whose widths come from its data is read from a scratch copy the second
// time, which is gone at the end; a copy that cannot be made is a file error of its place.
TEST(DriverTest, CsvThroughStandardInputIsCopiedForItsSecondReading) {
  const std::string csv = "Name,Age\r\nIvan,12\r\nPetr,7\r\n";
  FakePlatform platform;
  platform.setStandardInput(csv);
  EXPECT_EQ(run(platform, {"-q", "/td", "--csv", "-"}), 0);
  platform.addFile("E.csv", csv);
  EXPECT_EQ(run(platform, {"-q", "/td", "--csv", "E.csv"}), 0);
  EXPECT_EQ(platform.standardOutput(), platform.file("E.dbf"));
  EXPECT_EQ(platform.liveScratchFiles(), 0);

  FakePlatform full;
  full.setStandardInput(csv);
  full.failScratchFiles(ENOSPC);
  EXPECT_EQ(run(full, {"-q", "/td", "--csv", "-"}), 3);
  EXPECT_EQ(full.console(), row(Row::FileError) +
                                "a scratch file in /tmp: error: " + std::strerror(ENOSPC) + "\n\n");
  EXPECT_EQ(full.standardOutput(), "");
}

// The table of --like: a database's names as they are stored, not as its text would show
// them; a text table of any size; and a table's own fault, told as the table's.
TEST(DriverTest, TheTableOfLike) {
  FakePlatform platform;
  platform.addFile("BAR.DBF", std::string("DBF\x03\x03"
                                          "a|b\xFE\x02\x01"
                                          "c \xFD",
                                          14));
  platform.addFile("TINY.TXT", "a|");
  std::string many = "DBF";
  for (int field = 0; field < 250; ++field) many += std::string("\x01\x01x\xFE", 4);
  platform.addFile("MANY.DBF", many);
  const LikeTable bar = readLikeTable(platform, "BAR.DBF", std::nullopt);
  EXPECT_EQ(bar.verdict, InputVerdict::Accepted);
  EXPECT_EQ(bar.columns.names, (std::vector<std::string>{"a|b", "c"}));
  EXPECT_EQ(bar.columns.widths, (std::vector<std::uint8_t>{3, 2}));
  const LikeTable tiny = readLikeTable(platform, "TINY.TXT", std::nullopt);
  EXPECT_EQ(tiny.verdict, InputVerdict::Accepted);
  EXPECT_EQ(tiny.columns.names, std::vector<std::string>{"a"});
  const LikeTable tooMany = readLikeTable(platform, "MANY.DBF", std::nullopt);
  EXPECT_EQ(tooMany.verdict, InputVerdict::Invalid);
  ASSERT_TRUE(tooMany.refused.has_value());
  EXPECT_EQ(tooMany.refused->problem, ContentProblem::TooManyFields);
  EXPECT_EQ(tooMany.refused->byteOffset, 3u + 249 * 4);
}

}  // namespace
}  // namespace tc
