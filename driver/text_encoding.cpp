// Matching of the --utf8 flag.
#include "driver/text_encoding.h"

namespace tc {

// What follows the name decides: nothing or "=866" gives page 866, "=437" gives 437, and "=850" is
// an invalid flag.
EncodingFlag parseTextEncoding(std::string_view argument) {
  constexpr std::string_view Name = "--utf8";
  if (argument.substr(0, Name.size()) != Name) return {};
  std::string_view value = argument.substr(Name.size());
  if (value.empty() || value == "=866") return {FlagMatch::Flag, CodePage::Cp866};
  if (value == "=437") return {FlagMatch::Flag, CodePage::Cp437};
  // "--utf8x" is no flag of ours either, and stays where it stands.
  if (value.front() != '=') return {};
  return {FlagMatch::InvalidFlag};
}

EncodingArguments takeTextEncoding(const std::vector<std::string>& arguments) {
  EncodingArguments taken;
  bool optionSeen = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    EncodingFlag flag = parseTextEncoding(arguments[i]);
    if (flag.match == FlagMatch::Flag) {
      taken.utf8 = flag.page;
    } else if (flag.match == FlagMatch::InvalidFlag) {
      // Stays set even if a valid flag follows.
      taken.invalid = true;
    } else if (!optionSeen) {
      optionSeen = true;
      taken.rest.push_back(arguments[i]);
    } else {
      // The second argument that is no flag starts the names. All from there on is copied
      // unexamined, so in "--info a.dbf --utf8" the last word remains a name.
      taken.rest.insert(taken.rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.end());
      break;
    }
  }
  return taken;
}

}  // namespace tc
