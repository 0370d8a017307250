// The real programs as scripts and terminals meet them: the pause only on a terminal and
// Ctrl-C during it, the GNU flags beside the DOS options, and the reasons given for a
// refused argument or input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

const std::string ExampleText = "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ";

// Waits until `pid` is in its closing pause, where it waits for a key or SIGINT (the kernel
// shows the place it sleeps in). False after 20 seconds.
bool waitForThePause(int pid) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string place;
    std::ifstream("/proc/" + std::to_string(pid) + "/wchan") >> place;
    if (place.find("poll") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(ProgramCommandLineTest, PausesOnATerminalUnlessTold) {
  ScratchDirectory dir;
  dir.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  ProgramRun run{Tessmore, {"/dt", "T.DBF"}, dir.path()};
  run.terminal = true;
  ProgramResult paused = runProgram(run);
  EXPECT_EQ(paused.status, 0);
  EXPECT_NE(paused.terminal.find("Done!"), std::string::npos);
  EXPECT_GE(paused.seconds, 4.9);

  run.arguments = {"/dt", "--no-wait", "T.DBF"};
  ProgramResult told = runProgram(run);
  EXPECT_EQ(told.status, 0);
  EXPECT_NE(told.terminal.find("Done!"), std::string::npos);
  EXPECT_LT(told.seconds, 3);

  // A quiet run is a script's: no pause on a terminal either.
  run.arguments = {"-q", "/dt", "T.DBF"};
  ProgramResult quiet = runProgram(run);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_LT(quiet.seconds, 3);

  // Without a terminal, as in a script, there is no pause at all.
  ProgramResult script = runProgram({Tessmore, {"/dt", "T.DBF"}, dir.path()});
  EXPECT_EQ(script.status, 0);
  EXPECT_LT(script.seconds, 3);
}

// On a terminal, "2> log" takes every message: none reaches the screen, and with the
// messages in a log there is nothing to pause for.
TEST(ProgramCommandLineTest, RedirectedErrorsOnATerminalTakeEverything) {
  ScratchDirectory dir;
  dir.write("T.TXT", "Name |Age|\r\n\r\nIvan X12\r\n");
  ProgramRun run{Tessmore, {"/td", "T.TXT", "MISSING.TXT"}, dir.path()};
  run.terminal = true;
  run.errorsToPipe = true;
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.terminal, "");
  EXPECT_EQ(result.errors, Banner + "T.TXT\nWait...\nDone!\n" +
                               "T.TXT:3:6: warning: X (0x58) in a separator place is dropped\n" +
                               "MISSING.TXT\nError - Input file not found!\n" +
                               "MISSING.TXT: error: no such file\n\n");
  EXPECT_LT(result.seconds, 3);
}

// Ctrl-C during the pause ends it; the conversion is done, and the status is the run's.
TEST(ProgramCommandLineTest, InterruptDuringThePauseKeepsTheStatus) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* shown;
  };
  const Case cases[] = {
      {{"/dt", "T.DBF"}, 0, "Done!"},
      {{"/dt", "T.DBF", "MISSING.DBF"}, 2, "Error - Input file not found!"},
      {{"/xx"}, 1, "Error - Incorrect key!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    ScratchDirectory dir;
    dir.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
    ProgramRun run{Tessmore, c.arguments, dir.path()};
    run.terminal = true;
    bool sent = false;
    run.whileRunning = [&](int pid) {
      // As the terminal does on Ctrl-C: to the whole foreground process group.
      if (waitForThePause(pid)) sent = kill(-pid, SIGINT) == 0;
    };
    ProgramResult result = runProgram(run);
    ASSERT_TRUE(sent);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, c.status);
    EXPECT_LT(result.seconds, 4);
    EXPECT_NE(result.terminal.find(c.shown), std::string::npos) << result.terminal;
    if (c.status != 1) {
      EXPECT_EQ(dir.read("T.txt"), ExampleText);
    }
  }
}

