// The real programs asked what a table holds (--info), asked for a named input's conversion on
// standard output (-c), and told the name standard input goes by (--label).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

const std::string ExampleText = "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ";

// Whole and damaged tables, as lines and as CSV; nothing is written beside them, and the
// status is that of a check.
TEST(ProgramInfoTest, ListsFieldsRecordsAndTheEnding) {
  ScratchDirectory dir;
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  dir.write("T.DBF", database);
  dir.write("P.PBF", readFile(Examples + "/EXAMPLE.PBF"));
  dir.write("CUT.DBF", database.substr(0, 40));                         // inside the records
  dir.write("HEAD.DBF", database.substr(0, database.find("Age") + 1));  // inside the header
  // "Город" of code page 866, a 30-wide column.
  dir.write("RU.DBF", std::string("DBF\x1E\x05\x83\xAE\xE0\xAE\xA4\xFD\xFA\xFCX\xFB", 16));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{"/pt", "T.DBF", "P.PBF"},
       0,
       "T.DBF: database, fields: 2, records: 2; ends with its end mark\n"
       "    1    5  Name\n    2    3  Age\n"
       "P.PBF: pattern, fields: 2; ends with its header\n    1    5  Name\n    2    3  Age\n",
       ""},
      {{"/dt", "CUT.DBF"},
       0,
       "CUT.DBF: database, fields: 2, records: 2; the database ends before its end mark; it may "
       "have been cut short\n    1    5  Name\n    2    3  Age\n",
       ""},
      {{"--strict", "/dt", "CUT.DBF"},
       2,
       "CUT.DBF: database, fields: 2, records: 2; the database ends before its end mark; it may "
       "have been cut short\n    1    5  Name\n    2    3  Age\n",
       "Error - Incorrect input file!\nCUT.DBF: byte 40: error: the database ends before its end "
       "mark; it may have been cut short\n\n"},
      {{"/dt", "HEAD.DBF"},
       0,
       "HEAD.DBF: database, fields: 2, records: 0; the file ends inside its header; it may have "
       "been cut short\n    1    5  Name\n    2    3  A\n",
       ""},
      {{"--csv", "/dt", "T.DBF", "CUT.DBF"},
       0,
       "file,kind,records,ending,field,name,width\r\n"
       "T.DBF,database,2,end mark,1,Name,5\r\nT.DBF,database,2,end mark,2,Age,3\r\n"
       "CUT.DBF,database,2,cut short,1,Name,5\r\nCUT.DBF,database,2,cut short,2,Age,3\r\n",
       ""},
      {{"--utf8", "/dt", "RU.DBF"},
       0,
       "RU.DBF: database, fields: 1, records: 1; ends with its end mark\n    1   30  Город\n",
       ""},
      {{"--csv", "--utf8=866", "/dt", "RU.DBF"},
       0,
       "file,kind,records,ending,field,name,width\r\nRU.DBF,database,1,end mark,1,Город,30\r\n",
       ""},
      {{"/td", "T.DBF"},
       1,
       "",
       "Error - Incorrect key!\n--info lists table files: give it /dt, /pt or no direction\n\n"},
      // Without a direction it reads databases and patterns alike.
      {{"P.PBF", "T.DBF"},
       0,
       "P.PBF: pattern, fields: 2; ends with its header\n    1    5  Name\n    2    3  Age\n"
       "T.DBF: database, fields: 2, records: 2; ends with its end mark\n"
       "    1    5  Name\n    2    3  Age\n",
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"-q", "--info"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(arguments[2] + " " + (arguments.size() > 3 ? arguments[3] : ""));
    ProgramRun run{Tessmore, arguments, dir.path()};
    run.environment = {"LC_ALL=C.UTF-8"};
    const ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
  }
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"CUT.DBF", "HEAD.DBF", "P.PBF", "RU.DBF", "T.DBF"}));
  // The Russian build words the listing in Russian.
  ProgramRun russian{Kolvarin, {"-q", "--info", "/dt", "T.DBF"}, dir.path()};
  EXPECT_EQ(runProgram(russian).output,
            "T.DBF: база данных, полей: 2, записей: 2; кончается меткой конца\n"
            "    1    5  Name\n    2    3  Age\n");
}

// -c writes a named input's conversion to standard output, as gzip -c does: texts of several
// tables follow each other, a table only of one name, and never to a terminal.
TEST(ProgramInfoTest, ConversionOfANamedInputToStandardOutput) {
  ScratchDirectory dir;
  dir.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  dir.write("T.TXT", ExampleText);
  const ProgramResult texts =
      runProgram({Tessmore, {"-q", "-c", "/dt", "T.DBF", "T.DBF"}, dir.path()});
  EXPECT_EQ(texts.status, 0);
  EXPECT_EQ(texts.output, ExampleText + ExampleText);
  const ProgramResult table =
      runProgram({Tessmore, {"-q", "/td", "--stdout", "T.TXT"}, dir.path()});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.output, readFile(Examples + "/EXAMPLE.DBF"));
  const ProgramResult two =
      runProgram({Tessmore, {"-q", "-c", "/td", "T.TXT", "T.TXT"}, dir.path()});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.errors,
            "Error - Incorrect key!\n-c writes one table to standard output: give /td and /tp "
            "one name\n\n");
  ProgramRun terminal{Tessmore, {"-q", "-c", "/td", "T.TXT"}, dir.path()};
  terminal.terminal = true;
  terminal.inChild = [] { dup2(2, 1); };  // standard output the terminal too
  const ProgramResult refused = runProgram(terminal);
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.terminal.find("T.TXT: error: standard output is a terminal"), std::string::npos)
      << refused.terminal;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"T.DBF", "T.TXT"}));
}

// --label names standard input in the messages, as a file would be named.
TEST(ProgramInfoTest, LabelNamesStandardInput) {
  ProgramRun run{Tessmore, {"-q", "-t", "--strict", "--label", "PREISE 1996.txt", "/td", "-"}};
  run.standardInput = "Name |Age|\r\n\r\nIvan X12\r\n";
  const ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors,
            "Error - Incorrect input file!\n"
            "PREISE 1996.txt:3:6: error: X (0x58) in a separator place is dropped\n\n");
  ProgramRun missing{Tessmore, {"-q", "/td", "--label=", "-"}};
  EXPECT_EQ(runProgram(missing).status, 1);
  // Without "-" there is nothing to name.
  const ProgramResult unused = runProgram({Tessmore, {"-q", "--label", "T.TXT", "/td", "T.TXT"}});
  EXPECT_EQ(unused.status, 1);
  EXPECT_EQ(unused.errors,
            "Error - Incorrect key!\n--label names standard input: give it the name -\n\n");
}

}  // namespace
}  // namespace tc::testing
