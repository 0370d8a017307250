// Reading the command line: actions, flags, the direction option and the names.
#include "driver/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace tc {
namespace {

// A flag that takes no value and sets one switch.
template <bool RunFlags::*Switch>
bool setSwitch(RunFlags& flags, std::optional<std::string_view> value) {
  if (value) return false;
  flags.*Switch = true;
  return true;
}

bool startsWithInAnyCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// "--utf8" is code page 866, the tables of most users; "--utf8=CP" names another.
bool setUtf8(RunFlags& flags, std::optional<std::string_view> value) {
  flags.utf8PageImplied = !value;
  if (!value) {
    flags.utf8 = CodePage::Cp866;
    return true;
  }
  flags.utf8 = codePageNamed(*value);
  return flags.utf8.has_value();
}

// "--csv" alone, or "--csv=SEP" with the separator.
bool setCsv(RunFlags& flags, std::optional<std::string_view> value) {
  flags.csv = true;
  if (!value) return true;
  flags.csvSeparator = csvSeparatorNamed(*value);
  return flags.csvSeparator.has_value();
}

bool setLike(RunFlags& flags, std::optional<std::string_view> value) {
  if (!value || value->empty()) return false;
  flags.like = std::string(*value);
  return true;
}

bool setLabel(RunFlags& flags, std::optional<std::string_view> value) {
  if (!value || value->empty()) return false;
  flags.label = std::string(*value);
  return true;
}

constexpr std::array<FlagForm, 14> Flags{{
    {"-q", "--quiet", Row::OptionQuiet, false, setSwitch<&RunFlags::quiet>},
    {"", "--no-wait", Row::OptionNoWait, false, setSwitch<&RunFlags::noWait>},
    {"", "--utf8", Row::OptionUtf8, false, setUtf8},
    {"-t", "--check", Row::OptionCheck, false, setSwitch<&RunFlags::check>},
    {"", "--strict", Row::OptionStrict, false, setSwitch<&RunFlags::strict>},
    {"", "--sync", Row::OptionSync, false, setSwitch<&RunFlags::sync>},
    {"-f", "--force", Row::OptionForce, false, setSwitch<&RunFlags::force>},
    {"", "--csv", Row::OptionCsv, false, setCsv},
    {"", "--like", Row::OptionLike, true, setLike},
    {"", "--bom", Row::OptionBom, false, setSwitch<&RunFlags::bom>},
    {"-c", "--stdout", Row::OptionStdout, false, setSwitch<&RunFlags::toStandardOutput>},
    {"", "--label", Row::OptionLabel, true, setLabel},
    {"", "--info", Row::OptionInfo, false, setSwitch<&RunFlags::info>},
    {"", "--json", Row::OptionJson, false, setSwitch<&RunFlags::json>},
}};

std::optional<Action> parseAction(std::string_view argument) {
  if (argument == "/?" || argument == "-?") return Action::HelpOnConsole;
  if (argument.starts_with("--utf8=") && argument.size() == 11 &&
      startsWithInAnyCase(argument.substr(7), "list"))
    return Action::CodePageList;
  if (argument == "-h" || argument == "--help") return Action::HelpOnOutput;
  if (argument == "--version") return Action::Version;
  return std::nullopt;
}

enum class FlagMatch { None, Set, Refused, UnknownCodePage, MissingValue };

// Applies the flag `arguments[next]` names, if it names one; a required value given as the
// next argument moves `next` onto it.
FlagMatch applyFlag(const std::vector<std::string>& arguments, std::size_t& next, RunFlags& flags) {
  const std::string_view argument = arguments[next];
  std::string_view name = argument;
  std::optional<std::string_view> value;
  if (argument.starts_with("--")) {
    if (std::size_t equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
  }
  for (const FlagForm& form : Flags) {
    if (name == form.longName || (!value && !form.shortName.empty() && name == form.shortName)) {
      if (form.valueRequired && !value) {
        if (next + 1 >= arguments.size()) return FlagMatch::MissingValue;
        value = arguments[++next];
      }
      if (form.set(flags, value)) return FlagMatch::Set;
      if (form.valueRequired && value->empty()) return FlagMatch::MissingValue;
      return form.set == setUtf8 ? FlagMatch::UnknownCodePage : FlagMatch::Refused;
    }
  }
  return FlagMatch::None;
}

// "-" alone names standard input; anything else that starts with '-' is meant as a flag.
bool looksLikeFlag(std::string_view argument) {
  return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

std::span<const FlagForm> flagForms() {
  return Flags;
}

std::optional<CodePage> codePageNamed(std::string_view name) {
  for (std::string_view prefix : {"cp", "ibm"}) {
    if (startsWithInAnyCase(name, prefix)) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  int number = 0;
  const char* end = name.data() + name.size();
  auto [stop, error] = std::from_chars(name.data(), end, number);
  if (name.empty() || name[0] == '0' || error != std::errc() || stop != end) return std::nullopt;
  for (CodePage page : AllCodePages)
    if (codePageNumber(page) == number) return page;
  return std::nullopt;
}

std::optional<ConversionMode> parseDirection(std::string_view argument) {
  static constexpr std::array<std::pair<std::string_view, ConversionMode>, 8> Forms{{
      {"/td", ConversionMode::TextToDatabase},
      {"/TD", ConversionMode::TextToDatabase},
      {"/tp", ConversionMode::TextToPattern},
      {"/TP", ConversionMode::TextToPattern},
      {"/pt", ConversionMode::PatternToText},
      {"/PT", ConversionMode::PatternToText},
      {"/dt", ConversionMode::DatabaseToText},
      {"/DT", ConversionMode::DatabaseToText},
  }};
  for (const auto& [form, mode] : Forms)
    if (argument == form) return mode;
  return std::nullopt;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::optional<ConversionMode> mode;
  std::size_t next = 0;
  auto invalid = [&](std::optional<std::string> argument, Detail reason = Detail::UnknownOption) {
    line.action = Action::InvalidOption;
    line.invalidArgument = std::move(argument);
    line.invalidReason = reason;
    return line;
  };
  for (; next < arguments.size(); ++next) {
    const std::string& argument = arguments[next];
    if (argument == EndOfFlags) {
      ++next;
      break;
    }
    if (std::optional<Action> action = parseAction(argument)) {
      // The help and the version end the run at once; what follows is not looked at.
      line.action = *action;
      return line;
    }
    switch (applyFlag(arguments, next, line.flags)) {
      case FlagMatch::Set:
        continue;
      case FlagMatch::Refused:
        return invalid(argument);
      case FlagMatch::UnknownCodePage:
        return invalid(argument, Detail::UnknownCodePage);
      case FlagMatch::MissingValue:
        return invalid(argument, Detail::ValueMissing);
      case FlagMatch::None:
        break;
    }
    if (!mode) {
      mode = parseDirection(argument);
      // "--utf8 866": an optional value only ever follows '='.
      if (!mode && next > 0 && arguments[next - 1] == "--utf8" && codePageNamed(argument))
        return invalid(argument, Detail::CodePageAsOption);
      // A listing needs no direction: it reads databases and patterns alike.
      if (!mode && line.flags.info && !looksLikeFlag(argument)) {
        mode = ConversionMode::PatternToText;
        break;
      }
      if (!mode) return invalid(argument);
      continue;
    }
    if (looksLikeFlag(argument)) return invalid(argument);
    break;  // the first name
  }
  if (!mode && line.flags.info) mode = ConversionMode::PatternToText;
  if (!mode) return invalid(std::nullopt);
  // Names and widths from another table are only for reading CSV; elsewhere the flag would
  // be ignored without a word.
  if (line.flags.like && (!line.flags.csv || readsBinary(*mode)))
    return invalid("--like", Detail::LikeNeedsCsv);
  // Only a UTF-8 text that is written starts with the mark.
  if (line.flags.bom && (!line.flags.utf8 || !readsBinary(*mode)))
    return invalid("--bom", Detail::BomNeedsUtf8);
  line.names.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
  // Texts follow each other on standard output; tables would not be one table.
  if (line.flags.toStandardOutput && !readsBinary(*mode) && line.names.size() > 1)
    return invalid("-c", Detail::StdoutNeedsOneTable);
  // A label names standard input, so it needs "-" among the names.
  if (line.flags.label && std::find(line.names.begin(), line.names.end(), "-") == line.names.end())
    return invalid("--label", Detail::LabelNeedsStandardInput);
  // A listing reads table files and writes nothing else.
  if (line.flags.info && !readsBinary(*mode)) return invalid("--info", Detail::InfoNeedsTable);
  if (line.flags.json && (!readsBinary(*mode) || line.flags.csv || line.flags.bom))
    return invalid("--json", Detail::JsonNeedsTable);
  line.action = Action::Convert;
  line.mode = *mode;
  return line;
}

TableKind tableKind(ConversionMode mode) {
  return mode == ConversionMode::DatabaseToText || mode == ConversionMode::TextToDatabase
             ? TableKind::Database
             : TableKind::Pattern;
}

bool readsBinary(ConversionMode mode) {
  return mode == ConversionMode::DatabaseToText || mode == ConversionMode::PatternToText;
}

}  // namespace tc