// Any key ends the pause, and what was typed, there or during the conversion, never reaches
// the shell: "q" then "clear" typed at once leave nothing to read.
TEST(ProgramCommandLineTest, AKeyEndsThePauseAndTheTypingIsDiscarded) {
  ScratchDirectory dir;
  dir.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  for (const std::string& keys : {std::string("q"), std::string("\r"), std::string("qclear\r")}) {
    SCOPED_TRACE(keys);
    ProgramRun run{Tessmore, {"/dt", "T.DBF"}, dir.path()};
    run.terminal = true;
    bool typed = false;
    run.whileRunningOnTerminal = [&](int pid, int keyboard) {
      if (waitForThePause(pid))
        typed = write(keyboard, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    };
    ProgramResult result = runProgram(run);
    ASSERT_TRUE(typed);
    EXPECT_EQ(result.status, 0);
    EXPECT_LT(result.seconds, 4);
    EXPECT_EQ(result.unreadTyping, 0);
    // Nothing typed is echoed either.
    EXPECT_EQ(result.terminal.find("clear"), std::string::npos) << result.terminal;
    EXPECT_NE(result.terminal.find("Done!"), std::string::npos);
  }
  // Without the pause (--no-wait), the same typing is the shell's, as it always was.
  ProgramRun run{Tessmore, {"--no-wait", "/dt", "T.DBF"}, dir.path()};
  run.terminal = true;
  run.whileRunningOnTerminal = [&](int pid, int keyboard) {
    kill(pid, SIGSTOP);
    (void)!write(keyboard, "ls\r", 3);
    kill(pid, SIGCONT);
  };
  EXPECT_EQ(runProgram(run).unreadTyping, 3);
}

TEST(ProgramCommandLineTest, VersionAndHelpOnStandardOutput) {
  for (const std::string& program : {Tessmore, Kolvarin}) {
    SCOPED_TRACE(program);
    ProgramResult version = runProgram({program, {"--version"}});
    EXPECT_EQ(version.status, 0);
    std::string name = program == Tessmore ? "tessmore" : "kolvarin";
    EXPECT_EQ(version.output, name + " " + TC_VERSION + "\n");
    EXPECT_EQ(version.errors, "");
  }
  // On a terminal too the help goes to standard output, so that it can be piped.
  ProgramRun help{Tessmore, {"--help"}};
  help.terminal = true;
  ProgramResult result = runProgram(help);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.rfind("Usage: tessmore [OPTION]... /dt|/pt|/td|/tp FILE...\n", 0), 0u);
  for (const char* row : {"       /td    : text to database\n",
                          "       -h, --help     : this message, on standard output\n",
                          "       --version      : the program's name and version\n",
                          "       -q, --quiet    : errors only: no banner, wait or done note\n",
                          "       --no-wait      : no pause at the end (made only on a terminal)\n",
                          "       --             : every later argument is a file name\n",
                          "Several input files may follow the option; each is converted in turn.\n",
                          "The name - reads standard input and writes standard output.\n"})
    EXPECT_NE(result.output.find(row), std::string::npos) << row;
  EXPECT_EQ(result.terminal, "");
  EXPECT_LT(result.seconds, 3);
  EXPECT_TRUE(result.output.ends_with("\n\nSee man tessmore for the whole manual.\n"));

  // The DOS forms keep the console, and name the program as it was called, as does -h.
  ScratchDirectory dir;
  ASSERT_EQ(symlink(Kolvarin.c_str(), (dir / "kv").c_str()), 0);
  for (const std::string& program : {Tessmore, dir / "kv"}) {
    const std::string name = program == Tessmore ? "tessmore" : "kv";
    ProgramResult dos = runProgram({program, {"/?"}});
    EXPECT_EQ(dos.output, "");
    EXPECT_NE(dos.errors.find(program == Tessmore ? "\nUsage: tessmore [options] [input filename]\n"
                                                  : "\nИспользование: kv [опции] [входной файл]\n"),
              std::string::npos)
        << dos.errors;
    ProgramResult linux = runProgram({program, {"-h"}});
    EXPECT_NE(linux.output.find(": " + name + " ["), std::string::npos) << linux.output;
  }
  ProgramResult dos = runProgram({Kolvarin, {"/?"}, {}});
  EXPECT_NE(dos.errors.find("       /dt    : базу данных в текст\n"), std::string::npos);
  EXPECT_NE(dos.errors.find("\nПодробное описание: man kolvarin\n\n"), std::string::npos);
}

TEST(ProgramCommandLineTest, QuietFlagsAndNamesAfterDoubleDash) {
  ScratchDirectory dir;
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  dir.write("T.DBF", database);
  dir.write("-q", database);  // "-q" gives the output name "txt"

  ProgramResult quiet = runProgram({Tessmore, {"/dt", "-q", "T.DBF", "MISSING.DBF"}, dir.path()});
  EXPECT_EQ(quiet.status, 2);
  EXPECT_EQ(quiet.errors,
            "MISSING.DBF\nError - Input file not found!\nMISSING.DBF: error: no such file\n\n");
  EXPECT_EQ(dir.read("T.txt"), ExampleText);

  ProgramResult named = runProgram({Tessmore, {"--quiet", "/dt", "--", "-q"}, dir.path()});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.errors, "");
  EXPECT_EQ(dir.read("txt"), ExampleText);

  // A mistyped flag is named, with a pointer to the help, and nothing is converted.
  ProgramResult typo = runProgram({Tessmore, {"/dt", "--no-wiat", "X.DBF"}, dir.path()});
  EXPECT_EQ(typo.status, 1);
  EXPECT_EQ(typo.errors, Banner +
                             "Error - Incorrect key!\n"
                             "\"--no-wiat\" is not an option; tessmore -h lists the options\n\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"-q", "T.DBF", "T.txt", "txt"}));
}

// "--utf8" takes its code page only after '=', as an optional value must; a page given as
// the next argument is not converted as a file without a word of why.
TEST(ProgramCommandLineTest, CodePageAfterABareUtf8IsToldOfEquals) {
  ScratchDirectory dir;
  dir.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  ProgramResult asName =
      runProgram({Tessmore, {"-q", "/dt", "--utf8", "866", "T.DBF"}, dir.path()});
  EXPECT_EQ(asName.status, 2);
  EXPECT_EQ(asName.errors,
            "866\nError - Input file not found!\n"
            "866: error: no such file; a code page is given to --utf8 after =, as --utf8=866\n\n");
  ProgramResult asOption =
      runProgram({Kolvarin, {"-q", "--utf8", "cp850", "/dt", "T.DBF"}, dir.path()});
  EXPECT_EQ(asOption.status, 1);
  EXPECT_NE(asOption.errors.find("\"cp850\" - не ключ; кодовая страница задаётся в --utf8 после "
                                 "=, например --utf8=cp850\n"),
            std::string::npos)
      << asOption.errors;
}

TEST(ProgramCommandLineTest, RefusedInputsSayWhy) {
  ScratchDirectory dir;
  dir.write("SHORT.DBF", "DBF");
  mkdir((dir / "DIR.DBF").c_str(), 0755);
  dir.write("TEXT.DBF", "Name |Age|\r\n");
  ProgramResult result =
      runProgram({Tessmore, {"/dt", "SHORT.DBF", "DIR.DBF", "TEXT.DBF"}, dir.path()});
  EXPECT_EQ(result.status, 2);
  const std::string refused = "Error - Incorrect input file!\n";
  EXPECT_EQ(result.errors,
            Banner + "SHORT.DBF\n" + refused +
                "SHORT.DBF: error: 3 bytes: a table file has at least 6\n\n" + "DIR.DBF\n" +
                refused + "DIR.DBF: error: a directory, not a file\n\n" + "TEXT.DBF\n" + refused +
                "TEXT.DBF: error: it begins with 0x4E 0x61 0x6D, not with DBF or PBF\n\n");

  // "-" with the terminal on standard input would wait for a table to be typed in.
  ProgramRun typed{Tessmore, {"--no-wait", "/td", "-"}};
  typed.terminal = true;
  typed.inChild = [] {
    int tty = open("/dev/tty", O_RDWR);
    if (tty == -1 || dup2(tty, 0) == -1) _exit(125);
  };
  ProgramResult fromTerminal = runProgram(typed);
  EXPECT_EQ(fromTerminal.status, 2);
  EXPECT_NE(
      fromTerminal.terminal.find(
          "Error - Incorrect input file!\r\n"
          "-: error: standard input is a terminal: redirect a file to it, or name the file\r\n"),
      std::string::npos)
      << fromTerminal.terminal;
  EXPECT_EQ(fromTerminal.output, "");
}

// A stream cannot be taken back: a refusal late in a large table read through "-" leaves
// on standard output what was already written, and says so by its status.
TEST(ProgramCommandLineTest, RefusalThroughStandardStreamsKeepsWhatWasWritten) {
  std::string text = "Name |Age|\r\n";
  for (int i = 0; i < 600000; ++i) text += "Ivan  12 \r\n";
  text += "\xFC\r\n";
  ProgramRun run{Tessmore, {"/td", "-"}};
  run.standardInput = text;
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.errors.find("-:600002:1: error: byte 0xFC"), std::string::npos);
  EXPECT_GT(result.output.size(), 0u);
  EXPECT_EQ(result.output.substr(0, 3), "DBF");
}

// A refused file writes no more on standard output, whatever the route: no bytes that were
// still buffered, no end of data, no byte order mark. These tables fit in one buffer, so
// nothing at all.
TEST(ProgramCommandLineTest, ARefusalThroughStandardOutputWritesNoMore) {
  const std::string example = readFile(Examples + "/EXAMPLE.DBF");
  std::string tooManyFields = "DBF";
  for (int field = 0; field < 250; ++field) tooManyFields += std::string("\x01\x01x\xFE", 4);
  tooManyFields += "\xFD";
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{"/td", "-"}, "Name |\r\n\r\nab\r\nc\xFC\r\n", "-:4:2: error: byte 0xFC"},
      {{"--strict", "/td", "-"}, "Name |\r\n\r\nabcdefgh\r\n", "-:3:6: error: "},
      {{"/tp", "-"},
       "\xEF\xBB\xBFName |\r\n",
       "-:1:1: error: the text starts with a byte order mark"},
      // The CSV's first pass, its second, and the one pass of --like.
      {{"--csv", "/td", "-"}, "AA,BB\r\nxy,\"zw", "-:2:4: error: the quoted field"},
      {{"--utf8", "--csv", "/td", "-"},
       "AA,BB\r\nxy,zw\r\nz\xFF,w\r\n",
       "-:3:2: error: invalid UTF-8"},
      {{"--csv", "--like=T.DBF", "/td", "-"},
       "Name,Age\r\nIvan,1234\r\n",
       "-:2:9: error: the value of Age is longer"},
      {{"--utf8", "--csv", "--like=T.DBF", "/td", "-"},
       "Name,Age\r\nI\xC0,1\r\n",
       "-:2:2: error: invalid UTF-8"},
      {{"--csv", "/dt", "-"}, tooManyFields, "-: byte 999: error: more than 249 fields"},
      {{"--utf8", "--bom", "/dt", "-"}, tooManyFields, "-: byte 999: error: more than 249 fields"},
      {{"--utf8=857", "--bom", "--csv", "/dt", "-"},
       std::string("DBF\x01\x01N\xFD\xFA\xFC\xD5\xFC\xFB\xFF\xFF\xFF", 14),
       "byte 0xD5 of the table has no character in code page 857"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    SCOPED_TRACE(arguments.front() + " " + arguments[1]);
    arguments.insert(arguments.begin(), "-q");
    ScratchDirectory dir;
    dir.write("T.DBF", example);
    ProgramRun run{Tessmore, arguments, dir.path()};
    run.standardInput = c.input;
    run.environment = {"TMPDIR=" + dir.path()};
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.errors.find(c.reason), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "");
  }
}

}  // namespace
}  // namespace tc::testing
